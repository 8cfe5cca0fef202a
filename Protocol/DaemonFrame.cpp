#include "Protocol/DaemonFrame.h"

#include "Protocol/DistinctStrings.h"


#include <array>
#include <cstring>
#include <optional>

namespace quorvel {

DaemonFrame::DaemonFrame(const DaemonFrame &) = default;
DaemonFrame::DaemonFrame(DaemonFrame &&) noexcept = default;
DaemonFrame &DaemonFrame::operator=(const DaemonFrame &) = default;
DaemonFrame &DaemonFrame::operator=(DaemonFrame &&) noexcept = default;
DaemonFrame::~DaemonFrame() = default;
bool DaemonFrame::operator==(const DaemonFrame &) const = default;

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
// Each name once, at its first place, and no more names than a computer's sessions can be in:
// the order's work is done here, on the thread that reads a long message, so a list of a million
// names costs the window nothing.
F groups(const ObjectReader &r)
{
    return F::Groups {wire::distinctStrings(r, "order"_L1, F::Groups::kMaxNames)};
}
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

namespace {

// Terminal output is most of what a service sends, one frame per read of the program's output:
// a flat object of plain strings and booleans. Read in one pass over the bytes, with the data
// decoded from them directly, it skips building a JSON document and a UTF-16 copy of the data.
// Anything this reader does not take as it stands (a nested value, a number, null, an escape, a
// key twice, bad base64) is left to the JSON reader, so the answer is always the one that reader
// would give.
std::optional<DaemonFrame> quickTermOutput(QByteArrayView utf8)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    auto space = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    };
    // A string without escapes; `checked`: its bytes are checked for control characters (the
    // data's are checked by its base64 alphabet).
    auto string = [&](QByteArrayView &out, bool checked) {
        if (p == end || *p != '"')
            return false;
        const char *start = ++p;
        const auto *close = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!close)
            return false;
        for (const char *c = start; checked && c < close; ++c)
            if (*c == '\\' || uchar(*c) < 0x20)
                return false;
        out = QByteArrayView(start, close - start);
        p = close + 1;
        return true;
    };
    space();
    if (p == end || *p++ != '{')
        return std::nullopt;
    std::optional<QByteArrayView> type, sessionId, data;
    std::optional<bool> reset;
    space();
    if (p < end && *p == '}')
        return std::nullopt;
    while (true) {
        QByteArrayView key;
        space();
        if (!string(key, true))
            return std::nullopt;
        space();
        if (p == end || *p++ != ':')
            return std::nullopt;
        space();
        if (p == end)
            return std::nullopt;
        const bool known = key == "type" || key == "sessionId" || key == "data" || key == "reset";
        if (*p == '"') {
            QByteArrayView value;
            if (!string(value, key != "data"))
                return std::nullopt;
            auto &slot = key == "type" ? type : key == "sessionId" ? sessionId : data;
            if (key == "reset" || (known && slot))
                return std::nullopt;
            if (known)
                slot = value;
        } else if (key == "reset" && !reset && end - p >= 4 && std::memcmp(p, "true", 4) == 0) {
            reset = true;
            p += 4;
        } else if (key == "reset" && !reset && end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
            reset = false;
            p += 5;
        } else {
            return std::nullopt;
        }
        space();
        if (p == end)
            return std::nullopt;
        if (*p == '}') {
            ++p;
            break;
        }
        if (*p++ != ',')
            return std::nullopt;
    }
    space();
    if (p != end || !type || *type != "term.output" || !sessionId || !data)
        return std::nullopt;
    auto bytes = wire::parseBase64(*data);
    if (!bytes)
        return std::nullopt;
    return DaemonFrame(F::TermOutput {QString::fromUtf8(*sessionId), std::move(*bytes), reset.value_or(false)});
}

} // namespace

DaemonFrame DaemonFrame::decode(QByteArrayView utf8)
{
    if (auto quick = quickTermOutput(utf8))
        return std::move(*quick);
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
