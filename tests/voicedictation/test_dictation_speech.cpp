// A sentence spoken by espeak-ng into a private PulseAudio's pipe source reaches the field's
// spoken text through the default audio input and pocketsphinx, partial words first.

#include "Features/Voice/Engine/SystemSpeech.h"
#include "Features/Voice/Model/Dictation.h"
#include "PrivatePulse.h"

#include <QTemporaryDir>
#include <QtTest>


using namespace quorvel;
using namespace quorvel::test;

class TestDictationSpeech : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;

    // Raw 16 kHz mono PCM of the sentence, with a second of silence on either side.
    QByteArray speak(const QString &sentence)
    {
        const QString wav = m_dir.filePath(QStringLiteral("s.wav"));
        const QString raw = m_dir.filePath(QStringLiteral("s.raw"));
        if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav, sentence}) != 0)
            return {};
        if (QProcess::execute(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                          QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                          QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-t"),
                                                          QStringLiteral("raw"), raw})
            != 0)
            return {};
        QFile f(raw);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray silence(32000, '\0');
        return silence + f.readAll() + silence + silence;
    }

private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(QStringLiteral("pulse")));
        QVERIFY(m_pulse->start());
        // Before Qt Multimedia first looks for devices.
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
    }
    void cleanupTestCase() { m_pulse.reset(); }

    void aSpokenSentenceReachesTheField()
    {
        const QByteArray audio = speak(QStringLiteral("send the tests to the branch"));
        QVERIFY(!audio.isEmpty());
        auto *transcriber = new SpeechTranscriber(makePocketsphinxRecognizer(), makeSystemSpeechCapture());
        Dictation dictation(transcriber, nullptr);
        transcriber->setParent(&dictation);
        QStringList live;
        connect(&dictation, &Dictation::liveTranscriptChanged, this, [&] {
            if (!dictation.liveTranscript().isEmpty())
                live << dictation.liveTranscript();
        });
        dictation.click(QStringLiteral("s1"));
        QVERIFY2(!dictation.message(QStringLiteral("s1")), qPrintable(dictation.message(QStringLiteral("s1")).value_or(QString())));
        QCOMPARE(dictation.mic().mode, MicGestureState::Mode::handsFree);

        // The pipe source reads what is written into its fifo as the microphone; about twice
        // as fast as real time.
        QVERIFY(m_pulse->feed(audio, 16000, 50));
        QTRY_VERIFY_WITH_TIMEOUT(!live.isEmpty(), 10000);
        dictation.now = [] { return 1e9; };
        dictation.click(QStringLiteral("s1"));
        QTRY_VERIFY_WITH_TIMEOUT(dictation.spoken().count(QStringLiteral("s1")), 10000);
        const QString text = dictation.spoken().at(QStringLiteral("s1"));
        qInfo() << "heard" << text << "after" << live;
        // The words grew piece by piece while the sentence was spoken, and the field gets the
        // whole of them. How well the generic model hears a synthetic voice is the word error
        // rate's business (bench/voice), not this path's.
        QVERIFY(live.size() >= 2);
        QVERIFY(live.front().split(QLatin1Char(' ')).size() < live.back().split(QLatin1Char(' ')).size());
        // The last words may still change when the recognizer closes the utterance.
        QVERIFY(text.split(QLatin1Char(' ')).size() >= live.front().split(QLatin1Char(' ')).size());
    }
};

QTEST_GUILESS_MAIN(TestDictationSpeech)
#include "test_dictation_speech.moc"
