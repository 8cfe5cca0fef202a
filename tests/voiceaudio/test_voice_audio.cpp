// The conversation's audio on a private PulseAudio, against the voice providers' stand-in:
// microphone chunks at 24 kHz whatever the source's rate, nothing after a mute, and a
// barge-in truncated at what the sink's monitor carried.

#include "Features/Voice/Engine/VoiceAudio.h"
#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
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

namespace {

// A tone of `seconds` as 16-bit mono PCM at `rate`.
QByteArray tone(int rate, double seconds, double hz = 440, double amplitude = 0.4)
{
    const int n = int(rate * seconds);
    QByteArray out(n * 2, Qt::Uninitialized);
    auto *s = reinterpret_cast<qint16 *>(out.data());
    for (int i = 0; i < n; ++i)
        s[i] = qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

// Records what the sink plays from its monitor, and tells how many milliseconds of it carried
// the reply's tone.
class Monitor {
public:
    explicit Monitor(const QString &server, const QString &source = QStringLiteral("out.monitor"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server);
        m_parec.setProcessEnvironment(env);
        m_parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), source, QStringLiteral("--format=s16le"),
                                                   QStringLiteral("--rate=24000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                                   QStringLiteral("--latency-msec=250")});
    }
    ~Monitor() { stopped(); }
    bool isRecording() { return m_parec.waitForStarted(); }
    QByteArray stopped()
    {
        if (m_parec.state() != QProcess::NotRunning) {
            // Asked to end, parec writes out what it holds. Its buffer is large enough not to
            // overflow on a busy machine, which would drop what the monitor carried.
            m_parec.terminate();
            if (!m_parec.waitForFinished(5000))
                m_parec.kill();
        }
        // Also when parec ended by itself, as it does when its sink goes away.
        m_recorded += m_parec.readAllStandardOutput();
        return m_recorded;
    }
    // 10 ms windows loud enough to be the tone, as milliseconds.
    int loudMs()
    {
        const std::vector<bool> w = windows(stopped());
        return int(std::count(w.begin(), w.end(), true)) * 10;
    }
    // The runs of loud windows, in order: where each starts and how long it is, in ms.
    struct Run {
        int startMs;
        int ms;
    };
    QList<Run> loudRuns()
    {
        QList<Run> runs;
        bool inRun = false;
        int at = 0;
        for (bool loud : windows(stopped())) {
            if (loud && !inRun)
                runs << Run {at, 0};
            if (loud)
                runs.back().ms += 10;
            inRun = loud;
            at += 10;
        }
        return runs;
    }
    static QString describe(const QList<Run> &runs)
    {
        QStringList parts;
        for (const Run &r : runs)
            parts << QStringLiteral("%1 ms at %2").arg(r.ms).arg(r.startMs);
        return QStringLiteral("heard ") + parts.join(QStringLiteral(", "));
    }
    // Waits, reading as it goes, until the monitor has carried some tone and then `quietMs` of
    // silence after it. The sound server's latency grows on a busy machine, so the end of a
    // reply comes out later than the player's account says: only the recording tells when it
    // is all through.
    // The tone carried so far, reading as it goes.
    int loudSoFar()
    {
        m_parec.waitForReadyRead(20);
        m_recorded += m_parec.readAllStandardOutput();
        const std::vector<bool> w = windows(m_recorded);
        return int(std::count(w.begin(), w.end(), true)) * 10;
    }
    bool waitForQuietAfterTone(int quietMs)
    {
        return QTest::qWaitFor([&] {
            m_parec.waitForReadyRead(50);
            m_recorded += m_parec.readAllStandardOutput();
            const std::vector<bool> w = windows(m_recorded);
            const auto lastLoud = std::find(w.rbegin(), w.rend(), true);
            return lastLoud != w.rend() && std::distance(w.rbegin(), lastLoud) * 10 >= quietMs;
        }, 30000);
    }

private:
    static std::vector<bool> windows(const QByteArray &recorded)
    {
        const auto *s = reinterpret_cast<const qint16 *>(recorded.constData());
        const qsizetype n = recorded.size() / 2;
        std::vector<bool> out;
        for (qsizetype at = 0; at + 240 <= n; at += 240) {
            double squares = 0;
            for (int i = 0; i < 240; ++i)
                squares += double(s[at + i]) * s[at + i];
            out.push_back(std::sqrt(squares / 240) > 3000);
        }
        return out;
    }

    QProcess m_parec;
    QByteArray m_recorded;
};

} // namespace

class TestVoiceAudio : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<VoiceStandinProcess> m_standin;
    VoiceEndpoints m_endpoints;

