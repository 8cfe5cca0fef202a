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
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

namespace quorvel::test {

// The stand-in on the ports the test chose, or on ports it chooses itself (0) and keeps, so that
// it can be stopped and started again where the state looks for it; one identity for every run,
// so a restart is the same service.
class StandinProcess {
public:
    StandinProcess(QString folder, quint16 wsPort, quint16 controlPort) : m_standin(std::move(folder)), m_wsPort(wsPort), m_controlPort(controlPort)
    {
    }

    bool start(const QString &version, const QByteArray &script = QByteArray("{\"daemon\":{\"id\":\"standin-app\",\"name\":\"Desk\"}}"));
    void stop() { m_standin.stop(); }

    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }
    const Standin &standin() const { return m_standin; }

    // POST to the control port; the answer's status, 0 without one.
    int post(const QString &path, const QByteArray &body);

private:
    Standin m_standin;
    quint16 m_wsPort;
    quint16 m_controlPort;
};

// The script of a stand-in that lists these sessions (each {"session": ...}).
QJsonObject standinScript(const QJsonArray &sessions);

// Starts a stand-in of this version with the script; gives the environment of a state that
// finds it, with its folder in `folder` and consent given, or nothing when it did not start.
std::optional<Application::Environment> startStandinFor(const QString &folder, const QString &version, const QJsonObject &script,
                                                       std::unique_ptr<StandinProcess> &service);

// A stand-in of this version serving these scripted sessions, and the application state
// started against it in `folder` with consent given; true once its local link is connected and
// lists every session.
bool startStateAgainstStandin(const QString &folder, const QString &version, const QJsonArray &sessions,
                              std::unique_ptr<StandinProcess> &service, std::unique_ptr<Application> &state);

// Answers every HTTP request with the same status and body, and counts the requests.
class CannedHttp : public QObject {
public:
    CannedHttp(int status, QByteArray body);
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
