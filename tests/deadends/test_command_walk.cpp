// The whole application walked command by command in the states a person meets it in: a session
// of one agent kind (claude, codex or shell, one executable each) selected, in activity and in
// terminal view, on this computer and on a paired one that a second stand-in plays. Every menu
// bar item and submenu item, every item of the tray's menu, every row of the search palette
// (opened with its key) and every default shortcut of the keymap (pressed on the window where
// the keyboard is) is run. What the application offers in a state (the tables below) must be
// enabled and lead somewhere, a session's command reaching the service of that session's
// computer; whatever else is enabled must lead somewhere too, and nothing may show an empty
// stand-in of a view.

#include "App/ProcessStart.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "CommandWalk.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "App/LivePages.h"

#include "App/BrowserController.h"
#include "App/ComputersController.h"
#include "App/TerminalsController.h"
#include "App/AppViews.h"
#include "App/RootView.h"
#include "App/WorkspaceView.h"
#include "App/ToolWindow.h"
#include "App/ShelfCoordinator.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/TerminalPaneMark.h"
#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Search/Views/SearchPalette.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/KeepAwake.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Views/DockIntegration.h"
#include "Features/System/Views/TrayMenu.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolDrag.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "tests/browser/PageServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/Standin.h"
#include "UI/Typography.h"

#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::test;

// The walk this program makes, defined by a small source of its own (one per walk program, so
// that this file is compiled once for all of them): the selected session's agent, whether that
// session is the paired computer's (which is shown), and the tool in front of the toolbox
// ("browser" or "canvas"; empty for the activity and terminal views' walks).
namespace walk {
extern const char *const agent;
extern const bool onPaired;
extern const char *const toolbox;
}

namespace {

const QString kFar = QStringLiteral("standin-far");
const QString kArrow = QStringLiteral(" \u25b8 ");

// The state a walk is made in.
struct WalkState {
    QString agent;             // of the selected session
    bool terminalView = false; // the stored view mode
    bool onPaired = false;     // the selected session is the paired computer's, which is shown
    bool debugBuild = false;   // the build carries its stamp
    bool updateFeed = false;   // the build has an update feed
    std::optional<Tool> front; // the front tool of the selected group's toolbox
    int frontBoxTabs = 0;      // the tabs of the box that holds it; it is the last of them
    bool inToolWindow = false; // that box is a tool window's, and the window is key
    bool backHistory = false;  // the front browser page has been somewhere before

    // Whether the selected group runs an agent with an activity feed.
    bool offersActivity() const { return agent != QLatin1String("shell"); }
};

using Rule = std::function<bool(const WalkState &)>;

// A command the application offers where its rule holds: there it must be enabled and lead
// somewhere, and when a frame is named, that frame must reach the service of the selected
// session's computer and not the other one. Where the rule does not hold it may be disabled, or
// absent where the command is shown only when offered.
struct Offer {
    QString command;
    Rule when;
    QString frame = {};
};

const Rule always = [](const WalkState &) { return true; };
const Rule ifDebug = [](const WalkState &s) { return s.debugBuild; };
const Rule ifFeed = [](const WalkState &s) { return s.updateFeed; };
Rule frontIs(Tool tool)
{
    return [tool](const WalkState &s) { return s.front == tool; };
}
const Rule never = [](const WalkState &) { return false; };
const Rule toolboxShown = [](const WalkState &s) { return s.front.has_value(); };
const Rule twoTabs = [](const WalkState &s) { return s.frontBoxTabs >= 2; };
const Rule frontPageHasAddress = [](const WalkState &s) { return s.front == Tool::browser || s.front == Tool::canvas; };

// The menu bar, by menu and item title, or "#" and the keymap action id of an item that has
// one (its title follows the state). Every state here is ready, has a selected session and so a
// selected group, and paired computers; the toolbox is closed or holds two tabs, the front one
// last, in the main window or in a tool window that is key.
const std::vector<Offer> &menuOffers()
{
    static const std::vector<Offer> offers {
        {QStringLiteral("Quorvel ▸ About Quorvel"), always},
        {QStringLiteral("Quorvel ▸ Check for Updates…"), ifFeed},
        {QStringLiteral("Quorvel ▸ #settings"), always},
        {QStringLiteral("Quorvel ▸ Quit Quorvel"), always},
        // The File items are enabled once ready; Close always, here ending the selected session.
        {QStringLiteral("File ▸ #group.new"), always},
        {QStringLiteral("File ▸ #session.new"), always},
        {QStringLiteral("File ▸ #phone.pair"), always},
        {QStringLiteral("File ▸ #publish.links"), always},
        {QStringLiteral("File ▸ #computer.add"), always},
        {QStringLiteral("File ▸ #session.newHere"), always, QStringLiteral("session.create")},
        {QStringLiteral("File ▸ #add.menu"), always},
        {QStringLiteral("File ▸ #close"), always, QStringLiteral("session.kill")},
        // Search when ready; the sidebar always; stepping with sessions in the sidebar; the
        // next recent session while a recent one other than the selected is in the sidebar (a
        // waiting one is); talking when ready.
        {QStringLiteral("View ▸ #search"), always},
        {QStringLiteral("View ▸ #sidebar.toggle"), always},
        {QStringLiteral("View ▸ #session.next"), always},
        {QStringLiteral("View ▸ #session.previous"), always},
        {QStringLiteral("View ▸ #session.nextWaiting"), always},
        {QStringLiteral("View ▸ #talk.toggle"), always},
        // One item per computer while one is paired; the shown one is the current choice.
        {QStringLiteral("View ▸ Desk"), [](const WalkState &s) { return s.onPaired; }},
        {QStringLiteral("View ▸ Studio"), [](const WalkState &s) { return !s.onPaired; }},
        {QStringLiteral("View ▸ #keepAwake.toggle"), always},
        {QStringLiteral("View ▸ Show Session Shelf"), always},
        {QStringLiteral("View ▸ #shelf.toggle"), always},
        {QStringLiteral("View ▸ #debug.mode"), ifDebug},
        {QStringLiteral("View ▸ #debug.gallery"), ifDebug},
        {QStringLiteral("View ▸ Appearance ▸ System"), always},
        {QStringLiteral("View ▸ Appearance ▸ Light"), always},
        {QStringLiteral("View ▸ Appearance ▸ Dark"), always},
        {QStringLiteral("Help ▸ Quorvel Guide"), always},
        {QStringLiteral("Help ▸ #shortcuts.sheet"), always},
        {QStringLiteral("Help ▸ Report a Problem…"), always},
        {QStringLiteral("Help ▸ Reset Settings…"), always},
        // The toolbox of the selected group: most items need only that group; the others need
        // the toolbox shown or a tool of theirs in front.
        {QStringLiteral("Toolbox ▸ #toolbox.add"), always},
        {QStringLiteral("Toolbox ▸ #toolbox.toggle"), always},
        {QStringLiteral("Toolbox ▸ #tool.browser"), always},
        {QStringLiteral("Toolbox ▸ #tool.canvas"), always},
        {QStringLiteral("Toolbox ▸ #browser.newTab"), always},
        {QStringLiteral("Toolbox ▸ New Terminal"), always, QStringLiteral("session.create")},
        {QStringLiteral("Toolbox ▸ Split Terminal"), frontIs(Tool::terminal)},
        {QStringLiteral("Toolbox ▸ #toolbox.fullScreen"), always},
        // Stepping and moving tabs act in the front tab's box; with one tab there is nowhere to go.
        {QStringLiteral("Toolbox ▸ #tool.next"), twoTabs},
        {QStringLiteral("Toolbox ▸ #tool.previous"), twoTabs},
        {QStringLiteral("Toolbox ▸ #tab.moveLeft"), twoTabs},
        {QStringLiteral("Toolbox ▸ #tab.moveRight"), never},
        {QStringLiteral("Toolbox ▸ Move Tab to New Window"), toolboxShown},
        {QStringLiteral("Toolbox ▸ Move Tab to Main Window"), [](const WalkState &s) { return s.inToolWindow; }},
        {QStringLiteral("Toolbox ▸ Merge All Toolbox Windows"), [](const WalkState &s) { return s.inToolWindow; }},
        {QStringLiteral("Toolbox ▸ #browser.location"), always},
        {QStringLiteral("Toolbox ▸ #design.toggle"), frontPageHasAddress},
        {QStringLiteral("Toolbox ▸ #pages.scheme"), toolboxShown},
        {QStringLiteral("Toolbox ▸ #canvas.fit"), frontIs(Tool::canvas)},
        {QStringLiteral("Toolbox ▸ #browser.reload"), frontPageHasAddress},
        {QStringLiteral("Toolbox ▸ #browser.back"), [](const WalkState &s) { return s.front == Tool::browser && s.backHistory; }},
        // No state here has a page to go forward to.
        {QStringLiteral("Toolbox ▸ #browser.forward"), never},
        {QStringLiteral("Toolbox ▸ #browser.inspector"), frontPageHasAddress},
    };
    return offers;
}

// The tray's menu: its fixed items and the shelf's verbs once ready, and a row per live session
// of every computer (in its section or in a submenu of the rest).
const std::vector<Offer> &trayOffers()
{
    static const std::vector<Offer> offers {
        {QStringLiteral("New Session…"), always},
        {QStringLiteral("Open Command Center"), always},
        {QStringLiteral("Session Shelf ▸ *"), always},
        {QStringLiteral("Pair a Phone or Computer…"), always},
        {QStringLiteral("session rows"), always},
    };
    return offers;
}

// The palette's action rows by their ids.
const std::vector<Offer> &paletteOffers()
{
    static const std::vector<Offer> offers {
        {QStringLiteral("newSession"), always},
        {QStringLiteral("newTab"), always, QStringLiteral("session.create")},
        {QStringLiteral("newGroup"), always},
        {QStringLiteral("toolbox"), always},
        {QStringLiteral("browser"), always},
        {QStringLiteral("canvas"), always},
        {QStringLiteral("viewMode"), [](const WalkState &s) { return s.offersActivity(); }},
        {QStringLiteral("sidebar"), always},
        {QStringLiteral("pairPhone"), always},
        {QStringLiteral("updates"), ifFeed},
    };
    return offers;
}

// Keys that no menu item carries, or that act only where the keyboard is.
const std::vector<Offer> &keyOffers()
{
    static const std::vector<Offer> offers {
        // The interrupt stops the selected session's agent from anywhere in the window but a
        // terminal or a web page with the keyboard: a shell has its stop key at all times, an
        // idle agent none. Pressed with the keyboard in the sidebar, where a click on the
        // selected session's card leaves it.
        {QStringLiteral("session.interrupt"), [](const WalkState &s) { return s.agent == QLatin1String("shell"); }, QStringLiteral("key")},
        // Pressed for the computer that is not shown.
        {QStringLiteral("computer.show"), always},
    };
    return offers;
}

// Keys that belong to a view rather than the window, checked there.
const QStringList kContextKeys {QStringLiteral("composer.send"), QStringLiteral("composer.newline"), QStringLiteral("composer.paste"),
                                QStringLiteral("search.resume"), QStringLiteral("design.leave")};

QJsonObject walkSession(const QString &id, const QString &agent, const QString &status, const QString &group, const QString &root)
{
    QJsonObject s = standinSession(id, status, group);
    s.insert(QStringLiteral("agent"), agent);
    const QString folder = root + QStringLiteral("/projects/") + id;
    QDir().mkpath(folder);
    s.insert(QStringLiteral("cwd"), folder);
    return s;
}

// What a walk found of one command.
struct Found {
    bool enabled = false;
    bool current = false;   // the choice the state already shows
    bool ran = false;
    Effect effect;
    QString problem; // a frame that went astray, or what a key left undone
};

// The key as pressed, and whether a terminal with the keyboard lets the window have it.
struct Press {
    QKeyCombination keys;
    bool reachesWindow = true;
};

} // namespace

class TestCommandWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<Standin> m_far;
    std::unique_ptr<CommandWalk> m_walk;
    std::unique_ptr<QProcess> m_inhibitor;
    std::unique_ptr<KeepAwake> m_keepAwake;
    std::unique_ptr<DockIntegration> m_dock;
    QPointer<TrayMenu> m_tray;
    std::unique_ptr<QWidget> m_elsewhere;

    WalkState m_state;
    PageServer m_pages;
    QJsonArray m_localSessions, m_farSessions;
    QString m_selected;
    std::map<QString, Found> m_found;
    QList<QPointer<QMenu>> m_reopened;
    QSet<QString> m_madeSessions; // the services a command made a session on
    bool m_waitForFrames = true;  // off for keys of commands not offered: they may do nothing
    QStringList m_faults;
    QSet<QString> m_reported;
    QStringList m_heldByTerminal;
    Appearance m_appearance = Appearance::system;
    bool m_shelfOn = false;

    Application *state() const { return m_running->state(); }
    MainWindow *window() const { return m_running->window(); }
    WorkspaceView *workspace() const { return window()->rootView()->workspace(); }
    MacLink *farLink() const { return state()->computers()->remoteLink(kFar); }
    QString selectedService() const { return m_state.onPaired ? QStringLiteral("the paired computer") : QStringLiteral("this computer"); }

    // ---- the state every command starts from -------------------------------------------------

    // The sessions as scripted, on both services and in the application, where a command ended
    // one (ending is left unanswered by the services, so that they keep it) or made one.
    // The services take an End Session and answer none, so that they keep the session: an end
    // the walk ran is answered here as by a service that carried it out, before the sessions
    // are put back, so that no end is left to be reported unanswered over a later command.
    void answerEnds()
    {
        const auto answer = [](MacLink *link, const std::function<Standin::Answer(const QString &, const QJsonObject &)> &post) {
            if (!link)
                return;
            const auto ending = [link] {
                QJsonArray frames;
                for (const Session &s : link->sessions())
                    if (link->isEnding(s.id))
                        frames.append(QJsonObject {{QStringLiteral("type"), QStringLiteral("session.removed")}, {QStringLiteral("sessionId"), s.id}});
                return frames;
            };
            const QJsonArray frames = ending();
            if (frames.isEmpty())
                return;
            post(QStringLiteral("/test/push"), QJsonObject {{QStringLiteral("frames"), frames}});
            (void)QTest::qWaitFor([&] { return ending().isEmpty(); }, 5000);
        };
        answer(state()->links().localLink(), [this](const QString &path, const QJsonObject &body) {
            return m_running->service()->standin().control("POST", path, body);
        });
        answer(farLink(), [this](const QString &path, const QJsonObject &body) { return m_far->control("POST", path, body); });
    }
    void restoreSessions()
    {
        const auto restore = [this](MacLink *link, const QJsonArray &scripted, const QString &service,
                                    const std::function<Standin::Answer(const QString &, const QJsonObject &)> &post) {
            if (!link)
                return;
            QSet<QString> listed, wanted;
            for (const Session &s : link->sessions())
                listed.insert(s.id);
            for (const QJsonValue &v : scripted)
                wanted.insert(v[QLatin1String("id")].toString());
            if (listed == wanted && !m_madeSessions.contains(service))
                return;
            post(QStringLiteral("/test/state"), QJsonObject {{QStringLiteral("sessions"), scripted}});
            post(QStringLiteral("/test/push"),
                 QJsonObject {{QStringLiteral("frames"),
                               QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")}, {QStringLiteral("sessions"), scripted}}}}});
            (void)QTest::qWaitFor([&] {
                QSet<QString> now;
                for (const Session &s : link->sessions())
                    now.insert(s.id);
                return now == wanted;
            }, 5000);
        };
        restore(state()->links().localLink(), m_localSessions, QStringLiteral("this computer"), [this](const QString &path, const QJsonObject &body) {
            return m_running->service()->standin().control("POST", path, body);
        });
        restore(farLink(), m_farSessions, QStringLiteral("the paired computer"),
                [this](const QString &path, const QJsonObject &body) { return m_far->control("POST", path, body); });
        m_madeSessions.clear();
    }

    void resetState()
    {
        for (const QPointer<QMenu> &menu : std::as_const(m_reopened))
            if (menu)
                menu->deleteLater();
        m_reopened.clear();
        if (!m_state.front)
            deleteToolWindows();
        Application *app = state();
        app->presentation().setSearching(false);
        app->presentation().setShowingShortcuts(false);
        app->selection().setPreviewing(std::nullopt);
        app->presentation().setShowsCommandCenter(false);
        app->presentation().setCommandCenterSettingsOpen(false);
        app->presentation().setShowsGallery(false);
        app->presentation().setDebugMode(false);
        app->presentation().setCreatingSession(false);
        app->presentation().setCreatingGroup(false);
        app->presentation().setPairingPhone(false);
        app->presentation().setShowingPublishedLinks(false);
        app->presentation().setAddingComputer(false);
        app->runtime().recovery()->setReporting(false);
        app->runtime().recovery()->setResetting(false);
        app->selection().setDesignGroup(std::nullopt);
        app->presentation().setBrowserFullScreen(false);
        app->presentation().setBrowserFocused(false);
        app->presentation().setSidebarCollapsedByPerson(false);
        if (m_running->app()->appearance() != m_appearance)
            m_running->app()->setAppearance(m_appearance);
        const SessionViewMode mode = m_state.terminalView ? SessionViewMode::terminal : SessionViewMode::activity;
        if (sessionViewMode::read() != mode)
            sessionViewMode::write(mode);
        if (m_keepAwake->isOn())
            m_keepAwake->toggle();
        if (app->shelfSettings()->isOn() != m_shelfOn)
            app->shelfSettings()->setOn(m_shelfOn);
        app->shelfApp()->setShelfHide(std::nullopt);
        if (app->shelf()->isPanelOpen())
            app->shelfApp()->showShelf();
        if (!m_state.front) {
            deleteToolWindows();
            closeEveryTab();
        }
        answerEnds();
        restoreSessions();
        app->computers()->showComputer(m_state.onPaired ? kFar : app->links().localLink()->id());
        if (m_state.front)
            establishToolbox();
        app->presentation().setBrowserFocused(false);
        selectAsThePersonDoes();
        if (m_state.inToolWindow)
            focusToolWindow();
    }

    // Every tab the commands opened closes as the person would close it.
    void closeEveryTab()
    {
        for (const auto &[group, s] : std::map<QString, ToolboxStore::State>(state()->browsers()->states()))
            for (const ToolTab &tab : s.layout().allTabs())
                state()->toolbox()->closeTab(tab, group);
        state()->browsers()->resetLayouts();
    }

    // ---- a toolbox with two tabs ---------------------------------------------------------------

    static constexpr const char *kGroup = "gm";
    QString group() const { return QString::fromLatin1(kGroup); }
    std::optional<ToolTab> m_frontTab, m_otherTab; // as the row's toolbox was made
    Tool otherTool() const { return m_state.front == Tool::browser ? Tool::canvas : Tool::browser; }

    // The box the front tab should be in, and its tabs.
    const ToolBox *frontBox(const ToolboxLayout &layout) const
    {
        if (!m_state.inToolWindow)
            return layout.main.empty() ? nullptr : &layout.main.front();
        if (layout.windows.size() != 1 || layout.windows.front().boxes.empty())
            return nullptr;
        return &layout.windows.front().boxes.front();
    }

    std::optional<ToolTab> wantedFront() const
    {
        const ToolboxLayout layout = state()->browsers()->state(group()).layout();
        const ToolBox *box = frontBox(layout);
        if (!box || box->tabs.size() != 2 || box->tabs[0].tool != otherTool() || box->tabs[1].tool != *m_state.front
            || box->front != box->tabs[1])
            return std::nullopt;
        return box->tabs[1];
    }

    bool toolboxAsWanted() const
    {
        const ToolboxStore::State stored = state()->browsers()->state(group());
        const auto front = wantedFront();
        if (!front || (!m_state.inToolWindow && (!stored.isOpen || !stored.layout().windows.empty())))
            return false;
        if (m_state.inToolWindow && !toolWindow())
            return false;
        switch (*m_state.front) {
        case Tool::browser: {
            BrowserPage *page = state()->browser()->browserPage(group(), *front);
            return page && page->canGoBack() && page->url() == QUrl(m_pages.url(QStringLiteral("/b")));
        }
        case Tool::canvas: {
            const WebPage *page = state()->livePages().page<WebPage>(group(), *front);
            return state()->browsers()->canvasZoom(front->id, group()).has_value() && page && !page->url().isEmpty();
        }
        case Tool::terminal: return state()->links().terminalSession(*front).has_value();
        case Tool::plan:
        case Tool::changes: return false;
        }
        return false;
    }

    QPointer<ToolWindow> toolWindow() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<ToolWindow *>(w); window && window->isVisible())
                return window;
        return nullptr;
    }

    std::optional<ToolTab> tabOf(Tool tool) const
    {
        for (const ToolTab &tab : state()->browsers()->state(group()).layout().allTabs())
            if (tab.tool == tool)
                return tab;
        return std::nullopt;
    }

    // The row's toolbox, made again as the person would make it when a command changed it; a
    // key tool window has the keyboard last.
    // Puts back what a command moved, hid or added, keeping the pages: loading them again is
    // the slow part of making the toolbox.
    void repairToolbox()
    {
        Application *app = state();
        const ToolboxLayout layout = app->browsers()->state(group()).layout();
        const std::vector<ToolTab> tabs = layout.allTabs();
        const auto has = [&](const std::optional<ToolTab> &tab) { return tab && std::find(tabs.begin(), tabs.end(), *tab) != tabs.end(); };
        if (m_state.inToolWindow || !has(m_frontTab) || !has(m_otherTab))
            return;
        if (m_state.front == Tool::browser && !app->browser()->browserPage(group(), *m_frontTab))
            return;
        if (m_state.front == Tool::terminal && !app->links().terminalSession(*m_frontTab))
            return;
        for (const ToolTab &tab : tabs)
            if (tab != *m_frontTab && tab != *m_otherTab)
                app->toolbox()->closeTab(tab, group());
        if (!app->browsers()->state(group()).layout().windows.empty())
            app->browsers()->gatherWindows(group());
        app->browsers()->setLayout(group(), [&](ToolboxLayout &l) {
            const BoxRef main {ToolPlace::main(), l.main.front().id};
            l.place(*m_otherTab, main, 0);
            l.place(*m_frontTab, main, 1);
            l.setFront(*m_frontTab, main);
            l.activate(main);
        });
        app->browsers()->setOpen(true, group());
        if (m_state.front == Tool::browser) {
            BrowserPage *page = app->browser()->browserPage(group(), *m_frontTab);
            const QUrl b(m_pages.url(QStringLiteral("/b")));
            if (page->url() != b) {
                page->load(b);
                (void)QTest::qWaitFor([&] { return page->url() == b && page->title() == QLatin1String("Page B"); }, 15000);
            }
        }
        if (m_state.front == Tool::canvas && !app->browsers()->canvasZoom(m_frontTab->id, group()))
            app->browsers()->setCanvasZoom(1.5, m_frontTab->id, group());
    }

    void establishToolbox()
    {
        Application *app = state();
        // The tools open in the focused group: the walked session's, whatever the application
        // chose at its start (a waiting session of another group, on a slow machine).
        if (app->toolbox()->focusedGroup() != group()) {
            app->selection().setSelection(QStringLiteral("mine"));
            if (!QTest::qWaitFor([&] { return app->toolbox()->focusedGroup() == group(); }, 10000)) {
                m_faults << QStringLiteral("the row's session could not be selected");
                return;
            }
        }
        if (!toolboxAsWanted())
            repairToolbox();
        if (!toolboxAsWanted()) {
            deleteToolWindows();
            closeEveryTab();
            const auto show = [&](Tool tool) {
                if (tool == Tool::terminal)
                    app->terminals()->showTerminal();
                else
                    app->toolbox()->showTool(tool);
                return QTest::qWaitFor([&] { return tabOf(tool) && (tool != Tool::terminal || app->links().terminalSession(*tabOf(tool))); }, 30000);
            };
            for (const Tool tool : {otherTool(), *m_state.front})
                if (!show(tool)) {
                    m_faults << QStringLiteral("the row's toolbox could not be made: no %1 tab came in group %2")
                                    .arg(tool == Tool::terminal ? u"terminal" : tool == Tool::browser ? u"browser" : u"canvas",
                                         app->toolbox()->focusedGroup().value_or(QStringLiteral("none")));
                    return;
                }
            const ToolTab front = *tabOf(*m_state.front);
            m_frontTab = front;
            m_otherTab = tabOf(otherTool());
            if (m_state.front == Tool::browser) {
                // Two pages, one after the other: the second can go back to the first.
                for (const char *path : {"/a", "/b"}) {
                    BrowserPage *page = app->browser()->browserPage(group(), front);
                    if (!page) {
                        m_faults << QStringLiteral("the row's browser has no page");
                        return;
                    }
                    const QUrl url(m_pages.url(QString::fromLatin1(path)));
                    page->load(url);
                    (void)QTest::qWaitFor([&] { return page->url() == url && page->title().startsWith(QLatin1String("Page")); }, 15000);
                }
                (void)QTest::qWaitFor([&] { return app->browser()->browserPage(group(), front)->canGoBack(); }, 5000);
            }
            if (m_state.front == Tool::canvas)
                app->browsers()->setCanvasZoom(1.5, front.id, group());
            if (m_state.inToolWindow) {
                app->toolbox()->moveToNewWindow(front, group());
                if (!QTest::qWaitFor([&] { return toolWindow() && !app->browsers()->state(group()).layout().windows.empty(); }, 10000)) {
                    m_faults << QStringLiteral("the row's tool window did not open");
                    return;
                }
                const ToolboxLayout layout = app->browsers()->state(group()).layout();
                const auto box = layout.activeRef(layout.windows.front().id);
                app->toolbox()->drop(ToolDragPayload::ofTab(*tabOf(otherTool())), group(), ToolDropTarget::strip(*box, 0), group());
                app->browsers()->setLayout(group(), [&](ToolboxLayout &l) { l.setFront(front, *box); });
            }
            if (!QTest::qWaitFor([&] { return toolboxAsWanted(); }, 10000))
                m_faults << QStringLiteral("the row's toolbox is not as wanted after making it");
            // What its page does (reloading, going back) is an effect too.
            if (m_state.front == Tool::browser)
                m_walk->watch()->watchSignals(app->browser()->browserPage(group(), front));
            if (m_state.front == Tool::canvas)
                m_walk->watch()->watchSignals(app->canvases()->canvasPage(group(), front));
        }
    }

    void focusToolWindow()
    {
        QPointer<ToolWindow> window = toolWindow();
        if (!window)
            return;
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        (void)QTest::qWaitFor([&] { return state()->toolbox()->keyToolWindow().has_value(); }, 3000);
        QTest::qWait(30);
    }


    // A click on the session's card in the sidebar: the selection and the keyboard go where
    // they go for the person.
    void selectAsThePersonDoes()
    {
        QTest::qWait(30);
        workspace()->refresh();
        (void)QTest::qWaitFor([&] { return workspace()->sidebarView()->card(m_selected); }, 3000);
        SidebarRowButton *card = workspace()->sidebarView()->card(m_selected);
        if (!card)
            return;
        if (!window()->isActiveWindow()) {
            window()->activateWindow();
            (void)QTest::qWaitForWindowActive(window());
        }
        const bool chosen = state()->selection().selection() == m_selected;
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, card->mapTo(window(), QPoint(20, 10)));
        (void)QTest::qWaitFor([&] { return state()->selection().selection() == m_selected; }, 3000);
        // A pane shown as a terminal (terminal view, or a shell's pane in either view) gives its
        // terminal the keyboard when the session is chosen; when it was chosen already, a click
        // into the terminal does.
        if (showsTerminal() && !QTest::qWaitFor([] { return terminalHasKeyboard(); }, chosen ? 0 : 1000))
            if (QWidget *terminal = shownTerminal()) {
                QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, terminal->mapTo(window(), terminal->rect().center()));
                (void)QTest::qWaitFor([] { return terminalHasKeyboard(); }, 3000);
            }
        // Otherwise its composer has the keyboard once chosen; a click on the card of the session
        // chosen already leaves it in the sidebar's list, and a click into the composer takes it.
        if (!showsTerminal() && !QTest::qWaitFor([] { return composerWithKeyboard(); }, chosen ? 0 : 1000))
            if (QWidget *composer = shownComposer()) {
                QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, composer->mapTo(window(), QPoint(20, composer->height() / 2)));
                (void)QTest::qWaitFor([] { return composerWithKeyboard(); }, 3000);
            }
        QTest::qWait(30);
    }

    // The terminal of the selected session's pane on screen.
    QWidget *shownTerminal() const
    {
        for (QWidget *w : window()->findChildren<QWidget *>())
            if (isTerminalPane(w) && w->isVisible() && w->width() > 40)
                return w;
        return nullptr;
    }

    QWidget *shownComposer() const
    {
        for (auto *w : window()->findChildren<views::ComposerTextEdit *>(QStringLiteral("composer-") + m_selected))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    bool showsTerminal() const { return m_state.terminalView || !m_state.offersActivity(); }

    static bool terminalHasKeyboard()
    {
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (isTerminalPane(w))
                return true;
        return false;
    }
    static views::ComposerTextEdit *composerWithKeyboard() { return qobject_cast<views::ComposerTextEdit *>(QApplication::focusWidget()); }

    // ---- running and recording ---------------------------------------------------------------

    // Runs one command from the reset state and records what it led to. A menu it opens is
    // walked too, each item from the reset state with the menu opened again by `reopen` (the
    // command itself when not given).
    Found &run(const QString &key, const std::function<void()> &act, const QSet<QString> &ignore = {}, const QStringList &alsoKeys = {},
               std::function<void()> reopen = {})
    {
        Found found;
        found.enabled = true;
        found.ran = true;
        found.effect = m_walk->run(act, ignore, m_waitForFrames);
        for (const auto &[service, types] : found.effect.frames)
            if (types.contains(QLatin1String("session.create")))
                m_madeSessions.insert(service);
        // A session being made is waited for, so that what comes of it (a terminal's tab, a
        // selection) comes before the next command's state is set.
        if (!m_madeSessions.isEmpty()) {
            (void)QTest::qWaitFor([&] { return unscriptedSessionListed(); }, 3000);
            QTest::qWait(100);
        }
        if (!reopen)
            reopen = act;
        for (const QPointer<QMenu> &menu : std::as_const(found.effect.menus))
            if (menu)
                walkMenu(key, menu, [this, reopen] { return openAgain(reopen); });
        for (const QPointer<QMenu> &menu : std::as_const(found.effect.passing))
            if (menu)
                menu->deleteLater();
        for (const QString &k : alsoKeys)
            m_found[k] = found;
        m_found[key] = found;
        return m_found[key];
    }

    bool unscriptedSessionListed() const
    {
        for (const auto &[link, scripted] : {std::pair(state()->links().localLink(), m_localSessions), std::pair(farLink(), m_farSessions)}) {
            QSet<QString> wanted;
            for (const QJsonValue &v : scripted)
                wanted.insert(v[QLatin1String("id")].toString());
            if (link)
                for (const Session &s : link->sessions())
                    if (!wanted.contains(s.id))
                        return true;
        }
        return false;
    }

    // The menu a command opens, opened again from the reset state and put away, kept.
    QMenu *openAgain(const std::function<void()> &opener)
    {
        opener();
        QPointer<QMenu> menu;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 2000))
            return nullptr;
        if (menu->testAttribute(Qt::WA_DeleteOnClose))
            m_reopened << menu;
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        menu->hide();
        return menu;
    }

    static QAction *actionIn(QMenu *menu, const QString &text)
    {
        if (menu)
            for (QAction *a : menu->actions())
                if (a->text() == text && !a->isSeparator())
                    return a;
        return nullptr;
    }

    // Waits for the frame at the selected session's computer's service, and makes sure the
    // other service did not get it.
    QString frameProblem(const QString &type)
    {
        const QString right = selectedService();
        auto typesAt = [&](const QString &name) {
            QStringList types;
            for (const WatchedService &s : m_walk->services)
                if (s.name == name)
                    for (const QJsonValue &frame : s.received())
                        types << frame[QLatin1String("type")].toString();
            return types;
        };
        if (!QTest::qWaitFor([&] { return typesAt(right).contains(type); }, 3000))
            return QStringLiteral("%1 never reached %2").arg(type, right);
        for (const WatchedService &s : m_walk->services)
            if (s.name != right && typesAt(s.name).contains(type))
                return QStringLiteral("%1 also reached %2").arg(type, s.name);
        return {};
    }

    // Every enabled item of a menu and its submenus, each run from the reset state with its
    // menu found or opened again by `reopen`: the menus are built anew as the state changes.
    void walkMenu(const QString &where, QMenu *menu, const std::function<QMenu *()> &reopen)
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && !texts.contains(a->text()))
                texts << a->text();
        QPointer<QMenu> current = menu;
        for (const QString &text : std::as_const(texts)) {
            const QString path = where + kArrow + text;
            QAction *a = actionIn(current, text);
            if (!a) {
                resetState();
                current = reopen();
                a = actionIn(current, text);
            }
            if (!a)
                continue;
            if (a->menu()) {
                walkMenu(path, a->menu(), [reopen, text] {
                    QAction *item = actionIn(reopen(), text);
                    return item ? item->menu() : nullptr;
                });
                continue;
            }
            recordItem(path, where, a, reopen);
        }
    }

    // One item, judged in the reset state: its menu is opened again there.
    void recordItem(const QString &path, const QString &where, QAction *listed, const std::function<QMenu *()> &reopen)
    {
        const QString id = listed->property("actionId").toString();
        const QString text = listed->text();
        const QStringList alsoKeys = id.isEmpty() ? QStringList {} : QStringList {where + kArrow + QLatin1Char('#') + id};
        resetState();
        QPointer<QAction> item = actionIn(reopen(), text);
        if (!item) {
            fault(path, QStringLiteral("gone when its menu opened again"));
            return;
        }
        Found found;
        found.enabled = item->isEnabled();
        // A picker's chosen value, and the computer that is shown, are what the state shows.
        found.current = isChosenItem(item) || (id.isEmpty() && item->isCheckable() && item->isChecked() && isComputerName(item->text()));
        if (!found.enabled || found.current) {
            m_found[path] = found;
            for (const QString &k : alsoKeys)
                m_found[k] = found;
            return;
        }
        run(path, [item] {
            if (item)
                item->trigger();
        }, {}, alsoKeys, [reopen, text] {
            if (QAction *a = actionIn(reopen(), text))
                a->trigger();
        });
    }

    bool isComputerName(const QString &text) const
    {
        for (MacLink *link : state()->links().allLinks())
            if (link && link->daemon().name == text)
                return true;
        return false;
    }

    // ---- the surfaces ------------------------------------------------------------------------

    void walkMenuBar()
    {
        AppCommands *commands = m_running->app()->commands();
        const int menus = int(window()->menuBar()->actions().size());
        for (int m = 0; m < menus; ++m) {
            const auto reopen = [this, commands, m] {
                commands->rebuild();
                return window()->menuBar()->actions().at(m)->menu();
            };
            resetState();
            QMenu *menu = reopen();
            walkMenu(menu->title(), menu, reopen);
        }
    }

    // The tray's menu as it opens, its items chosen with the mouse. The main window is behind
    // another one first, as a tray click finds it.
    void walkTray()
    {
        QMenu *menu = m_tray->menu();
        const auto openMenu = [&](QMenu *which, const QPoint &at) {
            which->popup(at);
            (void)QTest::qWaitForWindowExposed(which);
        };
        // What the menu lists, as paths of titles.
        resetState();
        openMenu(menu, QPoint(40, 40));
        struct Entry {
            QStringList titles;
            bool enabled;
            bool session;
        };
        std::vector<Entry> entries;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            if (QMenu *sub = a->menu()) {
                for (QAction *b : sub->actions())
                    if (!b->isSeparator())
                        entries.push_back({{a->text(), b->text()}, b->isEnabled(), a->text() != QLatin1String("Session Shelf")});
                continue;
            }
            // Section headers are separators with text; a note cannot be chosen.
            entries.push_back({{a->text()}, a->isEnabled(), !a->icon().isNull()});
        }
        menu->hide();
        int sessionRows = 0;
        for (const Entry &entry : entries) {
            const QString path = QStringLiteral("tray") + kArrow + entry.titles.join(kArrow);
            if (entry.session)
                ++sessionRows;
            if (!entry.enabled) {
                Found found;
                m_found[path] = found;
                if (entry.session)
                    m_found[QStringLiteral("tray") + kArrow + QStringLiteral("session rows")] = found;
                continue;
            }
            resetState();
            m_elsewhere->show();
            m_elsewhere->activateWindow();
            (void)QTest::qWaitForWindowActive(m_elsewhere.get());
            openMenu(menu, QPoint(40, 40));
            QPointer<QMenu> from = menu;
            for (int i = 0; i + 1 < entry.titles.size() && from; ++i) {
                QMenu *sub = nullptr;
                for (QAction *a : from->actions())
                    if (a->text() == entry.titles[i])
                        sub = a->menu();
                // Only the submenu stays open, as when its item is chosen the whole menu goes.
                if (sub) {
                    const QPoint at = from->geometry().topRight();
                    from->hide();
                    openMenu(sub, at);
                }
                from = sub;
            }
            QAction *target = nullptr;
            if (from)
                for (QAction *a : from->actions())
                    if (a->text() == entry.titles.last())
                        target = a;
            if (!target) {
                m_faults << path + QStringLiteral(": gone when the menu opened again");
                menu->hide();
                continue;
            }
            const QPoint at = from->actionGeometry(target).center();
            Found &found = run(path, [from, at] {
                if (from)
                    QTest::mouseClick(from.data(), Qt::LeftButton, {}, at);
            });
            menu->hide();
            m_elsewhere->hide();
            if (entry.session && !found.effect.somewhere())
                m_found[QStringLiteral("tray") + kArrow + QStringLiteral("session rows")] = found;
            else if (entry.session && !m_found.count(QStringLiteral("tray") + kArrow + QStringLiteral("session rows")))
                m_found[QStringLiteral("tray") + kArrow + QStringLiteral("session rows")] = found;
            if (entry.titles.first() == QLatin1String("Session Shelf"))
                m_found[QStringLiteral("tray") + kArrow + QStringLiteral("Session Shelf ▸ *")] = found;
        }
        // A session row per live session of every computer: two here, two there.
        if (sessionRows < 4)
            m_faults << QStringLiteral("tray: %1 session rows, where the two computers have four live sessions").arg(sessionRows);
    }

    QKeySequence keysOf(const QString &id) const { return state()->keymap()->shortcut(id).value_or(QKeySequence()); }

    // The key pressed on the window where the keyboard is, with real key events; the modifiers
    // are let go after it.
    void press(QKeyCombination keys)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QWindow *handle = target->window()->windowHandle();
        QTest::keyClick(handle, keys.key(), keys.keyboardModifiers());
        QTest::keyRelease(handle, Qt::Key_Alt, Qt::NoModifier);
    }

    SearchPalette *shownPalette() const
    {
        for (SearchPalette *p : window()->findChildren<SearchPalette *>())
            if (p->isVisible() && !p->testAttribute(Qt::WA_TransparentForMouseEvents))
                return p;
        return nullptr;
    }

    // Opens the palette with its key where the keyboard is; the menu item when the key does not
    // reach the window (the key walk tells that).
    SearchPalette *openPalette()
    {
        (void)QTest::qWaitFor([&] { return !shownPalette(); }, 5000);
        const Press key = pressFor(*state()->keymap()->combo(QStringLiteral("search")));
        press(key.keys);
        SearchPalette *palette = nullptr;
        if (!QTest::qWaitFor([&] { return (palette = shownPalette()) && QApplication::focusWidget() == palette->field(); }, 2000)) {
            state()->presentation().toggleSearch();
            (void)QTest::qWaitFor([&] { return (palette = shownPalette()) && QApplication::focusWidget() == palette->field(); }, 5000);
        }
        return palette;
    }

    void walkPalette()
    {
        // Every action row: a search term, the Actions scope with Tab, then the action query,
        // which keeps the scope.
        resetState();
        QPointer<SearchPalette> palette = openPalette();
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("e"));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(palette->field(), Qt::Key_Tab);
        QCOMPARE(palette->scope(), SearchResults::Scope::actions);
        palette->field()->selectAll();
        QTest::keyClicks(palette->field(), QStringLiteral(">"));
        std::vector<std::pair<QString, QString>> rows;
        for (const SearchResults::Item &item : palette->flatItems())
            if (const auto *command = item.command())
                rows.emplace_back(command->id, command->title);
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !state()->presentation().isSearching(); }, 3000));
        const QSet<QString> closing {QStringLiteral("quorvel::Presentation::isSearchingChanged")};
        for (const auto &[id, title] : rows) {
            resetState();
            palette = openPalette();
            QVERIFY(palette);
            // Typed as a person types it: the ellipsis is no key.
            QTest::keyClicks(palette->field(), QStringLiteral(">") + QString(title).remove(QChar(0x2026)));
            const auto items = palette->flatItems();
            if (items.empty() || !items.front().command() || items.front().command()->id != id) {
                m_faults << QStringLiteral("palette ▸ %1: not the first row for its own title").arg(title);
                QTest::keyClick(palette->field(), Qt::Key_Escape);
                continue;
            }
            QPointer<QLineEdit> field = palette->field();
            run(QStringLiteral("palette ") + id, [field] {
                if (field)
                    QTest::keyClick(field, Qt::Key_Return);
            }, closing);
        }
        // The sessions of the home view: choosing one selects it.
        resetState();
        palette = openPalette();
        QVERIFY(palette);
        QStringList sessions;
        for (const SearchResults::Item &item : palette->flatItems())
            if (const auto *s = item.session())
                sessions << s->session->id;
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        for (int i = 0; i < sessions.size(); ++i) {
            if (sessions[i] == m_selected)
                continue;
            resetState();
            palette = openPalette();
            QVERIFY(palette);
            QPointer<QLineEdit> field = palette->field();
            run(QStringLiteral("palette session ") + sessions[i], [field, i] {
                for (int step = 0; step < i && field; ++step)
                    QTest::keyClick(field, Qt::Key_Down);
                if (field)
                    QTest::keyClick(field, Qt::Key_Return);
            }, closing);
        }
        if (sessions.size() < 2)
            m_faults << QStringLiteral("palette: its home view lists %1 sessions").arg(sessions.size());
        // A folder row starts a session there, on the shown computer.
        resetState();
        palette = openPalette();
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QFileInfo(selectedSession().cwd).fileName());
        int folderRow = -1;
        const auto items = palette->flatItems();
        for (int i = 0; i < int(items.size()); ++i)
            if (items[size_t(i)].folder() && folderRow < 0)
                folderRow = i;
        if (folderRow < 0) {
            m_faults << QStringLiteral("palette: no folder row for the selected session's folder");
            QTest::keyClick(palette->field(), Qt::Key_Escape);
        } else {
            QPointer<QLineEdit> field = palette->field();
            Found &found = run(QStringLiteral("palette folder"), [field, folderRow] {
                for (int step = 0; step < folderRow && field; ++step)
                    QTest::keyClick(field, Qt::Key_Down);
                if (field)
                    QTest::keyClick(field, Qt::Key_Return);
            }, closing);
            found.problem = frameProblem(QStringLiteral("session.create"));
        }
    }

    Session selectedSession() const { return *state()->selection().selectedSession(); }

    // The key a person presses for a combo where the keyboard is now. A terminal with the
    // keyboard keeps Ctrl with a key and without Shift, which the window gets as Ctrl+Shift with
    // that key, unless that combo is bound itself; and it keeps every key without Ctrl.
    Press pressFor(const KeyCombo &combo, int digit = 0) const
    {
        const Qt::KeyboardModifiers modifiers = KeyCombo::qtModifiers(combo.modifiers());
        const Qt::Key key = combo.isDigits() ? Qt::Key(Qt::Key_0 + digit) : Qt::Key((*combo.shortcut())[0].key());
        Press press {QKeyCombination(modifiers, key), true};
        if (!terminalHasKeyboard())
            return press;
        if (!(modifiers & Qt::ControlModifier)) {
            press.reachesWindow = false;
            return press;
        }
        if (modifiers & Qt::ShiftModifier)
            return press;
        const QKeyCombination shifted(modifiers | Qt::ShiftModifier, key);
        for (const KeymapCatalog::Action &action : KeymapCatalog::standard().actions) {
            const auto other = state()->keymap()->combo(action.id);
            if (other && !other->isDigits() && other->shortcut() && (*other->shortcut())[0] == shifted)
                press.reachesWindow = false;
        }
        press.keys = shifted;
        return press;
    }

    // The keys of the commands offered in this state.
    QStringList offeredKeys() const
    {
        QStringList ids;
        for (const Offer &offer : menuOffers())
            if (const qsizetype hash = offer.command.indexOf(QLatin1Char('#')); hash >= 0 && offer.when(m_state))
                ids << offer.command.mid(hash + 1);
        for (const Offer &offer : keyOffers())
            if (offer.when(m_state))
                ids << offer.command;
        return ids;
    }

    void walkKeys()
    {
        for (const KeymapCatalog::Action &action : KeymapCatalog::standard().actions) {
            const auto combo = state()->keymap()->combo(action.id);
            if (!combo || kContextKeys.contains(action.id) || action.id == QLatin1String("session.interrupt"))
                continue;
            resetState();
            int digit = 0;
            if (combo->isDigits()) {
                // The computer that is not shown: this computer is first.
                const auto ids = state()->links().computerIds();
                for (int i = 0; i < int(ids.size()) && i < 9; ++i)
                    if (ids[size_t(i)] != state()->links().shownLink()->id())
                        digit = i + 1;
            }
            const Press key = pressFor(*combo, digit);
            const QString name = QStringLiteral("key ") + action.id;
            if (!key.reachesWindow) {
                Found found;
                m_found[name] = found;
                continue;
            }
            m_waitForFrames = offeredKeys().contains(action.id);
            run(name, [this, key] { press(key.keys); });
            m_waitForFrames = true;
        }
        walkComposerKeys();
        walkInterrupt();
    }

    // The interrupt with the keyboard in the sidebar: the selected session's card clicked again.
    void walkInterrupt()
    {
        resetState();
        SidebarRowButton *card = workspace()->sidebarView()->card(m_selected);
        QVERIFY(card);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, card->mapTo(window(), QPoint(20, 10)));
        QTest::qWait(50);
        if (terminalHasKeyboard() || composerWithKeyboard()) {
            m_faults << QStringLiteral("key session.interrupt: a click on the selected card leaves the keyboard in its pane");
            return;
        }
        const KeyCombo combo = *state()->keymap()->combo(QStringLiteral("session.interrupt"));
        const bool offered = offeredKeys().contains(QStringLiteral("session.interrupt"));
        m_waitForFrames = offered;
        Found &found = run(QStringLiteral("key session.interrupt"), [this, combo] { press(pressFor(combo).keys); });
        m_waitForFrames = true;
        if (offered && found.effect.somewhere())
            found.problem = frameProblem(QStringLiteral("key"));
    }

    // Return sends what the composer holds to the session, Shift+Return starts a new line and
    // Ctrl+V pastes; only where a composer has the keyboard.
    void walkComposerKeys()
    {
        resetState();
        if (!composerWithKeyboard())
            return;
        const auto textNow = [] { return composerWithKeyboard() ? composerWithKeyboard()->toPlainText() : QString(); };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a line"));
        Found &newline = run(QStringLiteral("key composer.newline"), [this] { press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)); });
        if (!textNow().contains(QLatin1Char('\n')))
            newline.problem = QStringLiteral("the composer holds no new line");
        resetState();
        if (!composerWithKeyboard())
            return;
        QApplication::clipboard()->setText(QStringLiteral("pasted words"));
        composerWithKeyboard()->clear();
        Found &paste = run(QStringLiteral("key composer.paste"), [this] { press(QKeyCombination(Qt::ControlModifier, Qt::Key_V)); });
        if (!textNow().contains(QLatin1String("pasted words")))
            paste.problem = QStringLiteral("the composer holds nothing pasted");
        resetState();
        if (!composerWithKeyboard())
            return;
        composerWithKeyboard()->clear();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello from the walk"));
        Found &send = run(QStringLiteral("key composer.send"), [this] { press(QKeyCombination(Qt::NoModifier, Qt::Key_Return)); });
        send.problem = frameProblem(QStringLiteral("input"));
    }

    // ---- judging -----------------------------------------------------------------------------

    void fault(const QString &key, const QString &what)
    {
        if (m_reported.contains(key))
            return;
        m_reported.insert(key);
        m_faults << key + QStringLiteral(": ") + what;
    }

    // Each offered command is there, enabled, and leads somewhere.
    void judge(const QString &surface, const std::vector<Offer> &offers)
    {
        for (const Offer &offer : offers) {
            if (!offer.when(m_state))
                continue;
            const QString key = surface + offer.command;
            const auto it = m_found.find(key);
            if (it == m_found.end())
                fault(key, QStringLiteral("missing"));
            else if (!it->second.enabled)
                fault(key, QStringLiteral("disabled"));
            else if (!it->second.current && it->second.ran && !it->second.effect.somewhere())
                fault(key, it->second.effect.why());
        }
    }

    void judgeAll()
    {
        judge(QString(), menuOffers());
        if (!m_state.inToolWindow) {
            judge(QStringLiteral("tray") + kArrow, trayOffers());
            judge(QStringLiteral("palette "), paletteOffers());
        }
        // A menu item's key acts wherever its item is offered and the keyboard lets the window
        // have the key; the keys of no menu item by their own rules.
        for (const Offer &offer : menuOffers()) {
            const qsizetype hash = offer.command.indexOf(QLatin1Char('#'));
            if (hash < 0 || !offer.when(m_state) || !state()->keymap()->combo(offer.command.mid(hash + 1)))
                continue;
            const QString id = offer.command.mid(hash + 1);
            const auto it = m_found.find(QStringLiteral("key ") + id);
            if (it == m_found.end())
                fault(QStringLiteral("key ") + id, QStringLiteral("not pressed"));
            else if (!it->second.enabled)
                m_heldByTerminal << id;
            else if (!it->second.effect.somewhere())
                fault(QStringLiteral("key ") + id + QStringLiteral(" (") + keysOf(id).toString() + QLatin1Char(')'), it->second.effect.why());
        }
        for (const Offer &offer : keyOffers()) {
            if (!offer.when(m_state))
                continue;
            const auto it = m_found.find(QStringLiteral("key ") + offer.command);
            if (it != m_found.end() && !it->second.enabled)
                m_heldByTerminal << offer.command;
            else if (it == m_found.end() || !it->second.effect.somewhere())
                fault(QStringLiteral("key ") + offer.command, QStringLiteral("does nothing"));
        }
        // Whatever else is enabled and ran leads somewhere too (a key of a command not offered
        // may do nothing), and every frame that must reach the selected session's computer did.
        for (const auto &[key, found] : m_found) {
            if (found.ran && !key.startsWith(QLatin1String("key ")) && !found.effect.somewhere())
                fault(key, found.effect.why());
            if (!found.problem.isEmpty())
                fault(key + QStringLiteral(" \u00b7"), found.problem);
        }
    }

    // Runs a command again where its frame must reach the selected session's computer.
    void checkFrames()
    {
        struct Again {
            QString key;
            QString frame;
            std::function<void()> act;
        };
        const std::vector<Again> again {
            {QStringLiteral("File ▸ #close"), QStringLiteral("session.kill"),
             [this] { m_running->menuItem(CloseCommand::title(CloseCommand::target(*state())))->trigger(); }},
            {QStringLiteral("File ▸ #session.newHere"), QStringLiteral("session.create"),
             [this] { m_running->menuItem(QStringLiteral("New Session Here"))->trigger(); }},
            {QStringLiteral("key close"), QStringLiteral("session.kill"), [this] { press(pressFor(*state()->keymap()->combo(QStringLiteral("close"))).keys); }},
            {QStringLiteral("palette newTab"), QStringLiteral("session.create"), {}},
        };
        for (const Again &a : again) {
            // With a tool window key, Close closes its front tab.
            if (m_state.inToolWindow && a.frame == QLatin1String("session.kill"))
                continue;
            const auto it = m_found.find(a.key);
            if (it == m_found.end() || !it->second.ran || !it->second.effect.somewhere())
                continue;
            resetState();
            if (a.act) {
                for (WatchedService &s : m_walk->services)
                    s.forget();
                a.act();
            } else {
                // The palette's row: through the palette again.
                QPointer<SearchPalette> palette = openPalette();
                if (!palette)
                    continue;
                for (WatchedService &s : m_walk->services)
                    s.forget();
                QTest::keyClicks(palette->field(), QStringLiteral(">New Session Here"));
                QTest::keyClick(palette->field(), Qt::Key_Return);
            }
            it->second.problem = frameProblem(a.frame);
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        QApplication::setApplicationVersion(QStringLiteral("1.2"));
        ui::loadFonts();
        // The idle inhibitors that Keep Computer Awake takes, on this test's own buses.
        m_inhibitor = std::make_unique<QProcess>();
        m_inhibitor->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_inhibitor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_inhibitor->start(QStringLiteral(QUORVEL_INHIBITOR), {QStringLiteral("--session"), QStringLiteral("--system")});
        QVERIFY(m_inhibitor->waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] {
            m_inhibitor->waitForReadyRead(50);
            return m_inhibitor->canReadLine() && m_inhibitor->readLine().contains("ready");
        }, 20000));
        m_pages.page(QStringLiteral("/a"), "<!doctype html><title>Page A</title><p>a</p>");
        m_pages.page(QStringLiteral("/b"), "<!doctype html><title>Page B</title><p>b</p>");
        m_elsewhere = std::make_unique<QWidget>();
        m_elsewhere->setObjectName(QStringLiteral("elsewhere"));
        m_elsewhere->resize(200, 100);
    }

    void cleanupTestCase()
    {
        if (m_inhibitor) {
            ::kill(pid_t(m_inhibitor->processId()), SIGKILL);
            m_inhibitor->waitForFinished(10000);
        }
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each walk starts without stored toolboxes and with its view mode.
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_found.clear();
        m_faults.clear();
        m_reported.clear();
        m_heldByTerminal.clear();
    }

    void cleanup()
    {
        m_walk.reset();
        deleteToolWindows();
        delete m_tray.data();
        m_dock.reset();
        if (m_running && m_running->state() && farLink())
            state()->computers()->removeComputer(kFar);
        m_running.reset();
        m_keepAwake.reset();
        m_far.reset();
        m_dir.reset();
    }

    void everyOfferedCommandLeadsSomewhere_data()
    {
        QTest::addColumn<bool>("terminalView");
        QTest::addColumn<int>("front"); // a tool, or -1 for a closed toolbox
        QTest::addColumn<bool>("inToolWindow");
        const QLatin1String toolbox(walk::toolbox);
        if (toolbox == QLatin1String("browser")) {
            QTest::newRow("browser in front") << false << int(Tool::browser) << false;
        } else if (toolbox == QLatin1String("canvas")) {
            QTest::newRow("canvas in front") << false << int(Tool::canvas) << false;
        } else {
            QVERIFY2(toolbox.isEmpty(), walk::toolbox);
            QTest::newRow("activity view") << false << -1 << false;
            QTest::newRow("terminal view") << true << -1 << false;
        }
    }

    void everyOfferedCommandLeadsSomewhere()
    {
        QFETCH(bool, terminalView);
        QFETCH(int, front);
        QFETCH(bool, inToolWindow);
        const bool onPaired = walk::onPaired;
        const QString agent = QString::fromLatin1(walk::agent);
        m_state = WalkState {agent, terminalView, onPaired, false, false, std::nullopt};
        if (front >= 0) {
            m_state.front = Tool(front);
            m_state.frontBoxTabs = 2;
            m_state.inToolWindow = inToolWindow;
            m_state.backHistory = m_state.front == Tool::browser;
        }
        sessionViewMode::write(terminalView ? SessionViewMode::terminal : SessionViewMode::activity);
        const QString root = m_dir->path();

        // This computer: the walked session alone in its group, and a group with a waiting session.
        m_localSessions = QJsonArray {walkSession(QStringLiteral("mine"), agent, QStringLiteral("idle"), QStringLiteral("gm"), root),
                                      walkSession(QStringLiteral("mate"), QStringLiteral("claude"), QStringLiteral("idle"), QStringLiteral("gd"), root),
                                      walkSession(QStringLiteral("waits"), QStringLiteral("claude"), QStringLiteral("waiting"), QStringLiteral("gd"), root),
                                      walkSession(QStringLiteral("ended"), QStringLiteral("claude"), QStringLiteral("gone"), QStringLiteral("gd"), root)};
        m_running = std::make_unique<RunningApp>(root);
        QVERIFY(m_running->start(m_localSessions));
        // Ending a session is noted but left unanswered, so that the services keep it (each reset
        // answers the ends the walk ran, answerEnds).
        m_running->service()->standin().control("POST", QStringLiteral("/test/quiet"),
                                                QJsonObject {{QStringLiteral("types"), QJsonArray {QStringLiteral("session.kill")}}});

        // The paired computer, the other stand-in.
        m_farSessions = QJsonArray {walkSession(QStringLiteral("far-mine"), agent, QStringLiteral("idle"), QStringLiteral("fm"), root),
                                    walkSession(QStringLiteral("far-waits"), QStringLiteral("claude"), QStringLiteral("waiting"), QStringLiteral("fw"), root)};
        const QJsonObject farScript {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), kFar}, {QStringLiteral("name"), QStringLiteral("Studio")}}},
                                     {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
                                     {QStringLiteral("sessions"), [&] {
                                          QJsonArray listed;
                                          for (const QJsonValue &s : m_farSessions)
                                              listed.append(QJsonObject {{QStringLiteral("session"), s}});
                                          return listed;
                                      }()}};
        QVERIFY(QDir().mkpath(root + QStringLiteral("/far")));
        m_far = std::make_unique<Standin>(root + QStringLiteral("/far"));
        QVERIFY(m_far->start({QJsonDocument(farScript).toJson(QJsonDocument::Compact)}));
        m_far->control("POST", QStringLiteral("/test/quiet"), QJsonObject {{QStringLiteral("types"), QJsonArray {QStringLiteral("session.kill")}}});
        state()->computers()->addComputer(m_far->record(kFar, QStringLiteral("Studio")));
        QVERIFY(QTest::qWaitFor([&] { return farLink() && farLink()->isConnected() && farLink()->sessions().size() == 2; }, 20000));

        // What main() makes beside the application object: keep-awake, the dock's counts, the tray.
        m_keepAwake = std::make_unique<KeepAwake>(SettingsStore::standard());
        KeepAwake::setInstance(m_keepAwake.get());
        m_dock = std::make_unique<DockIntegration>();
        state()->shelfApp()->setDockTile([dock = QPointer<DockIntegration>(m_dock.get())](const DockCounts &counts) {
            if (dock)
                dock->show(counts);
        });
        m_tray = makeTrayMenu(state(), m_running->app());
        m_running->app()->commands()->rebuild();

        m_walk = std::make_unique<CommandWalk>(m_running.get());
        m_walk->start();
        m_walk->watch()->watchSignals(state()->browsers());
        m_walk->services.push_back({QStringLiteral("the paired computer"),
                                    [this] { return m_far->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray(); },
                                    [this] { m_far->control("POST", QStringLiteral("/test/forget")); }});

        window()->resize(1440, 900);
        m_appearance = m_running->app()->appearance();
        m_shelfOn = state()->shelfSettings()->isOn();
        m_state.debugBuild = state()->presentation().hasDebugFeatures;
        m_state.updateFeed = m_running->app()->hasUpdateController();
        m_selected = onPaired ? QStringLiteral("far-mine") : QStringLiteral("mine");
        resetState();
        QCOMPARE(state()->selection().selection(), std::optional<QString>(m_selected));
        QCOMPARE(sessionViewMode::read(), terminalView ? SessionViewMode::terminal : SessionViewMode::activity);
        QVERIFY2(showsTerminal() ? terminalHasKeyboard() : composerWithKeyboard() != nullptr,
                 "the selected session's terminal or composer has the keyboard");
        m_walk->learnNoise(1500);

        walkMenuBar();
        // The tray and the palette belong to the main window: with a tool window key they are
        // walked in the other rows.
        if (!inToolWindow) {
            walkTray();
            walkPalette();
        }
        walkKeys();
        checkFrames();
        judgeAll();
        if (qEnvironmentVariableIsSet("WALK_DUMP"))
            for (const auto &[key, found] : m_found)
                qInfo().noquote() << "DUMP" << key << (found.enabled ? "" : "[disabled]") << (found.current ? "[current]" : "") << found.effect.what() << found.problem;
        if (!m_heldByTerminal.isEmpty())
            qInfo() << "Keys a terminal with the keyboard keeps:" << m_heldByTerminal;
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("\n") + m_faults.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    PrivateBus system;
    PrivateBus session;
    // The system bus first: starting a bus names it the session bus of this process.
    if (!system.start(dir.filePath(QStringLiteral("system"))))
        return 1;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().toLatin1());
    if (!session.start(dir.filePath(QStringLiteral("session")), false))
        return 1;
    prepareApplicationProcess();
    QApplication app(argc, argv);
    TestCommandWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_command_walk.moc"
