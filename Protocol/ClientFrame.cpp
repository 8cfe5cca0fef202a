/*
 * Turns a ClientFrame into its JSON object. encode() visits the payload variant, overload
 * resolution picks the write() for the case held, that overload puts the fields into the writer,
 * and kTypes supplies the "type" string by the variant's index. A new case needs its place in
 * Payload, a string at the same place in kTypes and a write() overload. The compiler reports a
 * missing overload, but not two strings in the wrong order. One string too few leaves a null
 * pointer at the table's end; one too many does not compile.
 */
#include "Protocol/ClientFrame.h"

#include <array>

namespace quorvel {

ClientFrame::ClientFrame(const ClientFrame &) = default;
// The source of a move keeps its case and loses only the contents of its members, so type() on it
// still gives the same name.
ClientFrame::ClientFrame(ClientFrame &&) noexcept = default;
ClientFrame &ClientFrame::operator=(const ClientFrame &) = default;
ClientFrame &ClientFrame::operator=(ClientFrame &&) noexcept = default;
ClientFrame::~ClientFrame() = default;
// The variant compares its index first, then the fields: a Subscribe and an Unsubscribe with the
// same sessionId are not equal.
bool ClientFrame::operator==(const ClientFrame &) const = default;

using namespace Qt::StringLiterals;
using W = wire::ObjectWriter;

namespace {

// One "type" string per case, in the order of the payload variant.
constexpr std::array<const char *, std::variant_size_v<ClientFrame::Payload>> kTypes {
    "hello", "pair", "subscribe", "unsubscribe", "input", "key", "seen", "session.create",
    "session.group", "group.move", "group.rename", "session.model", "session.kill", "resize",
    "history", "attachment", "push.register", "board.register", "prompt.answer",
    "conversation.preview", "conversation.delete", "conversation.archive", "term.open",
    "term.input", "term.resize", "term.close", "folders", "voice.key", "voice.token", "canvases",
    "canvas", "canvas.subscribe", "canvas.unsubscribe", "canvas.board", "publish.list",
    "publish.canvas", "publish.plan", "publish.remove", "comments.list", "comment.reply",
    "comment.resolve", "comment.seen", "owner.name", "talk.say", "talk.agent", "highlight.image",
    "highlight.remove", "plan.subscribe", "plan.unsubscribe", "plan.write", "session.mode",
    "changes", "changes.diff", "git.push", "browser.result", "ping", "unpair", "push.unregister",
    "board.unregister", "conversations", "voice", "limits", "talk.thread", "browser.host",
};

// Payload writers. Fields go in the order the protocol lists them; the encoder sorts the keys.
void write(W &w, const ClientFrame::Hello &f)
{
    w.put("protocol"_L1, f.protocol);
    w.put("token"_L1, f.token);
    w.put("client"_L1, f.client);
}
void write(W &w, const ClientFrame::Pair &f)
{
    w.put("protocol"_L1, f.protocol);
    // Secret and code are both handed to the writer as they stand; it is for the caller to set
    // just one of them.
    w.put("secret"_L1, f.secret);
    w.put("code"_L1, f.code);
    w.put("client"_L1, f.client);
}
void write(W &w, const ClientFrame::Subscribe &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::Unsubscribe &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::Input &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("text"_L1, f.text);
    w.put("submit"_L1, f.submit);
    w.put("id"_L1, f.id);
}
void write(W &w, const ClientFrame::Key &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("key"_L1, f.key);
}
void write(W &w, const ClientFrame::Seen &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::SessionCreate &f)
{
    w.put("name"_L1, f.name);
    w.put("cwd"_L1, f.cwd);
    w.put("agent"_L1, f.agent);
    w.put("group"_L1, f.group);
    w.put("resume"_L1, f.resume);
}
void write(W &w, const ClientFrame::SessionGroup &f)
{
    w.put("sessionId"_L1, f.sessionId);
    // putOrNull writes an explicit null for an absent group, so the key is in the frame either
    // way. The index below goes through plain put.
    w.putOrNull("group"_L1, f.group);
    w.put("index"_L1, f.index);
}
void write(W &w, const ClientFrame::GroupMove &f)
{
    w.put("group"_L1, f.group);
    w.put("index"_L1, f.index);
}
void write(W &w, const ClientFrame::GroupRename &f)
{
    w.put("group"_L1, f.group);
    w.putOrNull("name"_L1, f.name);
}
void write(W &w, const ClientFrame::SessionModel &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("model"_L1, f.model);
    w.put("effort"_L1, f.effort);
}
void write(W &w, const ClientFrame::SessionKill &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::Resize &f)
{
    w.put("sessionId"_L1, f.sessionId);
    // Only cols has the null form, since null has a meaning of its own there; do not make the two
    // lines alike.
    w.putOrNull("cols"_L1, f.cols);
    w.put("rows"_L1, f.rows);
}
void write(W &w, const ClientFrame::History &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("before"_L1, f.before);
    w.put("count"_L1, f.count);
}
void write(W &w, const ClientFrame::Attachment &f)
{
    w.put("id"_L1, f.id);
    w.put("sessionId"_L1, f.sessionId);
    w.put("name"_L1, f.name);
    w.put("mime"_L1, f.mime);
    // The caller passes raw bytes. They become base64 on the way out, so bytes encoded beforehand
    // would be encoded twice.
    w.put("data"_L1, f.data);
}
// merge lays the record's own keys straight into the frame's object, with no "registration" key
// around them, so they share one level with "type".
void write(W &w, const ClientFrame::PushRegister &f) { w.merge(f.registration); }
void write(W &w, const ClientFrame::BoardRegister &f) { w.merge(f.registration); }
void write(W &w, const ClientFrame::PromptAnswer &f) { w.merge(f.answer); }
void write(W &w, const ClientFrame::ConversationPreview &f) { w.put("conversationId"_L1, f.conversationId); }
void write(W &w, const ClientFrame::ConversationDelete &f) { w.put("conversationId"_L1, f.conversationId); }
void write(W &w, const ClientFrame::ConversationArchive &f)
{
    w.put("conversationId"_L1, f.conversationId);
    w.put("archived"_L1, f.archived);
}
void write(W &w, const ClientFrame::TermOpen &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("cols"_L1, f.cols);
    w.put("rows"_L1, f.rows);
}
void write(W &w, const ClientFrame::TermInput &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("data"_L1, f.data);
}
void write(W &w, const ClientFrame::TermResize &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("cols"_L1, f.cols);
    w.put("rows"_L1, f.rows);
}
void write(W &w, const ClientFrame::TermClose &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::Folders &f) { w.put("path"_L1, f.path); }
void write(W &w, const ClientFrame::VoiceKey &f)
{
    w.put("provider"_L1, f.provider);
    w.putOrNull("key"_L1, f.key);
}
void write(W &w, const ClientFrame::VoiceToken &f)
{
    w.put("id"_L1, f.id);
    w.put("provider"_L1, f.provider);
    w.put("use"_L1, f.use);
    w.put("model"_L1, f.model);
}
void write(W &w, const ClientFrame::Canvases &f)
{
    w.put("id"_L1, f.id);
    w.put("cwd"_L1, f.cwd);
    // Not done with writeCanvasPlace: group is a plain string here and there is no canvas key.
    w.put("group"_L1, f.group);
}
// Shared by five writers, so that each names a canvas by the same two keys. Subscribe and
// unsubscribe have to agree on them to mean the same canvas.
void writeCanvasPlace(W &w, const std::optional<QString> &group, const std::optional<QString> &canvas)
{
    w.put("group"_L1, group);
    w.put("canvas"_L1, canvas);
}
void write(W &w, const ClientFrame::Canvas &f)
{
    w.put("id"_L1, f.id);
    w.put("cwd"_L1, f.cwd);
    writeCanvasPlace(w, f.group, f.canvas);
}
void write(W &w, const ClientFrame::CanvasSubscribe &f)
{
    w.put("id"_L1, f.id);
    w.put("cwd"_L1, f.cwd);
    writeCanvasPlace(w, f.group, f.canvas);
}
void write(W &w, const ClientFrame::CanvasUnsubscribe &f)
{
    w.put("cwd"_L1, f.cwd);
    writeCanvasPlace(w, f.group, f.canvas);
}
void write(W &w, const ClientFrame::CanvasBoard &f)
{
    w.put("id"_L1, f.id);
    w.put("cwd"_L1, f.cwd);
    w.put("file"_L1, f.file);
    writeCanvasPlace(w, f.group, f.canvas);
}
void write(W &w, const ClientFrame::PublishList &f) { w.put("id"_L1, f.id); }
void writeNewLink(W &w, bool newLink)
{
    // The service reads a missing key as false; false itself is never sent.
    if (newLink)
        w.put("newLink"_L1, true);
}
void write(W &w, const ClientFrame::PublishCanvas &f)
{
    w.put("id"_L1, f.id);
    w.put("cwd"_L1, f.cwd);
    w.put("scope"_L1, f.scope);
    w.put("expiry"_L1, f.expiry);
    writeNewLink(w, f.newLink);
    writeCanvasPlace(w, f.group, f.canvas);
    w.put("token"_L1, f.token);
}
void write(W &w, const ClientFrame::PublishPlan &f)
{
    w.put("id"_L1, f.id);
    w.put("sessionId"_L1, f.sessionId);
    w.put("expiry"_L1, f.expiry);
    writeNewLink(w, f.newLink);
}
void write(W &w, const ClientFrame::PublishRemove &f)
{
    w.put("id"_L1, f.id);
    w.put("token"_L1, f.token);
}
void write(W &w, const ClientFrame::CommentsList &f)
{
    w.put("id"_L1, f.id);
    w.put("token"_L1, f.token);
}
void write(W &w, const ClientFrame::CommentReply &f)
{
    w.put("id"_L1, f.id);
    w.put("token"_L1, f.token);
    w.put("thread"_L1, f.thread);
    w.put("text"_L1, f.text);
}
void write(W &w, const ClientFrame::CommentResolve &f)
{
    w.put("id"_L1, f.id);
    w.put("token"_L1, f.token);
    w.put("thread"_L1, f.thread);
    w.put("resolved"_L1, f.resolved);
}
void write(W &w, const ClientFrame::CommentSeen &f)
{
    w.put("token"_L1, f.token);
    w.put("thread"_L1, f.thread);
}
void write(W &w, const ClientFrame::OwnerName &f)
{
    w.put("id"_L1, f.id);
    w.put("name"_L1, f.name);
}
// The command center cases go by "talk." names on the wire: this one is "talk.say", the others are
// "talk.agent" and "talk.thread".
void write(W &w, const ClientFrame::CommandCenterSay &f)
{
    w.put("id"_L1, f.id);
    w.put("text"_L1, f.text);
}
void write(W &w, const ClientFrame::CommandCenterAgent &f) { w.put("agent"_L1, f.agent); }
void write(W &w, const ClientFrame::HighlightImage &f)
{
    w.put("id"_L1, f.id);
    w.put("highlight"_L1, f.highlight);
}
void write(W &w, const ClientFrame::HighlightRemove &f)
{
    w.put("row"_L1, f.row);
    w.put("highlight"_L1, f.highlight);
}
void write(W &w, const ClientFrame::PlanSubscribe &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::PlanUnsubscribe &f) { w.put("sessionId"_L1, f.sessionId); }
void write(W &w, const ClientFrame::PlanWrite &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("text"_L1, f.text);
    w.put("id"_L1, f.id);
}
void write(W &w, const ClientFrame::SessionMode &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("mode"_L1, f.mode);
}
void write(W &w, const ClientFrame::Changes &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("commit"_L1, f.commit);
}
void write(W &w, const ClientFrame::ChangesDiff &f)
{
    w.put("sessionId"_L1, f.sessionId);
    w.put("path"_L1, f.path);
    w.put("commit"_L1, f.commit);
}
void write(W &w, const ClientFrame::GitPush &f) { w.put("sessionId"_L1, f.sessionId); }
// Flat like the registrations: the fields of the result stand beside "type", not under a "result"
// key.
void write(W &w, const ClientFrame::BrowserResult &f) { w.merge(f.result); }
void write(W &w, const ClientFrame::Ping &f) { w.put("t"_L1, f.t); }
// The parameter has no name because the struct has no fields; the key written is a constant.
void write(W &w, const ClientFrame::Conversations &) { w.put("anyAgent"_L1, true); }
// The empty bodies are needed: std::visit instantiates its lambda for every case of the variant,
// and a case without an overload would stop the build. Such a frame holds nothing but its type, as
// in {"type":"unpair"}.
void write(W &, const ClientFrame::Unpair &) {}
void write(W &, const ClientFrame::PushUnregister &) {}
void write(W &, const ClientFrame::BoardUnregister &) {}
void write(W &, const ClientFrame::Voice &) {}
void write(W &, const ClientFrame::Limits &) {}
void write(W &, const ClientFrame::CommandCenterThread &) {}
void write(W &, const ClientFrame::BrowserHost &) {}

} // namespace

QString ClientFrame::type() const
{
    // The index counts from 0 in the order of Payload: a Subscribe is at index 2, and kTypes[2] is
    // "subscribe".
    return QString::fromLatin1(kTypes[m_payload.index()]);
}

// Pass a fresh writer, as encode() below does: nothing is cleared here, and the keys of two frames
// would mix in one object.
void ClientFrame::encode(wire::ObjectWriter &w) const
{
    // The generic lambda finds write() by plain name among the overloads declared above it. They
    // sit in an unnamed namespace, which argument-dependent lookup does not search, so an overload
    // placed below this function would not be found.
    std::visit([&w](const auto &payload) { write(w, payload); }, m_payload);
    // Written last, so that no flat record can put a "type" of its own in its place.
    w.put("type"_L1, kTypes[m_payload.index()]);
}

QByteArray ClientFrame::encode() const
{
    // A Subscribe with sessionId s1 becomes {"sessionId":"s1","type":"subscribe"}. An exception
    // thrown while a field is written leaves before any bytes are returned, so the caller gets the
    // full text or none.
    wire::ObjectWriter w;
    encode(w);
    return wire::serialize(w.object());
}

} // namespace quorvel
