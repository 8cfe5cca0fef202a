/*
 * Drives the transcript accumulator, the transcriber and the dictation gestures by hand: `says`
 * and `fails` play the recognizer, and time is a number that the cases move forward. A recognizer
 * result goes through the transcriber into its stream and on to the live transcript of the
 * dictating field; when that dictation ends, the words wait under the field's id until
 * `takeSpoken` collects them. Each case builds its own objects and shares nothing with the others
 * but one constant sentence. The gesture cases set `Dictation::now` before the first click or
 * hold, so that all gaps are measured on the same clock.
 */
#include "DrivenRecognizer.h"
#include "Features/Voice/Model/Dictation.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The open segment that the accumulator rows start from. Row names such as "four of six" count
// words against these six.
const QString kSix = QStringLiteral("send the tests to the branch");

} // namespace

// Qt Test runs each private slot as a case; where a slot has a twin ending in `_data`, the case
// runs once for every row of the twin.
class TestDictation : public QObject {
    Q_OBJECT
private slots:
    // ---- the accumulator ---------------------------------------------------------------

    void accumulates_data()
    {
        // An empty `committed` means the partial replaced the open segment as a revision of it. A
        // `committed` equal to kSix means the old segment was closed and the partial opened a new
        // one.
        QTest::addColumn<QString>("partial");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("current");
        QTest::newRow("first word differs") << QStringLiteral("okay") << kSix << QStringLiteral("okay");
        // "send" is how the open sentence begins, yet one word against six counts as a new
        // segment. Otherwise five spoken words would vanish.
        QTest::newRow("one word of six") << QStringLiteral("send") << kSix << QStringLiteral("send");
        // Three words out of six still commit the old segment, while the four of the next row
        // replace it, so for six words the boundary lies between them.
        QTest::newRow("punctuation and case") << QStringLiteral("Send, the tests") << kSix << QStringLiteral("Send, the tests");
        QTest::newRow("four of six") << QStringLiteral("send the tests to") << QString() << QStringLiteral("send the tests to");
        // A different first word does not by itself open a segment: this partial is longer than
        // the open one and contains it, so it replaces it.
        QTest::newRow("seven words") << QStringLiteral("okay send the tests to the branch") << QString()
                                     << QStringLiteral("okay send the tests to the branch");
        // A blank partial changes neither part, so it cannot wipe words already heard.
        QTest::newRow("white space only") << QStringLiteral(" \n ") << QString() << kSix;
        QTest::newRow("trimmed") << QStringLiteral("  send the tests to the branch now \n") << QString()
                                 << QStringLiteral("send the tests to the branch now");
    }
    void accumulates()
    {
        QFETCH(QString, partial);
        QFETCH(QString, committed);
        QFETCH(QString, current);
        // The members are given in the order committed, current: nothing is committed yet and kSix
        // is open.
        TranscriptAccumulator t {QString(), kSix};
        t.absorb(partial);
        QCOMPARE(t.committed, committed);
        QCOMPARE(t.current, current);
    }

    void joinsText()
    {
        // The joining space appears just when both parts have text, so one empty part leaves no
        // stray space at either end.
        QCOMPARE((TranscriptAccumulator {QString(), QStringLiteral("one")}).text(), QStringLiteral("one"));
        QCOMPARE((TranscriptAccumulator {QStringLiteral("a b"), QString()}).text(), QStringLiteral("a b"));
        QCOMPARE((TranscriptAccumulator {QStringLiteral("a b"), QStringLiteral("c")}).text(), QStringLiteral("a b c"));
        TranscriptAccumulator okay {QString(), kSix};
        okay.absorb(QStringLiteral("okay"));
        QCOMPARE(okay.text(), QStringLiteral("send the tests to the branch okay"));
    }

    // ---- the transcriber ---------------------------------------------------------------

