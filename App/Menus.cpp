// Of the application it uses: `browser()`, `browsers()`, `commandCenter()`, `computers()`,
// `groupOrders()`, `keymap()`, `links()`, `livePages()`, `presentation()`, `runtime()`,
// `selection()`, `shelfApp()`, `shelfSettings()`, `talkTitle()`, `terminals()`, `toggleTalk()`,
// `toolbox()`.

#include "App/Menus.h"

#include "App/PresentedSheet.h"

#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/BrowserController.h"
#include "App/ComputersController.h"
#include "Features/System/Model/Recovery.h"
#include "App/MainWindow.h"
#include "App/ShelfCoordinator.h"
#include "App/SettingsWindow.h"
#include "App/TerminalsController.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "App/WindowTopRow.h"
#include "Connection/HealthCheck.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/TerminalKeys.h"
#include "Features/Keyboard/Model/TerminalPaneMark.h"
#include "Features/System/Model/KeepAwake.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Model/SessionStepping.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace quorvel {

// ---- close ---------------------------------------------------------------------------------

namespace CloseCommand {

bool isWebPageFocused(const Application &app)
{
    if (app.presentation().isBrowserFocused())
        return true;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->inherits("QWebEngineView"))
            return true;
    return false;
}

namespace {

enum class KeyWindow { main, tool, other };

// The window with the keyboard: Close acts on what it shows, and on nothing another window
// shows. With no window active (a menu item run from code) it is the main window's.
KeyWindow keyWindow()
{
    QWidget *w = QApplication::activeWindow();
    // A window that takes no keyboard (the shelf's strip, its notice) is never the one typed in,
    // whatever a platform made active.
    if (!w || w->objectName().startsWith(QLatin1String("main")) || w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return KeyWindow::main;
    if (qobject_cast<ToolWindow *>(w))
        return KeyWindow::tool;
    return KeyWindow::other;
}

} // namespace

CloseTarget target(const Application &app)
{
    if (!app.runtime().phase().isReady())
        return CloseTarget::window();
    switch (keyWindow()) {
    case KeyWindow::other:
        // The settings window, the shelf's panel: the window itself.
        return CloseTarget::window();
    case KeyWindow::tool:
        // Its front tab, else the window; never the session the main window shows.
        if (const std::optional<Tool> front = app.toolbox()->frontTool())
            return CloseTarget::ofTool(*front);
        return CloseTarget::window();
    case KeyWindow::main:
        break;
    }
    const std::optional<Tool> front = app.toolbox()->frontTool();
    if (front && app.presentation().isBrowserFocused())
        return CloseTarget::ofTool(*front);
    if (app.presentation().showsGallery())
        return CloseTarget::gallery();
    // The command center page shows no session: nothing of it closes.
    if (app.presentation().showsCommandCenter() && app.links().shownLink())
        return CloseTarget::window();
    if (app.selection().previewing())
        return CloseTarget::conversation();
    if (auto session = app.selection().selectedListedSession()) {
        if (front && isWebPageFocused(app))
            return CloseTarget::ofTool(*front);
        return CloseTarget::ofSession(std::move(*session));
    }
    if (front)
        return CloseTarget::ofTool(*front);
    return CloseTarget::window();
}

QString toolTitle(Tool tool)
{
    return toolboxRules::toolTitle(tool);
}

QString title(const CloseTarget &t)
{
    switch (t.kind) {
    case CloseTarget::Kind::tool: return QStringLiteral("Close ") + toolTitle(t.tool);
    case CloseTarget::Kind::session:
        return t.session && t.session->status == SessionStatus::gone ? QStringLiteral("Remove Session")
                                                                     : QStringLiteral("End Session");
    case CloseTarget::Kind::gallery: return QStringLiteral("Close Component Gallery");
    case CloseTarget::Kind::conversation: return QStringLiteral("Close Conversation");
    case CloseTarget::Kind::window: return QStringLiteral("Close Window");
    }
    return {};
}

QWidget *closableWindow()
{
    QWidget *w = QApplication::activeWindow();
    return w && !w->objectName().startsWith(QLatin1String("main")) && !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) ? w : nullptr;
}

