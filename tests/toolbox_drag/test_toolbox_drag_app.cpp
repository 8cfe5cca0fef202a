// Tool tab drags on the real widgets of the running application against the stand-in service,
// with Qt Test mouse events: within a strip, into another box's strip, onto a page's split
// zones, onto another group's sidebar block (a browser tab moves, a plan tab is refused with
// its sentence and stays), to a spot with no zone (a new tool window there), and Escape. Each
// case checks the stored layout afterwards.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "../support/TestArtifacts.h"
#include "../support/ToolTabs.h"

#include "App/BrowserColumn.h"
#include "App/RootView.h"
#include "App/ScreenFrames.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "App/WorkspaceView.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Names the box that start() fills first in most cases, so the split case can ask the running drag
// which axis it has chosen for exactly that box.
const BoxRef mainBox {ToolPlace::main(), QStringLiteral("main")};

} // namespace

// A case calls start() to lay out the boxes, turns tabs and targets into window points with the
// small helpers, hands two points to pull(), and then compares layout() with the expected tabs.
// The application and its directory last for one case: init() makes the directory, start() the
// application, and cleanup() drops both.
class TestToolboxDragApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir because members are destroyed in reverse order, so the application goes
    // before the directory it was given.
    std::unique_ptr<RunningApp> m_running;

    // Usable only after start() has run in the current case, as m_running is null until then.
    Application *state() { return m_running->state(); }
    QWidget *window() { return m_running->window(); }
    // Returned by value, so each call is a snapshot. Call it again after a drag instead of keeping
    // an earlier result.
    ToolboxLayout layout(const QString &group) { return state()->browsers()->state(group).layout(); }

    // Starts the application with two groups, g (selected, its toolbox open) and h.
    void start(std::vector<ToolBox> boxes, std::optional<BoxAxis> axis = std::nullopt)
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("h"))}));
        window()->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        state()->browsers()->setLayout("g", [&](ToolboxLayout &l) {
            l.main = boxes;
            l.mainAxis = axis;
        });
        // The one tab in h has a name no case uses in g, so a tab that arrives there can be told
        // from the one already present.
        state()->browsers()->setLayout("h", [&](ToolboxLayout &l) { l.main = {box("main", {"browser:y"})}; });
        state()->browsers()->setOpen(true, "g");
        state()->selection().setSelection(QStringLiteral("a"));
        // The views appear some time after the selection, so this polls until there is one view
        // per box. The count says nothing about geometry, which the point helpers read from the
        // widgets, hence the fixed wait that follows.
        QTRY_VERIFY(toolbox() && toolbox()->boxViews().size() == boxes.size());
        QTest::qWait(100);
    }
    // Searches the widget tree afresh on each call and gives null while the root view or the
    // column is absent, which lets start() poll it.
    ToolboxView *toolbox()
    {
        auto *root = window()->findChild<RootView *>();
        BrowserColumn *column = root ? root->findChild<BrowserColumn *>() : nullptr;
        return column ? column->toolbox() : nullptr;
    }
    ToolboxTabs *strip(size_t box) { return toolbox()->boxViews().at(box)->strip(); }
    // Mouse events are sent to the top-level window, so each target has to be expressed in its
    // coordinates.
    QPoint inWindow(QWidget *w, QPointF at) { return w->mapTo(window(), at.toPoint()); }
    QPoint tabPoint(size_t box, const char *t)
    {
        // Takes a point 12 px from the tab's left edge at half its height. A tab with no view
        // gives a null point.
        ToolTabView *view = strip(box)->tabView(tab(t));
        return view ? inWindow(view, QPointF(12, static_cast<QWidget *>(view)->height() / 2.0)) : QPoint();
    }
    QPoint betweenTabs(size_t box, const char *left, const char *right)
    {
        const auto &mids = strip(box)->publishedMids();
        // Between two tabs the target is the mean of their middles: 60 and 180 give 120. With no
        // right neighbour it lies 40 px past the left tab's middle, so 60 gives 100.
        const qreal x = right ? (mids.at(left) + mids.at(right)) / 2 : mids.at(left) + 40;
        return inWindow(strip(box), QPointF(x, strip(box)->height() / 2.0));
    }
    // Takes fractions of the page, so the targets hold at any page size: 0.75 and 0.3 on a page of
    // 400 by 600 give the point 300, 180.
    QPoint inPage(size_t box, qreal fx, qreal fy)
    {
        QWidget *page = toolbox()->boxViews().at(box)->page();
        return inWindow(page, QPointF(fx * page->width(), fy * page->height()));
    }
    QPoint sidebarBlock(const QString &group)
    {
        // A group without a registered block yields an empty zone from value(), which the check
        // below turns into a null point.
        QWidget *block = state()->dropZones()->zones().value(ToolDropZones::Key::sidebarGroup(group)).view;
        return block ? inWindow(block, QPointF(block->width() / 2.0, block->height() / 2.0)) : QPoint();
    }

    // Presses on the point, pulls past the 4 px, moves to `to` and, unless told, releases.
    void pull(QPoint from, QPoint to, bool release = true)
    {
        // Events go to the native window rather than to a chosen widget, so Qt itself finds the
        // widget under the pointer, as it does for a real mouse.
        QWindow *w = window()->windowHandle();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, from + QPoint(8, 0));
        QTest::qWait(20);
        // The drag must already be running here, before the pointer travels on. With release set
        // to false the button stays down on return, and the caller has to send the release.
        QVERIFY(state()->toolbox()->toolDrag());
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::qWait(30);
        if (release) {
            QTest::mouseRelease(w, Qt::LeftButton, {}, to);
            QTest::qWait(30);
            QVERIFY(!state()->toolbox()->toolDrag());
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The standard settings are shared by the whole process, so values left by an earlier case
        // would otherwise reach the next one.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
    }
    void cleanup()
    {
        // Order matters: tool windows go while the application still exists, then the application,
        // then its directory. The colour scheme is reset last because its instance outlives the
        // case.
        deleteToolWindows();
        m_running.reset();
        m_dir.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    void withinAStrip()
    {
        start({box("main", {"browser:x1", "browser:x2", "browser:x3"})});
        pull(tabPoint(0, "browser:x1"), betweenTabs(0, "browser:x3", nullptr));
        QCOMPARE(texts(layout("g").main.front().tabs), QStringList({"browser:x2", "browser:x3", "browser:x1"}));
    }

    void intoAnotherBoxStrip()
    {
        start({box("main", {"browser:x1", "browser:x2"}), box("B", {"browser:x3", "browser:x4"})}, BoxAxis::row);
        pull(tabPoint(0, "browser:x2"), betweenTabs(1, "browser:x3", "browser:x4"));
        QCOMPARE(texts(layout("g").main[0].tabs), QStringList({"browser:x1"}));
        QCOMPARE(texts(layout("g").main[1].tabs), QStringList({"browser:x3", "browser:x2", "browser:x4"}));
    }

    void ontoThePageSplitZones_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("axis");
        // Each point lies in one zone only: 0.3 of the height is above the lowest 30 %, and 0.25
        // of the width is outside the right half. The axis travels as an int, which QFETCH handles
        // without registering a type.
        QTest::newRow("right half") << QPointF(0.75, 0.3) << int(BoxAxis::row);
        QTest::newRow("lowest 30 %") << QPointF(0.25, 0.85) << int(BoxAxis::column);
    }
    void ontoThePageSplitZones()
    {
        QFETCH(QPointF, at);
        QFETCH(int, axis);
        start({box("main", {"browser:x1", "browser:x2"})});
        // The button is held so that the chosen axis and the page highlight can be checked before
        // the drop changes the layout.
        pull(tabPoint(0, "browser:x2"), inPage(0, at.x(), at.y()), false);
        QCOMPARE(state()->toolbox()->toolDrag()->splitAxis(mainBox, "g"), std::optional(BoxAxis(axis)));
        QTRY_COMPARE(toolbox()->boxViews()[0]->highlight()->axis().has_value(), true);
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, inPage(0, at.x(), at.y()));
        QTRY_VERIFY(!state()->toolbox()->toolDrag());
        const ToolboxLayout l = layout("g");
        QCOMPARE(l.main.size(), size_t(2));
        QCOMPARE(l.mainAxis, std::optional(BoxAxis(axis)));
        QCOMPARE(texts(l.main[0].tabs), QStringList({"browser:x1"}));
        QCOMPARE(texts(l.main[1].tabs), QStringList({"browser:x2"}));
    }

    void ontoAnotherGroupsSidebarBlock()
    {
        start({box("main", {"browser:x1", "plan:a", "browser:x2"})});
        // A plan stays: refused with its sentence.
        pull(tabPoint(0, "plan:a"), sidebarBlock("h"), false);
        QVERIFY(state()->toolbox()->toolDrag());
        QCOMPARE(state()->toolbox()->toolDrag()->overGroup, std::optional<QString>("h"));
        QCOMPARE(state()->toolbox()->toolDrag()->refused, std::optional<QString>("A plan stays with its session's group."));
        QVERIFY(state()->toolbox()->dragGhost() && state()->toolbox()->dragGhost()->refused());
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, sidebarBlock("h"));
        QTRY_VERIFY(!state()->toolbox()->toolDrag());
        // The sentence seen during the drag has to remain as the move problem after the drop,
        // while both groups keep their tabs.
        QCOMPARE(state()->toolbox()->toolMoveProblem(), std::optional<QString>("A plan stays with its session's group."));
        QCOMPARE(texts(layout("g").allTabs()), QStringList({"browser:x1", "plan:a", "browser:x2"}));
        QCOMPARE(texts(layout("h").allTabs()), QStringList({"browser:y"}));
        // A browser tab goes to the end of that group's active box.
        state()->toolbox()->setToolMoveProblem(std::nullopt);
        // The second drag starts only when the strip shows the tab and accepts clicks again after
        // the first one.
        QTRY_VERIFY(strip(0)->tabView(tab("browser:x2")) && strip(0)->mayClick());
        pull(tabPoint(0, "browser:x2"), sidebarBlock("h"));
        QVERIFY(!state()->toolbox()->toolMoveProblem());
        QCOMPARE(texts(layout("g").allTabs()), QStringList({"browser:x1", "plan:a"}));
        QCOMPARE(layout("h").allTabs().size(), size_t(2));
        QCOMPARE(layout("h").allTabs().front(), tab("browser:y"));
        // Only the count, the first tab and the kind of the last are compared, so the case does
        // not depend on the moved tab's text in h.
        QCOMPARE(layout("h").allTabs().back().tool, Tool::browser);
    }

    void toASpotWithNoZone()
    {
        start({box("main", {"browser:x1", "browser:x2"})});
        // Past the main window's right edge, where no window is.
        const QPoint outside(window()->width() + 200, 300);
        // The global point is taken before the drag, since the new window's stored top left corner
        // must equal the spot of the release.
        const QPoint global = window()->mapToGlobal(outside);
        pull(tabPoint(0, "browser:x2"), outside);
        const ToolboxLayout l = layout("g");
        QCOMPARE(texts(l.mainTabs()), QStringList({"browser:x1"}));
        QCOMPARE(l.windows.size(), size_t(1));
        QCOMPARE(texts(l.windows.front().boxes.front().tabs), QStringList({"browser:x2"}));
        const auto frame = screenFrames::fromStored(*l.windows.front().frame);
        QVERIFY(frame);
        QCOMPARE(frame->topLeft(), global);
        // The new tool window opened.
        QTRY_VERIFY(state()->toolbox()->toolWindows.count(l.windows.front().id) && state()->toolbox()->toolWindows[l.windows.front().id]);
        QTRY_VERIFY(state()->toolbox()->toolWindows[l.windows.front().id]->isVisible());
    }

    void escapeCancels()
    {
        start({box("main", {"browser:x1", "browser:x2"})});
        // This point is over the page's right half, where a release would split the box. The
        // unchanged layout at the end therefore shows that the later release had no effect.
        pull(tabPoint(0, "browser:x2"), inPage(0, 0.8, 0.5), false);
        QVERIFY(state()->toolbox()->dragGhost() && state()->toolbox()->dragGhost()->panel()->isVisible());
        QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
        QVERIFY(!state()->toolbox()->toolDrag());
        QVERIFY(!state()->toolbox()->dragGhost());
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, inPage(0, 0.8, 0.5));
        QTest::qWait(30);
        QCOMPARE(layout("g").main.size(), size_t(1));
        QCOMPARE(texts(layout("g").allTabs()), QStringList({"browser:x1", "browser:x2"}));
    }

    // The ghost in both appearances: over a strip (head only, blue) and refused over a page
    // (head and page, gold).
    void ghostScreenshots()
    {
        // Builds the ghosts directly, without start(), so state() and window() must not be used in
        // this case.
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString look = scheme == ui::ColorScheme::light ? "light" : "dark";
            ToolDragGhost plain(QStringLiteral("localhost:5173 \u00B7 Dashboard"), Tool::browser);
            plain.move(QPointF(100, 100), false, false);
            QTest::qWait(300);
            saveArtifact(plain.panel(), "tool-drag-ghost-strip-" + look);
            ToolDragGhost refused(QStringLiteral("Plan: a long title that stays on one line inside the ghost"), Tool::plan);
            refused.move(QPointF(100, 100), true, true);
            QTest::qWait(50);
            const QImage shot = refused.panel()->grab().toImage();
            // The page shows below the head.
            QVERIFY(shot.pixelColor(130, 130).alpha() > 0);
            saveArtifact(refused.panel(), "tool-drag-ghost-refused-" + look);
        }
    }
};

int main(int argc, char *argv[])
{
    // The offscreen screen is 800 by 800 unless told, and a point off every screen hits no
    // window: a screen that holds the main window and room beside it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVEL_LARGE_SCREEN);
    // Qt reads the platform variable while this object is built, so it has to be set beforehand.
    QApplication app(argc, argv);
    TestToolboxDragApp test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_toolbox_drag_app.moc"
