/*
 * Holds one received frame as a variant with a small struct for each kind, so callers branch on a
 * C++ type instead of on a string. Decoding from bytes first tries a one-pass reader for terminal
 * output; whatever that declines is parsed as JSON, and its "type" is looked up in a table in
 * DaemonFrame.cpp. type() goes the other way, using the variant's index as the row number in the
 * same table. Payload and that table must therefore list the kinds in the same order. Callers then
 * reach the contents through is(), as() or payload().
 */
#pragma once

// The events and answers a background service sends, one JSON object per WebSocket text
// message. decode() reads one received text into exactly one case, or throws
// wire::DecodeError; a "type" this application does not know reads as Unknown.

#include "Protocol/CoreRecords.h"
#include "Protocol/FeatureRecords.h"
#include "Protocol/WireCoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvel {

class DaemonFrame {
public:
    // The reader fills these fields by position, protocol first, so a change of order here needs
    // the same change there.
    struct Welcome {
        qint64 protocol = 0;
        DaemonInfo daemon;
        bool operator==(const Welcome &) const = default;
    };
    struct Error {
        ErrorCode code = ErrorCode::internalError;
        QString message;
        std::optional<QString> ref; // the "type" of the request it answers
        std::optional<QString> id;  // that request's id
        // Absent both when no time was sent and when the time sent does not read; the error itself
        // is delivered either way.
        std::optional<QDateTime> pausedUntil;
        bool operator==(const Error &) const = default;
    };
    struct Sessions {
        std::vector<Session> sessions;
        bool operator==(const Sessions &) const = default;
    };
    struct SessionUpdated {
        Session session;
        bool operator==(const SessionUpdated &) const = default;
    };
    struct SessionRemoved {
        QString sessionId;
        bool operator==(const SessionRemoved &) const = default;
    };
    struct Groups {
        // A link keeps at most this many sessions, so no more groups can show.
        static constexpr size_t kMaxNames = 2000;
        // Each name once; read, at most kMaxNames.
        std::vector<QString> order;
        bool operator==(const Groups &) const = default;
    };
    struct Screen {
        // Inside this class a plain Screen means the frame case, so the record it wraps needs its
        // namespace. The same holds for the other cases that share a name with their record.
        quorvel::Screen screen;
        bool operator==(const Screen &) const = default;
    };
    struct History {
        quorvel::History history;
        bool operator==(const History &) const = default;
    };
    // Filled by position from two strings: swapping the fields here without swapping them in the
    // reader would still compile and would exchange the two ids.
    struct InputSent {
        QString id;
        QString sessionId;
        bool operator==(const InputSent &) const = default;
    };
    struct AttachmentSaved {
        quorvel::AttachmentSaved saved;
        bool operator==(const AttachmentSaved &) const = default;
    };
    struct Paired {
        PairResponse response;
        bool operator==(const Paired &) const = default;
    };
    struct PushState {
        quorvel::PushState state;
        bool operator==(const PushState &) const = default;
    };
    struct BoardState {
        BoardRegistrationState state;
        bool operator==(const BoardState &) const = default;
    };
    // A prompt that fails to decode arrives as Unknown with the type "prompt". So type() can
    // return "prompt" while is<Prompt>() is false; test the case, not the string.
    struct Prompt {
        quorvel::Prompt prompt;
        bool operator==(const Prompt &) const = default;
    };
    struct PromptClosed {
        quorvel::PromptClosed closed;
        bool operator==(const PromptClosed &) const = default;
    };
    struct Activity {
        quorvel::Activity activity;
        bool operator==(const Activity &) const = default;
    };
    struct Conversations {
        std::vector<Conversation> conversations;
        bool operator==(const Conversations &) const = default;
    };
    struct ConversationPreview {
        QString conversationId;
        // May be shorter than the list sent, or empty, since entries that do not read are left
        // out. A missing list fails the whole frame.
        std::vector<ActivityEntry> entries;
        bool operator==(const ConversationPreview &) const = default;
    };
    // Two readers build this: the one-pass reader by position, the JSON reader field by field. A
    // field added or moved here has to be handled in both, or the result would depend on which one
    // took the message.
    struct TermOutput {
        QString sessionId;
        // Already decoded from base64: "aGk=" on the wire is the two bytes "hi" here. Nothing
        // checks that the bytes are valid UTF-8, so they stay a QByteArray.
        QByteArray data;
        bool reset = false; // the terminal's output starts over
        bool operator==(const TermOutput &) const = default;
    };
    struct TermClosed {
        QString sessionId;
        QString reason;
        bool operator==(const TermClosed &) const = default;
    };
    struct Folders {
        FolderListing listing;
        bool operator==(const Folders &) const = default;
    };
    struct Voice {
        std::vector<VoiceProviderInfo> providers;
        bool operator==(const Voice &) const = default;
    };
    struct VoiceToken {
        quorvel::VoiceToken token;
        bool operator==(const VoiceToken &) const = default;
    };
    struct Canvases {
        CanvasesList list;
        bool operator==(const Canvases &) const = default;
    };
    struct Canvas {
        CanvasList list;
        bool operator==(const Canvas &) const = default;
    };
    struct CanvasBoard {
        CanvasBoardFile board;
        bool operator==(const CanvasBoard &) const = default;
    };
    struct Limits {
        std::vector<PlanLimit> limits;
        bool operator==(const Limits &) const = default;
    };
    struct Published {
        PublishedList list;
        bool operator==(const Published &) const = default;
    };
    struct Comments {
        CommentsList list;
        bool operator==(const Comments &) const = default;
    };
    struct Owner {
        std::optional<QString> id;
        QString name;
        bool operator==(const Owner &) const = default;
    };
    struct CommandCenterThread {
        quorvel::CommandCenterThread thread;
        bool operator==(const CommandCenterThread &) const = default;
    };
    struct CommandCenterEntry {
        quorvel::CommandCenterEntry entry;
        bool operator==(const CommandCenterEntry &) const = default;
    };
    struct CommandCenterBusy {
        bool busy = false;
        bool operator==(const CommandCenterBusy &) const = default;
    };
    struct HighlightImage {
        quorvel::HighlightImage image;
        bool operator==(const HighlightImage &) const = default;
    };
    struct Plan {
        PlanFile plan;
        bool operator==(const Plan &) const = default;
    };
    struct Changes {
        ChangesList list;
        bool operator==(const Changes &) const = default;
    };
    struct ChangesDiff {
        FileDiff diff;
        bool operator==(const ChangesDiff &) const = default;
    };
    struct BrowserCommand {
        quorvel::BrowserCommand command;
        bool operator==(const BrowserCommand &) const = default;
    };
    struct Pong {
        double t = 0;
        bool operator==(const Pong &) const = default;
    };
    // A frame kind this application does not know, with its "type" as received.
    struct Unknown {
        // Only the name is kept, so two unknown frames of the same type compare equal whatever
        // else they carried.
        QString type;
        bool operator==(const Unknown &) const = default;
    };
    // Carries nothing, and its reader looks at no keys. It stands after Unknown in Payload, at
    // index 40, which is why the table has an empty row at 39. A static_assert pins only Unknown's
    // place: if Limits (26) and Published (27) were swapped in Payload alone, decoding would still
    // work, but type() would call a Limits frame "published".
    struct Unpaired {
        bool operator==(const Unpaired &) const = default;
    };