bool canPerform(const Application &app, const CloseTarget &t)
{
    switch (t.kind) {
    case CloseTarget::Kind::tool: return app.toolbox()->ready();
    case CloseTarget::Kind::session: return app.links().shownLink() != nullptr;
    case CloseTarget::Kind::gallery:
    case CloseTarget::Kind::conversation: return true;
    case CloseTarget::Kind::window: return closableWindow() != nullptr;
    }
    return false;
}

void perform(Application &app)
{
    const CloseTarget t = target(app);
    switch (t.kind) {
    case CloseTarget::Kind::tool:
        // Closing a tab belongs to the toolbox; until it is here there is no tab to close.
        // With the keyboard in a pane of a split terminal only that pane closes.
        if (app.toolbox()->ready() && !app.terminals()->closeFocusedTerminalPane())
            app.toolbox()->closeFrontTab();
        return;
    case CloseTarget::Kind::session:
        if (MacLink *link = app.links().shownLink())
            link->killSession(t.session->id);
        return;
    case CloseTarget::Kind::gallery: app.presentation().toggleGallery(); return;
    case CloseTarget::Kind::conversation: app.selection().setPreviewing(std::nullopt); return;
    case CloseTarget::Kind::window:
        if (QWidget *w = closableWindow())
            w->close();
        return;
    }
}

} // namespace CloseCommand

CloseKeyMonitor::CloseKeyMonitor(Application *app, QObject *parent) : QObject(parent), m_app(app), m_keymap(app->keymap()) {}

bool CloseKeyMonitor::matches(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text, QWidget *window) const
{
    if (!m_keymap)
        return false;
    const auto binding = m_keymap->combo(QStringLiteral("close"));
    if (!binding)
        return false;
    const auto pressed = KeyCombo::fromEvent(qtKey, modifiers, text);
    if (!pressed)
        return false;
    if (!(*pressed == *binding || (binding->isDigits() && KeyCombo::matches(*binding, *pressed))))
        return false;
    if (!window)
        return false;
    // A sheet on the window, or the window itself a sheet: the key belongs to the sheet, which
    // closes with it when it is a sheet presented over the window (as Escape closes it).
    if (QWidget *modal = QApplication::activeModalWidget(); modal || (window->isWindow() && window->parentWidget() && window->isModal()))
        return window == modal && window->property(kSheetClosesOnCloseKey).toBool();
    const QString id = window->objectName();
    return id.startsWith(QLatin1String("main")) || id.startsWith(QLatin1String("toolbox")) || qobject_cast<ToolWindow *>(window);
}

bool CloseKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat() && event->type() == QEvent::KeyPress)
        return false;
    if (!matches(key->key(), key->modifiers(), key->text(), widget->window()))
        return false;
    // Ctrl with a key and without Shift is the terminal's (Ctrl+W rubs out a word); Close is
    // reached there as Ctrl+Shift+W.
    if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::ShiftModifier))
        for (QWidget *w = widget; w; w = w->parentWidget())
            if (isTerminalPane(w))
                return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut takes it; the press that follows runs Close.
        event->accept();
        return true;
    }
    CloseCommand::perform(*m_app);
    return true;
}

// ---- keys from a terminal --------------------------------------------------------------------

TerminalKeyRoute::TerminalKeyRoute(AppCommands *commands, KeymapSettings *keymap)
    : QObject(commands), m_commands(commands), m_keymap(keymap)
{
}

