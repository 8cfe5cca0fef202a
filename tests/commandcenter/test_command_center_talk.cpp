// The controller's spoken conversation against the voice providers' stand-in, with its audio
// on a private PulseAudio server: configuration and opening notes, losses and retries,
// refusals, pauses, renewal and the idle end, on shortened timings.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Voice/Engine/VoiceAudio.h"
#include "tests/support/ClosedPort.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/commandcenter/StandinEnvironment.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Runs a controller through start, loss, pause, renewal and end, and checks its public state
// against the frames that reached the voice process. One audio server and one voice process serve
// the whole suite, and transcripts go to a folder in one temporary directory. Before each test
// that folder is removed and the voice process is told to forget, since several checks count
// frames or dollars from nothing. A test takes an environment, changes timings, token or endpoints
// on its own copy, and builds its controller from it. QTRY checks let the event loop run; plain
// ones right after a call show what the call did at once.
class TestCommandCenterTalk : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<VoiceStandinProcess> m_voice;

    CommandCenterController::Environment environment(VoiceModel model = VoiceModel::full)
    {
        CommandCenterController::Environment env = standinTokenEnvironment(*m_voice, m_dir.path(), model);
        env.timings.retryStep = 50ms;
        return env;
    }
    // Keeps the received frames of one type in their listed order; an empty type keeps all of
    // them. The answer is a snapshot, so a caller expecting a frame still on its way has to ask
    // again, as QTRY_COMPARE does.
    QJsonArray frames(const QString &type = {})
    {
        QJsonArray out;
        for (const QJsonValue &v : m_voice->control("GET", u"/test/received"_s).value("frames"_L1).toArray())
            if (type.isEmpty() || v.toObject().value("type"_L1).toString() == type)
                out.append(v);
        return out;
    }
    QStringList notes()
    {
        QStringList out;
        // A created item may be something other than a message, so its type is checked first. Just
        // the first content part is read, and a missing field gives an empty string.
        for (const QJsonValue &v : frames(u"conversation.item.create"_s)) {
            const QJsonObject item = v.toObject().value("item"_L1).toObject();
            if (item.value("type"_L1).toString() == "message"_L1)
                out << item.value("content"_L1).toArray().at(0).toObject().value("text"_L1).toString();
        }
        return out;
    }
    int handshakes() { return m_voice->control("GET", u"/test/received"_s).value("handshakes"_L1).toInt(); }

