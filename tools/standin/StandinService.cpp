/*
 * Runs a scripted service on local ports: one for WebSocket clients and a health check, one for
 * control requests, and the share port and an optional relay. The constructor copies the script's
 * sessions and ties the helpers together with callbacks; listen() then opens the ports. A client's
 * message passes from onText(), which opens sealed text, through handleFrame() and answerFrame()
 * to handleRequest(), and answers leave through send(), which can hold them back. Changed sessions
 * are broadcast to welcomed clients, new activity goes to subscribers. Delayed work keeps a
 * session's id, not its pointer, because the session may be removed meanwhile.
 */
#include "StandinService.h"
#include "Agent.h"
#include "Terminals.h"

#include "Changes.h"
#include "HttpExchange.h"
#include "Plans.h"
#include "Canvas.h"
#include "Publishing.h"
#include "Comments.h"

#include "Connection/Crypto.h"
#include "Protocol/WireCoding.h"

#include <QCryptographicHash>

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace quorvel::standin {

namespace {

// Lower-case ASCII letters and digits, runs of anything else as one "-", at most 40 long.
QString slugOf(const QString &name)
{
    QString out;
    // Set by a run of other characters; the "-" is written only when the next kept character
    // arrives. So "  My  App!" becomes "my-app", with no "-" at either end.
    bool gap = false;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (gap && !out.isEmpty())
                out += u'-';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    out.truncate(40); // a "-" the cut leaves stays, as the app predicts
    // A name without one usable character still needs an id. Two such names both become "session",
    // and session.create refuses the second while the first is there.
    return out.isEmpty() ? QStringLiteral("session") : out;
}


// Counted over all clients together; a right code or the start of a pause sets the count back to
// 0.
constexpr int kWrongCodesBeforePause = 5;
constexpr qint64 kPauseMs = 60 * 1000;
// mintCode() adds this to the present time; handlePair() and the control port both compare with
// the result.
constexpr qint64 kCodeLifetimeMs = 120 * 1000;
// During this time the session stays "working", so an interrupt can still arrive before the
// pretended reply.
constexpr int kReplyDelayMs = 1200;
constexpr quint64 kMaxIncomingMessage = 4 * 1024 * 1024;
// Compared with the summed lengths of the entries' "text" as QString counts them, in UTF-16 units;
// the other members of an entry are not counted.
constexpr qsizetype kMaxHistoryChars = 1024 * 1024;

QString nowText() { return wire::formatDate(QDateTime::currentDateTimeUtc()); }
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// This alphabet has no "+" or "/" and the "=" padding is dropped, so the result can stand in a
// link's query as it is.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Used for a session's "lastLine", which is meant as one short line: a longer one is cut at 200
// characters.
QString firstLine(const QString &text)
{
    QString line = text.section(QLatin1Char('\n'), 0, 0);
    if (line.size() > 200)
        line = line.left(200);
    return line;
}

QString agentReply(const QString &agent, const QString &text)
{
    if (agent == QLatin1String("shell"))
        return QStringLiteral("$ %1\n(stand-in shell: nothing was run)").arg(text);
    return QStringLiteral("I am the stand-in service, so I only pretend to work on this: %1").arg(firstLine(text));
}

} // namespace

// The hooks below capture this and look things up when they are called, not now. That is why the
// terminals' hooks may mention m_agents, which is made after them. m_script is kept after the
// sessions are copied, since terminals, plan files, canvases and tokens are still read from it.
StandinService::StandinService(Options options, Script script, Identity identity, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_script(std::move(script)), m_identity(std::move(identity))
{
    // The script's own order comes first; groups that only a session names are added behind it, in
    // the order of the sessions.
    m_groups = m_script.groups;
    // An empty option means the user's home folder. session.create uses the same fallback when it
    // expands "~", and the two must agree.
    m_launcher = std::make_unique<Launcher>(m_options.foldersHome.isEmpty() ? QDir::homePath() : m_options.foldersHome, m_script.launcher);
    for (const ScriptedSession &s : m_script.sessions) {
        // Held by pointer, so a Scripted stays at its address when m_sessions grows and a pointer
        // from find() outlives an append.
        auto scripted = std::make_unique<Scripted>();
        scripted->session = s.session;
        scripted->activity = s.activity;
        scripted->prompts = s.prompts;
        scripted->screen = s.screen;
        scripted->growEntries = s.growEntries;
        // The timer remembers the id rather than the object: after a session.kill grow() finds no
        // session and returns.
        if (s.growEveryMs > 0) {
            scripted->growTimer = new QTimer(this);
            scripted->growTimer->setInterval(s.growEveryMs);
            const QString id = s.session.value(QLatin1String("id")).toString();
            connect(scripted->growTimer, &QTimer::timeout, this, [this, id] { grow(id); });
            scripted->growTimer->start();
        }
        const QString group = s.session.value(QLatin1String("group")).toString();
        if (!group.isEmpty() && !m_groups.contains(group))
            m_groups << group;
        m_sessions.push_back(std::move(scripted));
    }
    // Reads tokens issued in earlier runs, so clients paired then can say hello without pairing
    // again.
    loadTokens();
    std::map<QString, QString> planFiles;
    for (const ScriptedSession &s : m_script.sessions)
        if (!s.planFile.isEmpty())
            planFiles[s.session.value(QLatin1String("id")).toString()] = s.planFile;
    // One client's frames and refusals, by its socket, for the plan files and the canvases.
    const auto sendTo = [this](const void *key, const QJsonObject &frame) {
        // The key is the socket's address and is only compared, so a key whose client has left
        // does no harm: the loop finds no match and false tells the caller that nothing was sent.
        for (auto &[socket, client] : m_clients)
            if (socket == key && client.welcomed) {
                send(client, frame);
                return true;
            }
        return false;
    };
    const auto refuseTo = [this](const void *key, const char *code, const QString &message, const QString &ref, const QString &id) {
        for (auto &[socket, client] : m_clients)
            if (socket == key)
                sendError(client, code, message, ref, id);
    };
    m_plans = new Plans(
        Plans::Hooks {
            .session = [this](const QString &id) -> QJsonObject * { Scripted *s = find(id); return s ? &s->session : nullptr; },
            .updated = [this](const QString &id) {
                if (Scripted *s = find(id))
                    broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
            },
            .send = sendTo,
            .refuse = refuseTo,
        },
        planFiles, this);
    // A plan file on disk is also what publishing that session's plan shows.
    for (const auto &[id, path] : planFiles)
        if (!m_script.plans.contains(id)) {
            // The added plans must be in m_script.plans before Publishing is constructed with it
            // further down. The title is the session's name, or the id if there is no such
            // session, and the text is empty when the plan file gives none.
            Scripted *s = find(id);
            m_script.plans.insert(id, QJsonObject { { QStringLiteral("title"), s ? s->session.value(QLatin1String("name")).toString() : id },
                                                    { QStringLiteral("text"), m_plans->text(id).value_or(QString()) },
                                                    { QStringLiteral("file"), QFileInfo(path).fileName() },
                                                    { QStringLiteral("folder"), QFileInfo(path).absolutePath() } });
        }
    std::map<QString, QString> canvasFolders;
    for (auto it = m_script.canvasFolders.begin(); it != m_script.canvasFolders.end(); ++it)
        if (it.value().isString())
            canvasFolders[it.key()] = it.value().toString();
    m_canvases = new Canvases(
        Canvases::Hooks {
            .send = sendTo,
            .refuse = refuseTo,
        },
        std::move(canvasFolders), this);
    m_publishing = new Publishing(m_options.stateDir, m_options.sharePort, m_script.highlights, m_script.plans, this);
    m_publishing->broadcast = [this](const QJsonObject &frame) { broadcast(frame); };
    m_comments = new Comments(m_options.stateDir, this);
    // Publishing and Comments need each other, so both are made first and joined by callbacks
    // afterwards. This has to be finished before listen(), which opens the share port and posts
    // the sample threads.
    m_comments->isPublished = [this](const QString &token) { return m_publishing->isPublished(token); };
    // A changed thread has two audiences. The publishing side makes its announcement, and the
    // frame itself goes to the welcomed clients whose commentTokens hold this link's token, which
    // handleRequest() records.
    m_comments->changed = [this](const QString &token, const QJsonObject &frame) {
        m_publishing->announce();
        for (auto &[socket, client] : m_clients)
            if (client.welcomed && client.commentTokens.contains(token))
                send(client, frame);
    };
    m_publishing->commentCounts = [this](const QString &token) { return m_comments->counts(token); };
    m_publishing->sharePost = [this](const HttpRequest &request) { return m_comments->post(request); };
    m_changes = new Changes(
        Changes::Hooks {
            .sessionIds = [this] {
                QStringList ids;
                for (const auto &s : m_sessions)
                    ids << s->session.value(QLatin1String("id")).toString();
                return ids;
            },
            .session = [this](const QString &id) -> QJsonObject * { Scripted *s = find(id); return s ? &s->session : nullptr; },
            .updated = [this](const QString &id) {
                if (Scripted *s = find(id))
                    broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
            },
            .addActivity = [this](const QString &id, const QJsonObject &entry) {
                if (Scripted *s = find(id))
                    appendActivity(*s, entry);
            },
        },
        m_options.diffLineLimit, this);
    // Made before the agents because their redraw hook uses m_terminals without a test. The
    // terminals' hooks, in turn, test m_agents for null.
    makeTerminals();
    m_agents = new Agents(
        Agents::Hooks {
            .session = [this](const QString &id) -> QJsonObject * { Scripted *s = find(id); return s ? &s->session : nullptr; },
            .updated = [this](const QString &id) {
                if (Scripted *s = find(id))
                    broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
            },
            .activity = [this](const QString &id, const QJsonObject &entry) {
                if (Scripted *s = find(id))
                    appendActivity(*s, entry);
            },
            .screen = [this](const QString &id, const QStringList &lines) {
                if (Scripted *s = find(id))
                    showScreen(*s, lines);
            },
            .redraw = [this](const QString &id) { m_terminals->redraw(id); },
            .ask = [this](const QJsonObject &prompt) {
                Scripted *s = find(prompt.value(QLatin1String("sessionId")).toString());
                if (!s)
                    return;
                // Stored without a "type"; the copy that is sent gets one. Hello and subscribe add
                // it in the same way when they send stored prompts again.
                s->prompts.append(prompt);
                QJsonObject frame = prompt;
                frame.insert(QLatin1String("type"), QStringLiteral("prompt"));
                broadcast(frame);
            },
        },
        m_options.agentPaceMs, this);
}

StandinService::~StandinService() = default;

// Stops at the first port that cannot be opened and leaves the reason in *error. Ports opened
// before it stay open as long as the service exists.
bool StandinService::listen(QString *error)
{
    // This server opens no port of its own. It is handed sockets by routeWsRequest() and
    // routeRelayRequest() after they have looked at the request, and both kinds then arrive in
    // acceptWebSocket().
    m_wsServer = new QWebSocketServer(QStringLiteral("quorvel-standin"), QWebSocketServer::NonSecureMode, this);
    connect(m_wsServer, &QWebSocketServer::newConnection, this, &StandinService::acceptWebSocket);

    m_wsListener = new QTcpServer(this);
    connect(m_wsListener, &QTcpServer::newConnection, this, &StandinService::acceptWsPort);
    if (!m_wsListener->listen(QHostAddress::LocalHost, m_options.wsPort)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.wsPort).arg(m_wsListener->errorString());
        return false;
    }
    m_controlListener = new QTcpServer(this);
    connect(m_controlListener, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_controlListener->nextPendingConnection()) {
            socket->setParent(this);
            serveOneRequest(socket, [this](const HttpRequest &r) { return control(r); });
        }
    });
    if (!m_controlListener->listen(QHostAddress::LocalHost, m_options.controlPort)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.controlPort).arg(m_controlListener->errorString());
        return false;
    }
    if (!listenRelay(error))
        return false;
    if (!m_publishing->listen(error))
        return false;
    seedPublished();
    return true;
}

