// The conversation's audio where the sound server moves it: the playing sink taken away in
// the middle of a reply. The default sink is a remap of a null sink, so that what it played
// stays on its master's monitor after it has gone.

#include "Features/Voice/Engine/VoiceAudio.h"
#include "tests/voiceaudio/SinkMonitor.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

class TestVoiceLoop : public QObject {
    Q_OBJECT

    AudioRig m_rig;

private slots:
    void initTestCase()
    {
        m_rig.start(48000, QStringLiteral("load-module module-null-sink sink_name=out2 rate=48000 channels=2\n"
                                          "load-module module-null-sink sink_name=base rate=48000 channels=2\n"
                                          "load-module module-remap-sink sink_name=lost master=base\n"
                                          "set-default-sink lost\n"));
        if (QTest::currentTestFailed() || !m_rig.standin)
            return;
        QCOMPARE(QMediaDevices::defaultAudioOutput().id(), QByteArray("lost"));
    }
    void cleanupTestCase() { m_rig.stop(); }

    // Last: it takes the playing sink away. The reply moves to a sink that is left and plays on
    // from what had been heard: all the monitors together carry the reply once, overlapping at
    // most by what the lost sink held unplayed.
    void aLostSinkResumesTheReplyFromWhatWasHeard()
    {
        // The lost sink's audio is carried by its master's monitor, which outlives it.
        Monitor base(m_rig.pulse->server(), QStringLiteral("base.monitor"));
        Monitor out(m_rig.pulse->server(), QStringLiteral("out.monitor"));
        Monitor out2(m_rig.pulse->server(), QStringLiteral("out2.monitor"));
        QVERIFY(base.isRecording() && out.isRecording() && out2.isRecording());
        StandinReply r;
        r.start(*m_rig.standin, m_rig.endpoints, false);
        // The output latency as the sound server reports it moves on a busy machine: the
        // largest it reached over the reply.
        qint64 latency = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { latency = std::max(latency, r.audio.unplayedFrames() * 1000 / 24000); });
        sampler.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(base.loudSoFar() >= 200, 20000);
        const int before = base.loudSoFar();
        QVERIFY(m_rig.pulse->pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-sink")}));
        QTRY_VERIFY_WITH_TIMEOUT(r.done && r.audio.pendingFrames() == 0, 20000);
        // All of it through somewhere, then nothing more anywhere: only the recordings tell.
        QTest::qWaitFor([&] { return base.loudSoFar() + out.loudSoFar() + out2.loudSoFar() >= 1000 - 30; }, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(base.endsQuiet(300) && out.endsQuiet(300) && out2.endsQuiet(300), 20000);
        const QString text = QStringLiteral("base %1, out %2, out2 %3; %4 ms before the loss, latency %5 ms")
                                 .arg(Monitor::describe(base.loudRuns()), Monitor::describe(out.loudRuns()),
                                     Monitor::describe(out2.loudRuns()))
                                 .arg(before)
                                 .arg(latency);
        const int total = base.loudMs() + out.loudMs() + out2.loudMs();
        // A 10 ms window at each edge of a run may fall short of loud.
        const qsizetype runs = base.loudRuns().size() + out.loudRuns().size() + out2.loudRuns().size();
        QVERIFY2(total >= 1000 - 10 * (runs + 1), qPrintable(text));
        QVERIFY2(total <= 1000 + latency + 20, qPrintable(text));
        r.audio.stop();
        r.socket->stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceLoop)
#include "test_voice_loop.moc"
