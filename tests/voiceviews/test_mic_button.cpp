/*
 * Drives the microphone button, the listening wave and the listening strip against a Dictation fed
 * by a scripted recognizer, so no real speech is needed. Mouse events, accessibility actions or
 * direct calls change the state of the one Dictation in a bench, and the tests read the result
 * back from its mode, its spoken words and the widgets' texts and pixels. Each test that needs a
 * dictation builds its own Bench, so no session carries over. Several checks depend on real time
 * passing, which is why waits stand between some gestures.
 */
#include "Features/Voice/Views/PaneMicButton.h"
#include "tests/support/PictureProbe.h"
#include "TestArtifacts.h"
#include "tests/voicedictation/DrivenRecognizer.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QPointer>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::views;
using namespace quorvel::test;

namespace {

using Mode = MicGestureState::Mode;

// Two buttons for fields "A" and "B" share one Dictation, as two panes would. Member order
// matters: members are destroyed in reverse, so the window deletes its child buttons while the
// Dictation they point to is still alive, and that goes before the recognizer it was made from.
struct Bench {
    DrivenTranscriber driven;
    Dictation dictation {driven.make(nullptr), nullptr};
    QWidget window;
    QPointer<PaneMicButton> a = new PaneMicButton(&dictation, QStringLiteral("A"), &window);
    QPointer<PaneMicButton> b = new PaneMicButton(&dictation, QStringLiteral("B"), &window);
    Bench()
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(a);
        row->addWidget(b);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Press and release are both delivered before this returns, so a test can check the mode on
    // the next line.
    static void click(PaneMicButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(14, 14)); }
};

} // namespace

class TestMicButton : public QObject {
    Q_OBJECT
private slots:
    void aClickTalksHandsFreeAndASecondClickStops()
    {
        Bench bench;
        Bench::click(bench.a);
        QCOMPARE(bench.dictation.mic().mode, Mode::handsFree);
        QVERIFY(bench.a->isHandsFree());
        QCOMPARE(bench.a->toolTip(), QStringLiteral("Stop listening"));
        QCOMPARE(bench.a->accessibleName(), QStringLiteral("Stop listening"));
        // A double click does not stop the run it started.
        Bench::click(bench.a);
        // Still hands-free because the second click came at once. The 500 ms pause below sets the
        // third click apart, and that one stops the run.
        QVERIFY(bench.a->isHandsFree());
        QTest::qWait(500);
        Bench::click(bench.a);
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
        QCOMPARE(bench.a->toolTip(), QStringLiteral("Dictate: click to talk, or hold"));
        QCOMPARE(bench.a->accessibleName(), QStringLiteral("Microphone"));
    }

    void aPressHeldPastTheHoldTalksUntilRelease()
    {
        Bench bench;
        QTest::mousePress(bench.a, Qt::LeftButton, {}, QPoint(14, 14));
        // The press alone starts nothing. The hold begins later, from the event loop, so the next
        // check polls for it instead of comparing once.
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
        QTRY_COMPARE(bench.dictation.mic().mode, Mode::holding);
        QVERIFY(bench.a->isActive());
        QVERIFY(!bench.a->isHandsFree());
        QTest::mouseRelease(bench.a, Qt::LeftButton, {}, QPoint(14, 14));
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
        // A click right after the release is that release reported again.
        Bench::click(bench.a);
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
        // After this pause a click counts as a new gesture and starts a hands-free run.
        QTest::qWait(350);
        Bench::click(bench.a);
        QCOMPARE(bench.dictation.mic().mode, Mode::handsFree);
    }