// Asks the listener instead of the option: with port 0 the system picks a free one, and mintCode()
// has to put the real number into the pairing link. Before listen() the answer is 0.
quint16 StandinService::wsPort() const { return m_wsListener ? m_wsListener->serverPort() : 0; }
quint16 StandinService::controlPort() const { return m_controlListener ? m_controlListener->serverPort() : 0; }
quint16 StandinService::sharePort() const { return m_publishing->sharePort(); }

// ---- the web socket port -------------------------------------------------------------------

void StandinService::acceptWsPort()
{
    while (QTcpSocket *socket = m_wsListener->nextPendingConnection()) {
        socket->setParent(this);
        routeWsRequest(socket);
    }
}

// Looks at the request head without consuming it: "/ws" upgrades go to the WebSocket server,
// which reads the head itself; GET "/health" is answered here.
void StandinService::routeWsRequest(QTcpSocket *socket)
{
    peekRequestHead(socket, this, kMaxHeadBytes, [this, socket](const std::optional<HttpRequest> &request, qsizetype headLength) {
        // Clients write "WebSocket" in upper, lower or mixed case, so the header is compared in
        // lower case. The path must match exactly.
        if (request && request->path == QLatin1String("/ws") && request->header("upgrade").toLower() == "websocket") {
            // Has to come before the readyRead call below, because it is what makes the server
            // listen to this socket.
            m_wsServer->handleConnection(socket);
            // The server reads the head on readyRead; it has already arrived.
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
            return;
        }
        // A socket answered here is not handed on, so it must delete itself once the connection
        // closes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The head was only peeked at and is still in the buffer, so it is taken out before the
        // answer.
        socket->read(headLength);
        // No request means the head could not be used, for example because it exceeded the limit
        // or was malformed.
        if (!request) {
            writeResponse(socket, {400, "{\"error\":\"bad_request\"}"});
            return;
        }
        writeResponse(socket, health(*request));
    });
}

HttpResponse StandinService::health(const HttpRequest &request)
{
    // The path is judged before the method: a POST to "/health" gets 405, a POST elsewhere 404. A
    // plain GET of "/ws" without an upgrade ends here as well, with 404.
    if (request.path != QLatin1String("/health"))
        return {404, "{\"error\":\"not_found\"}"};
    if (request.method != "GET")
        return {405, "{\"error\":\"method_not_allowed\"}"};
    return {200, wire::serialize(daemonInfo())};
}

