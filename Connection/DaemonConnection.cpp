#include "Connection/DaemonConnection.h"

#include "Connection/LocalListener.h"
#include "Connection/RelayAccess.h"
#include "Protocol/ThreadSanitizer.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>

namespace quorvel {

namespace {

// Milliseconds since 1970 on the wall clock, with the fraction of a millisecond kept.
double wallClockMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// Once the service's key is known for a computer, a plain route to it would hand its pairing
// token to whoever answers on that address, and would also be where a failed sealed attempt
// falls back to. Such routes are left out; a list without any key is kept as it is.
std::vector<ConnectionRoute> withoutPlainRoutesWhenKeyed(std::vector<ConnectionRoute> routes)
{
    const bool keyed = std::any_of(routes.begin(), routes.end(), [](const ConnectionRoute &r) { return DaemonConnection::isSealed(r); });
    if (keyed)
        routes.erase(std::remove_if(routes.begin(), routes.end(), [](const ConnectionRoute &r) { return !DaemonConnection::isSealed(r); }),
                     routes.end());
    return routes;
}

} // namespace

DaemonConnection::DaemonConnection(std::vector<ConnectionRoute> routes, QString token, ClientInfo client,
                                   ConnectionTimings timings, QObject *parent)
    : QObject(parent)
    , m_routes(withoutPlainRoutesWhenKeyed(std::move(routes)))
    , m_token(std::move(token))
    , m_client(std::move(client))
    , m_timings(timings)
{
    // Named, so that a profile, a debugger or the thread map tells the reader from the others.
    m_reader.setObjectName(QStringLiteral("link reader"));
    m_reader.setMaxThreadCount(1);
    m_reader.setExpiryTimeout(-1);
}

DaemonConnection::~DaemonConnection()
{
    m_closedByUser = true;
    teardown();
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->stopped = true;
        m_inbox->texts.clear();
    }
    // The batch being read hands nothing back once stopped; it ends before the members go.
    m_reader.waitForDone();
}

// ---- operations for the owner --------------------------------------------------------------

void DaemonConnection::start()
{
    m_closedByUser = false;
    m_routeIndex = 0;
    connectRoute();
}

bool DaemonConnection::send(const ClientFrame &frame)
{
    return m_task && m_state.kind == State::Kind::connected && sendOn(frame, m_task);
}

void DaemonConnection::close()
{
    m_closedByUser = true;
    teardown();
    setState(State::offline());
    if (!m_finishing) {
        m_finishing = true;
        if (!m_deliveryScheduled) {
            m_deliveryScheduled = true;
            QMetaObject::invokeMethod(this, &DaemonConnection::deliver, Qt::QueuedConnection);
        }
    }
}

// ---- routes --------------------------------------------------------------------------------

bool DaemonConnection::isSealed(const ConnectionRoute &route)
{
    if (route.asRelay())
        return true;
    return route.asLan()->daemonKey.has_value();
}

const ConnectionRoute *DaemonConnection::currentRoute() const
{
    if (m_routes.empty())
        return nullptr;
    const qint64 n = qint64(m_routes.size());
    return &m_routes[size_t(((m_routeIndex % n) + n) % n)];
}

bool DaemonConnection::currentRouteSealed() const
{
    const ConnectionRoute *route = currentRoute();
    return route && isSealed(*route);
}

std::optional<QNetworkRequest> DaemonConnection::makeRequest(const ConnectionRoute &route, const ConnectionTimings &timings)
{
    if (const auto *lan = route.asLan()) {
        const auto url = lan->endpoint.url(QStringLiteral("ws"), QStringLiteral("/ws"));
        if (!url)
            return std::nullopt;
        QNetworkRequest request(*url);
        request.setTransferTimeout(int(timings.requestTimeout.count()));
        return request;
    }
    const auto *relay = route.asRelay();
    const auto url = normalizedRelayURL(relay->relay.url, QLatin1String(kRelayConnectPath), relay->relay.id, RelaySchemes::connect);
    if (!url)
        return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(timings.requestTimeout.count()));
    // The pairing token never travels in a header; the relay sees only the access token.
    request.setRawHeader("Authorization", relayAuthorization(relay->access));
    return request;
}