private slots:
    void initTestCase()
    {
        // A skip here skips the test functions too, so none of them runs without an audio server.
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start(24000));
        // The PulseAudio client library takes its server from this variable when it connects, so
        // it is set before the first controller is built.
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
        m_voice = std::make_unique<VoiceStandinProcess>(m_dir.path());
        QVERIFY(m_voice->start());
    }
    void init()
    {
        // A day file left behind would carry lines and cost into the next test: a memory note
        // could come before the snapshot, and the day's dollars would exceed the conversation's.
        QDir(m_dir.filePath(u"Talk"_s)).removeRecursively();
        m_voice->control("POST", u"/test/forget"_s);
    }
    void cleanupTestCase()
    {
        m_voice.reset();
        m_pulse.reset();
    }

    void startConfiguresTheModelWithItsNotes()
    {
        // An earlier line today makes a memory note, which comes before the snapshot.
        VoiceTranscriptStore store {m_dir.filePath(u"Talk"_s)};
        VoiceEntry earlier;
        earlier.id = u"e1"_s;
        earlier.kind = VoiceEntry::Kind::you;
        earlier.at = QDateTime::currentDateTime().addSecs(-60);
        earlier.text = u"What is running?"_s;
        store.save(VoiceDay {VoiceTranscript::dayKey(earlier.at), {earlier}, 0, std::nullopt});

        CommandCenterController c(environment());
        c.loadTranscript();
        c.start();
        // No event loop has run since start, so the call itself sets connecting; listening needs
        // the handshake and is waited for.
        QCOMPARE(c.phase().kind, VoicePhaseKind::connecting);
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QVERIFY(c.audio()->isRunning());
        const QJsonArray updates = frames(u"session.update"_s);
        QCOMPARE(updates.size(), 1);
        QStringList tools;
        for (const QJsonValue &t : updates[0].toObject().value("session"_L1).toObject().value("tools"_L1).toArray())
            tools << t.toObject().value("name"_L1).toString();
        QCOMPARE(tools, (QStringList {u"list_sessions"_s, u"read_session"_s, u"send_to_session"_s, u"route_session"_s,
                                      u"create_session"_s, u"stop_listening"_s}));
        const QStringList said = notes();
        QCOMPARE(said.size(), 2);
        QVERIFY(said[0].startsWith(u"Earlier today in this conversation"_s));
        QVERIFY(said[0].contains(u"Owner: What is running?"_s));
        QVERIFY(said[1].contains(u"There are no sessions."_s));

        c.end();
        // The end takes effect within the call: phase, socket and microphone are checked without a
        // wait.
        QCOMPARE(c.phase(), VoicePhase {});
        QVERIFY(!c.hasSocket());
        QVERIFY(!c.audio()->isRunning());
    }

    void lossAfterReadyRetriesAndReadyResetsTheCount()
    {
        CommandCenterController c(environment());
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QCOMPARE(c.connection(), 1);
        // This conversation was already listening, so its close is a loss to retry, unlike the
        // refused handshake in the next test. The connection number goes from 1 to 2, and reaching
        // listening again puts attempts back to 0.
        m_voice->control("POST", u"/test/close"_s, {{u"code"_s, 1011}, {u"reason"_s, u"gone"_s}});
        QTRY_COMPARE_WITH_TIMEOUT(c.connection(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        QCOMPARE(c.attempts(), 0);
        QVERIFY(c.audio()->isRunning());
        // The new model session is told again.
        QTRY_COMPARE(frames(u"session.update"_s).size(), 2);
        QVERIFY(notes().last().contains(u"There are no sessions."_s));

        // A loss while paused ends the talk quietly.
        c.pause(std::nullopt, 300);
        QCOMPARE(c.phase().kind, VoicePhaseKind::paused);
        m_voice->control("POST", u"/test/close"_s, {{u"code"_s, 1011}, {u"reason"_s, u"gone"_s}});
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), VoicePhase {}, 10000);
    }

    void refusalBeforeReadyShowsItsTextWithoutRetry()
    {
        m_voice->control("POST", u"/test/refuse"_s, {{u"status"_s, 401}});
        CommandCenterController c(environment());
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::failed, 10000);
        QVERIFY(!c.phase().message.isEmpty());
        QVERIFY(c.phase().message != u"Lost the connection. Tap to try again."_s);
        // Still 1: a refused handshake opens no second connection, and the message differs from
        // the general lost-connection sentence.
        QCOMPARE(c.connection(), 1);
        QVERIFY(!c.audio()->isRunning());
    }

    void connectionsThatNeverOpenRetryThreeTimes()
    {
        auto env = environment();
        // Nothing listens there: every handshake fails without a word from a provider.
        const test::ClosedPort probe;
        QVERIFY(probe.port() != 0);
        const QString closed = u"ws://127.0.0.1:%1"_s.arg(probe.port());
        env.endpoints = [closed] {
            VoiceEndpoints e;
            e.base = closed;
            return e;
        };
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), (VoicePhase {VoicePhase::Failed {u"Lost the connection. Tap to try again."_s}}), 20000);
        // The first connection and three retries make 4; when the last fails, the phase turns to
        // failed.
        QCOMPARE(c.connection(), 4);
        QVERIFY(!c.audio()->isRunning());
    }

    void problemBeforeReadyDropsTheRestOfTheBatch()
    {
        CommandCenterController c(environment());
        c.start();
        QVERIFY(c.hasSocket());
        QVERIFY(!c.conversation().isReady);
        using E = VoiceConversation::Effect;
        // No event loop has run since start, so the conversation can't be ready yet. The problem
        // comes first and ends the talk; the usage after it must not be counted, hence 0 dollars
        // despite the large number.
        c.apply({E {E::Problem {std::nullopt, u"The session could not start."_s}}, E {E::Used {VoiceUsage {1000000, 0, 0, 0, 0, 0}}}});
        QCOMPARE(c.phase(), (VoicePhase {VoicePhase::Failed {u"The session could not start."_s}}));
        QCOMPARE(c.conversationDollars(), 0.0);
        QVERIFY(!c.hasSocket());
    }

    void noTokenEndsWithTheKeySentence()
    {
        auto env = environment(VoiceModel::geminiLive);
        // An empty optional means there is no key. The failure is set inside start, with no socket
        // left, and its sentence names the provider of the chosen model.
        env.token = [](VoiceProvider) { return std::optional<QString>(); };
        CommandCenterController c(env);
        c.start();
        QCOMPARE(c.phase(), (VoicePhase {VoicePhase::Failed {u"Add your Google API key in settings."_s}}));
        QVERIFY(!c.hasSocket());
    }

    void renewalWaitsForQuietAndKeepsTheMicrophone()
    {
        auto env = environment();
        env.timings.renewOpenAI = 0.5;
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        VoiceMicSink *sink = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(c.connection() >= 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        Q_UNUSED(sink);
        QVERIFY(c.audio()->isRunning());
        // Every renewal installed its socket before the next began.
        QCOMPARE(c.renewalsStarted(), c.connection() - 1);
        QVERIFY(frames(u"session.update"_s).size() >= 2);
        QVERIFY(notes().last().contains(u"There are no sessions."_s));
        c.end();
    }

    void quietTalkEndsAfterTheIdleLimit()
    {
        auto env = environment();
        env.timings.idleLimit = 1.5;
        CommandCenterController c(env);
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        // Nothing is said, so the talk returns to the default phase by itself and must stop
        // keeping the computer awake.
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), VoicePhase {}, 15000);
        QVERIFY(!c.isKeepingAwake());
    }

    void problemEffects()
    {
        CommandCenterController c(environment());
        c.start();
        QTRY_COMPARE_WITH_TIMEOUT(c.phase().kind, VoicePhaseKind::listening, 10000);
        using E = VoiceConversation::Effect;
        c.apply({E {E::Problem {u"busy"_s, u"Later."_s}}});
        QVERIFY(c.phase().isLive());
        // Some cost may already have been counted, so the checks below measure the increase.
        const double before = c.conversationDollars();
        c.apply({E {E::Used {VoiceUsage {1000, 2000, 400, 0, 50, 600}}}, E {E::Spoke {-10}}});
        QVERIFY(qAbs(c.conversationDollars() - before - 0.10616) < 1e-9);
        // The day's total equals the conversation's because the Talk folder was removed before
        // this test.
        QVERIFY(qAbs(c.transcript().dollars(QDateTime::currentDateTime()) - c.conversationDollars()) < 1e-9);
        // The key problem fails the talk, unlike the busy one above, and drops the usage behind
        // it: the increase must stay at 0.10616.
        c.apply({E {E::Problem {u"key"_s, u"The key was refused."_s}}, E {E::Used {VoiceUsage {1000000, 0, 0, 0, 0, 0}}}});
        QCOMPARE(c.phase(), (VoicePhase {VoicePhase::Failed {u"The key was refused."_s}}));
        QVERIFY(qAbs(c.conversationDollars() - before - 0.10616) < 1e-9);
        // The cost stays after the end; the day file has it.
        QVERIFY(QFile::exists(m_dir.filePath(u"Talk/"_s + VoiceTranscript::dayKey(QDateTime::currentDateTime()) + u".json"_s)));
    }
};

QTEST_GUILESS_MAIN(TestCommandCenterTalk)
#include "test_command_center_talk.moc"