void StandinService::acceptWebSocket()
{
    while (QWebSocket *socket = m_wsServer->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
        // Creates the client's entry. The socket's address is its key from here until the
        // disconnected handler erases it.
        m_clients[socket].socket = socket;
        // The relay accepts upgrades under this prefix and the local port under "/ws", so the path
        // tells how the client came. Pairing reports it as the route "relay" or "lan".
        m_clients[socket].viaRelay = socket->requestUrl().path().startsWith(QLatin1String("/v1/connect/"));
        // Text and binary messages both go on as bytes, so a frame may come either way.
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
            onText(socket, text.toUtf8());
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &bytes) {
            onText(socket, bytes);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The helpers know this client by its socket's address. They must forget it before the
            // socket is deleted, since a later socket could be given the same address and be taken
            // for the old client.
            m_terminals->forgetClient(socket);
            m_plans->dropClient(socket);
            m_canvases->dropClient(socket);
            m_clients.erase(socket);
            socket->deleteLater();
        });
    }
}

void StandinService::onText(QWebSocket *socket, const QByteArray &text)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = it->second;
    QByteArray plain = text;
    // The first message decides how the connection works for good. If it is an end-to-end hello, a
    // channel is set up; if not, it is handled as an ordinary frame below and the connection stays
    // unsealed. A hello that comes later is not treated as one.
    if (!client.decided) {
        client.decided = true;
        if (looksLikeChannelHello(text) && !m_options.sealed) {
            socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("this service has no sealed channel"));
            return;
        }
        if (looksLikeChannelHello(text)) {
            auto accepted = ServiceChannel::accept(text, m_identity);
            if (!accepted) {
                socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("bad end-to-end hello"));
                return;
            }
            // From here sendText() would seal whatever it sends to this client.
            client.channel = std::move(accepted->channel);
            // Sent straight through the socket and unsealed, because the client cannot derive the
            // keys before it has read this text.
            socket->sendTextMessage(QString::fromUtf8(accepted->helloText));
            return;
        }
    }
    if (client.channel) {
        auto opened = client.channel->open(text);
        // The connection is closed, not just the message refused: both sides count messages for
        // the nonce, so one that does not open cannot simply be passed over.
        if (!opened) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("a sealed message did not open"));
            return;
        }
        plain = *opened;
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    // Text that is not JSON gives an empty document and fails the same test. The client is told
    // and stays connected, unlike after a failure of the channel.
    if (!doc.isObject() || !doc.object().value(QLatin1String("type")).isString()) {
        sendError(client, "bad_frame", QStringLiteral("That message is not a frame."));
        return;
    }
    handleFrame(client, doc.object());
}

void StandinService::handleFrame(Client &client, const QJsonObject &frame)
{
    const QString type = frame.value(QLatin1String("type")).toString();
    // Recorded before the two tests below, so frames that get no answer are in the list as well.
    m_received.append(frame);
    // A quiet type is not carried out at all, whereas a held one is carried out and only its
    // answers wait.
    if (m_quiet.contains(type))
        return;
    if (m_held.contains(type)) {
        // Done now (a pairing issues its token), told only when the test lets it go.
        m_holding = client.socket;
        // While m_holding is set, send() puts this client's frames aside; a broadcast still
        // reaches the others at once. The pointer is cleared right afterwards, so frames sent
        // later by a timer are not held.
        answerFrame(client, type, frame);
        m_holding = nullptr;
        return;
    }
    answerFrame(client, type, frame);
}

void StandinService::answerFrame(Client &client, const QString &type, const QJsonObject &frame)
{
    // Asked only for a welcomed client, so a first hello or a pairing cannot be refused this way.
    if (client.welcomed && refuseOnRequest(client, type, frame))
        return;
    if (type == QLatin1String("hello"))
        return handleHello(client, frame);
    if (type == QLatin1String("pair"))
        return handlePair(client, frame);
    // Hello and pair are dealt with above because they are the two frames a client may send before
    // it is welcomed.
    if (!client.welcomed)
        return sendError(client, "unauthorized", QStringLiteral("Say hello first."), type);
    handleRequest(client, type, frame);
}

void StandinService::handleHello(Client &client, const QJsonObject &frame)
{
    // A missing or non-numeric "protocol" reads as 0 and is refused like a wrong version.
    if (frame.value(QLatin1String("protocol")).toDouble() != 1.0)
        return sendError(client, "unsupported_protocol", QStringLiteral("This service speaks protocol 1."), QStringLiteral("hello"));
    const QString token = frame.value(QLatin1String("token")).toString();
    if (!tokenAccepted(token))
        return sendError(client, "unauthorized", QStringLiteral("This computer is not paired with that token."), QStringLiteral("hello"));
    if (!m_options.welcome)
        return; // a service that has stopped answering
    // Kept because "unpair" carries no token of its own: it withdraws the one this client said
    // hello with.
    client.token = token;
    client.welcomed = true;
    QJsonObject welcome;
    welcome.insert(QLatin1String("type"), QStringLiteral("welcome"));
    welcome.insert(QLatin1String("protocol"), 1);
    welcome.insert(QLatin1String("daemon"), daemonInfo());
    // The order matters to the client: first who the service is, then its sessions and the order
    // of their groups, and last the open prompts, which refer to sessions by id.
    send(client, welcome);
    send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("sessions") }, { QStringLiteral("sessions"), sessionList() } });
    send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("groups") }, { QStringLiteral("order"), QJsonArray::fromStringList(m_groups) } });
    for (const auto &s : m_sessions)
        for (const QJsonValue &p : s->prompts) {
            QJsonObject prompt = p.toObject();
            prompt.insert(QLatin1String("type"), QStringLiteral("prompt"));
            send(client, prompt);
        }
}

void StandinService::handlePair(Client &client, const QJsonObject &frame)
{
    // The answer to a successful pairing contains the new token, so it is given only over a sealed
    // connection.
    if (!client.channel)
        return sendError(client, "unauthorized", QStringLiteral("Pairing needs the sealed channel."), QStringLiteral("pair"));
    if (frame.value(QLatin1String("protocol")).toDouble() != 1.0)
        return sendError(client, "unsupported_protocol", QStringLiteral("This service speaks protocol 1."), QStringLiteral("pair"));
    // Tested before the code, so during a pause even the right code is refused. The error is built
    // by hand because sendError() has no place for "pausedUntil".
    if (pausedUntilMs() > nowMs()) {
        QJsonObject error { { QStringLiteral("type"), QStringLiteral("error") }, { QStringLiteral("code"), QStringLiteral("too_many_attempts") },
                            { QStringLiteral("message"), QStringLiteral("Pairing is paused after wrong codes.") }, { QStringLiteral("ref"), QStringLiteral("pair") },
                            { QStringLiteral("pausedUntil"), wire::formatDate(QDateTime::fromMSecsSinceEpoch(pausedUntilMs(), Qt::UTC)) } };
        return send(client, error);
    }
    const QByteArray secret = frame.value(QLatin1String("secret")).toString().toUtf8();
    const QByteArray code = frame.value(QLatin1String("code")).toString().toUtf8();
    // A code counts while it exists, is in the state "waiting" and has not reached its expiry
    // time.
    const bool open = m_code && m_code->state == QLatin1String("waiting") && nowMs() < m_code->expiresAtMs;
    // Either the link's secret or the six typed digits will do; an empty value is not compared.
    // The comparison takes constant time so that its duration does not show how much of a guess
    // was right.
    const bool matches = open
        && ((!secret.isEmpty() && crypto::constantTimeEqual(secret, m_code->secret))
            || (!code.isEmpty() && crypto::constantTimeEqual(code, m_code->six)));
    if (!matches) {
        // An expired, used or absent code lands here too, so trying one counts as a wrong attempt.
        // With a limit of 5, the first four only raise the count and the fifth starts a pause of
        // 60 seconds.
        if (++m_wrongCodes >= kWrongCodesBeforePause) {
            // Counts the pauses, not the single wrong codes; m_wrongCodes has the number of tries
            // that led to this one.
            ++m_strikes;
            m_pausedUntilMs = nowMs() + kPauseMs;
            m_lastStrike = QJsonObject { { QStringLiteral("strike"), m_strikes }, { QStringLiteral("at"), double(nowMs()) },
                                         { QStringLiteral("pausedUntil"), double(m_pausedUntilMs) },
                                         { QStringLiteral("route"), client.viaRelay ? QStringLiteral("relay") : QStringLiteral("lan") },
                                         { QStringLiteral("tries"), m_wrongCodes } };
            // Counting starts again after the pause. The code's state becomes "paused", so it
            // stays unusable when the pause is over and a new one has to be minted.
            m_wrongCodes = 0;
            if (m_code)
                m_code->state = QStringLiteral("paused");
        }
        // The attempt that starts the pause is still answered with "invalid_code"; the next one
        // gets "too_many_attempts".
        return sendError(client, "invalid_code", QStringLiteral("That code is not right."), QStringLiteral("pair"));
    }
    m_wrongCodes = 0;
    // 32 random bytes written as 64 hexadecimal digits. The same token is later sent in a hello,
    // and the relay derives its access token from it.
    const QString token = QString::fromLatin1(crypto::randomBytes(32).toHex());
    m_pairedTokens.insert(token, frame.value(QLatin1String("client")).toObject());
    // Written to disk before the client is told, so that a token it has received is not lost with
    // a restart in between.
    saveTokens();
    // Ends the state "waiting", so a code pairs one client. m_code is set here because a match
    // requires an open code.
    m_code->state = QStringLiteral("paired");
    m_code->phone = frame.value(QLatin1String("client")).toObject().value(QLatin1String("name")).toString();
    m_code->route = client.viaRelay ? QStringLiteral("relay") : QStringLiteral("lan");
    // Pairing does not welcome the client: it still has to say hello with the new token.
    send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("paired") }, { QStringLiteral("token"), token }, { QStringLiteral("daemon"), daemonInfo() } });
}

