#pragma once

// Peers of the application state's tests: the stand-in service run as a child process on
// ports the test chooses (so that it can be stopped and started again where the state looks
// for it), and a loopback HTTP listener that answers every request with one canned answer.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace quorvel::test {

// A port nothing listens on right now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class StandinProcess {
public:
    StandinProcess(QString folder, quint16 wsPort, quint16 controlPort)
        : m_folder(std::move(folder)), m_wsPort(wsPort), m_controlPort(controlPort)
    {
    }
    ~StandinProcess() { stop(); }

    bool start(const QString &version, const QByteArray &script = QByteArray("{\"daemon\":{\"id\":\"standin-app\",\"name\":\"Desk\"}}"))
    {
        stop();
        QFile file(m_folder + QStringLiteral("/script.json"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(script);
        file.close();
        m_process = std::make_unique<QProcess>();
        m_process->setReadChannel(QProcess::StandardOutput);
        // One identity for every run of this test, so a restart is the same service.
        const QStringList args {QStringLiteral("--ws-port"), QString::number(m_wsPort), QStringLiteral("--control-port"),
                                QString::number(m_controlPort), QStringLiteral("--script"), file.fileName(),
                                QStringLiteral("--key-file"), m_folder + QStringLiteral("/identity.key"),
                                QStringLiteral("--state-dir"), m_folder + QStringLiteral("/state"),
                                QStringLiteral("--version"), version};
        m_process->start(QString::fromLocal8Bit(qgetenv("QUORVEL_STANDIN")), args);
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process->canReadLine() && clock.elapsed() < 5000 && m_process->state() == QProcess::Running)
            m_process->waitForReadyRead(100);
        return m_process->canReadLine();
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->kill(); // this one child, by its process id
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }

    // POST to the control port; the answer's status, 0 without one.
    int post(const QString &path, const QByteArray &body)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_controlPort).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

private:
    QString m_folder;
    quint16 m_wsPort;
    quint16 m_controlPort;
    std::unique_ptr<QProcess> m_process;
};

// Answers every HTTP request with the same status and body, and counts the requests.
class CannedHttp : public QObject {
public:
    CannedHttp(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_buffer[socket] += socket->readAll();
                    if (!m_buffer[socket].contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    int m_requests = 0;
    std::map<QTcpSocket *, QByteArray> m_buffer;
};

} // namespace quorvel::test
