// Control endpoints that the link tests drive the stand-in with. They only exist on the
// control port, which listens on loopback like everything else here.
//
//   POST /test/push    {"frames":[...]}              sends each frame to every welcomed client; a
//                                                    string is the base64 of a text's own bytes,
//                                                    sealed as they are, UTF-8 or not
//   GET  /test/received                              {"frames":[...]} every frame clients sent
//   POST /test/forget                                forgets the frames noted so far
//   POST /test/quiet   {"types":["input",...]}       notes those requests but answers none
//   POST /test/hold    {"types":["pair",...]}        does what those requests ask at once but keeps
//                                                    back what it sends their client until a later
//                                                    /test/hold sends it: {"released": n}
//   POST /test/drop                                  closes every client's socket
//   POST /test/state   {"sessions":[...],"prompts":[...],"activity":{"<id>":[...]}}
//                                                    replaces the sessions, open prompts and
//                                                    the activity a subscription is sent
//   POST /test/version {"version":"0.1.10"}          the version reported from now on
//   /test/publish, /test/highlights                  share links and pictures (Publishing.h)
//   POST /test/plan                                  a session's planning and writing (Plans.h)
//   POST /test/launcher {"conversations":[...],...}  replaces the launcher's script keys given
//                                                    (Launcher.h), e.g. the agents' set-up
//   POST /test/relay   {"refuse":503}                the relay refuses every upgrade so (0: none)
//   POST /test/pause   {"seconds":60,"strike":true}  pairing paused from now, with a strike or none
//   POST /test/term    {"cut":7}                     terminal output cut into random frames (Terminals.h)
//   /test/refuse, /test/screen, /test/talk-fail      refused requests, set screens, failed requests (TalkTools.cpp)
//   /test/flood                                      frames as fast as a client's socket takes them (Flood.h)

#include "HttpExchange.h"
#include "Plans.h"
#include "Publishing.h"
#include "Comments.h"
#include "Flood.h"
#include "StandinService.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <utility>

namespace quorvel::standin {

namespace {

HttpResponse answer(const QJsonObject &object, int status = 200)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

HttpResponse StandinService::testHook(const HttpRequest &request)
{
    const QString &path = request.path;
    const bool post = request.method == "POST";
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (auto answered = m_publishing->testHook(request))
        return *answered;
    if (auto answered = onboardingHook(request))
        return *answered;
    if (auto answered = talkHook(request))
        return *answered;
    if (auto answered = m_plans->testHook(request))
        return *answered;
    if (auto answered = m_comments->testHook(request))
        return *answered;

    if (path == QLatin1String("/test/term"))
        return terminalHook(request);
    if (path == QLatin1String("/test/flood"))
        return floodHook(request);
    if (path == QLatin1String("/test/relay") && post)
        return relayHook(body);
    if (path == QLatin1String("/test/pause") && post)
        return pauseHook(body);
    if (path == QLatin1String("/test/received") && request.method == "GET")
        return answer(QJsonObject {{QStringLiteral("frames"), m_received}});
    if (path == QLatin1String("/test/forget") && post) {
        m_received = QJsonArray();
        return answer({});
    }
    if (path == QLatin1String("/test/quiet") && post) {
        m_quiet.clear();
        for (const QJsonValue &t : body.value(QLatin1String("types")).toArray())
            m_quiet.insert(t.toString());
        return answer({});
    }
    if (path == QLatin1String("/test/hold") && post) {
        m_held.clear();
        for (const QJsonValue &t : body.value(QLatin1String("types")).toArray())
            m_held.insert(t.toString());
        int released = 0;
        for (auto &[socket, frame] : std::exchange(m_heldAnswers, {})) {
            const auto it = m_clients.find(socket);
            if (it == m_clients.end())
                continue; // that client has gone
            send(it->second, frame);
            ++released;
        }
        return answer({{QStringLiteral("released"), released}});
    }
    if (path == QLatin1String("/test/push") && post) {
        const QJsonArray frames = body.value(QLatin1String("frames")).toArray();
        int clients = 0;
        for (auto &[socket, client] : m_clients) {
            if (!client.welcomed)
                continue;
            ++clients;
            for (const QJsonValue &f : frames) {
                if (f.isString())
                    sendText(client, QByteArray::fromBase64(f.toString().toLatin1()));
                else
                    send(client, f.toObject());
            }
        }
        return answer({{QStringLiteral("clients"), clients}});
    }
    if (path == QLatin1String("/test/launcher") && post) {
        m_launcher->change(body);
        return answer({});
    }
    if (path == QLatin1String("/test/drop") && post) {
        QList<QWebSocket *> sockets;
        for (auto &[socket, client] : m_clients)
            sockets << socket;
        for (QWebSocket *socket : sockets)
            socket->abort();
        return answer({{QStringLiteral("dropped"), int(sockets.size())}});
    }
    if (path == QLatin1String("/test/state") && post) {
        for (auto &s : m_sessions)
            if (s->growTimer)
                s->growTimer->deleteLater();
        m_sessions.clear();
        for (const QJsonValue &v : body.value(QLatin1String("sessions")).toArray()) {
            auto s = std::make_unique<Scripted>();
            s->session = v.toObject();
            m_sessions.push_back(std::move(s));
        }
        const QJsonObject activity = body.value(QLatin1String("activity")).toObject();
        for (auto it = activity.begin(); it != activity.end(); ++it)
            if (Scripted *s = find(it.key()))
                s->activity = it.value().toArray();
        for (const QJsonValue &v : body.value(QLatin1String("prompts")).toArray()) {
            const QJsonObject prompt = v.toObject();
            if (Scripted *s = find(prompt.value(QLatin1String("sessionId")).toString()))
                s->prompts.append(prompt);
        }
        return answer({{QStringLiteral("sessions"), int(m_sessions.size())}});
    }
    if (path == QLatin1String("/test/version") && post) {
        const QJsonValue version = body.value(QLatin1String("version"));
        if (!version.isString())
            return answer({{QStringLiteral("error"), QStringLiteral("bad_version")}}, 400);
        m_options.version = version.toString();
        return answer({{QStringLiteral("version"), m_options.version}});
    }
    return answer({{QStringLiteral("error"), QStringLiteral("not_found")}}, 404);
}

} // namespace quorvel::standin
