#pragma once

// MacLink: the live, observable copy of one computer's background service.
//
// A link owns the one DaemonConnection to its service, reads the connection's events on the
// main thread and keeps what the service reports: the connection's state, route and latency,
// the sessions with their screens, feeds and history windows, the open prompts, the capability
// flags and the feature clients it hosts. It carries every request to the service, parks
// the operations that wait for an answer in one-shot tables, queues typed prompts and terminal
// input, and follows the relay's presence of the computer while it cannot be reached.
//
// Observation: every observed property has its own change signal. A write of a value equal to
// the stored one notifies nobody; collections changed in place always notify.
//
// Nothing here throws: a failure is an absent result, false, or a text for the caller.

#include "Connection/ConnectionTimings.h"
#include "Connection/DaemonConnection.h"
#include "Connection/RelayAccess.h"
#include "Link/HeldStore.h"
#include "Link/LinkBudget.h"
#include "Link/LinkClient.h"
#include "Link/LinkCommand.h"
#include "Link/LinkClock.h"
#include "Link/LinkRecords.h"
#include "Link/LinkResponder.h"
#include "Link/Outbox.h"
#include "Link/PendingRequests.h"
#include "Link/TermQueue.h"
#include "Protocol/ConversationRecords.h"
#include "Protocol/CoreRecords.h"
#include "Protocol/DaemonFrame.h"
#include "Protocol/LimitRecords.h"
#include "Protocol/Observation.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/PushRecords.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QNetworkAccessManager;

namespace quorvel {

class SessionDrafts;

class MacLink : public QObject {
    Q_OBJECT

public:
    // The most sessions a link keeps of one computer: far more than a person runs, and a bound
    // on what a service gone astray can make it hold.
    static constexpr size_t kMaxSessions = 2000;
    // Prompts for sessions the service has not listed yet wait here, at most this many and this
    // many bytes, the oldest going first: a service may send a new session's first prompt
    // before the list that names it.
    static constexpr size_t kMaxEarlyPrompts = 64;
    static constexpr qint64 kMaxEarlyPromptBytes = 2 * 1024 * 1024;
    // A shown session's feed keeps at least its newest this many entries whatever the budget
    // holds: more than a pane shows at once.
    static constexpr size_t kShownEntries = 50;
    // A terminal row keeps this many characters, its styled form eight times as many for its
    // colour sequences: no terminal is this wide (4,096 columns at the smallest legible glyph is over
    // 16,000 pixels), so a row the service sends never loses what a screen can show, and a row
    // of a million characters never piles up.
    static constexpr qsizetype kMaxRowChars = 4096;
    static constexpr qsizetype kMaxStyledRowChars = 8 * kMaxRowChars;
    using State = DaemonConnection::State;

    struct CreateResult {
        enum class Kind { created, failed };
        Kind kind = Kind::failed;
        // The new session's id (created) or the text to show (failed).
        QString text;
        static CreateResult created(QString sessionId) { return {Kind::created, std::move(sessionId)}; }
        static CreateResult failed(QString message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const CreateResult &) const = default;
    };
    struct ModelSwitchResult {
        enum class Kind { failed, switched };
        Kind kind = Kind::failed;
        QString message;
        static ModelSwitchResult failed(QString message) { return {Kind::failed, std::move(message)}; }
        static ModelSwitchResult switched() { return {Kind::switched, {}}; }
        bool operator==(const ModelSwitchResult &) const = default;
    };
    struct UploadResult {
        enum class Kind { saved, failed };
        Kind kind = Kind::failed;
        // Where the service stored the file (saved) or the text to show (failed).
        QString text;
        static UploadResult saved(QString path) { return {Kind::saved, std::move(path)}; }
        static UploadResult failed(QString message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const UploadResult &) const = default;
    };
    using TermSink = quorvel::TermSink;

