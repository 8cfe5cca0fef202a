// Asking a removed computer's service to forget the pairing, against the stand-in service and
// hand-written peers for the answers the stand-in never gives.

#include "ConnectionPeers.h"
#include "EventLog.h"
#include "TestSupport.h"

#include "Connection/Unpair.h"

#include <QCoroTask>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Single quotes keep the JSON readable here; each use goes through jq first. The token list holds
// only test-token, so a call with not-paired is refused.
const char *kScript = "{'daemon':{'id':'standin-test','name':'Test Box'},'tokens':['test-token']}";

// Without a key the route is plain; the tests pass the service's public key to get a sealed one.
ConnectionRoute local(quint16 port, std::optional<QString> key = std::nullopt)
{
    return ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), port}, std::move(key));
}

// A peer that answers the hello with the given text, and "unpair" with the other text.
class ScriptedPeer {
public:
    // An empty onUnpair leaves the request unanswered. Both texts are captured by value, so the
    // handlers keep their own copies after the constructor returns.
    ScriptedPeer(QByteArray onHello, QByteArray onUnpair)
        : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this, onHello, onUnpair] {
            QWebSocket *s = m_server.nextPendingConnection();
            s->setParent(&m_server);
            QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, s, onHello, onUnpair](const QString &text) {
                // Recorded before the type is looked at, so messages that get no answer are
                // counted too.
                received << text;
                const QString type = QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("type")).toString();
                if (type == QLatin1String("hello"))
                    s->sendTextMessage(QString::fromUtf8(onHello));
                else if (type == QLatin1String("unpair") && !onUnpair.isEmpty())
                    s->sendTextMessage(QString::fromUtf8(onUnpair));
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QStringList received;

private:
    // Declared after received and so destroyed before it: the list outlives the sockets whose
    // handlers append to it.
    QWebSocketServer m_server;
};

const char *kWelcome = "{'type':'welcome','protocol':1,'daemon':{'id':'peer','name':'Peer','version':'0.1.10'}}";

// Gives back what unpairComputer answers: false once the service has dropped the token or refused
// it, true when the call gave up. The time taken goes to elapsed, which must not be null.
bool run(std::vector<ConnectionRoute> routes, const QString &token, std::chrono::milliseconds timeout, qint64 *elapsed)
{
    QElapsedTimer clock;
    clock.start();
    // waitFor runs an event loop until the coroutine ends, so peers living on this same thread can
    // accept and answer meanwhile.
    const bool result = QCoro::waitFor(unpairComputer(std::move(routes), token, testClient(), timeout, quickTimings()));
    *elapsed = clock.elapsed();
    return result;
}

} // namespace

