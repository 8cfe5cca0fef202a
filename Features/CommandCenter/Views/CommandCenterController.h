#pragma once

// The spoken half of the command center: one realtime voice conversation at a time with a
// provider's model, over a token a linked computer's service mints. It feeds the model what
// the sessions do, runs the tools the model calls, prices what it costs and keeps the day's
// transcript. With a demo computer linked it plays the scripted demo instead and reaches
// nobody. It holds links and the audio engine, not widgets; it sits with the views because
// those layers are below them.
//
// Work that waits (connecting, retries, renewals, tool calls, resuming) carries the
// `generation` and `connection` it began under and drops its result when either changed.

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/CommandCenterTimings.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "Features/Voice/Model/VoiceAttachment.h"
#include "Features/Voice/Model/VoiceAwake.h"
#include "Features/Voice/Model/VoiceAwareness.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceConversation.h"
#include "Features/Voice/Model/VoiceMicSink.h"
#include "Features/Voice/Model/VoiceSettings.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"
#include "Features/Voice/Model/VoiceWire.h"
#include "Features/Voice/Views/VoiceToolRunner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

class CommandCenterHost;
class MacLink;
class VoiceAudio;

class CommandCenterController : public QObject, public VoiceToolHost {
    Q_OBJECT

public:
    // What the controller is made with. The functions are callbacks by nature: each is read
    // anew where it is used, and whoever makes the controller (a test, the demo) may give its own.
    struct Environment {
        // The wire for a model, made per conversation; when empty, CommandCenterController::wire at `endpoints`.
        std::function<std::unique_ptr<VoiceWire>(VoiceModel)> wire;
        // When present it replaces the computers' keys (tests, the demo); asked per connection.
        std::function<std::optional<QString>(VoiceProvider)> token;
        // The configured model, read at each start; none leaves the circle asking for a key (tests).
        std::function<std::optional<VoiceModel>()> model = [] { return CommandCenterController::configuredModel(); };
        bool usesMicrophone = true;
        std::optional<VoiceTranscriptStore> store;
        // A clock: tests move it by hand.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        CommandCenterTimings timings;
        // Where the keep-awake inhibitor is taken, when it is (tests give a private bus).
        std::function<QDBusConnection()> systemBus = [] { return QDBusConnection::systemBus(); };
        // The providers' hosts, read where the socket is made, so a changed setting counts at once.
        std::function<VoiceEndpoints()> endpoints = [] { return VoiceEndpoints::fromSettings(); };
    };

    // A token, or the sentence of why there is none.
    using TokenResult = std::variant<QString, MacVoiceKeys::Failure>;

    explicit CommandCenterController(Environment environment, QObject *parent = nullptr);
    ~CommandCenterController() override;

    const Environment &environment() const { return m_environment; }

    // ---- observed ------------------------------------------------------------------------
    const VoicePhase &phase() const { return m_phase; }
    void setPhase(VoicePhase phase);
    // The voice level the circles draw, 0 for silence (the microphone pump sets it).
    void setLevel(float level);
    const VoiceTranscript &transcript() const { return m_transcript; }
    double conversationDollars() const { return m_conversationDollars; }
    float level() const { return m_level; }
    const std::optional<VoiceSpeaking> &speaking() const { return m_speaking; }
    bool hasKey() const { return m_hasKey; }
    void setHasKey(bool hasKey);
    const std::optional<QString> &pauseNote() const { return m_pauseNote; }
    bool isMuted() const { return m_isMuted; }
    const std::vector<VoiceAttachment> &attachments() const { return m_attachments; }
    bool isUploadingAttachments() const { return m_isUploadingAttachments; }
    // The clock the talk controls that show this controller move on; a test sets its own.
    const std::shared_ptr<MotionClock> &motionClock() const { return m_motion; }

    // The host's linked computers, this computer first; none before a host is set.
    std::vector<MacLink *> links() const;
    bool isThisComputer(const MacLink *link) const;

