// The conversation's audio on a private PulseAudio, against the voice providers' stand-in:
// microphone chunks at 24 kHz whatever the source's rate, nothing after a mute, and a
// barge-in truncated at what the sink's monitor carried.

#include "Features/Voice/Engine/VoiceAudio.h"
#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
#include "tests/voiceaudio/SinkMonitor.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

class TestVoiceAudio : public QObject {
    Q_OBJECT

    AudioRig m_rig;

    void startReply(StandinReply &r, bool usesMicrophone)
    {
        r.start(*m_rig.standin, m_rig.endpoints, usesMicrophone);
    }

private slots:
    void initTestCase()
    {
        // One microphone rate per run: Qt Multimedia follows the server's default source only
        // as it finds it at first use.
        m_rig.start(QUORVEL_MIC_RATE);
        if (QTest::currentTestFailed() || !m_rig.standin)
            return;
    }
    void cleanupTestCase() { m_rig.stop(); }

    void microphoneChunksAreAt24kHz()
    {
        const int rate = QUORVEL_MIC_RATE;
        m_rig.standin->control("POST", QStringLiteral("/test/forget"));
        OpenAIRealtimeWire wire(VoiceModel::full, QStringLiteral("marin"), m_rig.endpoints.openAI());
        auto socket = VoiceSocket::create(m_rig.standin->token(QStringLiteral("openai")), wire, m_rig.endpoints);
        socket->start();
        VoiceAudio audio;
        auto started = audio.start(true);
        QVERIFY2(started.sink, qPrintable(started.failure.value_or(QString())));
        started.sink->setLive(true);
        int chunks = 0;
        connect(started.sink, &VoiceMicSink::chunk, this, [&](const QByteArray &pcm) {
            ++chunks;
            socket->sendAudio(pcm);
        });
        QVERIFY(m_rig.pulse->feed(tone(rate, 2.0), rate));
        QTRY_VERIFY(std::abs(m_rig.standin->control("GET", QStringLiteral("/test/received")).value("audioMs").toInt() - 2000) <= 100);
        QVERIFY(chunks > 0);

        // Muted: no chunk leaves, though the microphone still hears.
        audio.setMuted(true);
        const int before = chunks;
        m_rig.pulse->feed(tone(rate, 0.5), rate);
        QTest::qWait(300);
        QCOMPARE(chunks, before);
        audio.stop();
        socket->stop();
    }

    void aBargeInTruncatesAtWhatWasHeard()
    {
        Monitor monitor(m_rig.pulse->server());
        QVERIFY(monitor.isRecording());
        StandinReply r;
        startReply(r, true);
        QTRY_VERIFY(r.audio.playbackPosition() > 12000);
        r.cut = true;
        const auto cuts = r.audio.cut();
        QCOMPARE(cuts.size(), size_t(1));
        r.socket->send(VoiceCommand::Truncate {cuts.front().item, cuts.front().heardMs});
        QTRY_COMPARE(m_rig.standin->control("GET", QStringLiteral("/test/received")).value("truncations").toArray().size(), 1);
        const int sent = m_rig.standin->control("GET", QStringLiteral("/test/received")).value("truncations").toArray().at(0)
                             .toObject().value("audio_end_ms").toInt();
        QTest::qWait(1000);
        const int heard = monitor.loudMs();
        QVERIFY2(std::abs(sent - heard) <= 150, qPrintable(QStringLiteral("truncated at %1 ms, heard %2 ms").arg(sent).arg(heard)));
        QCOMPARE(r.audio.pendingFrames(), qint64(0));
        r.audio.stop();
        r.socket->stop();
    }

    // Paused in the middle of a chunk, the monitor goes quiet; resumed, the rest of that chunk
    // and the chunks after it play: the two stretches add up to the whole reply.
    void pauseAndResumePlayTheRest()
    {
        Monitor monitor(m_rig.pulse->server());
        QVERIFY(monitor.isRecording());
        StandinReply r;
        startReply(r, false);
        // Paused once the sink has carried 150 ms of the reply (the middle of its second chunk):
        // the player's own account runs ahead of the speaker by the server's buffer.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.loudSoFar() >= 150, 20000);
        r.audio.pause();
        QTest::qWait(800);
        QVERIFY(!r.audio.resume());
        QTRY_VERIFY_WITH_TIMEOUT(r.done && r.audio.pendingFrames() == 0, 20000);
        QVERIFY(monitor.waitForQuietAfterTone(300));
        const QList<Monitor::Run> runs = monitor.loudRuns();
        int total = 0;
        int longestGap = 0;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            total += runs[i].ms;
            if (i > 0)
                longestGap = std::max(longestGap, runs[i].startMs - runs[i - 1].startMs - runs[i - 1].ms);
        }
        // The pause is the one long silence, and the reply goes on after it.
        QVERIFY2(longestGap >= 600, qPrintable(Monitor::describe(runs)));
        QVERIFY2(runs.size() >= 2 && total - runs.front().ms >= 500, qPrintable(Monitor::describe(runs)));
        r.audio.stop();
        r.socket->stop();
    }

    // A reply after the player ran dry, and one whose feeding stalls (as on a busy machine: the
    // thread that pushes the audio is held up until the server's buffer has run out): each
    // plays whole.
    void aReplyPlaysWholeAfterASilentGapAndAStall()
    {
        Monitor monitor(m_rig.pulse->server());
        QVERIFY(monitor.isRecording());
        StandinReply r;
        startReply(r, false);
        QTRY_VERIFY_WITH_TIMEOUT(r.done && r.audio.pendingFrames() == 0, 20000);
        QVERIFY(monitor.waitForQuietAfterTone(500));
        r.done = false;
        m_rig.standin->control("POST", QStringLiteral("/test/reply"));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.loudSoFar() >= 1000 + 300, 20000);
        QThread::msleep(600);
        QTRY_VERIFY_WITH_TIMEOUT(r.done && r.audio.pendingFrames() == 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.loudSoFar() >= 2000 - 100 && monitor.endsQuiet(500), 20000);
        const QList<Monitor::Run> runs = monitor.loudRuns();
        const int total = monitor.loudMs();
        // A 10 ms window at each edge of a run may count either way.
        const int edges = 10 * int(runs.size() + 1);
        QVERIFY2(total >= 2000 - edges && total <= 2000 + edges, qPrintable(Monitor::describe(runs)));
        r.audio.stop();
        r.socket->stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceAudio)
#include "test_voice_audio.moc"
