#include "App/Application.h"

#include "App/ApplicationParts.h"
#include "App/AppCommandCenterHost.h"
#include "App/BrowserController.h"
#include "App/CanvasController.h"
#include "App/ChangesController.h"
#include "App/CommandFailures.h"
#include "App/CommentsController.h"
#include "App/ComputersController.h"
#include "App/Drafts.h"
#include "App/KeyboardController.h"
#include "App/Links.h"
#include "App/LivePages.h"
#include "App/PlansController.h"
#include "App/PollTick.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ShelfCoordinator.h"
#include "App/TerminalsController.h"
#include "App/ToolActions.h"
#include "App/ToolboxController.h"

#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/ScreenName.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolKinds.h"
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

AppEnvironment AppEnvironment::standard()
{
    return AppEnvironment {LocalDaemon {}, PairingStore::applicationFolder(), std::nullopt};
}

Application::Application(QObject *parent) : Application(Environment::standard(), parent) {}

namespace {

SettingsStore *defaults() { return SettingsStore::standard(); }

Dictation *makeDictation(QObject *parent)
{
    auto *dictation = new Dictation(makeSystemTranscriber(nullptr), parent);
    dictation->transcriber()->setParent(dictation);
    return dictation;
}

CommandCenterController *makeCommandCenter(const QString &folder, QObject *parent)
{
    CommandCenterController::Environment talk;
    talk.store = VoiceTranscriptStore {folder + QStringLiteral("/Talk")};
    return new CommandCenterController(std::move(talk), parent);
}

} // namespace