// Offers the frame to one helper after another. A helper that knows the type answers it and ends
// the search, so its place in the row matters if two should know the same type. What none of them
// takes is compared with the types below, and a type unknown there as well ends in "bad_frame".
void StandinService::handleRequest(Client &client, const QString &type, const QJsonObject &frame)
{
    // The three parts of a reply are independent: an answer for this client, a frame for everyone
    // and a refusal are each sent if present.
    if (const Launcher::Reply reply = m_launcher->answer(type, frame); reply.handled) {
        if (reply.toClient)
            send(client, *reply.toClient);
        if (reply.toAll)
            broadcast(*reply.toAll);
        if (reply.refusal)
            sendError(client, "bad_request", *reply.refusal, type);
        return;
    }
    if (handleVoice(client, type, frame))
        return;
    if (handleTerminal(client, type, frame))
        return;
    if (handleTalkTools(client, type, frame))
        return;
    if (handleTalkThread(client, type, frame))
        return;
    if (m_plans->handle(client.socket, type, frame))
        return;
    if (m_canvases->handle(client.socket, type, frame))
        return;
    if (const Changes::Reply reply = m_changes->answer(type, frame); reply.handled) {
        if (reply.toClient)
            send(client, *reply.toClient);
        if (reply.refusal)
            sendError(client, reply.code, *reply.refusal, type);
        return;
    }
    const QString sessionId = frame.value(QLatin1String("sessionId")).toString();
    // Sends the refusal itself when the session is unknown, so a caller that gets null has nothing
    // more to say and just returns.
    auto needSession = [&]() -> Scripted * {
        Scripted *s = find(sessionId);
        if (!s)
            sendError(client, "unknown_session", QStringLiteral("There is no session %1.").arg(sessionId), type, frame.value(QLatin1String("id")).toString());
        return s;
    };

    if (type == QLatin1String("ping")) {
        // With the option off a ping is swallowed without an error, which looks to the client like
        // a service that no longer responds. The client's "t" goes back unchanged so it can match
        // the pair.
        if (m_options.pong)
            send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("pong") }, { QStringLiteral("t"), frame.value(QLatin1String("t")) } });
    } else if (type == QLatin1String("unpair")) {
        m_pairedTokens.remove(client.token);
        // A script's token would be accepted again after the next start, as the script still lists
        // it. It is therefore remembered as revoked, and saveTokens() writes that set too.
        if (m_script.tokens.contains(client.token))
            m_revokedScriptTokens.insert(client.token);
        saveTokens();
        send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("unpaired") } });
    } else if (type == QLatin1String("subscribe")) {
        Scripted *s = needSession();
        if (!s)
            return;
        client.subscriptions.insert(sessionId);
        // A session without a screen shows its last line, so there is at least one line and the
        // cursor's row is not negative. Three lines put the cursor on row 2, counted from 0.
        QJsonArray lines = QJsonArray::fromStringList(s->screen.isEmpty() ? QStringList { s->session.value(QLatin1String("lastLine")).toString() } : s->screen);
        QJsonObject screen { { QStringLiteral("type"), QStringLiteral("screen") }, { QStringLiteral("sessionId"), sessionId },
                             { QStringLiteral("seq"), ++s->screenSeq }, { QStringLiteral("cols"), 80 }, { QStringLiteral("rows"), 24 },
                             { QStringLiteral("lines"), lines },
                             { QStringLiteral("cursor"), QJsonObject { { QStringLiteral("row"), int(lines.size()) - 1 }, { QStringLiteral("col"), 0 } } } };
        // Numbered rows are given only for a session whose terminal has them; the client then
        // knows where this screen lies in the history.
        if (const auto numbering = m_terminals->screenNumbering(sessionId)) {
            screen.insert(QLatin1String("start"), numbering->first);
            screen.insert(QLatin1String("epoch"), numbering->second);
        }
        send(client, screen);
        // "full" marks this as the whole kept history. appendActivity() sends single new entries
        // without it, to be added to what the client has.
        send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("activity") }, { QStringLiteral("sessionId"), sessionId },
                                   { QStringLiteral("entries"), s->activity }, { QStringLiteral("full"), true } });
        for (const QJsonValue &p : s->prompts) {
            QJsonObject prompt = p.toObject();
            prompt.insert(QLatin1String("type"), QStringLiteral("prompt"));
            send(client, prompt);
        }
    } else if (type == QLatin1String("unsubscribe")) {
        // The session is not looked up, so leaving one that has been removed in the meantime is no
        // error.
        client.subscriptions.remove(sessionId);
    } else if (type == QLatin1String("input")) {
        Scripted *s = needSession();
        if (!s)
            return;
        const QString text = frame.value(QLatin1String("text")).toString();
        // Confirms the receipt before the text has any effect, and only to a client that gave an
        // id to match the answer with.
        if (frame.contains(QLatin1String("id")))
            send(client, QJsonObject { { QStringLiteral("type"), QStringLiteral("input.sent") }, { QStringLiteral("id"), frame.value(QLatin1String("id")) }, { QStringLiteral("sessionId"), sessionId } });
        // A created agent session's agent takes it; a running shell gets it typed, with Return.
        if (m_agents->drives(sessionId))
            return m_agents->prompt(sessionId, text);
        // A missing "submit" counts as true, so "ls" is typed as "ls" and a carriage return. If no
        // running shell takes the text, it falls through to the pretended reply.
        if (s->session.value(QLatin1String("agent")).toString() == QLatin1String("shell")
            && m_terminals->typeIntoShell(sessionId, text.toUtf8() + (frame.value(QLatin1String("submit")).toBool(true) ? "\r" : "")))
            return;
        appendActivity(*s, QJsonObject { { QStringLiteral("kind"), QStringLiteral("asked") }, { QStringLiteral("text"), text } });
        // Must be set before the reply is scheduled: replyLater() speaks only if the session is
        // still "working" when its timer fires.
        setStatus(*s, QStringLiteral("working"), {}, firstLine(text));
        replyLater(sessionId, agentReply(s->session.value(QLatin1String("agent")).toString(), text));
    } else if (type == QLatin1String("prompt.answer")) {
        Scripted *s = needSession();
        if (!s)
            return;
        const QString promptId = frame.value(QLatin1String("promptId")).toString();
        for (qsizetype i = 0; i < s->prompts.size(); ++i) {
            if (s->prompts.at(i).toObject().value(QLatin1String("promptId")).toString() != promptId)
                continue;
            // Removing an element shifts the later ones, but every path from here leaves the
            // function, so the index is not used again.
            s->prompts.removeAt(i);
            broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("prompt.closed") }, { QStringLiteral("sessionId"), sessionId },
                                    { QStringLiteral("promptId"), promptId }, { QStringLiteral("reason"), QStringLiteral("answered") } });
            // A session run by a scripted agent gets the answer passed on and decides itself how
            // to continue; other sessions get one of two fixed replies.
            if (m_agents->drives(sessionId))
                return m_agents->answered(sessionId, frame);
            const bool allow = frame.value(QLatin1String("allow")).toBool();
            setStatus(*s, QStringLiteral("working"), {}, allow ? QStringLiteral("Going on.") : QStringLiteral("Stopping there."));
            replyLater(sessionId, allow ? QStringLiteral("Thanks, carrying on.") : QStringLiteral("Understood, I will not do that."));
            return;
        }
        // Reached when no open prompt has this id, for instance because another client answered it
        // first.
        sendError(client, "bad_frame", QStringLiteral("No open prompt %1.").arg(promptId), type);
    } else if (type == QLatin1String("session.kill")) {
        Scripted *s = needSession();
        if (!s)
            return;
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->get() == s) {
                // Destroys the session s points to, so the lines after the loop work with the id
                // alone.
                m_sessions.erase(it);
                break;
            }
        m_terminals->endSession(sessionId);
        m_agents->forget(sessionId);
        broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.removed") }, { QStringLiteral("sessionId"), sessionId } });
    } else if (type == QLatin1String("session.create")) {
        // The service names a session "qv-" and the slug of its name; the app predicts that id.
        const QString id = QStringLiteral("qv-") + slugOf(frame.value(QLatin1String("name")).toString());
        // Different names can give one id: "My App" and "my-app" both become "qv-my-app", and the
        // second is refused while the first exists.
        for (const auto &existing : m_sessions)
            if (existing->session.value(QLatin1String("id")).toString() == id)
                return sendError(client, "bad_request", QStringLiteral("A session with that name is running."), type);
        ++m_createdCount;
        auto s = std::make_unique<Scripted>();
        // The service reports the folder it runs in: "~" is its home, as a path.
        QString cwd = frame.value(QLatin1String("cwd")).toString();
        // mid(1) drops the "~" and keeps the rest, so "~/work" under the home "/home/me" becomes
        // "/home/me/work". A path such as "~other" is left as it is.
        if (cwd == QLatin1String("~") || cwd.startsWith(QLatin1String("~/")))
            cwd = QDir::cleanPath((m_options.foldersHome.isEmpty() ? QDir::homePath() : m_options.foldersHome) + cwd.mid(1));
        const QString agent = frame.value(QLatin1String("agent")).toString();
        // A scripted agent starts up idle; a test that gives the screen to come keeps it as before.
        const bool scripted = Agents::scripts(agent) && !m_screensToCome.contains(id);
        // A scripted agent begins "idle" and is started at the end of this branch. Any other
        // session begins "waiting" for "done", as if a turn had just ended, and can take input at
        // once.
        QJsonObject session { { QStringLiteral("id"), id }, { QStringLiteral("name"), frame.value(QLatin1String("name")) },
                              { QStringLiteral("agent"), agent }, { QStringLiteral("cwd"), cwd },
                              { QStringLiteral("status"), scripted ? QStringLiteral("idle") : QStringLiteral("waiting") },
                              { QStringLiteral("statusSince"), nowText() }, { QStringLiteral("lastLine"), QString() },
                              { QStringLiteral("createdAt"), nowText() } };
        if (!scripted)
            session.insert(QLatin1String("waitingFor"), QStringLiteral("done"));
        if (frame.value(QLatin1String("group")).isString()) {
            session.insert(QLatin1String("group"), frame.value(QLatin1String("group")));
        } else {
            // Like the service, a folder's sessions stay one group: a session started without a
            // group joins the group of a live session already working in its folder.
            const QString folder = QDir::cleanPath(cwd);
            // The first fitting session in the list decides. Sessions that are "gone" do not
            // count, and both folders are cleaned first, so "/a/b/" and "/a/b" are the same.
            for (const auto &existing : m_sessions) {
                const QString group = existing->session.value(QLatin1String("group")).toString();
                if (!group.isEmpty() && existing->session.value(QLatin1String("status")).toString() != QLatin1String("gone")
                    && QDir::cleanPath(existing->session.value(QLatin1String("cwd")).toString()) == folder) {
                    session.insert(QLatin1String("group"), group);
                    break;
                }
            }
        }
        if (frame.value(QLatin1String("resume")).isString()) // continues that conversation as a copy
            session.insert(QLatin1String("resumedFrom"), frame.value(QLatin1String("resume")));
        s->session = session;
        giveScreen(*s);
        // s is empty after the move; what follows uses the id.
        m_sessions.push_back(std::move(s));
        broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("sessions") }, { QStringLiteral("sessions"), sessionList() } });
        // Started after the list has gone out, so clients know the session before the agent's
        // first change to it arrives.
        if (scripted)
            m_agents->start(id);
    } else if (type == QLatin1String("limits")) {
        answerLimits(client);
    } else if (type == QLatin1String("history")) {
        if (!needSession())
            return;
        send(client, m_terminals->history(sessionId, frame.value(QLatin1String("before")).toInteger(), frame.value(QLatin1String("count")).toInteger()));
    } else if (type == QLatin1String("session.group")) {
        Scripted *s = needSession();
        if (!s)
            return;
        const QJsonValue group = frame.value(QLatin1String("group"));
        // A null or missing "group" takes the session out of its group. A new name is put at the
        // end of the order, where group.move can then move it.
        if (group.isString()) {
            s->session.insert(QLatin1String("group"), group);
            if (!m_groups.contains(group.toString()))
                m_groups << group.toString();
        } else {
            s->session.remove(QLatin1String("group"));
        }
        if (frame.value(QLatin1String("index")).isDouble())
            s->session.insert(QLatin1String("order"), frame.value(QLatin1String("index")));
        // Two frames, because the change touches both the session's record and possibly the order
        // of the groups.
        broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
        broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("groups") }, { QStringLiteral("order"), QJsonArray::fromStringList(m_groups) } });
    } else if (type == QLatin1String("group.rename")) {
        // The group's sessions carry its name; a null name gives it back its folder's.
        const QString group = frame.value(QLatin1String("group")).toString();
        const QJsonValue name = frame.value(QLatin1String("name"));
        bool any = false;
        for (const auto &s : m_sessions) {
            // Sessions without a group compare equal to an empty name. The second test keeps a
            // frame without "group" from renaming all of them at once.
            if (s->session.value(QLatin1String("group")).toString() != group || group.isEmpty())
                continue;
            any = true;
            if (name.isString())
                s->session.insert(QLatin1String("groupName"), name);
            else
                s->session.remove(QLatin1String("groupName"));
            broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
        }
        // Groups exist here through their sessions: a name that is only in the order, with no
        // session in it, is reported as unknown.
        if (!any)
            return sendError(client, "bad_frame", QStringLiteral("There is no group %1.").arg(group), type);
    } else if (type == QLatin1String("group.move")) {
        const QString group = frame.value(QLatin1String("group")).toString();
        const qsizetype from = m_groups.indexOf(group);
        if (from < 0)
            return sendError(client, "bad_frame", QStringLiteral("There is no group %1.").arg(group), type);
        // The index is kept within the list: with three groups, 9 becomes 2 and -1 becomes 0. The
        // group was found above, so the list is not empty and the upper bound is at least 0.
        m_groups.move(from, std::clamp<qsizetype>(frame.value(QLatin1String("index")).toInteger(), 0, m_groups.size() - 1));
        broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("groups") }, { QStringLiteral("order"), QJsonArray::fromStringList(m_groups) } });
    } else if (type == QLatin1String("session.model")) {
        if (Scripted *s = needSession())
            switchModel(client, *s, frame);
    } else if (type == QLatin1String("key")) {
        // Keys other than these two change nothing, but an unknown session is refused for them as
        // well.
        Scripted *s = needSession();
        const QString key = frame.value(QLatin1String("key")).toString();
        // Interrupting a working agent stops its turn.
        if (s && (key == QLatin1String("ctrl-c") || key == QLatin1String("escape")))
            stopTurn(*s);
    } else if (type == QLatin1String("seen") || type == QLatin1String("resize") || type == QLatin1String("session.mode")) {
        // Called for the refusal alone: a known session gets no answer and no change.
        needSession();
    } else if (type == QLatin1String("push.register") || type == QLatin1String("push.unregister")
               || type == QLatin1String("board.register") || type == QLatin1String("board.unregister")
               || type == QLatin1String("browser.host") || type == QLatin1String("browser.result")) {
        // accepted and forgotten
    } else if (m_comments->handle(
                   type, frame, [&](const QJsonObject &f) { send(client, f); },
                   [&](const char *code, const QString &message, const QString &ref, const QString &id) { sendError(client, code, message, ref, id); },
                   [&](const QString &token) { client.commentTokens.insert(token); })) {
        // reviewers' comment threads
    } else if (m_publishing->handle(
                   type, frame, [&](const QJsonObject &f) { send(client, f); },
                   [&](const char *code, const QString &message, const QString &ref, const QString &id) { sendError(client, code, message, ref, id); })) {
        // share links and highlight pictures
    } else {
        sendError(client, "bad_frame", QStringLiteral("The stand-in service does not handle %1.").arg(type), type, frame.value(QLatin1String("id")).toString());
    }
}

