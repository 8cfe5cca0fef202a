// The spoken conversation as the voice stand-in plays the provider, with the microphone on a
// private PulseAudio fed at real-time pace: a whole talk on Gemini Live, connections that
// drop as soon as they open, renewal held back by a playing reply, the level's threshold and
// the idle end postponed by activity.
//
// Times measured here are only lower bounds (a retry or an end comes no sooner than its wait):
// a loaded machine makes them later, never earlier.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Voice/Engine/VoiceAudio.h"
#include "tests/commandcenter/MicFeeder.h"
#include "tests/commandcenter/StandinEnvironment.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 24000;

} // namespace

class TestCommandCenterProvider : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<VoiceStandinProcess> m_voice;
    std::unique_ptr<MicFeeder> m_mic;

    bool startVoice(const QJsonObject &script = {}, const QStringList &extra = {})
    {
        VoiceStandinProcess::Setup setup;
        setup.script = script;
        setup.extraArgs = extra;
        return m_voice->start(setup);
    }
    // Seconds of silence as the reply's audio.
    QStringList replyOf(int ms)
    {
        const QString path = m_dir.filePath(u"reply.pcm"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QByteArray(kRate / 1000 * ms * 2, '\0'));
        return {u"--reply-audio"_s, path};
    }
    CommandCenterController::Environment environment(VoiceModel model = VoiceModel::full, bool microphone = false)
    {
        CommandCenterController::Environment env = standinTokenEnvironment(*m_voice, m_dir.path(), model);
        env.usesMicrophone = microphone;
        return env;
    }
    QJsonObject received() { return m_voice->control("GET", u"/test/received"_s); }
    QJsonArray frames(const QString &key)
    {
        QJsonArray out;
        for (const QJsonValue &v : received().value("frames"_L1).toArray())
            if (v.toObject().contains(key) || v.toObject().value("type"_L1).toString() == key)
                out.append(v);
        return out;
    }
    // Runs the event loop until the controller has ticked `n` more times.
    bool ticks(const CommandCenterController &c, int n)
    {
        const qint64 until = c.ticks() + n;
        return QTest::qWaitFor([&] { return c.ticks() >= until; }, 10000);
    }
    static bool near(double a, double b, double within) { return std::abs(a - b) < within; }

