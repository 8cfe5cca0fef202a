// The shelf's strip and notice in the running state on a private X server under openbox,
// against the stand-in service: where the strip stands and its traits (read back with xwininfo
// and xprop), a drag with xdotool snapping it under the top edge, hiding into a notice and the
// strip's return once a second session needs the person, and the bound key toggling the panel.

#include "FloatingTraits.h"
#include "ShelfDesktop.h"

#include "App/Application.h"
#include "App/ShelfCoordinator.h"
#include "App/AppViews.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "Features/Shelf/Views/ShelfWindows.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

test::WindowManager *desktop = nullptr;

quint32 idOf(QWidget *w) { return windowId(w); }

// The screen as the X server shows it, around a window.
void screenshot(QWidget *w, const QString &name) { saveScreen(desktop->xwininfo(idOf(w)).frame, name); }

} // namespace

class TestShelfStrip : public QObject {
    Q_OBJECT

    ShelfRun m_run;

    bool startWith(const QList<QJsonObject> &sessions) { return m_run.start(sessions); }

    void pushSessions(const QList<QJsonObject> &sessions) { QVERIFY(test::pushSessions(m_run.service(), sessions)); }

    ShelfController *shelf() const { return m_run.shelf(); }
    QWidget *strip() const { return m_run.strip(); }
    bool stripSettled() const { return m_run.stripSettled(*desktop); }

    bool sticky(quint32 id) const { return test::sticky(*desktop, id); }
    void checkFloating(quint32 id) { test::checkFloating(*desktop, id); }

private slots:
    void init() { forgetShelfSettings(); }
    void cleanup() { m_run.reset(); }

    void stripSizesAndSummary()
    {
        ShelfStripView view(nullptr);
        // Three dots: 26 × 60 upright, 60 × 26 lying.
        DockCounts three;
        three.needsYou = 1;
        three.working = 1;
        three.idle = 1;
        view.set(three, true);
        QCOMPARE(view.size(), QSize(26, 60));
        view.set(three, false);
        QCOMPARE(view.size(), QSize(60, 26));
        QCOMPARE(view.toolTip(), QStringLiteral("1 needs you · click to open"));
    }