class TestUnpair : public QObject {
    Q_OBJECT

private slots:
    void serviceThatUnpairsAnswersFalse_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("plain") << false;
        QTest::newRow("sealed") << true;
    }
    void serviceThatUnpairsAnswersFalse()
    {
        QFETCH(bool, sealed);
        QTemporaryDir dir;
        Standin standin(dir.path());
        QVERIFY(standin.start({jq(kScript), {}, 0}));
        // The tap sits between the client and the service and keeps the frames the client wrote.
        WsTap tap(standin.wsPort());
        const auto key = sealed ? std::optional<QString>(standin.publicKeyBase64()) : std::nullopt;
        qint64 elapsed = 0;
        QCOMPARE(run({local(tap.port(), key)}, QStringLiteral("test-token"), 10s, &elapsed), false);
        QVERIFY(elapsed < 5000);
        // Only the plain route shows its frames as readable text at the tap.
        if (!sealed) {
            // The first frame after the hello is the request.
            const QStringList written = tap.links()[0]->fromClient;
            // Checked first, because a failed QVERIFY leaves the function before written[1] could
            // reach past the end.
            QVERIFY(written.size() >= 2);
            QCOMPARE(written[1], QString::fromUtf8(jq("{'type':'unpair'}")));
        }

        // The service no longer takes the token.
        DaemonConnection again({local(standin.wsPort(), key)}, QStringLiteral("test-token"), testClient(), quickTimings());
        // Attached before start(), so no event of the connection is missed.
        EventLog log(&again);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Error>(), 1, 5000);
        QCOMPARE(log.events.back().state.kind, DaemonConnection::State::Kind::offline);
    }

    void refusedTokenAnswersFalseWithoutAsking()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        QVERIFY(standin.start({jq(kScript), {}, 0}));
        WsTap tap(standin.wsPort());
        qint64 elapsed = 0;
        QCOMPARE(run({local(tap.port())}, QStringLiteral("not-paired"), 10s, &elapsed), false);
        QVERIFY(elapsed < 5000);
        QCOMPARE(tap.links()[0]->fromClient.size(), qsizetype(1)); // the hello only
    }

    void unsupportedProtocolAnswersTrueAtOnce()
    {
        // The error comes in reply to the hello, so the unpair text is left empty: the request is
        // never reached.
        ScriptedPeer peer(jq("{'type':'error','code':'unsupported_protocol','message':'protocol 2 only'}"), {});
        qint64 elapsed = 0;
        QCOMPARE(run({local(peer.port())}, QStringLiteral("t"), 10s, &elapsed), true);
        // With 10 s allowed, ending under 5 s shows the answer came from the refusal and not from
        // the time-out.
        QVERIFY(elapsed < 5000);
    }

    void otherRefusalWaitsForTheTimeOut()
    {
        ScriptedPeer peer(jq(kWelcome), jq("{'type':'error','code':'bad_frame','message':'what?'}"));
        qint64 elapsed = 0;
        QCOMPARE(run({local(peer.port())}, QStringLiteral("t"), 800ms, &elapsed), true);
        // Five milliseconds of slack for a timer that fires slightly early: 795 passes, 794 does
        // not.
        QVERIFY(elapsed >= 800 - 5);
        // Exactly two also shows that the request was not repeated during the wait.
        QCOMPARE(peer.received.size(), qsizetype(2)); // hello, unpair
    }

    void unreachableOrSilentGivesUpAtTheTimeOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("switched off") << QStringLiteral("off");
        QTest::newRow("never welcomes") << QStringLiteral("silent");
        // This kind matches neither branch in the test, so the route list stays empty and the call
        // still has to last its full 700 ms.
        QTest::newRow("no routes") << QStringLiteral("none");
    }
    void unreachableOrSilentGivesUpAtTheTimeOut()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        Standin standin(dir.path());
        DroppingListener off;
        std::vector<ConnectionRoute> routes;
        if (kind == QLatin1String("off")) {
            routes = {local(off.port())};
        } else if (kind == QLatin1String("silent")) {
            QVERIFY(standin.start({jq(kScript), {QStringLiteral("--no-welcome")}, 0}));
            routes = {local(standin.wsPort())};
        }
        qint64 elapsed = 0;
        QCOMPARE(run(routes, QStringLiteral("test-token"), 700ms, &elapsed), true);
        QVERIFY(elapsed >= 700 - 5);
        QVERIFY(elapsed < 3000);
        if (kind == QLatin1String("off"))
            QVERIFY(off.acceptedAt().size() >= 2); // it kept trying until the end
    }

    void pairingRecordGivesTheRoutes_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("expected");
        QTest::newRow("key, sealed only: asked over the sealed route") << true << false;
        QTest::newRow("no key, sealed only: no route at all") << false << true;
    }
    void pairingRecordGivesTheRoutes()
    {
        QFETCH(bool, keyed);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        Standin standin(dir.path());
        QVERIFY(standin.start({jq(kScript), {}, 0}));
        PairedDaemon record;
        record.id = QStringLiteral("standin-test");
        record.name = QStringLiteral("Test Box");
        record.host = QStringLiteral("127.0.0.1");
        record.port = standin.wsPort();
        record.token = QStringLiteral("test-token");
        if (keyed)
            record.key = standin.publicKeyBase64();
        // Set in both rows, so the key alone decides whether the record yields a route.
        record.e2e = true;
        QElapsedTimer clock;
        clock.start();
        // The row expecting true must sit out the whole time-out, so it gets a short one. The
        // other gets 10 s, so that finishing under 5 s proves a real answer.
        const auto timeout = expected ? 700ms : 10000ms;
        QCOMPARE(QCoro::waitFor(unpairComputer(record, testClient(), timeout)), expected);
        if (expected)
            QVERIFY(clock.elapsed() >= 700 - 5);
        else
            QVERIFY(clock.elapsed() < 5000);
    }

    void anEarlyEndLeavesNothingBehind()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        QVERIFY(standin.start({jq(kScript), {}, 0}));
        // A first call, so that whatever Qt opens once for the network is open already.
        qint64 elapsed = 0;
        // Uses a token the service refuses, which leaves test-token valid for the measured call
        // below.
        QCOMPARE(run({local(standin.wsPort())}, QStringLiteral("not-paired"), 2000ms, &elapsed), false);
        // Lets the first call's sockets finish closing before the descriptors are counted as the
        // baseline.
        QTest::qWait(200);
        const int fds = openFileDescriptors();
        // Its 2000 ms limit is shorter than the 2200 ms wait that follows, so a time-out left
        // running would fire inside the test.
        QCOMPARE(run({local(standin.wsPort())}, QStringLiteral("test-token"), 2000ms, &elapsed), false);
        // The finished call's time-out must not fire into anything afterwards, and its socket is gone.
        QTest::qWait(2200);
        // Objects given to deleteLater may still hold their sockets open; deleting them now keeps
        // them out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(openFileDescriptors(), fds);
    }
};

QTEST_GUILESS_MAIN(TestUnpair)
#include "test_unpair.moc"