    // ---- operations ------------------------------------------------------------------------
    // Ends a live talk and starts over with the host's computers; the host outlives the
    // controller. Set again when the computers change in kind (a demo computer comes or goes).
    void setHost(CommandCenterHost *host, VoiceToolRunner::Folders folders);

    // ---- what the conversation's voice tools ask ---------------------------------------------
    std::vector<MacLink *> toolLinks() const override { return links(); }
    std::vector<VoiceAttachment> toolAttachments() const override { return m_attachments; }
    bool toolLinkIsThisComputer(const MacLink *link) const override { return isThisComputer(link); }
    void start();
    void pause(std::optional<QString> note, double limit);
    void resume();
    void end(std::optional<QString> failure = std::nullopt);
    void toggleMute(bool muted);
    bool keyReachable() const;
    // The linked computers as the voice-key operations see them, in link order.
    std::vector<VoiceKeyLink> keyLinks() const;
    bool anyVoiceKey() const;
    void keyChanged(VoiceProvider provider);
    void refreshHasKey();
    QCoro::Task<TokenResult> voiceToken(VoiceModel model);
    void loadTranscript();
    void deleteTranscript();
    void sessionsChanged();
    bool isDemo() const;

    // Attachments.
    bool canAttach() const;
    void attach(VoiceAttachment attachment);
    void removeAttachment(const QString &id);

    // Effects of the conversation, then one refresh.
    void apply(const VoiceConversation::Effects &effects);
    void refresh();
    // Reads the provider's socket only while the reply audio waiting to be heard is under
    // kMaxQueuedReplyFrames: a provider that sends faster than the speaker plays is held back
    // by TCP instead of filling memory. Three minutes is longer than any one reply, so a
    // speech-started event is never held behind audio in an ordinary talk.
    void paceSocket();
    static constexpr qint64 kMaxQueuedReplyFrames = 3 * 60 * 24000;
    void tick();
    bool isQuiet() const;

    // ---- values --------------------------------------------------------------------------
    static std::unique_ptr<VoiceWire> wire(VoiceModel model, const VoiceEndpoints &endpoints = VoiceEndpoints::fromSettings());
    static std::optional<VoiceModel> configuredModel();
    static QString companyOf(VoiceModel model);
    static QString providerIdOf(VoiceModel model);
    // Dollars of one response's usage on a model.
    static double usageCost(VoiceModel model, const VoiceUsage &usage);
    // Dollars of the owner's speech.
    static double speechCost(VoiceModel model, qint64 ms);
    // The phase the conversation's state gives, for a live conversation.
    static VoicePhaseKind phaseFor(const VoiceConversation &conversation, bool paused, bool hasSocket, qint64 unplayedFrames);
    // Less than one millisecond of reply audio left.
    static bool playedOut(qint64 unplayedFrames) { return unplayedFrames * 1000 / 24000 == 0; }
    static const QString &systemPrompt();

    // ---- read by tests -----------------------------------------------------------------
    int generation() const { return m_generation; }
    int connection() const { return m_connection; }
    int attempts() const { return m_attempts; }
    bool hasSocket() const { return m_socket != nullptr; }
    VoiceSocket *socket() const { return m_socket; }
    const VoiceConversation &conversation() const { return m_conversation; }
    VoiceModel model() const { return m_model; }
    VoiceToolRunner *runner() const { return m_runner; }
    VoiceAudio *audio() const { return m_audio; }
    VoiceMicSink *micSink() const { return m_sink; }
    bool isKeepingAwake() const { return m_awake && m_awake->isHeld(); }
    int demoRun() const { return m_demoRun; }
    const std::optional<std::pair<VoiceListening, QDateTime>> &pendingListening() const { return m_pendingListening; }
    int renewalsStarted() const { return m_renewalsStarted; }
    qint64 ticks() const { return m_ticks; }

signals:
    void phaseChanged();
    void transcriptChanged();
    void conversationDollarsChanged();
    void levelChanged();
    void speakingChanged();
    void hasKeyChanged();
    void pauseNoteChanged();
    void mutedChanged();
    void attachmentsChanged();
    void isUploadingAttachmentsChanged();
    // sessionsChanged was called (the model hears of it only while ready).
    void sessionsChangedDuringTalk();

private:
    QDateTime now() const { return m_environment.now(); }
    static double secondsBetween(const QDateTime &from, const QDateTime &to);
    VoiceToolRunner *makeRunner();
    void keepAwake();
    void letSleep();
    void addCost(double dollars);
    void cutPlayback();
    void recordEntry(const VoiceEntry &entry);
    void noteAttachments(qsizetype previousCount);
    void markUnsaved(const QString &day) { m_unsaved.insert(day); }
    // The newest entry with that id (newest day first, newest entry first); its day is marked
    // unsaved, since the caller changes it.
    VoiceEntry *changeNewest(const QString &id);

