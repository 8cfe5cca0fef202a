#pragma once

// The window against the stand-in with a hostile peer between them (HostilePeer.h, this same
// program run again with kPeerVariable set), one session shown, and the floods of the socket
// itself: what the socket flood test and the flood benchmark share. Each flood is measured by
// this process's peak memory (reset before it), the main loop's lateness, how long the sender
// had to wait for the window, and what the window holds afterwards.

#include "FloodWindow.h"
#include "HostilePeer.h"
#include "RowProcess.h"
#include "StallWatch.h"

#include "Features/Pairing/Model/PairingStore.h"

#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

namespace quorvel::test {

// Set in the peer's environment: the stand-in's port it stands in front of.
constexpr const char *kPeerVariable = "QUORVEL_HOSTILE_PEER";

// Runs this program as the hostile peer when it was started as one; otherwise nothing.
inline std::optional<int> runAsHostilePeer(int argc, char **argv)
{
    const QByteArray target = qgetenv(kPeerVariable);
    if (target.isEmpty())
        return std::nullopt;
    QCoreApplication app(argc, argv);
    HostilePeer peer(quint16(target.toUInt()));
    std::printf("port %u\n", unsigned(peer.port()));
    std::fflush(stdout);
    return app.exec();
}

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
        env.remove(QString::fromLatin1(kRowProcessVariable));
        m_peer->setProcessEnvironment(env);
        m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_peer->start(QCoreApplication::applicationFilePath(), {});
        if (!m_peer->waitForStarted(5000))
            return false;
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
        m_app = std::make_unique<AppWindows>(m_state.get());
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

    struct Result {
        QString failure;       // a step that did not come about; empty when the flood ran through
        qint64 frames = 0;     // sent
        qint64 bytes = 0;
        qint64 waitedMs = 0;   // the sender held back by a full socket
        qint64 beforeKiB = 0;  // resident before the flood
        qint64 peakKiB = 0;    // the peak while it ran and what it left was taken
        double lateMs = 0;     // the main loop's longest wait while it worked
        int lateProbes = 0;    // probes that waited over 250 ms while the main thread worked
        int probes = 0;
        bool stayedConnected = false;
        bool inStep = false;   // the last pong answers the last ping, and a later frame shows
        bool refused = false;  // the refusal reached the link
        std::optional<QString> refusal; // the link's last error then
        int refusedTokenSent = 0; // "refuse": hellos with the refused token after the close
    };

    // One flood: "pings" or "pongs" for `seconds` from the peer, or "refuse": a backlog of the
    // stand-in's 3 MB activity frames for `seconds`, then the refusal, then the close.
    Result flood(const QString &kind, int seconds)
    {
        Result result;
        const auto failed = [&result](const char *why) {
            result.failure = QString::fromLatin1(why);
            return result;
        };
        // Watched, not held: a refused token makes the application pair again and replace its
        // link for this computer, so the link and its connection are deleted while this waits.
        const QPointer<MacLink> link = this->link();
        const QPointer<DaemonConnection> connection = link ? link->connection() : nullptr;
        if (!connection)
            return failed("the window is not connected");
        const QStringList tokens = hellos();
        if (tokens.isEmpty())
            return failed("the stand-in was sent no hello");
        const QString token = tokens.last();
        MacLink *const refusing = link.data();
        QMetaObject::Connection watchRefusal = QObject::connect(refusing, &MacLink::unauthorized, refusing, [&result, refusing] {
            result.refused = true;
            result.refusal = refusing->lastError();
        });
        const auto unwatch = qScopeGuard([&] { QObject::disconnect(watchRefusal); });

        if (!FloodWindow::resetPeak())
            return failed("the peak cannot be reset");
        result.beforeKiB = FloodWindow::statusKiB("VmRSS");
        ::test::StallWatch watch;
        watch.start();
        if (kind == QLatin1String("refuse")) {
            if (m_service->post(QStringLiteral("/test/forget"), "{}") != 200)
                return failed("the stand-in did not forget");
            const QJsonObject flood {{QStringLiteral("kind"), QStringLiteral("big")}, {QStringLiteral("frameBytes"), 3000000},
                                     {QStringLiteral("seconds"), seconds}, {QStringLiteral("session"), FloodWindow::kSession}};
            if (m_service->post(QStringLiteral("/test/flood"), QJsonDocument(flood).toJson(QJsonDocument::Compact)) != 200)
                return failed("the stand-in's flood did not start");
            if (!QTest::qWaitFor([&] { return !floodState().value(QLatin1String("running")).toBool(true); }, seconds * 1000 + 60000))
                return failed("the stand-in's flood did not end");
            if (tell("refuse") != "armed")
                return failed("the peer did not take the refusal");
            // The last word, marked by its length for the peer (a field no reader knows).
            const QJsonObject error {{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("code"), QStringLiteral("unauthorized")},
                                     {QStringLiteral("message"), QStringLiteral("This computer is not paired with that token.")},
                                     {QStringLiteral("pad"), QString(3000, QLatin1Char('x'))}};
            const QJsonObject frames {{QStringLiteral("frames"), QJsonArray {error}}};
            if (m_service->post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)) != 200)
                return failed("the refusal was not pushed");
            if (!QTest::qWaitFor([&] { return tell("status").split(' ').value(4) == "1"; }, 60000))
                return failed("the peer never passed the refusal on");
            QTest::qWaitFor([&] { return result.refused; }, 20000);
            const QJsonObject sent = floodState();
            result.frames = sent.value(QLatin1String("frames")).toInteger();
            result.bytes = sent.value(QLatin1String("bytes")).toInteger();
            result.waitedMs = sent.value(QLatin1String("paused")).toInteger();
            // Several rounds of the back-off, for a connection with the refused token to follow.
            QTest::qWait(6000);
        } else {
            const QList<QByteArray> done = tell(kind.toUtf8() + ' ' + QByteArray::number(seconds), seconds * 1000 + 60000).split(' ');
            if (done.value(0) != "done")
                return failed("the peer's flood did not run");
            result.frames = done.value(1).toLongLong();
            result.bytes = done.value(2).toLongLong();
            result.waitedMs = done.value(3).toLongLong();
            if (!QTest::qWaitFor([&] { return !connection || (connection->backlogBytes() == 0 && connection->pendingWriteBytes() == 0); }, 60000))
                return failed("what the flood left was never taken");
            QTest::qWait(300);
        }
        result.peakKiB = FloodWindow::statusKiB("VmHWM");
        watch.stop();
        result.lateMs = watch.longestBusyMs();
        result.lateProbes = watch.probesBusyOver(250);
        result.probes = watch.probes();
        if (kind == QLatin1String("refuse"))
            result.refusedTokenSent = int(hellos().count(token));
        result.stayedConnected = link && connection && link->isConnected() && link->connection() == connection.data();
        if (kind != QLatin1String("refuse") && result.stayedConnected) {
            bool answered = kind != QLatin1String("pings");
            if (!answered)
                answered = QTest::qWaitFor([&] {
                    const QList<QByteArray> v = tell("status").split(' ');
                    return v.size() == 6 && v[2] != "-" && v[2] == v[3];
                }, 20000);
            const QString after = QStringLiteral("After the flood");
            result.inStep = answered && pushSession(after)
                && QTest::qWaitFor([&] { return link && link->session(FloodWindow::kSession).value_or(Session {}).lastLine == after; }, 20000);
        }
        return result;
    }

    QJsonObject floodState() const { return m_service->standin().controlText("GET", QStringLiteral("/test/flood"), {}).body; }

private:
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<QProcess> m_peer;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
};

} // namespace quorvel::test