ClientFrame DaemonConnection::helloFrame() const
{
    return ClientFrame::Hello {.protocol = kProtocolVersion, .token = m_token, .client = m_client};
}

// ---- connect and teardown ------------------------------------------------------------------

namespace {

// A route to a port on this computer that another user's socket holds: the health and
// control checks passed on an earlier listener, but whoever holds the port now is not this
// person's service, and it would be handed the token.
bool isForeignLoopback(const ConnectionRoute &route)
{
    const ConnectionRoute::Lan *lan = route.asLan();
    if (!lan)
        return false;
    const QString &host = lan->endpoint.host;
    const bool loopback = host.isEmpty() || locallistener::isLoopbackHost(host) || QHostAddress(host).isLoopback();
    return loopback && !locallistener::isOwnListener(quint16(lan->endpoint.port));
}

} // namespace

void DaemonConnection::connectRoute()
{
    teardown();
    const ConnectionRoute *route = currentRoute();
    if (!route) {
        setState(State::offline());
        return;
    }
    setState(m_attempt == 0 ? State::connecting() : State::reconnecting(m_attempt));

    const auto request = makeRequest(*route, m_timings);
    if (!request || isForeignLoopback(*route)) {
        scheduleReconnect();
        return;
    }

    // The client refuses a frame or message larger than the limit at its header, before any of
    // it is read into memory.
    auto *socket = new WebSocketClient(kMaxMessageBytes, this);
    // Checked on the reader's thread with the rest of the reading (readLoop).
    socket->leaveTextCheckToOwner();
    m_task = socket;

    // The receive loop of this socket: each handler first checks that the socket is still the
    // current one, so a late event of an old socket never acts on a newer one.
    const ConnectionRoute checked = *route;
    connect(socket, &WebSocketClient::connected, this, [this, socket, checked] {
        if (socket != m_task)
            return;
        // Looked at again once connected, before the first word goes out.
        if (isForeignLoopback(checked)) {
            scheduleReconnect();
            return;
        }
        const QStringList unsent = std::exchange(m_unsent, {});
        for (const QString &text : unsent)
            write(socket, text);
    });
    connect(socket, &WebSocketClient::messageReceived, this,
            [this, socket](const QByteArray &bytes, bool binary) { receive(socket, bytes, binary); });
    connect(socket, &WebSocketClient::disconnected, this, [this, socket] {
        if (socket == m_task)
            socketEnded();
    });
    connect(socket, &WebSocketClient::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (socket == m_task)
            socketEnded();
    });

    m_welcomeTimer = new QTimer(this);
    m_welcomeTimer->setSingleShot(true);
    // Coarse timers may fire up to 5 % early; a welcome at 4.9 s must still count.
    m_welcomeTimer->setTimerType(Qt::PreciseTimer);
    m_welcomeTimer->setInterval(m_timings.welcome);
    connect(m_welcomeTimer, &QTimer::timeout, this, [this, socket] {
        if (socket == m_task && m_state.kind != State::Kind::connected)
            scheduleReconnect();
    });
    m_welcomeTimer->start();

    socket->open(*request);
    if (socket != m_task)
        return; // the socket failed at once and a reconnection is already under way

    if (!isSealed(*route)) {
        sendOn(helloFrame(), socket);
        return;
    }
    const QString key = route->asRelay() ? route->asRelay()->daemonKey : *route->asLan()->daemonKey;
    auto handshake = E2ESession::Handshake::make(key);
    if (!handshake) {
        scheduleReconnect();
        return;
    }
    m_handshake = std::move(handshake);
    write(socket, m_handshake->hello());
}