void StandinService::send(Client &client, const QJsonObject &frame)
{
    // The frame is put aside before sealing. Sealing takes the next number of the channel's
    // counter and the client opens messages in the order they arrive, so a frame must not be
    // numbered until it is really sent.
    if (m_holding && client.socket == m_holding) {
        m_heldAnswers.emplace_back(client.socket, frame);
        return;
    }
    sendText(client, wire::serialize(frame));
}

void StandinService::sendText(Client &client, QByteArray bytes)
{
    if (client.channel) {
        bytes = client.channel->seal(bytes);
        // An empty result means that the cipher failed; nothing is sent then, rather than the
        // plain text.
        if (bytes.isEmpty())
            return;
    }
    // A sealed text is base64.
    client.socket->sendTextMessage(client.channel ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes));
}

void StandinService::sendError(Client &client, const char *code, const QString &message, const QString &ref, const QString &id)
{
    QJsonObject error { { QStringLiteral("type"), QStringLiteral("error") }, { QStringLiteral("code"), QString::fromLatin1(code) }, { QStringLiteral("message"), message } };
    // "ref" names the type of the frame that was refused and "id" repeats the request's own id.
    // Both are left out when empty.
    if (!ref.isEmpty())
        error.insert(QLatin1String("ref"), ref);
    if (!id.isEmpty())
        error.insert(QLatin1String("id"), id);
    send(client, error);
}

