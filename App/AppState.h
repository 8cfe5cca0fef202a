#pragma once

// AppState: the application's shared state. It owns the computers' links (`links()`: this
// computer's, the paired ones', the shown one and the lookups over them), what is selected,
// which sheets and modes are open, the per-group toolbox state, and the stores the features talk to. A feature's own
// application-side state lives in a controller it owns and exposes (`comments()`, `changes()`,
// `terminals()`, `plans()`, `browser()`, `keyboard()`, `shelfApp()`, `computers()`,
// `canvases()`, `toolbox()`), which reaches this state through the reference it is given. Views read it
// directly and call its actions.
//
// Observation: each observed property has its own change signal. A write of a value equal to
// the stored one stores it and notifies nobody; the write effects of `selection`,
// `previewing`, `showsCommandCenter`, `designGroup` and `isSidebarCollapsed` run on every
// write; collections changed in place and counters always notify; `onboarding` notifies on
// every write. Everything runs on the main thread.

#include "App/Links.h"
#include "App/RecentSessions.h"
#include "Connection/DaemonDiscovery.h"
#include "Connection/HealthCheck.h"
#include "Connection/LocalDaemon.h"
#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Canvas/Model/DesignedCanvas.h"
#include "Features/Session/Model/TurnKind.h"
#include "Features/Comments/Model/QueuedShareComment.h"
#include "Features/Comments/Views/CommentTimes.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/Pairing/Model/ComputerStore.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/Shelf/Model/ShelfHide.h"
#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/ConversationRecords.h"
#include "Protocol/Observation.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/Prompt.h"
#include "Protocol/Session.h"
#include "Protocol/WireRecords.h"
#include "UI/ImageEncoder.h"

#include <cstdint>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QNetworkAccessManager;
class QWidget;
class QMenu;

class QKeyEvent;

namespace quorvel {

// The folder chooser of the first-run projects step: a non-native dialog that picks several
// folders (App/OnboardingViews.cpp).
QStringList chooseFolders(QWidget *parent);

class BrowserHistory;
class BrowserPage;
class CanvasPage;
struct CanvasBoard;
struct CanvasRef;
struct PublishedLink;
struct CanvasCommand;
struct CanvasEvent;
class PluginBridge;
class BrowserController;
class CanvasController;
class BrowserStore;
class KeyboardController;
class ShelfCoordinator;
class CommandCenterController;
class CommandCenterHost;
class ChangesController;
class CommentsController;
class ComputersController;
class PollTick;
class PlansController;
class TerminalsController;
class ToolboxController;
class Dictation;
class GlobalHotKey;
class GroupOrderStore;
class KeymapSettings;
class MacLink;
class MacNotifier;
class OnboardingModel;
class CLIUpdater;
class AppUpdater;
class PromptHistory;
class RecentFolderStore;
class Recovery;
struct ProblemReport;
class ShelfController;
struct DockComputer;
struct DockCounts;
class ShelfSettings;
class ToolDropZones;
class VoiceKeyHandover;

class AppState final : public QObject {
    Q_OBJECT
    // The walk-through signal carries the model; its meta-type needs the whole class.
    Q_MOC_INCLUDE("Features/Onboarding/Model/OnboardingModel.h")

public:
    // ---- start-up phase -------------------------------------------------------------------------
    struct Phase {
        enum class Kind { needsUpdate, failed, starting, needsConsent, notRunning, pairing, ready };
        Kind kind = Kind::starting;
        // The version the service reported (needsUpdate) or the message shown (failed).
        QString text;

        static Phase needsUpdate(QString version) { return {Kind::needsUpdate, std::move(version)}; }
        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Phase starting() { return {Kind::starting, {}}; }
        static Phase needsConsent() { return {Kind::needsConsent, {}}; }
        static Phase notRunning() { return {Kind::notRunning, {}}; }
        static Phase pairing() { return {Kind::pairing, {}}; }
        static Phase ready() { return {Kind::ready, {}}; }
        bool isReady() const { return kind == Kind::ready; }
        bool operator==(const Phase &) const = default;
    };

    // The handle of a running task: it only tells the task to stop. Compared by identity.
    class TaskHandle {
    public:
        TaskHandle() : m_cancelled(std::make_shared<bool>(false)) {}
        void cancel() const { *m_cancelled = true; }
        bool isCancelled() const { return *m_cancelled; }
        bool operator==(const TaskHandle &other) const { return m_cancelled == other.m_cancelled; }

