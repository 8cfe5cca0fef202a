/*
 * Gives connection tests their measuring helpers and two loopback servers. The tap pairs each
 * incoming WebSocket with one it opens to the target, and every handler works on the Link they
 * share. The dropping listener only records arrival times, on the same clock monotonicMs() reads.
 */
#include "ConnectionPeers.h"

namespace quorvel::test {

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int openFileDescriptors()
{
    // The System filter is needed because descriptors for sockets and pipes are links to no
    // ordinary file and would otherwise go uncounted.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

WsTap::WsTap(quint16 targetPort) : m_targetPort(targetPort)
{
    m_server = std::make_unique<QWebSocketServer>(QStringLiteral("tap"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which port() reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_server.get(), [this] { accept(); });
}

void WsTap::accept()
{
    while (QWebSocket *client = m_server->nextPendingConnection()) {
        auto link = std::make_unique<Link>();
        // The handlers keep this raw pointer; it stays valid after the move into m_links because
        // the Link itself stays put on the heap.
        Link *l = link.get();
        l->client = client;
        client->setParent(m_server.get());
        l->upstream = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_server.get());
        QObject::connect(client, &QWebSocket::textMessageReceived, m_server.get(), [l](const QString &text) {
            l->fromClient << text;
            // Text arriving before the upstream handshake finishes is queued, or it would be lost.
            if (l->upstream->state() == QAbstractSocket::ConnectedState)
                l->upstream->sendTextMessage(text);
            else
                l->pending << text;
        });
        QObject::connect(l->upstream, &QWebSocket::connected, m_server.get(), [l] {
            for (const QString &text : std::exchange(l->pending, {}))
                l->upstream->sendTextMessage(text);
        });
        QObject::connect(l->upstream, &QWebSocket::textMessageReceived, m_server.get(), [this, l](const QString &text) {
            if (l->client->state() != QAbstractSocket::ConnectedState)
                return;
            // toClient is looked up for each message, so a test can change it mid-connection.
            for (const QString &t : toClient ? toClient(text) : QStringList {text})
                l->client->sendTextMessage(t);
        });
        QObject::connect(client, &QWebSocket::disconnected, m_server.get(), [l] {
            l->clientCloseCode = int(l->client->closeCode());
            l->clientGone = true;
            l->upstream->close();
        });
        QObject::connect(l->upstream, &QWebSocket::disconnected, m_server.get(), [l] {
            if (l->client->state() == QAbstractSocket::ConnectedState)
                l->client->close();
        });
        // The port is read here, so setTarget() affects only later connections.
        l->upstream->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_targetPort)));
        m_links.push_back(std::move(link));
    }
}

DroppingListener::DroppingListener()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            m_accepted.push_back(monotonicMs());
            s->abort();
            s->deleteLater();
        }
    });
}

} // namespace quorvel::test
