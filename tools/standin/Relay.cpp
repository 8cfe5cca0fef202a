// The stand-in's relay and its pairing hooks. The relay: the relay's connect path "/v1/connect/<id>" on a port of its own
// (--relay-port). An upgrade whose bearer token is the access token of the current code's
// secret (pairing) or of a paired token (later connections) is carried to the service as if
// it had come to "/ws"; any other is refused with 401. A test can make it refuse every
// upgrade with a status of its choice (POST /test/relay {"refuse":503}; 0 accepts again).

#include "HttpExchange.h"
#include "StandinService.h"

#include "Connection/Crypto.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>

namespace quorvel::standin {

namespace {

constexpr char kAccessLabel[] = "quorvel-relay-access-v1";
constexpr char kConnectPrefix[] = "/v1/connect/";
constexpr qsizetype kMaxRelayHead = 16 * 1024;

QString accessToken(const QByteArray &secret)
{
    return QString::fromLatin1(crypto::hmacSha256(secret, QByteArrayView(kAccessLabel, qsizetype(sizeof kAccessLabel - 1))).toHex());
}

} // namespace

QString StandinService::relayId() const { return daemonId() + QStringLiteral("-relay"); }

QString StandinService::relayUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(relayPort()); }

quint16 StandinService::relayPort() const { return m_relayListener ? m_relayListener->serverPort() : 0; }

bool StandinService::listenRelay(QString *error)
{
    if (!m_options.relayPort)
        return true;
    m_relayListener = new QTcpServer(this);
    connect(m_relayListener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_relayListener->nextPendingConnection()) {
            socket->setParent(this);
            routeRelayRequest(socket);
        }
    });
    const quint16 port = *m_options.relayPort;
    if (!m_relayListener->listen(QHostAddress::LocalHost, port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_relayListener->errorString());
        return false;
    }
    return true;
}

bool StandinService::relayAccepts(const QString &bearer) const
{
    if (m_code && bearer == accessToken(m_code->secret))
        return true;
    for (auto it = m_pairedTokens.begin(); it != m_pairedTokens.end(); ++it)
        if (bearer == accessToken(it.key().toUtf8()))
            return true;
    return false;
}

void StandinService::routeRelayRequest(QTcpSocket *socket)
{
    peekRequestHead(socket, this, kMaxRelayHead, [this, socket](const std::optional<HttpRequest> &request, qsizetype headLength) {
        const bool upgrade = request && request->header("upgrade").toLower() == "websocket"
            && request->path == QLatin1String(kConnectPrefix) + relayId();
        const QByteArray authorization = request ? request->header("authorization") : QByteArray();
        const QString bearer = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
        int status = 0;
        if (!request)
            status = 400;
        else if (!upgrade)
            status = 404;
        else if (m_relayRefusal)
            status = m_relayRefusal;
        else if (!relayAccepts(bearer))
            status = 401;
        if (status) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->read(headLength);
            writeResponse(socket, {status, "{\"error\":\"refused\"}"});
            return;
        }
        m_wsServer->handleConnection(socket);
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    });
}

HttpResponse StandinService::relayHook(const QJsonObject &body)
{
    m_relayRefusal = body.value(QLatin1String("refuse")).toInt();
    return {200, "{}"};
}

HttpResponse StandinService::pauseHook(const QJsonObject &body)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_pausedUntilMs = now + qint64(body.value(QLatin1String("seconds")).toDouble() * 1000);
    if (m_code)
        m_code->state = QStringLiteral("paused");
    if (body.value(QLatin1String("strike")).toBool()) {
        ++m_strikes;
        m_lastStrike = QJsonObject { { QStringLiteral("strike"), m_strikes }, { QStringLiteral("at"), double(now) },
                                     { QStringLiteral("pausedUntil"), double(m_pausedUntilMs) }, { QStringLiteral("route"), QStringLiteral("relay") },
                                     { QStringLiteral("tries"), 5 } };
    } else {
        m_lastStrike = QJsonObject();
    }
    return {200, "{}"};
}

} // namespace quorvel::standin
