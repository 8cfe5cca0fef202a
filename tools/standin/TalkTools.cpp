// What the spoken assistant's tools ask of the service beyond the sessions themselves:
// attachments for a prompt (answered with where they would be kept), prompts refused on
// request, and screens that tests set (the folder-trust question, the agent's input box).
//
//   POST /test/refuse {"types":["input"],"message":"..."}  answers those requests with an
//                                                          error about them, carrying their id
//   POST /test/talk-fail {"message":"..."}          the next typed request fails with that entry
//   POST /test/screen {"sessionId":"qv-x","lines":[...]}   the session's screen from now on, or
//                                                          from its creation when it does not
//                                                          exist yet; sent to its subscribers

#include "HttpExchange.h"
#include "StandinService.h"
#include "Terminals.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::standin {

bool StandinService::refuseOnRequest(Client &client, const QString &type, const QJsonObject &frame)
{
    if (!m_refused.contains(type))
        return false;
    sendError(client, "bad_request", m_refusal, type, frame.value(QLatin1String("id")).toString());
    return true;
}

bool StandinService::handleTalkTools(Client &client, const QString &type, const QJsonObject &frame)
{
    if (type != QLatin1String("attachment"))
        return false;
    const QString id = frame.value(QLatin1String("id")).toString();
    const QString sessionId = frame.value(QLatin1String("sessionId")).toString();
    if (!find(sessionId)) {
        sendError(client, "unknown_session", QStringLiteral("There is no session %1.").arg(sessionId), type, id);
        return true;
    }
    // Only the file's own name is used, so a name cannot climb out of the attachments folder.
    QString name = frame.value(QLatin1String("name")).toString().section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        name = QStringLiteral("attachment");
    const QByteArray data = QByteArray::fromBase64(frame.value(QLatin1String("data")).toString().toLatin1());
    const QString home = m_options.foldersHome.isEmpty() ? QStringLiteral("/home/standin") : m_options.foldersHome;
    send(client, QJsonObject {{QStringLiteral("type"), QStringLiteral("attachment.saved")}, {QStringLiteral("id"), id},
                     {QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("path"), home + QStringLiteral("/.quorvel/attachments/") + sessionId + QLatin1Char('/') + name},
                     {QStringLiteral("bytes"), double(data.size())}});
    return true;
}

void StandinService::giveScreen(Scripted &s)
{
    const QString id = s.session.value(QLatin1String("id")).toString();
    const auto it = m_screensToCome.find(id);
    if (it == m_screensToCome.end())
        return;
    const QStringList lines = it.value();
    m_screensToCome.erase(it);
    showScreen(s, lines);
}

void StandinService::showScreen(Scripted &s, const QStringList &lines)
{
    const QString id = s.session.value(QLatin1String("id")).toString();
    s.screen = lines;
    const QJsonArray shown = QJsonArray::fromStringList(s.screen);
    QJsonObject screen {{QStringLiteral("type"), QStringLiteral("screen")}, {QStringLiteral("sessionId"), id},
                        {QStringLiteral("seq"), ++s.screenSeq}, {QStringLiteral("cols"), 80}, {QStringLiteral("rows"), 24},
                        {QStringLiteral("lines"), shown},
                        {QStringLiteral("cursor"), QJsonObject {{QStringLiteral("row"), int(shown.size()) - 1}, {QStringLiteral("col"), 0}}}};
    // A session with scripted history keeps its numbering: the new screen replaces the old one.
    if (const auto numbering = m_terminals->screenNumbering(id)) {
        screen.insert(QLatin1String("start"), numbering->first);
        screen.insert(QLatin1String("epoch"), numbering->second);
    }
    sendToSubscribers(id, screen);
}

std::optional<HttpResponse> StandinService::talkHook(const HttpRequest &request)
{
    if (request.method != "POST")
        return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == QLatin1String("/test/refuse")) {
        m_refused.clear();
        for (const QJsonValue &t : body.value(QLatin1String("types")).toArray())
            m_refused.insert(t.toString());
        m_refusal = body.value(QLatin1String("message")).toString(QStringLiteral("The service refused that."));
        return HttpResponse {200, "{}"};
    }
    if (request.path == QLatin1String("/test/talk-fail")) {
        m_talkFailure = body.value(QLatin1String("message")).toString();
        return HttpResponse {200, "{}"};
    }
    if (request.path == QLatin1String("/test/screen")) {
        const QString id = body.value(QLatin1String("sessionId")).toString();
        QStringList lines;
        for (const QJsonValue &l : body.value(QLatin1String("lines")).toArray())
            lines << l.toString();
        m_screensToCome.insert(id, lines);
        if (Scripted *s = find(id))
            giveScreen(*s);
        return HttpResponse {200, "{}"};
    }
    return std::nullopt;
}

} // namespace quorvel::standin
