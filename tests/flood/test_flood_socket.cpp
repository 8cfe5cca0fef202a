// A service that floods the socket itself, against the real window: a hostile peer
// (HostilePeer.h, a process of its own) in front of the stand-in pings the window as fast as
// the socket takes them and never reads the pongs, or sends pongs nobody asked for, or sends a
// backlog, then refuses the token, then closes. Each row: the window's peak memory stays within
// a bound over what it held before, its main thread is never more than 250 ms late, the sender
// is held back (it waited on a full socket), and afterwards the window holds what the last
// frames said: the last pong answers the last ping and the link stays up; or the refusal is
// taken and no connection with the refused token follows. Each row runs in a process of its
// own, as test_flood_window's do.

#include "FloodWindow.h"
#include "HostilePeer.h"
#include "StallWatch.h"

#include "Features/Pairing/Model/PairingStore.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quorvel;
using quorvel::test::FloodWindow;

namespace {

// Each flood may raise the peak by this much over what the window held before it: the
// connection's backlog (a little over 5 MiB), the socket's read buffer (2 MiB) and what waits
// to be written (1 MiB), the reader's thread decoding a 4 MB message (some 25 MiB in the
// refusal's backlog), and the allocator's slack. Without the bound on writes a ping flood
// takes hundreds of megabytes within seconds.
constexpr qint64 kBoundKiB = 48 * 1024;

constexpr const char *kChildVariable = "QUORVEL_FLOOD_ROW";
constexpr const char *kPeerVariable = "QUORVEL_HOSTILE_PEER";

bool isChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

} // namespace

namespace quorvel::test {

// The window, the stand-in and the hostile peer between them.
class SocketFloodWindow {
public:
    ~SocketFloodWindow() { close(); }

    bool open(const QString &folder)
    {
        auto environment = startStandinFor(folder, QStringLiteral("0.1.10"), standinScript({}), m_service);
        if (!environment)
            return false;
        m_peer = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPeerVariable), QString::number(m_service->wsPort()));
        env.remove(QString::fromLatin1(kChildVariable));
        m_peer->setProcessEnvironment(env);
        m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_peer->start(QCoreApplication::applicationFilePath(), {});
        const QByteArray first = line(10000);
        if (!first.startsWith("port "))
            return false;
        const quint16 peerPort = quint16(first.mid(5).trimmed().toUInt());
        if (!peerPort)
            return false;