void DaemonConnection::teardown()
{
    if (m_welcomeTimer) {
        m_welcomeTimer->stop();
        m_welcomeTimer->deleteLater();
        m_welcomeTimer = nullptr;
    }
    if (m_pingLoop) {
        m_pingLoop->stop();
        m_pingLoop->deleteLater();
        m_pingLoop = nullptr;
    }
    if (WebSocketClient *socket = std::exchange(m_task, nullptr)) {
        disconnect(socket, nullptr, this, nullptr);
        // A socket that has reported an error is dead underneath: a close frame would be a
        // write to a closed connection, so it is only dropped.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->error() == QAbstractSocket::UnknownSocketError) {
            // Going away (1001), no reason. The socket goes once the peer has answered the close,
            // or after a short grace when it does not; it no longer belongs to the connection, so
            // dropping the connection right after close() does not cut the close frame short.
            socket->setParent(nullptr);
            connect(socket, &WebSocketClient::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(2000, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        } else {
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
            socket->deleteLater();
        }
    }
    m_unsent.clear();
    m_endedWhileReading = false;
    // What the old socket sent and was not read yet is dropped with it.
    ++m_socketGeneration;
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->texts.clear();
        m_inbox->generation = m_socketGeneration;
    }
    m_unreadBytes = 0;
    m_unreadTexts = 0;
    m_deliveredSincePing = false;
    m_handshake.reset();
    m_e2e.reset();
    m_opener.reset();
    m_unansweredPings = 0;
    m_pingSentAt.clear();
}

void DaemonConnection::socketEnded()
{
    // The texts the socket brought before it ended are read and handled first: the last of
    // them may say why it ended (a refused token, the pairing gone), and that decides whether
    // to connect again.
    if (m_unreadTexts > 0) {
        m_endedWhileReading = true;
        return;
    }
    scheduleReconnect();
}

void DaemonConnection::readingSettled()
{
    if (m_endedWhileReading && m_unreadTexts == 0) {
        m_endedWhileReading = false;
        scheduleReconnect();
    }
}

void DaemonConnection::scheduleReconnect()
{
    if (m_closedByUser)
        return;
    const bool wasConnected = m_state.kind == State::Kind::connected;
    teardown();
    m_routeIndex += 1;
    const qint64 round = std::max<qint64>(qint64(m_routes.size()), 1);
    std::chrono::milliseconds wait;
    if (!wasConnected && m_routeIndex % round != 0) {
        wait = m_timings.nextRoute;
    } else {
        m_attempt += 1;
        wait = m_timings.backoff(m_attempt);
    }
    setState(m_attempt > 0 ? State::reconnecting(m_attempt) : State::connecting());
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this] {
        if (!m_closedByUser && !m_task)
            connectRoute();
    });
}

// ---- writing -------------------------------------------------------------------------------

bool DaemonConnection::sendOn(const ClientFrame &frame, WebSocketClient *socket)
{
    QByteArray bytes;
    try {
        bytes = frame.encode();
    } catch (const wire::EncodeError &) {
        return false;
    }
    if (currentRouteSealed()) {
        if (!m_e2e)
            return false;
        auto sealed = m_e2e->seal(QByteArrayView(bytes));
        if (!std::holds_alternative<QString>(sealed))
            return false;
        return write(socket, std::get<QString>(sealed));
    }
    return write(socket, QString::fromUtf8(bytes));
}

bool DaemonConnection::write(WebSocketClient *socket, const QString &text)
{
    switch (socket->state()) {
    case QAbstractSocket::ConnectedState:
        if (socket->error() != QAbstractSocket::UnknownSocketError) {
            writeFailed(socket);
            return false;
        }
        if (socket->sendTextMessage(text) < 0) {
            writeFailed(socket);
            return false;
        }
        return true;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        // The first message goes out as soon as the upgrade completes.
        if (socket == m_task) {
            m_unsent << text;
            return true;
        }
        return false;
    default:
        // Never write to a socket that is closing or closed; that is a failed write.
        writeFailed(socket);
        return false;
    }
}

void DaemonConnection::writeFailed(WebSocketClient *socket)
{
    // Reported later, as the platform would, and only acted on while it is the current socket.
    // A socket whose peer has gone while what it sent is still read tells its end itself.
    QMetaObject::invokeMethod(this, [this, socket] {
        if (socket == m_task && socket->state() != QAbstractSocket::ClosingState && !m_endedWhileReading)
            scheduleReconnect();
    }, Qt::QueuedConnection);
}