    // Time-outs of the waiting requests.
    static constexpr std::chrono::milliseconds kCreateTimeout {8000};
    static constexpr std::chrono::milliseconds kModelTimeout {15000};
    static constexpr std::chrono::milliseconds kReadTimeout {4000};
    static constexpr std::chrono::milliseconds kHistoryTimeout {8000};
    static constexpr std::chrono::milliseconds kPreviewTimeout {8000};
    static constexpr std::chrono::milliseconds kFoldersTimeout {8000};
    static constexpr std::chrono::milliseconds kDeleteTimeout {15000};
    static constexpr std::chrono::milliseconds kUploadTimeout {60000};
    static constexpr std::chrono::milliseconds kPlanModePoll {100};
    static constexpr int kPlanModePolls = 80;
    static constexpr std::chrono::milliseconds kPresenceInterval {30000};
    // How long a session command waits for its answer: the service refuses at once or shows the
    // command done; an End Session that hears neither in this time was not answered.
    static constexpr std::chrono::milliseconds kCommandRefusalWait {15000};
    // How long after the list that follows a welcome a prompt kept over a lost connection
    // waits for the service to send it again before it counts as closed.
    static constexpr std::chrono::milliseconds kHeldOverWait {5000};
    static constexpr qint64 kMaxUploadBytes = 2 * 1024 * 1024;
    static constexpr qint64 kHistoryPage = 1000;

    // Disconnected. The clock drives every wait of the link; it must
    // outlive the link (tests pass a ManualClock).
    explicit MacLink(PairedDaemon daemon, LinkClock *clock = LinkClock::system(), QObject *parent = nullptr);
    ~MacLink() override;

    // ---- environment (set before connecting) --------------------------------------------------
    void setConnectionTimings(ConnectionTimings timings) { m_timings = timings; }
    // The shared manager of the presence requests; the link makes its own when none is given.
    void setNetwork(QNetworkAccessManager *network);
    LinkClock *clock() const { return m_clock; }

    // ---- identity and connection ----------------------------------------------------------------
    const QString &id() const { return m_id; }
    const PairedDaemon &daemon() const { return m_daemon; }
    // The service of this computer, as opposed to a paired one; set by whoever makes the link.
    bool isThisComputer() const { return m_isThisComputer; }
    void setThisComputer(bool value) { m_isThisComputer = value; }
    // Replaced whole by the computer list, which then reconnects the link.
    void setDaemon(PairedDaemon daemon);