        sessionViewMode::write(SessionViewMode::terminal);
        installApplicationParts();
        // Paired with the stand-in directly first; then its pairing record names the peer's
        // port, and the window starts again, connecting through the peer.
        if (!startWindow(*environment))
            return false;
        stopWindow();
        if (!QTest::qWaitFor([] { return PairingStore::pendingSaves() == 0; }, 10000))
            return false;
        QFile record(environment->folder + QStringLiteral("/pairing.json"));
        if (!record.open(QIODevice::ReadOnly))
            return false;
        QJsonObject paired = QJsonDocument::fromJson(record.readAll()).object();
        record.close();
        if (paired.value(QLatin1String("token")).toString().isEmpty())
            return false;
        paired.insert(QStringLiteral("port"), int(peerPort));
        if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) || record.write(QJsonDocument(paired).toJson()) <= 0)
            return false;
        record.close();
        if (!startWindow(*environment))
            return false;
        // Through the peer: it passes the window's WebSocket.
        return QTest::qWaitFor([&] { return tell("status").split(' ').value(5).toInt() > 0; }, 10000);
    }

    bool startWindow(const Application::Environment &environment)
    {
        m_state = std::make_unique<Application>(environment);
        m_app = std::make_unique<QuorvelApp>(m_state.get());
        MainWindow *window = m_app->mainWindow();
        window->resize(1400, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        m_state->start();
        if (!QTest::qWaitFor([&] { return link() && link()->isConnected() && link()->hasListed(); }, 20000))
            return false;
        if (!pushSession(QStringLiteral("Building")))
            return false;
        if (!QTest::qWaitFor([&] { return link()->session(FloodWindow::kSession).has_value(); }, 20000))
            return false;
        m_state->selection().setSelection(FloodWindow::kSession);
        QTest::qWait(1500);
        return true;
    }

    void stopWindow()
    {
        m_app.reset();
        if (m_state)
            endApplication(m_state);
        m_state.reset();
    }

    void close()
    {
        stopWindow();
        if (m_peer) {
            m_peer->closeWriteChannel();
            if (!m_peer->waitForFinished(3000)) {
                m_peer->kill();
                m_peer->waitForFinished(3000);
            }
            m_peer.reset();
        }
        m_service.reset();
    }

    MacLink *link() const { return m_state ? m_state->links().localLink() : nullptr; }
    StandinProcess &service() { return *m_service; }

    // One session, listed with this last line.
    bool pushSession(const QString &lastLine)
    {
        const QString since = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs);
        const QJsonObject record {{QStringLiteral("id"), FloodWindow::kSession}, {QStringLiteral("name"), QStringLiteral("build")},
                                  {QStringLiteral("agent"), QStringLiteral("claude")}, {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/build")},
                                  {QStringLiteral("status"), QStringLiteral("working")}, {QStringLiteral("statusSince"), since},
                                  {QStringLiteral("lastLine"), lastLine}, {QStringLiteral("title"), QStringLiteral("A long build")},
                                  {QStringLiteral("createdAt"), since}, {QStringLiteral("group"), QStringLiteral("build")},
                                  {QStringLiteral("order"), 0}};
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}}};
        const QJsonObject frames {{QStringLiteral("frames"), QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                                                      {QStringLiteral("sessions"), QJsonArray {record}}}}}};
        return m_service->post(QStringLiteral("/test/state"), QJsonDocument(state).toJson(QJsonDocument::Compact)) == 200
            && m_service->post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)) == 200;
    }

    // A command to the peer; its answer's line.
    QByteArray tell(const QByteArray &command, int timeoutMs = 10000)
    {
        m_peer->write(command + '\n');
        return line(timeoutMs);
    }

    QByteArray line(int timeoutMs)
    {
        if (!QTest::qWaitFor([&] { return m_peer->canReadLine() || m_peer->state() == QProcess::NotRunning; }, timeoutMs))
            return {};
        return m_peer->readLine().trimmed();
    }

    // The tokens of the hellos the stand-in was sent since it last forgot.
    QStringList hellos()
    {
        QStringList tokens;
        const QJsonObject received = m_service->standin().controlText("GET", QStringLiteral("/test/received"), {}).body;
        for (const QJsonValue &frame : received.value(QLatin1String("frames")).toArray())
            if (frame.toObject().value(QLatin1String("type")).toString() == QLatin1String("hello"))
                tokens << frame.toObject().value(QLatin1String("token")).toString();
        return tokens;
    }

private:
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<QProcess> m_peer;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<QuorvelApp> m_app;
};

} // namespace quorvel::test

class TestFloodSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    quorvel::test::SocketFloodWindow m_window;

