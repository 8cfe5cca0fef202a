#pragma once

// Real peers for the link tests: the stand-in service (started by the test itself) with its
// control-port hooks, a loopback HTTP server that plays the relay's presence endpoint, and a
// few helpers to run a link's coroutines while the test drives the clock.

#include "tests/connection/ConnectionPeers.h"

#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/WireCoding.h"
#include "TestSupport.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel::test {

inline QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The stand-in and its control port.
class LinkService {
public:
    LinkService() : m_standin(m_dir.path()) {}

    // daemonOverrides is merged into the service's self-description ("term": 1, ...);
    // scriptExtras into the script's top level ("models", "limits", ...).
    // extraArgs go to the stand-in's command line ("--without", "plans", ...).
    bool start(const QJsonObject &daemonOverrides = {}, const QJsonArray &sessions = {}, const QJsonObject &scriptExtras = {},
               const QStringList &extraArgs = {})
    {
        QJsonObject daemon = daemonOverrides;
        if (!daemon.contains(QLatin1String("name")))
            daemon.insert(QLatin1String("name"), QStringLiteral("Studio"));
        if (!daemon.contains(QLatin1String("id")))
            daemon.insert(QLatin1String("id"), QStringLiteral("studio"));
        QJsonArray scripted;
        for (const QJsonValue &s : sessions)
            scripted.append(QJsonObject {{QStringLiteral("session"), s}});
        const QJsonObject script {{QStringLiteral("daemon"), daemon},
                                  {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
                                  {QStringLiteral("sessions"), scripted}};
        QJsonObject full = script;
        for (auto it = scriptExtras.begin(); it != scriptExtras.end(); ++it)
            full.insert(it.key(), it.value());
        Standin::Setup setup;
        setup.script = QJsonDocument(full).toJson(QJsonDocument::Compact);
        setup.extraArgs = extraArgs;
        return m_standin.start(setup);
    }

    PairedDaemon record() const { return m_standin.record(QStringLiteral("studio"), QStringLiteral("Studio")); }

    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        return m_standin.control(method, path, body).body;
    }

    void push(const QJsonArray &frames) { control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), frames}}); }
    void push(const QJsonObject &frame) { push(QJsonArray {frame}); }
    void pushText(const char *singleQuotedJson) { push(parse(jq(singleQuotedJson))); }
    void quiet(const QStringList &types) { control("POST", QStringLiteral("/test/quiet"), {{QStringLiteral("types"), QJsonArray::fromStringList(types)}}); }
    void forget() { control("POST", QStringLiteral("/test/forget")); }
    void drop() { control("POST", QStringLiteral("/test/drop")); }
    void setState(const QJsonArray &sessions, const QJsonArray &prompts)
    {
        control("POST", QStringLiteral("/test/state"), {{QStringLiteral("sessions"), sessions}, {QStringLiteral("prompts"), prompts}});
    }
    // Frames the clients sent, without the connection's own hellos and pings.
    QJsonArray received(const QString &type = {})
    {
        QJsonArray out;
        for (const QJsonValue &v : control("GET", QStringLiteral("/test/received")).value(QLatin1String("frames")).toArray()) {
            const QString t = v.toObject().value(QLatin1String("type")).toString();
            if (t == QLatin1String("hello") || t == QLatin1String("ping"))
                continue;
            if (type.isEmpty() || t == type)
                out.append(v);
        }
        return out;
    }
    QStringList receivedTypes()
    {
        QStringList out;
        for (const QJsonValue &v : received())
            out << v.toObject().value(QLatin1String("type")).toString();
        return out;
    }

    Standin &standin() { return m_standin; }

private:
    QTemporaryDir m_dir;
    Standin m_standin;
};

// Short back-offs for tests, and pings that do not get in the way. The welcome keeps the
// product's own five seconds: a busy test machine (two cores, the suite beside it) can take
// longer than a twentieth of that for one handshake, and then every try of a connection fails.
inline ConnectionTimings fastTimings()
{
    ConnectionTimings t = ConnectionTimings {}.scaled(0.05);
    t.pingInterval = std::chrono::milliseconds(60000);
    t.welcome = ConnectionTimings {}.welcome;
    return t;
}

// Runs a link coroutine and keeps its answer for the test to look at.
template <class T>
struct Outcome {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    bool done() const { return value->has_value(); }
    const T &operator*() const { return **value; }
    const T *operator->() const { return &**value; }
};

template <class T>
Outcome<T> start(QCoro::Task<T> &&task)
{
    Outcome<T> out;
    auto slot = out.value;
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> slot) -> QCoro::Task<> {
        slot->emplace(co_await task);
    }(std::move(task), slot);
    return out;
}

// Lets queued sends and deliveries run.
inline void settle(int ms = 50)
{
    QTest::qWait(ms);
}

