#include "Protocol/DaemonFrame.h"

#include <array>
#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;
using wire::DecodeError;
using wire::DecodeErrorKind;
using wire::ObjectReader;
using wire::Path;
using F = DaemonFrame;

namespace {

// A payload record that reads its keys from the frame object itself, beside "type".
template <class T>
T flat(const ObjectReader &r)
{
    return T::decode(r);
}

F welcome(const ObjectReader &r)
{
    // Braced initialisation reads the keys in the order listed.
    return F::Welcome {r.required<qint64>("protocol"_L1), r.required<DaemonInfo>("daemon"_L1)};
}

F error(const ObjectReader &r)
{
    // A missing or unlisted code still delivers the refusal; so does a pause end that does
    // not read, which is then left out.
    F::Error e;
    e.code = lenientErrorCode(r, "code"_L1);
    e.message = r.required<QString>("message"_L1);
    e.ref = r.optional<QString>("ref"_L1);
    e.id = r.optional<QString>("id"_L1);
    e.pausedUntil = r.lenient<QDateTime>("pausedUntil"_L1);
    return e;
}

F sessions(const ObjectReader &r) { return F::Sessions {r.required<std::vector<Session>>("sessions"_L1)}; }
F sessionUpdated(const ObjectReader &r) { return F::SessionUpdated {r.required<Session>("session"_L1)}; }
F sessionRemoved(const ObjectReader &r) { return F::SessionRemoved {r.required<QString>("sessionId"_L1)}; }
F groups(const ObjectReader &r) { return F::Groups {r.required<std::vector<QString>>("order"_L1)}; }
F screen(const ObjectReader &r) { return F::Screen {flat<Screen>(r)}; }
F history(const ObjectReader &r) { return F::History {flat<History>(r)}; }

F inputSent(const ObjectReader &r)
{
    return F::InputSent {r.required<QString>("id"_L1), r.required<QString>("sessionId"_L1)};
}

F attachmentSaved(const ObjectReader &r) { return F::AttachmentSaved {flat<AttachmentSaved>(r)}; }
F paired(const ObjectReader &r) { return F::Paired {flat<PairResponse>(r)}; }
F pushState(const ObjectReader &r) { return F::PushState {flat<PushState>(r)}; }
F boardState(const ObjectReader &r) { return F::BoardState {flat<BoardRegistrationState>(r)}; }

F prompt(const ObjectReader &r)
{
    // A prompt this application cannot read is dropped like an unknown frame, never an error.
    try {
        return F::Prompt {flat<Prompt>(r)};
    } catch (const DecodeError &) {
        return F::Unknown {QStringLiteral("prompt")};
    }
}

F promptClosed(const ObjectReader &r) { return F::PromptClosed {flat<PromptClosed>(r)}; }
F activity(const ObjectReader &r) { return F::Activity {flat<Activity>(r)}; }

F conversations(const ObjectReader &r)
{
    return F::Conversations {r.required<std::vector<Conversation>>("conversations"_L1)};
}

F conversationPreview(const ObjectReader &r)
{
    // The list itself must be there; entries that do not read are dropped one by one.
    return F::ConversationPreview {r.required<QString>("conversationId"_L1), ActivityEntry::decodeList(r, "entries"_L1)};
}

F termOutput(const ObjectReader &r)
{
    F::TermOutput t;
    const auto key = "data"_L1;
    const QString text = r.required<QString>(key);
    auto bytes = wire::parseBase64(text);
    if (!bytes)
        Path(&r.path(), key).fail(DecodeErrorKind::dataCorrupted, QStringLiteral("not base64"));
    t.data = std::move(*bytes);
    t.sessionId = r.required<QString>("sessionId"_L1);
    t.reset = r.optional<bool>("reset"_L1, false);
    return t;
}

F termClosed(const ObjectReader &r)
{
    return F::TermClosed {r.required<QString>("sessionId"_L1), r.required<QString>("reason"_L1)};
}

F folders(const ObjectReader &r) { return F::Folders {flat<FolderListing>(r)}; }
F voice(const ObjectReader &r) { return F::Voice {r.required<std::vector<VoiceProviderInfo>>("providers"_L1)}; }
F voiceToken(const ObjectReader &r) { return F::VoiceToken {flat<VoiceToken>(r)}; }
F canvases(const ObjectReader &r) { return F::Canvases {flat<CanvasesList>(r)}; }
F canvas(const ObjectReader &r) { return F::Canvas {flat<CanvasList>(r)}; }
F canvasBoard(const ObjectReader &r) { return F::CanvasBoard {flat<CanvasBoardFile>(r)}; }
F limits(const ObjectReader &r) { return F::Limits {r.required<std::vector<PlanLimit>>("limits"_L1)}; }
F published(const ObjectReader &r) { return F::Published {flat<PublishedList>(r)}; }
F comments(const ObjectReader &r) { return F::Comments {flat<CommentsList>(r)}; }

F owner(const ObjectReader &r)
{
    return F::Owner {r.optional<QString>("id"_L1), r.required<QString>("name"_L1)};
}

F commandCenterThread(const ObjectReader &r) { return F::CommandCenterThread {flat<CommandCenterThread>(r)}; }
F commandCenterEntry(const ObjectReader &r)
{
    return F::CommandCenterEntry {r.required<CommandCenterEntry>("entry"_L1)};
}
F commandCenterBusy(const ObjectReader &r) { return F::CommandCenterBusy {r.required<bool>("busy"_L1)}; }
F highlightImage(const ObjectReader &r) { return F::HighlightImage {flat<HighlightImage>(r)}; }
F plan(const ObjectReader &r) { return F::Plan {flat<PlanFile>(r)}; }
F changes(const ObjectReader &r) { return F::Changes {flat<ChangesList>(r)}; }
F changesDiff(const ObjectReader &r) { return F::ChangesDiff {flat<FileDiff>(r)}; }
F browserCommand(const ObjectReader &r) { return F::BrowserCommand {flat<BrowserCommand>(r)}; }
F pong(const ObjectReader &r) { return F::Pong {r.required<double>("t"_L1)}; }
F unpaired(const ObjectReader &) { return F::Unpaired {}; }

struct Kind {
    const char *type;
    F (*read)(const ObjectReader &);
};

// In the order of the payload variant; Unknown (index 39) has no type string of its own.
constexpr std::array<Kind, std::variant_size_v<F::Payload>> kKinds {{
    {"welcome", welcome},
    {"error", error},
    {"sessions", sessions},
    {"session.updated", sessionUpdated},
    {"session.removed", sessionRemoved},
    {"groups", groups},
    {"screen", screen},
    {"history", history},
    {"input.sent", inputSent},
    {"attachment.saved", attachmentSaved},
    {"paired", paired},
    {"push.state", pushState},
    {"board.state", boardState},
    {"prompt", prompt},
    {"prompt.closed", promptClosed},
    {"activity", activity},
    {"conversations", conversations},
    {"conversation.preview", conversationPreview},
    {"term.output", termOutput},
    {"term.closed", termClosed},
    {"folders", folders},
    {"voice", voice},
    {"voice.token", voiceToken},
    {"canvases", canvases},
    {"canvas", canvas},
    {"canvas.board", canvasBoard},
    {"limits", limits},
    {"published", published},
    {"comments", comments},
    {"owner", owner},
    {"talk.thread", commandCenterThread},
    {"talk.entry", commandCenterEntry},
    {"talk.busy", commandCenterBusy},
    {"highlight.image", highlightImage},
    {"plan", plan},
    {"changes", changes},
    {"changes.diff", changesDiff},
    {"browser.command", browserCommand},
    {"pong", pong},
    {nullptr, nullptr},
    {"unpaired", unpaired},
}};

constexpr std::size_t kUnknownIndex = 39;
static_assert(std::is_same_v<std::variant_alternative_t<kUnknownIndex, F::Payload>, F::Unknown>);

} // namespace