    using Payload = std::variant<Welcome, Error, Sessions, SessionUpdated, SessionRemoved, Groups, Screen,
                                 History, InputSent, AttachmentSaved, Paired, PushState, BoardState, Prompt,
                                 PromptClosed, Activity, Conversations, ConversationPreview, TermOutput,
                                 TermClosed, Folders, Voice, VoiceToken, Canvases, Canvas, CanvasBoard,
                                 Limits, Published, Comments, Owner, CommandCenterThread,
                                 CommandCenterEntry, CommandCenterBusy, HighlightImage, Plan, Changes,
                                 ChangesDiff, BrowserCommand, Pong, Unknown, Unpaired>;

    // Left implicit so that a reader can return a case directly as a DaemonFrame. The first
    // condition keeps this template from taking a non-const DaemonFrame, which it would otherwise
    // match better than the copy constructor does. It also comes first so that the variant is not
    // asked about DaemonFrame itself.
    template <class C>
        requires(!std::is_same_v<std::remove_cvref_t<C>, DaemonFrame>) && std::is_constructible_v<Payload, C &&>
    DaemonFrame(C &&payload) : m_payload(std::forward<C>(payload))
    {
    }
    // Copied, moved, destroyed and compared in DaemonFrame.cpp: the variant's code for all its cases
    // is made once there, not in every file that passes a frame along.
    DaemonFrame(const DaemonFrame &);
    // Being noexcept lets a std::vector of frames move them when it grows, instead of copying
    // every payload.
    DaemonFrame(DaemonFrame &&) noexcept;
    DaemonFrame &operator=(const DaemonFrame &);
    DaemonFrame &operator=(DaemonFrame &&) noexcept;
    ~DaemonFrame();

    // Reads the UTF-8 text of one received message.
    static DaemonFrame decode(QByteArrayView utf8);
    // Reads an already parsed frame object (wireDecoder.decode<DaemonFrame>(bytes) lands here).
    static DaemonFrame decode(const wire::ObjectReader &r);

    // The "type" string of the case; for Unknown the string as received.
    QString type() const;
    // Also true for a prompt that could not be read.
    bool isUnknown() const { return std::holds_alternative<Unknown>(m_payload); }

    // The reference points into this frame, so it must not outlive the frame.
    const Payload &payload() const { return m_payload; }
    // C has to be one of the cases, such as DaemonFrame::Screen; the record quorvel::Screen does
    // not compile here.
    template <class C>
    bool is() const
    {
        return std::holds_alternative<C>(m_payload);
    }
    // Null when the frame holds another case. The pointer leads into this frame and dangles once
    // the frame is destroyed or given another case, so do not call this on a temporary and keep
    // the result.
    template <class C>
    const C *as() const
    {
        return std::get_if<C>(&m_payload);
    }

    // Frames of different cases are unequal; within one case the structs' own comparison decides.
    bool operator==(const DaemonFrame &) const;

private:
    // With no default constructor, a frame starts out holding a case. The accessors give const
    // access only, so afterwards it changes only by assignment or by being moved from.
    Payload m_payload;
};

} // namespace quorvel
