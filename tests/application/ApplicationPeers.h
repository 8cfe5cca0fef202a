#pragma once

// Peers of the application state's tests: the stand-in service on ports the test chooses, and a
// loopback HTTP listener that answers every request with one canned answer.

#include "Standin.h"

#include "App/Application.h"
#include "App/Links.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

namespace quorvel::test {

// The stand-in on the ports the test chose, so that it can be stopped and started again where
// the state looks for it; one identity for every run, so a restart is the same service.
class StandinProcess {
public:
    StandinProcess(QString folder, quint16 wsPort, quint16 controlPort) : m_standin(std::move(folder)), m_wsPort(wsPort), m_controlPort(controlPort)
    {
    }

    bool start(const QString &version, const QByteArray &script = QByteArray("{\"daemon\":{\"id\":\"standin-app\",\"name\":\"Desk\"}}"))
    {
        return m_standin.start({script, {QStringLiteral("--version"), version}, m_wsPort, m_controlPort});
    }
    void stop() { m_standin.stop(); }

    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }
    const Standin &standin() const { return m_standin; }

    // POST to the control port; the answer's status, 0 without one.
    int post(const QString &path, const QByteArray &body)
    {
        return m_standin.controlText("POST", path, body).status;
    }

private:
    Standin m_standin;
    quint16 m_wsPort;
    quint16 m_controlPort;
};

// The script of a stand-in that lists these sessions (each {"session": ...}).
inline QJsonObject standinScript(const QJsonArray &sessions)
{
    return {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                    {QStringLiteral("name"), QStringLiteral("Desk")}}},
            {QStringLiteral("sessions"), sessions}};
}

// Starts a stand-in of this version with the script; gives the environment of a state that
// finds it, with its folder in `folder` and consent given, or nothing when it did not start.
inline std::optional<Application::Environment> startStandinFor(const QString &folder, const QString &version, const QJsonObject &script,
                                                            std::unique_ptr<StandinProcess> &service)
{
    service = std::make_unique<StandinProcess>(folder, freePort(), freePort());
    if (!service->start(version, QJsonDocument(script).toJson(QJsonDocument::Compact)))
        return std::nullopt;
    SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
    Application::Environment environment = Application::Environment::standard();
    environment.folder = folder + QStringLiteral("/app");
    environment.daemon.port = service->wsPort();
    environment.daemon.controlPort = service->controlPort();
    environment.underTest = false;
    return environment;
}

// A stand-in of this version serving these scripted sessions, and the application state
// started against it in `folder` with consent given; true once its local link is connected and
// lists every session.
inline bool startStateAgainstStandin(const QString &folder, const QString &version, const QJsonArray &sessions,
                                     std::unique_ptr<StandinProcess> &service, std::unique_ptr<Application> &state)
{
    const auto environment = startStandinFor(folder, version, standinScript(sessions), service);
    if (!environment)
        return false;
    state = std::make_unique<Application>(*environment);
    state->start();
    return QTest::qWaitFor([&] {
        MacLink *link = state->links().localLink();
        return link && link->isConnected() && link->sessions().size() == size_t(sessions.size());
    }, 15000);
}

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