// A loopback server standing in for the relay: answers every presence request with the
// status and body it is told, and counts the requests; a WebSocket upgrade of its connect
// address is passed through to the service's own port when one is given.
class RelayPresenceServer {
public:
    RelayPresenceServer() : m_ws(QStringLiteral("relay"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        QObject::connect(&m_ws, &QWebSocketServer::newConnection, &m_ws, [this] {
            while (QWebSocket *client = m_ws.nextPendingConnection())
                pipe(client);
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int presenceRequests() const { return m_presenceRequests; }
    int relayedConnections() const { return m_relayed; }
    void answer(QByteArray status, QByteArray body)
    {
        m_status = std::move(status);
        m_body = std::move(body);
    }
    // Passes relayed WebSockets on to this port's /ws; 0 refuses them.
    void relayTo(quint16 port) { m_target = port; }

private:
    void read(QTcpSocket *socket)
    {
        const QByteArray head = socket->peek(64 * 1024);
        if (!head.contains("\r\n\r\n"))
            return;
        const QByteArray line = head.left(head.indexOf("\r\n"));
        if (line.startsWith("GET /v1/connect/") && m_target) {
            QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            QObject::disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
            m_ws.handleConnection(socket);
            return;
        }
        socket->readAll();
        QByteArray status = "404 Not Found";
        QByteArray body = "{}";
        if (line.startsWith("GET /v1/presence/")) {
            ++m_presenceRequests;
            status = m_status;
            body = m_body;
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    void pipe(QWebSocket *client)
    {
        ++m_relayed;
        client->setParent(&m_ws);
        auto *upstream = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, client);
        auto pending = std::make_shared<QStringList>();
        QObject::connect(client, &QWebSocket::textMessageReceived, client, [upstream, pending](const QString &text) {
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->sendTextMessage(text);
            else
                *pending << text;
        });
        QObject::connect(upstream, &QWebSocket::connected, client, [upstream, pending] {
            for (const QString &text : std::exchange(*pending, {}))
                upstream->sendTextMessage(text);
        });
        QObject::connect(upstream, &QWebSocket::textMessageReceived, client, [client](const QString &text) {
            if (client->state() == QAbstractSocket::ConnectedState)
                client->sendTextMessage(text);
        });
        QObject::connect(client, &QWebSocket::disconnected, client, [upstream] { upstream->close(); });
        QObject::connect(upstream, &QWebSocket::disconnected, client, [client] { client->close(); });
        upstream->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_target)));
    }

    QTcpServer m_server;
    QWebSocketServer m_ws;
    QHash<QTcpSocket *, QByteArray> m_buffer;
    int m_presenceRequests = 0;
    int m_relayed = 0;
    quint16 m_target = 0;
    QByteArray m_status = "200 OK";
    QByteArray m_body;
};

// A session as the wire carries it.
inline QJsonObject sessionJson(const QString &id, const QString &status = QStringLiteral("idle"),
                               const QString &since = QStringLiteral("2026-01-01T10:00:00.000Z"))
{
    return QJsonObject {{QStringLiteral("id"), id},
                        {QStringLiteral("name"), id},
                        {QStringLiteral("agent"), QStringLiteral("claude")},
                        {QStringLiteral("cwd"), QStringLiteral("/home/me/project")},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("statusSince"), since},
                        {QStringLiteral("lastLine"), QString()},
                        {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T09:00:00.000Z")}};
}

inline QJsonObject promptJson(const QString &sessionId, const QString &promptId, const QString &since = QStringLiteral("2026-01-01T10:00:00.000Z"))
{
    return QJsonObject {{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("promptId"), promptId},
                        {QStringLiteral("since"), since},
                        {QStringLiteral("kind"), QStringLiteral("permission")},
                        {QStringLiteral("tool"), QStringLiteral("Bash")},
                        {QStringLiteral("detail"), QStringLiteral("ls")}};
}

inline QJsonObject typed(const char *type, QJsonObject fields)
{
    fields.insert(QLatin1String("type"), QString::fromLatin1(type));
    return fields;
}

inline bool waitConnected(MacLink &link, int ms = 10000)
{
    return QTest::qWaitFor([&] { return link.isConnected(); }, ms);
}

// A link on the given clock connected to a freshly started stand-in; none when either fails.
inline std::unique_ptr<MacLink> connectToNewService(std::unique_ptr<LinkService> &service, LinkClock *clock, const QJsonObject &overrides = {},
                                                    const QJsonArray &sessions = {}, const QJsonObject &scriptExtras = {},
                                                    const QStringList &extraArgs = {})
{
    service = std::make_unique<LinkService>();
    if (!service->start(overrides, sessions, scriptExtras, extraArgs))
        return nullptr;
    auto link = std::unique_ptr<MacLink>(makeLink(service->record(), clock));
    link->setConnectionTimings(fastTimings());
    link->connect();
    if (!waitConnected(*link))
        return nullptr;
    settle(100);
    return link;
}

} // namespace quorvel::test
