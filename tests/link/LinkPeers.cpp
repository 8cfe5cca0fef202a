/*
 * Gives link tests a scripted service, a loopback relay and ready-made JSON frames to talk to.
 * connectToNewService() is the usual way in: it starts a LinkService, whose script is assembled in
 * start(), and returns a MacLink once it is connected. After that, a test changes the service's
 * state and reads back the frames it received through control(). RelayPresenceServer accepts plain
 * TCP and decides in read() whether a connection gets an HTTP answer or is upgraded and joined to
 * the service by pipe(). Everything runs on the test's event loop, so waits must keep that loop
 * turning.
 */
#include "LinkPeers.h"

namespace quorvel::test {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object rather
// than an error.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

ConnectionTimings fastTimings()
{
    // Scaling comes first, as the next two lines replace scaled values. The five second welcome,
    // for example, would otherwise shrink to 250 ms.
    ConnectionTimings t = ConnectionTimings {}.scaled(0.05);
    t.pingInterval = std::chrono::milliseconds(60000);
    t.welcome = ConnectionTimings {}.welcome;
    return t;
}

void settle(int ms)
{
    QTest::qWait(ms);
}

QJsonObject sessionJson(const QString &id, const QString &status, const QString &since)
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

QJsonObject promptJson(const QString &sessionId, const QString &promptId, const QString &since)
{
    return QJsonObject {{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("promptId"), promptId},
                        {QStringLiteral("since"), since},
                        {QStringLiteral("kind"), QStringLiteral("permission")},
                        {QStringLiteral("tool"), QStringLiteral("Bash")},
                        {QStringLiteral("detail"), QStringLiteral("ls")}};
}

// Works on its own copy of the fields; a "type" already among them is replaced.
QJsonObject typed(const char *type, QJsonObject fields)
{
    fields.insert(QLatin1String("type"), QString::fromLatin1(type));
    return fields;
}

bool waitConnected(MacLink &link, int ms)
{
    return QTest::qWaitFor([&] { return link.isConnected(); }, ms);
}

std::unique_ptr<MacLink> connectToNewService(std::unique_ptr<LinkService> &service, LinkClock *clock, const QJsonObject &overrides,
                                             const QJsonArray &sessions, const QJsonObject &scriptExtras,
                                             const QStringList &extraArgs)
{
    // The caller's previous service is destroyed here, so a link still using it should be gone
    // first. The new one stays in the caller's pointer even when null is returned.
    service = std::make_unique<LinkService>();
    if (!service->start(overrides, sessions, scriptExtras, extraArgs))
        return nullptr;
    auto link = std::unique_ptr<MacLink>(makeLink(service->record(), clock));
    // Set before connect(), so the first attempt already runs with the short timings.
    link->setConnectionTimings(fastTimings());
    link->connect();
    if (!waitConnected(*link))
        return nullptr;
    settle(100);
    return link;
}

bool LinkService::start(const QJsonObject &daemonOverrides, const QJsonArray &sessions, const QJsonObject &scriptExtras,
                        const QStringList &extraArgs)
{
    QJsonObject full = serviceScript(daemonOverrides, sessions);
    // An extra replaces the whole value under its key; nested objects are not merged.
    for (auto it = scriptExtras.begin(); it != scriptExtras.end(); ++it)
        full.insert(it.key(), it.value());
    Standin::Setup setup;
    setup.script = QJsonDocument(full).toJson(QJsonDocument::Compact);
    setup.extraArgs = extraArgs;
    return m_standin.start(setup);
}

void LinkService::setState(const QJsonArray &sessions, const QJsonArray &prompts)
{
    control("POST", QStringLiteral("/test/state"), {{QStringLiteral("sessions"), sessions}, {QStringLiteral("prompts"), prompts}});
}

// An empty type returns every frame except hello and ping. Those two are dropped before the type
// is compared, so asking for "ping" gives an empty array.
QJsonArray LinkService::received(const QString &type)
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

QStringList LinkService::receivedTypes()
{
    QStringList out;
    for (const QJsonValue &v : received())
        out << v.toObject().value(QLatin1String("type")).toString();
    return out;
}

RelayPresenceServer::RelayPresenceServer() : m_ws(QStringLiteral("relay"), QWebSocketServer::NonSecureMode)
{
    // Port 0 lets the system choose a free port, which url() then reports. m_ws never listens
    // itself; it only takes over sockets passed to it in read().
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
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

void RelayPresenceServer::read(QTcpSocket *socket)
{
    // Peeking leaves the request in the socket, as the WebSocket server must read the same
    // handshake again. A head that is still incomplete is looked at afresh on the next readyRead.
    const QByteArray head = socket->peek(64 * 1024);
    if (!head.contains("\r\n\r\n"))
        return;
    const QByteArray line = head.left(head.indexOf("\r\n"));
    // With a target of 0 this branch is skipped and the upgrade request gets the 404 below.
    if (line.startsWith("GET /v1/connect/") && m_target) {
        // From here the WebSocket owns the traffic: read() must not see its frames, nor may the
        // plain handler delete the socket when it disconnects.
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
    // Closes only after the written answer has gone out; the disconnected handler then deletes the
    // socket.
    socket->disconnectFromHost();
}

void RelayPresenceServer::pipe(QWebSocket *client)
{
    ++m_relayed;
    client->setParent(&m_ws);
    auto *upstream = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, client);
    // Holds what the client sends before the upstream is open. Both handlers share it, and it has
    // to outlive this call.
    auto pending = std::make_shared<QStringList>();
    QObject::connect(client, &QWebSocket::textMessageReceived, client, [upstream, pending](const QString &text) {
        if (upstream->state() == QAbstractSocket::ConnectedState)
            upstream->sendTextMessage(text);
        else
            *pending << text;
    });
    QObject::connect(upstream, &QWebSocket::connected, client, [upstream, pending] {
        // The list is emptied as it is sent, in the order the messages came, so none goes out
        // twice.
        for (const QString &text : std::exchange(*pending, {}))
            upstream->sendTextMessage(text);
    });
    QObject::connect(upstream, &QWebSocket::textMessageReceived, client, [client](const QString &text) {
        if (client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(text);
    });
    QObject::connect(client, &QWebSocket::disconnected, client, [upstream] { upstream->close(); });
    QObject::connect(upstream, &QWebSocket::disconnected, client, [client] { client->close(); });
    // Opened after all handlers are in place. The port is read now, so a later relayTo() affects
    // only new connections.
    upstream->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_target)));
}

LinkService::LinkService() : m_standin(m_dir.path()) {}

QJsonObject LinkService::control(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    return m_standin.control(method, path, body).body;
}

} // namespace quorvel::test