bool TerminalKeyRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isTerminalPane(widget) || !m_keymap)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Every terminal key holds Ctrl and Shift; the terminal's own keys never reach this far.
    const Qt::KeyboardModifiers held = key->modifiers();
    if (!(held & Qt::ControlModifier) || !(held & Qt::ShiftModifier) || terminalKeepsKey(held, key->key()))
        return false;
    // The key as its own character ("/" for the "?" a Shift makes of it).
    const std::optional<KeyCombo> pressed = KeyCombo::fromKeyEvent(*key);
    if (!pressed)
        return false;
    const std::optional<KeyCombo> binding = terminalKeys::bindingReachedBy(m_keymap->keymap(), *pressed);
    // An item whose key is no keymap action's (Quit's Ctrl+Q) is reached with Shift added.
    const bool ownKey = !binding;
    const std::optional<QKeySequence> keys = binding ? binding->shortcut() : KeyCombo(pressed->modifiers() & ~KeyCombo::shift, pressed->key()).shortcut();
    // The items as the state has them now: a menu is brought up to date only as it opens.
    m_commands->rebuild();
    QAction *action = keys ? m_commands->actionWithShortcut(*keys) : nullptr;
    if (!action || !action->isEnabled() || (ownKey && !action->property("actionId").toString().isEmpty()))
        return false;
    // Where the menu's own key would act: the main window, or anywhere for an application key.
    if (widget->window() != m_commands->menuBar()->window() && action->shortcutContext() != Qt::ApplicationShortcut)
        return false;
    action->trigger();
    return true;
}

// ---- session stepping --------------------------------------------------------------------------

std::vector<QString> sessionsInSidebarOrder(const Application &app)
{
    std::vector<QString> out;
    MacLink *link = app.links().shownLink();
    if (!link)
        return out;
    GroupOrderStore *orders = app.groupOrders();
    // Ended sessions stay listed in the sidebar, but the keyboard walks only the live ones.
    std::vector<Session> live;
    for (const Session &s : app.links().withoutTerminalSessions(link->sessions()))
        if (s.status != SessionStatus::gone)
            live.push_back(s);
    for (const SessionGroup &g : sidebarGroups(live, orders ? orders->order(link) : std::vector<QString> {}))
        for (const Session &s : g.members)
            out.push_back(s.id);
    return out;
}

namespace {

bool hasNextRecentSessionIn(const Application &app, const std::vector<QString> &live)
{
    for (const QString &id : app.selection().recentSessions.ids)
        if (id != app.selection().selection() && std::find(live.begin(), live.end(), id) != live.end())
            return true;
    return false;
}

} // namespace

bool hasNextRecentSession(const Application &app)
{
    return hasNextRecentSessionIn(app, sessionsInSidebarOrder(app));
}

void nextRecentSession(Application &app)
{
    const auto ids = sessionsInSidebarOrder(app);
    const QSet<QString> live(ids.begin(), ids.end());
    const auto next = app.selection().recentSessions.step(app.selection().selection(), live);
    if (!next)
        return;
    app.selection().isCyclingRecent = true;
    app.selection().setSelection(*next);
    app.selection().isCyclingRecent = false;
}

// ---- menus ---------------------------------------------------------------------------------

