/*
 * Plays the provider's side of a realtime voice conversation in two wire dialects, with scripted
 * words, tool calls and audio. A plain TCP listener examines each handshake, checks its token and
 * passes accepted sockets to a WebSocket server that does no listening of its own. Incoming audio
 * runs through a level detector whose end of speech starts a reply, which a timer sends in chunks
 * until it is finished or new speech interrupts it. A second port serves HTTP hooks that read what
 * was recorded and force failures. Work done for a client may close its socket, so timers and
 * handlers look the client up again instead of holding on to it.
 */
#include "VoiceStandin.h"

#include "VoiceTokens.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrlQuery>

#include <cmath>

namespace quorvel::standin {

namespace {

constexpr int kRate = 24000;
// 24000 / 50 = 480 samples in one detector window.
constexpr int kFrameSamples = kRate / 50;          // 20 ms
// 24000 / 10 * 2 = 4800 bytes: two per sample, so a chunk never splits one.
constexpr int kChunkBytes = kRate / 10 * 2;        // 100 ms of reply audio
// These count windows in a row. The larger number for silence lets a speaker pause between words
// without ending the turn.
constexpr int kSpeechFrames = 3;                   // 60 ms of voice starts speech
constexpr int kSilenceFrames = 25;                 // 500 ms of quiet ends it
const QString kOpenAIPath = QStringLiteral("/v1/realtime");
// Compared with the whole request path, both when the handshake is checked and when the client's
// dialect is chosen.
const QString kGeminiPath
    = QStringLiteral("/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained");

// Broken JSON, or JSON that is not an object, gives an empty object. Callers can then read fields
// without checking, and find none.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

HttpResponse answer(const QJsonObject &o, int status = 200)
{
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// A frame here is one sample: 1440 of them give 60 ms. Multiplying first keeps the integer
// division from losing the fraction of a second.
qint64 msOf(qint64 frames)
{
    return frames * 1000 / kRate;
}

} // namespace

VoiceStandin::VoiceStandin(VoiceStandinOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_server.setParent(this);
    // One signal may stand for several waiting connections, hence the loop. Each socket is moved
    // from the listener's ownership to this object's.
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_listener.nextPendingConnection()) {
            s->setParent(this);
            route(s);
        }
    });
    connect(&m_control, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_control.nextPendingConnection()) {
            s->setParent(this);
            serveOneRequest(s, [this](const HttpRequest &r) { return control(r); });
        }
    });
    // Fires only for sockets that route has handed over and whose WebSocket handshake is complete.
    connect(&m_server, &QWebSocketServer::newConnection, this, &VoiceStandin::accept);
}

bool VoiceStandin::listen(QString *error)
{
    if (!m_listener.listen(QHostAddress::LocalHost, m_options.port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.port).arg(m_listener.errorString());
        return false;
    }
    if (!m_control.listen(QHostAddress::LocalHost, m_options.controlPort)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.controlPort).arg(m_control.errorString());
        return false;
    }
    return true;
}

// ---- the handshake ---------------------------------------------------------------------------

// Reads the upgrade's head without consuming it, so that an accepted one goes whole to the
// WebSocket server and a refused one is answered with its HTTP status here.
void VoiceStandin::route(QTcpSocket *socket)
{
    // Shared by the timer and the reader, which both outlive this call. Whichever finds it true
    // does nothing, so a handshake is judged once; a second look would spend another single-use
    // token or another test refusal.
    auto decided = std::make_shared<bool>(false);
    // Drops a connection whose request head has not arrived within 10 seconds. The socket is the
    // timer's context, so the timer goes away with it.
    QTimer::singleShot(10000, socket, [socket, decided] {
        if (!*decided)
            socket->abort();
    });
    auto look = [this, socket, decided] {
        if (*decided)
            return;
        // The 4 extra bytes leave room for the blank line that ends a head of the greatest allowed
        // length.
        const QByteArray peeked = socket->peek(kMaxHeadBytes + 4);
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        // An unfinished head waits for more bytes. Once it has outgrown the limit it is decided
        // anyway, and answered with 400.
        if (end < 0 && peeked.size() <= kMaxHeadBytes)
            return;
        *decided = true;
        // Our reader must be gone before the WebSocket server starts to read from the same socket.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const auto request = end < 0 ? std::nullopt : parseRequestHead(peeked.left(end));
        // Counts refused handshakes too, so a test can see each attempt to connect.
        ++m_handshakes;
        std::optional<HttpResponse> refused = request ? refusal(*request) : HttpResponse {400, "{\"error\":\"bad_request\"}"};
        if (refused) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->read(end + 4);
            writeResponse(socket, *refused);
            return;
        }
        m_server.handleConnection(socket);
        // The head was only peeked at and is still in the buffer, and the network may have nothing
        // more to announce. The signal is raised again by hand so that the server reads what is
        // there; queued, it runs after this handler has returned.
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    };
    connect(socket, &QTcpSocket::readyRead, this, look);
    // Bytes that arrived before the connection to readyRead was made would raise no signal for it,
    // so they are looked at now.
    if (socket->bytesAvailable() > 0)
        look();
}