    void travellingBeforeTheHoldIsNothing()
    {
        Bench bench;
        QTest::mousePress(bench.a, Qt::LeftButton, {}, QPoint(4, 4));
        // The pointer moves 16 pixels along each axis with the button still down, which gives up
        // the press. The wait then leaves time for a hold to begin if it were still pending, and
        // the release must not count as a click either.
        QTest::mouseMove(bench.a, QPoint(20, 20));
        QTest::qWait(400);
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
        QTest::mouseRelease(bench.a, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(bench.dictation.mic().mode, Mode::idle);
    }

    void anotherFieldsClickTakesTheMicAndDeliversTheWords()
    {
        Bench bench;
        Bench::click(bench.a);
        bench.driven.speech->says(QStringLiteral("for field A"));
        // B takes the mic while A is still hands-free, with no stop in between. What was said so
        // far must stay filed under A's id, not B's.
        Bench::click(bench.b);
        QVERIFY(!bench.a->isActive());
        QVERIFY(bench.b->isHandsFree());
        QCOMPARE(bench.dictation.takeSpoken(QStringLiteral("A")), std::optional<QString>(QStringLiteral("for field A")));
    }

    void theAccessibilityActionIsAClick()
    {
        Bench bench;
        QCOMPARE(bench.a->objectName(), QStringLiteral("mic-A"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bench.a);
        QVERIFY(iface && iface->actionInterface());
        // The press action animates a click, which lands a moment later.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(bench.dictation.mic().mode, Mode::handsFree);
        QCOMPARE(bench.dictation.sessionId(), std::optional<QString>(QStringLiteral("A")));
    }

    void waveBars_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("firstX");
        // The rows agree with bars 3 wide, set 6 apart and centred. Ten bars span 57, leaving 1.5
        // on each side of 60. One bar is still drawn in a width of 2, so it starts at -0.5. Two
        // bars span exactly 9 and start at 0.
        QTest::newRow("60 points") << qreal(60) << 10 << qreal(1.5);
        QTest::newRow("2 points") << qreal(2) << 1 << qreal(-0.5);
        QTest::newRow("9 points") << qreal(9) << 2 << qreal(0);
    }
    void waveBars()
    {
        QFETCH(qreal, width);
        QFETCH(int, count);
        QFETCH(qreal, firstX);
        const auto bars = ListeningWave::bars(width, 28, 1234.5);
        // Checked before front() is called, since a failed compare leaves the function and an
        // empty list has no first bar.
        QCOMPARE(int(bars.size()), count);
        QCOMPARE(bars.front().x(), firstX);
        for (const QRectF &bar : bars) {
            // For a height of 28 the bars must stay between 5.04 and 28, centred on 14. The 1e-9
            // allows for floating-point rounding at both limits.
            QVERIFY(bar.height() >= 28 * 0.18 - 1e-9);
            QVERIFY(bar.height() <= 28 + 1e-9);
            QCOMPARE(bar.center().y(), 14.0);
        }
    }

    void screenshots()
    {
        Bench bench;
        // Pixels of `w` that stand apart from the colour at its corner: what it draws on its ground.
        const auto drawn = [](QWidget *w, QRect rect = {}) {
            const QImage shot = picture(w);
            return pixelsBeyond(shot, w, w, colourAt(shot, w, w, QPointF(0, 0)), rect);
        };
        saveArtifact(bench.a, QStringLiteral("mic-button-idle"));
        QVERIFY(drawn(bench.a) >= 20);
        // The gesture is given to the Dictation directly, so the picture needs no wait for a hold
        // to begin.
        bench.dictation.holdBegan(QStringLiteral("A"));
        saveArtifact(bench.a, QStringLiteral("mic-button-holding"));
        bench.dictation.holdEnded(QStringLiteral("A"));
        bench.dictation.click(QStringLiteral("A"));
        saveArtifact(bench.a, QStringLiteral("mic-button-hands-free"));
        // B is pictured while A holds the mic.
        saveArtifact(bench.b, QStringLiteral("mic-button-other-field"));
        QVERIFY(drawn(bench.b) >= 20);

        ListeningWave wave(listeningLine(Mode::handsFree));
        wave.resize(240, 28);
        wave.show();
        QCOMPARE(wave.accessibleName(), QStringLiteral("Listening \u00B7 click mic to stop"));
        saveArtifact(&wave, QStringLiteral("listening-wave"));
        QVERIFY(drawn(&wave) >= 20);

        PaneListening strip(listeningLine(Mode::holding), QString());
        strip.resize(360, strip.sizeHint().height());
        strip.show();
        QCOMPARE(strip.shownWords(), QStringLiteral("\u2026"));
        saveArtifact(&strip, QStringLiteral("listening-strip-empty"));
        // The pixel count with no words is the baseline. The strip already draws its line and an
        // ellipsis, so only the growth beyond this number shows that the transcript is painted.
        const int empty = drawn(&strip);
        strip.setTranscript(QStringLiteral("send the tests to the branch and tell me when they pass"));
        saveArtifact(&strip, QStringLiteral("listening-strip-words"));
        // The words are drawn on the strip, beside what it shows with none.
        QVERIFY2(drawn(&strip) >= empty + 150, qPrintable(QString::number(drawn(&strip)) + QStringLiteral(" against ") + QString::number(empty)));
        // Far too long for a strip 360 wide, so the text is cut at the front: an ellipsis leads
        // and the newest words stay visible.
        strip.setTranscript(QString(400, QLatin1Char('w')) + QStringLiteral(" newest"));
        QVERIFY(strip.shownWords().endsWith(QStringLiteral("newest")));
        QVERIFY(strip.shownWords().startsWith(QStringLiteral("\u2026")));
    }

    // A composer's strip follows the dictation of its own field id only, and leaves before the
    // finished text is handed to the field.
    void theStripFollowsItsField()
    {
        Bench bench;
        auto *strip = new PaneListening(QString(), QString(), &bench.window);
        bench.window.layout()->addWidget(strip);
        // No button has the id "talk", so this test starts and stops the dictation by direct
        // calls.
        strip->follow(&bench.dictation, QStringLiteral("talk"));
        QVERIFY(strip->isHidden());
        bench.dictation.click(QStringLiteral("A"));
        QVERIFY(strip->isHidden());
        bench.dictation.stop(QStringLiteral("A"));

        bench.dictation.click(QStringLiteral("talk"));
        QVERIFY(!strip->isHidden());
        QCOMPARE(strip->accessibleName(), QStringLiteral("Listening \u00B7 click mic to stop \u2026"));
        bench.driven.speech->says(QStringLiteral("send the"));
        QCOMPARE(strip->shownWords(), QStringLiteral("send the"));
        bool hiddenFirst = false;
        // Notes whether the strip was already hidden when the signal arrived. Checking only
        // afterwards could not tell which came first.
        connect(&bench.dictation, &Dictation::spokenChanged, strip, [&] { hiddenFirst = strip->isHidden(); });
        bench.dictation.stop(QStringLiteral("talk"));
        // The final words arrive after the stop, and they are what files the text under "talk".
        bench.driven.speech->says(QStringLiteral("send the tests"), true);
        QVERIFY(strip->isHidden());
        QTRY_VERIFY(bench.dictation.spoken().count(QStringLiteral("talk")));
        QVERIFY(hiddenFirst);

        *bench.driven.clock += 5;
        bench.dictation.holdBegan(QStringLiteral("talk"));
        QVERIFY(!strip->isHidden());
        QVERIFY(strip->accessibleName().startsWith(QStringLiteral("Listening \u00B7 release to stop")));
        bench.dictation.holdEnded(QStringLiteral("talk"));
        QVERIFY(strip->isHidden());
    }
};

// Supplies main() with the application object the widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMicButton)
#include "test_mic_button.moc"