    // The reply to nobody, as the stand-in sends it, played on the sink.
    struct Reply {
        std::unique_ptr<VoiceSocket> socket;
        VoiceAudio audio;
        bool opened = false;
        bool done = false;
        bool cut = false;
        int chunks = 0;
    };
    void startReply(Reply &r, bool usesMicrophone)
    {
        OpenAIRealtimeWire wire(VoiceModel::full, QStringLiteral("marin"), m_endpoints.openAI());
        r.socket = VoiceSocket::create(m_standin->token(QStringLiteral("openai")), wire, m_endpoints);
        QVERIFY(r.audio.start(usesMicrophone).sink);
        connect(r.socket.get(), &VoiceSocket::incoming, this, [&r](const VoiceSocket::Incoming &i) {
            if (const auto *e = std::get_if<VoiceSocket::Event>(&i)) {
                // A cut item's later audio is dropped, as the conversation drops it.
                if (const auto *a = e->event.as<VoiceEvent::Audio>(); a && !r.cut) {
                    ++r.chunks;
                    r.audio.play(a->pcm, a->item);
                }
                if (e->event.as<VoiceEvent::ResponseDone>())
                    r.done = true;
                if (e->event.as<VoiceEvent::Opened>())
                    r.opened = true;
            }
        });
        r.socket->start();
        // Opened: the stand-in holds this connection (the count of its clients may still hold
        // the last test's).
        QTRY_VERIFY(r.opened);
        m_standin->control("POST", QStringLiteral("/test/forget"));
        m_standin->control("POST", QStringLiteral("/test/reply"));
    }


private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(QStringLiteral("pulse")));
        // One microphone rate per run: Qt Multimedia follows the server's default source only
        // as it finds it at first use.
        // A second sink for the reply to move to when the first goes away.
        QVERIFY(m_pulse->start(QUORVEL_MIC_RATE, QStringLiteral("load-module module-null-sink sink_name=out2 rate=48000 channels=2\n")));
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
        QFile reply(m_dir.filePath(QStringLiteral("reply.raw")));
        QVERIFY(reply.open(QIODevice::WriteOnly));
        reply.write(tone(24000, 1.0, 660));
        reply.close();
        m_standin = std::make_unique<VoiceStandinProcess>(m_dir.path());
        QVERIFY(m_standin->start({{QStringLiteral("--reply-audio"), reply.fileName(), QStringLiteral("--pace-ms"), QStringLiteral("50")}, {}}));
        m_endpoints.base = m_standin->base();
    }
    void cleanupTestCase()
    {
        m_standin.reset();
        m_pulse.reset();
    }

    void microphoneChunksAreAt24kHz()
    {
        const int rate = QUORVEL_MIC_RATE;
        m_standin->control("POST", QStringLiteral("/test/forget"));
        OpenAIRealtimeWire wire(VoiceModel::full, QStringLiteral("marin"), m_endpoints.openAI());
        auto socket = VoiceSocket::create(m_standin->token(QStringLiteral("openai")), wire, m_endpoints);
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
        QVERIFY(m_pulse->feed(tone(rate, 2.0), rate));
        QTRY_VERIFY(std::abs(m_standin->control("GET", QStringLiteral("/test/received")).value("audioMs").toInt() - 2000) <= 100);
        QVERIFY(chunks > 0);

        // Muted: no chunk leaves, though the microphone still hears.
        audio.setMuted(true);
        const int before = chunks;
        m_pulse->feed(tone(rate, 0.5), rate);
        QTest::qWait(300);
        QCOMPARE(chunks, before);
        audio.stop();
        socket->stop();
    }

    void aBargeInTruncatesAtWhatWasHeard()
    {
        Monitor monitor(m_pulse->server());
        QVERIFY(monitor.isRecording());
        Reply r;
        startReply(r, true);
        QTRY_VERIFY(r.audio.playbackPosition() > 12000);
        r.cut = true;
        const auto cuts = r.audio.cut();
        QCOMPARE(cuts.size(), size_t(1));
        r.socket->send(VoiceCommand::Truncate {cuts.front().item, cuts.front().heardMs});
        QTRY_COMPARE(m_standin->control("GET", QStringLiteral("/test/received")).value("truncations").toArray().size(), 1);
        const int sent = m_standin->control("GET", QStringLiteral("/test/received")).value("truncations").toArray().at(0)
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
        Monitor monitor(m_pulse->server());
        QVERIFY(monitor.isRecording());
        Reply r;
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
};

QTEST_GUILESS_MAIN(TestVoiceAudio)
#include "test_voice_audio.moc"
