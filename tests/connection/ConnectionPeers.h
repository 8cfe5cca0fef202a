#pragma once

// Real peers for the connection tests: the stand-in service (Standin.h), a recording WebSocket
// tap in front of it, and a TCP listener that notes every connection and drops it.

#include "Connection/Crypto.h"
#include "Standin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <memory>
#include <vector>

namespace quorvel::test {

inline qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline int openFileDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A WebSocket tap: accepts the application's socket, opens one to the target and passes text
// messages both ways, noting what the application wrote and how it closed.
class WsTap {
public:
    struct Link {
        QWebSocket *client = nullptr;
        QWebSocket *upstream = nullptr;
        QStringList fromClient;
        QStringList pending;
        int clientCloseCode = -1;
        bool clientGone = false;
    };

    explicit WsTap(quint16 targetPort) : m_targetPort(targetPort)
    {
        m_server = std::make_unique<QWebSocketServer>(QStringLiteral("tap"), QWebSocketServer::NonSecureMode);
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_server.get(), [this] { accept(); });
    }

    quint16 port() const { return m_server->serverPort(); }
    const std::vector<std::unique_ptr<Link>> &links() const { return m_links; }
    void setTarget(quint16 port) { m_targetPort = port; }

private:
    void accept()
    {
        while (QWebSocket *client = m_server->nextPendingConnection()) {
            auto link = std::make_unique<Link>();
            Link *l = link.get();
            l->client = client;
            client->setParent(m_server.get());
            l->upstream = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_server.get());
            QObject::connect(client, &QWebSocket::textMessageReceived, m_server.get(), [l](const QString &text) {
                l->fromClient << text;
                if (l->upstream->state() == QAbstractSocket::ConnectedState)
                    l->upstream->sendTextMessage(text);
                else
                    l->pending << text;
            });
            QObject::connect(l->upstream, &QWebSocket::connected, m_server.get(), [l] {
                for (const QString &text : std::exchange(l->pending, {}))
                    l->upstream->sendTextMessage(text);
            });
            QObject::connect(l->upstream, &QWebSocket::textMessageReceived, m_server.get(), [l](const QString &text) {
                if (l->client->state() == QAbstractSocket::ConnectedState)
                    l->client->sendTextMessage(text);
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
            l->upstream->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_targetPort)));
            m_links.push_back(std::move(link));
        }
    }

    quint16 m_targetPort;
    std::unique_ptr<QWebSocketServer> m_server;
    std::vector<std::unique_ptr<Link>> m_links;
};

// Accepts every TCP connection, notes when it came, and drops it at once: each attempt on this
// port fails quickly, the way a port without a service does, but visibly.
class DroppingListener {
public:
    DroppingListener()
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
    quint16 port() const { return m_server.serverPort(); }
    const std::vector<qint64> &acceptedAt() const { return m_accepted; }

private:
    QTcpServer m_server;
    std::vector<qint64> m_accepted;
};

} // namespace quorvel::test