    private:
        std::shared_ptr<bool> m_cancelled;
    };

    // The two start-up loops that `watcher` runs, one at a time.
    enum class Loop { waitForLocalDaemon, watchLocalDaemon };

    // Fixed facts of the start-up.
    static constexpr const char *kServiceHost = "127.0.0.1";
    static constexpr const char *kMinimumVersion = "0.1.10";
    static constexpr std::chrono::milliseconds kWatchPeriod {3000};
    static constexpr const char *kFailurePrefix = "Quorvel could not start here. ";

    // Where the state's files and services are; the defaults are the real ones. Tests point
    // the service's ports and the folder elsewhere.
    struct Environment {
        LocalDaemon daemon;
        // The application's folder (pairing.json, computers.json, keymap.json, run.json).
        QString folder;
        // Read from the process environment when absent.
        std::optional<bool> underTest;
        std::chrono::milliseconds watchPeriod = kWatchPeriod;
        // A release feed to check whatever the build's stamp (tests); when absent, the feed the
        // build was made with, checked only by a build without a commit stamp.
        std::optional<QUrl> updateFeed;
        // The monotonic clock in milliseconds that a canvas's busy time runs on.
        std::function<qint64()> canvasClock = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
        };
        // The clock comments' ages are read against and how long a dismissed one's line stays.
        views::CommentTimes commentTimes;
        // The projects step's folder chooser; tests answer it without a dialog. A callback
        // because the owner sets it per state, as the clocks above.
        std::function<QStringList(QWidget *parent)> chooseFolders = &quorvel::chooseFolders;
        static Environment standard();
    };

    // Builds every store and controller; starts nothing.
    explicit AppState(QObject *parent = nullptr);
    explicit AppState(Environment environment, QObject *parent = nullptr);
    const Environment &environment() const { return m_environment; }
    ~AppState() override;

    // The computers' links, the shown computer and the lookups over them (App/Links.h).
    Links &links() const { return *m_links; }