DaemonFrame DaemonFrame::decode(const ObjectReader &r)
{
    const QJsonObject &o = r.object();
    const auto typeKey = "type"_L1;
    const auto it = o.constFind(typeKey);
    if (it == o.constEnd())
        r.path().fail(DecodeErrorKind::keyNotFound, QStringLiteral("No value associated with key \"type\"."));
    if (!it->isString()) {
        const Path kp(&r.path(), typeKey);
        if (it->isNull())
            kp.fail(DecodeErrorKind::valueNotFound, QStringLiteral("Expected a value but found null instead."));
        kp.fail(DecodeErrorKind::typeMismatch,
                QStringLiteral("Expected to decode a string but found ") + wire::jsonKindName(*it) + QStringLiteral(" instead."));
    }
    QString type = it->toString();
    // Exact, case-sensitive match; forty short strings, so a scan is as quick as a hash.
    for (const Kind &kind : kKinds) {
        if (kind.type && type == QLatin1StringView(kind.type))
            return kind.read(r);
    }
    return Unknown {std::move(type)};
}

DaemonFrame DaemonFrame::decode(QByteArrayView utf8)
{
    const QJsonObject o = wire::parseObject(utf8);
    const Path root;
    const ObjectReader r(o, root);
    return decode(r);
}

QString DaemonFrame::type() const
{
    if (const auto *u = std::get_if<Unknown>(&m_payload))
        return u->type;
    return QString::fromLatin1(kKinds[m_payload.index()].type);
}

} // namespace quorvel
