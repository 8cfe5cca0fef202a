// The walk-through's hooks on the control port:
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

} // namespace quorvel::standin