void StandinService::broadcast(const QJsonObject &frame)
{
    // Clients that have not said hello successfully get nothing. Going through send() keeps a held
    // client's share of the broadcast back as well.
    for (auto &[socket, client] : m_clients)
        if (client.welcomed)
            send(client, frame);
}

void StandinService::sendToSubscribers(const QString &sessionId, const QJsonObject &frame)
{
    for (auto &[socket, client] : m_clients)
        if (client.welcomed && client.subscriptions.contains(sessionId))
            send(client, frame);
}

// ---- sessions ------------------------------------------------------------------------------

StandinService::Scripted *StandinService::find(const QString &sessionId)
{
    // Ids are unique, as parseScript() and session.create both refuse a second one, so the first
    // match is the only one. The pointer is good until session.kill erases the session.
    for (auto &s : m_sessions)
        if (s->session.value(QLatin1String("id")).toString() == sessionId)
            return s.get();
    return nullptr;
}

QJsonArray StandinService::sessionList() const
{
    QJsonArray list;
    for (const auto &s : m_sessions)
        list.append(s->session);
    return list;
}

void StandinService::appendActivity(Scripted &s, QJsonObject entry)
{
    // An entry that brings its own time keeps it; others get the present.
    if (!entry.contains(QLatin1String("at")))
        entry.insert(QLatin1String("at"), nowText());
    s.activity.append(entry);
    // Keep the recent history small enough for one message: at most 200 entries, about 1 MiB.
    qsizetype bytes = 0;
    // Summed afresh on each call, so there is no running total to keep in step with s.activity.
    for (const QJsonValue &e : s.activity)
        bytes += e.toObject().value(QLatin1String("text")).toString().size();
    // The oldest entries go first. Two texts of 600000 characters exceed 1048576, so the older is
    // dropped; a single text that is too long stays, because the newest entry must survive to be
    // shown.
    while (s.activity.size() > 200 || (s.activity.size() > 1 && bytes > kMaxHistoryChars)) {
        bytes -= s.activity.first().toObject().value(QLatin1String("text")).toString().size();
        s.activity.removeFirst();
    }
    const QString id = s.session.value(QLatin1String("id")).toString();
    sendToSubscribers(id, QJsonObject { { QStringLiteral("type"), QStringLiteral("activity") }, { QStringLiteral("sessionId"), id },
                                        { QStringLiteral("entries"), QJsonArray { entry } } });
}

void StandinService::setStatus(Scripted &s, const QString &status, const QString &waitingFor, const QString &lastLine)
{
    // The time is that of the last real change: setting "working" on a working session keeps the
    // old moment. It must be compared before the new status is stored.
    if (s.session.value(QLatin1String("status")).toString() != status)
        s.session.insert(QLatin1String("statusSince"), nowText());
    s.session.insert(QLatin1String("status"), status);
    if (waitingFor.isEmpty())
        s.session.remove(QLatin1String("waitingFor"));
    else
        s.session.insert(QLatin1String("waitingFor"), waitingFor);
    // The reason belongs to an earlier stop and would be wrong beside the new status.
    s.session.remove(QLatin1String("stoppedBecause"));
    s.session.insert(QLatin1String("lastLine"), lastLine);
    broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s.session } });
}