// No value means the handshake may go on. It has effects as well as a verdict: it uses up a
// pending test refusal and spends single-use tokens, so it must run once per handshake.
std::optional<HttpResponse> VoiceStandin::refusal(const HttpRequest &request)
{
    // The test's refusal comes before all other checks and is cleared as it is taken, so it
    // affects one handshake, whatever its path or token.
    if (m_refuseWith) {
        const int status = *std::exchange(m_refuseWith, std::nullopt);
        return HttpResponse {status, "{\"error\":\"refused by the test\"}"};
    }
    QString provider;
    QByteArray scheme;
    // The path decides which provider the token must have been minted for and how the header
    // introduces it. The space belongs to the scheme, so cutting off its length leaves the bare
    // token.
    if (request.path == kOpenAIPath) {
        provider = QStringLiteral("openai");
        scheme = "Bearer ";
    } else if (request.path == kGeminiPath) {
        provider = QStringLiteral("gemini");
        scheme = "Token ";
    } else {
        return HttpResponse {404, "{\"error\":\"no such endpoint\"}"};
    }
    if (request.header("upgrade").toLower() != "websocket")
        return HttpResponse {400, "{\"error\":\"not an upgrade\"}"};
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith(scheme))
        return HttpResponse {401, "{\"error\":\"invalid_api_key\"}"};
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()));
    const auto claims = readVoiceToken(m_options.secret, token);
    // An unreadable token, one for another provider, an expired one and a spent one all get the
    // same answer. A token still passes at the exact instant of its expiry.
    if (!claims || claims->provider != provider || claims->expiresAt < QDateTime::currentDateTimeUtc()
        || m_spentTokens.contains(token))
        return HttpResponse {401, "{\"error\":\"invalid_api_key\"}"};
    // Marked only after every check has passed, so a refused handshake does not use the token up.
    // Spent tokens stay known for the life of this object; the forget hook does not clear them.
    if (claims->once)
        m_spentTokens.insert(token);
    return std::nullopt;
}

void VoiceStandin::accept()
{
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(16 * 1024 * 1024);
        Client &c = m_clients[socket];
        c.socket = socket;
        // refusal lets just two paths through, so what is not the Gemini path is the OpenAI one.
        c.dialect = socket->requestUrl().path() == kGeminiPath ? Dialect::gemini : Dialect::openAI;
        // The handler keeps the socket and looks the client up for each message, because the
        // client may have left the map by then.
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
            const auto it = m_clients.find(socket);
            if (it != m_clients.end())
                message(it->second, text);
        });
        // A socket may end inside a call that holds its client or walks the clients (a write
        // or a close can disconnect at once), so it leaves the map only afterwards.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            QMetaObject::invokeMethod(this, [this, socket] {
                m_clients.erase(socket);
                socket->deleteLater();
            }, Qt::QueuedConnection);
        });
        // Done before the greeting, so that the client sees its connection open and close without
        // a session. The entry leaves the map through the disconnected handler above.
        if (m_dropNext > 0) {
            --m_dropNext;
            socket->close(QWebSocketProtocol::CloseCode(m_dropCode), m_dropReason);
            continue;
        }
        // In this dialect the server speaks first. The other one waits for the client's "setup"
        // frame, which message answers.
        if (c.dialect == Dialect::openAI)
            send(c, {{"type", "session.created"}, {"session", QJsonObject {{"id", "sess_standin"}}}});
    }
}

// ---- the conversation ------------------------------------------------------------------------

