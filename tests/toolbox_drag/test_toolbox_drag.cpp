// The tool tab drag on its own: the drag record's queries, the insertion rule, the registry's
// hit test over real widgets, the press that tells a click from a drag, the ghost, and the
// application state's recomputation, drop and refusal with zones of plain widgets.

#include "../support/ToolTabs.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/ScreenFrames.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Drag/TabPress.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolDrag.h"

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// mainBox and windowBox share the box id "main" and differ only in their place, so a comparison by
// id alone would mix them up. queries() relies on this pair.
const BoxRef mainBox {ToolPlace::main(), QStringLiteral("main")};
const BoxRef sideBox {ToolPlace::main(), QStringLiteral("B")};
const BoxRef windowBox {ToolPlace::inWindow(QStringLiteral("W")), QStringLiteral("main")};

// A drag that starts in mainBox and has no target, group under the pointer or refusal yet; a test
// fills in what it needs. The text names tool and id, as in "plan:p".
ToolDrag dragOf(const char *tabText, const QString &group = QStringLiteral("g1"))
{
    const ToolTab t = tab(tabText);
    return ToolDrag {group, ToolDragPayload::ofTab(t), mainBox, QStringLiteral("Tab"), t.tool, {}, {}, {}, {}};
}

// A page holding its strip, in a window of their own.
struct StripInPage {
    // The window owns the page and the page owns the strip, so both go with the window. A test may
    // also delete the page earlier: Qt then takes it out of its parent, and the strip goes with
    // it.
    QWidget window;
    QWidget *page;
    QWidget *strip;

    // The strip is a child of the page and both begin at the window's corner, so the point (50,
    // 10) lies in both and (50, 100) in the page alone. That overlap is what the hit test has to
    // decide.
    StripInPage()
    {
        window.setGeometry(100, 100, 300, 300);
        page = new QWidget(&window);
        page->setGeometry(0, 0, 300, 300);
        strip = new QWidget(page);
        strip->setGeometry(0, 0, 300, 30);
        // Showing the window shows the children made before it, and a zone counts only while its
        // widget is visible.
        window.show();
    }
};

// A window with a strip over a page, registered as one box's zones.
struct BoxWindow {
    // Here strip and page are siblings that do not overlap: the strip takes the upper 30 px and
    // the page the 300 px below.
    QWidget window;
    QWidget *strip;
    QWidget *page;

    // Placed at (100, 100) by default, the strip covers the global rows from y = 100 and the page
    // those from y = 130. The registry is given the widgets but does not own them.
    BoxWindow(ToolDropZones *zones, const QString &group, const BoxRef &ref, QPoint at = {100, 100})
    {
        window.setGeometry(QRect(at, QSize(400, 330)));
        strip = new QWidget(&window);
        strip->setGeometry(0, 0, 400, 30);
        page = new QWidget(&window);
        page->setGeometry(0, 30, 400, 300);
        window.show();
        zones->registerZone(strip, ToolDropZones::Key::strip(group, ref));
        zones->registerZone(page, ToolDropZones::Key::page(group, ref));
    }
    // A point in the page, as fractions of its width and height.
    QPointF inPage(qreal fx, qreal fy) const { return page->mapToGlobal(QPointF(fx * 400, fy * 300)); }
    // Takes pixels, where inPage takes fractions; 15 is half the strip's height. At the default
    // place inStrip(230) is the global point (330, 115).
    QPointF inStrip(qreal x) const { return strip->mapToGlobal(QPointF(x, 15)); }
};

} // namespace

