// The service's side of its live terminals: which sessions there are, what a shell that exits
// does to its session, and the test hook that cuts terminal output into random frames.

#include "Agent.h"
#include "HttpExchange.h"
#include "StandinService.h"
#include "Terminals.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace quorvel::standin {

void StandinService::makeTerminals()
{
    std::map<QString, QJsonObject> scripts;
    for (const ScriptedSession &s : m_script.sessions)
        if (!s.terminal.isEmpty())
            scripts[s.session.value(QLatin1String("id")).toString()] = s.terminal;
    m_terminals = new Terminals(
        Terminals::Hooks {
            .session = [this](const QString &id) -> const QJsonObject * { Scripted *s = find(id); return s ? &s->session : nullptr; },
            .ended = [this](const QString &id) {
                // A shell that exits leaves its session gone, as the service reports it.
                if (Scripted *s = find(id))
                    setStatus(*s, QStringLiteral("gone"), {}, s->session.value(QLatin1String("lastLine")).toString());
            },
            .screen = [this](const QString &id) {
                Scripted *s = find(id);
                return s ? s->screen : QStringList();
            },
            .offered = [this] { return daemonInfo().value(QLatin1String("term")).toInt() == 1; },
            .agentScreen = [this](const QString &id) { return m_agents ? m_agents->terminalBytes(id) : QByteArray(); },
            .typed = [this](const QString &id, const QByteArray &bytes) {
                // Ctrl-C or Escape in the agent's terminal stops its turn, as the key frames do.
                if (m_agents && m_agents->typed(id, bytes))
                    if (Scripted *s = find(id))
                        stopTurn(*s);
            },
            .resized = [this](const QString &id, int cols, int rows) {
                if (m_agents)
                    m_agents->resize(id, cols, rows);
            },
        },
        std::move(scripts), m_options.stateDir, this);
}

bool StandinService::handleTerminal(Client &client, const QString &type, const QJsonObject &frame)
{
    QWebSocket *socket = client.socket;
    // Output comes later too: the client is looked up again for every frame.
    const Terminals::Send send = [this, socket](const QJsonObject &f) {
        const auto it = m_clients.find(socket);
        if (it != m_clients.end() && it->second.welcomed)
            this->send(it->second, f);
    };
    return m_terminals->answer(socket, send, type, frame);
}

HttpResponse StandinService::terminalHook(const HttpRequest &request)
{
    if (request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonValue cut = body.value(QLatin1String("cut"));
        m_terminals->setCut(cut.isDouble() ? std::optional(quint32(cut.toInteger())) : std::nullopt);
    }
    return {200, QJsonDocument(QJsonObject {{QStringLiteral("sentBytes"), m_terminals->sentBytes()}}).toJson(QJsonDocument::Compact)};
}

} // namespace quorvel::standin