// ---- reading -------------------------------------------------------------------------------

void DaemonConnection::receive(WebSocketClient *socket, const QByteArray &bytes, bool binary)
{
    if (!m_task || socket != m_task)
        return;
    // A binary message is read as the text it holds, when it holds one.
    if (binary && !QByteArrayView(bytes).isValidUtf8())
        return;
    if (!currentRouteSealed()) {
        take(bytes);
        return;
    }
    if (m_handshake) {
        if (!binary && !QByteArrayView(bytes).isValidUtf8()) {
            refuse(socket);
            return;
        }
        auto accepted = m_handshake->acceptHello(QString::fromUtf8(bytes));
        if (!std::holds_alternative<E2ESession>(accepted)) {
            scheduleReconnect();
            return;
        }
        m_handshake.reset();
        m_e2e = std::get<E2ESession>(std::move(accepted));
        // Its opening half goes to the reader: the two halves count apart (sent, received).
        m_opener = std::make_shared<E2ESession>(*m_e2e);
        sendOn(helloFrame(), socket);
        return;
    }
    if (!m_e2e) {
        scheduleReconnect();
        return;
    }
    // Opened on the reader's thread, in order, since each text counts in the session.
    take(bytes);
}

namespace {

DaemonConnection::Reading readUtf8(QByteArrayView utf8)
{
    try {
        return {true, DaemonFrame::decode(utf8)};
    } catch (const wire::DecodeError &) {
        // A text that is not a frame is dropped; the next one is read as usual.
        return {};
    }
}

} // namespace

void DaemonConnection::take(QByteArray text)
{
    m_unreadBytes += text.size();
    ++m_unreadTexts;
    bool start = false;
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->texts.push_back({std::move(text), m_socketGeneration, m_opener});
        start = !std::exchange(m_inbox->running, true);
    }
    if (start) {
        const sanitizer::HandOver handOver(m_inbox.get()); // the pool's queue orders the start
        m_reader.start([inbox = m_inbox, self = this] { readLoop(inbox, self); });
    }
    paceReading();
    readingSettled();
}

void DaemonConnection::readLoop(const std::shared_ptr<Inbox> &inbox, DaemonConnection *connection)
{
    sanitizer::takeOver(inbox.get());
    for (;;) {
        // A batch of kBatchBytes at most (or one longer text), of one socket: what it decodes
        // into, many times its text for small frames, stays within the backlog's reach while
        // the next batch is read.
        std::vector<Inbox::Text> texts;
        qint64 bytes = 0;
        {
            std::lock_guard lock(inbox->mutex);
            while (!inbox->texts.empty() && (texts.empty() || (bytes + inbox->texts.front().text.size() <= kBatchBytes
                                                               && inbox->texts.front().generation == texts.front().generation))) {
                bytes += inbox->texts.front().text.size();
                texts.push_back(std::move(inbox->texts.front()));
                inbox->texts.pop_front();
            }
            if (texts.empty() || inbox->stopped) {
                inbox->running = false;
                return;
            }
        }
        std::vector<Read> out;
        out.reserve(texts.size());
        for (const Inbox::Text &t : texts) {
            if (!t.opener) {
                if (!QByteArrayView(t.text).isValidUtf8()) {
                    out.push_back({Reading {false, std::nullopt, true}, 0});
                    break;
                }
                out.push_back({readUtf8(t.text), t.text.size()});
                continue;
            }
            auto opened = t.opener->openUtf8(QByteArrayView(t.text));
            if (!std::holds_alternative<QByteArray>(opened)) {
                // The channel is broken from here on: nothing after it opens either. A sealed
                // text is base64, so one that is not UTF-8 is caught here, at no cost to the
                // texts that open.
                out.push_back({Reading {false, std::nullopt, !QByteArrayView(t.text).isValidUtf8()}, 0});
                break;
            }
            const QByteArray &utf8 = std::get<QByteArray>(opened);
            out.push_back({readUtf8(utf8), utf8.size()});
        }
        std::lock_guard lock(inbox->mutex);
        if (inbox->stopped) {
            inbox->running = false;
            return;
        }
        routeOutput(*inbox, texts.front().generation, out);
        // Handed back in the order read; dropped with the connection if it goes first.
        const sanitizer::HandOver handOver(connection); // the queued call orders the batch
        QMetaObject::invokeMethod(
            connection,
            [connection, generation = texts.front().generation, out = std::move(out), bytes, n = qint64(texts.size())]() mutable {
                sanitizer::takeOver(connection);
                connection->readDone(generation, std::move(out), bytes, n);
            },
            Qt::QueuedConnection);
    }
}

