/*
 * Defines one value type that can hold any of the requests: the nested structs are the cases,
 * Payload lists them and m_payload holds one. A caller builds a case, the constructor template
 * wraps it, and encode() writes its fields and its "type"; is(), as() and payload() read it back.
 * The order of Payload matters, since the index also selects the type string in ClientFrame.cpp. A
 * new case goes into both lists at the same position, gets a write() overload there, and adds its
 * new key names to keys. Rules between fields rest with the caller.
 */
#pragma once

// The requests this application sends to a background service, one JSON object per WebSocket
// text message. Each case is a small aggregate, so a caller writes
//     ClientFrame f = ClientFrame::Subscribe {.sessionId = id};
// and hands the value to the connection, which writes it with encode().

#include "Protocol/CoreRecords.h"
#include "Protocol/FeatureRecords.h"
#include "Protocol/WireCoding.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

// There is no default constructor, so a frame starts with a case the caller chose. The cases must
// stay aggregates: a constructor of their own would break the .field = value form. Designated
// initialisers must also follow declaration order, so moving a field can break callers.
class ClientFrame {
public:
    // ---- connection and pairing --------------------------------------------------------------
    struct Hello {
        // Pair has a separate default of 1, so a new protocol number has to be set in both.
        qint64 protocol = 1;
        QString token;
        ClientInfo client;
        bool operator==(const Hello &) const = default;
    };
    // Exactly one of secret and code is meant to be set.
    struct Pair {
        qint64 protocol = 1;
        std::optional<QString> secret;
        std::optional<QString> code;
        ClientInfo client;
        bool operator==(const Pair &) const = default;
    };

    // ---- sessions ----------------------------------------------------------------------------
    struct Subscribe {
        QString sessionId;
        bool operator==(const Subscribe &) const = default;
    };
    struct Unsubscribe {
        QString sessionId;
        bool operator==(const Unsubscribe &) const = default;
    };
    struct Input {
        QString sessionId;
        QString text;
        // True unless the caller says otherwise: an Input built from sessionId and text alone goes
        // out with "submit": true.
        bool submit = true;
        std::optional<QString> id;
        bool operator==(const Input &) const = default;
    };
    struct Key {
        QString sessionId;
        // The empty braces value-initialise the key, so a caller who leaves it out gets a fixed
        // value, not an indeterminate one.
        KeyName key {};
        bool operator==(const Key &) const = default;
    };
    struct Seen {
        QString sessionId;
        bool operator==(const Seen &) const = default;
    };
    struct SessionCreate {
        QString name;
        QString cwd;
        AgentKind agent;
        std::optional<QString> group;
        std::optional<QString> resume;
        bool operator==(const SessionCreate &) const = default;
    };
    struct SessionGroup {
        QString sessionId;
        std::optional<QString> group; // written as null when absent
        // Absent and 0 are different here, as 0 is an index like any other. GroupMove has no
        // absent form and starts at 0.
        std::optional<qint64> index;
        bool operator==(const SessionGroup &) const = default;
    };
    struct GroupMove {
        QString group;
        qint64 index = 0;
        bool operator==(const GroupMove &) const = default;
    };
    struct GroupRename {
        QString group;
        std::optional<QString> name; // written as null when absent
        bool operator==(const GroupRename &) const = default;
    };
    struct SessionModel {
        QString sessionId;
        QString model;
        std::optional<QString> effort;
        bool operator==(const SessionModel &) const = default;
    };
    struct SessionKill {
        QString sessionId;
        bool operator==(const SessionKill &) const = default;
    };
    struct Resize {
        QString sessionId;
        std::optional<qint64> cols; // written as null when absent: the link forgets its width
        std::optional<qint64> rows;
        bool operator==(const Resize &) const = default;
    };
    struct History {
        QString sessionId;
        qint64 before = 0;
        // Both numbers start at 0 and go out as they are, so set them both: a count left out is
        // sent as 0.
        qint64 count = 0;
        bool operator==(const History &) const = default;
    };
    struct Attachment {
        QString id;
        QString sessionId;
        QString name;
        QString mime;
        // Takes raw bytes. Base64 makes them a third longer: 300,000 bytes become 400,000
        // characters in the message.
        QByteArray data; // base64 on the wire
        bool operator==(const Attachment &) const = default;
    };
    struct PushRegister {
        PushRegistration registration;
        bool operator==(const PushRegister &) const = default;
    };
    struct BoardRegister {
        BoardRegistration registration;
        bool operator==(const BoardRegister &) const = default;
    };
    struct PromptAnswer {
        // The quorvel:: is needed: inside this struct the bare name PromptAnswer means the struct
        // itself, which cannot hold a member of its own type.
        quorvel::PromptAnswer answer;
        bool operator==(const PromptAnswer &) const = default;
    };

