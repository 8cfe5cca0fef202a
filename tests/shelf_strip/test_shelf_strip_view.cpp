// The shelf's strip view under the offscreen platform: a press moved 3.9 points is a click and
// one moved 4 points a drag, whatever the direction and however the window got the fractions; after a drop the strip glides 0.2 s from
// where the drag left it to the place the new settings give, read off the animation's frames.

#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Views/ShelfStripView.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "Features/Shelf/Views/ShelfWindows.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>
#include <QtTest>

using namespace quorvel;

namespace {

// A mouse event at a fractional global position, as a precise pointer sends it, delivered to
// the widget's window as the platform's events are.
void sendMouse(QWidget *w, QEvent::Type type, const QPointF &global, Qt::MouseButtons buttons)
{
    QWindow *window = w->window()->windowHandle();
    QVERIFY(window);
    const QPointF local = global - QPointF(window->mapToGlobal(QPoint(0, 0)));
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

DockCounts oneInNeed()
{
    DockCounts counts;
    counts.needsYou = 1;
    counts.idle = 2;
    return counts;
}

// A controller whose drops are applied as the application state applies them, and its windows.
struct StripOnTheRight final : ShelfMenuHost {
    ShelfController controller;
    ShelfPlacement::Settings settings {ShelfPlacement::Position::edge, ShelfPlacement::Side::right, 0.5};
    std::unique_ptr<ShelfWindows> windows;

    StripOnTheRight()
    {
        controller.setActions({[] {},
                               [this](const ShelfPlacement::Settings &dropped) {
                                   settings = dropped;
                                   controller.update(oneInNeed(), settings, false, true);
                               },
                               [this] { return settings; }});
        windows = std::make_unique<ShelfWindows>(&controller, this);
        controller.update(oneInNeed(), settings, false, true);
    }
    ShelfStripView *strip() const { return windows->strip(); }
    bool shelfPanelIsOpen() const override { return controller.isPanelOpen(); }
    std::optional<QKeySequence> shelfToggleShortcut() const override { return std::nullopt; }
};

} // namespace

class TestShelfStripView : public QObject {
    Q_OBJECT

private slots:
    void fourPointsMakeADrag_data()
    {
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<bool>("drags");
        QTest::newRow("3.9 across is a click") << QPointF(3.9, 0) << false;
        QTest::newRow("3.9 down is a click") << QPointF(0, 3.9) << false;
        QTest::newRow("3.9 slanted is a click") << QPointF(-2.75, -2.75) << false;
        QTest::newRow("4 across is a drag") << QPointF(4, 0) << true;
        QTest::newRow("4 up is a drag") << QPointF(0, -4) << true;
        QTest::newRow("4 slanted is a drag") << QPointF(2.4, 3.2) << true;
    }
    void fourPointsMakeADrag()
    {
        QFETCH(QPointF, by);
        QFETCH(bool, drags);
        ShelfStripView strip(nullptr);
        strip.set(oneInNeed(), true);
        strip.resize(strip.sizeHint());
        strip.show();
        int toggles = 0, drops = 0;
        std::vector<QSizeF> moves;
        QObject::connect(&strip, &ShelfStripView::toggled, [&] { ++toggles; });
        QObject::connect(&strip, &ShelfStripView::dragged, [&](const QSizeF &offset) { moves.push_back(offset); });
        QObject::connect(&strip, &ShelfStripView::dropped, [&] { ++drops; });

        const QPointF start = QPointF(strip.mapToGlobal(QPoint(8, 20)));
        sendMouse(&strip, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(&strip, QEvent::MouseMove, start + by, Qt::LeftButton);
        sendMouse(&strip, QEvent::MouseButtonRelease, start + by, Qt::NoButton);

        QCOMPARE(toggles, drags ? 0 : 1);
        QCOMPARE(drops, drags ? 1 : 0);
        if (drags) {
            // The offset is in the shelf's y-up coordinates: down on the screen is negative.
            QVERIFY(!moves.empty());
            QCOMPARE(moves.back().width(), by.x());
            QCOMPARE(moves.back().height(), -by.y());
        } else {
            QVERIFY(moves.empty());
        }
    }

    void aDropGlidesToItsPlace()
    {
        ui::EffectiveAppearance::instance().setReducesMotion(false);
        StripOnTheRight rig;
        ShelfController &controller = rig.controller;
        ShelfWindows &windows = *rig.windows;
        ShelfStripView *strip = rig.strip();
        QVERIFY(strip);
        QTRY_VERIFY(strip->isVisible());
        QVERIFY(!windows.animation());
        const QPoint home = strip->pos();

        // Dragged 300 points to the left and let go: the right edge is still the nearest home.
        const QPointF start = QPointF(strip->mapToGlobal(QPoint(5, 5)));
        const QPointF end = start + QPointF(-300, 0);
        sendMouse(strip, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, start + QPointF(-150, 0), Qt::LeftButton);
        QVERIFY(controller.isDragging());
        QVERIFY(!windows.animation()); // the strip follows the pointer, unanimated
        sendMouse(strip, QEvent::MouseMove, end, Qt::LeftButton);
        QCOMPARE(strip->pos(), home - QPoint(300, 0));
        sendMouse(strip, QEvent::MouseButtonRelease, end, Qt::NoButton);
        QVERIFY(!controller.isDragging());
        QCOMPARE(rig.settings.position, ShelfPlacement::Position::edge);
        QCOMPARE(rig.settings.side, ShelfPlacement::Side::right);

        QPointer<QPropertyAnimation> glide = windows.animation();
        QVERIFY(glide);
        QCOMPARE(glide->duration(), 200);
        const QPoint target = ShelfWindow::toQtWindow(controller.stripFrame()).topLeft();
        QCOMPARE(glide->endValue().toPoint(), target);
        QCOMPARE(target, home);
        // Halfway through, the strip is between where it was let go and its place.
        glide->pause();
        glide->setCurrentTime(100);
        QVERIFY2(strip->x() > home.x() - 300 && strip->x() < home.x(), qPrintable(QString::number(strip->x())));
        QCOMPARE(strip->y(), home.y());
        // The last frame puts it there.
        glide->setCurrentTime(200);
        QCOMPARE(strip->pos(), target);
    }

    void aDropUnderReducedMotionMovesAtOnce()
    {
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        StripOnTheRight rig;
        ShelfStripView *strip = rig.strip();
        QTRY_VERIFY(strip && strip->isVisible());
        const QPoint home = strip->pos();
        const QPointF start = QPointF(strip->mapToGlobal(QPoint(5, 5)));
        sendMouse(strip, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, start + QPointF(-300, 0), Qt::LeftButton);
        sendMouse(strip, QEvent::MouseButtonRelease, start + QPointF(-300, 0), Qt::NoButton);
        QVERIFY(!rig.windows->animation());
        QCOMPARE(strip->pos(), home);
        ui::EffectiveAppearance::instance().setReducesMotion(false);
    }
};

QTEST_MAIN(TestShelfStripView)
#include "test_shelf_strip_view.moc"