AppCommands::AppCommands(AppWindows *application, QMenuBar *bar, QObject *parent)
    : QObject(parent), m_application(application), m_app(application->app()), m_links(m_app->links()), m_selection(m_app->selection()),
      m_presentation(m_app->presentation()), m_livePages(m_app->livePages()), m_runtime(m_app->runtime()), m_keymap(m_app->keymap()),
      m_shelfSettings(m_app->shelfSettings()), m_toolboxStore(m_app->browsers()), m_commandCenter(m_app->commandCenter()),
      m_computers(*m_app->computers()), m_shelfApp(*m_app->shelfApp()), m_tools(*m_app->toolbox()),
      m_terminals(*m_app->terminals()), m_browser(*m_app->browser()), m_bar(bar)
{
    m_appMenu = bar->addMenu(QStringLiteral("Quorvel"));
    m_file = bar->addMenu(QStringLiteral("File"));
    m_view = bar->addMenu(QStringLiteral("View"));
    m_help = bar->addMenu(QStringLiteral("Help"));
    m_toolbox = bar->addMenu(QStringLiteral("Toolbox"));

    m_watcher = new Watcher([this] { rebuild(); }, this);
    m_watcher->watch(&m_runtime, &Runtime::phaseChanged);
    for (auto signal : {&Selection::selectionChanged, &Selection::previewingChanged, &Selection::designGroupChanged})
        m_watcher->watch(&m_selection, signal);
    for (auto signal : {&Presentation::showsGalleryChanged, &Presentation::isBrowserFocusedChanged, &Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged, &Presentation::isDebugModeChanged, &Presentation::isShowingShortcutsChanged, &Presentation::isBrowserFullScreenChanged})
        m_watcher->watch(&m_presentation, signal);
    m_watcher->watch(&m_livePages, &LivePages::livePagesChanged);
    for (auto signal : {&Links::remoteComputersChanged, &Links::remoteLinksChanged, &Links::localLinkChanged,
                        &Links::shownComputerChanged})
        m_watcher->watch(&m_links, signal);
    m_watcher->watch(&m_tools, &ToolboxController::keyToolWindowChanged);
    // The toolbox items' titles and keys follow the tabs, as their keys act without a menu open.
    if (m_toolboxStore)
        m_watcher->watch(m_toolboxStore, &ToolboxStore::statesChanged);
    if (m_keymap)
        m_watcher->watch(m_keymap, &KeymapSettings::keymapChanged);
    // The talk item's title follows the conversation and the key's reach.
    for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::hasKeyChanged})
        m_watcher->watch(m_commandCenter, signal);
    m_watcher->watch(application, &AppWindows::appearanceChanged);
    // The shelf's switch, flipped here, on its settings page or from its own menu.
    if (m_shelfSettings)
        m_watcher->watch(m_shelfSettings, &ShelfSettings::isOnChanged);
    // What Close Window closes follows the active window.
    m_watcher->watch(qApp, &QApplication::focusChanged);
    // What a menu shows can also follow values without a signal of their own (the links'
    // sessions, focus); it is brought up to date whenever a menu opens.
    for (QMenu *menu : {m_file, m_view, m_help, m_toolbox})
        connect(menu, &QMenu::aboutToShow, this, [this] { rebuild(); });
    connect(&m_links, &Links::localLinkChanged, this, [this] {
        if (MacLink *link = m_links.localLink()) {
            m_watcher->watch(link, &MacLink::sessionsChanged);
            m_watcher->watch(link, &MacLink::hasListedChanged);
        }
    });
    rebuild();
    qApp->installEventFilter(new TerminalKeyRoute(this, m_keymap));
}

AppCommands::~AppCommands() = default;

QAction *AppCommands::addItem(QMenu *menu, const QString &title, const QString &actionId, bool enabled,
                              std::function<void()> run)
{
    QAction *a = menu->addAction(title);
    a->setEnabled(enabled);
    if (!actionId.isEmpty()) {
        a->setProperty("actionId", actionId);
        if (m_keymap)
            if (const auto s = m_keymap->shortcut(actionId))
                a->setShortcut(*s);
    }
    if (run)
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return a;
}

void AppCommands::rebuild()
{
    // Rebuilding while a menu is open would pull its items away under the pointer; the open
    // menu was brought up to date when it opened.
    for (QMenu *menu : {m_appMenu, m_file, m_view, m_help, m_toolbox})
        if (menu->isVisible())
            return;
    buildApplication();
    buildFile();
    buildView();
    buildHelp();
    buildToolbox();
}

QAction *AppCommands::findAction(const std::function<bool(const QAction *)> &wanted) const
{
    std::function<QAction *(const QMenu *)> find = [&](const QMenu *menu) -> QAction * {
        for (QAction *a : menu->actions()) {
            if (wanted(a))
                return a;
            if (a->menu())
                if (QAction *found = find(a->menu()))
                    return found;
        }
        return nullptr;
    };
    for (const QMenu *menu : {m_appMenu, m_file, m_view, m_help, m_toolbox})
        if (QAction *a = find(menu))
            return a;
    return nullptr;
}

QAction *AppCommands::action(const QString &title) const
{
    return findAction([&](const QAction *a) { return a->text() == title; });
}

