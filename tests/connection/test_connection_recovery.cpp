// The connection against a service that dies and comes back: the stand-in is killed and
// started again on the same port, twenty times, while large frames stream; each time the
// connection must come back by itself, and nothing may be left behind.

#include "ConnectionPeers.h"
#include "EventLog.h"

#include "Connection/DaemonConnection.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using Kind = DaemonConnection::State::Kind;

namespace {

QStringList g_suspectWarnings;
QtMessageHandler g_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Writing to a dead socket shows up as Qt's own warnings ("device not open", "Invalid
    // socket specified"); the connection must never cause any.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_suspectWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// A session whose activity grows every few milliseconds with entries of a few hundred
// kilobytes, so that the socket is nearly always in the middle of a frame.
QByteArray streamingScript()
{
    const QString big = QString(300 * 1024, QLatin1Char('x'));
    QJsonObject session {{QStringLiteral("id"), QStringLiteral("big")}, {QStringLiteral("name"), QStringLiteral("stream")},
                         {QStringLiteral("agent"), QStringLiteral("claude")}, {QStringLiteral("cwd"), QStringLiteral("/tmp/stream")},
                         {QStringLiteral("status"), QStringLiteral("working")}, {QStringLiteral("statusSince"), QStringLiteral("now")},
                         {QStringLiteral("lastLine"), QString()}, {QStringLiteral("createdAt"), QStringLiteral("now-1h")}};
    QJsonObject grow {{QStringLiteral("everyMs"), 5},
                      {QStringLiteral("entries"), QJsonArray {QJsonObject {{QStringLiteral("kind"), QStringLiteral("said")}, {QStringLiteral("text"), big}}}}};
    QJsonObject script {{QStringLiteral("tokens"), QJsonArray {QStringLiteral("test-token")}},
                        {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), session}, {QStringLiteral("grow"), grow}}}}};
    return QJsonDocument(script).toJson(QJsonDocument::Compact);
}

} // namespace

class TestConnectionRecovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(recordWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void comesBackAfterTheServiceIsKilledTwentyTimes()
    {
        QTemporaryDir dir;
        Standin standin(dir.path());
        const QByteArray script = streamingScript();
        QVERIFY(standin.start({script, {}, 0}));
        const quint16 port = standin.wsPort();

        ConnectionTimings timings = quickTimings();
        timings.backoffStep = std::chrono::milliseconds(50);
        timings.backoffCap = std::chrono::milliseconds(200);
        timings.welcome = std::chrono::milliseconds(3000);
        auto connection = std::make_unique<DaemonConnection>(
            std::vector<ConnectionRoute> {ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), port})},
            QStringLiteral("test-token"), testClient(), timings);
        EventLog log(connection.get());

        // The owner keeps sending all along, also while the service is gone.
        QTimer chatter;
        chatter.setInterval(3);
        connect(&chatter, &QTimer::timeout, connection.get(), [&] { connection->send(ClientFrame::Seen {.sessionId = QStringLiteral("big")}); });

        connection->start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        chatter.start();
        // The first long frame starts the connection's reader thread, which stays; what is
        // counted below is what is left over from the losses.
        connection->send(ClientFrame::Subscribe {.sessionId = QStringLiteral("big")});
        QTRY_VERIFY_WITH_TIMEOUT(log.frames<DaemonFrame::Activity>() > 0, 5000);

        auto settle = [] {
            QTest::qWait(300);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        settle();
        const int fdsConnected = openFileDescriptors();
        const qsizetype sockets = connection->findChildren<WebSocketClient *>().size();
        const qsizetype timers = connection->findChildren<QTimer *>().size();
        const qsizetype children = connection->children().size();
        QCOMPARE(sockets, qsizetype(1));

        for (int round = 1; round <= 20; ++round) {
            connection->send(ClientFrame::Subscribe {.sessionId = QStringLiteral("big")});
            const int activityBefore = log.frames<DaemonFrame::Activity>();
            QTRY_VERIFY_WITH_TIMEOUT(log.frames<DaemonFrame::Activity>() > activityBefore + 1, 5000);
            QTest::qWait(int(QRandomGenerator::global()->bounded(15)));

            standin.kill();
            QTRY_VERIFY_WITH_TIMEOUT(connection->state().kind != Kind::connected, 5000);

            QVERIFY2(standin.start({script, {}, port}), qPrintable(standin.errors()));
            QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), round + 1, 10000);
            QCOMPARE(connection->state().kind, Kind::connected);
        }
        chatter.stop();

        // Each loss was one counted failure on the one route, and every welcome reset it.
        for (const auto &e : log.events)
            if (e.kind == ConnectionEvent::Kind::state && e.state.kind == Kind::reconnecting)
                QCOMPARE(e.state.attempt, qint64(1));
        QCOMPARE(log.states(Kind::reconnecting), 20);
        QVERIFY2(g_suspectWarnings.isEmpty(), qPrintable(g_suspectWarnings.join(QLatin1Char('\n'))));

        settle();
        QCOMPARE(connection->findChildren<WebSocketClient *>().size(), sockets);
        QCOMPARE(connection->findChildren<QTimer *>().size(), timers);
        QCOMPARE(connection->children().size(), children);
        QCOMPARE(openFileDescriptors(), fdsConnected);

        connection->close();
        QTRY_COMPARE(log.events.back().kind, ConnectionEvent::Kind::finished);
        QTRY_VERIFY(connection->children().isEmpty());
        QTRY_COMPARE(openFileDescriptors(), fdsConnected - 1);
        standin.kill();
    }
};

QTEST_GUILESS_MAIN(TestConnectionRecovery)
#include "test_connection_recovery.moc"