void DaemonConnection::routeOutput(Inbox &inbox, quint64 generation, std::vector<Read> &batch)
{
    // A socket torn down since: its output is not fed, as none of its frames is handled.
    if (!inbox.route || generation != inbox.generation)
        return;
    std::vector<const DaemonFrame::TermOutput *> outputs;
    std::vector<size_t> at;
    for (size_t i = 0; i < batch.size(); ++i) {
        const std::optional<DaemonFrame> &frame = batch[i].reading.frame;
        if (const auto *output = frame ? frame->as<DaemonFrame::TermOutput>() : nullptr) {
            outputs.push_back(output);
            at.push_back(i);
        }
    }
    if (outputs.empty())
        return;
    const std::vector<OutputRoute::Routing> routing = inbox.route->route(outputs);
    // A session's fed frames stand as one Routed, in the place of the first; a reset, or output
    // after the stream's term.closed, starts another, so the owner hears of each in its place.
    std::map<QString, size_t> standing; // a session's Routed in the batch
    size_t next = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        Read &read = batch[i];
        if (!read.reading.frame)
            continue;
        if (const auto *closed = read.reading.frame->as<DaemonFrame::TermClosed>()) {
            standing.erase(closed->sessionId);
            continue;
        }
        if (next >= at.size() || at[next] != i)
            continue;
        const OutputRoute::Routing &r = routing.at(next++);
        if (r.kind == OutputRoute::Routing::owner)
            continue;
        if (r.kind == OutputRoute::Routing::fed) {
            const auto *output = read.reading.frame->as<DaemonFrame::TermOutput>();
            const auto it = standing.find(output->sessionId);
            if (it == standing.end() || output->reset || batch[it->second].routed->token != r.token) {
                read.routed = Routed {output->sessionId, r.token, output->reset, 1, read.bytes};
                standing[output->sessionId] = i;
            } else {
                Routed &first = *batch[it->second].routed;
                ++first.frames;
                first.bytes += read.bytes;
            }
        }
        // The bytes go with the frame, here: the owner's thread never holds them.
        read.reading.frame.reset();
    }
}

void DaemonConnection::readDone(quint64 generation, std::vector<Read> batch, qint64 bytes, qint64 texts)
{
    // A batch of a socket torn down since: its texts were let go with it.
    if (generation != m_socketGeneration)
        return;
    m_unreadBytes -= bytes;
    m_unreadTexts -= texts;
    for (Read &read : batch) {
        if (!read.reading.opened) {
            if (read.reading.notUtf8)
                refuse(m_task);
            else
                scheduleReconnect();
            return;
        }
        if (read.routed)
            emitEvent(std::move(*read.routed));
        else if (read.reading.frame)
            handleFrame(std::move(*read.reading.frame), read.bytes);
        // A frame handled here may have torn the socket down: the rest of its batch goes too.
        if (m_socketGeneration != generation)
            break;
    }
    paceReading();
    readingSettled();
}

void DaemonConnection::refuse(WebSocketClient *socket)
{
    // The socket tells the peer why (1007) and goes; what it brought after the text is dropped
    // with it.
    if (socket)
        socket->refuseText();
    scheduleReconnect();
}

void DaemonConnection::setOutputRoute(std::shared_ptr<OutputRoute> route)
{
    std::lock_guard lock(m_inbox->mutex);
    m_inbox->route = std::move(route);
}

bool DaemonConnection::isHoldingBack() const
{
    return m_task && m_task->isReadHeld();
}

void DaemonConnection::setHeldByOwner(qint64 bytes)
{
    if (bytes == m_heldByOwner)
        return;
    m_heldByOwner = std::max<qint64>(0, bytes);
    paceReading();
}