Application::Application(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      // The stores first: nothing they hold depends on another part.
      m_network(new QNetworkAccessManager(this)),
      m_keymap(new KeymapSettings(KeymapCatalog::standard(), m_environment.folder + QStringLiteral("/keymap.json"), this)),
      m_shelfSettings(new ShelfSettings(defaults(), this)), m_shelf(new ShelfController(this)),
      m_shelfHotKey(new GlobalHotKey(this)), m_dropZones(new ToolDropZones(this)), m_dictation(makeDictation(this)),
      m_commandCenter(makeCommandCenter(m_environment.folder, this)),
      m_keyHandover(new VoiceKeyHandover(VoiceKeyHandover::keyFiles(m_environment.folder), this)),
      m_groupOrders(new GroupOrderStore(defaults(), this)), m_notifier(new MacNotifier(this)),
      m_toolboxStore(new ToolboxStore(defaults(), this)), m_browserHistory(new BrowserHistory(defaults(), this)),
      m_promptHistory(new PromptHistory(defaults(), settings::promptHistory.value(defaults()), this)),
      m_folders(new RecentFolderStore(defaults(), {}, {}, this)), m_pollTick(new PollTick(m_environment.watchPeriod, this)),
      // Then the parts the controllers share, each made from those before it.
      m_links(new Links(this)), m_presentation(new Presentation(*m_links, this)),
      m_failures(new CommandFailures(*m_presentation, this)),
      m_selection(new Selection(*m_links, *m_presentation, *m_groupOrders, *m_failures, this)),
      m_drafts(new Drafts(this)), m_livePages(new LivePages(this)),
      m_runtime(new Runtime(m_environment, *m_links, *m_presentation, *m_notifier, *m_pollTick, *m_network, this)),
      // The controllers, each from what is made before it.
      m_toolActions(std::make_unique<ToolActions>()),
      m_toolbox(std::make_unique<ToolboxController>(*m_links, *m_selection, *m_presentation, *m_groupOrders, *m_toolboxStore,
                                                    *m_dropZones, *m_toolActions, &Application::mainWindow, &Application::bringForward, this)),
      m_canvases(std::make_unique<CanvasController>(*m_links, *m_selection, *m_presentation, *m_drafts, *m_livePages, *m_toolboxStore,
                                                    *m_toolbox)),
      m_terminals(std::make_unique<TerminalsController>(*m_links, *m_selection, *m_presentation, *m_failures, *m_toolboxStore, *m_toolbox, this)),
      m_changes(std::make_unique<ChangesController>(*m_links, *m_selection, *m_toolboxStore, *m_toolbox, this)),
      m_plans(std::make_unique<PlansController>(*m_links, *m_selection, *m_toolboxStore, *m_canvases, *m_toolbox)),
      m_browser(std::make_unique<BrowserController>(*m_links, *m_selection, *m_presentation, *m_livePages, *m_toolboxStore, *m_toolbox,
                                                    this)),
      m_keyboard(std::make_unique<KeyboardController>(*m_links, *m_selection, *m_presentation, *m_runtime, *m_keymap, this)),
      m_computers(std::make_unique<ComputersController>(*m_links, *m_selection, *m_presentation, *m_failures, *m_commandCenter,
                                                        *m_keyHandover, *m_pollTick, *m_network, m_environment.folder)),
      m_shelfApp(std::make_unique<ShelfCoordinator>(*m_links, *m_runtime, *m_keymap, *m_shelfSettings, *m_shelf, *m_shelfHotKey,
                                                    *m_computers)),
      m_comments(std::make_unique<CommentsController>(*m_links, *m_selection, *m_presentation, *m_runtime, *m_toolboxStore, *m_notifier,
                                                      *m_plans, *m_computers, *m_canvases, *m_toolbox))
{
    addFeedCards(m_feedCards);
    // What the toolbox does with each kind of tool, from the kind's own controller.
    m_toolActions->set(Tool::browser, m_browser->toolActions());
    m_toolActions->set(Tool::canvas, m_canvases->toolActions());
    m_toolActions->set(Tool::terminal, m_terminals->toolActions());
    m_toolActions->set(Tool::plan, m_plans->toolActions());
    m_toolActions->set(Tool::changes, m_changes->toolActions());
    wireParts();
}

Application::~Application()
{
    delete m_designEscape;
    m_designEscape = nullptr;
    // Tool windows stand outside every window tree, so nothing else takes them away; their
    // views read these parts and their contexts, and a paint after them would find them gone.
    // They go without closing, so the stored layout keeps them for the next start.
    std::map<QString, QPointer<QWidget>> windows;
    windows.swap(m_toolbox->toolWindows);
    for (const auto &[id, window] : windows)
        delete window.data();
    // The links go first, while the parts and controllers, which their reports reach, are
    // still whole; each of those connections ends with its receiver.
    m_links->deleteLinks();
}

// ---- what one part does when another changes -------------------------------------------------

void Application::wireParts()
{
    // A selection takes the keyboard from the browser and, unless kept, the window from the
    // command center and the gallery; a preview takes it from both (a past conversation
    // clicked while the command center is shown opens, as it does from a session).
    connect(m_selection, &Selection::selectionWritten, this, [this](const std::optional<QString> &value, bool keeping) {
        m_presentation->setBrowserFocused(false);
        if (value && !keeping) {
            m_presentation->setShowsCommandCenter(false);
            m_presentation->setShowsGallery(false);
        }
    });
    connect(m_selection, &Selection::previewWritten, this, [this](const std::optional<QString> &value) {
        if (value) {
            m_presentation->setShowsCommandCenter(false);
            m_presentation->setShowsGallery(false);
        }
    });
    connect(m_selection, &Selection::designGroupChanged, this, &Application::updateDesignEscapeMonitor);

    connect(m_runtime, &Runtime::localLinkMade, this, &Application::wireLocalLink);
    connect(m_runtime, &Runtime::localLinkSet, this, &Application::wireCommandCenter);
    connect(m_runtime, &Runtime::localLinkOpened, this, [this] { m_computers->loadComputers(); });
    connect(m_computers.get(), &ComputersController::sessionsChangedOn, this, &Application::sessionsChanged);
    // A canvas page's comment marker opens its thread; nothing is revealed on the page again.
    connect(m_canvases.get(), &CanvasController::commentThreadAsked, m_comments.get(),
            [this](const QString &thread, const QString &token, MacLink *link) { m_comments->showCommentThread(thread, token, link); });

    // A notice's click shows its session or comment thread, or the window.
    QPointer<Application> self(this);
    m_notifier->onOpen = [self](const QString &sessionId) {
        if (self)
            self->m_computers->openSession(sessionId);
    };
    m_notifier->onOpenComment = [self](const QString &token, const QString &thread) {
        if (self)
            self->m_comments->openCommentThread(token, thread);
    };
    m_notifier->onBringForward = [] { showMainWindow(); };
}

void Application::wireLocalLink(MacLink *link, MacLink *old)
{
    if (old) {
        QObject::disconnect(old, nullptr, this, nullptr);
        QObject::disconnect(old, nullptr, m_browser.get(), nullptr);
        QObject::disconnect(old, nullptr, m_failures, nullptr);
    }
    connect(link, &MacLink::sessionsChangedFrom, this, [this, link](const std::vector<Session> &before) {
        sessionsChanged(link, before);
    });
    m_browser->wireAgentBrowser(link);
    m_failures->wire(link);
    connect(link, &MacLink::voiceChanged, this, [this, link] { m_computers->voiceKeysChanged(link); });
}

void Application::sessionsChanged(MacLink *link, const std::vector<Session> &previous)
{
    if (!link)
        return;
    // A copy: the reactions below may change the link's list.
    const std::vector<Session> current = link->sessions();
    m_groupOrders->reconcile(link->id(), current, previous);
    const std::optional<QString> computerName =
        m_links->remoteLinks().empty() ? std::nullopt : std::optional<QString>(link->daemon().name);
    m_notifier->notifySessionChange(current, previous, m_runtime->isActive(), computerName);
    if (m_links->shownLink() == link) {
        m_selection->reconcileSelection(current, previous);
        if (!current.empty())
            m_presentation->setShowsEmptySidebar(false);
    }
    if (m_links->localLink() == link) {
        m_canvases->noteFinishedDesignTurns(previous, current);
        m_selection->finishDesktopHandoffs(current);
    }
    if (m_commandCenter->phase().isLive() && !m_commandCenter->isDemo())
        m_commandCenter->sessionsChanged();
}

// ---- start -----------------------------------------------------------------------------------

void Application::start()
{
    m_runtime->observeActivation();
    m_canvases->startDesignWatcher();
    m_plans->startPlanWatcher();
    m_terminals->startTerminalWatch();
    m_changes->startChangesSweep();
    m_comments->watchCommentNotifications();
    m_keyboard->installInterruptMonitor();
    QPointer<Application> self(this);
    Recovery *recovery = m_runtime->recovery();
    recovery->start([self] { return self ? self->currentScreenName() : QString(); });
    m_shelfApp->registerShelfHotKey();
    m_selection->trackWaitingSessions();
    if (recovery->incident())
        m_presentation->setShowsEmptySidebar(true);
    if (m_runtime->isUnderTest())
        return;
    if (!recovery->screen())
        m_runtime->launch();
}

// ---- design mode's Escape key ----------------------------------------------------------------

namespace {

// Takes Escape away from every window while design mode is on, unless a canvas page that is
// the front tool has the keyboard: that page handles its own Escape.
class DesignEscapeFilter : public QObject {
public:
    DesignEscapeFilter(Selection &selection, const ToolboxController &toolbox) : m_selection(selection), m_toolbox(toolbox) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // One key press reaches the filter once per receiver on its way up; act on the first.
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        if (m_toolbox.frontTool() == Tool::canvas && focusIsInWebView())
            return false;
        m_selection.setDesignGroup(std::nullopt);
        return true;
    }

private:
    static bool focusIsInWebView()
    {
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->inherits("QWebEngineView"))
                return true;
        return false;
    }

    Selection &m_selection;
    const ToolboxController &m_toolbox;
};

} // namespace

