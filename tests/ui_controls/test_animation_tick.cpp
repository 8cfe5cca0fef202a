// The shared frame clock of moving marks: frames only for what is on screen, and none for
// hidden, scrolled-out or minimised marks or for marks that stopped moving; frames on one grid,
// each mark at the rate its motion needs; a mark with a backdrop cut out of the see-through
// overlays over it, painting their tint itself, so that its frames repaint nothing else.

#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/MiniSpinner.h"
#include "tests/support/CaseInChild.h"
#include "tests/support/Threads.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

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

// A moving mark on a plain colour: it paints that colour and a dark square in its middle,
// and asks for a frame every `perSecond`, remembering which frames it waited for.
class BackdropMover : public QWidget {
public:
    explicit BackdropMover(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(20, 20);
        backdrop.set(this, QColor(0, 0, 200));
    }
    Backdrop backdrop;
    int perSecond = 30;
    bool moving = true;
    int paints = 0;
    std::vector<qint64> waitedFor;
    qint64 paintedBefore = -1; // a frame painted before the one it waited for

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // A paint while it still waits comes from elsewhere (the window's own); one from the
        // clock comes once it waits no longer.
        const bool fromTheClock = !AnimationTick::instance()->isWaiting(this);
        if (fromTheClock && !waitedFor.empty() && AnimationTick::frameIndex() < waitedFor.back())
            paintedBefore = AnimationTick::frameIndex();
        QPainter p(this);
        backdrop.paint(p, this);
        p.fillRect(QRect(8, 8, 4, 4), Qt::black);
        backdrop.finish(p, this);
        if (!moving)
            return;
        AnimationTick::requestFrameEvery(this, perSecond);
        waitedFor.push_back(AnimationTick::instance()->waitingFor(this));
    }
};

// Counts its paints.
class Counted : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    QColor fill = Qt::transparent;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        if (fill.alpha() > 0) {
            // As the pane's veil fills itself.
            QPainter p(this);
            fillOnThisThread(p, rect(), fill);
        }
    }
};

// A window on a plain colour with a mark on it and a half-transparent veil over all of it.
struct VeiledWindow {
    QWidget window;
    Counted *content = new Counted(&window);
    BackdropMover *mark = new BackdropMover(content);
    Counted *veil = new Counted(&window);
    Overlay *overlay;
    static QColor tint() { return QColor(255, 255, 255, 128); }
    explicit VeiledWindow(QSize size = QSize(120, 120))
    {
        window.resize(size);
        content->setGeometry(QRect(QPoint(0, 0), size));
        content->fill = QColor(0, 0, 200);
        mark->move(30, 40);
        veil->setGeometry(QRect(QPoint(0, 0), size));
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        veil->fill = tint();
        overlay = Overlay::install(veil, tint());
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // What the window shows now, as its platform has it.
    QImage shown() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    }
};