qint64 DaemonConnection::pendingWriteBytes() const
{
    return m_task ? m_task->pendingWriteBytes() : 0;
}

void DaemonConnection::paceReading()
{
    const qint64 waiting = backlogBytes();
    m_backlogPeak = std::max(m_backlogPeak, waiting);
    if (m_task)
        m_task->setReadPaused(waiting >= kMaxBacklogBytes);
}

DaemonConnection::Reading DaemonConnection::readPlain(QStringView text)
{
    return readUtf8(text.toUtf8());
}

DaemonConnection::Reading DaemonConnection::readSealed(E2ESession &session, QStringView text)
{
    // The opened bytes are read as they are, without a round trip through UTF-16.
    auto opened = session.openUtf8(text);
    if (!std::holds_alternative<QByteArray>(opened))
        return {false, std::nullopt};
    return readUtf8(std::get<QByteArray>(opened));
}

void DaemonConnection::handleFrame(DaemonFrame frame, qint64 bytes)
{
    if (const auto *welcome = frame.as<DaemonFrame::Welcome>()) {
        m_attempt = 0;
        m_unansweredPings = 0;
        if (m_welcomeTimer) {
            m_welcomeTimer->stop();
            m_welcomeTimer->deleteLater();
            m_welcomeTimer = nullptr;
        }
        const ConnectionRoute *route = currentRoute();
        emitEvent(Route {route->kind(), isSealed(*route)});
        setState(State::connected(welcome->daemon));
        startPinging();
        emitEvent(Frame {std::move(frame), bytes});
        return;
    }
    if (const auto *error = frame.as<DaemonFrame::Error>()) {
        if (error->code == ErrorCode::unauthorized || error->code == ErrorCode::unsupportedProtocol) {
            emitEvent(Frame {std::move(frame), bytes});
            stopForGood();
            return;
        }
    }
    if (frame.is<DaemonFrame::Unpaired>()) {
        emitEvent(Frame {std::move(frame), bytes});
        stopForGood();
        return;
    }
    if (const auto *p = frame.as<DaemonFrame::Pong>()) {
        emitEvent(Pong {p->t, m_socketGeneration, bytes});
        return;
    }
    if (frame.isUnknown())
        return;
    emitEvent(Frame {std::move(frame), bytes});
}

void DaemonConnection::stopForGood()
{
    // The event stream stays open: the owner may start again later.
    m_closedByUser = true;
    teardown();
    setState(State::offline());
}

// ---- keep-alive ----------------------------------------------------------------------------

void DaemonConnection::startPinging()
{
    if (m_pingLoop) {
        m_pingLoop->stop();
        m_pingLoop->deleteLater();
    }
    m_pingLoop = new QTimer(this);
    m_pingLoop->setInterval(m_timings.pingInterval);
    m_pingLoop->setTimerType(Qt::PreciseTimer);
    connect(m_pingLoop, &QTimer::timeout, this, &DaemonConnection::ping);
    m_pingLoop->start();
}

void DaemonConnection::ping()
{
    if (!m_task || m_endedWhileReading)
        return;
    // Frames that reached the owner say the service is there, as a pong would.
    if (std::exchange(m_deliveredSincePing, false))
        m_unansweredPings = 0;
    if (m_unansweredPings >= 2) {
        scheduleReconnect();
        return;
    }
    m_unansweredPings += 1;
    const double t = wallClockMs();
    m_pingSentAt[t] = std::chrono::steady_clock::now();
    if (m_pingSentAt.size() > 8) {
        for (auto it = m_pingSentAt.begin(); it != m_pingSentAt.end();)
            it = it->first > t - 60000.0 ? std::next(it) : m_pingSentAt.erase(it);
    }
    sendOn(ClientFrame::Ping {.t = t}, m_task);
}

void DaemonConnection::pong(double t)
{
    m_unansweredPings = 0;
    const auto it = m_pingSentAt.find(t);
    if (it == m_pingSentAt.end())
        return;
    const auto elapsed = std::chrono::steady_clock::now() - it->second;
    m_pingSentAt.erase(it);
    Q_EMIT latencyMeasured(std::chrono::duration<double>(elapsed).count());
}

