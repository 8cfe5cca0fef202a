#pragma once

// Real peers for the connection tests: the stand-in service as a child process, a recording
// WebSocket tap in front of it, and a TCP listener that notes every connection and drops it.

#include "Connection/Crypto.h"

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

// One run of quorvel-standin. Stopping it kills that one process by its id and waits for it.
class Standin {
public:
    struct Setup {
        QByteArray script = "{}";
        QStringList extraArgs;
        quint16 wsPort = 0;
    };

    explicit Standin(QString folder) : m_folder(std::move(folder))
    {
        m_privateKey = crypto::x25519GeneratePrivateKey();
        m_publicKey = *crypto::x25519PublicKey(m_privateKey);
        QFile key(keyPath());
        if (key.open(QIODevice::WriteOnly))
            key.write(m_privateKey.toBase64() + '\n');
    }
    ~Standin() { stop(); }

    bool start(const Setup &setup)
    {
        stop();
        QFile script(m_folder + QStringLiteral("/script.json"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(setup.script);
        script.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setReadChannel(QProcess::StandardOutput);
        QStringList args { QStringLiteral("--ws-port"), QString::number(setup.wsPort), QStringLiteral("--control-port"), QStringLiteral("0"),
                           QStringLiteral("--script"), script.fileName(), QStringLiteral("--key-file"), keyPath(),
                           QStringLiteral("--state-dir"), m_folder + QStringLiteral("/state") };
        args << setup.extraArgs;
        m_process->start(QString::fromLocal8Bit(qgetenv("QUORVEL_STANDIN")), args);
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process->canReadLine() && clock.elapsed() < 5000 && m_process->state() == QProcess::Running)
            m_process->waitForReadyRead(100);
        const QJsonObject ports = QJsonDocument::fromJson(m_process->readLine()).object();
        m_wsPort = quint16(ports.value(QLatin1String("wsPort")).toInt());
        m_controlPort = quint16(ports.value(QLatin1String("controlPort")).toInt());
        return m_wsPort != 0;
    }

    // SIGKILL: the service vanishes mid-whatever, as a crash or power loss would leave it.
    void kill()
    {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    void stop() { kill(); }

    QString errors() const { return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString(); }
    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }
    QString keyPath() const { return m_folder + QStringLiteral("/identity.key"); }
    QString publicKeyBase64() const { return QString::fromLatin1(m_publicKey.toBase64()); }
    const QByteArray &publicKey() const { return m_publicKey; }

private:
    QString m_folder;
    QByteArray m_privateKey;
    QByteArray m_publicKey;
    std::unique_ptr<QProcess> m_process;
    quint16 m_wsPort = 0;
    quint16 m_controlPort = 0;
};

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
