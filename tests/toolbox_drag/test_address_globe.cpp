// The address globe on the real widgets of the running application under a private X server:
// dragged onto another box's strip it adds a browser tab there with the page's address;
// released over empty space it opens a tool window with one browser tab for it; a short
// press starts nothing; the source tab keeps its page.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "tests/browser/PageServer.h"

#include "App/BrowserColumn.h"
#include "App/BrowserController.h"
#include "App/RootView.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"
#include "Xvfb.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One X server for the whole process, made on the first call. initMain starts it before the
// application object exists, and initTestCase later asks this same object for its display.
Xvfb &server()
{
    static Xvfb xvfb;
    return xvfb;
}

ToolBox box(const char *id, std::vector<ToolTab> tabs)
{
    return ToolBox {QString::fromLatin1(id), std::move(tabs), std::nullopt, std::nullopt};
}

} // namespace

// Every test function gets an application of its own from init, while the page server and its two
// pages last for the whole run.
class TestAddressGlobe : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    PageServer m_pages;
    const ToolTab m_source {Tool::browser, QStringLiteral("src")};
    const ToolTab m_other {Tool::browser, QStringLiteral("other")};

    Application *state() { return m_running->state(); }
    QWidget *window() { return m_running->window(); }
    // Returns a copy of the layout as stored at this moment, so a test calls it again after a drop
    // to see the change.
    ToolboxLayout layout() { return state()->browsers()->state("g").layout(); }
    // Null until the root view and its browser column exist, which is what lets init poll it.
    ToolboxView *toolbox()
    {
        auto *root = window()->findChild<RootView *>();
        BrowserColumn *column = root ? root->findChild<BrowserColumn *>() : nullptr;
        return column ? column->toolbox() : nullptr;
    }
    BrowserPane *sourcePane()
    {
        for (BrowserPane *p : window()->findChildren<BrowserPane *>())
            if (p->tab() == m_source)
                return p;
        return nullptr;
    }
    // The mouse events are sent to the top-level window, so a point in a widget is first mapped to
    // that window's coordinates.
    QPoint inWindow(QWidget *w, QPointF at) { return w->mapTo(window(), at.toPoint()); }

    // Plays one whole drag and checks its two ends: the drag exists after the first move and is
    // gone after the release, so the caller can read the layout at once.
    void pull(QPoint from, QPoint to)
    {
        QWindow *w = window()->windowHandle();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // Eight pixels sideways are enough to turn the press into a drag; aShortPressStartsNothing
        // moves by (2, 1) and gets none.
        QTest::mouseMove(w, from + QPoint(8, 0));
        QTest::qWait(30);
        QVERIFY(state()->toolbox()->toolDrag());
        // The drag is titled with the page's address, not with the document title "A".
        QCOMPARE(state()->toolbox()->toolDrag()->title, m_pages.url("/a"));
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::qWait(50);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        QTest::qWait(50);
        QVERIFY(!state()->toolbox()->toolDrag());
    }

public:
    // QTEST_MAIN calls this before it constructs the QApplication, the last moment at which the
    // display Qt connects to can still be chosen. A failed start is reported by the first check of
    // initTestCase.
    static void initMain()
    {
        if (server().start(QStringLiteral("1600x1000x24")))
            server().useInThisProcess();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!server().display().isEmpty());
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_pages.page("/", "<!doctype html><title>Root</title><p>root</p>");
        m_pages.page("/a", "<!doctype html><title>A</title><p>a</p>");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The standard settings are shared by the process, so what an earlier test function stored
        // is removed before the next application is built.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g"))}));
        window()->resize(1500, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        state()->browsers()->setURL(QUrl(m_pages.url("/a")), m_source.id, "g");
        state()->browsers()->setLayout("g", [&](ToolboxLayout &l) {
            l.main = {box("main", {m_source}), box("B2", {m_other})};
            l.mainAxis = BoxAxis::row;
        });
        // With the window 1500 wide this leaves about 500 beside the column, and ontoEmptySpace
        // releases at x = 120, outside the boxes.
        state()->browsers()->setWidth(1000, "g");
        state()->browsers()->setOpen(true, "g");
        state()->selection().setSelection(QStringLiteral("a"));
        // The tests use the box views and the source pane without null checks, so init returns
        // only after both are there and the page has loaded. Loading gets a longer limit of 15
        // seconds.
        QTRY_VERIFY(toolbox() && toolbox()->boxViews().size() == 2);
        QTRY_VERIFY_WITH_TIMEOUT(sourcePane() && sourcePane()->page()->url() == QUrl(m_pages.url("/a")), 15000);
    }

    void cleanup()
    {
        // Tool windows go first, while the application they belong to still exists.
        deleteToolWindows();
        m_running.reset();
    }

    void aShortPressStartsNothing()
    {
        AddressGlobe *globe = sourcePane()->addressBar()->globe();
        const QPoint at = inWindow(globe, QPointF(9, 9));
        QWindow *w = window()->windowHandle();
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseMove(w, at + QPoint(2, 1));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(2, 1));
        QTest::qWait(30);
        QVERIFY(!state()->toolbox()->toolDrag());
        QCOMPARE(layout().allTabs().size(), size_t(2));
    }

    // Releases 60 px before the right end of B2's strip, at half its height.
    void ontoAnotherBoxsStrip()
    {
        AddressGlobe *globe = sourcePane()->addressBar()->globe();
        ToolboxTabs *strip = toolbox()->boxViews().at(1)->strip();
        pull(inWindow(globe, QPointF(9, 9)), inWindow(strip, QPointF(strip->width() - 60, strip->height() / 2.0)));
        const ToolboxLayout after = layout();
        const ToolBox *target = after.box(BoxRef {ToolPlace::main(), QStringLiteral("B2")});
        QVERIFY(target);
        QCOMPARE(target->tabs.size(), size_t(2));
        // The test does not fix the side on which the new tab lands: the added one is whichever of
        // the two is not m_other.
        const ToolTab added = target->tabs.back() == m_other ? target->tabs.front() : target->tabs.back();
        QCOMPARE(added.tool, Tool::browser);
        QCOMPARE(state()->browsers()->url(added.id, "g"), std::optional(QUrl(m_pages.url("/a"))));
        // The source keeps its page and address.
        QCOMPARE(state()->browser()->browserPage("g", m_source)->url(), QUrl(m_pages.url("/a")));
        { const auto all = layout().allTabs(); QVERIFY(std::count(all.begin(), all.end(), m_source) == 1); }
    }

    void ontoEmptySpace()
    {
        AddressGlobe *globe = sourcePane()->addressBar()->globe();
        // Over the sessions column: no box there, so a new tool window.
        pull(inWindow(globe, QPointF(9, 9)), QPoint(120, 600));
        QTRY_COMPARE(layout().windows.size(), size_t(1));
        // The reference taken below points into this copy, so the copy has to stay alive as long
        // as the reference is used.
        const ToolboxLayout after = layout();
        const auto &placed = after.windows.front();
        QCOMPARE(placed.boxes.size(), size_t(1));
        QCOMPARE(placed.boxes.front().tabs.size(), size_t(1));
        const ToolTab added = placed.boxes.front().tabs.front();
        QCOMPARE(state()->browsers()->url(added.id, "g"), std::optional(QUrl(m_pages.url("/a"))));
        { const auto all = layout().allTabs(); QVERIFY(std::count(all.begin(), all.end(), m_source) == 1); }
    }
};

QTEST_MAIN(TestAddressGlobe)
#include "test_address_globe.moc"
