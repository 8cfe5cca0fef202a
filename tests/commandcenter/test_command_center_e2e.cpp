// A spoken request end to end: the stand-in service mints the token and keeps the session,
// the voice stand-in plays the provider, espeak-ng speaks the request into a private
// PulseAudio's pipe source. The model routes and sends the words, the service receives the
// prompt, the receipt reads sent, the reply plays, a 10-minute stop_listening pause follows
// once it played out, and the end writes the day file.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Voice/Engine/VoiceAudio.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "tests/link/LinkPeers.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/commandcenter/StandinEnvironment.h"
#include "tests/voicesocket/VoiceStandinProcess.h"
#include "tests/commandcenter/LinksHost.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kMicRate = 22050;

// espeak-ng's words as raw 16-bit mono PCM at its own rate, with a second of silence after.
QByteArray spoken(const QString &words, const QString &folder)
{
    const QString wav = folder + u"/words.wav"_s;
    if (QProcess::execute(u"espeak-ng"_s, {u"-w"_s, wav, words}) != 0)
        return {};
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray pcm = file.readAll().mid(44);
    // Loud enough for the stand-in's speech detector.
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(std::clamp(int(samples[i]) * 3, -32767, 32767));
    return pcm + QByteArray(kMicRate * 2, '\0');
}

} // namespace

class TestCommandCenterEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<VoiceStandinProcess> m_voice;
    std::unique_ptr<Standin> m_service;
    std::unique_ptr<MacLink> m_link;

    QJsonArray received(const QString &type) const
    {
        QJsonArray out;
        for (const QJsonValue &v : m_service->control("GET", u"/test/received"_s).body.value("frames"_L1).toArray())
            if (v.toObject().value("type"_L1).toString() == type)
                out.append(v);
        return out;
    }