constexpr char kChildCase[] = "QUORVEL_TICK_CASE";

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

    void framesComeOnTheGridAtTheRateAsked_data()
    {
        QTest::addColumn<int>("perSecond");
        QTest::newRow("30") << 30;
        QTest::newRow("10") << 10;
        QTest::newRow("5") << 5;
    }
    void framesComeOnTheGridAtTheRateAsked()
    {
        QFETCH(int, perSecond);
        QWidget window;
        auto *mover = new BackdropMover(&window);
        mover->perSecond = perSecond;
        window.resize(60, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(mover->paints >= 2);
        const int first = mover->paints;
        QTest::qWait(1000);
        const int inASecond = mover->paints - first;
        // Never more than asked (a frame late under load makes fewer, not more).
        QVERIFY2(inASecond <= perSecond + 1, qPrintable(QString::number(inASecond)));
        QVERIFY(inASecond >= 1);
        // Every frame waited for lies on the grid of that rate, and none came early.
        const int every = AnimationTick::framesPerSecond / perSecond;
        for (qint64 frame : mover->waitedFor)
            QCOMPARE(frame % every, qint64(0));
        QCOMPARE(mover->paintedBefore, qint64(-1));
    }

    void aMomentAskedForComesNoSooner()
    {
        // A mark that asks for a moment a fifth of a second ahead waits for the frame that
        // starts then, and is painted once, at or after it.
        class Later : public QWidget {
        public:
            qint64 first = -1, waited = -1;
            std::vector<qint64> paintedAt;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                // Only its first paint and the clock's, not the window's own while it waits.
                if (first >= 0 && AnimationTick::instance()->isWaiting(this))
                    return;
                if (first < 0) {
                    first = AnimationTick::frameIndex();
                    AnimationTick::requestFrameAt(this, double(first) / AnimationTick::framesPerSecond + 0.2);
                    waited = AnimationTick::instance()->waitingFor(this);
                    return;
                }
                paintedAt.push_back(AnimationTick::frameIndex());
            }
        };
        Later later;
        later.resize(10, 10);
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QTRY_COMPARE(later.paintedAt.size(), size_t(1));
        QCOMPARE(later.waited, later.first + 6);
        QVERIFY(later.paintedAt[0] >= later.waited);
        letTicksPass();
        QCOMPARE(later.paintedAt.size(), size_t(1));
    }

    void ratesAndStepsFollowHowFarAMarkMoves_data()
    {
        QTest::addColumn<double>("pixelsPerSecond");
        QTest::addColumn<int>("framesPerSecond");
        // A 13-point spinner's tip goes round 2π·4.4 points a second: all 30 frames.
        QTest::newRow("spinner") << 27.6 << 30;
        QTest::newRow("slow") << 9.0 << 10;
        QTest::newRow("barely") << 0.5 << 1;
        QTest::newRow("fast") << 300.0 << 30;
    }
    void ratesAndStepsFollowHowFarAMarkMoves()
    {
        QFETCH(double, pixelsPerSecond);
        QFETCH(int, framesPerSecond);
        QCOMPARE(AnimationTick::framesPerSecondFor(pixelsPerSecond), framesPerSecond);
        QVERIFY(pixelsPerSecond / framesPerSecond <= 1.0 || framesPerSecond == AnimationTick::framesPerSecond);
        // Steps of at most half a device pixel, never fewer than asked.
        QCOMPARE(AnimationTick::stepsFor(5.95), 12);
        QCOMPARE(AnimationTick::stepsFor(1.0), 8);
        QCOMPARE(AnimationTick::stepsFor(11.9), 24);
    }

    void aPulseMovesInEqualStepsOfItsRing()
    {
        // The ring of a 17-point glyph's pulse (a dot of 8.5) grows 5.95 points a cycle.
        const int steps = PulseDot::stepsFor(0.7 * 8.5);
        QCOMPARE(steps, 12);
        double t = 812345 * 1.6; // the start of a cycle
        QCOMPARE(PulseDot::stepAt(t, steps), 0);
        int shown = 0;
        for (int i = 0; i < steps; ++i) {
            const double next = PulseDot::nextStepAt(t, steps);
            QVERIFY(next > t);
            const int step = PulseDot::stepAt(next, steps);
            QCOMPARE(step, (shown + 1) % steps);
            // The ring grows by at most half a device pixel from one picture to the next, and
            // each picture is the ring as it is at the moment the picture starts.
            const auto a = PulseDot::ringOfStep(shown, steps), b = PulseDot::ringOfStep(step, steps);
            if (step > 0) {
                QVERIFY((b.scale - a.scale) * 8.5 / 2 <= 0.5 + 1e-9);
                const auto exact = PulseDot::ringAt(next);
                QVERIFY(std::abs(exact.scale - b.scale) < 1e-6);
            }
            shown = step;
            t = next;
        }
        // Twelve pictures a cycle of 1.6 seconds, where 30 frames a second would draw 48.
        QVERIFY(std::abs(t - 812346 * 1.6) < 1e-6);
    }

    void aMarkWithABackdropRepaintsAloneUnderAnOverlay()
    {
        VeiledWindow shown;
        QVERIFY(shown.show());
        // Cut out once it has painted, then its frames repaint neither the veil nor what is under it.
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        QVERIFY(!shown.veil->mask().contains(shown.mark->geometry().center()));
        QTRY_VERIFY(shown.mark->paints >= 3);
        const int veil = shown.veil->paints, content = shown.content->paints, mark = shown.mark->paints;
        QTRY_VERIFY(shown.mark->paints >= mark + 5);
        QCOMPARE(shown.veil->paints, veil);
        QCOMPARE(shown.content->paints, content);

        // It looks as it would under the veil: the tint is painted over the mark by the mark.
        const QImage image = shown.shown();
        const QPoint markCorner = shown.mark->geometry().topLeft() + QPoint(1, 1);
        const QPoint beside = shown.mark->geometry().topLeft() - QPoint(5, 5);
        QCOMPARE(image.pixelColor(markCorner), image.pixelColor(beside));
        QVERIFY(image.pixelColor(beside) != QColor(0, 0, 200));
    }

    // A large mark under a veil tints itself on the window's thread, at every scale, with no
    // seam between the bands it fills. Qt splits a blend of many rows across its thread pool
    // and waits for every part, each of which waits for a core when other programs keep them
    // busy. Each scale in a process of its own, where no pool thread has started yet.
    void aLargeVeiledMarkTintsItselfOnTheWindowsThread()
    {
        if (qgetenv(kChildCase) != __func__) {
            for (const char *scale : {"1", "1.25", "2"}) {
                qputenv("QT_SCALE_FACTOR", scale);
                quorvel::test::runCaseInChild(kChildCase, "TestAnimationTick", __func__);
            }
            qunsetenv("QT_SCALE_FACTOR");
            return;
        }
        // Narrow and tall: Qt counts the rows it blends.
        VeiledWindow shown(QSize(400, 700));
        shown.mark->setFixedSize(300, 600);
        QVERIFY(shown.show());
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        const int paints = shown.mark->paints;
        QTRY_VERIFY(shown.mark->paints >= paints + 3);
        // No thread of Qt's global pool.
        QCOMPARE(int(quorvel::test::threadsNamed("Thread (pooled)").size()), 0);

        // Drawn at the window's scale (the offscreen platform's own picture is not).
        const QImage image = shown.window.grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        const QRect mark = shown.mark->geometry();
        const QColor beside = image.pixelColor((QPointF(mark.topLeft() - QPoint(5, 5)) * dpr).toPoint());
        QVERIFY(beside != QColor(0, 0, 200));
        // Every device row down the mark, the dark square in its corner aside.
        const int x = int((mark.center().x()) * dpr);
        for (int y = int(std::ceil((mark.top() + 12) * dpr)); y < int((mark.bottom()) * dpr); ++y)
            QVERIFY2(image.pixelColor(x, y) == beside, qPrintable(QStringLiteral("row %1 of %2").arg(y).arg(image.height())));
    }

    void theCutFollowsTheMarkAtOnce()
    {
        VeiledWindow shown;
        QVERIFY(shown.show());
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        const QRect before = shown.mark->geometry();
        // Moved: the mask already has the cut at the new place before the next paint.
        shown.mark->move(70, 70);
        QVERIFY(shown.veil->mask().contains(before.center()));
        QVERIFY(!shown.veil->mask().contains(shown.mark->geometry().center()));
        // Its parent moved: the cut goes along.
        shown.content->move(-10, 0);
        QCOMPARE(shown.overlay->cuts(), QRegion(QRect(60, 70, 20, 20)));
        // Partly out of its parent: only what shows is cut.
        shown.mark->move(-5, 70);
        QCOMPARE(shown.overlay->cuts(), QRegion(QRect(0, 70, 5, 20)));
        QTRY_VERIFY(shown.mark->paints > 0);
        const QImage moved = (QTest::qWait(100), shown.shown());
        QCOMPARE(moved.pixelColor(QPoint(1, 75)), moved.pixelColor(QPoint(50, 5)));
        QCOMPARE(moved.pixelColor(QPoint(35, 45)), moved.pixelColor(QPoint(50, 5)));
        // Hidden, or gone: the veil covers that place again.
        shown.mark->move(30, 40);
        shown.mark->hide();
        QVERIFY(shown.overlay->cuts().isEmpty());
        QVERIFY(shown.veil->mask().isEmpty());
        shown.mark->show();
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        delete shown.mark;
        QVERIFY(shown.overlay->cuts().isEmpty());
        QTest::qWait(100);
        const QImage image = shown.shown();
        QCOMPARE(image.pixelColor(QPoint(35, 45)), image.pixelColor(QPoint(50, 5)));
    }

    void aStillMarkFollowsItsOverlayShownAndHidden()
    {
        VeiledWindow shown;
        shown.mark->moving = false;
        QVERIFY(shown.show());
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        const QPoint corner = shown.mark->geometry().topLeft() + QPoint(1, 1);
        const QPoint beside = shown.mark->geometry().topLeft() - QPoint(5, 5);
        QTRY_COMPARE(shown.shown().pixelColor(corner), shown.shown().pixelColor(beside));
        // Without the veil it shows its own colour, and under it again the veil's, though it
        // does not move and so is not painted for a frame.
        shown.veil->hide();
        QTRY_COMPARE(shown.shown().pixelColor(corner), QColor(0, 0, 200));
        QTRY_COMPARE(shown.shown().pixelColor(beside), QColor(0, 0, 200));
        shown.veil->show();
        QTRY_VERIFY(shown.shown().pixelColor(beside) != QColor(0, 0, 200));
        QTRY_COMPARE(shown.shown().pixelColor(corner), shown.shown().pixelColor(beside));
    }

    void aMarkThatLosesItsBackdropIsUnderTheOverlayAgain()
    {
        VeiledWindow shown;
        QVERIFY(shown.show());
        QTRY_VERIFY(shown.overlay->leavesOut(shown.mark));
        shown.mark->backdrop.set(shown.mark, std::nullopt);
        QVERIFY(!shown.overlay->leavesOut(shown.mark));
        QVERIFY(shown.overlay->cuts().isEmpty());
        letTicksPass();
        QVERIFY(!shown.overlay->leavesOut(shown.mark));
    }
};

QTEST_MAIN(TestAnimationTick)
#include "test_animation_tick.moc"