QAction *AppCommands::actionWithShortcut(const QKeySequence &keys) const
{
    return findAction([&](const QAction *a) { return a->isVisible() && a->shortcuts().contains(keys); });
}

void AppCommands::buildApplication()
{
    m_appMenu->clear();
    addItem(m_appMenu, QStringLiteral("About Quorvel"), {}, true, [this] { m_application->showAbout(); });
    // Only a build with an update controller has the command at all.
    addItem(m_appMenu, QStringLiteral("Check for Updates\u2026"), {}, true, [this] { m_application->checkForUpdates(); })
        ->setVisible(m_application->hasUpdateController());
    m_appMenu->addSeparator();
    addItem(m_appMenu, QStringLiteral("Settings\u2026"), QStringLiteral("settings"), true,
            [this] { m_application->showSettings(); });
    m_appMenu->addSeparator();
    // Marked before Qt closes any window, so the tool windows that quitting closes keep their tabs.
    QAction *quit = addItem(m_appMenu, QStringLiteral("Quit Quorvel"), {}, true, [] {
        ToolboxController::markTerminating();
        QApplication::quit();
    });
    quit->setShortcut(QKeySequence::Quit);
}

void AppCommands::buildFile()
{
    m_file->clear();
    const bool ready = m_runtime.phase().isReady();
    addItem(m_file, QStringLiteral("New Group\u2026"), QStringLiteral("group.new"), ready, [this] { m_presentation.startNewGroup(); });
    addItem(m_file, QStringLiteral("New Session\u2026"), QStringLiteral("session.new"), ready,
            [this] { m_presentation.setCreatingSession(true); });
    addItem(m_file, QStringLiteral("Pair a Phone or Computer\u2026"), QStringLiteral("phone.pair"),
            ready, [this] { m_presentation.setPairingPhone(true); });
    addItem(m_file, QStringLiteral("Published Links\u2026"), QStringLiteral("publish.links"),
            ready, [this] { m_presentation.setShowingPublishedLinks(true); });
    addItem(m_file, QStringLiteral("Add Computer\u2026"), QStringLiteral("computer.add"), ready,
            [this] { m_presentation.setAddingComputer(true); });
    // Beside a selected session it starts one in the same folder at once; without one it
    // opens the launcher.
    addItem(m_file, QStringLiteral("New Session Here"), QStringLiteral("session.newHere"), ready, [this] {
        // A focused toolbox terminal splits instead.
        if (m_tools.ready() && m_terminals.splitFocusedTerminal())
            return;
        m_selection.newSessionHere();
    });
    const bool toolboxAdds = m_tools.ready() && m_tools.isMainToolboxOpen();
    addItem(m_file, QStringLiteral("Add\u2026"), QStringLiteral("add.menu"), ready && (toolboxAdds || AddMenu::offersAny(addMenuHost(m_app))),
            [this] {
        if (m_tools.ready() && m_tools.isMainToolboxOpen())
            m_tools.addToToolbox();
        else
            m_presentation.bumpAddMenuRequest();
    });
    m_file->addSeparator();
    // Disabled when it would close nothing (the main window stays open); the close key
    // does not go through the item.
    const CloseTarget target = CloseCommand::target(*m_app);
    // Run in whichever window has the keyboard, it acts on that window (CloseCommand::target):
    // the settings window or the shelf's panel closes, and no session ends from there.
    QAction *close = addItem(m_file, CloseCommand::title(target), QStringLiteral("close"), CloseCommand::canPerform(*m_app, target),
                             [this] { CloseCommand::perform(*m_app); });
    close->setObjectName(QStringLiteral("closeCommand"));
    // Close also reaches the settings window and other windows of the application, and closes them.
    close->setShortcutContext(Qt::ApplicationShortcut);
}