// ---- events --------------------------------------------------------------------------------

void DaemonConnection::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emitEvent(std::move(state));
}

void DaemonConnection::emitEvent(Event event)
{
    if (m_finishing)
        return;
    if (const auto *frame = std::get_if<Frame>(&event))
        m_undeliveredBytes += frame->bytes;
    else if (const auto *p = std::get_if<Pong>(&event))
        m_undeliveredBytes += p->bytes;
    else if (const auto *routed = std::get_if<Routed>(&event))
        m_undeliveredBytes += routed->bytes;
    m_backlogPeak = std::max(m_backlogPeak, backlogBytes());
    const auto *frame = std::get_if<Frame>(&event);
    if (const auto *output = frame ? frame->frame.as<DaemonFrame::TermOutput>() : nullptr) {
        if (m_events.empty() || !std::holds_alternative<Turns>(m_events.back()))
            m_events.push_back(Turns {});
        Turns &turns = std::get<Turns>(m_events.back());
        std::deque<Frame> &waiting = turns.bySession[output->sessionId];
        if (waiting.empty())
            turns.order.push_back(output->sessionId);
        waiting.push_back(std::move(*std::get_if<Frame>(&event)));
    } else {
        m_events.push_back(std::move(event));
    }
    if (!m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QMetaObject::invokeMethod(this, &DaemonConnection::deliver, Qt::QueuedConnection);
    }
}

void DaemonConnection::deliver()
{
    m_deliveryScheduled = false;
    // A slot may start, send or close; events it produces join the end of the queue and are
    // delivered in this same pass, unless the pass has run for its slice: then the rest waits
    // for the next turn of the loop, so that a flood of frames does not hold back the person's
    // keys, clicks and paints.
    constexpr auto slice = std::chrono::milliseconds(8);
    const auto started = std::chrono::steady_clock::now();
    while (!m_events.empty()) {
        if (std::chrono::steady_clock::now() - started >= slice) {
            m_deliveryScheduled = true;
            QMetaObject::invokeMethod(this, &DaemonConnection::deliver, Qt::QueuedConnection);
            paceReading();
            return;
        }
        if (auto *turns = std::get_if<Turns>(&m_events.front())) {
            // The next session's oldest frame; the session goes to the back of the turns.
            const QString session = std::move(turns->order.front());
            turns->order.pop_front();
            const auto waiting = turns->bySession.find(session);
            Frame frame = std::move(waiting->second.front());
            waiting->second.pop_front();
            if (waiting->second.empty())
                turns->bySession.erase(waiting);
            else
                turns->order.push_back(session);
            if (turns->order.empty())
                m_events.pop_front();
            m_undeliveredBytes -= frame.bytes;
            m_deliveredSincePing = true;
            Q_EMIT frameReceived(frame.frame);
            paceReading();
            continue;
        }
        Event event = std::move(m_events.front());
        m_events.pop_front();
        if (const auto *state = std::get_if<State>(&event)) {
            Q_EMIT stateChanged(*state);
        } else if (const auto *frame = std::get_if<Frame>(&event)) {
            m_undeliveredBytes -= frame->bytes;
            m_deliveredSincePing = true;
            Q_EMIT frameReceived(frame->frame);
        } else if (const auto *p = std::get_if<Pong>(&event)) {
            m_undeliveredBytes -= p->bytes;
            if (p->socket == m_socketGeneration && m_task)
                pong(p->t);
        } else if (const auto *route = std::get_if<Route>(&event)) {
            Q_EMIT routeEstablished(route->kind, route->sealed);
        } else if (const auto *routed = std::get_if<Routed>(&event)) {
            m_undeliveredBytes -= routed->bytes;
            m_deliveredSincePing = true;
            Q_EMIT outputRouted(routed->sessionId, routed->token, routed->reset, routed->frames);
        }
        // Reading starts again as soon as there is room, not only once all is delivered.
        paceReading();
    }
    if (m_finishing && !m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

} // namespace quorvel