    // ---- conversations -----------------------------------------------------------------------
    struct ConversationPreview {
        QString conversationId;
        bool operator==(const ConversationPreview &) const = default;
    };
    struct ConversationDelete {
        QString conversationId;
        bool operator==(const ConversationDelete &) const = default;
    };
    struct ConversationArchive {
        QString conversationId;
        bool archived = false;
        bool operator==(const ConversationArchive &) const = default;
    };

    // ---- terminals ---------------------------------------------------------------------------
    struct TermOpen {
        QString sessionId;
        qint64 cols = 0;
        qint64 rows = 0;
        bool operator==(const TermOpen &) const = default;
    };
    struct TermInput {
        QString sessionId;
        // A QByteArray can hold input that is not whole UTF-8, and base64 carries every byte value
        // through JSON text: the bytes abc travel as YWJj.
        QByteArray data; // base64 on the wire
        bool operator==(const TermInput &) const = default;
    };
    struct TermResize {
        QString sessionId;
        // Plain numbers, unlike those of Resize: a size left out is 0, not absent, so set both.
        qint64 cols = 0;
        qint64 rows = 0;
        bool operator==(const TermResize &) const = default;
    };
    struct TermClose {
        QString sessionId;
        bool operator==(const TermClose &) const = default;
    };

    struct Folders {
        QString path;
        bool operator==(const Folders &) const = default;
    };

    // ---- voice -------------------------------------------------------------------------------
    struct VoiceKey {
        QString provider;
        std::optional<QString> key; // written as null when absent
        bool operator==(const VoiceKey &) const = default;
    };
    struct VoiceToken {
        QString id;
        QString provider;
        QString use;
        std::optional<QString> model;
        bool operator==(const VoiceToken &) const = default;
    };

    // ---- canvas ------------------------------------------------------------------------------
    struct Canvases {
        QString id;
        QString cwd;
        QString group;
        bool operator==(const Canvases &) const = default;
    };
    struct Canvas {
        QString id;
        QString cwd;
        std::optional<QString> group;
        std::optional<QString> canvas;
        bool operator==(const Canvas &) const = default;
    };
    struct CanvasSubscribe {
        QString id;
        QString cwd;
        std::optional<QString> group;
        std::optional<QString> canvas;
        bool operator==(const CanvasSubscribe &) const = default;
    };
    struct CanvasUnsubscribe {
        // With no id in this case, cwd, group and canvas are all that can say which subscription
        // is meant. Pass the same three values as in CanvasSubscribe, and leave out what was left
        // out there.
        QString cwd;
        std::optional<QString> group;
        std::optional<QString> canvas;
        bool operator==(const CanvasUnsubscribe &) const = default;
    };
    struct CanvasBoard {
        QString id;
        QString cwd;
        QString file;
        std::optional<QString> group;
        std::optional<QString> canvas;
        bool operator==(const CanvasBoard &) const = default;
    };