    // ---- observed properties ---------------------------------------------------------------------
    const Phase &phase() const { return m_phase; }
    void setPhase(const Phase &value) { setIfChanged(m_phase, value, this, &AppState::phaseChanged); }
    bool isAddingComputer() const { return m_isAddingComputer; }
    void setAddingComputer(bool value) { setIfChanged(m_isAddingComputer, value, this, &AppState::isAddingComputerChanged); }
    const std::optional<QString> &restylingComputer() const { return m_restylingComputer; }
    void setRestylingComputer(const std::optional<QString> &value) { setIfChanged(m_restylingComputer, value, this, &AppState::restylingComputerChanged); }
    const std::optional<QString> &daemonVersion() const { return m_daemonVersion; }
    void setDaemonVersion(const std::optional<QString> &value) { setIfChanged(m_daemonVersion, value, this, &AppState::daemonVersionChanged); }
    const std::optional<TaskHandle> &watcher() const { return m_watcher; }
    const std::vector<QMetaObject::Connection> &activeObservers() const { return m_activeObservers; }
    bool isActive() const { return m_isActive; }
    void setActive(bool value) { setIfChanged(m_isActive, value, this, &AppState::isActiveChanged); }
    OnboardingModel *onboarding() const { return m_onboarding; }
    void setOnboarding(OnboardingModel *value);
    // The walk-through's two whole-application actions: the set-up step's main button, and
    // "Start a Session" (App/AppState_Onboarding.cpp).
    void setUpThisMac();
    void finishOnboarding();
    // One notice per new wrong-code strike of the local service's pairing pause.
    void notifyPairingPause(const std::optional<PausedPairing::Status> &pause, const QDateTime &now);
    // The two updaters the update bar reads, kept for the application's life.
    CLIUpdater *cliUpdater() const { return m_cliUpdater; }
    AppUpdater *appUpdater() const { return m_appUpdater; }
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &value);
    const std::optional<QString> &previewing() const { return m_previewing; }
    void setPreviewing(const std::optional<QString> &value);
    const std::optional<QString> &expandedPane() const { return m_expandedPane; }
    void setExpandedPane(const std::optional<QString> &value) { setIfChanged(m_expandedPane, value, this, &AppState::expandedPaneChanged); }
    const std::map<QString, double> &paneWeights() const { return m_paneWeights; }
    void setPaneWeights(const std::map<QString, double> &value) { setIfChanged(m_paneWeights, value, this, &AppState::paneWeightsChanged); }
    // Changed in place: always notifies.
    template <class F> void changePaneWeights(F &&f) { std::forward<F>(f)(m_paneWeights); Q_EMIT paneWeightsChanged(); }
    const std::set<QString> &movingToClaudeDesktop() const { return m_movingToClaudeDesktop; }
    void setMovingToClaudeDesktop(const std::set<QString> &value) { setIfChanged(m_movingToClaudeDesktop, value, this, &AppState::movingToClaudeDesktopChanged); }
    // Changed in place: always notifies.
    template <class F> void changeMovingToClaudeDesktop(F &&f) { std::forward<F>(f)(m_movingToClaudeDesktop); Q_EMIT movingToClaudeDesktopChanged(); }
    bool showsCommandCenter() const { return m_showsCommandCenter; }
    void setShowsCommandCenter(bool value);
    bool isCommandCenterSettingsOpen() const { return m_isCommandCenterSettingsOpen; }
    void setCommandCenterSettingsOpen(bool value) { setIfChanged(m_isCommandCenterSettingsOpen, value, this, &AppState::isCommandCenterSettingsOpenChanged); }
    bool showsGallery() const { return m_showsGallery; }
    void setShowsGallery(bool value) { setIfChanged(m_showsGallery, value, this, &AppState::showsGalleryChanged); }
    bool isDebugMode() const { return m_isDebugMode; }
    void setDebugMode(bool value) { setIfChanged(m_isDebugMode, value, this, &AppState::isDebugModeChanged); }
    // Shows the gallery (hiding the command center) or hides it; nothing without debug features.
    void toggleGallery();
    bool isCreatingSession() const { return m_isCreatingSession; }
    void setCreatingSession(bool value) { setIfChanged(m_isCreatingSession, value, this, &AppState::isCreatingSessionChanged); }
    bool isCreatingGroup() const { return m_isCreatingGroup; }
    void setCreatingGroup(bool value) { setIfChanged(m_isCreatingGroup, value, this, &AppState::isCreatingGroupChanged); }
    bool isPairingPhone() const { return m_isPairingPhone; }
    void setPairingPhone(bool value) { setIfChanged(m_isPairingPhone, value, this, &AppState::isPairingPhoneChanged); }
    const std::optional<PairPhoneSheetDemo> &demoPairing() const { return m_demoPairing; }
    void setDemoPairing(const std::optional<PairPhoneSheetDemo> &value) { setIfChanged(m_demoPairing, value, this, &AppState::demoPairingChanged); }
    bool isShowingPublishedLinks() const { return m_isShowingPublishedLinks; }
    void setShowingPublishedLinks(bool value) { setIfChanged(m_isShowingPublishedLinks, value, this, &AppState::isShowingPublishedLinksChanged); }
    const std::optional<QString> &publishPopoverGroup() const { return m_publishPopoverGroup; }
    void setPublishPopoverGroup(const std::optional<QString> &value) { setIfChanged(m_publishPopoverGroup, value, this, &AppState::publishPopoverGroupChanged); }
    bool isSearching() const { return m_isSearching; }
    void setSearching(bool value) { setIfChanged(m_isSearching, value, this, &AppState::isSearchingChanged); }
    bool isShowingShortcuts() const { return m_isShowingShortcuts; }
    void setShowingShortcuts(bool value) { setIfChanged(m_isShowingShortcuts, value, this, &AppState::isShowingShortcutsChanged); }
    bool isShowingKeyboardDemo() const { return m_isShowingKeyboardDemo; }
    void setShowingKeyboardDemo(bool value) { setIfChanged(m_isShowingKeyboardDemo, value, this, &AppState::isShowingKeyboardDemoChanged); }
    bool isBrowserFullScreen() const { return m_isBrowserFullScreen; }
    void setBrowserFullScreen(bool value) { setIfChanged(m_isBrowserFullScreen, value, this, &AppState::isBrowserFullScreenChanged); }
    bool isSidebarCollapsed() const { return m_isSidebarCollapsed; }
    void setSidebarCollapsed(bool value);
    bool showsEmptySidebar() const { return m_showsEmptySidebar; }
    void setShowsEmptySidebar(bool value) { setIfChanged(m_showsEmptySidebar, value, this, &AppState::showsEmptySidebarChanged); }
    int addMenuRequest() const { return m_addMenuRequest; }
    void bumpAddMenuRequest() { ++m_addMenuRequest; Q_EMIT addMenuRequestChanged(); }
    bool isBrowserFocused() const { return m_isBrowserFocused; }
    void setBrowserFocused(bool value) { setIfChanged(m_isBrowserFocused, value, this, &AppState::isBrowserFocusedChanged); }
    const std::map<QString, QUuid> &pageHosts() const { return m_pageHosts; }
    void setPageHosts(const std::map<QString, QUuid> &value) { setIfChanged(m_pageHosts, value, this, &AppState::pageHostsChanged); }
    // Changed in place: always notifies.
    template <class F> void changePageHosts(F &&f) { std::forward<F>(f)(m_pageHosts); Q_EMIT pageHostsChanged(); }
    int addressBarRequest() const { return m_addressBarRequest; }
    void bumpAddressBarRequest() { ++m_addressBarRequest; Q_EMIT addressBarRequestChanged(); }
    // Something the person asked for that did not happen (a terminal its computer did not
    // start, a canvas its computer did not list, an answer or End Session its computer
    // refused), in the computer's words; the window the person is in shows it.
    struct ToolProblem {
        QString title;
        QString text;
        bool operator==(const ToolProblem &) const = default;
    };
    const std::optional<ToolProblem> &toolProblem() const { return m_toolProblem; }
    void setToolProblem(const std::optional<ToolProblem> &value) { setIfChanged(m_toolProblem, value, this, &AppState::toolProblemChanged); }
    const std::optional<QString> &designGroup() const { return m_designGroup; }
    void setDesignGroup(const std::optional<QString> &value);
    const std::map<QString, QString> &composerDrafts() const { return m_composerDrafts; }
    void setComposerDrafts(const std::map<QString, QString> &value) { setIfChanged(m_composerDrafts, value, this, &AppState::composerDraftsChanged); }
    // Changed in place: always notifies.
    template <class F> void changeComposerDrafts(F &&f) { std::forward<F>(f)(m_composerDrafts); Q_EMIT composerDraftsChanged(); }
    int composerFocusRequest() const { return m_composerFocusRequest; }
    void bumpComposerFocusRequest() { ++m_composerFocusRequest; Q_EMIT composerFocusRequestChanged(); }
    const std::map<QString, std::vector<PendingAttachment>> &attachmentInbox() const { return m_attachmentInbox; }
    void setAttachmentInbox(const std::map<QString, std::vector<PendingAttachment>> &value) { setIfChanged(m_attachmentInbox, value, this, &AppState::attachmentInboxChanged); }
    // Changed in place: always notifies.
    template <class F> void changeAttachmentInbox(F &&f) { std::forward<F>(f)(m_attachmentInbox); Q_EMIT attachmentInboxChanged(); }
    int attachmentInboxRevision() const { return m_attachmentInboxRevision; }
    void bumpAttachmentInboxRevision() { ++m_attachmentInboxRevision; Q_EMIT attachmentInboxRevisionChanged(); }
    // ---- plain properties --------------------------------------------------------------------------
    std::map<QString, QString> selections;
    bool isKeepingSelection = false;
    // Debug features (the debug menu items, the gallery) exist only in stamped builds.
    bool hasDebugFeatures = hasBuildStamp();
    RecentSessions recentSessions;
    std::set<QString> wantingSessions;
    bool isCyclingRecent = false;
    std::optional<QMetaObject::Connection> screenWatcher;
    int addressBarAnswered = 0;
    std::map<QString, QPointer<QObject>> livePages;

    // Set once at construction, never replaced.
    const LocalDaemon &daemon() const { return m_daemon; }
    const PairingStore &store() const { return m_store; }
    Recovery *recovery() const { return m_recovery; }
    // ---- diagnostics (App/AppState_System.cpp) ---------------------------------------------------
    // The report of this moment: the incident (if any), the service's version, the screen.
    ProblemReport problemReport() const;
    // Flips the search palette while the phase is ready; nothing in any other phase.
    void toggleSearch();
    KeymapSettings *keymap() const { return m_keymap; }
    ShelfSettings *shelfSettings() const { return m_shelfSettings; }
    ShelfController *shelf() const { return m_shelf; }
    GlobalHotKey *shelfHotKey() const { return m_shelfHotKey; }
    GroupOrderStore *groupOrders() const { return m_groupOrders; }
    MacNotifier *notifier() const { return m_notifier; }
    BrowserStore *browsers() const { return m_browsers; }
    BrowserHistory *browserHistory() const { return m_browserHistory; }
    PromptHistory *promptHistory() const { return m_promptHistory; }
    RecentFolderStore *folders() const { return m_folders; }
    ToolDropZones *dropZones() const { return m_dropZones; }
    Dictation *dictation() const { return m_dictation; }
    CommandCenterController *commandCenter() const { return m_commandCenter; }
    // Share-link comments: the open columns and threads, the queued threads, the notice watch.
    CommentsController *comments() const { return m_comments.get(); }
    // Git changes tabs: their sessions, the header toggle and the sweep of ended ones.
    ChangesController *changes() const { return m_changes.get(); }
    // Toolbox terminals: their shell sessions, panes, focus, views and reconcile.
    TerminalsController *terminals() const { return m_terminals.get(); }
    // Plans: their tabs, prompt answers, markdown and publish state, and the plan watcher.
    PlansController *plans() const { return m_plans.get(); }
    // Browser tabs' pages, the web inspector and the agent browser's tabs and commands.
    BrowserController *browser() const { return m_browser.get(); }
    // The interrupt key's application event filter.
    KeyboardController *keyboard() const { return m_keyboard.get(); }
    // The shelf's shown computer, openings, hide, refresh, dock tile, hot key and commands.
    ShelfCoordinator *shelfApp() const { return m_shelfApp.get(); }
    // Paired computers: their names and inks, pairing, restyling, removing, showing, the watch.
    ComputersController *computers() const { return m_computers.get(); }
    // The one timer of the watch loops that poll, once a watch period (App/PollTick.h).
    PollTick *pollTick() const { return m_pollTick; }
    // Canvases: their pages, annotation, design watcher, design mode, revisions and building.
    CanvasController *canvases() const { return m_canvases.get(); }
    // The toolbox's commands as the menus run them, and the one way tool windows open.
    ToolboxController *toolbox() const { return m_toolbox.get(); }
    // Shows a session a command-center row points at; nothing when it is gone.
    void openCommandCenterSession(const QString &macId, const QString &sessionId);
    // Ends a live talk; at rest starts one when a key is in reach (or a demo computer is
    // linked), and otherwise opens the command center's settings.
    void toggleTalk();
    // The talk item's title for the command center's phase and key.
    QString talkTitle() const;
    // The component gallery's demo computer, linked to the command center while the gallery
    // holds it (its scripted conversation plays then); none otherwise.
    void setGalleryLink(MacLink *link);
    MacLink *galleryLink() const;
    VoiceKeyHandover *keyHandover() const { return m_keyHandover; }
    // The one network manager of the state's requests (health probes, pairing).
    QNetworkAccessManager *network() const { return m_network; }

    // ---- derived lookups (computed on every read) ----------------------------------------------
    std::optional<Session> selectedSession() const;
    std::optional<Session> selectedListedSession() const;
    std::vector<Session> selectedGroupSessions() const;
    bool isShownComputerEmpty() const;
    bool selectedGroupOffersActivity() const;
    // The sidebar reads collapsed when the person collapsed it, or the shown computer is empty
    // and the empty sidebar was not asked for.
    bool looksSidebarCollapsed() const;

    // Group key of the selected session (its group, else its own id).
    std::optional<QString> selectedGroup() const;

    // ---- toolbox (App/AppState_Toolbox.cpp) ----------------------------------------------------
    // The tab operations are the ToolboxController's; the layout and its storage the BrowserStore's.
    // A browser tab's live page, and a canvas's entries: the group id, "/" and the tab id.
    static QString pageKey(const QString &group, const ToolTab &tab);

    std::optional<Session> terminalSession(const ToolTab &tab) const;
    QString terminalTitle(const ToolTab &tab) const;

    // ---- composers: the attachment inbox -----------------------------------------------------------
    // Appends to the session's waiting attachments, then raises the inbox revision.
    void queueAttachment(PendingAttachment attachment, const QString &sessionId);
    // Removes the session's waiting attachments and answers them; empty when there are none.
    std::vector<PendingAttachment> takeAttachments(const QString &sessionId);

    // ---- selection, panes and view-state actions ------------------------------------------------
    void select(const std::optional<QString> &sessionId);
    void clearExpandedPane();
    std::optional<std::vector<double>> weights(const std::vector<QString> &sessionIds) const;
    void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &sessionIds);
    void resetPaneWeights(const std::vector<QString> &sessionIds);
    // Hide Sidebar / Show Sidebar: on an empty computer only the empty sidebar is hidden.
    void setSidebarCollapsedByPerson(bool collapse);
    void startNewGroup();
    void newSessionHere();
    // Nothing on success, else the text to show.
    QCoro::Task<std::optional<QString>> resumeConversation(Conversation conversation);
    void openInClaudeDesktop(const Session &session, MacLink *link);
    void finishDesktopHandoffs(const std::vector<Session> &current);
    void sessionsChanged(MacLink *link, const std::vector<Session> &previous);
    void reconcileSelection(const std::vector<Session> &current, const std::vector<Session> &previous);

    // ---- start-up -------------------------------------------------------------------------------
    void start();
    void observeActivation();
    void launch();
    QCoro::Task<> connectLocalDaemon();
    QCoro::Task<> pairLocalDaemon();
    void openLocalLink(const PairedDaemon &record);
    void restartWatcher(Loop loop);
    void grantConsent();
    // A stored record is usable for a health answer with the same id and agreeing keys.
    static bool isUsable(const PairedDaemon &record, const DaemonInfo &health);

    // Hooks of later features that start-up calls; each is empty until its feature is built.
    // Shows the computer that holds the session and selects it (a notice's or a row's click).
    void openSession(const QString &sessionId);
    void trackWaitingSessions();
    void makeOnboarding();
    void wireCommandCenter();
    // A live, unpaused talk pauses when composer dictation takes the microphone.
    void pauseTalkForDictation();
    // Every link: a request the person made of it that failed (an answer, End Session, a
    // session or group moved or renamed) is shown over the window, in the link's words.
    void wireCommandFailures(MacLink *link);
    // Ends a session the application itself let go of (a terminal pane gone, a hand-over
    // done): its failure is nobody's to read.
    void endSessionQuietly(MacLink *link, const QString &sessionId);
    // While the guard lives, the sessions the application ends are nobody's failure to read.
    [[nodiscard]] QScopedValueRollback<bool> endingQuietly() { return QScopedValueRollback<bool>(m_endingQuietly, true); }
    QString currentScreenName() const;

    // ---- the main window (App/AppState_MainWindow.cpp) -------------------------------------
    // The main window: the first top-level whose object name starts with "main".
    static QWidget *mainWindow();
    // Shows, raises and activates the window, restoring it when minimised.
    static void bringForward(QWidget *window);
    // Shows, raises and activates the main window.
    static void showMainWindow();

    // True while `designGroup` holds its Escape-key filter.
    bool hasDesignEscape() const { return m_designEscape != nullptr; }

