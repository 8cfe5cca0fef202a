/*
 * Builds the application's state, applies the side effects of writes to it and answers questions
 * derived from several of its parts. The constructor makes the stores and then the controllers
 * over them; the destructor takes down what could still call back while those controllers are
 * whole. Setters with effects go through one helper, and their effects call other setters, so a
 * single selection can also end a preview, close the gallery and mark the session as recent. The
 * lookups work on the sessions of the shown link and have a defined answer when there is none.
 */
#include "App/AppState.h"

#include "App/BrowserController.h"
#include "App/PollTick.h"
#include "App/CanvasController.h"
#include "App/ChangesController.h"
#include "App/KeyboardController.h"
#include "App/ShelfCoordinator.h"
#include "App/CommentsController.h"
#include "App/ComputersController.h"
#include "App/PlansController.h"
#include "App/TerminalsController.h"
#include "App/ToolboxController.h"

#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Connection/HealthCheck.h"
#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Onboarding/Model/CLIUpdater.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/ScreenName.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Terminal/Views/ToolboxTerminalViews.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Voice/Engine/SystemSpeech.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QWidget>

namespace quorvel {

// ---- construction ------------------------------------------------------------------------------

AppState::Environment AppState::Environment::standard()
{
    return Environment {LocalDaemon {}, PairingStore::applicationFolder(), std::nullopt};
}

AppState::AppState(QObject *parent) : AppState(Environment::standard(), parent) {}

AppState::AppState(Environment environment, QObject *parent) : QObject(parent), m_environment(std::move(environment))
{
    SettingsStore *defaults = SettingsStore::standard();
    const QString folder = m_environment.folder;
    m_network = new QNetworkAccessManager(this);
    m_links = new Links(this);

    // In the order the properties are declared; the stores without a first value of their
    // own come last.
    m_recovery = Recovery::make(folder, QCoreApplication::arguments(), this);
    m_keymap = new KeymapSettings(KeymapCatalog::standard(), folder + QStringLiteral("/keymap.json"), this);
    m_shelfSettings = new ShelfSettings(defaults, this);
    m_shelf = new ShelfController(this);
    m_shelfHotKey = new GlobalHotKey(this);
    // Assigned straight to the member: the setter would write the value just read back to the
    // settings and could emit.
    m_isSidebarCollapsed = settings::sidebarCollapsed.value(defaults);
    m_isActive = true;
    m_dropZones = new ToolDropZones(this);
    // The transcriber has to exist before the dictation that uses it, so it starts without a
    // parent and is handed to the dictation afterwards, which then deletes it.
    m_dictation = new Dictation(makeSystemTranscriber(nullptr), this);
    m_dictation->transcriber()->setParent(m_dictation);
    CommandCenterController::Environment talk;
    talk.store = VoiceTranscriptStore {folder + QStringLiteral("/Talk")};
    m_commandCenter = new CommandCenterController(std::move(talk), this);
    m_keyHandover = new VoiceKeyHandover(VoiceKeyHandover::keyFiles(folder), this);
    m_daemon = m_environment.daemon;
    // Set before the updater below is built from m_daemon, so that it gets a daemon with the
    // shared network manager.
    m_daemon.session = m_network;
    m_cliUpdater = new CLIUpdater(m_daemon, this);
    m_appUpdater = m_environment.updateFeed ? new AppUpdater(true, *m_environment.updateFeed, m_network, this)
                                            : new AppUpdater(isUnstampedBuild(), QUrl(AppUpdater::builtFeed()), m_network, this);
    m_store = PairingStore {folder + QStringLiteral("/pairing.json")};

    m_groupOrders = new GroupOrderStore(defaults, this);
    m_notifier = new MacNotifier(this);
    m_browsers = new BrowserStore(defaults, this);
    m_browserHistory = new BrowserHistory(defaults, this);
    m_promptHistory = new PromptHistory(defaults, settings::promptHistory.value(defaults), this);
    m_folders = new RecentFolderStore(defaults, {}, {}, this);

    // The controllers receive this object while it is still being built. A controller's
    // constructor can use what has been made above it, but the controllers made further down are
    // still null.
    m_comments = std::make_unique<CommentsController>(*this, *m_links);
    m_changes = std::make_unique<ChangesController>(*this, *m_links);
    m_terminals = std::make_unique<TerminalsController>(*this, *m_links);
    m_plans = std::make_unique<PlansController>(*this, *m_links);
    m_browser = std::make_unique<BrowserController>(*this, *m_links);
    m_keyboard = std::make_unique<KeyboardController>(*this);
    m_shelfApp = std::make_unique<ShelfCoordinator>(*this, *m_links);
    m_pollTick = new PollTick(m_environment.watchPeriod, this);
    m_computers = std::make_unique<ComputersController>(*this, *m_links, folder);
    m_canvases = std::make_unique<CanvasController>(*this, *m_links);
    m_toolbox = std::make_unique<ToolboxController>(*this, *m_links);
}

AppState::~AppState()
{
    if (m_watcher)
        m_watcher->cancel();
    for (const auto &token : m_activeObservers)
        QObject::disconnect(token);
    // The filter has no parent to delete it. It goes while the toolbox, which it asks for the
    // front tool, still exists.
    delete m_designEscape;
    m_designEscape = nullptr;
    // Tool windows stand outside every window tree, so nothing else takes them away; their
    // views read this state and its contexts, and a paint after it would find them gone. They
    // go without closing, so the stored layout keeps them for the next start.
    std::map<QString, QPointer<QWidget>> windows;
    // Emptying the toolbox's map first means that a window's destructor finds no entry to act on
    // and can't alter the map being walked. A window already gone leaves a null QPointer, and
    // deleting null does nothing.
    windows.swap(m_toolbox->toolWindows);
    for (const auto &[id, window] : windows)
        delete window.data();
    // The links go first, while this state and its controllers, which their reports reach,
    // are still whole; each of those connections ends with its receiver.
    m_links->deleteLinks();
}

// ---- property writes with effects ----------------------------------------------------------

// A write stores the value, runs the effect (also for an equal value) and only then tells the
// observers, when the value changed.
template <class T, class U, class Effect>
static void writeWithEffect(AppState *state, T &slot, U &&value, void (AppState::*changed)(), Effect &&effect)
{
    // Compared before the write, since afterwards the old value is lost. The effect's nested
    // setters emit ahead of this signal: selecting b while a is being previewed sends
    // previewingChanged first, and its listeners already read b as the selection.
    const bool differs = !(slot == value);
    slot = std::forward<U>(value);
    effect();
    if (differs)
        (state->*changed)();
}

void AppState::setSelection(const std::optional<QString> &value)
{
    writeWithEffect(this, m_selection, value, &AppState::selectionChanged, [this] {
        // Runs on each write, so choosing the session already selected also takes the focus from
        // the toolbox.
        setBrowserFocused(false);
        if (m_selection)
            setPreviewing(std::nullopt);
        // While isKeepingSelection is set, a write changes the selection but leaves the command
        // center and the gallery as they are, and further down it leaves the recent sessions
        // untouched.
        if (m_selection && !isKeepingSelection) {
            setShowsCommandCenter(false);
            setShowsGallery(false);
        }
        // An expanded pane lasts only while its session is the selected one: with a expanded,
        // selecting b or clearing the selection drops it.
        if (m_expandedPane != m_selection)
            setExpandedPane(std::nullopt);
        if (m_selection && !isKeepingSelection && !isCyclingRecent)
            recentSessions.touch(*m_selection);
    });
}

void AppState::setPreviewing(const std::optional<QString> &value)
{
    writeWithEffect(this, m_previewing, value, &AppState::previewingChanged, [this] {
        if (m_previewing)
            setShowsGallery(false);
    });
}

void AppState::setShowsCommandCenter(bool value)
{
    writeWithEffect(this, m_showsCommandCenter, value, &AppState::showsCommandCenterChanged, [this] {
        if (m_showsCommandCenter)
            setShowsGallery(false);
    });
}

void AppState::setDesignGroup(const std::optional<QString> &value)
{
    // The effect runs for an equal value too, so repeating the write can install a filter that
    // couldn't be installed before.
    writeWithEffect(this, m_designGroup, value, &AppState::designGroupChanged, [this] { updateDesignEscapeMonitor(); });
}

void AppState::setSidebarCollapsed(bool value)
{
    writeWithEffect(this, m_isSidebarCollapsed, value, &AppState::isSidebarCollapsedChanged, [this] {
        settings::sidebarCollapsed.set(m_isSidebarCollapsed);
    });
}

void AppState::setOnboarding(OnboardingModel *value)
{
    OnboardingModel *old = m_onboarding;
    m_onboarding = value;
    // The old model is still alive while observers hear of the new one, so views can let go of it;
    // its deletion waits for the event loop. Writing the same pointer again deletes nothing.
    Q_EMIT onboardingChanged();
    // Its views go with the walk-through; tasks still under way hold it by QPointer.
    if (old && old != value)
        old->deleteLater();
}

void AppState::setWatcher(std::optional<TaskHandle> watcher)
{
    setIfChanged(m_watcher, std::move(watcher), this, &AppState::watcherChanged);
}

// ---- design mode's Escape key ----------------------------------------------------------------

namespace {

// Takes Escape away from every window while design mode is on, unless a canvas page that is
// the front tool has the keyboard: that page handles its own Escape.
class DesignEscapeFilter : public QObject {
public:
    DesignEscapeFilter(AppState *state) : m_state(state) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !m_state)
            return false;
        // One key press reaches the filter once per receiver on its way up; act on the first.
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        // Both conditions are needed: with the keyboard in a web page while a tool other than the
        // canvas is in front, Escape still ends design mode.
        if (m_state->toolbox()->frontTool() == Tool::canvas && focusIsInWebView())
            return false;
        // Clearing the group reaches updateDesignEscapeMonitor, which deletes this filter, so no
        // member may be touched after this line.
        m_state->setDesignGroup(std::nullopt);
        return true;
    }

private:
    static bool focusIsInWebView()
    {
        // The focus can sit on a child inside the web view, so the parents are searched as well.
        // The class is matched by name, which needs no web engine header.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->inherits("QWebEngineView"))
                return true;
        return false;
    }