    // ---- publishing and comments -------------------------------------------------------------
    struct PublishList {
        QString id;
        bool operator==(const PublishList &) const = default;
    };
    struct PublishCanvas {
        QString id;
        QString cwd;
        PublishScope scope {};
        std::optional<PublishExpiry> expiry;
        bool newLink = false; // written only when true
        std::optional<QString> group;
        std::optional<QString> canvas;
        std::optional<QString> token;
        bool operator==(const PublishCanvas &) const = default;
    };
    struct PublishPlan {
        QString id;
        QString sessionId;
        std::optional<PublishExpiry> expiry;
        bool newLink = false; // written only when true
        bool operator==(const PublishPlan &) const = default;
    };
    struct PublishRemove {
        QString id;
        QString token;
        bool operator==(const PublishRemove &) const = default;
    };
    struct CommentsList {
        QString id;
        QString token;
        bool operator==(const CommentsList &) const = default;
    };
    struct CommentReply {
        QString id;
        QString token;
        QString thread;
        QString text;
        bool operator==(const CommentReply &) const = default;
    };
    struct CommentResolve {
        QString id;
        QString token;
        QString thread;
        bool resolved = false;
        bool operator==(const CommentResolve &) const = default;
    };
    struct CommentSeen {
        QString token;
        QString thread;
        bool operator==(const CommentSeen &) const = default;
    };
    struct OwnerName {
        QString id;
        // One type serves both to ask and to set. A present but empty string is not the asking
        // form; only nullopt is.
        std::optional<QString> name; // absent asks for the current name
        bool operator==(const OwnerName &) const = default;
    };

    // ---- command center, highlights, plans, changes, browser ---------------------------------
    struct CommandCenterSay {
        QString id;
        QString text;
        bool operator==(const CommandCenterSay &) const = default;
    };
    struct CommandCenterAgent {
        AgentKind agent;
        bool operator==(const CommandCenterAgent &) const = default;
    };
    struct HighlightImage {
        QString id;
        QString highlight;
        bool operator==(const HighlightImage &) const = default;
    };
    struct HighlightRemove {
        // Row and highlight are both plain strings, so name them when building the case: the
        // compiler cannot notice them swapped.
        QString row;
        QString highlight;
        bool operator==(const HighlightRemove &) const = default;
    };
    struct PlanSubscribe {
        QString sessionId;
        bool operator==(const PlanSubscribe &) const = default;
    };
    struct PlanUnsubscribe {
        QString sessionId;
        bool operator==(const PlanUnsubscribe &) const = default;
    };
    struct PlanWrite {
        QString sessionId;
        QString text;
        std::optional<QString> id;
        bool operator==(const PlanWrite &) const = default;
    };
    struct SessionMode {
        QString sessionId;
        // Plain text, so a misspelled mode still compiles; the key in Key has a type of its own
        // instead.
        QString mode;
        bool operator==(const SessionMode &) const = default;
    };
    struct Changes {
        QString sessionId;
        std::optional<QString> commit; // absent: the working tree
        bool operator==(const Changes &) const = default;
    };
    struct ChangesDiff {
        QString sessionId;
        QString path;
        std::optional<QString> commit;
        bool operator==(const ChangesDiff &) const = default;
    };
    struct GitPush {
        QString sessionId;
        bool operator==(const GitPush &) const = default;
    };
    struct BrowserResult {
        // Qualified for the same reason as the answer in PromptAnswer.
        quorvel::BrowserResult result;
        bool operator==(const BrowserResult &) const = default;
    };
    struct Ping {
        // A NaN here makes a frame unequal even to its own copy, as with any double compared by
        // ==.
        double t = 0; // milliseconds since 1970, fraction kept
        bool operator==(const Ping &) const = default;
    };

    // ---- without payload ---------------------------------------------------------------------
    struct Unpair {
        // Two values of one such case are always equal. The cases are still separate structs,
        // because the variant's index is all that tells an Unpair from a Limits.
        bool operator==(const Unpair &) const = default;
    };
    struct PushUnregister {
        bool operator==(const PushUnregister &) const = default;
    };
    struct BoardUnregister {
        bool operator==(const BoardUnregister &) const = default;
    };
    // Always carries "anyAgent": true.
    struct Conversations {
        bool operator==(const Conversations &) const = default;
    };
    struct Voice {
        bool operator==(const Voice &) const = default;
    };
    struct Limits {
        bool operator==(const Limits &) const = default;
    };
    struct CommandCenterThread {
        bool operator==(const CommandCenterThread &) const = default;
    };
    struct BrowserHost {
        bool operator==(const BrowserHost &) const = default;
    };