private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled() || QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
            QSKIP("pulseaudio or espeak-ng is not installed (scripts/setup.sh adds them)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start(kMicRate));
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());

        const QString secret = m_dir.filePath(u"voice-secret"_s);
        m_service = std::make_unique<Standin>(m_dir.path());
        Standin::Setup setup;
        const QJsonObject session {{"id", "qv-relay"}, {"name", "relay"}, {"title", "Relay fix"}, {"agent", "claude"},
                                   {"cwd", "/home/me/code/relay"}, {"status", "idle"}, {"statusSince", "now-90s"},
                                   {"lastLine", "done"}, {"createdAt", "now-1h"}};
        setup.script = QJsonDocument(QJsonObject {{"daemon", QJsonObject {{"name", "Studio"}, {"id", "studio"}, {"voice", 1}}},
                                                  {"tokens", QJsonArray {"dev-token"}},
                                                  {"sessions", QJsonArray {QJsonObject {{"session", session}}}}})
                           .toJson(QJsonDocument::Compact);
        // Tokens serve one connection, so that every renewal asks the service again.
        setup.extraArgs = {u"--voice-secret"_s, secret, u"--voice-token-once"_s, u"--without"_s, u"term"_s};
        QVERIFY(m_service->start(setup));
        m_voice = std::make_unique<VoiceStandinProcess>(m_dir.path(), secret);
        VoiceStandinProcess::Setup voice;
        voice.script = QJsonObject {{"heard", "Tell the relay fix to run the tests"}, {"said", "Sent. The microphone goes off now."},
            {"toolCalls", QJsonArray {QJsonObject {{"name", "route_session"}, {"arguments", QJsonObject {{"intent", "the relay fix"}, {"action", "prompt"}}}},
                                      QJsonObject {{"name", "send_to_session"}, {"arguments", QJsonObject {{"handle", "relay"}, {"text", "Run the tests"}}}},
                                      QJsonObject {{"name", "stop_listening"}, {"arguments", QJsonObject {{"mode", "pause"}, {"minutes", 10}}}}}}};
        QVERIFY(m_voice->start(voice));

        m_link = std::unique_ptr<MacLink>(makeLink(m_service->record(u"studio"_s, u"Studio"_s), LinkClock::system()));
        m_link->setConnectionTimings(fastTimings());
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacVoiceKeys>()->providers().has_value() && m_link->hasListed(), 10000);
        bool kept = false;
        auto future = m_link->client<MacVoiceKeys>()->setKey(u"sk-good-1234"_s, u"openai"_s);
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        kept = future.result().ok();
        QVERIFY(kept);
        QTRY_VERIFY(m_link->client<MacVoiceKeys>()->provider(u"openai"_s)->key.has_value());
    }
    void cleanupTestCase()
    {
        m_link.reset();
        m_voice.reset();
        m_service.reset();
        m_pulse.reset();
    }

    CommandCenterController::Environment environment() { return standinEnvironment(*m_voice, m_dir.path()); }

    void spokenRequestIsSentAndTheTalkPausesAfterTheReply()
    {
        LinksHost host({m_link.get()});
        CommandCenterController c(environment());
        c.setHost(&host, {});
        QVERIFY(c.hasKey());
        c.start();
        QCOMPARE(c.phase().kind, VoicePhaseKind::connecting);
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 15000);
        QCOMPARE(received(u"voice.token"_s).size(), 1);
        QVERIFY(m_voice->control("GET", u"/test/received"_s).value("frames"_L1).toArray().first().toObject().value("type"_L1) == u"session.update"_s);

        const QByteArray words = spoken(u"Tell the relay fix to run the tests"_s, m_dir.path());
        QVERIFY(!words.isEmpty());
        QVERIFY(m_pulse->feed(words, kMicRate));

        QTRY_VERIFY_WITH_TIMEOUT(received(u"input"_s).size() == 1, 30000);
        QCOMPARE(received(u"input"_s)[0].toObject().value("text"_L1).toString(), u"Run the tests"_s);
        const auto receipt = [&]() -> std::optional<VoiceEntry> {
            for (const VoiceEntry &e : c.transcript().entries(QDateTime::currentDateTime()))
                if (e.kind == VoiceEntry::Kind::receipt)
                    return e;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(receipt() && receipt()->delivery == VoiceEntry::Delivery::sent, 20000);
        QCOMPARE(receipt()->title, std::optional<QString>(u"Relay fix"_s));

        // The pause comes once the reply played out, with its note.
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::paused, 40000);
        QVERIFY(c.pauseNote());
        QVERIFY(c.pauseNote()->startsWith(u"Paused by voice · tap to resume · closes at "_s));
        QVERIFY(CommandCenterController::playedOut(c.audio()->pendingFrames()));

        c.end();
        QFile day(m_dir.filePath(u"Talk/"_s + VoiceTranscript::dayKey(QDateTime::currentDateTime()) + u".json"_s));
        QVERIFY(day.open(QIODevice::ReadOnly));
        const auto stored = VoiceDay::decoded(day.readAll());
        QVERIFY(stored);
        QVERIFY(std::any_of(stored->entries.begin(), stored->entries.end(), [](const VoiceEntry &e) { return e.kind == VoiceEntry::Kind::receipt; }));
        QVERIFY(stored->dollars > 0);
    }

    // An end while the token is on its way: no socket, and the late answer changes nothing.
    void endBeforeTheTokenArrives()
    {
        LinksHost host({m_link.get()});
        CommandCenterController c(environment());
        c.setHost(&host, {});
        const int tokens = received(u"voice.token"_s).size();
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {u"voice.token"_s}}});
        m_link->client<MacVoiceKeys>()->setAnswerTimeout(std::chrono::milliseconds(1500));
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(received(u"voice.token"_s).size(), tokens + 1, 10000);
        c.end();
        QCOMPARE(c.phase(), VoicePhase {});
        // The request's time-out is the late answer.
        QTest::qWait(2500);
        QCOMPARE(c.phase(), VoicePhase {});
        QVERIFY(!c.hasSocket());
        QCOMPARE(c.connection(), 0);
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {}}});
        m_link->client<MacVoiceKeys>()->setAnswerTimeout(std::chrono::milliseconds(14000));
    }

    // A renewal due while a tool call runs (read_session waits on a subscription the service
    // does not answer) starts only once the call and its reply are over.
    void renewalWaitsForTheRunningTool()
    {
        // A provider without the scripted calls, so that the reply to the call asks for no more.
        VoiceStandinProcess plain(m_dir.filePath(u"plain"_s), m_dir.filePath(u"voice-secret"_s));
        QVERIFY(QDir().mkpath(m_dir.filePath(u"plain"_s)));
        QVERIFY(plain.start());
        auto offset = std::make_shared<qint64>(0);
        auto env = standinEnvironment(plain, m_dir.path());
        env.timings.renewOpenAI = 100;
        env.now = [offset] { return QDateTime::currentDateTime().addSecs(*offset); };
        LinksHost host({m_link.get()});
        CommandCenterController c(env);
        c.setHost(&host, {});
        c.start();
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 15000);
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {u"subscribe"_s}}});
        // Sampled between events: a renewal begun while the call runs would show here.
        bool renewedWhileRunning = false;
        bool ran = false;
        qint64 ticksWhileRunning = 0;
        qint64 lastTick = -1;
        QTimer sampler;
        sampler.setInterval(10);
        QObject::connect(&sampler, &QTimer::timeout, &c, [&] {
            if (c.conversation().toolsRunning < 1)
                return;
            if (!ran) {
                ran = true;
                *offset = 200;
            }
            if (lastTick >= 0)
                ticksWhileRunning += c.ticks() - lastTick;
            lastTick = c.ticks();
            if (c.renewalsStarted() > 0)
                renewedWhileRunning = true;
        });
        sampler.start();
        const QString call = u"{\"handle\":\"relay\"}"_s;
        plain.control("POST", u"/test/push"_s,
            {{u"frames"_s, QJsonArray {QJsonObject {{"type", "response.created"}, {"response", QJsonObject {{"id", "resp_tool"}}}},
                                       QJsonObject {{"type", "response.done"}, {"response", QJsonObject {{"status", "completed"},
                                           {"output", QJsonArray {QJsonObject {{"type", "function_call"}, {"call_id", "call_read"},
                                               {"name", "read_session"}, {"arguments", call}}}}}}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(ran, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().toolsRunning < 1, 15000);
        QVERIFY(!renewedWhileRunning);
        // The call lasted the link's read time-out: several one-second steps found it running.
        QVERIFY2(ticksWhileRunning >= 10, qPrintable(QString::number(ticksWhileRunning)));
        QTRY_COMPARE_WITH_TIMEOUT(c.renewalsStarted(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(c.connection(), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 15000);
        QVERIFY(c.audio()->isRunning());
        sampler.stop();
        c.end();
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {}}});
    }

    // While a renewal waits for its token, the quiet seconds start no other; when the token
    // never comes, the renewal fails as a connect does.
    void oneRenewalAtATime()
    {
        auto env = environment();
        env.timings.renewOpenAI = 0.5;
        LinksHost host({m_link.get()});
        CommandCenterController c(env);
        c.setHost(&host, {});
        c.start();
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 15000);
        const int tokens = received(u"voice.token"_s).size();
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {u"voice.token"_s}}});
        m_link->client<MacVoiceKeys>()->setAnswerTimeout(std::chrono::milliseconds(3000));
        QTRY_COMPARE_WITH_TIMEOUT(c.renewalsStarted(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(received(u"voice.token"_s).size(), tokens + 1, 10000);
        // Quiet seconds go by while the token is awaited.
        QTest::qWait(1500);
        QCOMPARE(c.renewalsStarted(), 1);
        QCOMPARE(c.connection(), 1);
        QCOMPARE(received(u"voice.token"_s).size(), tokens + 1);
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), (VoicePhase {VoicePhase::Failed {u"Studio did not answer."_s}}), 15000);
        QVERIFY(!c.hasSocket());
        m_service->control("POST", u"/test/quiet"_s, {{u"types"_s, QJsonArray {}}});
        m_link->client<MacVoiceKeys>()->setAnswerTimeout(std::chrono::milliseconds(14000));
    }
};

QTEST_GUILESS_MAIN(TestCommandCenterEndToEnd)
#include "test_command_center_e2e.moc"
