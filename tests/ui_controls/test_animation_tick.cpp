// The shared frame clock of moving marks: frames only for what is on screen, and none for
// hidden, scrolled-out or minimised marks or for marks that stopped moving.

#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/MiniSpinner.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel::ui;

namespace {

// Counts its paints and, while it moves, asks for the next frame as a spinner does.
class Mover : public QWidget {
public:
    explicit Mover(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(20, 20); }
    bool moving = true;
    QRect part;
    int paints = 0;
    QRect lastPainted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        lastPainted = event->rect();
        QPainter(this).fillRect(rect(), Qt::white);
        if (moving)
            AnimationTick::requestFrame(this, part);
    }
};

// A window with one mover in it.
struct MoverWindow {
    QWidget window;
    Mover *mover = new Mover(&window);
    MoverWindow() { window.resize(100, 100); }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// Lets several frames' worth of ticks pass.
void letTicksPass()
{
    QTest::qWait(5 * 1000 / AnimationTick::framesPerSecond);
}

} // namespace

class TestAnimationTick : public QObject {
    Q_OBJECT

private slots:
    void framesWhileShownAndNoneOnceHidden()
    {
        MoverWindow shown;
        Mover *mover = shown.mover;
        QVERIFY(shown.show());
        QTRY_VERIFY(mover->paints >= 3);
        QVERIFY(AnimationTick::instance()->isRunning());

        mover->hide();
        QTRY_VERIFY(!AnimationTick::instance()->isRunning());
        const int paints = mover->paints;
        letTicksPass();
        QCOMPARE(mover->paints, paints);

        // Shown again, it is painted and so moves again.
        mover->show();
        QTRY_VERIFY(mover->paints >= paints + 3);
    }

    void aStillMarkAsksForNothing()
    {
        MoverWindow shown;
        Mover *mover = shown.mover;
        mover->moving = false;
        QVERIFY(shown.show());
        QTRY_VERIFY(mover->paints >= 1);
        QTRY_VERIFY(!AnimationTick::instance()->isRunning());
        const int paints = mover->paints;
        letTicksPass();
        QCOMPARE(mover->paints, paints);
    }

    void scrolledOutOfViewCostsNothing()
    {
        QScrollArea scroll;
        scroll.resize(120, 100);
        auto *content = new QWidget;
        content->setFixedSize(100, 2000);
        auto *mover = new Mover(content);
        mover->move(10, 10);
        scroll.setWidget(content);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QTRY_VERIFY(mover->paints >= 3);

        scroll.verticalScrollBar()->setValue(1500);
        QVERIFY(!AnimationTick::isOnScreen(mover));
        QTRY_VERIFY(!AnimationTick::instance()->isRunning());
        const int paints = mover->paints;
        letTicksPass();
        QCOMPARE(mover->paints, paints);

        scroll.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(mover->paints >= paints + 3);
    }

    void aMinimisedWindowCostsNothing()
    {
        MoverWindow shown;
        Mover *mover = shown.mover;
        QVERIFY(shown.show());
        QTRY_VERIFY(mover->paints >= 3);
        shown.window.setWindowState(Qt::WindowMinimized);
        QVERIFY(!AnimationTick::isOnScreen(mover));
        QTRY_VERIFY(!AnimationTick::instance()->isRunning());
    }

    void aMarkRepaintsOnlyTheRectangleItAsksFor()
    {
        MoverWindow shown;
        Mover *mover = shown.mover;
        mover->part = QRect(2, 3, 6, 5);
        QVERIFY(shown.show());
        const int first = mover->paints;
        QTRY_VERIFY(mover->paints >= first + 2);
        QVERIFY2(mover->part.contains(mover->lastPainted), "a frame repainted more than the mark asked for");
    }

    void aSpinnerGoneWhileWaitingIsForgotten()
    {
        QWidget window;
        QPointer<MiniSpinner> spinner = new MiniSpinner(12, 1.5, &window);
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(AnimationTick::instance()->isWaiting(spinner));
        delete spinner.data();
        QVERIFY(!spinner);
        QTRY_VERIFY(!AnimationTick::instance()->isRunning());
    }
};

QTEST_MAIN(TestAnimationTick)
#include "test_animation_tick.moc"