    using Payload = std::variant<Hello, Pair, Subscribe, Unsubscribe, Input, Key, Seen, SessionCreate,
                                 SessionGroup, GroupMove, GroupRename, SessionModel, SessionKill, Resize,
                                 History, Attachment, PushRegister, BoardRegister, PromptAnswer,
                                 ConversationPreview, ConversationDelete, ConversationArchive, TermOpen,
                                 TermInput, TermResize, TermClose, Folders, VoiceKey, VoiceToken, Canvases,
                                 Canvas, CanvasSubscribe, CanvasUnsubscribe, CanvasBoard, PublishList,
                                 PublishCanvas, PublishPlan, PublishRemove, CommentsList, CommentReply,
                                 CommentResolve, CommentSeen, OwnerName, CommandCenterSay,
                                 CommandCenterAgent, HighlightImage, HighlightRemove, PlanSubscribe,
                                 PlanUnsubscribe, PlanWrite, SessionMode, Changes, ChangesDiff, GitPush,
                                 BrowserResult, Ping, Unpair, PushUnregister, BoardUnregister,
                                 Conversations, Voice, Limits, CommandCenterThread, BrowserHost>;

    // Not explicit, so that a case converts to a frame wherever one is expected. The first
    // condition keeps copies out: for a non-const ClientFrame, C would deduce to ClientFrame & and
    // match better than the copy constructor. It must also stay first, since a false left side
    // stops the check before the variant is asked about ClientFrame itself. The second limits C to
    // what Payload accepts, so other types are refused at the call.
    template <class C>
        requires(!std::is_same_v<std::remove_cvref_t<C>, ClientFrame>) && std::is_constructible_v<Payload, C &&>
    ClientFrame(C &&payload) : m_payload(std::forward<C>(payload))
    {
    }
    // Copied, moved, destroyed and compared in ClientFrame.cpp: the variant's code for all its cases
    // is made once there, not in every file that passes a frame along.
    ClientFrame(const ClientFrame &);
    // The moves have to be declared: the copy operations and destructor declared here suppress the
    // implicit ones, and a move would then quietly copy. With noexcept, a growing std::vector
    // moves its frames instead of copying them.
    ClientFrame(ClientFrame &&) noexcept;
    ClientFrame &operator=(const ClientFrame &);
    ClientFrame &operator=(ClientFrame &&) noexcept;
    ~ClientFrame();

    // Every key the frame writer puts out itself, besides the keys of the four records it
    // writes flat (push and board registrations, prompt answers, browser results).
    static constexpr std::array<const char *, 43> keys {
        "type", "protocol", "token", "client", "sessionId", "text", "submit", "key", "name",
        "cwd", "agent", "group", "index", "cols", "rows", "before", "count", "t", "id", "mime",
        "data", "secret", "code", "resume", "conversationId", "archived", "anyAgent", "path",
        "model", "effort", "provider", "use", "file", "highlight", "row", "scope", "expiry",
        "newLink", "canvas", "mode", "thread", "resolved", "commit",
    };

    // The "type" string of the case.
    QString type() const;

    // The exact JSON text of the frame (sorted keys, compact). Throws wire::EncodeError when a
    // value cannot be written, such as a "t" that is not finite.
    QByteArray encode() const;
    // Writes "type" and the payload into one object.
    void encode(wire::ObjectWriter &w) const;

    const Payload &payload() const { return m_payload; }
    template <class C>
    bool is() const
    {
        // C must be one of the types in Payload; anything else is a compile error, not false.
        return std::holds_alternative<C>(m_payload);
    }
    // Gives nullptr when the frame holds another case, so test the result before using it. The
    // pointer leads into the frame and, like the reference from payload(), must not outlive it or
    // be kept across an assignment to it; do not call this on a temporary and store the result.
    template <class C>
    const C *as() const
    {
        return std::get_if<C>(&m_payload);
    }

    bool operator==(const ClientFrame &) const;

private:
    // The whole state of a frame. The index gives the type string and the value gives the fields,
    // so the two cannot disagree about which case is held.
    Payload m_payload;
};

namespace wire {
// Lets wireEncoder.encode(frame) write a frame like any record.
template <>
struct Coding<ClientFrame> {
    // Goes through the writer form of encode(), not the one that returns bytes, so the frame
    // becomes a JSON value that can be part of a larger one instead of a string of JSON text. The
    // writer is local, so take() may empty it. There is no decode here, as frames are only sent.
    static QJsonValue encode(const ClientFrame &frame)
    {
        ObjectWriter w;
        frame.encode(w);
        return w.take();
    }
};
} // namespace wire

} // namespace quorvel