    void stripStandsAtTheRightEdgeAndDragsUnderTheTop()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("answer")),
                           sessionJson(QStringLiteral("a"), QStringLiteral("working")), sessionJson(QStringLiteral("b"), QStringLiteral("idle"))}));
        QTRY_COMPARE(shelf()->counts().needsYou, 1);
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        // Upright at the right edge of the 1600 × 1000 screen, 6 points in, halfway up: three dots
        // make a strip of 26 × 60.
        const QRect frame = desktop->xwininfo(idOf(strip())).frame;
        QCOMPARE(frame, QRect(1600 - 6 - 26, 500 - 30, 26, 60));
        QCOMPARE(strip()->toolTip(), QStringLiteral("1 needs you · click to open"));
        checkFloating(idOf(strip()));
        if (QTest::currentTestFailed())
            return;
        screenshot(strip(), QStringLiteral("shelf-strip-upright"));

        // A click is a toggle: the panel flag follows (the panel window is another view's).
        QVERIFY(desktop->click(frame.center()));
        QTRY_VERIFY(shelf()->isPanelOpen());
        QElapsedTimer sinceToggle;
        sinceToggle.start();
        QVERIFY(desktop->inputFocus() != idOf(strip()));

        // Dragged to the top: it lies under the top edge and the settings keep it there.
        QVERIFY(desktop->drag(frame.center(), {800, 4}));
        QTRY_COMPARE(m_run.state()->shelfSettings()->position(), ShelfPlacement::Position::underMenuBar);
        QVERIFY(!shelf()->isPanelOpen()); // the drag closed it
        QVERIFY(!shelf()->placement().isVertical);
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        const QRect lying = desktop->xwininfo(idOf(strip())).frame;
        QCOMPARE(lying.size(), QSize(60, 26));
        QCOMPARE(lying.y(), 6);
        QVERIFY(std::abs(lying.center().x() - 800) <= 2);
        QCOMPARE(SettingsStore::standard()->value(settings::shelfPosition.key()).toString(), QStringLiteral("underMenuBar"));
        screenshot(strip(), QStringLiteral("shelf-strip-lying"));

        // A press that moves less than 4 points stays a click and never moves the strip. The
        // controller ignores a toggle within 0.25 s of the last one, which a quick run of the
        // steps above can still be inside.
        QTest::qWait(int(std::max<qint64>(0, ShelfController::kToggleGuard.count() + 50 - sinceToggle.elapsed())));
        QVERIFY(desktop->drag(lying.center(), lying.center() + QPoint(2, 2)));
        QTRY_VERIFY(shelf()->isPanelOpen());
        QCOMPARE(desktop->xwininfo(idOf(strip())).frame, lying);
    }

    void compactFormPastTenDots()
    {
        QList<QJsonObject> sessions;
        for (int i = 0; i < 5; ++i)
            sessions << sessionJson(QStringLiteral("w%1").arg(i), QStringLiteral("waiting"), QStringLiteral("answer"));
        for (int i = 0; i < 6; ++i)
            sessions << sessionJson(QStringLiteral("a%1").arg(i), QStringLiteral("working"));
        QVERIFY(startWith(sessions));
        QTRY_COMPARE(shelf()->counts().working, 6);
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        // Two groups, each a dot with its number under it: far shorter than eleven dots.
        const QRect frame = desktop->xwininfo(idOf(strip())).frame;
        QVERIFY2(frame.height() < 11 * 10 + 10 * 7, qPrintable(QString::number(frame.height())));
        QCOMPARE(frame.size(), ShelfStripView::fittingSize(shelf()->counts(), true).toSize());
        screenshot(strip(), QStringLiteral("shelf-strip-compact"));
    }

    void hidingShowsTheNoticeUntilASecondSessionNeedsYou()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("answer")),
                           sessionJson(QStringLiteral("s"), QStringLiteral("idle"))}));
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        const QRect before = desktop->xwininfo(idOf(strip())).frame;

        // From the strip's own menu.
        auto *strip = m_run.windows()->strip();
        QMenu *menu = strip->showMenu(before.center());
        QVERIFY(menu);
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.first()->text(), QStringLiteral("Open Shelf"));
        QCOMPARE(entries.first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
        QStringList texts;
        for (QAction *a : entries)
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList {QStringLiteral("Open Shelf"), QStringLiteral("-"), QStringLiteral("Hide Until Something Needs You"),
                                      QStringLiteral("Turn Off Session Shelf"), QStringLiteral("-"), QStringLiteral("Move to Tray"),
                                      QStringLiteral("Session Shelf Settings…")}));
        entries.at(2)->trigger();
        menu->close();

        QVERIFY(m_run.state()->shelfApp()->shelfHide());
        QPointer<QWidget> notice = m_run.windows()->notice();
        QVERIFY(notice);
        QVERIFY(waitUntil([&] { return notice && desktop->xwininfo(idOf(notice)).viewable; }));
        QVERIFY(waitUntil([&] { return !desktop->xwininfo(idOf(strip)).viewable; }));
        checkFloating(idOf(notice));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(notice->accessibleName(), QStringLiteral("Shelf hidden · back when a session needs you · Ctrl+Alt+S any time"));
        // Beside where the strip stood, opening to its left, 8 points away.
        const QRect at = desktop->xwininfo(idOf(notice)).frame;
        QCOMPARE(at.right() + 1 + 8, before.left());
        screenshot(notice, QStringLiteral("shelf-notice"));

        // A second session asking brings the strip back and takes the notice down.
        pushSessions({sessionJson(QStringLiteral("s"), QStringLiteral("waiting"), QStringLiteral("answer"))});
        QTRY_COMPARE(m_run.state()->shelfApp()->shelfHide(), std::nullopt);
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        QTRY_VERIFY(!notice || !notice->isVisible());
        QCOMPARE(shelf()->counts().needsYou, 2);
    }

    void noticeStaysWhileHoveredAndCloses()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("a"), QStringLiteral("idle"))}));
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        m_run.state()->keymap()->set(std::nullopt, QStringLiteral("shelf.toggle"));
        m_run.state()->shelfApp()->turnOffShelf();
        QPointer<ShelfNoticeView> notice = m_run.windows()->notice();
        QVERIFY(notice);
        // Without a key the notice shows its line alone.
        QCOMPARE(notice->accessibleName(), QStringLiteral("Shelf off"));
        QVERIFY(waitUntil([&] { return notice && desktop->xwininfo(idOf(notice)).viewable; }));
        const QRect at = desktop->xwininfo(idOf(notice)).frame;

        // Under the pointer it outlives its time, looked at again and again; gone once the pointer leaves.
        QVERIFY(desktop->xdotool({QStringLiteral("mousemove"), QString::number(at.x() + 4), QString::number(at.center().y())}));
        QVERIFY(waitUntil([&] { return m_run.windows()->noticeHovered(); }));
        m_run.windows()->setNoticeTimes(std::chrono::milliseconds(1), std::chrono::milliseconds(10));
        QTest::qWait(200);
        QVERIFY(shelf()->notice().has_value());
        QVERIFY(desktop->xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("900")}));
        QTRY_VERIFY(!shelf()->notice());
        QTRY_VERIFY(!notice);

        // The close button takes a notice down at once.
        m_run.windows()->setNoticeTimes(std::chrono::milliseconds(60000), std::chrono::milliseconds(500));
        m_run.state()->shelfApp()->showShelf();
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        m_run.state()->shelfApp()->turnOffShelf();
        notice = m_run.windows()->notice();
        QVERIFY(notice);
        QVERIFY(waitUntil([&] { return notice && desktop->xwininfo(idOf(notice)).viewable; }));
        const QRect again = desktop->xwininfo(idOf(notice)).frame;
        QVERIFY(desktop->click(again.topLeft() + notice->closeButton()->geometry().center()));
        QTRY_VERIFY(!shelf()->notice());
        QTRY_VERIFY(!notice);
    }

    // The strip's menu, opened with a right click on it; its entry under the pointer's reach.
    QMenu *rightClickStrip(const QRect &frame)
    {
        if (!desktop->click(frame.center(), 3))
            return nullptr;
        QMenu *menu = nullptr;
        waitUntil([&] { return (menu = m_run.windows()->strip()->shownMenu()) && desktop->xwininfo(idOf(menu)).viewable; });
        return menu;
    }
    QPoint entryOnScreen(QMenu *menu, int index) const
    {
        return desktop->xwininfo(idOf(menu)).frame.topLeft() + menu->actionGeometry(menu->actions().at(index)).center();
    }

    // No tray on the desktop: "Move to Tray" is greyed and a click on it does nothing, and a
    // stored tray choice keeps the strip. With trayer up the move works, and the item's own
    // menu brings the strip back.
    void movedToTheTrayOnlyWithATray()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("answer"))}));
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        const QRect frame = desktop->xwininfo(idOf(strip())).frame;
        QPointer<QMenu> menu = rightClickStrip(frame);
        QVERIFY(menu);
        QCOMPARE(menu->actions().at(5)->text(), QStringLiteral("Move to Tray"));
        QVERIFY(!menu->actions().at(5)->isEnabled());
        QVERIFY(desktop->click(entryOnScreen(menu, 5)));
        QTest::qWait(200);
        QVERIFY(!m_run.state()->shelfSettings()->inMenuBar());
        QVERIFY(desktop->key(QStringLiteral("Escape")));
        QTRY_VERIFY(!menu);
        // A tray choice stored before (say on another desktop) falls back to the strip.
        m_run.state()->shelfSettings()->setInMenuBar(true);
        QTest::qWait(200);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);
        QVERIFY(stripSettled());
        QVERIFY(!m_run.windows()->menuBarItem() || !m_run.windows()->menuBarItem()->isInstalled());
        m_run.state()->shelfSettings()->setInMenuBar(false);

        QVERIFY(desktop->startTray());
        menu = rightClickStrip(frame);
        QVERIFY(menu);
        QVERIFY(menu->actions().at(5)->isEnabled());
        QVERIFY(desktop->click(entryOnScreen(menu, 5)));
        QTRY_VERIFY(m_run.state()->shelfSettings()->inMenuBar());
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::menuBar);
        QVERIFY(waitUntil([&] { return !desktop->xwininfo(idOf(strip())).viewable; }));
        ShelfMenuBarItem *item = m_run.windows()->menuBarItem();
        QVERIFY(item->isInstalled());
        QCOMPARE(item->trayIcon()->toolTip(), QStringLiteral("1 needs you · click to open"));

        // The item's own menu brings the strip back to the edge.
        item->showMenu();
        QPointer<QMenu> itemMenu = item->shownMenu();
        QVERIFY(itemMenu);
        QCOMPARE(itemMenu->actions().at(5)->text(), QStringLiteral("Move to Screen Edge"));
        itemMenu->actions().at(5)->trigger();
        itemMenu->close();
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::strip);
        QVERIFY(!item->isInstalled());
        QVERIFY(waitUntil([&] { return stripSettled(); }));
    }

    void boundKeyTogglesOncePerQuickPair()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("a"), QStringLiteral("idle"))}));
        QVERIFY(waitUntil([&] { return stripSettled(); }));
        const int openings = m_run.state()->shelfApp()->shelfOpenings();
        // The guard's clock stands still through both presses, however slowly they are handled,
        // and is read once per press.
        struct Still {
            std::chrono::nanoseconds now {std::chrono::hours(1)};
            int reads = 0;
        };
        const auto still = std::make_shared<Still>();
        shelf()->setClock([still] {
            ++still->reads;
            return still->now;
        });
        QVERIFY(desktop->xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("ctrl+alt+s"),
                                  QStringLiteral("ctrl+alt+s")}));
        QTRY_COMPARE(still->reads, 2);
        QVERIFY(shelf()->isPanelOpen());
        QCOMPARE(m_run.state()->shelfApp()->shelfOpenings(), openings + 1);
        // A press past the guard closes it.
        still->now += std::chrono::seconds(1);
        QVERIFY(desktop->key(QStringLiteral("ctrl+alt+s")));
        QTRY_VERIFY(!shelf()->isPanelOpen());
        QTRY_VERIFY(!shelf()->isPanelOpen());
    }
};

int main(int argc, char **argv)
{
    return test::runOnDesktop<TestShelfStrip, QApplication>(argc, argv, desktop, false);
}

#include "test_shelf_strip.moc"