void StandinService::stopTurn(Scripted &s)
{
    // An interrupt while nothing is running does nothing, so pressing the key twice adds one
    // "stopped" entry.
    if (s.session.value(QLatin1String("status")).toString() != QLatin1String("working"))
        return;
    m_agents->interrupt(s.session.value(QLatin1String("id")).toString());
    appendActivity(s, QJsonObject { { QStringLiteral("kind"), QStringLiteral("stopped") }, { QStringLiteral("text"), QStringLiteral("Stopped by the person.") } });
    // Leaving "working" also cancels a pretended reply that is still pending, since replyLater()
    // looks at the status when its timer fires.
    setStatus(s, QStringLiteral("waiting"), QStringLiteral("done"), QStringLiteral("Stopped."));
}

void StandinService::replyLater(const QString &sessionId, const QString &text)
{
    // Bound to this object, so the timer's call is dropped if the service is destroyed first. The
    // session is looked up again by id because it may have been killed during the delay.
    QTimer::singleShot(kReplyDelayMs, this, [this, sessionId, text] {
        Scripted *s = find(sessionId);
        if (!s || s->session.value(QLatin1String("status")).toString() != QLatin1String("working"))
            return; // gone, or the turn was stopped meanwhile
        appendActivity(*s, QJsonObject { { QStringLiteral("kind"), QStringLiteral("said") }, { QStringLiteral("text"), text } });
        setStatus(*s, QStringLiteral("waiting"), QStringLiteral("done"), firstLine(text));
    });
}

void StandinService::grow(const QString &sessionId)
{
    Scripted *s = find(sessionId);
    if (!s || s->growEntries.isEmpty())
        return;
    // Goes round the list: with three entries, a growNext of 4 picks index 1. The size is not 0,
    // as the test above returned for an empty list.
    QJsonObject entry = s->growEntries.at(s->growNext % s->growEntries.size()).toObject();
    ++s->growNext;
    // A time from the script would make the repeated entry look old; without it appendActivity()
    // fills in the present.
    entry.remove(QLatin1String("at"));
    appendActivity(*s, entry);
    // Set directly and not through setStatus(), so growing leaves the session's status and waiting
    // reason alone.
    s->session.insert(QLatin1String("lastLine"), firstLine(entry.value(QLatin1String("text")).toString()));
    broadcast(QJsonObject { { QStringLiteral("type"), QStringLiteral("session.updated") }, { QStringLiteral("session"), s->session } });
}

// ---- self-description and pairing ----------------------------------------------------------

QString StandinService::daemonId() const
{
    // An id from the script wins. Otherwise it comes from the public key, twelve hexadecimal
    // digits of its hash, so the service keeps its id as long as it keeps its key. The relay's id
    // is built from this one.
    const QString scripted = m_script.daemon.value(QLatin1String("id")).toString();
    if (!scripted.isEmpty())
        return scripted;
    return QStringLiteral("standin-") + QString::fromLatin1(QCryptographicHash::hash(m_identity.publicKey, QCryptographicHash::Sha256).toHex().left(12));
}

QJsonObject StandinService::daemonInfo() const
{
    // Built in layers, where a later one overrides an earlier: these defaults, the models,
    // canvases and relay, then the script's "daemon" object, and last the features switched on and
    // off by options.
    QJsonObject info {
        { QStringLiteral("id"), daemonId() },
        { QStringLiteral("name"), QSysInfo::machineHostName().isEmpty() ? QStringLiteral("Stand-in") : QSysInfo::machineHostName() },
        { QStringLiteral("version"), m_options.version },
        { QStringLiteral("os"), QStringLiteral("linux") },
        { QStringLiteral("key"), QString::fromLatin1(m_identity.publicKey.toBase64()) },
        { QStringLiteral("e2e"), 1 },
        { QStringLiteral("inputSent"), 1 },
        { QStringLiteral("conversations"), 1 },
        { QStringLiteral("publish"), 1 },
        { QStringLiteral("highlights"), 1 },
        { QStringLiteral("conversationDelete"), 1 },
        { QStringLiteral("folders"), 1 },
        { QStringLiteral("changes"), 1 },
        { QStringLiteral("term"), 1 },
        { QStringLiteral("plans"), 1 },
        { QStringLiteral("comments"), 1 },
        { QStringLiteral("agents"), QJsonArray {
              QJsonObject { { QStringLiteral("kind"), QStringLiteral("claude") }, { QStringLiteral("name"), QStringLiteral("Claude Code") },
                            { QStringLiteral("activity"), true }, { QStringLiteral("conversations"), true } },
              QJsonObject { { QStringLiteral("kind"), QStringLiteral("codex") }, { QStringLiteral("name"), QStringLiteral("Codex") },
                            { QStringLiteral("activity"), true } },
              QJsonObject { { QStringLiteral("kind"), QStringLiteral("shell") }, { QStringLiteral("name"), QStringLiteral("Shell") } } } },
    };
    addModels(info);
    if (m_canvases && m_canvases->offered()) {
        info.insert(QLatin1String("canvas"), 1);
        info.insert(QLatin1String("canvases"), 1);
    }
    if (m_relayListener)
        info.insert(QLatin1String("relay"), QJsonObject { { QStringLiteral("url"), relayUrl() }, { QStringLiteral("id"), relayId() } });
    // Without these two a client is not told of a sealed channel, which matches onText(), where an
    // end-to-end hello is turned away under the same option.
    if (!m_options.sealed) {
        info.remove(QLatin1String("key"));
        info.remove(QLatin1String("e2e"));
    }
    // The key must stay the one accept() uses in the handshake and the version the one from the
    // options, so the script cannot replace them.
    for (auto it = m_script.daemon.begin(); it != m_script.daemon.end(); ++it)
        if (it.key() != QLatin1String("key") && it.key() != QLatin1String("version"))
            info.insert(it.key(), it.value());
    for (const QString &feature : m_options.with)
        info.insert(feature, 1);
    // Comes last, so a feature named in both lists is absent. It is more than a label: the
    // terminals' offered hook reads "term" from this object.
    for (const QString &feature : m_options.without)
        info.remove(feature);
    return info;
}

bool StandinService::tokenAccepted(const QString &token) const
{
    // An empty token is what a hello without one yields; it is refused before the lists are asked.
    if (token.isEmpty())
        return false;
    if (m_pairedTokens.contains(token))
        return true;
    return m_script.tokens.contains(token) && !m_revokedScriptTokens.contains(token);
}