    // Connection.
    QCoro::Task<> connect();
    void configure(int generation, int connection);
    void dropConnection();
    void listen(const VoiceSocket::Incoming &item, int generation, int connection);
    void connectionLost(const QString &reason);
    void startMicrophonePump();
    void send(const VoiceCommand &command);
    void renew();

    // Tick.
    void demoStep();
    bool applyPendingListening();
    void refreshDeliveries();
    void saveTranscript();
    void dropEmptyLines();
    QCoro::Task<> runTools(std::vector<VoiceToolCall> calls, int generation, int connection, bool mayAct);

    void setSpeaking(std::optional<VoiceSpeaking> speaking);
    void setPauseNote(std::optional<QString> note);
    void setMutedFlag(bool muted);
    void setUploading(bool uploading);
    void setConversationDollars(double dollars);

    Environment m_environment;
    CommandCenterHost *m_host = nullptr;
    std::shared_ptr<MotionClock> m_motion = std::make_shared<MotionClock>();
    VoicePhase m_phase;
    VoiceTranscript m_transcript;
    double m_conversationDollars = 0;
    float m_level = 0;
    std::optional<VoiceSpeaking> m_speaking;
    bool m_hasKey = false;
    std::optional<QString> m_pauseNote;
    bool m_isMuted = false;
    std::vector<VoiceAttachment> m_attachments;
    bool m_isUploadingAttachments = false;

    VoiceToolRunner::Folders m_folders;
    VoiceAudio *m_audio = nullptr;
    std::unique_ptr<VoiceAwake> m_awake;
    VoiceToolRunner *m_runner = nullptr;
    QPointer<VoiceSocket> m_socket;
    QPointer<VoiceMicSink> m_sink;
    // The configure command went out on the current socket; commands go to it from then on.
    bool m_commandsOpen = false;
    QMetaObject::Connection m_socketEvents;
    QMetaObject::Connection m_micChunks;
    VoiceConversation m_conversation {VoiceTurnStyle {}};
    VoiceAwareness m_awareness;
    VoiceModel m_model;
    double m_renewAfter = 3300;
    int m_generation = 0;
    int m_connection = 0;
    QTimer m_tickLoop;
    int m_attempts = 0;
    QDateTime m_connectedAt;
    QDateTime m_lastActivityAt;
    bool m_isPaused = false;
    double m_pauseLimit = 300;
    std::optional<std::pair<VoiceListening, QDateTime>> m_pendingListening;
    qint64 m_ticks = 0;
    QDateTime m_now;
    QSet<QString> m_unsaved;
    bool m_loaded = false;
    // The transcript was loaded with a demo computer linked: it holds only the demo's lines.
    bool m_demoTranscript = false;
    // A renewal is under way: no tick starts another until it has installed its socket or failed.
    bool m_renewing = false;
    int m_renewalsStarted = 0;
    QDateTime m_demoStart;
    std::optional<QDateTime> m_demoPausedAt;
    double m_demoPaused = 0;
    int m_demoRun = 0;
    double m_demoDollars = 0;
};

// The controller's motion clock; the wall clock for a control that shows none.
std::shared_ptr<const MotionClock> motionClockOf(const CommandCenterController *controller);

} // namespace quorvel