void Application::updateDesignEscapeMonitor()
{
    const bool on = m_selection->designGroup().has_value();
    if (on == (m_designEscape != nullptr))
        return;
    if (on) {
        if (!QCoreApplication::instance())
            return; // no event delivery to watch; the next change tries again
        m_designEscape = new DesignEscapeFilter(*m_selection, *m_toolbox);
        QCoreApplication::instance()->installEventFilter(m_designEscape);
        return;
    }
    delete m_designEscape; // removes the filter
    m_designEscape = nullptr;
}

// ---- diagnostics ----------------------------------------------------------------------------------

QString Application::currentScreenName() const
{
    using Base = ScreenName::Base;
    ScreenName name;
    const std::vector<Session> panes = m_selection->selectedGroupSessions();
    if (m_runtime->recovery() && m_runtime->recovery()->screen())
        name.base = Base {Base::Kind::recovery};
    else if (m_runtime->onboarding())
        name.base = Base {Base::Kind::firstRun};
    else if (!m_runtime->phase().isReady())
        name.base = Base {Base::Kind::setup};
    else if (m_presentation->showsGallery())
        name.base = Base {Base::Kind::gallery};
    else if (m_presentation->showsCommandCenter())
        name.base = Base {Base::Kind::commandCenter};
    else if (m_selection->previewing())
        name.base = Base {Base::Kind::conversation};
    else if (!panes.empty())
        name.base = Base::panes(int(panes.size()), sessionViewMode::read() == SessionViewMode::terminal);
    if (m_runtime->recovery() && m_runtime->recovery()->isReporting())
        name.over = ScreenName::Over::report;
    else if (m_presentation->isSearching())
        name.over = ScreenName::Over::search;
    else if (m_presentation->isCreatingSession())
        name.over = ScreenName::Over::newSession;
    else if (m_presentation->isPairingPhone())
        name.over = ScreenName::Over::pairPhone;
    else if (m_presentation->isCommandCenterSettingsOpen())
        name.over = ScreenName::Over::commandCenterSettings;
    // A tool is in front only while the toolbox shows.
    if (const auto tool = m_toolbox->frontTool()) {
        // Named by its registered kind, so a kind a feature adds is named as its menus name it.
        if (const ToolKind *kind = toolKinds::of(*tool))
            name.tool = kind->title;
        name.toolFullScreen = m_presentation->isBrowserFullScreen();
    }
    return name.description();
}

ProblemReport Application::problemReport() const
{
    Recovery *recovery = m_runtime->recovery();
    return ProblemReport::make(recovery ? recovery->incident() : std::nullopt, m_runtime->daemonVersion(), currentScreenName());
}

} // namespace quorvel