Q_SIGNALS:
    // A new walk-through model, before it is shown: a test hands it the environment its
    // commands run in.
    void onboardingModelMade(OnboardingModel *model);
    void phaseChanged();
    void isAddingComputerChanged();
    void restylingComputerChanged();
    void daemonVersionChanged();
    void watcherChanged();
    void activeObserversChanged();
    void isActiveChanged();
    void onboardingChanged();
    void selectionChanged();
    void previewingChanged();
    void expandedPaneChanged();
    void paneWeightsChanged();
    void movingToClaudeDesktopChanged();
    void showsCommandCenterChanged();
    void isCommandCenterSettingsOpenChanged();
    void showsGalleryChanged();
    void isDebugModeChanged();
    void isCreatingSessionChanged();
    void isCreatingGroupChanged();
    void isPairingPhoneChanged();
    void demoPairingChanged();
    void isShowingPublishedLinksChanged();
    void publishPopoverGroupChanged();
    void isSearchingChanged();
    void isShowingShortcutsChanged();
    void isShowingKeyboardDemoChanged();
    void isBrowserFullScreenChanged();
    void isSidebarCollapsedChanged();
    void showsEmptySidebarChanged();
    void addMenuRequestChanged();
    void isBrowserFocusedChanged();
    void pageHostsChanged();
    void addressBarRequestChanged();
    // A browser page was made or closed, or its title or loading changed.
    void livePagesChanged();
    void toolProblemChanged();
    void designGroupChanged();
    void composerDraftsChanged();
    void composerFocusRequestChanged();
    void attachmentInboxChanged();
    void attachmentInboxRevisionChanged();
