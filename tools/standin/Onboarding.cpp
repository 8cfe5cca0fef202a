// The walk-through's part of the control port: POST /update/install and /update/restart, and
// its hooks:
//
//   POST /test/relaylink {"state":"online"}   the relay link's state in GET /status from now on
//                                             (what `quorvel relay on|off` sets: "online", "off")
//   POST /test/agents    {"status":404}       GET /agents answers with that status (200: the list)
//   POST /test/release   {"latest":"0.3.0","method":"brew","installMs":300}
//                                             a newer release of the tool: /update/install puts
//                                             it on disk after installMs, an accepted
//                                             /update/restart runs it ({} takes it back)

#include "HttpExchange.h"
#include "StandinService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

namespace quorvel::standin {

std::optional<HttpResponse> StandinService::onboardingHook(const HttpRequest &request)
{
    if (request.method != "POST")
        return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == QLatin1String("/test/relaylink")) {
        const QString state = body.value(QLatin1String("state")).toString();
        if (state.isEmpty())
            return HttpResponse {400, "{\"error\":\"no_state\"}"};
        m_relayLinkState = state;
        return HttpResponse {200, "{}"};
    }
    if (request.path == QLatin1String("/test/agents")) {
        m_agentsStatus = body.value(QLatin1String("status")).toInt(200);
        return HttpResponse {200, "{}"};
    }
    if (request.path == QLatin1String("/test/release")) {
        if (!body.value(QLatin1String("latest")).isString()) {
            m_release.reset();
            return HttpResponse {200, "{}"};
        }
        Release release;
        release.latest = body.value(QLatin1String("latest")).toString();
        if (body.value(QLatin1String("method")).isString())
            release.method = body.value(QLatin1String("method")).toString();
        release.installMs = body.value(QLatin1String("installMs")).toInt(300);
        m_release = release;
        return HttpResponse {200, "{}"};
    }
    return std::nullopt;
}

// POST /update/install and /update/restart, beside the release hook that sets them up.
std::optional<HttpResponse> StandinService::updateControl(const HttpRequest &request)
{
    const QString &path = request.path;
    if (path == QLatin1String("/update/install") && request.method == "POST") {
        m_installState = QStringLiteral("installing");
        QTimer::singleShot(m_release ? m_release->installMs : 2000, this, [this] {
            m_installState.clear();
            if (m_release)
                m_release->installed = m_release->latest;
        });
        return HttpResponse {200, "{}"};
    }
    if (path == QLatin1String("/update/restart") && request.method == "POST") {
        const bool force = QJsonDocument::fromJson(request.body).object().value(QLatin1String("force")).toBool();
        bool busy = false;
        for (const auto &s : m_sessions)
            busy = busy || s->session.value(QLatin1String("status")).toString() == QLatin1String("working");
        if (!m_options.restarts)
            return HttpResponse {409, "{\"error\":\"cannot_restart\",\"message\":\"The service was started by hand.\"}"};
        if (busy && !force)
            return HttpResponse {409, "{\"error\":\"busy\"}"};
        // A restart drops every client; they reconnect by themselves, to the release on disk.
        QTimer::singleShot(100, this, [this] {
            if (m_release && m_release->installed)
                m_options.version = *m_release->installed;
            QList<QWebSocket *> sockets;
            for (auto &[socket, client] : m_clients)
                sockets << socket;
            for (QWebSocket *socket : sockets)
                socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        });
        return HttpResponse {200, "{}"};
    }
    return std::nullopt;
}

} // namespace quorvel::standin