    DaemonConnection *connection() const { return m_connection; }
    bool hasEventLoop() const { return !m_eventLoop.empty(); }
    const State &connectionState() const { return m_connectionState; }
    bool isConnected() const { return m_connectionState.kind == State::Kind::connected; }
    std::optional<double> latency() const { return m_latency; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // A command that asked this computer for something and was refused or not answered.
    void setLastError(const std::optional<QString> &text) { write(m_lastError, text, &MacLink::lastErrorChanged); }
    std::optional<ConnectionRoute::Kind> route() const { return m_route; }
    bool isSealed() const { return m_isSealed; }
    ConnectionRoute::Kind preferredRoute() const { return m_preferredRoute; }
    const std::optional<Presence> &presence() const { return m_presence; }
    bool isPollingPresence() const { return m_isPollingPresence; }
    bool hasPresenceTask() const { return m_presenceTask != 0; }

    void connect(std::optional<ConnectionRoute::Kind> preferring = std::nullopt);
    void disconnect();
    void setAddress(const QString &host, qint64 port, const QString &name);
    // The one send path: handed to the connection from a later turn of the event loop (or to
    // the responder that serves the link); dropped without a word when there is no connection
    // or it is not connected.
    void send(const ClientFrame &frame);
    // Serves the link from a responder in this process in place of a connection: the link
    // opens none, counts as connected to the service the info describes and hands the
    // responder every frame it sends. The link keeps the responder.
    void serve(std::unique_ptr<LinkResponder> responder, const DaemonInfo &info);
    LinkResponder *responder() const { return m_responder.get(); }
    void adopt(const DaemonInfo &info);
    void settleModelSwitch(const Session &session);
    // The connection's events, as the event loop hands them over one at a time.
    void handleRoute(ConnectionRoute::Kind kind, bool sealed);
    void handleState(const State &state);
    void dispatch(const DaemonFrame &frame);

    // ---- sessions and their views ---------------------------------------------------------------
    const std::vector<Session> &sessions() const { return m_sessions.list(); }
    bool hasListed() const { return m_hasListed; }
    const std::optional<std::vector<QString>> &groupOrder() const { return keptList(m_groupOrder); }
    const std::map<QString, Screen> &screens() const { return m_screens.all(); }
    const std::map<QString, ActivityLog> &activity() const { return m_activity.all(); }
    // A session without an entry reads as an empty window.
    Scrollback scrollback(const QString &sessionId) const;
    const std::map<QString, Scrollback> &scrollbacks() const { return m_scrollbacks.all(); }
    const std::set<QString> &subscriptions() const { return m_subscriptions; }
    const std::map<QString, qint64> &widths() const { return m_widths; }
    const std::map<QString, ModelPicker::Switch> &modelSwitches() const { return m_modelSwitches; }
    const AgentCapabilities &agents() const { return m_agents; }

    // What the service's frames left here, in bytes (LinkBudget); the feature clients charge it too.
    LinkBudget &budget() const { return *m_budget; }
    // Prompts held until their session is listed.
    const std::vector<Prompt> &earlyPrompts() const { return m_earlyPrompts.all(); }

    // Unsent composer text per session; one object for the link's whole life.
    SessionDrafts *drafts() const { return m_drafts; }

    // ---- prompts and input ----------------------------------------------------------------------
    const OpenPrompts &prompts() const { return m_prompts.list(); }
    const std::set<QString> &answering() const { return m_answering; }
    // A prompt that was open when the connection was lost stays listed, marked, until the
    // service sends it again after a welcome (then it is live) or shows it closed (then it
    // goes). An answer given to it meanwhile is held and sent when it is live again, or
    // refused in words when it goes.
    bool isHeldOver(const QString &promptId) const { return m_heldOver.count(promptId) > 0; }
    bool holdsAnswer(const QString &promptId) const { return m_heldAnswers.count(promptId) > 0; }
    const std::optional<PromptReceipt> &receipt() const { return m_receipt; }
    const std::map<QString, bool> &sent() const { return m_sent; }
    const Outbox &outbox() const;
    bool acknowledgesInput() const { return m_acknowledgesInput; }

    // ---- conversations, capabilities, limits, registrations -------------------------------------
    const std::optional<std::vector<Conversation>> &conversations() const { return keptList(m_conversations); }
    bool hasConversations() const { return m_hasConversations; }
    bool deletesConversations() const { return m_deletesConversations; }
    bool browsesFolders() const { return m_browsesFolders; }
    bool namesGroups() const { return m_namesGroups; }
    bool streamsTerminal() const { return m_streamsTerminal; }
    bool hasLimits() const { return m_hasLimits; }
    bool hasBoard() const { return m_hasBoard; }
    bool hostsAgentBrowser() const { return m_hostsAgentBrowser; }
    const std::optional<std::vector<PlanLimit>> &limits() const { return keptList(m_limits); }
    const std::optional<PushState> &pushState() const { return m_pushState; }
    const std::optional<PushRegistration> &pushRegistration() const { return m_pushRegistration; }
    const std::optional<BoardRegistrationState> &boardState() const { return m_boardState; }
    const std::optional<BoardRegistration> &boardRegistration() const { return m_boardRegistration; }
    void setPushRegistration(std::optional<PushRegistration> registration);
    void setBoardRegistration(std::optional<BoardRegistration> registration);

    // ---- terminals ------------------------------------------------------------------------------
    const std::map<QString, TermStreams::Stream> &terms() const;
    const TermQueue &termQueue() const;
    bool drainingTerms() const;
    // Registers a live terminal's stream; the answer is the token that closes it.
    QUuid registerTerminal(const QString &sessionId, TermSink sink, qint64 cols, qint64 rows);
    void sendTerminalInput(const QString &sessionId, const QByteArray &data);
    void resizeTerminal(const QString &sessionId, qint64 cols, qint64 rows);
    void closeTerminal(const QString &sessionId, const QUuid &token);
    // What a registered terminal holds of its output not parsed yet: charged to the budget, and
    // counted with the connection's backlog, so that the service is held to the pace at which
    // the terminals parse.
    void terminalHolds(const QString &sessionId, const QUuid &token, qint64 bytes);
    void drainTerminalQueue();

    // ---- feature clients ------------------------------------------------------------------------
    // The link hosts the features' per-computer clients (LinkClient) that whoever makes the link
    // attaches, one of each type, and finds them by type: link->client<MacPlans>(). A client
    // attached in place of one of the same type takes over from it. attach gives the client
    // the link's channel; attachAsIs keeps the channel the client has.
    template <class C>
    void attach(C *client)
    {
        attachClient(typeid(C), client, true);
    }
    template <class C>
    void attachAsIs(C *client)
    {
        attachClient(typeid(C), client, false);
    }
    template <class C>
    C *client() const
    {
        return static_cast<C *>(clientOf(typeid(C)));
    }

    // ---- pending requests (inspection) ----------------------------------------------------------
    bool hasPendingCreate() const { return m_pendingCreate.has_value(); }
    std::optional<QString> pendingCreateId() const;
    bool hasPendingModelSwitch(const QString &sessionId) const { return m_pendingModels.count(sessionId) > 0; }
    bool hasPendingDelete() const { return m_pendingDelete.has_value(); }
    bool hasPendingPreview(const QString &conversationId) const { return m_pendingPreviews.count(conversationId) > 0; }
    bool hasPendingFolders(const QString &path) const { return m_pendingFolders.contains(path); }
    bool hasPendingUpload(const QString &id) const { return m_pendingUploads.count(id) > 0; }
    bool hasPendingWords(const QString &sessionId) const { return m_pendingWords.contains(sessionId); }
    bool hasPendingScreen(const QString &sessionId) const { return m_pendingScreens.contains(sessionId); }
    bool hasPendingHistory(const QString &sessionId) const { return m_pendingHistory.count(sessionId) > 0; }
    bool awaitsRefusal(LinkCommand command) const;
    // The session's end was asked and its service has not answered yet: its row says so.
    bool isEnding(const QString &sessionId) const;
    const std::set<QString> &pendingPlanModes() const { return m_pendingPlanModes; }
    const std::set<QString> &planModeRefused() const { return m_planModeRefused; }

    // ---- session requests -----------------------------------------------------------------------
    QCoro::Task<CreateResult> createSession(QString name, QString cwd, AgentKind agent,
                                            std::optional<QString> group = std::nullopt,
                                            std::optional<QString> resume = std::nullopt);
    QCoro::Task<ModelSwitchResult> switchModel(QString sessionId, ModelPicker::Switch to);
    QCoro::Task<bool> enterPlanMode(QString sessionId);
    void finishCreate(const CreateResult &result, std::optional<QUuid> request = std::nullopt);
    void settleCreate();
    void finishModelSwitch(const QString &sessionId, const ModelSwitchResult &result, std::optional<QUuid> request = std::nullopt);
    void failModelSwitches(const QString &message);

    // ---- what the window shows -------------------------------------------------------------------
    // The places of a window that show a link's sessions. Each says, whenever it changes, which
    // of this link's sessions it has on screen now (none is an empty set): the panes of the
    // selected group that meet the row's view, the shelf's open prompt cards, the front tool
    // tabs. Past the budget, what no place shows is given back first; what one shows keeps its
    // newest within its share.
    enum class ShownPlace { panes, shelf, tab };
    void setShown(ShownPlace place, std::set<QString> sessionIds);
    const std::set<QString> &shownBy(ShownPlace place) const;

    // ---- screens, history, recent words ---------------------------------------------------------
    void subscribe(const QString &sessionId);
    void unsubscribe(const QString &sessionId);
    QCoro::Task<std::optional<std::vector<ActivityEntry>>> recentWords(QString sessionId);
    QCoro::Task<std::optional<Screen>> screenNow(QString sessionId);
    QCoro::Task<std::optional<Scrollback::Slice>> olderRows(QString sessionId, qint64 before, qint64 epoch, qint64 max);
    void setWidth(qint64 width, const QString &sessionId);
    void clearWidth(const QString &sessionId);
    void finishHistory(const QString &sessionId, std::optional<QUuid> request = std::nullopt);

    // ---- conversations, folders, uploads --------------------------------------------------------
    void loadConversations();
    QCoro::Task<std::optional<std::vector<ActivityEntry>>> preview(QString conversationId);
    QCoro::Task<std::optional<QString>> deleteConversation(QString conversationId);
    std::optional<std::vector<Conversation>> resumableConversations() const;
    bool canResume(const Conversation &conversation) const;
    QCoro::Task<std::optional<FolderListing>> folders(QString path);
    QCoro::Task<UploadResult> upload(QString id, QString sessionId, QString name, QString mime, QByteArray data);
    void finishDelete(const std::optional<QString> &failure);
    void finishPreview(const QString &conversationId, const std::optional<std::vector<ActivityEntry>> &entries);
    void finishFolders(const QString &path, const std::optional<FolderListing> &listing);
    void finishUpload(const QString &id, const QString &text, bool failed);
    void failUploads(const QString &text);

    // ---- outbox ---------------------------------------------------------------------------------
    std::optional<QString> enqueue(const QString &sessionId, const QString &text);
    void flushOutbox();
    bool deleteQueued(const QString &id);
    void retryQueued(const QString &id);
    void dropSentSoon(const QString &id);

    // ---- session commands and prompt answers ----------------------------------------------------
    bool answer(const Prompt &prompt, bool allow, std::optional<std::vector<std::vector<QString>>> answers = std::nullopt,
                std::optional<QString> feedback = std::nullopt, std::optional<PlanBuild> build = std::nullopt,
                std::optional<QString> note = std::nullopt);
    // Ends the session. The application's own ends (a terminal pane let go, a hand-over done)
    // fail nobody's request: their refusals are not the person's to read.
    bool killSession(const QString &sessionId, CommandAsker asker = CommandAsker::person);
    bool moveGroup(const QString &group, qint64 index, const std::vector<QString> &shownOrder);
    bool moveSession(const QString &sessionId, const std::optional<QString> &group, std::optional<qint64> index);
    bool renameGroup(const QString &group, const std::optional<QString> &name);
    std::optional<Session> session(const QString &sessionId) const;
    void dismissReceipt(const QString &promptId);
    // Straight to the connection, not through the outbox, and without an answer: dropped while
    // there is no connection.
    void pressKey(const QString &sessionId, KeyName key);
    void markSeen(const QString &sessionId);
    void askLimits();
    void announceAgentBrowser();
    void answerBrowserCommand(const BrowserResult &result);

    // ---- relay presence -------------------------------------------------------------------------
    void startPresencePolling();
    void stopPresencePolling();
    QCoro::Task<> refreshPresence();
    std::optional<ConnectionRoute> relayRoute() const { return relayRouteFor(m_daemon); }

    // ---- texts ----------------------------------------------------------------------------------
    QString lossText() const;
    QString notConnectedText() const;

    // ---- state written in place ---------------------------------------------------------------
    // For tests and samples that set up a link's state without its service saying so.
    // Connected to the service the info describes, without a connection; its terminals stream
    // as the info says.
    void setConnectedTo(const DaemonInfo &info);
    void setHasListed(bool listed);
    void setAgents(AgentCapabilities agents);
    void setHasLimits(bool has);
    void setLimits(std::optional<std::vector<PlanLimit>> limits);
    void setScreen(const Screen &screen);
    void applyActivity(const QString &sessionId, const std::vector<ActivityEntry> &entries, bool full);
    void addPrompt(const Prompt &prompt);
    void setConversations(std::optional<std::vector<Conversation>> conversations);
    // Writes the list through the observed setter, sorted into session order first.
    void setSortedSessions(std::vector<Session> sessions);

    // Session order: waiting, working, idle, gone; within one status the newest first.
    static void sortSessions(std::vector<Session> &sessions);

    // The frame that answers a browser command when no browser runs here.
    static ClientFrame noBrowserAnswer(const BrowserCommand &command);

Q_SIGNALS:
    void daemonChanged();
    void connectionChanged();
    void eventLoopChanged();
    void connectionStateChanged();
    void latencyChanged();
    void lastErrorChanged();
    // A session command this link sent was not connected or was refused, with the sentence
    // lastError now holds; also when that sentence is the same as before. The application
    // shows it as the person's failure. A refusal no command waits for is logged instead.
    void commandFailed(LinkCommand command, const QString &sentence);
    // A session's end was asked, or its service answered, or stopped being waited for.
    void endingChanged();
    void routeChanged();
    void isSealedChanged();
    void preferredRouteChanged();
    void presenceChanged();
    void isPollingPresenceChanged();
    void presenceLoopChanged();
    void sessionsChanged();
    void hasListedChanged();
    void groupOrderChanged();
    void screensChanged();
    void activityChanged();
    void subscriptionsChanged();
    void widthsChanged();
    void modelSwitchesChanged();
    void agentsChanged();
    void promptsChanged();
    void answeringChanged();
    void receiptChanged();
    void outboxChanged();
    void conversationsChanged();
    void hasConversationsChanged();
    void deletesConversationsChanged();
    void browsesFoldersChanged();
    void namesGroupsChanged();
    void streamsTerminalChanged();
    void hasLimitsChanged();
    void hasBoardChanged();
    void hostsAgentBrowserChanged();
    void limitsChanged();
    void pushStateChanged();
    void pushRegistrationChanged();
    void boardStateChanged();
    void boardRegistrationChanged();
    void pendingCreateChanged();
    // A client was attached or took over from another.
    void clientsChanged();

    // What the application state and its controllers follow of the link, each reported after
    // the change it names. A receiver connects with itself as the context, so that its
    // destruction ends the connection.
    // The list of sessions now differs from `before`; sessionsChanged, which comes first, also
    // follows writes and in-place changes that leave the list as it was.
    void sessionsChangedFrom(const std::vector<Session> &before);
    // The service refused this computer's key: the pairing is no longer good.
    void unauthorized();
    // The service's account of itself (a welcome) changed the computer's record, which whoever
    // keeps the records stores; right after the daemonChanged of the same change.
    void daemonAdopted();
    // The service welcomed the connection; its capabilities are known.
    void welcomed();
    // The voice client's keys on the service changed.
    void voiceChanged();
    // The service asks this computer's agent browser for something. With nobody connected the
    // link answers at once that no browser runs here.
    void browserCommandReceived(const BrowserCommand &command);

private:
    template <class T, class U>
    bool write(T &slot, U &&value, void (MacLink::*changed)())
    {
        return setIfChanged(slot, std::forward<U>(value), this, changed);
    }
    // A list the service sends whole (group order, conversations, limits), kept under one key
    // while it is known: the sidebar, the menus and the limits page show it whole.
    template <class T>
    using WholeList = HeldStore<QString, std::optional<std::vector<T>>>;
    template <class T>
    typename WholeList<T>::Rules listRules(const QString &name, void (MacLink::*changed)())
    {
        return {
            .name = name,
            // Kept as sent: a name in the order or an id is sent back as it came.
            .cap = [](std::optional<std::vector<T>> &) {},
            .shows = [](const QString &) { return true; },
            .gaveBack = [this, changed](const QString &) { emit(this->*changed)(); },
        };
    }
    template <class T>
    static const std::optional<std::vector<T>> &keptList(const WholeList<T> &store)
    {
        static const std::optional<std::vector<T>> unknown;
        const auto *kept = store.find(QString());
        return kept ? *kept : unknown;
    }
    template <class T>
    bool writeList(WholeList<T> &store, std::type_identity_t<std::optional<std::vector<T>>> value, void (MacLink::*changed)())
    {
        if (keptList(store) == value)
            return false;
        if (value)
            store.put(QString(), std::move(value));
        else
            store.erase(QString());
        emit(this->*changed)();
        return true;
    }

    void attachClient(std::type_index type, LinkClient *client, bool wire);
    LinkClient *clientOf(std::type_index type) const;
    LinkChannel channel();
    // The outbox's path to the service: true when the responder or a connected connection
    // took the frame.
    bool carries() const;
    bool carry(const ClientFrame &frame);
    void wireEventLoop(DaemonConnection *connection);
    void cancelEventLoop();
    void lossHandling();

    // Writes sessions through the observed setter and reports a changed list.
    void storeSessions(std::vector<Session> sessions);
    // In-place change: always notifies; reports the list when it differs.
    void changeSessions(const std::function<void(std::vector<Session> &)> &change);
    void sessionsWereChanged(const std::vector<Session> &before);

    void welcome(const DaemonFrame::Welcome &frame);
    void error(const DaemonFrame::Error &frame);
    void mergeSession(const Session &session);
    void removeSession(const QString &sessionId);
    void promptClosed(const PromptClosed &closed);
    // Held-over prompts that `gone` says are closed leave; an answer held for one is refused.
    void dropHeldOver(const std::function<bool(const Prompt &)> &gone);
    void waitForHeldOver();
    void forgetSessionViews(const QString &sessionId);

    void resumeWaiters(const QString &sessionId, bool value, SharedWaits<QString, bool> &table);
    // A screen or activity frame is kept only for a session the service listed or this link
    // asked for (subscribed to, or waits on), so a frame cannot make the link hold state for
    // any id it names until a removal that never comes.
    bool keepsFramesOf(const QString &sessionId) const;
    void forgetUnkeptSessions();
    // What the window shows of the session: a place of the window has it on screen
    // (setShown), or a request waits on it.
    bool showsSession(const QString &sessionId) const;
    // A subscribed session whose screen or feed was given back comes again when it is shown.
    void noteGivenBack(const QString &sessionId);
    // A screen or scrollback given back by its store.
    void gaveBackScreen(const QString &sessionId);
    void openAccounts();
    // One entry's texts as kept: LinkBudget's caps.
    static void capSession(Session &session);
    // A re-listed session that takes what it took before.
    static bool sameFootprint(const Session &was, const Session &now);
    static void capPrompt(Prompt &prompt);
    static void capActivity(ActivityLog &log);
    static void capScreen(Screen &screen);
    static void capScrollback(Scrollback &scrollback);
    HeldStore<QString, Screen>::Rules screenRules();
    HeldStore<QString, Scrollback>::Rules scrollbackRules();
    HeldStore<QString, ActivityLog>::Rules activityRules();
    HeldList<Session>::Rules sessionRules();
    HeldList<Prompt, OpenPrompts>::Rules promptRules();
    HeldList<Prompt>::Rules earlyPromptRules();
    // Holds a prompt whose session is not listed yet; adopts those whose session now is.
    void holdEarlyPrompt(const Prompt &prompt);
    void adoptEarlyPrompts();
    // Sleeps on the link's clock; false when the link went away meanwhile.
    QCoro::Task<bool> pause(std::chrono::milliseconds duration);
    bool plansOffered() const;
    // The command's not-connected refusal: lastError, and commandFailed when the person asked.
    bool notConnectedForCommand(LinkCommand command, CommandAsker asker = CommandAsker::person);
    // What a command waits for after it was sent: its refusal (an error naming its wire type)
    // or the service's frame that shows it done. The service answers in the order it was asked,
    // so a refusal belongs to the oldest command of its kind that nothing has answered yet.
    struct CommandWait {
        LinkCommand command;
        QString subject; // the session, group or prompt the command is about
        CommandAsker asker = CommandAsker::person;
        // Whether this frame of the service shows the command done.
        std::function<bool(const DaemonFrame &)> doneBy;
        // Takes back what the command showed at once.
        std::function<void()> undo;
    };
    void awaitAnswer(CommandWait wait);
    // A frame of the service, before it is applied: the commands it shows done wait no more.
    void settleCommands(const DaemonFrame &frame);
    // A refusal naming `command`: the oldest such command still waiting takes it, undoes what it
    // showed and, when the person asked for it, fails with `message`; false when none waits.
    bool takeWaitingCommand(LinkCommand command, const QString &message);
    // The connection went: no answer comes for what it carried.
    void dropWaitingCommands();
    void presencePass(quint64 generation);
    void setPresenceTask(quint64 generation);
    void applyPresence(const RelayPresenceClient::Result &result);

    LinkClock *m_clock;
    ConnectionTimings m_timings;
    // Shared with the feature clients, which may outlive the link's members while it is taken down.
    std::shared_ptr<LinkBudget> m_budget = std::make_shared<LinkBudget>();
    struct Accounts {
        LinkBudget::Account terminals = 0;
    } m_held;
    // Prompts held until their session is listed, each under its id.
    HeldList<Prompt> m_earlyPrompts {m_budget, earlyPromptRules()};
    QNetworkAccessManager *m_network = nullptr;
    bool m_ownsNetwork = false;

    // identity and connection
    PairedDaemon m_daemon;
    const QString m_id;
    bool m_isThisComputer = false;
    QPointer<DaemonConnection> m_connection;
    std::vector<QMetaObject::Connection> m_eventLoop;
    State m_connectionState;
    std::optional<double> m_latency;
    std::optional<QString> m_lastError;
    std::optional<ConnectionRoute::Kind> m_route;
    bool m_isSealed = true;
    ConnectionRoute::Kind m_preferredRoute = ConnectionRoute::Kind::lan;
    std::optional<Presence> m_presence;
    bool m_isPollingPresence = false;
    // Generation of the presence loop or single fetch; 0 when none runs.
    quint64 m_presenceTask = 0;
    quint64 m_presenceGeneration = 0;
    std::unique_ptr<LinkResponder> m_responder;

    // sessions and their views
    // Each under its id, in the sidebar's order.
    HeldList<Session> m_sessions {m_budget, sessionRules()};
    bool m_hasListed = false;
    // Set by a welcome: the outbox waits for the connection's first list of sessions, so that
    // a prompt for a session that did not come back is not sent to an id the service no longer has.
    bool m_flushOnList = false;
    WholeList<QString> m_groupOrder {m_budget, listRules<QString>(QStringLiteral("group order"), &MacLink::groupOrderChanged)};
    HeldStore<QString, Screen> m_screens {m_budget, screenRules()};
    HeldStore<QString, ActivityLog> m_activity {m_budget, activityRules()};
    HeldStore<QString, Scrollback> m_scrollbacks {m_budget, scrollbackRules()};
    std::set<QString> m_subscriptions;
    std::map<ShownPlace, std::set<QString>> m_shown;
    // Subscribed sessions whose screen or feed was given back while nothing showed them.
    std::set<QString> m_givenBack;
    std::map<QString, qint64> m_widths;
    std::map<QString, ModelPicker::Switch> m_modelSwitches;
    std::set<QString> m_pendingPlanModes;
    std::set<QString> m_planModeRefused;
    AgentCapabilities m_agents = AgentCapabilities::standard();
    SessionDrafts *m_drafts = nullptr;

    // prompts and input
    // Each session's open prompts charged together, under its id.
    HeldList<Prompt, OpenPrompts> m_prompts {m_budget, promptRules()};
    std::set<QString> m_answering;
    // The person's answer alone: the prompt it answers is the store's, and the one the service
    // sends again is what it goes with.
    struct HeldAnswer {
        bool allow = false;
        std::optional<std::vector<std::vector<QString>>> answers;
        std::optional<QString> feedback;
        std::optional<PlanBuild> build;
        std::optional<QString> note;
    };
    std::set<QString> m_heldOver;
    std::map<QString, HeldAnswer> m_heldAnswers;
    quint64 m_heldOverGeneration = 0;
    std::optional<PromptReceipt> m_receipt;
    std::map<QString, bool> m_sent;
    OutboxSender *m_outbox = nullptr;
    bool m_acknowledgesInput = false;

    // conversations and capabilities
    WholeList<Conversation> m_conversations {m_budget,
        listRules<Conversation>(QStringLiteral("conversations"), &MacLink::conversationsChanged)};
    bool m_hasConversations = false;
    bool m_deletesConversations = false;
    bool m_browsesFolders = false;
    bool m_namesGroups = false;
    bool m_streamsTerminal = false;
    bool m_hasLimits = false;
    bool m_hasBoard = false;
    bool m_hostsAgentBrowser = false;
    bool m_offersPlans = false;

    TermStreams *m_terms = nullptr;

    WholeList<PlanLimit> m_limits {m_budget, listRules<PlanLimit>(QStringLiteral("limits"), &MacLink::limitsChanged)};
    std::optional<PushState> m_pushState;
    std::optional<PushRegistration> m_pushRegistration;
    std::optional<BoardRegistrationState> m_boardState;
    std::optional<BoardRegistration> m_boardRegistration;

    // feature clients, in the order they were attached
    struct HostedClient {
        std::type_index type;
        LinkClient *client;
    };
    std::vector<HostedClient> m_clients;

    // pending requests, each resumed exactly once
    struct PendingCreate {
        QUuid request;
        QString id;
        OneShot<CreateResult> finish;
    };
    std::optional<PendingCreate> m_pendingCreate;
    std::map<QString, TaggedWait<ModelSwitchResult>> m_pendingModels;
    struct PendingDelete {
        QString id;
        OneShot<std::optional<QString>> finish;
    };
    std::optional<PendingDelete> m_pendingDelete;
    std::map<QString, OneShot<std::optional<std::vector<ActivityEntry>>>> m_pendingPreviews;
    SharedWaits<QString, std::optional<FolderListing>> m_pendingFolders;
    std::map<QString, OneShot<UploadResult>> m_pendingUploads;
    SharedWaits<QString, bool> m_pendingWords;
    SharedWaits<QString, bool> m_pendingScreens;
    std::map<QString, TaggedWait<bool>> m_pendingHistory;
    struct WaitingCommand {
        QUuid request;
        CommandWait wait;
    };
    void stopWaiting(std::vector<WaitingCommand>::iterator it);
    // In the order they were sent.
    std::vector<WaitingCommand> m_waitingCommands;
};

} // namespace quorvel
