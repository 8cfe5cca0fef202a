#include "Connection/DaemonDiscovery.h"
#include "Connection/LocalDaemon.h"
#include "Connection/Pairing.h"

#include "Await.h"
#include "LoopbackHttp.h"
#include "Standin.h"
#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using quorvel::test::jq;
using quorvel::test::LoopbackHttp;
using quorvel::test::Standin;
using Problem = LocalDaemon::Problem;
using Outcome = LocalDaemon::RestartOutcome;
using Failure = PairingClient::Failure;

namespace {

// Gives either the task's result or the Problem it threw. Any other exception passes through and
// fails the test. Callers that use std::get without checking first rely on it throwing when the
// other alternative is held.
template <class T>
std::variant<T, Problem> problemOr(QCoro::Task<T> task)
{
    try {
        return quorvel::test::await(std::move(task));
    } catch (const Problem &p) {
        return p;
    }
}

// Drops the result of a task that succeeds, so an empty optional means that no failure came.
// Exceptions of other types pass through.
template <class T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        quorvel::test::await(std::move(task));
    } catch (const Failure &f) {
        return f;
    }
    return std::nullopt;
}

// QUORVEL_SOURCE_DIR is a string literal given by the build, joined to the path at compile time. A
// file that cannot be opened gives an empty script.
QByteArray sampleSessions()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in with the given script, or why it could not start.
QString startStandin(Standin &standin, const QByteArray &script, const QStringList &extra = {})
{
    // An unset variable gives an empty path, which is not executable, so the tests that need the
    // process skip on a build without it.
    if (!QFileInfo(qEnvironmentVariable("QUORVEL_STANDIN")).isExecutable())
        return QStringLiteral("the stand-in service is not built");
    if (!standin.start({script, extra}))
        return QStringLiteral("the stand-in gave no ports: ") + standin.errors();
    // An empty text means that it runs and its ports can be read.
    return {};
}

const char *kInfo = "{'id':'svc-1','name':'Studio','version':'0.1.12'}";

} // namespace

class TestLocalDaemon : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_session;

    // Only the control port leads to the test server; the other keeps its default. The port is
    // read here, so the server must be listening by now, and later changes to it are not seen.
    LocalDaemon on(const LoopbackHttp &server) { return LocalDaemon(&m_session, LocalDaemon::kPort, server.port()); }