    QPointer<AppState> m_state;
};

} // namespace

void AppState::updateDesignEscapeMonitor()
{
    // Wanted and installed agree, so there is nothing to do. Moving design mode from group a to b
    // ends here, as one filter serves any group.
    if (m_designGroup.has_value() == (m_designEscape != nullptr))
        return;
    if (m_designGroup) {
        if (!QCoreApplication::instance())
            return; // no event delivery to watch; the next write tries again
        m_designEscape = new DesignEscapeFilter(this);
        QCoreApplication::instance()->installEventFilter(m_designEscape);
        return;
    }
    delete m_designEscape; // removes the filter
    m_designEscape = nullptr;
}

// ---- lookups ------------------------------------------------------------------------------------

std::optional<Session> AppState::selectedSession() const
{
    MacLink *link = m_links->shownLink();
    if (!m_selection || !link)
        return std::nullopt;
    // A session that is gone but still listed isn't returned here, though selectedListedSession
    // returns it.
    for (const Session &session : link->sessions())
        if (session.id == *m_selection && session.status != SessionStatus::gone)
            return session;
    return std::nullopt;
}

std::optional<Session> AppState::selectedListedSession() const
{
    MacLink *link = m_links->shownLink();
    if (!m_selection || !link)
        return std::nullopt;
    for (const Session &session : link->sessions())
        if (session.id == *m_selection)
            return session;
    return std::nullopt;
}

