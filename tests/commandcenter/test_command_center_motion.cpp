// The talk controls' motion read on a clock the test sets: the circle's level, look and size
// springs, the dock coming in from the bottom edge and leaving, its line's top fade, and the
// drop overlay's fade; with reduce motion on every one of them is at its end at once.

#include "InertContexts.h"
#include "Features/CommandCenter/Views/CommandCenterAttachViews.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterDock.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "tests/commandcenter/RestingEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

using K = VoicePhaseKind;

namespace {

// In seconds. At this size a double still resolves about a ten-millionth of a second, far finer
// than the steps taken here.
constexpr double kStart = 800000000;

// The length of a spring in the clock's unit: a spec of 250 ms gives 0.25. Tests take fractions of
// it, so they hold if a spring's duration is changed.
double settle(const ui::AnimationSpec &spec)
{
    return spec.durationMs() / 1000.0;
}

} // namespace

// No test here waits for a spring to run. It sets m_now, then reads a value or calls the advance
// method, and checks the start, a point on the way and the end. The expected values at the start
// rely on the clock standing still between the change and the read.
class TestCommandCenterMotion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The clocks read this through a function, so a new value counts at the next read without any
    // signal.
    double m_now = kStart;

    // Counts from kStart, not from the last call: at(10) followed by at(5) goes back in time.
    void at(double seconds) { m_now = kStart + seconds; }
    // The talk controls move on their controller's clock; the test reads it at fixed times.
    void clockOn(CommandCenterController &controller)
    {
        // Called before the phase or level changes, so that the springs start at the test's time.
        // The function holds this object, which outlives the controllers, as they are locals of
        // the tests.
        controller.motionClock()->set([this] { return m_now; });
    }