private slots:
    void defaults()
    {
        const LocalDaemon d(&m_session);
        QCOMPARE(d.port, 7788);
        QCOMPARE(d.controlPort, 7789);
    }

    // The answers are replaced while the same LocalDaemon stays in use, so this also shows that a
    // call asks the service again and does not give back an earlier status.
    void readsStatus()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        const LocalDaemon d = on(server);

        // Any HTTP status: a 500 whose body reads is used as it stands.
        server.answer("GET", "/status", 500, jq("{'version':'0.1.12','relayLink':{'state':'online'},'pairingPause':{'strikes':1}}"));
        const auto status = QCoro::waitFor(d.status());
        QVERIFY(status);
        QCOMPARE(status->version, QString("0.1.12"));
        QCOMPARE(QCoro::waitFor(d.relayOnline()), true);
        QCOMPARE(QCoro::waitFor(d.relayState()), std::optional<QString>("online"));
        QCOMPARE(QCoro::waitFor(d.pairingPauseStatus())->strikes, 1);

        // Without relayLink: no state, not online, but the pause is still read.
        server.answer("GET", "/status", 200, jq("{'version':'1','pairingPause':{'strikes':2,'pausedUntil':90000}}"));
        QCOMPARE(QCoro::waitFor(d.relayState()), std::nullopt);
        QCOMPARE(QCoro::waitFor(d.relayOnline()), false);
        const auto pause = QCoro::waitFor(d.pairingPauseStatus());
        QVERIFY(pause);
        // Kept here as the plain number the service sent, in milliseconds. pairCode() turns the
        // same 90000 into a time 90 seconds after the epoch.
        QCOMPARE(pause->pausedUntil, std::optional<double>(90000));

        // The state is compared exactly.
        server.answer("GET", "/status", 200, jq("{'version':'1','relayLink':{'state':'Online'}}"));
        // "Online" is not "online": relayState() passes the text on as it came, while
        // relayOnline() accepts only the lower-case word.
        QCOMPARE(QCoro::waitFor(d.relayOnline()), false);
        QCOMPARE(QCoro::waitFor(d.relayState()), std::optional<QString>("Online"));
        QCOMPARE(QCoro::waitFor(d.pairingPauseStatus()), std::nullopt);

        // A body that does not read gives nothing anywhere.
        server.answer("GET", "/status", 200, "not json");
        QCOMPARE(QCoro::waitFor(d.status()), std::nullopt);
        QCOMPARE(QCoro::waitFor(d.relayOnline()), false);
        QCOMPARE(QCoro::waitFor(d.pairingPauseStatus()), std::nullopt);

        // The helpers all read from the one address, so no other request may turn up in the
        // record.
        for (const auto &r : server.requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.path, QByteArray("/status"));
            QVERIFY(r.body.isEmpty());
        }
    }

    void readsAgents()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        const LocalDaemon d = on(server);
        const QByteArray body = jq("{'agents':[{'kind':'claude','name':'Claude Code','installed':true,'install':'i','signIn':'s'}]}");
        server.answer("GET", "/agents", 200, body);
        const auto agents = QCoro::waitFor(d.agents());
        QVERIFY(agents);
        QCOMPARE(agents->agents.size(), size_t(1));
        // The body is the one that was just accepted. Unlike status(), agents() does not use an
        // answer with an error status.
        server.answer("GET", "/agents", 404, body);
        QCOMPARE(QCoro::waitFor(d.agents()), std::nullopt);
        // One entry that lacks its other fields spoils the whole answer; it is not left out of an
        // otherwise good list.
        server.answer("GET", "/agents", 200, jq("{'agents':[{'kind':'claude'}]}"));
        QCOMPARE(QCoro::waitFor(d.agents()), std::nullopt);
    }

    void judgesPairCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("problem"); // -1: a code
        QTest::addColumn<qint64>("pausedUntilSeconds");

        // The columns are plain int, so the kinds are cast, which leaves -1 free to mean that a
        // code is expected.
        const int badAnswer = int(Problem::Kind::badAnswer), paused = int(Problem::Kind::paused);
        QTest::newRow("200 with a code") << 200 << jq("{'offer':'quorvel://pair?v=1','typed':'0123456789','expiresAt':1700000000000}") << -1 << 0ll;
        QTest::newRow("200 without typed") << 200 << jq("{'offer':'quorvel://pair?v=1','expiresAt':1}") << badAnswer << 0ll;
        // The service sends milliseconds and the column holds seconds: 90000 becomes 90.
        QTest::newRow("409 paused") << 409 << jq("{'error':'paused','pausedUntil':90000}") << paused << 90ll;
        // A pause needs both the error "paused" and a time. This row has only the time and the
        // next only the error, and both count as an unusable answer.
        QTest::newRow("409 another error") << 409 << jq("{'error':'busy','pausedUntil':90000}") << badAnswer << 0ll;
        QTest::newRow("409 without pausedUntil") << 409 << jq("{'error':'paused'}") << badAnswer << 0ll;
        // The body would read as a code, so the status is what turns it away.
        QTest::newRow("500") << 500 << jq("{'offer':'o','typed':'1','expiresAt':1}") << badAnswer << 0ll;
    }
    void judgesPairCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, problem);
        QFETCH(qint64, pausedUntilSeconds);
        LoopbackHttp server;
        QVERIFY(server.listen());
        server.answer("POST", "/pair-code", status, body);
        const auto result = problemOr(on(server).pairCode());
        if (problem < 0) {
            QVERIFY(std::holds_alternative<PhonePairing::Code>(result));
            QCOMPARE(std::get<PhonePairing::Code>(result).typed, QString("0123456789"));
        } else {
            QVERIFY(std::holds_alternative<Problem>(result));
            const Problem p = std::get<Problem>(result);
            QCOMPARE(int(p.kind()), problem);
            // Only a pause carries a time, so until() is not asked of the other kinds.
            if (p.kind() == Problem::Kind::paused)
                QCOMPARE(p.until(), QDateTime::fromSecsSinceEpoch(pausedUntilSeconds, Qt::UTC));
        }
        // A refusal is not tried again, and the code is asked for without a body.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].method, QByteArray("POST"));
        QVERIFY(server.requests()[0].body.isEmpty());
    }

    void mintsOffers()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        const LocalDaemon d = on(server);
        server.answer("POST", "/pair-code", 200,
                      jq("{'offer':'quorvel://pair?v=1&id=a&n=b&k=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8&s=abcdefghijklmnopqrstuv&p=7788','typed':'1','expiresAt':1}"));
        const auto offer = problemOr(d.mintOffer());
        QVERIFY(std::holds_alternative<PairingOffer>(offer));
        // The port comes from p=7788 in the link and not from the test server, whose port the
        // system chose.
        QCOMPARE(std::get<PairingOffer>(offer).port, 7788);

        // A link that does not parse is an unusable answer, for minting and for pairing.
        server.answer("POST", "/pair-code", 200, jq("{'offer':'quorvel://pair?v=1&id=a','typed':'1','expiresAt':1}"));
        QCOMPARE(std::get<Problem>(problemOr(d.mintOffer())), Problem::badAnswer());
        // pairLocally() needs an offer before it can do anything else, so trouble with minting
        // comes out of it unchanged.
        QCOMPARE(std::get<Problem>(problemOr(d.pairLocally(ClientInfo::current()))), Problem::badAnswer());
        // A paused service says until when, for minting and for pairing; another refusal cannot be used.
        server.answer("POST", "/pair-code", 409, jq("{'error':'paused','pausedUntil':90000}"));
        QCOMPARE(std::get<Problem>(problemOr(d.mintOffer())), Problem::paused(QDateTime::fromSecsSinceEpoch(90, Qt::UTC)));
        QCOMPARE(std::get<Problem>(problemOr(d.pairLocally(ClientInfo::current()))),
                 Problem::paused(QDateTime::fromSecsSinceEpoch(90, Qt::UTC)));
        server.answer("POST", "/pair-code", 409, jq("{'error':'busy'}"));
        QCOMPARE(std::get<Problem>(problemOr(d.mintOffer())), Problem::badAnswer());
    }

    // With status 200 the body does not matter, as the first row shows by sending "busy" with it.
    // With the others the error text decides and the status does not.
    void judgesRestart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::newRow("200 with a body") << 200 << jq("{'error':'busy'}") << int(Outcome::restarting);
        QTest::newRow("200 without a body") << 200 << QByteArray() << int(Outcome::restarting);
        QTest::newRow("503 busy") << 503 << jq("{'error':'busy'}") << int(Outcome::busy);
        QTest::newRow("409 cannot restart") << 409 << jq("{'error':'cannot_restart','message':'started by hand'}") << int(Outcome::cannotRestart);
        // The extra text in the row above does no harm, but a number beside the error makes the
        // body unreadable, so even "busy" counts as a plain failure.
        QTest::newRow("busy with a number beside") << 503 << jq("{'error':'busy','retry':3}") << int(Outcome::failed);
        QTest::newRow("empty body") << 503 << QByteArray() << int(Outcome::failed);
        QTest::newRow("no error key") << 500 << jq("{'message':'x'}") << int(Outcome::failed);
        QTest::newRow("another error") << 500 << jq("{'error':'disk_full'}") << int(Outcome::failed);
    }
    void judgesRestart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        LoopbackHttp server;
        QVERIFY(server.listen());
        server.answer("POST", "/update/restart", status, body);
        QCOMPARE(int(QCoro::waitFor(on(server).restart(false))), outcome);
    }

    void sendsRestartBodies()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        server.answer("POST", "/update/restart", 200);
        QCOMPARE(QCoro::waitFor(on(server).restart(false)), Outcome::restarting);
        QCOMPARE(QCoro::waitFor(on(server).restart(true)), Outcome::restarting);
        QCOMPARE(server.requests().size(), 2);
        // The bytes are compared exactly: without force the body is an empty object, neither
        // missing nor "force":false.
        QCOMPARE(server.requests()[0].body, QByteArray("{}"));
        QCOMPARE(server.requests()[1].body, QByteArray("{\"force\":true}"));
        // Looked up in lower case because LoopbackHttp stores header names that way.
        QCOMPARE(server.requests()[1].headers.value("content-type"), QByteArray("application/json"));
    }

    void nothingListening()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        // Built before the server closes, since its port reads 0 afterwards. The calls below then
        // go to a port that refuses them.
        const LocalDaemon d = on(server);
        server.close();
        QCOMPARE(std::get<Problem>(problemOr(d.pairCode())), Problem::notRunning());
        QCOMPARE(std::get<Problem>(problemOr(d.mintOffer())), Problem::notRunning());
        QCOMPARE(std::get<Problem>(problemOr(d.pairLocally(ClientInfo::current()))), Problem::notRunning());
        // From here on the same refusal comes back as a value: restart() reports a failure, and
        // the reading calls give nothing or false.
        QCOMPARE(QCoro::waitFor(d.restart(false)), Outcome::failed);
        QCOMPARE(QCoro::waitFor(d.status()), std::nullopt);
        QCOMPARE(QCoro::waitFor(d.relayOnline()), false);
        QCOMPARE(QCoro::waitFor(d.agents()), std::nullopt);
        // request() is the layer below: it throws the transport error itself, which pairCode()
        // above reports as notRunning.
        bool threw = false;
        try {
            quorvel::test::await(d.request("POST", "/update/install", 5));
        } catch (const LocalDaemon::TransportError &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    // One long run on a single process: read its state, pair with it, ask for a restart, then use
    // up the allowed wrong codes. The wrong codes come last because the pause they cause would
    // make any later pairing fail.
    void againstTheStandIn()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        const QString problem = startStandin(standin, jq("{'daemon':{'id':'standin-local'},'tokens':[],'sessions':[]}"));
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const LocalDaemon d(&m_session, standin.wsPort(), standin.controlPort());

        const auto status = QCoro::waitFor(d.status());
        QVERIFY(status);
        QVERIFY(!status->version.isEmpty());
        // The link has a state but is not online, so the two calls differ here without either
        // having failed.
        QCOMPARE(QCoro::waitFor(d.relayState()), std::optional<QString>("offline"));
        QCOMPARE(QCoro::waitFor(d.relayOnline()), false);
        const auto pause = QCoro::waitFor(d.pairingPauseStatus());
        QVERIFY(pause);
        QCOMPARE(pause->pausedUntil, std::nullopt);

        const auto agents = QCoro::waitFor(d.agents());
        QVERIFY(agents);
        QVERIFY(!agents->agents.empty());

        const auto code = std::get<PhonePairing::Code>(problemOr(d.pairCode()));
        QCOMPARE(code.typed.size(), 10);
        QVERIFY(std::holds_alternative<PairingOffer>(PairingOffer::parse(code.offer)));
        QVERIFY(code.expiresAt > QDateTime::currentMSecsSinceEpoch());

        // Pairing end to end: minted offer, sealed exchange on the offer's port.
        const auto info = QCoro::waitFor(probeHealth("127.0.0.1", standin.wsPort(), &m_session));
        QVERIFY(info);
        const auto paired = problemOr(d.pairLocally(ClientInfo::current()));
        QVERIFY(std::holds_alternative<PairedDaemon>(paired));
        const PairedDaemon record = std::get<PairedDaemon>(paired);
        QCOMPARE(record.id, QString("standin-local"));
        QCOMPARE(record.id, info->id);
        QCOMPARE(record.name, info->name);
        QCOMPARE(record.host, QString("127.0.0.1"));
        QCOMPARE(record.port, standin.wsPort());
        QVERIFY(!record.token.isEmpty());
        QVERIFY(record.key);
        // Compared as decoded bytes, because the same key can be written as base64 text in more
        // than one way.
        QCOMPARE(wire::parseBase64(*record.key), wire::parseBase64(*info->key));
        QCOMPARE(record.relay, std::nullopt);
        QCOMPARE(record.e2e, std::optional<bool>(true));
        QCOMPARE(record.os, std::nullopt);
        // The record's only route is the sealed local one.
        const auto tried = routes(record, ConnectionRoute::Kind::lan);
        // Local pairing stores no relay, so even with the lan kind asked for first there is no
        // second route to fall back on.
        QCOMPARE(tried.size(), size_t(1));
        QCOMPARE(tried[0], ConnectionRoute::lan(Endpoint {"127.0.0.1", standin.wsPort()}, record.key));

        QCOMPARE(QCoro::waitFor(d.restart(false)), Outcome::restarting);

        // Wrong codes: each is refused, and enough of them pause pairing.
        const auto offer = std::get<PairingOffer>(problemOr(d.mintOffer()));
        const auto route = SealedPairingClient::Route::lan(Endpoint {"127.0.0.1", standin.wsPort()});
        std::optional<Failure> last;
        for (int i = 0; i < 10; ++i) {
            last = failureOf(SealedPairingClient::pair(SealedPairingClient::Credential::code("000000"), route, offer.key,
                                                       ClientInfo::current()));
            // An empty value would mean that the wrong code was accepted.
            QVERIFY(last);
            if (last->kind() != Failure::Kind::invalidCode)
                break;
        }
        QCOMPARE(last->kind(), Failure::Kind::paused);
        QVERIFY(last->until() > QDateTime::currentDateTimeUtc());

        const auto refused = problemOr(d.pairCode());
        QVERIFY(std::holds_alternative<Problem>(refused));
        QCOMPARE(std::get<Problem>(refused).kind(), Problem::Kind::paused);
        // The two times come from different answers, over the pairing port and the control port,
        // so they are compared in whole seconds.
        QCOMPARE(std::get<Problem>(refused).until().toSecsSinceEpoch(), last->until().toSecsSinceEpoch());
        const auto paused = QCoro::waitFor(d.pairingPauseStatus());
        QVERIFY(paused && paused->pausedUntil && paused->lastStrike);
        // One strike, however many wrong codes led to the pause.
        QCOMPARE(paused->strikes, 1);
    }

    // This computer's own service naming itself with direction controls: stored without them.
    void aLocalPairingStoresTheNameWithoutDirectionControls()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        const QString problem = startStandin(standin, jq("{'daemon':{'id':'standin-local','name':'Stu\\u202eoidd\\u202c \\u2066x\\u2069'},'tokens':[],'sessions':[]}"));
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const LocalDaemon d(&m_session, standin.wsPort(), standin.controlPort());
        const auto paired = problemOr(d.pairLocally(ClientInfo::current()));
        QVERIFY(std::holds_alternative<PairedDaemon>(paired));
        QCOMPARE(std::get<PairedDaemon>(paired).name, QStringLiteral("Stuoidd x"));
    }

    void busyStandIn()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        const QString problem = startStandin(standin, sampleSessions());
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const LocalDaemon d(&m_session, standin.wsPort(), standin.controlPort());
        // The sample has a session at work, so only a forced restart goes ahead.
        QCOMPARE(QCoro::waitFor(d.restart(false)), Outcome::busy);
        // Asked second, on the same process: the refusal before it must not have changed the
        // session's state.
        QCOMPARE(QCoro::waitFor(d.restart(true)), Outcome::restarting);
    }

    void standInThatCannotRestart()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        // This is the same sample with a session at work, so the checks below also show that being
        // unable to restart is reported ahead of being busy.
        const QString problem = startStandin(standin, sampleSessions(), {"--no-restart"});
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const LocalDaemon d(&m_session, standin.wsPort(), standin.controlPort());
        // Forcing does not help a service that cannot restart itself.
        QCOMPARE(QCoro::waitFor(d.restart(false)), Outcome::cannotRestart);
        QCOMPARE(QCoro::waitFor(d.restart(true)), Outcome::cannotRestart);
    }
};

QTEST_GUILESS_MAIN(TestLocalDaemon)
#include "test_local_daemon.moc"