std::vector<Session> AppState::selectedGroupSessions() const
{
    MacLink *link = m_links->shownLink();
    if (!link || !m_selection)
        return {};
    return m_links->withoutTerminalSessions(SessionGroup::membersOf(*m_selection, link->sessions()));
}

bool AppState::isShownComputerEmpty() const
{
    MacLink *link = m_links->shownLink();
    if (!link)
        return false;
    // A link that isn't connected may simply not have its sessions yet, so it doesn't count as
    // empty.
    return link->isConnected() && link->sessions().empty();
}

bool AppState::selectedGroupOffersActivity() const
{
    MacLink *link = m_links->shownLink();
    const std::vector<Session> group = selectedGroupSessions();
    if (!link || group.empty())
        return true;
    for (const Session &session : group) {
        for (const AgentInfo &agent : link->agents().agents) {
            if (agent.kind == session.agent) {
                if (agent.activity == true)
                    return true;
                // Leaves the loop over the agents only: the first entry of the session's kind
                // decides, and then the next session is looked at.
                break;
            }
        }
    }
    return false;
}

bool AppState::looksSidebarCollapsed() const
{
    // An empty computer looks collapsed without the stored choice being changed, so a sidebar that
    // was open shows again by itself with the first session.
    return m_isSidebarCollapsed || (isShownComputerEmpty() && !m_showsEmptySidebar);
}

std::optional<QString> AppState::selectedGroup() const
{
    if (!m_selection)
        return std::nullopt;
    // The listed lookup keeps the group when the selected session is gone. An id that isn't in the
    // list at all stands for its own group.
    if (const auto session = selectedListedSession())
        return groupKey(*session);
    return m_selection;
}