private Q_SLOTS:
    void initTestCase()
    {
        if (!isChild())
            return;
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_window.open(m_dir->path()));
    }

    void cleanupTestCase()
    {
        if (isChild())
            m_window.close();
    }

    void staysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seconds");

        QTest::newRow("pings to a window whose pongs are never read") << "pings" << 5;
        QTest::newRow("pongs nobody asked for") << "pongs" << 5;
        // 3 MB activity frames in 4 MB sealed messages, each decoded on the reader's thread,
        // then the refusal, marked by its length, then the close.
        QTest::newRow("a backlog, then the token refused, then the close") << "refuse" << 3;
    }

    void staysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, seconds);
        if (!isChild()) {
            QProcess row;
            row.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
            row.setProcessEnvironment(environment);
            row.start(QCoreApplication::applicationFilePath(), {QStringLiteral("staysBounded:") + QString::fromUtf8(QTest::currentDataTag())});
            QVERIFY(row.waitForFinished(240000));
            std::fputs(row.readAll().constData(), stdout);
            QVERIFY2(row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0, "the flood's own run failed (above)");
            return;
        }

        MacLink *link = m_window.link();
        QVERIFY(link);
        DaemonConnection *connection = link->connection();
        QVERIFY(connection);
        const QStringList tokens = m_window.hellos();
        QVERIFY(!tokens.isEmpty());
        const QString token = tokens.last();
        bool refused = false;
        std::optional<QString> refusal;
        connect(link, &MacLink::unauthorized, this, [&] {
            refused = true;
            refusal = link->lastError();
        });

        QVERIFY(FloodWindow::resetPeak());
        const qint64 before = FloodWindow::statusKiB("VmRSS");
        ::test::StallWatch watch;
        watch.start();
        QList<QByteArray> done;
        if (kind == QLatin1String("refuse")) {
            QVERIFY(m_window.service().post(QStringLiteral("/test/forget"), "{}") == 200);
            const QJsonObject flood {{QStringLiteral("kind"), QStringLiteral("big")}, {QStringLiteral("frameBytes"), 3000000},
                                     {QStringLiteral("seconds"), seconds}, {QStringLiteral("session"), FloodWindow::kSession}};
            QCOMPARE(m_window.service().post(QStringLiteral("/test/flood"), QJsonDocument(flood).toJson(QJsonDocument::Compact)), 200);
            QVERIFY(QTest::qWaitFor([&] {
                return !m_window.service().standin().controlText("GET", QStringLiteral("/test/flood"), {}).body.value(QLatin1String("running")).toBool(true);
            }, seconds * 1000 + 60000));
            QCOMPARE(m_window.tell("refuse"), QByteArray("armed"));
            // The last word, marked by its length for the peer (a field no reader knows).
            const QJsonObject error {{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("code"), QStringLiteral("unauthorized")},
                                     {QStringLiteral("message"), QStringLiteral("This computer is not paired with that token.")},
                                     {QStringLiteral("pad"), QString(3000, QLatin1Char('x'))}};
            const QJsonObject frames {{QStringLiteral("frames"), QJsonArray {error}}};
            QCOMPARE(m_window.service().post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)), 200);
            QVERIFY(QTest::qWaitFor([&] { return m_window.tell("status").split(' ').value(4) == "1"; }, 60000));
            QVERIFY(QTest::qWaitFor([&] { return refused; }, 60000));
            const QJsonObject sent = m_window.service().standin().controlText("GET", QStringLiteral("/test/flood"), {}).body;
            done = {"done", QByteArray::number(sent.value(QLatin1String("frames")).toInteger()),
                    QByteArray::number(sent.value(QLatin1String("bytes")).toInteger()),
                    QByteArray::number(sent.value(QLatin1String("paused")).toInteger())};
            // Several rounds of the back-off: no connection with the refused token follows.
            QTest::qWait(6000);
        } else {
            done = m_window.tell(kind.toUtf8() + ' ' + QByteArray::number(seconds), seconds * 1000 + 60000).split(' ');
            QCOMPARE(done.value(0), QByteArray("done"));
            QVERIFY(QTest::qWaitFor([&] { return connection->backlogBytes() == 0 && connection->pendingWriteBytes() == 0; }, 60000));
            QTest::qWait(300);
        }
        const qint64 peak = FloodWindow::statusKiB("VmHWM");
        watch.stop();
        const qint64 grew = peak - before;
        qInfo("%s: %s frames, %s bytes sent; peak %lld KiB over %lld KiB before; the sender waited %s ms; the loop at most %.0f ms late",
              qPrintable(kind), done.value(1).constData(), done.value(2).constData(), grew, before, done.value(3).constData(), watch.longestBusyMs());
        QVERIFY(done.value(3).toLongLong() > 0);
        QVERIFY2(grew < kBoundKiB, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grew)));
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(QStringLiteral("the main thread worked %1 ms without answering (longest wait %2 ms)")
                                                                .arg(watch.longestBusyMs()).arg(watch.longestMs())));

        if (kind == QLatin1String("refuse")) {
            // The refusal was taken, in the person's words, and the refused token was never
            // sent again.
            QVERIFY(refusal);
            QCOMPARE(*refusal, QStringLiteral("This computer is not paired with that token."));
            const QStringList after = m_window.hellos();
            QVERIFY2(!after.contains(token), qPrintable(QStringLiteral("%1 hellos with the refused token followed").arg(after.count(token))));
            return;
        }
        // Still connected, on the same connection, and in step: the last pong answers the last
        // ping, and a frame sent after the flood shows.
        QVERIFY(!refused);
        QVERIFY(link->isConnected() && link->connection() == connection);
        if (kind == QLatin1String("pings")) {
            QByteArray status;
            QVERIFY(QTest::qWaitFor([&] {
                status = m_window.tell("status");
                const QList<QByteArray> v = status.split(' ');
                return v.size() == 6 && v[2] != "-" && v[2] == v[3];
            }, 20000));
        }
        QVERIFY(m_window.pushSession(QStringLiteral("After the flood")));
        QTRY_COMPARE_WITH_TIMEOUT(link->session(FloodWindow::kSession).value_or(Session {}).lastLine, QStringLiteral("After the flood"), 20000);
    }
};

int main(int argc, char **argv)
{
    // Run as the hostile peer in front of the stand-in's port.
    if (const QByteArray target = qgetenv(kPeerVariable); !target.isEmpty()) {
        QCoreApplication app(argc, argv);
        quorvel::test::HostilePeer peer(quint16(target.toUInt()));
        std::printf("port %u\n", unsigned(peer.port()));
        std::fflush(stdout);
        return app.exec();
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFloodSocket test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_flood_socket.moc"