void AppCommands::buildView()
{
    m_view->clear();
    const bool ready = m_runtime.phase().isReady();
    const auto ids = sessionsInSidebarOrder(*m_app);

    addItem(m_view, QStringLiteral("Search\u2026"), QStringLiteral("search"), ready, [this] { m_presentation.toggleSearch(); });
    bool hides = true;
    if (m_presentation.isSidebarCollapsed())
        hides = false;
    else if (m_links.isShownComputerEmpty())
        hides = m_presentation.showsEmptySidebar();
    addItem(m_view, hides ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"),
            QStringLiteral("sidebar.toggle"), true, [this, hides] { m_presentation.setSidebarCollapsedByPerson(hides); });
    m_view->addSeparator();
    for (int step : {1, -1}) {
        addItem(m_view, step > 0 ? QStringLiteral("Next Session") : QStringLiteral("Previous Session"),
                step > 0 ? QStringLiteral("session.next") : QStringLiteral("session.previous"), ready && !ids.empty(),
                [this, step] {
                    if (const auto id = steppedId(m_selection.selection(), step, sessionsInSidebarOrder(*m_app)))
                        m_selection.setSelection(*id);
                });
    }
    addItem(m_view, QStringLiteral("Next Recent Session"), QStringLiteral("session.nextWaiting"),
            ready && hasNextRecentSessionIn(*m_app, ids), [this] { nextRecentSession(*m_app); });
    m_view->addSeparator();
    addItem(m_view, m_app->talkTitle(), QStringLiteral("talk.toggle"), ready,
            [this] { m_app->toggleTalk(); });

    // The computers, keep-awake, shelf and debug items.
    if (!m_links.remoteComputers().empty()) {
        m_view->addSeparator();
        const auto computers = m_links.computerIds();
        MacLink *shown = m_links.shownLink();
        for (int i = 0; i < int(computers.size()) && i < 9; ++i) {
            const QString id = computers[size_t(i)];
            // The name the person gave, else the computer's own, as plain text: no mnemonic.
            QString name = m_computers.computerName(id);
            name.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction *a = addItem(m_view, name, {}, true, [this, id] { m_computers.showComputer(id); });
            a->setCheckable(true);
            a->setChecked(shown && shown->id() == id);
            if (m_keymap)
                if (const auto s = m_keymap->computerKeySequence(i))
                    a->setShortcut(*s);
        }
        m_view->addSeparator();
    }
    KeepAwake *keepAwake = KeepAwake::instance();
    QAction *awake = addItem(m_view, QStringLiteral("Keep Computer Awake"), QStringLiteral("keepAwake.toggle"), keepAwake != nullptr,
                             [keepAwake = QPointer<KeepAwake>(keepAwake)] {
                                 if (keepAwake)
                                     keepAwake->toggle();
                             });
    awake->setCheckable(true);
    awake->setChecked(keepAwake && keepAwake->isOn());
    // Stores the switch the settings window's shelf page shows too; the shelf follows it.
    ShelfSettings *shelfSettings = m_shelfSettings;
    QAction *shelf = addItem(m_view, QStringLiteral("Show Session Shelf"), {}, shelfSettings != nullptr,
                             [shelfSettings = QPointer<ShelfSettings>(shelfSettings)] {
                                 if (shelfSettings)
                                     shelfSettings->setOn(!shelfSettings->isOn());
                             });
    shelf->setCheckable(true);
    shelf->setChecked(shelfSettings && shelfSettings->isOn());
    addItem(m_view, QStringLiteral("Open Session Shelf"), QStringLiteral("shelf.toggle"), ready,
            [this] { m_shelfApp.showShelf(); });
    if (m_presentation.hasDebugFeatures) {
        m_view->addSeparator();
        QAction *debug = addItem(m_view, QStringLiteral("Debug Mode"), QStringLiteral("debug.mode"), true,
                                 [this] { m_presentation.setDebugMode(!m_presentation.isDebugMode()); });
        debug->setCheckable(true);
        debug->setChecked(m_presentation.isDebugMode());
        debug->setIcon(ui::icons::icon(ui::Iconoir::bug, 16));
        QAction *gallery = addItem(m_view, QStringLiteral("Component Gallery"), QStringLiteral("debug.gallery"),
                                   ready,
                                   [this] { m_presentation.toggleGallery(); });
        gallery->setCheckable(true);
        gallery->setChecked(m_presentation.showsGallery());
        gallery->setIcon(ui::icons::icon(ui::Iconoir::viewGrid, 16));
    }

    m_view->addSeparator();
    QMenu *appearance = m_view->addMenu(QStringLiteral("Appearance"));
    auto *group = new QActionGroup(appearance);
    const Appearance current = m_application->appearance();
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark}) {
        QAction *item = addItem(appearance, AppearanceSetting::menuLabel(a), {}, true,
                                [this, a] { m_application->setAppearance(a); });
        item->setCheckable(true);
        item->setChecked(a == current);
        group->addAction(item);
    }
}