private slots:
    void init()
    {
        m_now = kStart;
        // The appearance is shared by the whole process, so a test that turned reduce motion on
        // would otherwise change the next one.
        ui::EffectiveAppearance::instance().setReducesMotion(false);
    }

    // Runs after a failed check too, where the test has returned early and could not restore the
    // setting itself.
    void cleanup()
    {
        ui::EffectiveAppearance::instance().setReducesMotion(false);
    }

    // The track alone, without a widget: it starts from its present value, can be turned back on
    // the way, and jumps when asked not to animate.
    void trackFollowsTheSpring()
    {
        MotionClock clock;
        clock.set([this] { return m_now; });
        MotionTrack track(clock, ui::Motion::quick, 0);
        track.setTarget(1, true);
        // The clock has not moved since the target was set, so the value is still the old one.
        QCOMPARE(track.value(), 0.0);
        QVERIFY(track.isMoving());
        at(settle(ui::Motion::quick) / 4);
        const double early = track.value();
        at(settle(ui::Motion::quick) / 2);
        const double middle = track.value();
        QVERIFY(early > 0 && early < middle);
        // Turned back halfway, it heads home from where it stands.
        track.setTarget(0, true);
        // Turning back must not make the value jump: read at the same moment, it equals the value
        // before the turn.
        QCOMPARE(track.value(), middle);
        // The way back takes a full spring counted from the turn, so it ends at one and a half
        // springs from the start.
        at(settle(ui::Motion::quick) / 2 + settle(ui::Motion::quick));
        QCOMPARE(track.value(), 0.0);
        QVERIFY(!track.isMoving());
        // Without animation the value is at its target although the clock stands still.
        track.setTarget(1, false);
        QCOMPARE(track.value(), 1.0);
        QVERIFY(!track.isMoving());
    }

    void circleLevelSpring_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }

    void circleLevelSpring()
    {
        QFETCH(bool, reduce);
        ui::EffectiveAppearance::instance().setReducesMotion(reduce);
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        controller.setPhase(VoicePhase(K::listening));
        CommandCenterButton circle(&controller, nullptr, 152);
        circle.show();
        QCOMPARE(circle.displayedAmplitude(), 0.0);
        // 0.125 is full; it is reached along the quick spring.
        controller.setLevel(0.125f);
        // The clock has not moved, so a full value here shows that no spring was used. The rest of
        // the test is about the way there and does not apply.
        if (reduce) {
            QCOMPARE(circle.displayedAmplitude(), 1.0);
            return;
        }
        QCOMPARE(circle.displayedAmplitude(), 0.0);
        at(settle(ui::Motion::quick) / 3);
        QVERIFY(circle.displayedAmplitude() > 0.1 && circle.displayedAmplitude() < 1.0);
        at(settle(ui::Motion::quick));
        QCOMPARE(circle.displayedAmplitude(), 1.0);
        // Muted, the bars go to rest the same way.
        controller.toggleMute(true);
        controller.setPhase(VoicePhase(K::listening));
        QVERIFY(controller.isMuted());
        QCOMPARE(circle.displayedAmplitude(), 1.0);
        // The way to rest began at one spring length, when the talk was muted, so it ends at two.
        at(settle(ui::Motion::quick) * 2);
        QCOMPARE(circle.displayedAmplitude(), 0.0);
    }

    // Colours are read after a grab, which paints the circle at once instead of waiting for the
    // event loop. The blend and the colours start at the old look and meet the new one when the
    // spring ends.
    void circleLookBlendsOnThePhaseSpring()
    {
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        CommandCenterButton circle(&controller, nullptr, 152);
        circle.resize(152, 152);
        circle.grab();
        const QColor raised = ui::ThemedColor(ui::Palette::raised).current();
        QCOMPARE(circle.shownColors()->fill, raised);
        controller.setPhase(VoicePhase(K::listening));
        QCOMPARE(circle.lookBlend(), 0.0);
        at(settle(ui::Motion::standard) / 3);
        circle.grab();
        const QColor between = circle.shownColors()->fill;
        // A third of the way along, the fill is neither the old colour nor the new one.
        QVERIFY(between != raised);
        QVERIFY(between != QColor(ui::Palette::gold.color()));
        at(settle(ui::Motion::standard));
        circle.grab();
        QCOMPARE(circle.lookBlend(), 1.0);
        QCOMPARE(circle.shownColors()->fill, QColor(ui::Palette::gold.color()));
        QVERIFY(!circle.shownColors()->hasBorder);

        // Under reduce motion a new look is there at once.
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        // The clock is not moved after this change, so the new colours can't come from a spring
        // that ran.
        controller.setPhase(VoicePhase(K::thinking));
        circle.grab();
        QCOMPARE(circle.shownColors()->fill, raised);
        // The blue's text tone, so that the mark reads on the light disc.
        QCOMPARE(circle.shownColors()->border, ui::ThemedColor(ui::Palette::blue).forWords().current());
    }

    // The diameter is the target and changes at once; the size hint follows the side being shown.
    // The layout therefore gives room step by step: after setDiameter(88) the hint is still 152.
    void circleSizeSpring()
    {
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        CommandCenterButton circle(&controller, nullptr, 152);
        QCOMPARE(circle.sizeHint(), QSize(152, 152));
        circle.setDiameter(88);
        QCOMPARE(circle.diameter(), 88);
        QCOMPARE(circle.sizeHint(), QSize(152, 152));
        at(settle(ui::Motion::standard) / 2);
        QVERIFY(circle.displayedSide() < 152 && circle.displayedSide() > 88);
        at(settle(ui::Motion::standard));
        QCOMPARE(circle.sizeHint(), QSize(88, 88));
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        circle.setDiameter(152);
        QCOMPARE(circle.sizeHint(), QSize(152, 152));
    }

    // Follows one dock through arrival and departure. While it arrives, the dock itself moves its
    // body; when it leaves, the dock is hidden and a MotionGhost takes its place.
    void dockComesInAndLeaves()
    {
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        CommandCenterDock::Context context = inertDockContext(&controller);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->addStretch(1);
        // Owned by the host, which is declared after the controller and so is destroyed before it;
        // the dock never outlives the controller it reads.
        auto *dock = new CommandCenterDock(std::move(context), &host);
        layout->addWidget(dock);
        host.resize(280, 240);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        controller.setPhase(VoicePhase(K::listening));
        QVERIFY(dock->isVisibleTo(&host));
        // Lets the layout give the newly shown dock its height before it is read; the offsets
        // below are measured against it.
        QCoreApplication::processEvents();
        const int h = dock->height();
        QVERIFY(h > 0);
        // Out of sight below its place, then in from the bottom edge, fading in.
        dock->advanceMotion();
        QCOMPARE(dock->presence(), 0.0);
        QCOMPARE(dock->bodyOffset().y(), h);
        at(settle(ui::Motion::standard) / 3);
        dock->advanceMotion();
        QVERIFY(dock->bodyOffset().y() > 0 && dock->bodyOffset().y() < h);
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(dock->body()->graphicsEffect());
        QVERIFY(fade);
        QVERIFY(fade->opacity() > 0 && fade->opacity() < 1);
        at(settle(ui::Motion::standard));
        // False means that the motion is over. The opacity effect is gone by then too, so the
        // resting dock is drawn without one.
        QVERIFY(!dock->advanceMotion());
        QCOMPARE(dock->bodyOffset().y(), 0);
        QVERIFY(!dock->body()->graphicsEffect());

        // Leaving: the dock goes at once; its picture moves out while its place closes.
        at(10);
        controller.setPhase(VoicePhase());
        QVERIFY(!dock->isVisibleTo(&host));
        // A guarded pointer, because the ghost deletes itself and the last check waits for this to
        // become null.
        QPointer<MotionGhost> ghost = dock->leaving();
        QVERIFY(ghost);
        // The ghost starts at the dock's full height and then shrinks, so what is above it moves
        // down gradually instead of jumping.
        QCOMPARE(ghost->height(), h);
        at(10 + settle(ui::Motion::standard) / 3);
        QVERIFY(ghost->advance());
        QVERIFY(ghost->height() < h && ghost->height() > 0);
        QVERIFY(ghost->presence() > 0 && ghost->presence() < 1);
        at(10 + settle(ui::Motion::standard));
        // The end is reported here, but the deletion comes later from the event loop, hence the
        // waiting check that follows.
        QVERIFY(!ghost->advance());
        QTRY_VERIFY(!ghost);
    }

    void dockUnderReduceMotion()
    {
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        CommandCenterDock::Context context = inertDockContext(&controller);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *dock = new CommandCenterDock(std::move(context), &host);
        layout->addWidget(dock);
        host.resize(280, 240);
        host.show();
        controller.setPhase(VoicePhase(K::speaking));
        // Neither the clock nor advanceMotion is used between the phase change and these reads.
        QCOMPARE(dock->presence(), 1.0);
        QCOMPARE(dock->bodyOffset().y(), 0);
        QVERIFY(!dock->body()->graphicsEffect());
        controller.setPhase(VoicePhase());
        QVERIFY(!dock->isVisibleTo(&host));
        QVERIFY(!dock->leaving());
        // Searches the host as well, in case a ghost was made that the dock doesn't report.
        QVERIFY(!host.findChild<MotionGhost *>());
    }

    void dockLineFadesAtTheTop()
    {
        // A folder of its own, because this test saves a transcript and the others share m_dir.
        QTemporaryDir dir;
        const CommandCenterController::Environment env = restingEnvironment(dir.path());
        const QDateTime now = QDateTime::currentDateTime();
        VoiceEntry e;
        e.id = u"e1"_s;
        e.kind = VoiceEntry::Kind::you;
        e.at = now;
        // Twelve copies of the sentence run to more lines than the preview's 48 pixels can hold,
        // which is what brings the top fade into play.
        e.text = QStringList(12, u"every line of this long sentence"_s).join(u' ');
        VoiceDay today {VoiceTranscript::dayKey(now), {e}, 0, std::nullopt};
        VoiceTranscriptStore(*env.store).save(today);
        CommandCenterController controller(env);
        clockOn(controller);
        controller.loadTranscript();
        CommandCenterDock::Context context = inertDockContext(&controller);
        // The same moment as the entry's, so the dock's day can't differ from the saved one if
        // midnight passes during the test.
        context.now = [now] { return now; };
        // Puts the dock at its resting place at once, so the picture is not taken halfway through
        // its arrival.
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *dock = new CommandCenterDock(std::move(context), &host);
        layout->addWidget(dock);
        host.resize(260, 240);
        controller.setPhase(VoicePhase(K::listening));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget *preview = dock->previewView();
        QCOMPARE(preview->height(), 48);
        const QImage image = dock->grab().toImage();
        // The picture is of the whole dock, so the preview's place is turned into the dock's
        // coordinates first.
        const QRect area(preview->mapTo(dock, QPoint(0, 0)), preview->size());
        const QColor surface = ui::ThemedColor(ui::Palette::surface).current();
        // Ink pixels (far from the surface colour) in a band of rows.
        auto inky = [&](int top, int rows) {
            int count = 0;
            for (int y = area.top() + top; y < area.top() + top + rows; ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The sum of the three channel differences, at most 765. Against a white
                    // surface a grey of 190 counts (195) and one of 200 does not (150 + 15 = 165).
                    if (qAbs(c.red() - surface.red()) + qAbs(c.green() - surface.green()) + qAbs(c.blue() - surface.blue()) > 180)
                        ++count;
                }
            return count;
        };
        // The last lines show whole; the first rows fade to nothing.
        QVERIFY(inky(30, 16) > 20);
        // Rows 0 to 3 hold no ink, while rows 30 to 45, checked above, hold more than 20 pixels of
        // it.
        QCOMPARE(inky(0, 4), 0);
    }

    void dropOverlayFades()
    {
        QWidget target;
        target.resize(400, 300);
        target.show();
        // Drops are taken while a talk is live.
        CommandCenterController controller(restingEnvironment(m_dir.path()));
        clockOn(controller);
        controller.setPhase(VoicePhase(K::listening));
        CommandCenterDropZone zone(&target, &controller);
        QMimeData mime;
        QFile file(m_dir.filePath(u"a.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        mime.setUrls({QUrl::fromLocalFile(file.fileName())});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // The event is sent straight to the target, so no real drag or pointer is needed; the zone
        // sees it although it is the target that receives it.
        QCoreApplication::sendEvent(&target, &enter);
        QVERIFY(zone.hovering());
        QVERIFY(zone.overlay()->isVisible());
        // Visible but fully transparent: the fade starts at the moment of entry.
        QCOMPARE(zone.overlayPresence(), 0.0);
        at(settle(ui::Motion::quick) / 3);
        QVERIFY(zone.advanceOverlay());
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(zone.overlay()->graphicsEffect());
        QVERIFY(fade);
        QVERIFY(fade->opacity() > 0 && fade->opacity() < 1);
        at(settle(ui::Motion::quick));
        // As with the dock, false marks the end and the opacity effect is removed.
        QVERIFY(!zone.advanceOverlay());
        QVERIFY(!zone.overlay()->graphicsEffect());
        // Leaving: the overlay goes at once and its picture fades out over its place.
        at(5);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&target, &leave);
        QVERIFY(!zone.overlay()->isVisible());
        QPointer<MotionGhost> ghost = target.findChild<MotionGhost *>();
        QVERIFY(ghost);
        // The ghost must cover exactly the overlay's place, or the picture would jump as the fade
        // begins.
        QCOMPARE(ghost->geometry(), zone.overlay()->geometry());
        at(5 + settle(ui::Motion::quick) / 2);
        QVERIFY(ghost->advance());
        QVERIFY(ghost->presence() > 0 && ghost->presence() < 1);
        at(5 + settle(ui::Motion::quick));
        QVERIFY(!ghost->advance());
        QTRY_VERIFY(!ghost);
    }
};

QTEST_MAIN(TestCommandCenterMotion)
#include "test_command_center_motion.moc"
