#pragma once

// What the sound tests play and how they listen: a tone, the stand-in's reply to nobody
// played through a VoiceAudio, and a recorder of a sink's monitor that tells how much of it
// carried the tone.

#include "Features/Voice/Engine/VoiceAudio.h"
#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace quorvel::test {

// A tone of `seconds` as 16-bit mono PCM at `rate`.
inline QByteArray tone(int rate, double seconds, double hz = 440, double amplitude = 0.4)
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
    // True once the recording ends in `quietMs` of silence, tone or not, reading as it goes.
    bool endsQuiet(int quietMs)
    {
        m_parec.waitForReadyRead(20);
        m_recorded += m_parec.readAllStandardOutput();
        const std::vector<bool> w = windows(m_recorded);
        const auto lastLoud = std::find(w.rbegin(), w.rend(), true);
        return std::distance(w.rbegin(), lastLoud) * 10 >= quietMs;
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

// The reply to nobody, as the stand-in sends it, played on the default sink.
struct StandinReply {
    std::unique_ptr<VoiceSocket> socket;
    VoiceAudio audio;
    QObject context;
    QPointer<VoiceMicSink> sink;
    bool opened = false;
    bool done = false;
    bool cut = false;
    int chunks = 0;

    // With `replyNow` false the caller asks for the reply itself (POST /test/reply).
    void start(VoiceStandinProcess &standin, const VoiceEndpoints &endpoints, bool usesMicrophone, bool replyNow = true)
    {
        OpenAIRealtimeWire wire(VoiceModel::full, QStringLiteral("marin"), endpoints.openAI());
        socket = VoiceSocket::create(standin.token(QStringLiteral("openai")), wire, endpoints);
        sink = audio.start(usesMicrophone).sink;
        QVERIFY(sink);
        QObject::connect(socket.get(), &VoiceSocket::incoming, &context, [this](const VoiceSocket::Incoming &i) {
            if (const auto *e = std::get_if<VoiceSocket::Event>(&i)) {
                // A cut item's later audio is dropped, as the conversation drops it.
                if (const auto *a = e->event.as<VoiceEvent::Audio>(); a && !cut) {
                    ++chunks;
                    audio.play(a->pcm, a->item);
                }
                if (e->event.as<VoiceEvent::ResponseDone>())
                    done = true;
                if (e->event.as<VoiceEvent::Opened>())
                    opened = true;
            }
        });
        socket->start();
        // Opened: the stand-in holds this connection (the count of its clients may still hold
        // the last test's).
        QTRY_VERIFY(opened);
        standin.control("POST", QStringLiteral("/test/forget"));
        if (replyNow)
            standin.control("POST", QStringLiteral("/test/reply"));
    }
    // The microphone's chunks go to the stand-in, as the controller sends them.
    void sendMicrophone()
    {
        QVERIFY(sink);
        sink->setLive(true);
        QObject::connect(sink, &VoiceMicSink::chunk, &context, [this](const QByteArray &pcm) { socket->sendAudio(pcm); });
    }
};

// A private PulseAudio with `extra` lines in its script, and the providers' stand-in whose
// reply to nobody is a second of tone at 660 Hz, sent in 100 ms chunks every 50 ms. A test
// skips when pulseaudio is not installed.
struct AudioRig {
    QTemporaryDir dir;
    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<VoiceStandinProcess> standin;
    VoiceEndpoints endpoints;

    // Before the first use of Qt Multimedia: it keeps the defaults it finds then.
    void start(int micRate, const QString &extra = {})
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(dir.isValid());
        pulse = std::make_unique<PrivatePulse>(dir.filePath(QStringLiteral("pulse")));
        QVERIFY(pulse->start(micRate, extra));
        qputenv("PULSE_SERVER", pulse->server().toUtf8());
        QFile reply(dir.filePath(QStringLiteral("reply.raw")));
        QVERIFY(reply.open(QIODevice::WriteOnly));
        reply.write(tone(24000, 1.0, 660));
        reply.close();
        standin = std::make_unique<VoiceStandinProcess>(dir.path());
        QVERIFY(standin->start({{QStringLiteral("--reply-audio"), reply.fileName(), QStringLiteral("--pace-ms"), QStringLiteral("50")}, {}}));
        endpoints.base = standin->base();
    }
    void stop()
    {
        standin.reset();
        pulse.reset();
    }
};

} // namespace quorvel::test