void AppCommands::buildHelp()
{
    m_help->clear();
    addItem(m_help, QStringLiteral("Quorvel Guide"), {}, true, [] {
        const QUrl url(QString::fromLatin1(guideAddress), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            QDesktopServices::openUrl(url);
    });
    addItem(m_help, QStringLiteral("Keyboard Shortcuts"), QStringLiteral("shortcuts.sheet"),
            m_runtime.phase().isReady(),
            [this] { m_presentation.setShowingShortcuts(!m_presentation.isShowingShortcuts()); });
    m_help->addSeparator();
    // Both sheets hang on the recovery's flags; the root view presents them.
    addItem(m_help, QStringLiteral("Report a Problem\u2026"), {}, m_runtime.recovery(),
            [this] { m_runtime.recovery()->setReporting(true); });
    addItem(m_help, QStringLiteral("Reset Settings\u2026"), {}, m_runtime.recovery(),
            [this] { m_runtime.recovery()->setResetting(true); });
}

void AppCommands::buildToolbox()
{
    m_toolbox->clear();
    ToolboxController *tools = &m_tools;
    // Every item works through the toolbox; none is enabled before a toolbox view shows it.
    const bool toolbox = tools->ready();
    const bool ready = m_runtime.phase().isReady();
    const bool keyWindow = m_tools.keyToolWindow().has_value();
    const std::optional<QString> group = keyWindow ? std::optional<QString>(m_tools.keyToolWindow()->group) : m_selection.selectedGroup();
    const bool noTarget = !(ready && (keyWindow || m_selection.selectedGroup()));
    const std::optional<Tool> front = m_tools.frontTool();
    const bool shown = toolbox ? m_tools.isToolboxShown() : keyWindow;
    const bool designing = m_selection.designGroup() && m_selection.designGroup() == group;

    using Operation = void (ToolboxController::*)();
    auto item = [&](const QString &title, const char *id, bool enabled, Operation op) {
        return addItem(m_toolbox, title, id ? QString::fromLatin1(id) : QString(), toolbox && enabled,
                       [tools, op] { if (tools->ready()) (tools->*op)(); });
    };
    // The commands of one kind's own controller, enabled as the toolbox's are.
    auto kindItem = [&](const QString &title, const char *id, bool enabled, std::function<void()> run) {
        return addItem(m_toolbox, title, id ? QString::fromLatin1(id) : QString(), toolbox && enabled,
                       [tools, run = std::move(run)] { if (tools->ready()) run(); });
    };
    TerminalsController *terminals = &m_terminals;
    BrowserController *browser = &m_browser;
    item(QStringLiteral("Add to Toolbox\u2026"), "toolbox.add", !noTarget, &ToolboxController::addToToolbox);
    item(shown ? QStringLiteral("Hide Toolbox") : QStringLiteral("Show Toolbox"), "toolbox.toggle", !noTarget,
         &ToolboxController::toggleToolbox);
    // Every kind with a place in this menu, in the order registered: Browser and Canvas first.
    for (const Tool tool : toolKinds::all()) {
        const ToolKind *kind = toolKinds::of(tool);
        if (!kind || !kind->menuCommand)
            continue;
        addItem(m_toolbox, (front == tool ? QStringLiteral("Close ") : QStringLiteral("Open ")) + kind->title,
                *kind->menuCommand, toolbox && !noTarget, [tools, tool] { if (tools->ready()) tools->toggleTool(tool); });
    }
    item(QStringLiteral("New Browser Tab"), "browser.newTab", !noTarget, &ToolboxController::newBrowserTab);
    item(QStringLiteral("New Terminal"), nullptr, !noTarget && group && m_terminals.canOpenTerminal(*group), &ToolboxController::newTerminal);
    kindItem(QStringLiteral("Split Terminal"), nullptr, !noTarget && front == Tool::terminal, [terminals] { terminals->splitFrontTerminal(); });
    item(m_presentation.isBrowserFullScreen() && shown ? QStringLiteral("Exit Full Screen Toolbox") : QStringLiteral("Full Screen Toolbox"),
         "toolbox.fullScreen", !(noTarget && !keyWindow), &ToolboxController::toggleFullScreen);
    item(QStringLiteral("Show Next Tool"), "tool.next", shown, &ToolboxController::nextTool);
    item(QStringLiteral("Show Previous Tool"), "tool.previous", shown, &ToolboxController::previousTool);
    item(QStringLiteral("Move Tab Left"), "tab.moveLeft", m_tools.hasNeighbourTab(-1), &ToolboxController::moveTabLeft);
    item(QStringLiteral("Move Tab Right"), "tab.moveRight", m_tools.hasNeighbourTab(1), &ToolboxController::moveTabRight);
    // Present only with a front tab of the focused group; the second only while that tab lies in
    // a tool window. Each moves the front tab as it is when chosen.
    if (const auto frontTab = m_tools.frontToolTab(); frontTab && group) {
        addItem(m_toolbox, QStringLiteral("Move Tab to New Window"), {}, true, [this] {
            if (const auto now = m_tools.frontToolTab())
                m_tools.moveToNewWindow(now->tab, now->group);
        });
        const auto ref = m_toolboxStore->state(frontTab->group).layout().ref(frontTab->tab);
        if (ref && !ref->place.isMain())
            addItem(m_toolbox, QStringLiteral("Move Tab to Main Window"), {}, true, [this] {
                if (const auto now = m_tools.frontToolTab())
                    m_tools.moveToMainWindow(now->tab, now->group);
            });
    }
    // Merging looks at the selected group only, never at the key tool window.
    item(QStringLiteral("Merge All Toolbox Windows"), nullptr, ready && tools->hasToolWindows(), &ToolboxController::mergeToolWindows);
    m_toolbox->addSeparator();
    item(QStringLiteral("Open Location\u2026"), "browser.location", !noTarget, &ToolboxController::openLocation);
    const bool canvasFront = front == Tool::canvas;
    const bool hasAddress = toolbox && m_browser.canReloadPage();
    item(designing ? (canvasFront ? QStringLiteral("Stop Annotating") : QStringLiteral("Stop Inspecting"))
                   : (canvasFront ? QStringLiteral("Annotate") : QStringLiteral("Inspect")),
         "design.toggle", designing || hasAddress, &ToolboxController::toggleDesign);
    // Only a browser's or a canvas's page has a colour scheme to change.
    item(toolbox && tools->isFrontPageDark() ? QStringLiteral("Light Pages") : QStringLiteral("Dark Pages"), "pages.scheme",
         front == Tool::browser || canvasFront, &ToolboxController::togglePageScheme);
    item(QStringLiteral("Fit Canvas"), "canvas.fit", canvasFront, &ToolboxController::fitCanvas);
    m_toolbox->addSeparator();
    kindItem(QStringLiteral("Reload Page"), "browser.reload", hasAddress, [browser] { browser->reloadPage(); });
    kindItem(QStringLiteral("Back"), "browser.back", m_browser.canGoBack(), [browser] { browser->back(); });
    kindItem(QStringLiteral("Forward"), "browser.forward", m_browser.canGoForward(), [browser] { browser->forward(); });
    m_toolbox->addSeparator();
    kindItem(QStringLiteral("Show Web Inspector"), "browser.inspector", hasAddress, [browser] { browser->showWebInspector(); });
}

} // namespace quorvel