private:
    void updateDesignEscapeMonitor();
    // Touches each session that newly needs the person, keeps the new set, and watches every
    // link again for the next change.
    void noteWaitingSessions();
    void setWatcher(std::optional<TaskHandle> watcher);
    QCoro::Task<> runLoop(Loop loop, TaskHandle handle);
    bool isUnderTest() const;

    Environment m_environment;
    Links *m_links = nullptr;

    Phase m_phase = Phase::starting();
    bool m_isAddingComputer = false;
    std::optional<QString> m_restylingComputer;
    std::optional<QString> m_daemonVersion;
    std::optional<TaskHandle> m_watcher;
    std::vector<QMetaObject::Connection> m_activeObservers;
    bool m_isActive = false;
    OnboardingModel *m_onboarding = nullptr;
    CLIUpdater *m_cliUpdater = nullptr;
    AppUpdater *m_appUpdater = nullptr;
    std::optional<QString> m_selection;
    std::optional<QString> m_previewing;
    std::optional<QString> m_expandedPane;
    std::map<QString, double> m_paneWeights;
    std::set<QString> m_movingToClaudeDesktop;
    bool m_showsCommandCenter = false;
    bool m_isCommandCenterSettingsOpen = false;
    bool m_showsGallery = false;
    bool m_isDebugMode = false;
    bool m_isCreatingSession = false;
    bool m_isCreatingGroup = false;
    bool m_isPairingPhone = false;
    std::optional<PairPhoneSheetDemo> m_demoPairing;
    bool m_isShowingPublishedLinks = false;
    std::optional<QString> m_publishPopoverGroup;
    bool m_isSearching = false;
    bool m_isShowingShortcuts = false;
    bool m_isShowingKeyboardDemo = false;
    bool m_isBrowserFullScreen = false;
    bool m_isSidebarCollapsed = false;
    bool m_showsEmptySidebar = false;
    int m_addMenuRequest = 0;
    bool m_isBrowserFocused = false;
    std::map<QString, QUuid> m_pageHosts;
    int m_addressBarRequest = 0;
    std::optional<ToolProblem> m_toolProblem;
    // While the application ends sessions of its own accord (see endSessionQuietly).
    bool m_endingQuietly = false;
    std::optional<QString> m_designGroup;
    std::map<QString, QString> m_composerDrafts;
    int m_composerFocusRequest = 0;
    std::map<QString, std::vector<PendingAttachment>> m_attachmentInbox;
    int m_attachmentInboxRevision = 0;
    LocalDaemon m_daemon;
    PairingStore m_store;
    Recovery *m_recovery = nullptr;
    KeymapSettings *m_keymap = nullptr;
    ShelfSettings *m_shelfSettings = nullptr;
    ShelfController *m_shelf = nullptr;
    GlobalHotKey *m_shelfHotKey = nullptr;
    GroupOrderStore *m_groupOrders = nullptr;
    MacNotifier *m_notifier = nullptr;
    BrowserStore *m_browsers = nullptr;
    BrowserHistory *m_browserHistory = nullptr;
    PromptHistory *m_promptHistory = nullptr;
    RecentFolderStore *m_folders = nullptr;
    ToolDropZones *m_dropZones = nullptr;
    Dictation *m_dictation = nullptr;
    CommandCenterController *m_commandCenter = nullptr;
    // The controller's host, made at the first wiring and handed to it again at each one after.
    CommandCenterHost *m_commandCenterHost = nullptr;
    QPointer<MacLink> m_galleryLink;
    VoiceKeyHandover *m_keyHandover = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QObject *m_designEscape = nullptr;
    Watcher *m_waitingWatcher = nullptr;
    std::unique_ptr<CommentsController> m_comments;
    std::unique_ptr<ChangesController> m_changes;
    std::unique_ptr<TerminalsController> m_terminals;
    std::unique_ptr<PlansController> m_plans;
    std::unique_ptr<BrowserController> m_browser;
    std::unique_ptr<KeyboardController> m_keyboard;
    std::unique_ptr<ShelfCoordinator> m_shelfApp;
    std::unique_ptr<ComputersController> m_computers;
    PollTick *m_pollTick = nullptr;
    std::unique_ptr<CanvasController> m_canvases;
    std::unique_ptr<ToolboxController> m_toolbox;
};

} // namespace quorvel