// Each test function has its own application, hosts and temporary folder. Most of the drag tests
// register plain widgets as zones and drive the controller by start, move and end, so no real tab
// strip is needed.
class TestToolboxDrag : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The hosts keep a pointer to the application, so they are declared after it and are destroyed
    // before it.
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;

    ToolboxStore *store() { return m_app->browsers(); }
    ToolboxLayout layout(const QString &group) { return store()->state(group).layout(); }
    // Replaces the boxes of the main place directly in the store, past the controller and its
    // rules, and leaves the group's tool windows as they were. The axis stays empty for a single
    // box, which has nothing to be arranged along.
    void setBoxes(const QString &group, std::vector<ToolBox> boxes, std::optional<BoxAxis> axis = std::nullopt)
    {
        store()->setLayout(group, [&](ToolboxLayout &l) {
            l.main = boxes;
            l.mainAxis = axis;
        });
    }

    // The tool windows open now, by the refs they show.
    std::vector<ToolWindowRef> openedWindows() const
    {
        // An entry may outlive its widget or hold one of another kind. The cast gives null for
        // both, so they are skipped, and so are windows that exist but are hidden.
        std::vector<ToolWindowRef> out;
        for (const auto &[id, widget] : m_app->toolbox()->toolWindows)
            if (auto *window = qobject_cast<ToolWindow *>(widget.data()); window && window->isVisible())
                out.push_back(window->ref());
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // These settings belong to the process and not to the temporary folder, so they are
        // emptied by hand before the application can read them.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path();
        environment.underTest = true;
        m_app = std::make_unique<Application>(environment);
        m_hosts = std::make_unique<AppHosts>(m_app.get());
    }
    void cleanup()
    {
        // The reverse of the order in init: the hosts point to the application, and the
        // application works in the folder.
        m_hosts.reset();
        m_app.reset();
        m_dir.reset();
    }

    // ---- the record and its rules ---------------------------------------------------------------

    void queries_data()
    {
        QTest::addColumn<int>("target"); // 0 none, 1 strip at 2 on main, 2 split column beside main, 3 window
        QTest::addColumn<QString>("targetGroup");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("over");
        QTest::addColumn<int>("stripIndex"); // -1 none
        QTest::addColumn<int>("splitAxis");  // -1 none, else the BoxAxis
        QTest::addColumn<bool>("isRefused");
        QTest::newRow("strip here") << 1 << "g1" << false << false << 2 << -1 << false;
        // The test asks for g1 in every row, so a target in g2 gives no index although the box ref
        // is the same.
        QTest::newRow("strip of another group") << 1 << "g2" << false << false << -1 << -1 << false;
        // A refusal swaps the answers: the strip index disappears and isRefused becomes true for
        // the box that is the target.
        QTest::newRow("strip, refused") << 1 << "g1" << true << false << -1 << -1 << true;
        QTest::newRow("strip, over a sidebar group") << 1 << "g1" << false << true << -1 << -1 << false;
        // Once a group in the sidebar is under the pointer the target box answers nothing, not
        // even that it refuses.
        QTest::newRow("refused over a sidebar group") << 1 << "g1" << true << true << -1 << -1 << false;
        QTest::newRow("split here") << 2 << "g1" << false << false << -1 << int(BoxAxis::column) << false;
        QTest::newRow("split, refused") << 2 << "g1" << true << false << -1 << -1 << true;
        QTest::newRow("new window") << 3 << "g1" << false << false << -1 << -1 << false;
        // A new window has no box as its target, so there is none that could report the refusal.
        QTest::newRow("new window, refused") << 3 << "g1" << true << false << -1 << -1 << false;
        QTest::newRow("no target") << 0 << "g1" << true << false << -1 << -1 << false;
    }
    // Builds the record by hand, without controller or widgets, and asks it the three questions
    // for mainBox in g1.
    void queries()
    {
        QFETCH(int, target);
        QFETCH(QString, targetGroup);
        QFETCH(bool, refused);
        QFETCH(bool, over);
        QFETCH(int, stripIndex);
        QFETCH(int, splitAxis);
        QFETCH(bool, isRefused);
        ToolDrag d = dragOf("plan:p");
        // Target 0 matches none of the branches and leaves the target empty, while the target
        // group is still set below.
        if (target == 1)
            d.target = ToolDropTarget::strip(mainBox, 2);
        else if (target == 2)
            d.target = ToolDropTarget::split(mainBox, BoxAxis::column);
        else if (target == 3)
            d.target = ToolDropTarget::newWindow(10, 20);
        d.targetGroup = targetGroup;
        if (refused)
            d.refused = QStringLiteral("A plan stays with its session's group.");
        if (over)
            d.overGroup = targetGroup;
        const auto index = d.stripIndex(mainBox, "g1");
        // An empty optional is turned into -1, so that one integer column can hold both an index
        // and "no answer".
        QCOMPARE(index ? int(*index) : -1, stripIndex);
        const auto axis = d.splitAxis(mainBox, "g1");
        QCOMPARE(axis ? int(*axis) : -1, splitAxis);
        QCOMPARE(d.isRefused(mainBox, "g1"), isRefused);
        // Another box, or the same box id in a tool window, answers nothing.
        QVERIFY(!d.stripIndex(sideBox, "g1") && !d.splitAxis(sideBox, "g1") && !d.isRefused(sideBox, "g1"));
        QVERIFY(!d.stripIndex(windowBox, "g1") && !d.isRefused(windowBox, "g1"));
    }

    // Payloads made separately are equal by value. An address differs from a tab even where both
    // concern the browser tool.
    void payloads()
    {
        QCOMPARE(ToolDragPayload::ofTab(tab("browser:a")), ToolDragPayload::ofTab(tab("browser:a")));
        QVERIFY(!(ToolDragPayload::ofTab(tab("browser:a")) == ToolDragPayload::ofTab(tab("browser:b"))));
        QCOMPARE(ToolDragPayload::ofAddress(QUrl("https://a.test/")), ToolDragPayload::ofAddress(QUrl("https://a.test/")));
        QVERIFY(!(ToolDragPayload::ofAddress(QUrl("https://a.test/")) == ToolDragPayload::ofTab(tab("browser"))));
    }

    // The index is the number of centres strictly left of x. For centres 40, 120 and 200, x = 130
    // has two to its left and gives 2. At x = 200 the last centre is not counted and the result is
    // still 2, while 250 gives 3. Without tabs the index is 0.
    void insertion_data()
    {
        QTest::addColumn<std::vector<qreal>>("mids");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qsizetype>("index");
        const std::vector<qreal> three {40, 120, 200};
        QTest::newRow("before all") << three << qreal(10) << qsizetype(0);
        QTest::newRow("between") << three << qreal(130) << qsizetype(2);
        QTest::newRow("on a centre") << three << qreal(200) << qsizetype(2);
        QTest::newRow("after all") << three << qreal(250) << qsizetype(3);
        QTest::newRow("empty") << std::vector<qreal> {} << qreal(50) << qsizetype(0);
    }
    void insertion()
    {
        QFETCH(std::vector<qreal>, mids);
        QFETCH(qreal, x);
        QFETCH(qsizetype, index);
        QCOMPARE(insertionIndex(mids, x), index);
    }

    // ---- stored frames ------------------------------------------------------------------------

    // The offscreen screen is 800 by 800: stored numbers count up from its bottom edge.
    void storedFrames_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<std::vector<double>>("stored");
        // The stored y is the distance from the screen's bottom edge to the frame's bottom edge:
        // 800 - (0 + 560) = 240. The next row gives 800 - (50 + 200) = 550.
        QTest::newRow("top left") << QRect(0, 0, 720, 560) << std::vector<double> {0, 240, 720, 560};
        QTest::newRow("inside") << QRect(100, 50, 300, 200) << std::vector<double> {100, 550, 300, 200};
        // A frame that ends at 1000 on a screen 800 high is stored with 800 - 1000 = -200;
        // negative numbers are kept as they are and convert back.
        QTest::newRow("below the screen") << QRect(10, 900, 100, 100) << std::vector<double> {10, -200, 100, 100};
    }
    // Converts both ways, so a frame must come back exactly as it went in.
    void storedFrames()
    {
        QFETCH(QRect, frame);
        QFETCH(std::vector<double>, stored);
        // The expected numbers hold for this screen alone, so a run on another one fails here and
        // not in the conversions.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        QCOMPARE(screenFrames::toStored(frame), stored);
        QCOMPARE(screenFrames::fromStored(stored), std::optional(frame));
        // A single point has no height to subtract, so the top-left corner is stored as bottom
        // plus height. For the row "inside" that is 550 + 200 = 750, which equals 800 - 50.
        QCOMPARE(screenFrames::toStored(QPointF(frame.topLeft())), QPointF(stored[0], stored[1] + stored[3]));
        QCOMPARE(screenFrames::fromStored(QPointF(stored[0], stored[1] + stored[3])), QPointF(frame.topLeft()));
    }

    // Exactly four numbers are needed, with a width that is not zero and no NaN among them.
    // Anything else tried here yields an empty optional, so the caller must check before use.
    void unusableStoredFrames()
    {
        QVERIFY(!screenFrames::fromStored(std::vector<double> {1, 2, 3}));
        QVERIFY(!screenFrames::fromStored(std::vector<double> {1, 2, 3, 4, 5}));
        QVERIFY(!screenFrames::fromStored(std::vector<double> {1, 2, 0, 4}));
        QVERIFY(!screenFrames::fromStored(std::vector<double> {1, std::nan(""), 3, 4}));
    }

    // Before the main window first shows, a tab moved to a new window is stored in one and no
    // window opens; once tool windows may open, revealing the tab opens its window.
    void noToolWindowOpensBeforeTheyMay()
    {
        setBoxes("g1", {box("main", {"browser:a", "browser:b"})});
        // The precondition of this test: a fresh application does not open tool windows until
        // answerRequests has been called.
        QVERIFY(!m_app->toolbox()->canOpenToolWindows());
        m_app->toolbox()->moveToNewWindow(tab("browser:b"), "g1");
        // Read before the window opens, so the comparison at the end shows that revealing opens
        // the window stored here and does not make a second one.
        const ToolboxLayout l = layout("g1");
        QCOMPARE(l.windows.size(), size_t(1));
        QVERIFY(openedWindows().empty());
        ToolWindow::answerRequests(m_app.get(), m_hosts->toolbox);
        m_app->toolbox()->reveal(tab("browser:b"), "g1");
        QCOMPARE(openedWindows(), (std::vector<ToolWindowRef> {{"g1", l.windows.front().id}}));
    }

    // "Move to New Window": the new window's top-left corner is centred on the main window, 60
    // below its top edge.
    void moveToNewWindowUnderTheMainWindowsTop()
    {
        setBoxes("g1", {box("main", {"browser:a", "browser:b"})});
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.setGeometry(200, 0, 400, 300);
        main.show();
        // Called before the move, so that the new window is opened as well as stored.
        ToolWindow::answerRequests(m_app.get(), m_hosts->toolbox);
        m_app->toolbox()->moveToNewWindow(tab("browser:b"), "g1");
        const ToolboxLayout l = layout("g1");
        QCOMPARE(l.windows.size(), size_t(1));
        QCOMPARE(openedWindows(), (std::vector<ToolWindowRef> {{"g1", l.windows.front().id}}));
        // QRect::center() rounds down for an even width: a frame from x = 200 that is 400 wide
        // gives 399, while its middle is 400. One is added back in that case; an odd width needs
        // no correction.
        const QPoint corner(main.frameGeometry().center().x() + (main.frameGeometry().width() % 2 ? 0 : 1), main.frameGeometry().top() + 60);
        QCOMPARE(screenFrames::fromStored(*l.windows.front().frame)->topLeft().y(), corner.y());
        // The two ways of halving may differ by rounding, so x is allowed to be one pixel off
        // while y must match exactly.
        QVERIFY(qAbs(screenFrames::fromStored(*l.windows.front().frame)->topLeft().x() - corner.x()) <= 1);
        // "Move to Main Window" puts it after the main box's last tab.
        m_app->toolbox()->moveToMainWindow(tab("browser:b"), "g1");
        // The moved tab was the window's only one, and the emptied window leaves the layout with
        // it.
        QCOMPARE(layout("g1").windows.size(), size_t(0));
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("browser:a"), tab("browser:b")}));
    }

    // ---- the registry ---------------------------------------------------------------------------

    void stripWinsOverItsPage()
    {
        ToolDropZones zones;
        StripInPage scene;
        QWidget &window = scene.window;
        QWidget *page = scene.page;
        QWidget *strip = scene.strip;
        // Registered in both orders: the strip is the answer either way.
        for (bool stripFirst : {true, false}) {
            // Both zones are taken out first, so that the second pass really registers them in the
            // other order. On the first pass there is nothing to remove yet.
            zones.unregisterZone(ToolDropZones::Key::strip("g", mainBox), strip);
            zones.unregisterZone(ToolDropZones::Key::page("g", mainBox), page);
            if (stripFirst)
                zones.registerZone(strip, ToolDropZones::Key::strip("g", mainBox));
            zones.registerZone(page, ToolDropZones::Key::page("g", mainBox));
            if (!stripFirst)
                zones.registerZone(strip, ToolDropZones::Key::strip("g", mainBox));
            const auto hit = zones.hit(window.mapToGlobal(QPointF(50, 10)));
            QVERIFY(hit);
            QCOMPARE(hit->key.part, ToolDropZones::Part::strip);
            // The hit reports the point in the zone's own coordinates along with the zone's size,
            // so its user need not map anything.
            QCOMPARE(hit->point, QPointF(50, 10));
            QCOMPARE(hit->size, QSizeF(300, 30));
        }
        // At y = 100 the point is below the 30 px strip, so the page behind it answers.
        const auto below = zones.hit(window.mapToGlobal(QPointF(50, 100)));
        QVERIFY(below);
        QCOMPARE(below->key.part, ToolDropZones::Part::page);
        QCOMPARE(below->point, QPointF(50, 100));
        // x = 350 lies outside the window, which is 300 wide, and a point over no zone gives an
        // empty result.
        QVERIFY(!zones.hit(window.mapToGlobal(QPointF(350, 10))));
    }

    // Takes one zone through the states in which it must not answer: no widget, hidden,
    // unregistered and deleted. Between them it is brought back, so that each miss has its own
    // cause.
    void zonesThatCannotBeHit()
    {
        ToolDropZones zones;
        StripInPage scene;
        QWidget &window = scene.window;
        QWidget *holder = scene.page;
        QWidget *strip = scene.strip;
        const auto key = ToolDropZones::Key::strip("g", mainBox);
        const QPointF at = window.mapToGlobal(QPointF(20, 10));

        // Mids with no widget yet: not hittable; the widget registered later finds them set.
        zones.setMids({{tab("browser:a"), 40.0}}, key);
        QVERIFY(!zones.hit(at));
        zones.registerZone(strip, key);
        QVERIFY(zones.hit(at));
        QCOMPARE(zones.hit(at)->zone.mids.size(), size_t(1));

        // A hidden ancestor hides the zone.
        holder->hide();
        QVERIFY(!zones.hit(at));
        holder->show();
        QVERIFY(zones.hit(at));

        // Unregistering with another widget leaves the zone; with its own it goes.
        QWidget other;
        // The widget is passed with the key as proof of ownership. A view that leaves late can
        // therefore not take out the zone of the view that has replaced it under that key.
        zones.unregisterZone(key, &other);
        QVERIFY(zones.hit(at));
        zones.unregisterZone(key, strip);
        QVERIFY(!zones.hit(at));
        QVERIFY(!zones.zones().contains(key));

        // A widget that is gone is never hit.
        zones.registerZone(strip, key);
        // Deletes the strip with its parent and without unregistering it, so the registry itself
        // has to notice that the widget is gone.
        delete holder;
        QVERIFY(!zones.hit(at));
    }

    // The marker registers its widget under a key, moves it to a new key on setKey and takes it
    // out when the marker goes.
    void markerFollowsItsWidget()
    {
        ToolDropZones zones;
        QWidget window;
        window.setGeometry(100, 100, 300, 300);
        auto *strip = new QWidget(&window);
        strip->setGeometry(0, 0, 300, 30);
        const auto first = ToolDropZones::Key::strip("g", mainBox);
        const auto second = ToolDropZones::Key::strip("g", sideBox);
        auto *marker = new DropZoneMarker(strip, &zones, first);
        QVERIFY(!zones.zones().contains(first)); // registered once shown
        window.show();
        QVERIFY(zones.zones().value(first).view == strip);
        marker->setKey(second);
        QVERIFY(!zones.zones().contains(first));
        QVERIFY(zones.zones().value(second).view == strip);
        // A newer widget took the key: the old marker's leaving keeps the newer one's zone.
        auto *newer = new QWidget(&window);
        // Registering under a key that is in use replaces the widget there, and the old strip's
        // marker is not told.
        zones.registerZone(newer, second);
        delete strip;
        QVERIFY(zones.zones().value(second).view == newer);
        auto *last = new QWidget(&window);
        window.show();
        {
            // A marker with a shorter life than its widget: the widget is still visible when the
            // block ends, so the zone must go because of the marker's destructor.
            DropZoneMarker lasting(last, &zones, first);
            // A child added to a window that is already visible stays hidden until it is shown
            // itself, and it is this show that registers the zone.
            last->show();
            QVERIFY(zones.zones().value(first).view == last);
        }
        QVERIFY(!zones.zones().contains(first));
    }

    // ---- the press ------------------------------------------------------------------------------

    void press_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("drags");
        QTest::newRow("still") << QPoint(20, 10) << 1 << 0;
        QTest::newRow("3 px") << QPoint(23, 10) << 1 << 0;
        // The straight distance from the press at (20, 10) has to be greater than 4. Four pixels
        // down are exactly 4 and still a click, while 3 and 3 px make about 4.24 and start a drag.
        QTest::newRow("exactly 4 px") << QPoint(20, 14) << 1 << 0;
        QTest::newRow("3 and 3 px (over 4)") << QPoint(23, 13) << 0 << 2;
        QTest::newRow("far") << QPoint(60, 10) << 0 << 2;
    }
    // A press ends either as one click or as one drag, so the two counts exclude each other in
    // every row.
    void press()
    {
        QFETCH(QPoint, to);
        QFETCH(int, clicks);
        QFETCH(int, drags);
        QWidget tabView;
        tabView.setGeometry(100, 100, 120, 30);
        tabView.show();
        auto *press = new TabPress(&tabView);
        // The origin is added to the local position in what is reported. Any value other than zero
        // would do; a large x makes it show in the result: a move to (23, 13) is reported as
        // (1023, 13).
        press->origin = QPointF(1000, 0);
        int clicked = 0, ended = 0;
        std::vector<std::pair<QPointF, QSizeF>> dragged;
        QObject::connect(press, &TabPress::clicked, press, [&] { ++clicked; });
        QObject::connect(press, &TabPress::dragged, press, [&](QPointF p, QSizeF d) { dragged.emplace_back(p, d); });
        QObject::connect(press, &TabPress::dragEnded, press, [&] { ++ended; });
        QTest::mousePress(&tabView, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(clicked, 0); // a click fires on release
        QTest::mouseMove(&tabView, to);
        // Every move after the first beyond the distance reports too.
        if (drags > 1)
            QTest::mouseMove(&tabView, to + QPoint(1, 0));
        QTest::mouseRelease(&tabView, Qt::LeftButton, {}, to);
        QCOMPARE(clicked, clicks);
        QCOMPARE(ended, drags > 0 ? 1 : 0);
        QCOMPARE(int(dragged.size()), drags);
        if (drags == 0)
            return;
        // The first report belongs to the first move. Its size is the way from the press: (3, 3)
        // for a move from (20, 10) to (23, 13).
        QCOMPARE(dragged.front().first, QPointF(to) + QPointF(1000, 0));
        QCOMPARE(dragged.front().second, QSizeF(to.x() - 20, to.y() - 10));
    }

    // A tab can disappear while the button is held. Hiding it ends the press, so a release that
    // comes later must not count as a click.
    void pressEndsWhenTheTabIsHidden()
    {
        QWidget tabView;
        tabView.setGeometry(100, 100, 120, 30);
        tabView.show();
        auto *press = new TabPress(&tabView);
        int clicked = 0;
        QObject::connect(press, &TabPress::clicked, press, [&] { ++clicked; });
        QTest::mousePress(&tabView, Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(press->isPressed());
        tabView.hide();
        QVERIFY(!press->isPressed());
        // Called directly, since the hidden widget is not sent a mouse event here.
        press->release();
        QCOMPARE(clicked, 0);
    }

    // ---- the ghost ------------------------------------------------------------------------------

    void ghost()
    {
        // A new ghost is hidden and starts as growing and not refused; the signal counts below
        // depend on these starting values.
        ToolDragGhost ghost(QStringLiteral("Plan of the login form"), Tool::plan);
        QVERIFY(!ghost.panel()->isVisible());
        QVERIFY(ghost.grows());
        QVERIFY(!ghost.refused());
        // The panel travels along with the pointer, so it must neither catch the mouse events of
        // the drag nor take the focus from the window being worked in.
        QVERIFY(ghost.panel()->windowFlags() & Qt::WindowTransparentForInput);
        QVERIFY(ghost.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(ghost.panel()->windowFlags() & Qt::WindowStaysOnTopHint);
        QSignalSpy grows(&ghost, &ToolDragGhost::growsChanged);
        QSignalSpy refused(&ghost, &ToolDragGhost::refusedChanged);
        ghost.move(QPointF(300, 200), true, false);
        QVERIFY(ghost.panel()->isVisible());
        // The panel keeps 8 px to the right of and below the pointer: (300, 200) puts it at (308,
        // 208).
        QCOMPARE(ghost.panel()->pos(), QPoint(308, 208));
        // The first move shows the panel but passes the values it started with, so no change is
        // signalled.
        QCOMPARE(grows.count() + refused.count(), 0);
        ghost.move(QPointF(310, 200), false, true);
        QCOMPARE(grows.count(), 1);
        QCOMPARE(refused.count(), 1);
        // Repeats both flags at another point: the panel moves on, but the signals stay at one
        // each because they report changes and not moves.
        ghost.move(QPointF(320, 200), false, true);
        QCOMPARE(grows.count(), 1);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(ghost.panel()->pos(), QPoint(328, 208));
    }

    // ---- the application state's drag -----------------------------------------------------------

    void targets_data()
    {
        // Boxes of g1's main place, the dragged tab, the point, and the expected target.
        QTest::addColumn<int>("boxCount");
        // The number of a BoxAxis, 0 for row and 1 for column as the row names say. It is ignored
        // when there is a single box.
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QPointF>("at"); // fractions of the first box's page
        QTest::addColumn<QString>("expected");
        // A single box can still be split either way: its lowest 30 % gives a column, its right
        // half a row, and the rest of the page appends to the strip.
        QTest::newRow("one box, lowest 30 %") << 1 << 0 << "browser:z" << QPointF(0.2, 0.8) << "split main column";
        QTest::newRow("one box, right half") << 1 << 0 << "browser:z" << QPointF(0.7, 0.3) << "split main row";
        QTest::newRow("one box, upper left") << 1 << 0 << "browser:z" << QPointF(0.2, 0.3) << "strip main 2";
        // The main box holds a, t and z here. The index is counted without the dragged tab, so the
        // end of the strip is 2 and not 3.
        QTest::newRow("own tab, upper left") << 1 << 0 << "browser:a" << QPointF(0.2, 0.3) << "strip main 2";
        // With two boxes the main one holds just a and t, and leaving out the dragged a makes the
        // end 1.
        QTest::newRow("own tab of two, upper left") << 2 << 0 << "browser:a" << QPointF(0.2, 0.3) << "strip main 1";
        // Once there are two boxes their axis is fixed. Along a row the lower part no longer
        // splits, and along a column the right half does not.
        QTest::newRow("two along row, lower left") << 2 << 0 << "browser:z" << QPointF(0.2, 0.8) << "strip main 2";
        QTest::newRow("two along row, right half") << 2 << 0 << "browser:z" << QPointF(0.7, 0.8) << "split main row";
        QTest::newRow("two along column, right") << 2 << 1 << "browser:z" << QPointF(0.7, 0.3) << "strip main 2";
        QTest::newRow("two along column, low") << 2 << 1 << "browser:z" << QPointF(0.7, 0.8) << "split main column";
        // With three boxes even the corner that lies in both split areas gives the strip.
        QTest::newRow("three boxes") << 3 << 0 << "browser:z" << QPointF(0.9, 0.9) << "strip main 2";
    }
    // Runs each row through the controller with real hit testing, then writes the target as a
    // short text so that one column can hold every kind of result.
    void targets()
    {
        QFETCH(int, boxCount);
        QFETCH(int, axis);
        QFETCH(QString, dragged);
        QFETCH(QPointF, at);
        QFETCH(QString, expected);
        std::vector<ToolBox> boxes {box("main", {"browser:a", "terminal:t"}), box("B", {"browser:z"}),
                                    box("C", {"canvas:c"})};
        boxes.resize(boxCount);
        // Cutting the list to one box also drops box B with browser:z, so that tab is put into the
        // main box. The dragged tab must exist in the layout, or no source could be found for it.
        if (boxCount == 1)
            boxes.front().tabs.push_back(tab("browser:z"));
        setBoxes("g1", boxes, boxCount > 1 ? std::optional(BoxAxis(axis)) : std::nullopt);
        BoxWindow w(m_app->dropZones(), "g1", mainBox);
        const ToolTab t = *ToolTab::fromText(dragged);
        const auto from = layout("g1").ref(t);
        QVERIFY(from);
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(t), *from, "Tab", t.tool);
        // The fractions become pixels of the 400 by 300 page: (0.2, 0.8) is (80, 240) in the page
        // and, with the window at (100, 100), the global point (180, 370).
        m_app->toolbox()->moveToolDrag(w.inPage(at.x(), at.y()));
        const auto target = m_app->toolbox()->toolDrag()->target;
        QVERIFY(target);
        QString shown;
        if (target->kind == ToolDropTarget::Kind::strip)
            shown = QStringLiteral("strip %1 %2").arg(target->ref.box).arg(target->index);
        else if (target->kind == ToolDropTarget::Kind::split)
            shown = QStringLiteral("split %1 %2").arg(target->ref.box, target->axis == BoxAxis::row ? "row" : "column");
        QCOMPARE(shown, expected);
        QCOMPARE(m_app->toolbox()->toolDrag()->targetGroup, std::optional<QString>("g1"));
        // The ghost grows over a split and not over a strip.
        QCOMPARE(m_app->toolbox()->dragGhost()->grows(), target->kind != ToolDropTarget::Kind::strip);
        // Ends the drag without a drop, so neither the drag nor its ghost is left when the
        // application is taken down.
        m_app->toolbox()->cancelToolDrag();
    }

    void stripIndexLeavesTheOwnTabOut()
    {
        setBoxes("g1", {box("main", {"browser:a", "browser:b", "browser:c"})});
        BoxWindow w(m_app->dropZones(), "g1", mainBox);
        // Plain widgets have no tabs to measure, so the centres are given by hand. The dragged c
        // is among them, as its tab is still in the strip during the drag.
        m_app->dropZones()->setMids({{tab("browser:a"), 40}, {tab("browser:b"), 120}, {tab("browser:c"), 200}},
                                    ToolDropZones::Key::strip("g1", mainBox));
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:c")), mainBox, "c", Tool::browser);
        m_app->toolbox()->moveToolDrag(w.inStrip(230));
        // At x = 230 all three centres are to the left, but c's own at 200 does not count, which
        // leaves a and b: index 2.
        QCOMPARE(m_app->toolbox()->toolDrag()->stripIndex(mainBox, "g1"), std::optional<qsizetype>(2));
        m_app->toolbox()->moveToolDrag(w.inStrip(100));
        // At x = 100 only a's centre at 40 is to the left, so the index is 1.
        QCOMPARE(m_app->toolbox()->toolDrag()->stripIndex(mainBox, "g1"), std::optional<qsizetype>(1));
        QVERIFY(m_app->toolbox()->dragGhost() && !m_app->toolbox()->dragGhost()->grows());
        // Released there, the tab goes between a and b.
        m_app->toolbox()->endToolDrag();
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("browser:a"), tab("browser:c"), tab("browser:b")}));
        QVERIFY(!m_app->toolbox()->toolDrag());
        QVERIFY(!m_app->toolbox()->dragGhost());
        // The key monitor exists for the length of a drag, and one that was left behind would go
        // on watching the keyboard.
        QCOMPARE(ToolboxController::keyMonitorCount(), size_t(0));
    }

    // The same part of the page splits the box for a foreign tab, as in the row "two along row,
    // right half". Splitting off a box's only tab would change nothing, so here there is no
    // target.
    void onlyTabOverItsOwnPageDoesNothing()
    {
        setBoxes("g1", {box("main", {"browser:a"}), box("B", {"browser:b"})}, BoxAxis::row);
        BoxWindow w(m_app->dropZones(), "g1", mainBox);
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:a")), mainBox, "a", Tool::browser);
        m_app->toolbox()->moveToolDrag(w.inPage(0.7, 0.5));
        QVERIFY(m_app->toolbox()->toolDrag());
        QVERIFY(!m_app->toolbox()->toolDrag()->target);
        // The ghost also grows where there is no target, so its size alone does not tell that a
        // release will do something.
        QVERIFY(m_app->toolbox()->dragGhost()->grows());
        const ToolboxLayout before = layout("g1");
        // Watches for writes as well as comparing the layouts, since storing an equal layout again
        // would not show in the comparison.
        QSignalSpy writes(store(), &ToolboxStore::statesChanged);
        m_app->toolbox()->endToolDrag();
        QCOMPARE(layout("g1"), before);
        QCOMPARE(writes.count(), 0);
    }

    // Drags two tabs of g1 over g2's entry in the sidebar: the plan must stay with its group, the
    // browser tab may move.
    void refusedOverAnotherGroup()
    {
        setBoxes("g1", {box("main", {"plan:p", "browser:a"})});
        setBoxes("g2", {box("main", {"browser:x"})});
        QWidget sidebar;
        sidebar.setGeometry(600, 100, 200, 300);
        sidebar.show();
        m_app->dropZones()->registerZone(&sidebar, ToolDropZones::Key::sidebarGroup("g2"));
        const QPointF over = sidebar.mapToGlobal(QPointF(50, 50));

        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("plan:p")), mainBox, "Plan", Tool::plan);
        m_app->toolbox()->moveToolDrag(over);
        QCOMPARE(m_app->toolbox()->toolDrag()->refused, std::optional<QString>("A plan stays with its session's group."));
        QCOMPARE(m_app->toolbox()->toolDrag()->overGroup, std::optional<QString>("g2"));
        // The target is worked out even though the drop is refused: index 1 is the place after
        // browser:x in g2's main box. Whoever reads the target must therefore look at the refusal
        // too.
        QCOMPARE(m_app->toolbox()->toolDrag()->target, std::optional(ToolDropTarget::strip(mainBox, 1)));
        QVERIFY(m_app->toolbox()->dragGhost()->refused());
        m_app->toolbox()->endToolDrag();
        // On release the reason moves from the drag, which ends, to the controller, where it stays
        // until it is cleared. Both layouts remain as they were.
        QCOMPARE(m_app->toolbox()->toolMoveProblem(), std::optional<QString>("A plan stays with its session's group."));
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("plan:p"), tab("browser:a")}));
        QCOMPARE(layout("g2").main.front().tabs, (std::vector<ToolTab> {tab("browser:x")}));

        // A browser tab goes to the end of that group's active box.
        m_app->toolbox()->setToolMoveProblem(std::nullopt);
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:a")), mainBox, "a", Tool::browser);
        m_app->toolbox()->moveToolDrag(over);
        QVERIFY(!m_app->toolbox()->toolDrag()->refused);
        m_app->toolbox()->endToolDrag();
        QVERIFY(!m_app->toolbox()->toolMoveProblem());
        QCOMPARE(layout("g2").main.front().tabs.size(), size_t(2));
        QCOMPARE(layout("g2").main.front().tabs.back().tool, Tool::browser);
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("plan:p")}));
        // A successful drop also puts the focus on the browser.
        QVERIFY(m_app->presentation().isBrowserFocused());
    }

    // No zones are registered in this test, so the release point is over nothing wherever it lies.
    void overNothingOpensANewWindowThere()
    {
        setBoxes("g1", {box("main", {"browser:a", "browser:b"})});
        // Without this call the window would be stored in the layout but not opened.
        ToolWindow::answerRequests(m_app.get(), m_hosts->toolbox);
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:b")), mainBox, "b", Tool::browser);
        m_app->toolbox()->moveToolDrag(QPointF(700, 400));
        // The drag keeps the point in stored numbers, counted from the bottom: on the 800 px
        // screen y = 400 happens to give 400 again.
        const QPointF stored = screenFrames::toStored(QPointF(700, 400));
        QCOMPARE(m_app->toolbox()->toolDrag()->target, std::optional(ToolDropTarget::newWindow(stored.x(), stored.y())));
        QVERIFY(m_app->toolbox()->dragGhost()->grows());
        m_app->toolbox()->endToolDrag();
        const ToolboxLayout l = layout("g1");
        QCOMPARE(l.windows.size(), size_t(1));
        QCOMPARE(openedWindows(), (std::vector<ToolWindowRef> {{"g1", l.windows.front().id}}));
        QCOMPARE(l.windows.front().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:b")}));
        // Its top-left corner is the release point.
        const auto frame = screenFrames::fromStored(*l.windows.front().frame);
        QVERIFY(frame);
        QCOMPARE(frame->topLeft(), QPoint(700, 400));
        // The new window has a fixed size and is not pushed back onto the screen: from (700, 400)
        // a frame of 720 by 560 reaches past the right and bottom edges.
        QCOMPARE(frame->size(), QSize(720, 560));
    }

    // The keys are sent to a plain widget that has no connection to the toolbox, so the drag has
    // to see them through its own key monitor.
    void escapeCancels()
    {
        setBoxes("g1", {box("main", {"browser:a", "browser:b"})});
        QWidget window;
        window.setGeometry(100, 100, 200, 100);
        window.show();
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:b")), mainBox, "b", Tool::browser);
        QVERIFY(m_app->toolbox()->dragGhost() && m_app->toolbox()->dragGhost()->panel()->isVisible());
        // A second drag cannot start while one is under way.
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofTab(tab("browser:a")), mainBox, "a", Tool::browser);
        QCOMPARE(m_app->toolbox()->toolDrag()->payload, ToolDragPayload::ofTab(tab("browser:b")));
        // An ordinary key must leave the drag running; only Escape ends it.
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&window, &letter);
        QVERIFY(m_app->toolbox()->toolDrag());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        QVERIFY(!m_app->toolbox()->toolDrag());
        QVERIFY(!m_app->toolbox()->dragGhost());
        QCOMPARE(ToolboxController::keyMonitorCount(), size_t(0));
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("browser:a"), tab("browser:b")}));
        // The tab's own release after that finds no drag.
        m_app->toolbox()->endToolDrag();
        QCOMPARE(layout("g1").windows.size(), size_t(0));
    }

    // An address is not a tab of any box, so the drop makes a new browser tab in the target group
    // and leaves the source group as it was. It may cross groups, unlike a plan.
    void addressDropsOpenANewBrowserTab()
    {
        setBoxes("g1", {box("main", {"browser:a"})});
        setBoxes("g2", {box("main", {"browser:x"})});
        BoxWindow w(m_app->dropZones(), "g2", mainBox);
        const QUrl page("https://example.test/docs");
        m_app->toolbox()->startToolDrag("g1", ToolDragPayload::ofAddress(page), mainBox, "example.test/docs", Tool::browser);
        // Even at x = 300 the index is 0, because no centres were set for this strip and so none
        // lies to the left.
        m_app->toolbox()->moveToolDrag(w.inStrip(300));
        QVERIFY(!m_app->toolbox()->toolDrag()->refused);
        m_app->toolbox()->endToolDrag();
        const ToolboxLayout l = layout("g2");
        QCOMPARE(l.main.front().tabs.size(), size_t(2));
        // No mids: the strip's first place.
        const ToolTab added = l.main.front().tabs.front();
        QCOMPARE(l.main.front().tabs.back(), tab("browser:x"));
        QCOMPARE(added.tool, Tool::browser);
        // The new tab's id is not known beforehand. It is taken from the layout and then used to
        // look up the stored address in g2.
        QCOMPARE(store()->url(added.id, "g2"), std::optional<QUrl>(page));
        QCOMPARE(layout("g1").main.front().tabs, (std::vector<ToolTab> {tab("browser:a")}));
    }
};

QTEST_MAIN(TestToolboxDrag)
#include "test_toolbox_drag.moc"
