#include "ApplicationPeers.h"

namespace quorvel::test {

bool StandinProcess::start(const QString &version, const QByteArray &script)
{
    if (!m_standin.start({script, {QStringLiteral("--version"), version}, m_wsPort, m_controlPort}))
        return false;
    // Ports it chose itself are kept, so that starting it again finds it where the window looks.
    m_wsPort = m_standin.wsPort();
    m_controlPort = m_standin.controlPort();
    return true;
}

int StandinProcess::post(const QString &path, const QByteArray &body)
{
    return m_standin.controlText("POST", path, body).status;
}

QJsonObject standinScript(const QJsonArray &sessions)
{
    return {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                    {QStringLiteral("name"), QStringLiteral("Desk")}}},
            {QStringLiteral("sessions"), sessions}};
}

std::optional<Application::Environment> startStandinFor(const QString &folder, const QString &version, const QJsonObject &script,
                                                        std::unique_ptr<StandinProcess> &service)
{
    // The stand-in takes ports of its own and says them: nothing can take them before it listens.
    service = std::make_unique<StandinProcess>(folder, 0, 0);
    if (!service->start(version, QJsonDocument(script).toJson(QJsonDocument::Compact)))
        return std::nullopt;
    // Consent goes into the shared settings store, not the environment, so it stays set after this
    // call.
    SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
    Application::Environment environment = Application::Environment::standard();
    environment.folder = folder + QStringLiteral("/app");
    // Read only after a successful start: before it both ports are still the 0 passed above.
    environment.daemon.port = service->wsPort();
    environment.daemon.controlPort = service->controlPort();
    environment.underTest = false;
    return environment;
}

bool startStateAgainstStandin(const QString &folder, const QString &version, const QJsonArray &sessions,
                              std::unique_ptr<StandinProcess> &service, std::unique_ptr<Application> &state)
{
    const auto environment = startStandinFor(folder, version, standinScript(sessions), service);
    if (!environment)
        return false;
    state = std::make_unique<Application>(*environment);
    state->start();
    // Looks the link up afresh on each pass because it can still be null early on. With an empty
    // session list, being connected is enough.
    return QTest::qWaitFor([&] {
        MacLink *link = state->links().localLink();
        return link && link->isConnected() && link->sessions().size() == size_t(sessions.size());
    }, 15000);
}

CannedHttp::CannedHttp(int status, QByteArray body) : m_status(status), m_body(std::move(body))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffer[socket] += socket->readAll();
                // A request can arrive in pieces, so the text is gathered per socket and nothing
                // is answered before the blank line that ends the headers.
                if (!m_buffer[socket].contains("\r\n\r\n"))
                    return;
                ++m_requests;
                socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                // Closes only after the pending answer has been written out.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace quorvel::test