void StandinService::loadTokens()
{
    // Without a state folder, tokens live in memory and end with the process. A missing or
    // unreadable file is treated like a first run.
    if (m_options.stateDir.isEmpty())
        return;
    QFile file(QDir(m_options.stateDir).filePath(QStringLiteral("tokens.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &v : o.value(QLatin1String("paired")).toArray()) {
        const QString token = v.toObject().value(QLatin1String("token")).toString();
        if (!token.isEmpty())
            m_pairedTokens.insert(token, v.toObject().value(QLatin1String("client")).toObject());
    }
    for (const QJsonValue &v : o.value(QLatin1String("revoked")).toArray())
        m_revokedScriptTokens.insert(v.toString());
}

void StandinService::saveTokens()
{
    if (m_options.stateDir.isEmpty())
        return;
    QDir().mkpath(m_options.stateDir);
    // The folder and the file are limited to their owner, because whoever has a token can say
    // hello with it.
    QFile::setPermissions(m_options.stateDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonArray paired;
    for (auto it = m_pairedTokens.begin(); it != m_pairedTokens.end(); ++it)
        paired.append(QJsonObject { { QStringLiteral("token"), it.key() }, { QStringLiteral("client"), it.value() } });
    QJsonArray revoked;
    for (const QString &t : m_revokedScriptTokens)
        revoked.append(t);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a write that
    // breaks off leaves the earlier tokens as they were.
    QSaveFile file(QDir(m_options.stateDir).filePath(QStringLiteral("tokens.json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set while the file is still empty, before any token is in it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(json(QJsonObject { { QStringLiteral("paired"), paired }, { QStringLiteral("revoked"), revoked } }));
    file.commit();
}

qint64 StandinService::pausedUntilMs() const { return m_pausedUntilMs; }

// ---- control interface ---------------------------------------------------------------------

QJsonObject StandinService::statusObject() const
{
    // Without a release set, the installed and the latest version are both the service's own, so
    // no update shows.
    QJsonObject update { { QStringLiteral("installed"), m_release && m_release->installed ? *m_release->installed : m_options.version },
                         { QStringLiteral("latest"), m_release ? m_release->latest : m_options.version },
                         { QStringLiteral("restarts"), m_options.restarts } };
    if (m_release && m_release->method)
        update.insert(QLatin1String("method"), *m_release->method);
    if (!m_installState.isEmpty())
        update.insert(QLatin1String("install"), QJsonObject { { QStringLiteral("state"), m_installState }, { QStringLiteral("version"), m_release ? m_release->latest : m_options.version } });
    QJsonObject pause { { QStringLiteral("strikes"), m_strikes } };
    // A pause that is over is left out, while the number of strikes and the last strike remain.
    if (m_pausedUntilMs > nowMs())
        pause.insert(QLatin1String("pausedUntil"), double(m_pausedUntilMs));
    if (!m_lastStrike.isEmpty())
        pause.insert(QLatin1String("lastStrike"), m_lastStrike);
    // The relay link's state is the one set explicitly, if any; otherwise it follows from whether
    // the relay port is open.
    return QJsonObject { { QStringLiteral("version"), m_options.version }, { QStringLiteral("update"), update },
                         { QStringLiteral("relayLink"), QJsonObject { { QStringLiteral("state"), m_relayLinkState.value_or(m_relayListener ? QStringLiteral("online") : QStringLiteral("offline")) } } },
                         { QStringLiteral("pairingPause"), pause } };
}

HttpResponse StandinService::mintCode()
{
    // No new code during a pause, or the limit on wrong codes could be got round by asking for
    // another.
    if (m_pausedUntilMs > nowMs())
        return {409, json(QJsonObject { { QStringLiteral("error"), QStringLiteral("paused") }, { QStringLiteral("pausedUntil"), double(m_pausedUntilMs) } })};
    PairCode code;
    code.secret = base64Url(crypto::randomBytes(16)); // 22 characters
    const QByteArray random = crypto::randomBytes(4);
    // Puts the four bytes together, most significant first, into a number from 0 to 4294967295.
    const quint32 n = (quint32(uchar(random[0])) << 24) | (quint32(uchar(random[1])) << 16) | (quint32(uchar(random[2])) << 8) | quint32(uchar(random[3]));
    // Padded to keep six digits: 1000042 leaves 42 and is written "000042".
    code.six = QByteArray::number(n % 1000000).rightJustified(6, '0');
    code.expiresAtMs = nowMs() + kCodeLifetimeMs;
    const QString name = daemonInfo().value(QLatin1String("name")).toString();
    const QString offer = QStringLiteral("quorvel://pair?v=1&id=%1&n=%2&k=%3&s=%4&p=%5&h=127.0.0.1")
                              .arg(QString::fromUtf8(QUrl::toPercentEncoding(daemonId())), QString::fromUtf8(QUrl::toPercentEncoding(name)),
                                   QString::fromLatin1(base64Url(m_identity.publicKey)), QString::fromLatin1(code.secret))
                              .arg(wsPort());
    QString named = offer;
    if (m_relayListener)
        named += QStringLiteral("&r=%1&ri=%2").arg(QString::fromUtf8(QUrl::toPercentEncoding(relayUrl())), relayId());
    // Ten digits for typing by hand: the code and four check digits that depend on it and on the
    // service's key. Code "000042" with check digits "0045" is typed as "0000420045".
    const QString typed = QString::fromLatin1(code.six + pairCheckDigits(code.six, m_identity.publicKey));
    // There is one current code. A new one replaces the last, whose secret and digits stop working
    // at once, for pairing and at the relay.
    m_code = code;
    return {200, json(QJsonObject { { QStringLiteral("offer"), named }, { QStringLiteral("typed"), typed }, { QStringLiteral("expiresAt"), double(code.expiresAtMs) } })};
}

HttpResponse StandinService::control(const HttpRequest &request)
{
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // Taken first and with any method, so the rules for paths and methods below do not apply to
    // the test hooks.
    if (path.startsWith(QLatin1String("/test/")))
        return testHook(request);
    if (path == QLatin1String("/status") && get)
        return {200, json(statusObject())};
    // A status other than 200 lets this path behave like that of a service without it.
    if (path == QLatin1String("/agents") && get)
        return m_agentsStatus == 200 ? HttpResponse {200, json(m_launcher->agents())} : HttpResponse {m_agentsStatus, "{\"error\":\"not_found\"}"};
    if (path == QLatin1String("/pair-code") && post)
        return mintCode();
    if (path == QLatin1String("/pair-code") && get) {
        QJsonObject state;
        // The order decides what is told: a running pause hides the code's own state, and then
        // comes whether there is a code at all.
        if (m_pausedUntilMs > nowMs()) {
            state.insert(QLatin1String("state"), QStringLiteral("paused"));
            state.insert(QLatin1String("pausedUntil"), double(m_pausedUntilMs));
        } else if (!m_code) {
            state.insert(QLatin1String("state"), QStringLiteral("none"));
        } else if (m_code->state == QLatin1String("waiting") && nowMs() >= m_code->expiresAtMs) {
            // Worked out from the clock when asked; the stored state stays "waiting", and
            // handlePair() makes the same comparison for itself.
            state.insert(QLatin1String("state"), QStringLiteral("expired"));
        } else {
            // Here the pause is over, but the code it struck cannot be used again, so it is
            // reported as expired.
            state.insert(QLatin1String("state"), m_code->state == QLatin1String("paused") ? QStringLiteral("expired") : m_code->state);
            if (!m_code->phone.isEmpty())
                state.insert(QLatin1String("phone"), m_code->phone);
            if (!m_code->route.isEmpty())
                state.insert(QLatin1String("route"), m_code->route);
        }
        return {200, json(state)};
    }
    // An empty result means the request was not an update request, and the search goes on.
    if (auto answered = updateControl(request))
        return *answered;
    // A path that exists but was asked with another method gets 405, any other path 404. A new
    // control path has to be added here too, or its wrong methods are answered with 404.
    const bool known = path == QLatin1String("/status") || path == QLatin1String("/agents") || path == QLatin1String("/pair-code")
        || path == QLatin1String("/update/install") || path == QLatin1String("/update/restart");
    return known ? HttpResponse {405, "{\"error\":\"method_not_allowed\"}"} : HttpResponse {404, "{\"error\":\"not_found\"}"};
}

} // namespace quorvel::standin
