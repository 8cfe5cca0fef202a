// The application state's toolbox operations against the stand-in service: the toolbox a
// person built comes back the same after a restart, a tab moves to another group (or is held
// back with its sentence), closing the last main tab gives up the toolbox's focus, and the
// Toolbox menu's items that the model carries out do what they say.

#include "../shell/RunningApp.h"
#include "Features/Canvas/Model/Canvas.h"
#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"

#include "ShownTabs.h"
#include "LayoutNotation.h"
#include "SketchpadTool.h"
#include "App/AppToolboxContext.h"
#include "App/Menus.h"
#include "App/ToolboxController.h"
#include "App/ToolWindow.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

ToolTab tab(const char *text)
{
    return tabNamed(QString::fromLatin1(text));
}

// The tool rows the main window's sidebar lists for a group, once they are there.
QStringList sidebarTabs(RunningApp &running, const QString &group)
{
    SidebarView *view = running.window()->findChild<SidebarView *>();
    if (!view)
        return {};
    QStringList out;
    for (SidebarToolRow *row : view->toolRows(group))
        out << row->tab().text();
    return out;
}

ToolTabView *tabView(ToolboxView *toolbox, const ToolTab &tab)
{
    for (ToolBoxView *box : toolbox->boxViews())
        for (ToolTabView *t : box->strip()->tabViews())
            if (t->tab() == tab)
                return t;
    return nullptr;
}

// The stored toolboxes of every group, as the store wrote them.
QJsonObject storedToolboxes()
{
    const QVariant stored = settings::groupBrowsers.value();
    const QByteArray bytes = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    return QJsonDocument::fromJson(bytes).object();
}

QJsonArray groupSessions()
{
    return {standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1")),
            standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g1")),
            standinSession(QStringLiteral("c"), QStringLiteral("idle"), QStringLiteral("g2")),
            standinSession(QStringLiteral("d"), QStringLiteral("gone"), QStringLiteral("g3"))};
}

// With the shell sessions of the terminal tab and its split, which the service lists live: a
// terminal whose sessions it no longer lists is closed by the reconcile.
QJsonArray groupSessionsWithTerminals()
{
    QJsonArray sessions = groupSessions();
    sessions.append(standinSession(QStringLiteral("t1"), QStringLiteral("idle"), QStringLiteral("g1")));
    sessions.append(standinSession(QStringLiteral("t2"), QStringLiteral("idle"), QStringLiteral("g1")));
    return sessions;
}

} // namespace

class TestToolboxApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }
    void cleanup() { m_dir.reset(); }

    // A toolbox with two main boxes, a tool window with its frame, view settings and terminal
    // splits: the application started again against the service shows the same toolbox.
    void restartShowsTheSameToolbox()
    {
        std::map<QString, ToolboxStore::State> built;
        QStringList shown;
        {
            RunningApp running(m_dir->path());
            QVERIFY(running.start(groupSessionsWithTerminals()));
            Application *state = running.state();
            ToolboxStore *store = state->browsers();
            state->selection().setSelection(QStringLiteral("a"));
            const ToolTab browser = state->toolbox()->newBrowser(QStringLiteral("g1"), std::nullopt, QUrl(QStringLiteral("https://docs.example.org/")));
            store->show(tab("plan:a"), QStringLiteral("g1"));
            store->show(tab("terminal:t1"), QStringLiteral("g1"));
            store->drop(tab("plan:a"), ToolDropTarget::split(BoxRef {ToolPlace::main(), QStringLiteral("main")}, BoxAxis::row),
                        QStringLiteral("g1"), QString());
            store->dropMoved(tab("terminal:t1"), ToolDropTarget::newWindow(200, 900), QStringLiteral("g1"), QStringLiteral("W1"));
            // On the test platform's 800 by 800 screen: the window opens again there at the start.
            store->setFrame(QRectF(50, 40, 700, 500), QStringLiteral("W1"), QStringLiteral("g1"));
            store->addSplit(QStringLiteral("t2"), QStringLiteral("t1"), std::nullopt, QStringLiteral("g1"));
            store->setScheme(BrowserScheme::dark, browser.id, QStringLiteral("g1"));
            store->setWidth(480, QStringLiteral("g1"));
            store->show(tab("changes:c"), QStringLiteral("g2"));
            built = store->states();
            const ToolboxLayout layout = store->state(QStringLiteral("g1")).layout();
            QCOMPARE(layout.main.size(), size_t(2));
            QCOMPARE(layout.windows.size(), size_t(1));
            QVERIFY(state->toolbox()->isMainToolboxOpen());
            QTRY_COMPARE(sidebarTabs(running, QStringLiteral("g1")), tabTexts(layout.allTabs()));
            shown = sidebarTabs(running, QStringLiteral("g1"));
        }
        {
            RunningApp again(m_dir->path());
            QVERIFY(again.start(groupSessionsWithTerminals()));
            ToolboxStore *store = again.state()->browsers();
            QVERIFY(store->states() == built);
            const std::vector<ToolWindowRef> windows {{QStringLiteral("g1"), QStringLiteral("W1")}};
            QCOMPARE(store->allToolWindows(), windows);
            const ToolboxLayout layout = store->state(QStringLiteral("g1")).layout();
            QCOMPARE(layout.windows.front().frame, std::optional(std::vector<double> {50, 40, 700, 500}));
            QCOMPARE(store->terminalSplits(tab("terminal:t1"), QStringLiteral("g1")), QStringList({"t2"}));
            again.state()->selection().setSelection(QStringLiteral("a"));
            QVERIFY(again.state()->toolbox()->isMainToolboxOpen());
            QCOMPARE(again.state()->toolbox()->frontToolTab()->tab, tab("plan:a"));
            QTRY_COMPARE(sidebarTabs(again, QStringLiteral("g1")), shown);
            QCOMPARE(sidebarTabs(again, QStringLiteral("g2")), QStringList({"changes:c"}));
            // The stored tool window opened again with the application.
            QVERIFY(again.state()->toolbox()->toolWindows.count(QStringLiteral("W1")));
        }
        // It went with the state it showed: none is left to paint from a state that is gone.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ToolWindow *>(w));
    }

    // Moving a tab to another group: a browser goes last into the target's active main box;
    // a plan is held back with its sentence; a canvas takes its folder with it.
    void movingToAnotherGroup()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(groupSessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        const QString root = m_dir->filePath(QStringLiteral("canvases"));
        store->setCanvasFolder(root, QStringLiteral("g1"));
        store->setCanvasFolder(m_dir->filePath(QStringLiteral("other")), QStringLiteral("g2"));
        for (const char *t : {"browser:x", "plan:a"})
            store->show(tab(t), QStringLiteral("g1"));
        const auto canvas = state->canvases()->addCanvas(QStringLiteral("g1"));
        QVERIFY(canvas);
        QCOMPARE(*canvas, tab("canvas:canvas-1"));
        QVERIFY(QDir(root + QStringLiteral("/g1/canvas-1")).exists());
        QFile board(root + QStringLiteral("/g1/canvas-1/Home.html"));
        QVERIFY(board.open(QIODevice::WriteOnly));
        board.write("<p>home</p>");
        board.close();
        store->setCanvasZoom(1.5, canvas->id, QStringLiteral("g1"));
        store->show(tab("plan:c"), QStringLiteral("g2"));

        QVERIFY(state->toolbox()->moveTool(tab("browser:x"), QStringLiteral("g1"), QStringLiteral("g2")));
        QCOMPARE(tabTexts(store->state(QStringLiteral("g2")).layout().mainTabs()), QStringList({"plan:c", "browser:x"}));
        QCOMPARE(store->state(QStringLiteral("g2")).layout().activeTab(), std::optional(tab("browser:x")));

        QVERIFY(!state->toolbox()->moveTool(tab("plan:a"), QStringLiteral("g1"), QStringLiteral("g2")));
        QCOMPARE(state->toolbox()->toolMoveProblem(), std::optional<QString>("A plan stays with its session's group."));
        QVERIFY(!state->toolbox()->moveTool(tab("browser"), QStringLiteral("g1"), QStringLiteral("g1")));

        QVERIFY(state->toolbox()->moveTool(*canvas, QStringLiteral("g1"), QStringLiteral("g2")));
        QVERIFY(!QDir(root + QStringLiteral("/g1/canvas-1")).exists());
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("other/g2/canvas-1/Home.html"))));
        QCOMPARE(store->canvasZoom(canvas->id, QStringLiteral("g2")), std::optional(1.5));
        QCOMPARE(tabTexts(store->state(QStringLiteral("g1")).layout().allTabs()), QStringList({"plan:a"}));

        // The canvas no tab shows any more is among g1's closed canvases once it is back on disk.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/g1/canvas-4")));
        auto closed = state->canvases()->closedCanvases(QStringLiteral("g1"));
        QCOMPARE(closed.size(), size_t(1));
        QCOMPARE(closed.front().tab, tab("canvas:canvas-4"));
        QCOMPARE(closed.front().name, QStringLiteral("Canvas 4"));
        // With boards it goes by the name its tab showed: its first board's title.
        for (const QString &file : {QStringLiteral("R1 Home.html"), QStringLiteral("R2 Cart.html")}) {
            QFile page(root + QStringLiteral("/g1/canvas-4/") + file);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write("<html><head><title>Storefront</title></head><body></body></html>");
        }
        closed = state->canvases()->closedCanvases(QStringLiteral("g1"));
        QCOMPARE(closed.size(), size_t(1));
        QCOMPARE(closed.front().name, QStringLiteral("Storefront"));
        QCOMPARE(closed.front().boards, 2);
        QCOMPARE(closed.front().name, Canvas::displayName(QStringLiteral("canvas-4"), root + QStringLiteral("/g1/canvas-4"),
                                                          Canvas::boards(root + QStringLiteral("/g1/canvas-4"))));

        // The groups a tab may move to: the shown computer's others with a member not gone.
        const auto groups = state->toolbox()->toolMoveGroups(QStringLiteral("g1"));
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups.front().id, QStringLiteral("g2"));
    }

    // Closing the selected group's last main tab while no tool window is key: the toolbox leaves
    // full screen and gives up the keyboard, and design mode ends for the group.
    void closingTheLastTab()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(groupSessions()));
        Application *state = running.state();
        state->selection().setSelection(QStringLiteral("a"));
        const ToolTab browser = state->toolbox()->newBrowser(QStringLiteral("g1"));
        QVERIFY(state->presentation().isBrowserFocused());
        state->presentation().setBrowserFullScreen(true);
        state->selection().setDesignGroup(QStringLiteral("g1"));
        state->livePages().add(QStringLiteral("g1"), browser, new QObject(state));
        state->toolbox()->closeTab(browser, QStringLiteral("g1"));
        QVERIFY(!state->presentation().isBrowserFullScreen());
        QVERIFY(!state->presentation().isBrowserFocused());
        QVERIFY(!state->selection().designGroup());
        QVERIFY(!state->livePages().page(LivePages::Key::of(QStringLiteral("g1"), browser)));
        QVERIFY(!state->browsers()->state(QStringLiteral("g1")).isOpen);
    }

    // The Toolbox menu items the model carries out, once the toolbox is on screen.
    void toolboxMenu()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(groupSessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        state->selection().setSelection(QStringLiteral("a"));
        QVERIFY(!state->toolbox()->isMainToolboxOpen());
        running.menuItem(QStringLiteral("Show Toolbox"))->trigger();
        QVERIFY(state->toolbox()->isMainToolboxOpen());
        QCOMPARE(tabTexts(store->state(QStringLiteral("g1")).layout().mainTabs()), QStringList({"browser"}));
        running.menuItem(QStringLiteral("New Browser Tab"))->trigger();
        QCOMPARE(store->state(QStringLiteral("g1")).layout().mainTabs().size(), size_t(2));
        const ToolTab added = state->toolbox()->frontToolTab()->tab;
        QVERIFY(added.id);
        QVERIFY(!running.menuItem(QStringLiteral("Move Tab Right"))->isEnabled());
        QVERIFY(running.menuItem(QStringLiteral("Move Tab Left"))->isEnabled());
        running.menuItem(QStringLiteral("Move Tab Left"))->trigger();
        QCOMPARE(tabTexts(store->state(QStringLiteral("g1")).layout().mainTabs()), QStringList({added.text(), "browser"}));
        running.menuItem(QStringLiteral("Show Next Tool"))->trigger();
        QCOMPARE(state->toolbox()->frontToolTab()->tab, tab("browser"));
        running.menuItem(QStringLiteral("Show Previous Tool"))->trigger();
        QCOMPARE(state->toolbox()->frontToolTab()->tab, added);
        QVERIFY(!running.menuItem(QStringLiteral("Merge All Toolbox Windows"))->isEnabled());
        store->drop(tab("browser"), ToolDropTarget::newWindow(100, 900), QStringLiteral("g1"), QStringLiteral("W"));
        QVERIFY(running.menuItem(QStringLiteral("Merge All Toolbox Windows"))->isEnabled());
        running.menuItem(QStringLiteral("Merge All Toolbox Windows"))->trigger();
        QVERIFY(store->state(QStringLiteral("g1")).layout().windows.empty());
        QCOMPARE(store->state(QStringLiteral("g1")).layout().mainTabs().size(), size_t(2));
        // The Close command closes the focused front tab.
        QVERIFY(state->presentation().isBrowserFocused());
        const ToolTab front = state->toolbox()->frontToolTab()->tab;
        running.app()->commands()->rebuild();
        QAction *close = nullptr;
        for (QAction *a : running.app()->commands()->fileMenu()->actions())
            if (a->text() == QLatin1String("Close Browser"))
                close = a;
        QVERIFY(close && close->isEnabled());
        close->trigger();
        QVERIFY(!store->state(QStringLiteral("g1")).layout().ref(front));
        running.menuItem(QStringLiteral("Hide Toolbox"))->trigger();
        QVERIFY(!state->toolbox()->isMainToolboxOpen());
    }
    // A stored toolbox written by hand holds tabs of a kind no build registers beside tabs of
    // known kinds: the known ones show in the toolbox and the sidebar, and the unknown ones are
    // written back where they were once the person changes the toolbox.
    void unknownStoredKindIsKept()
    {
        QFile file(QStringLiteral(QUORVEL_STORED_UNKNOWN_KIND));
        QVERIFY(file.open(QIODevice::ReadOnly));
        settings::groupBrowsers.set(file.readAll());
        RunningApp running(m_dir->path());
        QVERIFY(running.start(groupSessions()));
        Application *state = running.state();
        state->selection().setSelection(QStringLiteral("a"));
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = running.window()->findChild<ToolboxView *>()) && toolbox->isVisible());
        QTRY_COMPARE(shownTabs(toolbox), QStringList({"browser:x", "plan:a"}));
        QTRY_COMPARE(sidebarTabs(running, QStringLiteral("g1")), QStringList({"browser:x", "plan:a"}));
        QCOMPARE(sidebarTabs(running, QStringLiteral("g2")), QStringList({"changes:c"}));

        // The person brings the plan forward: the toolbox is stored again.
        ToolTabView *plan = tabView(toolbox, tab("plan:a"));
        QVERIFY(plan);
        QTest::mouseClick(plan, Qt::LeftButton, {}, plan->rect().center());
        QTRY_COMPARE(state->toolbox()->frontToolTab()->tab, tab("plan:a"));
        QJsonObject stored;
        QTRY_VERIFY((stored = storedToolboxes())[QStringLiteral("g1")].toObject()[QStringLiteral("front")] == QStringLiteral("plan:a"));
        const QJsonObject first = stored[QStringLiteral("g1")].toObject();
        QCOMPARE(first[QStringLiteral("tools")].toArray(), (QJsonArray {"browser:x", "whiteboard:w1", "plan:a"}));
        // The group nobody touched is written back as it was read.
        const QJsonObject other = stored[QStringLiteral("g2")].toObject();
        QCOMPARE(other[QStringLiteral("tools")].toArray(), (QJsonArray {"whiteboard", "changes:c"}));
        QCOMPARE(other[QStringLiteral("front")].toString(), QStringLiteral("whiteboard"));
    }

    // A kind a feature brings is registered once and its pane maker handed to the toolbox with
    // one line: its tab shows in the assembled toolbox under the kind's title, with its pane,
    // and it is stored by the kind's name.
    void aRegisteredKindShowsItsTab()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(groupSessions()));
        Application *state = running.state();
        addSketchpad(running.app()->hosts().toolbox->toolMakers());
        state->selection().setSelection(QStringLiteral("a"));
        const ToolTab pad {sketchpadTool(), QStringLiteral("p1")};
        QCOMPARE(pad.text(), QStringLiteral("sketchpad:p1"));
        QCOMPARE(ToolTab::fromText(QStringLiteral("sketchpad:p1")), std::optional(pad));
        state->browsers()->show(tab("plan:a"), QStringLiteral("g1"));
        state->browsers()->show(pad, QStringLiteral("g1"));
        state->browsers()->setOpen(true, QStringLiteral("g1"));
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = running.window()->findChild<ToolboxView *>()) && toolbox->isVisible());
        QTRY_COMPARE(shownTabs(toolbox), QStringList({"plan:a", "sketchpad:p1"}));
        ToolTabView *view = tabView(toolbox, pad);
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->content().title, QStringLiteral("Sketchpad"));
        QVERIFY(toolbox->rect().contains(QRect(view->mapTo(toolbox, QPoint(0, 0)), view->size())));
        // Its pane is the one its maker made, in sight inside the toolbox.
        QLabel *pane = nullptr;
        QTRY_VERIFY((pane = toolbox->findChild<QLabel *>(QStringLiteral("SketchpadPane"))) && pane->isVisible());
        QCOMPARE(pane->text(), QStringLiteral("Sketchpad p1"));
        QVERIFY(pane->width() > 0 && pane->height() > 0);
        QVERIFY(toolbox->rect().intersects(QRect(pane->mapTo(toolbox, QPoint(0, 0)), pane->size())));
        QTRY_COMPARE(sidebarTabs(running, QStringLiteral("g1")), QStringList({"plan:a", "sketchpad:p1"}));
        // The person goes to the plan and back by the tabs; the kind's pane comes back with it.
        ToolTabView *plan = tabView(toolbox, tab("plan:a"));
        QVERIFY(plan);
        QTest::mouseClick(plan, Qt::LeftButton, {}, plan->rect().center());
        QTRY_COMPARE(state->toolbox()->frontToolTab()->tab, tab("plan:a"));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        QTRY_COMPARE(state->toolbox()->frontToolTab()->tab, pad);
        QTRY_VERIFY((pane = toolbox->findChild<QLabel *>(QStringLiteral("SketchpadPane"))) && pane->isVisible());
    }
};

QTEST_MAIN(TestToolboxApp)
#include "test_toolbox_app.moc"
