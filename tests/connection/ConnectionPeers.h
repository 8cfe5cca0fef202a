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
#include <functional>
#include <memory>
#include <vector>

namespace quorvel::test {

qint64 monotonicMs();

int openFileDescriptors();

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

    explicit WsTap(quint16 targetPort);

    quint16 port() const { return m_server->serverPort(); }
    const std::vector<std::unique_ptr<Link>> &links() const { return m_links; }
    void setTarget(quint16 port) { m_targetPort = port; }

    // When set, each text from the target goes through it, and what it answers is sent to the
    // application at once, in order: an empty answer holds the text back, a longer one adds
    // texts of its own.
    std::function<QStringList(const QString &fromTarget)> toClient;

private:
    void accept();

    quint16 m_targetPort;
    std::unique_ptr<QWebSocketServer> m_server;
    std::vector<std::unique_ptr<Link>> m_links;
};

// Accepts every TCP connection, notes when it came, and drops it at once: each attempt on this
// port fails quickly, the way a port without a service does, but visibly.
class DroppingListener {
public:
    DroppingListener();
    quint16 port() const { return m_server.serverPort(); }
    const std::vector<qint64> &acceptedAt() const { return m_accepted; }

private:
    QTcpServer m_server;
    std::vector<qint64> m_accepted;
};

} // namespace quorvel::test