// ---- composers ---------------------------------------------------------------------------------

void AppState::queueAttachment(PendingAttachment attachment, const QString &sessionId)
{
    changeAttachmentInbox([&](auto &inbox) { inbox[sessionId].push_back(std::move(attachment)); });
    bumpAttachmentInboxRevision();
}

std::vector<PendingAttachment> AppState::takeAttachments(const QString &sessionId)
{
    const auto it = m_attachmentInbox.find(sessionId);
    if (it == m_attachmentInbox.end())
        return {};
    std::vector<PendingAttachment> taken = std::move(it->second);
    changeAttachmentInbox([&](auto &inbox) { inbox.erase(sessionId); });
    return taken;
}

// ---- hooks of later features -------------------------------------------------------------------

void AppState::trackWaitingSessions()
{
    if (!m_waitingWatcher)
        m_waitingWatcher = new Watcher([this] { noteWaitingSessions(); }, this);
    noteWaitingSessions();
}

void AppState::noteWaitingSessions()
{
    std::set<QString> wanting;
    for (MacLink *link : m_links->allLinks())
        for (const Session &session : link->sessions())
            if (session.status != SessionStatus::gone
                && (session.status == SessionStatus::waiting || link->prompts().prompt(session.id)))
                wanting.insert(session.id);
    // Touches newcomers only. If a was wanting and now a and b are, b alone is touched; a is
    // touched again once it has stopped wanting and starts anew, because the set is replaced
    // below.
    for (const QString &id : wanting)
        if (!wantingSessions.count(id))
            recentSessions.touch(id);
    wantingSessions = std::move(wanting);

    // The links come and go: watch the ones there are now.
    m_waitingWatcher->stop();
    // The links' own signals are watched too, so a link that appears later reruns this method and
    // gets its sessions and prompts watched. The stop above keeps repeated runs from piling up
    // watches.
    m_waitingWatcher->watch(m_links, &Links::localLinkChanged);
    m_waitingWatcher->watch(m_links, &Links::remoteLinksChanged);
    for (MacLink *link : m_links->allLinks()) {
        m_waitingWatcher->watch(link, &MacLink::sessionsChanged);
        m_waitingWatcher->watch(link, &MacLink::promptsChanged);
    }
}

QString AppState::currentScreenName() const
{
    using Base = ScreenName::Base;
    ScreenName name;
    const std::vector<Session> panes = selectedGroupSessions();
    // The first match wins, from recovery down to the panes: with the gallery flag set before the
    // phase is ready, the name is still setup. If nothing matches, the base keeps its default.
    if (m_recovery && m_recovery->screen())
        name.base = Base {Base::Kind::recovery};
    else if (m_onboarding)
        name.base = Base {Base::Kind::firstRun};
    else if (!m_phase.isReady())
        name.base = Base {Base::Kind::setup};
    else if (m_showsGallery)
        name.base = Base {Base::Kind::gallery};
    else if (m_showsCommandCenter)
        name.base = Base {Base::Kind::commandCenter};
    else if (m_previewing)
        name.base = Base {Base::Kind::conversation};
    else if (!panes.empty())
        name.base = Base::panes(int(panes.size()), sessionViewMode::read() == SessionViewMode::terminal);
    // Chosen apart from the base, so the name can hold one of each; of several overlays the first
    // in this order is named.
    if (m_recovery && m_recovery->isReporting())
        name.over = ScreenName::Over::report;
    else if (m_isSearching)
        name.over = ScreenName::Over::search;
    else if (m_isCreatingSession)
        name.over = ScreenName::Over::newSession;
    else if (m_isPairingPhone)
        name.over = ScreenName::Over::pairPhone;
    else if (m_isCommandCenterSettingsOpen)
        name.over = ScreenName::Over::commandCenterSettings;
    // A tool is in front only while the toolbox shows.
    if (const auto tool = m_toolbox->frontTool()) {
        // Indexed by the Tool value, so the order must match the enum, and a new tool needs its
        // name here.
        static const char *const names[] = {"Browser", "Canvas", "Plan", "Terminal", "Changes"};
        name.tool = QString::fromLatin1(names[int(*tool)]);
        name.toolFullScreen = m_isBrowserFullScreen;
    }
    return name.description();
}

bool AppState::isUnderTest() const
{
    // An explicit answer wins, even false; the process environment is asked when none was given.
    if (m_environment.underTest)
        return *m_environment.underTest;
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

} // namespace quorvel