void VoiceStandin::send(Client &c, const QJsonObject &frame)
{
    c.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// One counter serves both kinds, so numbers do not repeat within a client: speech gets item_u1 and
// the reply after it item_r2.
QString VoiceStandin::nextItem(Client &c, const char *kind)
{
    return QStringLiteral("item_%1%2").arg(QLatin1String(kind)).arg(++c.items);
}

void VoiceStandin::message(Client &c, const QString &text)
{
    const QJsonObject m = object(text.toUtf8());
    QByteArray audio;
    bool isAudio = false;
    // Both dialects carry base64 audio inside JSON, in different places. It is brought to plain
    // bytes here, so the detector need not know the dialect.
    if (c.dialect == Dialect::openAI && m.value("type").toString() == QLatin1String("input_audio_buffer.append")) {
        isAudio = true;
        audio = QByteArray::fromBase64(m.value("audio").toString().toLatin1());
    } else if (c.dialect == Dialect::gemini && m.value("realtimeInput").toObject().contains("audio")) {
        isAudio = true;
        audio = QByteArray::fromBase64(m.value("realtimeInput").toObject().value("audio").toObject().value("data").toString().toLatin1());
    }
    if (isAudio) {
        // Audio is counted but not recorded, so the frames a test reads back hold only the others.
        ++m_audioChunks;
        microphone(c, audio);
        return;
    }
    // Recorded before it is interpreted, so frames that nothing below recognises can be seen by a
    // test as well.
    m_frames.append(m);
    if (c.dialect == Dialect::openAI) {
        const QString type = m.value("type").toString();
        if (type == QLatin1String("session.update")) {
            send(c, {{"type", "session.updated"}, {"session", m.value("session")}});
        } else if (type == QLatin1String("conversation.item.truncate")) {
            // Keeps the client's statement of how much of the reply was heard; a test can set it
            // against the sentMs that endReply records for the same item.
            m_truncations.append(QJsonObject {{"item", m.value("item_id")}, {"audio_end_ms", m.value("audio_end_ms")}});
        } else if (type == QLatin1String("conversation.item.create")
            && m.value("item").toObject().value("type").toString() == QLatin1String("function_call_output")) {
            const QJsonObject item = m.value("item").toObject();
            // Stored in the same shape for both dialects. Here the output alone starts nothing:
            // the client has to ask for the next reply with response.create.
            m_toolOutputs.append(QJsonObject {{"callId", item.value("call_id")}, {"output", item.value("output")}});
        } else if (type == QLatin1String("response.create")) {
            // A client has one reply at a time. A second request gets an error and the running
            // reply goes on undisturbed.
            if (c.reply)
                send(c, {{"type", "error"}, {"error", QJsonObject {{"code", "conversation_already_has_active_response"},
                                                         {"message", "A response is already in progress."}}}});
            else
                startReply(c);
        }
        return;
    }
    if (m.contains("setup")) {
        send(c, {{"setupComplete", QJsonObject {}}});
    } else if (m.contains("toolResponse")) {
        for (const QJsonValue &r : m.value("toolResponse").toObject().value("functionResponses").toArray())
            m_toolOutputs.append(QJsonObject {{"callId", r.toObject().value("id")},
                {"output", r.toObject().value("response").toObject().value("output")}});
        // In this dialect the tool results themselves ask for the reply to continue; startReply
        // does nothing if one is already running.
        startReply(c);
    } else if (m.value("clientContent").toObject().value("turnComplete").toBool() && !c.reply) {
        startReply(c);
    }
}

// A plain energy detector over 20 ms frames: enough to tell speech from silence and echo
// from a cancelled echo.
void VoiceStandin::microphone(Client &c, const QByteArray &pcm)
{
    // The bytes are taken as 16-bit samples in the machine's own byte order; an odd byte at the
    // end is ignored.
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    // Energy and position are kept in the client, so windows run across message boundaries and a
    // message may have any length. One of 2400 samples completes five windows.
    for (qsizetype i = 0; i < n; ++i) {
        c.energy += double(samples[i]) * samples[i];
        ++c.frames;
        ++m_audioFrames;
        if (++c.partial < kFrameSamples)
            continue;
        // The root mean square of the 480 samples, compared with the configured level.
        const bool voiced = std::sqrt(c.energy / kFrameSamples) > m_options.speechLevel;
        c.partial = 0;
        c.energy = 0;
        if (!c.speechStart) {
            // A single quiet window starts the count again, so a short click does not pass for
            // speech.
            c.voiced = voiced ? c.voiced + 1 : 0;
            // The start is dated back to the first of the three windows. If the third ends at
            // sample 4800, speech began at 4800 - 1440 = 3360, which is 140 ms.
            if (c.voiced >= kSpeechFrames)
                speechStarted(c, msOf(c.frames - qint64(kSpeechFrames) * kFrameSamples));
        } else {
            c.silent = voiced ? 0 : c.silent + 1;
            // The end is dated back in the same way, to where the quiet began: detected at sample
            // 48000, it is 48000 - 12000 = 36000, which is 1500 ms.
            if (c.silent >= kSilenceFrames)
                speechStopped(c, msOf(c.frames - qint64(kSilenceFrames) * kFrameSamples));
        }
    }
}

void VoiceStandin::speechStarted(Client &c, qint64 atMs)
{
    c.speechStart = atMs;
    c.voiced = 0;
    c.silent = 0;
    // Must be read before endReply, which empties c.reply; the interruption could not be told
    // afterwards.
    const bool interrupting = bool(c.reply);
    if (interrupting)
        endReply(c, false);
    // One dialect announces every start of speech, the other only a start that cut a reply short.
    // The cancelled reply has been closed by then, so its last frame comes before this one.
    if (c.dialect == Dialect::openAI)
        send(c, {{"type", "input_audio_buffer.speech_started"}, {"item_id", nextItem(c, "u")}, {"audio_start_ms", atMs}});
    else if (interrupting)
        send(c, {{"serverContent", QJsonObject {{"interrupted", true}}}});
}

void VoiceStandin::speechStopped(Client &c, qint64 atMs)
{
    // Needs a set speechStart, which microphone checks before it calls. The span is recorded
    // before the start is cleared.
    m_speech.append(QJsonObject {{"startMs", *c.speechStart}, {"endMs", atMs}});
    c.speechStart.reset();
    c.silent = 0;
    const QString heard = m_options.script.value("heard").toString(QStringLiteral("Hello there"));
    if (c.dialect == Dialect::openAI) {
        send(c, {{"type", "input_audio_buffer.speech_stopped"}, {"audio_end_ms", atMs}});
        send(c, {{"type", "conversation.item.input_audio_transcription.completed"}, {"item_id", QStringLiteral("item_u%1").arg(c.items)},
                    {"transcript", heard}});
    } else {
        // The transcript arrives in pieces in this dialect: "Hello there" is sent as "Hello " and
        // "there ", and the client has to join them.
        for (const QString &word : heard.split(QLatin1Char(' ')))
            send(c, {{"serverContent", QJsonObject {{"inputTranscription", QJsonObject {{"text", word + QLatin1Char(' ')}}}}}});
    }
    startReply(c);
}

void VoiceStandin::startReply(Client &c)
{
    // Several paths lead here: the end of speech, client requests, tool results and the test hook.
    // This check keeps them to one reply per client.
    if (c.reply)
        return;
    c.reply = std::make_unique<Reply>();
    Reply &r = *c.reply;
    r.item = nextItem(c, "r");
    // The scripted calls are made once per client, by its first reply; endReply sets toolsUsed, so
    // the reply that follows the tool results speaks instead.
    r.withCalls = !c.toolsUsed && !m_options.script.value("toolCalls").toArray().isEmpty();
    if (c.dialect == Dialect::openAI)
        send(c, {{"type", "response.created"}, {"response", QJsonObject {{"id", QStringLiteral("resp_%1").arg(c.items)}}}});
    if (r.withCalls) {
        // A reply that calls tools says nothing; it ends at once with its calls.
        endReply(c, true);
        return;
    }
    const QString said = m_options.script.value("said").toString(QStringLiteral("Sure."));
    if (c.dialect == Dialect::openAI)
        send(c, {{"type", "response.output_audio_transcript.delta"}, {"item_id", r.item}, {"delta", said}});
    else
        send(c, {{"serverContent", QJsonObject {{"outputTranscription", QJsonObject {{"text", said}}}}}});
    r.timer.setInterval(m_options.paceMs);
    // The timer keeps the socket, not the client, and looks it up at each tick, because the map
    // entry may be gone.
    QWebSocket *socket = c.socket;
    connect(&r.timer, &QTimer::timeout, this, [this, socket] {
        const auto it = m_clients.find(socket);
        if (it != m_clients.end())
            replyChunk(it->second);
    });
    r.timer.start();
    // The first chunk goes out at once instead of one interval later. This stays the last step,
    // because with no reply audio it ends the reply and frees what r refers to.
    replyChunk(c);
}

void VoiceStandin::replyChunk(Client &c)
{
    Reply &r = *c.reply;
    // Past the end this is empty, which is the sign to finish, so the end comes one tick after the
    // last audio. 10000 bytes go out as 4800, 4800 and 400, and the fourth call ends the reply.
    const QByteArray chunk = m_options.replyAudio.mid(r.sentBytes, kChunkBytes);
    if (chunk.isEmpty()) {
        endReply(c, true);
        return;
    }
    r.sentBytes += chunk.size();
    const QString data = QString::fromLatin1(chunk.toBase64());
    if (c.dialect == Dialect::openAI)
        send(c, {{"type", "response.output_audio.delta"}, {"item_id", r.item}, {"delta", data}});
    else
        send(c, {{"serverContent", QJsonObject {{"modelTurn", QJsonObject {{"parts", QJsonArray {QJsonObject {
                    {"inlineData", QJsonObject {{"mimeType", "audio/pcm;rate=24000"}, {"data", data}}}}}}}}}}});
}

// Needs a running reply. Completed is false when speech has interrupted it.
void VoiceStandin::endReply(Client &c, bool completed)
{
    // Taken out of the client first, so that the client already counts as free while the closing
    // frames are sent; the reply itself lives until this method returns.
    std::unique_ptr<Reply> r = std::move(c.reply);
    r->timer.stop();
    // 24000 samples of 2 bytes make 48 bytes per millisecond, so 9600 bytes sent are recorded as
    // 200 ms.
    m_replies.append(QJsonObject {{"item", r->item}, {"sentMs", r->sentBytes / 48}, {"completed", completed}});
    const QJsonObject usage = m_options.script.value("usage").toObject();
    QJsonArray calls;
    if (r->withCalls) {
        c.toolsUsed = true;
        int n = 0;
        // Collected once in a neutral shape, with ids call_1, call_2 and so on, and put into each
        // dialect's form below. Clients send the id back with the tool's output.
        for (const QJsonValue &call : m_options.script.value("toolCalls").toArray()) {
            const QJsonObject o = call.toObject();
            calls.append(QJsonObject {{"id", QStringLiteral("call_%1").arg(++n)}, {"name", o.value("name")},
                {"arguments", o.value("arguments").toObject()}});
        }
    }
    const QString said = m_options.script.value("said").toString(QStringLiteral("Sure."));
    if (c.dialect == Dialect::openAI) {
        QJsonArray output;
        for (const QJsonValue &call : calls) {
            const QJsonObject o = call.toObject();
            // Here the arguments travel as a string that itself holds JSON; the other dialect
            // sends them as an object.
            output.append(QJsonObject {{"type", "function_call"}, {"call_id", o.value("id")}, {"name", o.value("name")},
                {"arguments", QString::fromUtf8(QJsonDocument(o.value("arguments").toObject()).toJson(QJsonDocument::Compact))}});
        }
        // An interrupted reply gets no final transcript, and a reply of tool calls has said
        // nothing.
        if (!r->withCalls && completed)
            send(c, {{"type", "response.output_audio_transcript.done"}, {"item_id", r->item}, {"transcript", said}});
        QJsonObject response {{"status", completed ? "completed" : "cancelled"}, {"output", output}};
        if (!usage.isEmpty())
            response.insert("usage", usage);
        send(c, {{"type", "response.done"}, {"response", response}});
        return;
    }
    // Usage is a frame of its own here and precedes the end of the turn; in the other dialect it
    // is part of response.done. Interrupted replies report it too.
    if (!usage.isEmpty())
        send(c, {{"usageMetadata", usage}});
    if (r->withCalls) {
        QJsonArray functionCalls;
        for (const QJsonValue &call : calls) {
            const QJsonObject o = call.toObject();
            functionCalls.append(QJsonObject {{"id", o.value("id")}, {"name", o.value("name")}, {"args", o.value("arguments")}});
        }
        send(c, {{"toolCall", QJsonObject {{"functionCalls", functionCalls}}}});
    }
    // An interrupted turn is not marked complete; speechStarted sends "interrupted" in its place.
    if (completed)
        send(c, {{"serverContent", QJsonObject {{"turnComplete", true}}}});
}

// ---- test hooks ------------------------------------------------------------------------------
//
//   GET  /test/received   frames (all but audio), truncations, toolOutputs, speech, replies,
//                         audioMs, audioChunks, handshakes, clients
//   POST /test/forget     forgets what was received
//   POST /test/push       {"frames":[...], "binary":false}  sends each to every client
//   POST /test/refuse     {"status":401}                     answers the next handshake so
//   POST /test/close      {"code":4000,"reason":"..."}       closes every client
//   POST /test/drop       {"count":1,"code":4000,"reason":"..."}  closes each of the next
//                         connections as soon as it opens, before the session is answered
//   POST /test/reply      starts a reply to nobody on every client

// The clients that are still open, taken out of the map first: closing or writing to a socket
// may end it at once, and its disconnection removes it from the map.
QList<QPointer<QWebSocket>> VoiceStandin::openSockets() const
{
    // The pointers turn null when a socket is deleted, so a caller can work through the list while
    // its own writes are ending connections.
    QList<QPointer<QWebSocket>> out;
    for (const auto &[socket, c] : m_clients)
        if (socket->state() == QAbstractSocket::ConnectedState)
            out << QPointer<QWebSocket>(socket);
    return out;
}

HttpResponse VoiceStandin::control(const HttpRequest &request)
{
    const QString &path = request.path;
    const bool post = request.method == "POST";
    const QJsonObject body = object(request.body);
    // Reading changes nothing, so a test may poll this until what it waits for has appeared.
    if (path == QLatin1String("/test/received") && request.method == "GET")
        return answer({{"frames", m_frames}, {"truncations", m_truncations}, {"toolOutputs", m_toolOutputs},
            {"speech", m_speech}, {"replies", m_replies}, {"audioMs", msOf(m_audioFrames)}, {"audioChunks", m_audioChunks},
            {"handshakes", m_handshakes}, {"clients", int(m_clients.size())}});
    if (!post)
        return answer({{"error", "not_found"}}, 404);
    if (path == QLatin1String("/test/forget")) {
        // Also cancels drops that are still waiting. Open clients, spent tokens and a pending
        // refusal are left as they are.
        m_frames = m_truncations = m_toolOutputs = m_speech = m_replies = QJsonArray();
        m_audioFrames = 0;
        m_audioChunks = 0;
        m_handshakes = 0;
        m_dropNext = 0;
        return answer({});
    }
    if (path == QLatin1String("/test/push")) {
        const bool binary = body.value("binary").toBool();
        const QList<QPointer<QWebSocket>> sockets = openSockets();
        for (const QPointer<QWebSocket> &socket : sockets)
            for (const QJsonValue &f : body.value("frames").toArray()) {
                // Checked before each frame, because sending the one before may have ended the
                // connection.
                if (!socket)
                    break;
                const QByteArray text = QJsonDocument(f.toObject()).toJson(QJsonDocument::Compact);
                // The same JSON bytes either way; a test can use this to see that its client reads
                // both kinds of message.
                if (binary)
                    socket->sendBinaryMessage(text);
                else
                    socket->sendTextMessage(QString::fromUtf8(text));
            }
        return answer({{"clients", int(sockets.size())}});
    }
    if (path == QLatin1String("/test/refuse")) {
        // Waits for the next handshake, whenever it comes; a second request before then replaces
        // the first.
        m_refuseWith = body.value("status").toInt(401);
        return answer({});
    }
    if (path == QLatin1String("/test/close")) {
        const auto code = QWebSocketProtocol::CloseCode(body.value("code").toInt(QWebSocketProtocol::CloseCodeNormal));
        const QString reason = body.value("reason").toString();
        for (const QPointer<QWebSocket> &socket : openSockets())
            if (socket)
                socket->close(code, reason);
        return answer({});
    }
    if (path == QLatin1String("/test/drop")) {
        // Sets the number of connections to drop rather than adding to it, so a count of 0 calls
        // off what is left.
        m_dropNext = body.value("count").toInt(1);
        m_dropCode = body.value("code").toInt(QWebSocketProtocol::CloseCodeNormal);
        m_dropReason = body.value("reason").toString();
        return answer({});
    }
    if (path == QLatin1String("/test/reply")) {
        const QList<QPointer<QWebSocket>> sockets = openSockets();
        // A client that is already replying is passed over by startReply, yet it is still part of
        // the count in the answer.
        for (const QPointer<QWebSocket> &socket : sockets)
            if (const auto it = m_clients.find(socket.data()); socket && it != m_clients.end())
                startReply(it->second);
        return answer({{"clients", int(sockets.size())}});
    }
    return answer({{"error", "not_found"}}, 404);
}

} // namespace quorvel::standin