    void aFinalResultRestartsOnlyAfterASecond_data()
    {
        // Seconds on the driven clock between the start and the final result. The limit includes
        // its end: 0.99 ends the stream, 1.0 starts another task.
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("0.4 s") << 0.4 << false;
        QTest::newRow("0.99 s") << 0.99 << false;
        QTest::newRow("1.0 s") << 1.0 << true;
        QTest::newRow("3 s") << 3.0 << true;
    }
    void aFinalResultRestartsOnlyAfterASecond()
    {
        QFETCH(double, after);
        QFETCH(bool, restarts);
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        auto started = t->start();
        // The spies below need a stream to watch, so a start that gave none has to stop the case
        // here.
        QVERIFY(started.stream);
        QSignalSpy texts(started.stream.data(), &TranscriptStream::text);
        QSignalSpy ended(started.stream.data(), &TranscriptStream::ended);
        d.speech->says(QStringLiteral("hello"));
        *d.clock += after;
        d.speech->says(QStringLiteral("hello there"), true);
        // The partial and the final result each send a text.
        QCOMPARE(texts.count(), 2);
        // After a quick final result the stream ends and capture stops. From one second on, a
        // second task takes over while the microphone and the stream stay open.
        QCOMPARE(ended.count(), restarts ? 0 : 1);
        QCOMPARE(d.speech->tasksStarted, restarts ? 2 : 1);
        QCOMPARE(d.speech->capturing, restarts);
        if (!restarts)
            return;
        // The earlier text stays; a late result of the old task is dropped.
        d.speech->recognizer->onResult(d.speech->task - 1, QStringLiteral("stale"), false);
        // The final "hello there" was committed, so the new task's "again" is joined to it. Had
        // the old task's result been accepted, "stale" would show up in this text.
        d.speech->says(QStringLiteral("again"));
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("hello there again"));
    }

    void audioReachesTheRecognizerWhileListening()
    {
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        t->start();
        const std::vector<float> buffer(1024, 0.1f);
        // Calls the sink directly, as the capture would with a buffer of sound. `samples` counts
        // what got through to the recognizer.
        d.speech->sink(buffer, 48000);
        QCOMPARE(d.speech->samples, qint64(1024));
        t->endAudio();
        // Sound that arrives after `endAudio` is dropped: the count stays at 1024 and does not
        // become 2048.
        d.speech->sink(buffer, 48000);
        QCOMPARE(d.speech->samples, qint64(1024));
        QCOMPARE(d.speech->audioEnded, 1);
        // A second call does not tell the recognizer again that the audio has ended.
        t->endAudio();
        QCOMPARE(d.speech->audioEnded, 1);
    }

    void endingWithoutAFinalFlushesAfterAMoment()
    {
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        auto started = t->start();
        QSignalSpy ended(started.stream.data(), &TranscriptStream::ended);
        d.speech->says(QStringLiteral("almost"));
        t->endAudio();
        // No final result has come, so the stream is still open just after `endAudio`. It ends
        // later from the event loop, which the next line runs while it waits; moving the driven
        // clock is not needed for this.
        QCOMPARE(ended.count(), 0);
        QTRY_COMPARE(ended.count(), 1);
    }

    void anErrorCommitsTheOpenSegment()
    {
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        auto started = t->start();
        QSignalSpy texts(started.stream.data(), &TranscriptStream::text);
        d.speech->says(QStringLiteral("kept words"));
        *d.clock += 2;
        d.speech->fails();
        // The words move from `current` to `committed`, which leaves the joined text as it was, so
        // the one text signal is that of `says`.
        QCOMPARE(texts.count(), 1);
        QCOMPARE(t->transcript().committed, QStringLiteral("kept words"));
        QVERIFY(t->transcript().current.isEmpty());
    }

    void startingAgainEndsTheOpenStream()
    {
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        auto first = t->start();
        QSignalSpy ended(first.stream.data(), &TranscriptStream::ended);
        auto second = t->start();
        // The first stream ends inside the second `start()`; no event loop runs in between.
        QCOMPARE(ended.count(), 1);
        QVERIFY(second.stream);
    }

    void failuresToStart()
    {
        DrivenTranscriber d;
        QObject owner;
        SpeechTranscriber *t = d.make(&owner);
        d.speech->captureFailure = QStringLiteral("This computer has no microphone to listen with.");
        QCOMPARE(t->start().failure, d.speech->captureFailure);
        QVERIFY(!t->isListening());
        // `captureFailure` is still set here, yet the answer is about availability, so that reason
        // takes precedence over a failing microphone.
        d.speech->available = false;
        QCOMPARE(t->start().failure, std::optional<QString>(QStringLiteral("Speech recognition is not available right now.")));
    }

    // ---- the gesture rules -------------------------------------------------------------

    void clicks_data()
    {
        // Seconds between two clicks from the same field. Below 0.45 the second click counts as
        // the rest of a double click and dictation goes on; from 0.45 it stops.
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("stops");
        QTest::newRow("0.3 s: a double click") << 0.3 << false;
        QTest::newRow("0.44 s") << 0.44 << false;
        QTest::newRow("0.45 s") << 0.45 << true;
    }
    void clicks()
    {
        QFETCH(double, gap);
        QFETCH(bool, stops);
        DrivenTranscriber d;
        Dictation dictation(d.make(nullptr), nullptr);
        double now = 10;
        dictation.now = [&] { return now; };
        dictation.click(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::handsFree);
        QCOMPARE(dictation.sessionId(), std::optional<QString>(QStringLiteral("s1")));
        now += gap;
        dictation.click(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, stops ? MicGestureState::Mode::idle : MicGestureState::Mode::handsFree);
        // There is a session id while dictation runs and none once it is idle.
        QCOMPARE(dictation.sessionId().has_value(), !stops);
    }

    void aClickRightAfterAHoldIsIgnored_data()
    {
        // Seconds from the release to the click, not from the start of the hold. The hold begins
        // at 10 and ends at 11, so the ignored click comes at 11.2, already 1.2 s after the press.
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("begins");
        QTest::newRow("0.2 s") << 0.2 << false;
        QTest::newRow("0.3 s") << 0.3 << true;
    }
    void aClickRightAfterAHoldIsIgnored()
    {
        QFETCH(double, gap);
        QFETCH(bool, begins);
        DrivenTranscriber d;
        Dictation dictation(d.make(nullptr), nullptr);
        double now = 10;
        dictation.now = [&] { return now; };
        dictation.holdBegan(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::holding);
        dictation.click(QStringLiteral("s1")); // ignored while holding
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::holding);
        dictation.holdEnded(QStringLiteral("s2")); // not the holder
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::holding);
        now += 1;
        dictation.holdEnded(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::idle);
        now += gap;
        dictation.click(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, begins ? MicGestureState::Mode::handsFree : MicGestureState::Mode::idle);
    }

    void movingTheMicDeliversTheFirstFieldsWords()
    {
        DrivenTranscriber d;
        Dictation dictation(d.make(nullptr), nullptr);
        double now = 10;
        dictation.now = [&] { return now; };
        int captures = 0;
        dictation.onCapture = [&] { ++captures; };
        dictation.click(QStringLiteral("A"));
        d.speech->says(QStringLiteral("words for A"));
        QCOMPARE(dictation.liveTranscript(), QStringLiteral("words for A"));
        // 0.1 s would make a second click in the same field part of a double click. From another
        // field it moves the microphone at once.
        now += 0.1;
        dictation.click(QStringLiteral("B"));
        QCOMPARE(dictation.sessionId(), std::optional<QString>(QStringLiteral("B")));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::handsFree);
        QVERIFY(dictation.liveTranscript().isEmpty());
        // A's words are delivered although no final result came for them. Taking them also removes
        // them, so the next call finds nothing.
        QCOMPARE(dictation.takeSpoken(QStringLiteral("A")), std::optional<QString>(QStringLiteral("words for A")));
        QVERIFY(!dictation.takeSpoken(QStringLiteral("A")));
        // One capture for A and one for B.
        QCOMPARE(captures, 2);
        // holdBegan by the field already dictating hands-free changes nothing.
        dictation.holdBegan(QStringLiteral("B"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::handsFree);
        // Another field's hold takes the mic.
        dictation.holdBegan(QStringLiteral("C"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::holding);
        QCOMPARE(dictation.sessionId(), std::optional<QString>(QStringLiteral("C")));
    }

    void twoDictationsIntoOneFieldJoin()
    {
        DrivenTranscriber d;
        Dictation dictation(d.make(nullptr), nullptr);
        double now = 10;
        dictation.now = [&] { return now; };
        // Each pass is a whole hold, with the final result arriving after the release. The second
        // added at the end also keeps the later click clear of the pause in which a click after a
        // hold is ignored.
        for (const char *words : {"first part", "  second part "}) {
            dictation.holdBegan(QStringLiteral("s1"));
            d.speech->says(QString::fromLatin1(words));
            now += 1;
            dictation.holdEnded(QStringLiteral("s1"));
            d.speech->says(QString::fromLatin1(words), true);
            now += 1;
        }
        // The parts are trimmed and joined by one space. Taking them here empties the field, so
        // the check at the end starts from nothing.
        QCOMPARE(dictation.takeSpoken(QStringLiteral("s1")), std::optional<QString>(QStringLiteral("first part second part")));
        // Only white space is not delivered; stop for another id changes nothing.
        dictation.click(QStringLiteral("s1"));
        d.speech->says(QStringLiteral("   "));
        dictation.stop(QStringLiteral("s2"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::handsFree);
        dictation.stop(QStringLiteral("s1"));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::idle);
        d.speech->says(QString(), true);
        QVERIFY(!dictation.takeSpoken(QStringLiteral("s1")));
    }

    void aFailureIsTheFieldsMessage()
    {
        DrivenTranscriber d;
        Dictation dictation(d.make(nullptr), nullptr);
        d.speech->captureFailure = QStringLiteral("This computer has no microphone to listen with.");
        QSignalSpy messages(&dictation, &Dictation::messageChanged);
        dictation.click(QStringLiteral("s1"));
        // The message belongs to the field that asked, so s2 has none, and neither can s2 dismiss
        // it below.
        QCOMPARE(dictation.message(QStringLiteral("s1")), d.speech->captureFailure);
        QVERIFY(!dictation.message(QStringLiteral("s2")));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::idle);
        QVERIFY(!dictation.sessionId());
        dictation.dismissMessage(QStringLiteral("s2"));
        QVERIFY(dictation.message(QStringLiteral("s1")));
        d.speech->captureFailure.reset();
        dictation.click(QStringLiteral("s2"));
        // A dictation that starts in another field clears the old message too.
        QVERIFY(!dictation.message(QStringLiteral("s1")));
        // At least one signal for the message appearing and one for its clearing; the exact number
        // is left open.
        QVERIFY(messages.count() >= 2);
    }
};

// A core application is enough, as the waits need an event loop but no display.
QTEST_GUILESS_MAIN(TestDictation)
#include "test_dictation.moc"