private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start(kRate));
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
        m_mic = std::make_unique<MicFeeder>(m_pulse->fifo());
        QVERIFY(m_mic->isOpen());
        m_voice = std::make_unique<VoiceStandinProcess>(m_dir.path());
        QVERIFY(startVoice());
    }
    void init()
    {
        QDir(m_dir.filePath(u"Talk"_s)).removeRecursively();
        m_mic->set(0);
        m_voice->control("POST", u"/test/forget"_s);
    }
    void cleanupTestCase()
    {
        m_voice.reset();
        m_mic.reset();
        m_pulse.reset();
    }

    // ---- a whole talk on Gemini Live --------------------------------------------------------

    void wholeTalkOnGemini()
    {
        // Usage in Gemini's form: 200 text tokens in (100 of them cached), 1000 audio in, 300
        // audio out: (100 × 0.75 + 100 × 0.75 + 1000 × 3 + 300 × 12) / 1e6 = 0.00675 dollars per
        // response, sent with the reply that calls the tool and with the answer.
        const QJsonObject usage {{"promptTokenCount", 1200},
            {"promptTokensDetails", QJsonArray {QJsonObject {{"modality", "TEXT"}, {"tokenCount", 200}},
                                                QJsonObject {{"modality", "AUDIO"}, {"tokenCount", 1000}}}},
            {"cacheTokensDetails", QJsonArray {QJsonObject {{"modality", "TEXT"}, {"tokenCount", 100}}}},
            {"responseTokenCount", 300},
            {"responseTokensDetails", QJsonArray {QJsonObject {{"modality", "AUDIO"}, {"tokenCount", 300}}}}};
        QVERIFY(startVoice({{"heard", "What needs me"}, {"said", "Nothing needs you."}, {"usage", usage},
                               {"toolCalls", QJsonArray {QJsonObject {{"name", "list_sessions"}, {"arguments", QJsonObject {}}}}}}));
        CommandCenterController c(environment(VoiceModel::geminiLive, true));
        c.start();
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 10000);
        QCOMPARE(c.model(), VoiceModel::geminiLive);

        // The setup frame comes first, with the model, the voice, the prompt and the six tools.
        const QJsonArray all = received().value("frames"_L1).toArray();
        QVERIFY(!all.isEmpty());
        const QJsonObject setup = all.first().toObject().value("setup"_L1).toObject();
        QCOMPARE(setup.value("model"_L1).toString(), u"models/gemini-3.8-live"_s);
        QCOMPARE(setup.value("generationConfig"_L1).toObject().value("speechConfig"_L1).toObject().value("voiceConfig"_L1).toObject()
                     .value("prebuiltVoiceConfig"_L1).toObject().value("voiceName"_L1).toString(),
                 u"Kore"_s);
        QVERIFY(setup.value("systemInstruction"_L1).toObject().value("parts"_L1).toArray().at(0).toObject().value("text"_L1).toString()
                    .startsWith(u"You are the voice of Quorvel."_s));
        QStringList tools;
        for (const QJsonValue &t : setup.value("tools"_L1).toArray().at(0).toObject().value("functionDeclarations"_L1).toArray())
            tools << t.toObject().value("name"_L1).toString();
        QCOMPARE(tools, (QStringList {u"list_sessions"_s, u"read_session"_s, u"send_to_session"_s, u"route_session"_s,
                                      u"create_session"_s, u"stop_listening"_s}));
        // The snapshot follows as a note.
        QTRY_VERIFY(!frames(u"clientContent"_s).isEmpty());
        QVERIFY(QJsonDocument(frames(u"clientContent"_s).first().toObject()).toJson().contains("There are no sessions."));

        // The owner speaks for a second.
        m_mic->set(0.2, true);
        QTRY_VERIFY_WITH_TIMEOUT(received().value("audioChunks"_L1).toInt() > 0, 10000);
        QTest::qWait(1000);
        m_mic->set(0);

        // The heard words, the tool's answer, the reply and its words.
        QTRY_COMPARE_WITH_TIMEOUT(received().value("toolOutputs"_L1).toArray().size(), 1, 15000);
        const QJsonObject output = received().value("toolOutputs"_L1).toArray().at(0).toObject();
        QCOMPARE(output.value("callId"_L1).toString(), u"call_1"_s);
        QVERIFY(!output.value("output"_L1).isUndefined());
        const auto line = [&](VoiceEntry::Kind kind) -> QString {
            for (const VoiceEntry &e : c.transcript().entries(QDateTime::currentDateTime()))
                if (e.kind == kind)
                    return e.text.trimmed();
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(line(VoiceEntry::Kind::you), u"What needs me"_s, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(line(VoiceEntry::Kind::it), u"Nothing needs you."_s, 15000);
        const auto answered = [&] {
            for (const QJsonValue &r : received().value("replies"_L1).toArray())
                if (r.toObject().value("completed"_L1).toBool() && r.toObject().value("sentMs"_L1).toInt() > 0)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(near(c.conversationDollars(), 2 * 0.00675, 1e-9), 15000);
        QVERIFY(near(c.transcript().dollars(QDateTime::currentDateTime()), 2 * 0.00675, 1e-9));
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 15000);

        c.end();
        QFile day(m_dir.filePath(u"Talk/"_s + VoiceTranscript::dayKey(QDateTime::currentDateTime()) + u".json"_s));
        QVERIFY(day.open(QIODevice::ReadOnly));
        const auto stored = VoiceDay::decoded(day.readAll());
        QVERIFY(stored);
        QVERIFY(near(stored->dollars, 2 * 0.00675, 1e-9));
        QVERIFY(std::any_of(stored->entries.begin(), stored->entries.end(), [](const VoiceEntry &e) { return e.kind == VoiceEntry::Kind::it; }));
        QVERIFY(startVoice());
    }

    // ---- connections that open and are dropped --------------------------------------------

    // A loss after ready waits one step, the drops before ready two and then three; the
    // fourth loss ends the talk.
    void dropsAfterTheOpenRetryAfterTwoThenThreeSteps()
    {
        constexpr int step = 300;
        auto env = environment();
        env.timings.retryStep = std::chrono::milliseconds(step);
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QCOMPARE(c.connection(), 1);
        m_voice->control("POST", u"/test/drop"_s, {{u"count"_s, 3}, {u"code"_s, 1011}, {u"reason"_s, u"overloaded"_s}});
        QElapsedTimer clock;
        clock.start();
        m_voice->control("POST", u"/test/close"_s, {{u"code"_s, 1011}, {u"reason"_s, u"gone"_s}});
        std::vector<qint64> at;
        for (int n = 2; n <= 4; ++n) {
            QTRY_VERIFY_WITH_TIMEOUT(c.connection() >= n, 15000);
            at.push_back(clock.elapsed());
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), (VoicePhase {VoicePhase::Failed {u"Lost the connection. Tap to try again."_s}}), 15000);
        QCOMPARE(c.connection(), 4);
        QCOMPARE(received().value("handshakes"_L1).toInt(), 4);
        // No sooner than 1, 1 + 2 and 1 + 2 + 3 steps after the first loss.
        QVERIFY2(at[0] >= step, qPrintable(QString::number(at[0])));
        QVERIFY2(at[1] >= 3 * step, qPrintable(QString::number(at[1])));
        QVERIFY2(at[2] >= 6 * step, qPrintable(QString::number(at[2])));
        QVERIFY(!c.audio()->isRunning());
    }

    // A ready connection between the drops gives three fresh retries: without the reset the
    // second run of drops would end the talk at its first.
    void aReadyConnectionResetsTheRetries()
    {
        auto env = environment();
        env.timings.retryStep = 50ms;
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        m_voice->control("POST", u"/test/drop"_s, {{u"count"_s, 1}, {u"code"_s, 1011}, {u"reason"_s, u"overloaded"_s}});
        m_voice->control("POST", u"/test/close"_s, {{u"code"_s, 1011}, {u"reason"_s, u"gone"_s}});
        QTRY_COMPARE_WITH_TIMEOUT(c.connection(), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(c.conversation().isReady, 10000);
        QCOMPARE(c.attempts(), 0);
        QCOMPARE(c.phase().kind, VoicePhaseKind::listening);

        m_voice->control("POST", u"/test/drop"_s, {{u"count"_s, 3}, {u"code"_s, 1011}, {u"reason"_s, u"overloaded"_s}});
        m_voice->control("POST", u"/test/close"_s, {{u"code"_s, 1011}, {u"reason"_s, u"gone"_s}});
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), (VoicePhase {VoicePhase::Failed {u"Lost the connection. Tap to try again."_s}}), 15000);
        QCOMPARE(c.connection(), 6);
    }

    // Gemini closing before the setup is answered, with a reason of its own, is a refusal:
    // its words are the failure and nothing is retried.
    void geminiClosingBeforeReadyWithAReasonIsNotRetried()
    {
        auto env = environment(VoiceModel::geminiLive);
        env.timings.retryStep = 50ms;
        m_voice->control("POST", u"/test/drop"_s, {{u"count"_s, 1}, {u"code"_s, 1008}, {u"reason"_s, u"quota exceeded"_s}});
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), (VoicePhase {VoicePhase::Failed {u"Gemini closed the connection: quota exceeded"_s}}), 10000);
        QTest::qWait(200);
        QCOMPARE(c.connection(), 1);
        QCOMPARE(received().value("handshakes"_L1).toInt(), 1);
    }

    // ---- renewal ----------------------------------------------------------------------------

    // The renewal falls due the moment the reply starts playing (the controller's clock jumps
    // past it) and starts only once the reply has played out, keeping the microphone.
    void renewalWaitsForThePlayingReply()
    {
        QVERIFY(startVoice({}, replyOf(2000)));
        auto offset = std::make_shared<qint64>(0);
        auto env = environment(VoiceModel::full, true);
        env.timings.renewOpenAI = 100;
        env.now = [offset] { return QDateTime::currentDateTime().addSecs(*offset); };
        CommandCenterController c(env);
        int renewalsWhenDue = -1;
        QObject::connect(&c, &CommandCenterController::phaseChanged, &c, [&] {
            if (c.phase().kind == VoicePhaseKind::speaking && renewalsWhenDue < 0) {
                renewalsWhenDue = c.renewalsStarted();
                *offset = 200;
            }
        });
        // Sampled between events: a renewal begun while the reply is under way would show here.
        bool renewedWhilePlaying = false;
        QTimer sampler;
        sampler.setInterval(10);
        QObject::connect(&sampler, &QTimer::timeout, &c, [&] {
            const bool playing = c.conversation().isResponding || !CommandCenterController::playedOut(c.audio()->pendingFrames());
            if (renewalsWhenDue >= 0 && playing && c.renewalsStarted() > 0)
                renewedWhilePlaying = true;
        });
        sampler.start();
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QVERIFY(c.micSink());
        const QPointer<VoiceMicSink> sink(c.micSink());
        m_voice->control("POST", u"/test/reply"_s);
        QTRY_VERIFY_WITH_TIMEOUT(renewalsWhenDue >= 0, 10000);
        QCOMPARE(renewalsWhenDue, 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.connection(), 2, 20000);
        QVERIFY(!renewedWhilePlaying);
        QCOMPARE(c.renewalsStarted(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        // The microphone was not restarted; the new model session was told again.
        QVERIFY(c.audio()->isRunning());
        QCOMPARE(c.micSink(), sink.data());
        QTRY_COMPARE(frames(u"session.update"_s).size(), 2);
        sampler.stop();
        c.end();
        QVERIFY(startVoice());
    }

    // ---- the level's threshold ------------------------------------------------------------

    void levelIsWrittenOnlyBeyondAHundredth_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("written");
        QTest::newRow("from silence, just under") << 0.0 << 0.009 << false;
        QTest::newRow("from silence, just over") << 0.0 << 0.011 << true;
        QTest::newRow("a tone a little louder") << 0.3 << 0.009 << false;
        QTest::newRow("a tone a little softer") << 0.3 << -0.009 << false;
        QTest::newRow("a tone louder") << 0.3 << 0.011 << true;
        QTest::newRow("a tone softer") << 0.3 << -0.011 << true;
    }
    void levelIsWrittenOnlyBeyondAHundredth()
    {
        QFETCH(double, first);
        QFETCH(double, delta);
        QFETCH(bool, written);
        // Nothing the microphone hears here counts as speech.
        QVERIFY(startVoice({}, {u"--speech-level"_s, u"40000"_s}));
        CommandCenterController c(environment(VoiceModel::full, true));
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QVERIFY(c.micSink());
        const auto settle = [&](double level) {
            m_mic->set(level);
            return QTest::qWaitFor([&] { return near(c.micSink()->level(), level, 0.0005); }, 10000) && ticks(c, 3)
                && near(c.micSink()->level(), level, 0.0005);
        };
        QVERIFY(settle(first));
        const float before = c.level();
        QVERIFY(near(before, first, 0.0101));
        QSignalSpy changes(&c, &CommandCenterController::levelChanged);
        const double target = before + delta;
        QVERIFY(settle(target));
        QCOMPARE(c.phase().kind, VoicePhaseKind::listening);
        if (written) {
            QVERIFY(changes.count() >= 1);
            QVERIFY(c.level() != before);
            QVERIFY(near(c.level(), target, 0.0101));
        } else {
            QCOMPARE(changes.count(), 0);
            QCOMPARE(c.level(), before);
        }
        // Muted, the circle shows no level at all.
        if (c.level() > 0.0101) {
            c.toggleMute(true);
            QTRY_COMPARE(c.level(), 0.f);
        }
        c.end();
        m_mic->set(0);
        QVERIFY(startVoice());
    }

    // ---- the idle end -----------------------------------------------------------------------

    void idleEndWaitsForTheWholeQuietTime_data()
    {
        QTest::addColumn<int>("speechMs");
        QTest::addColumn<bool>("reply");
        // The least time from the poke to the last activity it makes.
        QTest::addColumn<int>("activityMs");
        QTest::newRow("left alone") << 0 << false << 0;
        // The speech stops 500 ms after the tone; the pipe is filled at most 100 ms ahead.
        QTest::newRow("the owner speaks") << 1500 << false << 1500 + 500 - 100;
        // Twenty 100 ms chunks of reply audio, the last one 19 chunks after the first.
        QTest::newRow("a reply plays") << 0 << true << 1800;
    }
    void idleEndWaitsForTheWholeQuietTime()
    {
        QFETCH(int, speechMs);
        QFETCH(bool, reply);
        QFETCH(int, activityMs);
        constexpr double idle = 4;
        QVERIFY(startVoice({}, replyOf(2000)));
        auto env = environment(VoiceModel::full, true);
        env.timings.idleLimit = idle;
        CommandCenterController c(env);
        QElapsedTimer clock;
        qint64 endedAt = -1;
        QObject::connect(&c, &CommandCenterController::phaseChanged, &c, [&] {
            if (c.phase() == VoicePhase {} && endedAt < 0)
                endedAt = clock.elapsed();
        });
        bool endedWhileUnplayed = false;
        QObject::connect(&c, &CommandCenterController::phaseChanged, &c, [&] {
            if (c.phase() == VoicePhase {} && !CommandCenterController::playedOut(c.audio()->pendingFrames()))
                endedWhileUnplayed = true;
        });
        clock.start();
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        if (speechMs > 0) {
            clock.restart();
            m_mic->set(0.2, true);
            QTest::qWait(speechMs);
            m_mic->set(0);
            QTRY_COMPARE_WITH_TIMEOUT(received().value("speech"_L1).toArray().size(), 1, 10000);
        }
        if (reply) {
            clock.restart();
            m_voice->control("POST", u"/test/reply"_s);
        }
        QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 30000);
        QVERIFY2(endedAt >= activityMs + qint64(idle * 1000), qPrintable(QString::number(endedAt)));
        QVERIFY(!endedWhileUnplayed);
        QVERIFY(!c.isKeepingAwake());
        QVERIFY(startVoice());
    }
};

QTEST_GUILESS_MAIN(TestCommandCenterProvider)
#include "test_command_center_provider.moc"
