// The main window's browser column over the real application state and a link to the
// stand-in service: the selected group's toolbox beside the sessions column at its stored
// width, its edge's drag stored once, a change of group, and the full-screen toolbox.

#include "LinkClients/FeatureClients.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/BrowserColumn.h"
#include "App/Menus.h"
#include "App/WorkspaceView.h"
#include "App/Links.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"
#include "UI/Typography.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Extends the JSON of an idle session with its group and its place in it, the two fields that
// spread the sessions over g1 and g2.
QJsonObject member(const char *id, const char *group, int order)
{
    QJsonObject s = sessionJson(QString::fromLatin1(id), QStringLiteral("idle"));
    s.insert("group", group);
    s.insert("order", order);
    return s;
}

} // namespace

class TestBrowserColumn : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each of these is used by the ones below it: the hosts take the application's pointer, and
    // the view takes both. Members are destroyed in reverse order of declaration, so keep them in
    // this order.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<WorkspaceView> m_view;

    // Both accessors dereference the members that start() fills, so they hold only between start()
    // and cleanup().
    ToolboxStore *store() { return m_app->browsers(); }
    BrowserColumn *column() { return m_view->browserColumn(); }

    // Sessions a, b in g1 and c in g2; the workspace shown at the given width.
    void start(int width = 2600)
    {
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(QJsonObject {{"id", "studio"}}, QJsonArray {member("a", "g1", 0), member("b", "g1", 1), member("c", "g2", 0)}));
        PairedDaemon record = m_service->record();
        // The record carries the same id, "studio", that the service was started with.
        record.id = QStringLiteral("studio");
        auto *link = makeLink(record);
        link->setConnectionTimings(fastTimings());
        link->connect();
        QVERIFY(waitConnected(*link));
        QTest::qWait(100);
        m_service->forget();
        Application::Environment environment = Application::Environment::standard();
        // Qt Test runs all the test functions on one object, so this folder is shared by them and
        // lasts until the object goes.
        environment.folder = m_dir.path();
        environment.underTest = true;
        m_app = std::make_unique<Application>(environment);
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        m_app->links().setLocalLink(link);
        // Session a belongs to g1, so g1 is the group whose toolbox the column shows until a test
        // selects another session.
        m_app->selection().setSelection(QStringLiteral("a"));
        m_view = std::make_unique<WorkspaceView>(m_app.get(), *m_hosts);
        m_view->resize(width, 800);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        settle();
    }

    void settle(int ms = 60)
    {
        // qWait runs the event loop, so pending events and timers are handled before the refresh;
        // the short wait after it lets through what the refresh itself posted. A test with a
        // slower change lengthens only the first wait.
        QTest::qWait(ms);
        m_view->refresh();
        QTest::qWait(20);
    }

    void openToolbox(const QString &group, std::optional<double> width = std::nullopt)
    {
        // This leaves the selection alone: filling g2 while session a is selected prepares g2's
        // toolbox, but the column stays on g1. The width is written only when given, so a call
        // without one leaves the default in force.
        store()->show(ToolTab {Tool::browser, std::nullopt}, group);
        store()->setOpen(true, group);
        if (width)
            store()->setWidth(*width, group);
        settle();
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }

    void cleanup()
    {
        // The view goes first because it was built from the hosts and the application, and the
        // service last because the application's link talks to it. A test that never called
        // start() has null pointers here, and resetting those does nothing.
        m_view.reset();
        m_hosts.reset();
        m_app.reset();
        m_service.reset();
        // Removing the key after the application is gone also takes away anything written while it
        // was closing, so the next test starts with no stored toolbox.
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }

    void widthBounds_data()
    {
        QTest::addColumn<double>("room");
        QTest::addColumn<double>("max");
        // The rows fit a maximum of the room less 361, held between 320 and 2400: 1000 gives 639,
        // 4000 would give 3639 and is cut to 2400, and 500 would give 139 and is raised to 320.
        QTest::newRow("wide") << 4000.0 << 2400.0;
        QTest::newRow("middle") << 1000.0 << 639.0;
        QTest::newRow("narrow keeps 320") << 500.0 << 320.0;
    }
    void widthBounds()
    {
        QFETCH(double, room);
        QFETCH(double, max);
        QCOMPARE(BrowserColumn::maxBrowserWidth(room), max);
    }

    void closedToolboxShowsOnlyTheSessions()
    {
        start();
        QVERIFY(!column()->toolbox());
        // A closed toolbox has no view at all, while the edge still exists and is merely hidden,
        // which is why it can be asked without a null check.
        QVERIFY(!column()->edge()->isVisible());
    }

    void toolboxStandsAtTheStoredWidth()
    {
        start();
        openToolbox("g1", 700);
        QVERIFY(column()->toolbox());
        QCOMPARE(column()->toolbox()->group(), QStringLiteral("g1"));
        QCOMPARE(column()->columnWidth(), 700);
        QVERIFY(column()->edge()->isVisible());
        // The column stands at the right edge; the content ends at the edge's line.
        QCOMPARE(column()->toolbox()->geometry().right(), column()->width() - 1);
        // The content gets what is left after 700 for the toolbox and 1 for the line.
        // QRect::right() is the last pixel inside the rectangle, which explains the other
        // subtraction of 1.
        QCOMPARE(column()->content()->width(), column()->width() - 700 - 1);
        // The picture shows the browser's empty page in the column, the sessions beside it, and
        // the edge's line between them.
        const QImage shot = picture(m_view.get());
        auto *empty = column()->toolbox()->findChild<BrowserEmpty *>();
        QVERIFY(empty && empty->isVisible());
        QVERIFY(readableInk(shot, m_view.get(), empty) >= 100);
        QVERIFY2(textInk(shot, m_view.get(), QStringLiteral("If this takes a while"), column()->content()) >= 30,
                 qPrintable(textInkSeen(shot, m_view.get(), QStringLiteral("If this takes a while"), column()->content())));
        QWidget *edge = column()->edge();
        const QPoint line = edge->mapTo(column(), QPoint(0, 0));
        // One sample lies a pixel left of the toolbox, on the line, and the other 8 pixels inside
        // the toolbox, both at half height. A line that was laid out but not painted would make
        // the two colours alike.
        const QColor drawn = colourAt(shot, m_view.get(), column(), QPointF(column()->toolbox()->x() - 1, column()->height() / 2.0));
        const QColor beside = colourAt(shot, m_view.get(), column(), QPointF(column()->toolbox()->x() + 8, column()->height() / 2.0));
        QVERIFY2(colourDistance(drawn, beside) >= 12, qPrintable(drawn.name() + QStringLiteral(" beside ") + beside.name() + QStringLiteral(", edge at ") + QString::number(line.x())));
        saveArtifact(shot, QStringLiteral("browser-column"));
    }

    void defaultWidthAndTheMinimumPerBox()
    {
        start();
        openToolbox("g1");
        QCOMPARE(column()->columnWidth(), 520);
        // Two boxes side by side want 320 each and a point between them.
        store()->setLayout("g1", [](ToolboxLayout &layout) {
            // The box joins the one openToolbox made, so the main place then holds two.
            layout.main.push_back(ToolBox {QStringLiteral("B2"), {ToolTab {Tool::browser, QStringLiteral("x")}}, {}, {}});
        });
        settle();
        // 320 + 1 + 320 = 641, which is more than the default of 520, so the column has to grow
        // although no width was stored.
        QCOMPARE(column()->preferredWidth("g1"), 641.0);
        QCOMPARE(column()->columnWidth(), 641);
    }

    void draggingTheEdgeStoresOnce()
    {
        start();
        openToolbox("g1", 600);
        // The spy is created after openToolbox, so the writes that set up the toolbox are not
        // counted.
        QSignalSpy writes(store(), &ToolboxStore::statesChanged);
        // Each offset is measured from where the drag began, not from the previous move, and
        // leftward is negative. After -100 and -200 the width is 600 + 200 = 800; adding the moves
        // up would give 900.
        column()->dragEdge(-100);
        column()->dragEdge(-200);
        QCOMPARE(column()->columnWidth(), 800);
        QCOMPARE(writes.size(), 0);
        column()->endEdgeDrag();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(store()->state("g1").width, std::optional<double>(800));
        // Far past either end it stays within its bounds.
        column()->dragEdge(5000);
        // Ending the last drag made 800 the new starting width. 800 - 5000 is raised to 320, and
        // in the same drag 800 + 5000 is cut to the maximum for this column.
        QCOMPARE(column()->columnWidth(), 320);
        column()->dragEdge(-5000);
        QCOMPARE(double(column()->columnWidth()), BrowserColumn::maxBrowserWidth(column()->width()));
        column()->endEdgeDrag();
        QCOMPARE(store()->state("g1").width, std::optional<double>(BrowserColumn::maxBrowserWidth(column()->width())));
    }

    void draggingTheEdgeWithThePointer()
    {
        start();
        openToolbox("g1", 600);
        QWidget *edge = column()->edge();
        const QPoint mid(edge->width() / 2, 300);
        QTest::mousePress(edge, Qt::LeftButton, {}, mid);
        // Positions are in the edge's own coordinates. Moving 50 to the left widens the toolbox
        // from 600 to 650, and the width is in the store after the release.
        QTest::mouseMove(edge, mid - QPoint(50, 0));
        QTest::mouseRelease(edge, Qt::LeftButton, {}, mid - QPoint(50, 0));
        settle();
        QCOMPARE(store()->state("g1").width, std::optional<double>(650));
    }

    void anotherGroupGetsItsOwnToolbox()
    {
        start();
        openToolbox("g1", 600);
        openToolbox("g2", 450);
        // A QPointer turns null if the old view is deleted, so the comparison below works whether
        // the column keeps that view or destroys it. The new toolbox is checked for null first, so
        // two nulls cannot be compared.
        const QPointer<ToolboxView> first = column()->toolbox();
        m_app->selection().setSelection(QStringLiteral("c"));
        settle();
        QVERIFY(column()->toolbox());
        QVERIFY(column()->toolbox() != first.data());
        QCOMPARE(column()->toolbox()->group(), QStringLiteral("g2"));
        QCOMPARE(column()->columnWidth(), 450);
    }

    void addToToolboxOpensTheToolboxAndItsMenu()
    {
        // An empty toolbox has no box to ask: the window's Add menu answers instead.
        start();
        QVERIFY(!column()->toolbox());
        QVERIFY(m_app->toolbox()->ready());
        // The request is a running number, so the test compares it with an earlier reading instead
        // of a fixed value.
        const int asked = m_app->presentation().addMenuRequest();
        m_app->toolbox()->addToToolbox();
        QCOMPARE(m_app->presentation().addMenuRequest(), asked + 1);
        QVERIFY(!column()->toolbox());
        // A closed toolbox with a tab opens, and its active box's add button answers once it is
        // on screen.
        openToolbox("g1");
        store()->setOpen(false, QStringLiteral("g1"));
        settle();
        QVERIFY(!column()->toolbox());
        m_app->toolbox()->addToToolbox();
        QTRY_VERIFY(column()->toolbox());
        AddToolMenu *add = column()->toolbox()->boxViews()[0]->strip()->addButton();
        QTRY_VERIFY(add->openMenu());
        // Answering the request clears it, so one call opens the menu once.
        QVERIFY(!m_app->toolbox()->toolboxAddRequest());
        QVERIFY(m_app->presentation().isBrowserFocused());
        add->openMenu()->close();
    }

    void fullScreenTakesTheWholeWidth()
    {
        start();
        openToolbox("g1", 600);
        m_app->presentation().setBrowserFullScreen(true);
        settle();
        QCOMPARE(column()->columnWidth(), column()->width());
        QVERIFY(!column()->edge()->isVisible());
        // The sessions stay in place behind the full-screen toolbox, and this attribute keeps them
        // from taking its mouse events.
        QVERIFY(column()->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // With the sidebar hidden the strip leaves room for the window's buttons.
        m_app->presentation().setSidebarCollapsed(true);
        // The longer wait gives the sidebar time to finish collapsing before the tab's position is
        // read.
        settle(400);
        ToolboxTabs *strip = column()->toolbox()->boxViews()[0]->strip();
        QCOMPARE(strip->tabViews()[0]->x(), 132);
        m_app->presentation().setBrowserFullScreen(false);
        settle();
        QVERIFY(!column()->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The sidebar is still collapsed here, yet the first tab is back at 10: the inset of 132
        // needs both the full screen and the hidden sidebar.
        QCOMPARE(column()->toolbox()->boxViews()[0]->strip()->tabViews()[0]->x(), 10);
    }
};

QTEST_MAIN(TestBrowserColumn)
#include "test_browser_column.moc"
