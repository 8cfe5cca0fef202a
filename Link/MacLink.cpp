/*
 * Runs the link to one paired computer, over a DaemonConnection or through a responder in this
 * process, and turns its events into state that listeners watch through signals. connect() builds
 * the routes and wires the connection's signals to handleRoute, handleState and dispatch. A
 * connected state ends presence polling; any other state runs lossHandling, which settles what was
 * waiting and starts polling the relay. handleState and adopt read the route that handleRoute
 * stored, so the route has to be recorded before they run.
 */
#include "Link/MacLink.h"

#include "Link/SessionDrafts.h"
#include "Link/SessionOrder.h"
#include "Protocol/Characters.h"
#include "Protocol/FeatureFailure.h"

#include <QHostAddress>
#include <QNetworkAccessManager>

#include <algorithm>

namespace quorvel {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The parameter is moved into m_daemon, so m_id reads the member and not the parameter. Members
// are initialised in the order they are declared, so m_daemon has to stay declared ahead of m_id.
MacLink::MacLink(PairedDaemon daemon, LinkClock *clock, QObject *parent)
    : QObject(parent), m_clock(clock ? clock : LinkClock::system()), m_daemon(std::move(daemon)), m_id(m_daemon.id)
{
    // The hooks hold the link weakly and answer false once it is gone.
    QPointer<MacLink> self(this);
    m_outbox = new OutboxSender(
        OutboxSender::Hooks {
            // Written at once and answered by the connection itself: without acknowledgement
            // a prompt counts as delivered on true, so a frame the socket did not take must
            // answer false and stay queued.
            .send = [self](const ClientFrame &frame) { return self && self->carry(frame); },
            .isConnected = [self] { return self && self->carries(); },
            .acknowledgesInput = [self] { return self && self->m_acknowledgesInput; },
        },
        m_clock, this);
    QObject::connect(m_outbox, &OutboxSender::outboxChanged, this, &MacLink::outboxChanged);

    // Connected and having a connection are separate questions here: a link served by a responder
    // reports the connected state without any DaemonConnection.
    m_terms = new TermStreams(
        TermStreams::Hooks {
            .send = [self](const ClientFrame &frame) {
                if (self && self->m_connection)
                    self->m_connection->send(frame);
            },
            .isConnected = [self] { return self && self->isConnected(); },
            .hasConnection = [self] { return self && self->m_connection; },
        },
        this);

    m_drafts = new SessionDrafts(this);
    openAccounts();
}

// Cuts the handlers directly, because cancelEventLoop would emit eventLoopChanged from an object
// that is being destroyed.
MacLink::~MacLink()
{
    for (const auto &c : m_eventLoop)
        QObject::disconnect(c);
}

void MacLink::setNetwork(QNetworkAccessManager *network)
{
    // Only a manager the link created for itself is deleted. The one passed in stays the caller's,
    // and after a null the next presence fetch creates a new one.
    if (m_ownsNetwork && m_network && m_network != network)
        m_network->deleteLater();
    m_network = network;
    m_ownsNetwork = false;
}

// ---- feature clients -------------------------------------------------------------------------

// The channel holds the link weakly: a client never keeps its link.
LinkChannel MacLink::channel()
{
    QPointer<MacLink> self(this);
    // The functions ask the link at each call, so a client sees the current name and state;
    // computerId alone is fixed when the channel is made.
    return LinkChannel {
        .send = [self](const ClientFrame &frame) {
            if (self)
                self->send(frame);
        },
        .isConnected = [self] { return self && self->isConnected(); },
        .computerName = [self] { return self ? self->daemon().name : lostComputerName(); },
        .computerId = m_id,
        .showsSession = [self](const QString &sessionId) { return self && self->showsSession(sessionId); },
    };
}

// Holds one client for each type. Attaching the same object again does nothing, and another object
// of that type takes the old one's slot. Without wire the client is hosted and given the budget
// but gets no channel.
void MacLink::attachClient(std::type_index type, LinkClient *client, bool wire)
{
    if (!client)
        return;
    const auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const HostedClient &c) { return c.type == type; });
    if (it != m_clients.end() && it->client == client)
        return;
    client->setParent(this);
    // The budget comes before attached(), so the client already has it when it first gets a
    // channel to send on.
    client->useBudget(m_budget);
    if (wire)
        client->attached(channel());
    // The slot points to the new client before the old one is let go, and deleteLater lets a call
    // still running inside the old one return first.
    if (it != m_clients.end())
        std::exchange(it->client, client)->deleteLater();
    else
        m_clients.push_back(HostedClient {type, client});
    emit clientsChanged();
}

LinkClient *MacLink::clientOf(std::type_index type) const
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const HostedClient &c) { return c.type == type; });
    return it != m_clients.end() ? it->client : nullptr;
}

// ---- identity --------------------------------------------------------------------------------

void MacLink::setDaemon(PairedDaemon daemon)
{
    // Changes the record only. A running connection keeps the routes and token it was built with
    // until the next connect().
    write(m_daemon, std::move(daemon), &MacLink::daemonChanged);
}

QString MacLink::lossText() const
{
    return QStringLiteral("Lost the connection to ") + m_daemon.name + QLatin1Char('.');
}

QString MacLink::notConnectedText() const
{
    return QStringLiteral("Not connected to ") + m_daemon.name + QLatin1Char('.');
}

// ---- connection lifecycle ----------------------------------------------------------------------

void MacLink::connect(std::optional<ConnectionRoute::Kind> preferring)
{
    // A link its responder serves has no connection to make.
    if (m_responder)
        return;
    // Without an argument the last preference stands, which handleRoute sets to the route that
    // last worked.
    if (preferring)
        write(m_preferredRoute, *preferring, &MacLink::preferredRouteChanged);
    // The old connection is unhooked first, so its closing cannot be taken for a loss of the new
    // one.
    disconnect();

    auto *connection = new DaemonConnection(routesFor(m_daemon, m_preferredRoute), m_daemon.token, ClientInfo::current(), m_timings, this);
    m_connection = connection;
    connection->setHeldByOwner(m_budget->usedBy(m_held.terminals));
    // The live terminals' output is fed on the connection's reader, never on this thread.
    connection->setOutputRoute(m_terms->routes());
    emit connectionChanged();
    write(m_lastError, std::nullopt, &MacLink::lastErrorChanged);
    wireEventLoop(connection);
    QPointer<DaemonConnection> started(connection);
    // The start waits for a later turn of the event loop, when connect() has returned. By then the
    // connection may have been deleted or have finished, so both are checked again.
    QMetaObject::invokeMethod(
        this, [started] {
            if (started && !started->isFinished())
                started->start();
        },
        Qt::QueuedConnection);
}

void MacLink::disconnect()
{
    // The handlers go before the close, so the old connection's last state change does not reach
    // lossHandling and start presence polling.
    cancelEventLoop();
    if (DaemonConnection *old = m_connection) {
        // The old connection finishes on its own; its last events no longer reach the link.
        // One that has stopped for good already is let go at once.
        if (old->isFinished())
            old->deleteLater();
        else
            QObject::connect(old, &DaemonConnection::finished, old, &QObject::deleteLater);
        // The close is queued behind a start that connect() may have queued just before, so the
        // two run in that order. The weak pointer covers a connection deleted in between.
        QPointer<DaemonConnection> closing(old);
        QMetaObject::invokeMethod(
            old, [closing] {
                if (closing)
                    closing->close();
            },
            Qt::QueuedConnection);
        m_connection = nullptr;
        emit connectionChanged();
    }
    write(m_connectionState, State::offline(), &MacLink::connectionStateChanged);
    write(m_latency, std::nullopt, &MacLink::latencyChanged);
    write(m_route, std::nullopt, &MacLink::routeChanged);
    stopPresencePolling();
}

// Listeners hear of each field in turn, so the first signal shows the new host with the old port.
// The connect comes last because routesFor needs the complete address.
void MacLink::setAddress(const QString &host, qint64 port, const QString &name)
{
    m_daemon.host = host;
    emit daemonChanged();
    m_daemon.port = port;
    emit daemonChanged();
    m_daemon.name = name;
    emit daemonChanged();
    connect(ConnectionRoute::Kind::lan);
}

// Each handle is kept in m_eventLoop, so that cancelEventLoop can cut all of a connection's events
// at once.
void MacLink::wireEventLoop(DaemonConnection *connection)
{
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::routeEstablished, this,
                                           [this](ConnectionRoute::Kind kind, bool sealed) { handleRoute(kind, sealed); }));
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::stateChanged, this,
                                           [this](const State &state) { handleState(state); }));
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::latencyMeasured, this,
                                           [this](double seconds) { write(m_latency, seconds, &MacLink::latencyChanged); }));
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::frameReceived, this,
                                           [this](const DaemonFrame &frame) { dispatch(frame); }));
    // The output itself was fed on the reader; this thread only reports the delivery to the
    // terminals and then lets the budget settle.
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::outputRouted, this,
                                           [this](const QString &sessionId, const QUuid &token, bool reset, int) {
                                               m_terms->deliverFed(sessionId, token, reset);
                                               m_budget->settle();
                                           }));
    // Only the handlers are dropped here. m_connection still points to the finished object, which
    // the next connect() or disconnect() hands to deleteLater.
    m_eventLoop.push_back(QObject::connect(connection, &DaemonConnection::finished, this, [this] { cancelEventLoop(); }));
    emit eventLoopChanged();
}

void MacLink::cancelEventLoop()
{
    if (m_eventLoop.empty())
        return;
    for (const auto &c : m_eventLoop)
        QObject::disconnect(c);
    m_eventLoop.clear();
    emit eventLoopChanged();
}

void MacLink::send(const ClientFrame &frame)
{
    // The connection lives on this thread and only buffers the write, so handing the frame over
    // at once never makes the sender wait, and it keeps every frame, the outbox's included, in
    // the order it was sent.
    if (m_responder)
        m_responder->take(frame);
    else if (m_connection)
        m_connection->send(frame);
}

// The responder is in place before the connected state is announced, so a listener that sends on
// that signal already reaches it. disconnect() has cleared the route, so handleState starts no
// relay presence fetch.
void MacLink::serve(std::unique_ptr<LinkResponder> responder, const DaemonInfo &info)
{
    disconnect();
    m_responder = std::move(responder);
    handleState(State::connected(info));
}

bool MacLink::carries() const
{
    return m_responder || (m_connection && isConnected());
}

// Unlike send(), this tells the caller whether the frame was taken, and offers the connection
// nothing unless the link is connected. A responder takes every frame.
bool MacLink::carry(const ClientFrame &frame)
{
    if (m_responder) {
        m_responder->take(frame);
        return true;
    }
    return m_connection && isConnected() && m_connection->send(frame);
}

void MacLink::handleRoute(ConnectionRoute::Kind kind, bool sealed)
{
    write(m_route, kind, &MacLink::routeChanged);
    write(m_isSealed, sealed, &MacLink::isSealedChanged);
    // The route that worked is preferred by the next connect(). This matters for the relay, which
    // routesFor then moves from the end of the list to the front.
    write(m_preferredRoute, kind, &MacLink::preferredRouteChanged);
}

void MacLink::handleState(const State &state)
{
    write(m_connectionState, state, &MacLink::connectionStateChanged);
    if (state.kind == State::Kind::connected) {
        stopPresencePolling();
        // Over the relay, presence is fetched once. Polling was switched off just above, so
        // presencePass ends after this fetch and does not schedule another.
        if (m_route == ConnectionRoute::Kind::relay) {
            const quint64 generation = ++m_presenceGeneration;
            setPresenceTask(generation);
            presencePass(generation);
        }
        return;
    }
    // Every state other than connected comes here, so lossHandling can run several times in a row
    // and has to bear repetition.
    lossHandling();
}

// Ends each kind of wait with its own failure value, so that no caller keeps waiting for a reply
// that the lost connection would have brought.
void MacLink::lossHandling()
{
    write(m_latency, std::nullopt, &MacLink::latencyChanged);
    write(m_route, std::nullopt, &MacLink::routeChanged);

    // The ids are copied first, so finishHistory can change m_pendingHistory without upsetting the
    // loop.
    std::vector<QString> history;
    for (const auto &entry : m_pendingHistory)
        history.push_back(entry.first);
    for (const QString &sessionId : history)
        finishHistory(sessionId);

    m_pendingWords.resumeAll(false);
    m_pendingScreens.resumeAll(false);

    // The waiters are moved out before any is resumed, because a resumed one may ask again at once
    // and add to m_pendingPreviews. A moved-from container has no promised content, hence the
    // clear.
    auto previews = std::move(m_pendingPreviews);
    m_pendingPreviews.clear();
    for (auto &entry : previews)
        entry.second.resume(std::nullopt);

    m_pendingFolders.resumeAll(std::nullopt);

    const QString loss = lossText();
    finishDelete(loss);
    failUploads(loss);
    std::vector<QString> models;
    for (const auto &entry : m_pendingModels)
        models.push_back(entry.first);
    for (const QString &sessionId : models)
        finishModelSwitch(sessionId, ModelSwitchResult::failed(loss));

    // Loops over a copy, since a client told of the loss may cause another to be attached, which
    // changes m_clients.
    for (const HostedClient &c : std::vector<HostedClient>(m_clients))
        c.client->connectionLost();
    dropWaitingCommands();

    writeList(m_limits, std::nullopt, &MacLink::limitsChanged);
    m_outbox->requeueSending();
    m_terms->clearQueue();
    // Open prompts stay on their cards, marked, until the service sends them again after its
    // next welcome or shows them closed, so an answer given meanwhile is not lost.
    // Only what the store holds is marked: a mark or an answer of a prompt it no longer holds goes.
    std::set<QString> held;
    for (const Prompt &p : m_prompts)
        held.insert(p.promptId);
    std::erase_if(m_heldAnswers, [&](const auto &answer) { return !held.count(answer.first); });
    m_heldOver = std::move(held);
    ++m_heldOverGeneration;
    m_earlyPrompts.clear();
    emit promptsChanged();
    m_answering.clear();
    emit answeringChanged();
    startPresencePolling();
}

// Works on a copy and stores it in one step, so listeners see the whole welcome at once, and a
// welcome that changes nothing emits neither daemon signal.
void MacLink::adopt(const DaemonInfo &info)
{
    PairedDaemon updated = m_daemon;
    // The peer names itself; its name was cleaned of direction controls as it was read.
    updated.name = info.name;
    LinkBudget::capText(updated.name, LinkBudget::kMaxLineChars);
    updated.os = info.os;
    updated.relay = info.relay;
    // A key is pinned only when it cannot have been swapped on the way: it came from this
    // computer's own service over loopback. A plain network route could carry anybody's key,
    // and a relayed welcome comes over a channel that was sealed with the key already held.
    if (!updated.key && info.key && m_route == ConnectionRoute::Kind::lan && isLoopbackHost(m_daemon.host))
        updated.key = info.key;
    // Only ever raised here: a later welcome without the offer does not take it back. Once it is
    // true, routesFor leaves out the plain LAN route.
    if (DaemonInfo::offers(info.e2e) || (m_route == ConnectionRoute::Kind::lan && m_isSealed))
        updated.e2e = true;
    // Presence is what the relay reports, so it goes when the computer no longer names one.
    if (!info.relay)
        write(m_presence, std::nullopt, &MacLink::presenceChanged);
    if (updated == m_daemon)
        return;
    m_daemon = std::move(updated);
    emit daemonChanged();
    emit daemonAdopted();
    // The computer takes sealed channels and the key is known, but this LAN channel is plain, so
    // the link connects again. routesFor now has no plain route, so the next LAN channel is sealed
    // and this condition does not hold a second time.
    if (m_route == ConnectionRoute::Kind::lan && !m_isSealed && m_daemon.e2e == true && m_daemon.key)
        connect(ConnectionRoute::Kind::lan);
}

void MacLink::settleModelSwitch(const Session &session)
{
    const auto it = m_modelSwitches.find(session.id);
    if (it == m_modelSwitches.end())
        return;
    // Model and effort must both match. Until a session shows that, the switch stays pending, to
    // be settled by a later session or failed by a loss.
    if (isRunning(session, it->second.model, it->second.effort))
        finishModelSwitch(session.id, ModelSwitchResult::switched());
}

// ---- sessions --------------------------------------------------------------------------------

void MacLink::sortSessions(std::vector<Session> &sessions)
{
    // Orders by the declared value of the status, then by the latest change first: within one
    // status, a statusSince of 50 comes before 20.
    stableSortSessions(sessions, [](const Session &a, const Session &b) {
        if (a.status != b.status)
            return int(a.status) < int(b.status);
        return a.statusSince > b.statusSince;
    });
}

void MacLink::sessionsWereChanged(const std::vector<Session> &before)
{
    // Compares contents, so a change that leaves the list equal emits no sessionsChangedFrom, even
    // where sessionsChanged was emitted.
    if (before != m_sessions.list())
        emit sessionsChangedFrom(before);
}

void MacLink::storeSessions(std::vector<Session> sessions)
{
    // assign hands back the list it replaced; when it returns none, no signal is emitted.
    const std::optional<std::vector<Session>> before = m_sessions.assign(std::move(sessions));
    if (!before)
        return;
    emit sessionsChanged();
    sessionsWereChanged(*before);
}

void MacLink::changeSessions(const std::function<void(std::vector<Session> &)> &change)
{
    // Edits the list in place and does not sort it, so the change has to keep the order that
    // setSortedSessions gives.
    const std::vector<Session> before = m_sessions.changeAsWritten(change);
    emit sessionsChanged();
    sessionsWereChanged(before);
}

void MacLink::setSortedSessions(std::vector<Session> sessions)
{
    sortSessions(sessions);
    storeSessions(std::move(sessions));
}

// Returns a copy, which does not follow later changes to the list.
std::optional<Session> MacLink::session(const QString &sessionId) const
{
    for (const Session &s : m_sessions)
        if (s.id == sessionId)
            return s;
    return std::nullopt;
}

bool MacLink::keepsFramesOf(const QString &sessionId) const
{
    // A session that is not listed still counts while it is subscribed to or a screen or words
    // request for it is waiting; otherwise the reply to that request would be dropped.
    return m_subscriptions.count(sessionId) || m_pendingScreens.contains(sessionId) || m_pendingWords.contains(sessionId)
        || std::any_of(m_sessions.begin(), m_sessions.end(), [&](const Session &s) { return s.id == sessionId; });
}

Scrollback MacLink::scrollback(const QString &sessionId) const
{
    const Scrollback *kept = m_scrollbacks.find(sessionId);
    // An unknown session gives an empty Scrollback, which has no epoch, so its slice() returns
    // nothing.
    return kept ? *kept : Scrollback {};
}

void MacLink::setPushRegistration(std::optional<PushRegistration> registration)
{
    write(m_pushRegistration, std::move(registration), &MacLink::pushRegistrationChanged);
}

void MacLink::setBoardRegistration(std::optional<BoardRegistration> registration)
{
    write(m_boardRegistration, std::move(registration), &MacLink::boardRegistrationChanged);
}

// ---- state written in place ------------------------------------------------------------------

void MacLink::setConnectedTo(const DaemonInfo &info)
{
    // Writes the state directly and not through handleState, so presence polling and the presence
    // task stay as they are.
    write(m_connectionState, State::connected(info), &MacLink::connectionStateChanged);
    write(m_streamsTerminal, DaemonInfo::offers(info.term), &MacLink::streamsTerminalChanged);
}

void MacLink::setHasListed(bool listed)
{
    write(m_hasListed, listed, &MacLink::hasListedChanged);
}

void MacLink::setAgents(AgentCapabilities agents)
{
    write(m_agents, std::move(agents), &MacLink::agentsChanged);
}

void MacLink::setHasLimits(bool has)
{
    write(m_hasLimits, has, &MacLink::hasLimitsChanged);
}

void MacLink::setLimits(std::optional<std::vector<PlanLimit>> limits)
{
    writeList(m_limits, std::move(limits), &MacLink::limitsChanged);
}

void MacLink::setScreen(const Screen &screen)
{
    // The signal follows every screen, without a comparison with the one before.
    m_screens.put(screen.sessionId, screen);
    emit screensChanged();
}

void MacLink::applyActivity(const QString &sessionId, const std::vector<ActivityEntry> &entries, bool full)
{
    m_activity.change(sessionId, [&](ActivityLog &log) { log.apply(entries, full); });
    emit activityChanged();
}

void MacLink::addPrompt(const Prompt &prompt)
{
    m_prompts.changeKey(prompt.sessionId, [&](OpenPrompts &open) { open.add(prompt); });
    emit promptsChanged();
}

void MacLink::setConversations(std::optional<std::vector<Conversation>> conversations)
{
    writeList(m_conversations, std::move(conversations), &MacLink::conversationsChanged);
}

// ---- relay presence --------------------------------------------------------------------------

void MacLink::startPresencePolling()
{
    // Losses can follow one another, and a loop already running keeps its rhythm instead of
    // fetching anew at each one.
    if (m_isPollingPresence)
        return;
    if (!relayRoute())
        return;
    // The flag is set before the pass begins, because the pass reads it to decide whether to
    // schedule the next one.
    write(m_isPollingPresence, true, &MacLink::isPollingPresenceChanged);
    const quint64 generation = ++m_presenceGeneration;
    setPresenceTask(generation);
    presencePass(generation);
}

void MacLink::stopPresencePolling()
{
    write(m_isPollingPresence, false, &MacLink::isPollingPresenceChanged);
    // Generations are incremented before use, and 0 stands for no task. A fetch still under way
    // finds that its generation no longer matches and drops its result.
    setPresenceTask(0);
}

// A new generation cancels whatever pass of the loop or single fetch ran before.
void MacLink::setPresenceTask(quint64 generation)
{
    write(m_presenceTask, generation, &MacLink::presenceLoopChanged);
}

void MacLink::applyPresence(const RelayPresenceClient::Result &result)
{
    if (const auto *presence = std::get_if<Presence>(&result)) {
        write(m_presence, *presence, &MacLink::presenceChanged);
        return;
    }
    const auto &failure = std::get<RelayPresenceClient::Failure>(result);
    using Kind = RelayPresenceClient::Failure::Kind;
    // These two answers make the known presence invalid. After any other failure the last known
    // value stays, so a passing network error does not blank it.
    if (failure.kind == Kind::unauthorized || failure.kind == Kind::unknown)
        write(m_presence, std::nullopt, &MacLink::presenceChanged);
}

QCoro::Task<> MacLink::refreshPresence()
{
    if (!m_daemon.relay)
        co_return;
    // The link may be deleted while the fetch is awaited, so after that only the weak pointer is
    // used. The presence task is not touched, so a polling loop goes on beside this fetch.
    QPointer<MacLink> self(this);
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_ownsNetwork = true;
    }
    const RelayPresenceClient client(m_network);
    const auto result = co_await client.presence(*m_daemon.relay, relayAccessToken(m_daemon.token));
    if (self)
        self->applyPresence(result);
}

// One pass of the polling loop, or the single fetch after a relayed connect: a fetch, and for
// the loop the next pass 30 s after it finished. A pass whose task was cancelled (stopped, or
// replaced by a newer start) ends without touching the link.
void MacLink::presencePass(quint64 generation)
{
    QPointer<MacLink> self(this);
    // The lambda captures nothing and takes both values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // presencePass returns and the fetch may still be waiting.
    auto pass = [](QPointer<MacLink> self, quint64 generation) -> QCoro::Task<> {
        if (self->m_daemon.relay) {
            if (!self->m_network) {
                self->m_network = new QNetworkAccessManager(self);
                self->m_ownsNetwork = true;
            }
            const RelayPresenceClient client(self->m_network);
            const auto result = co_await client.presence(*self->m_daemon.relay, relayAccessToken(self->m_daemon.token));
            // The link is checked first, because the generation can only be read from a living
            // one.
            if (!self || self->m_presenceTask != generation)
                co_return;
            self->applyPresence(result);
        }
        // A single fetch after a relayed connect ends here, since polling is off.
        if (!self->m_isPollingPresence)
            co_return;
        self->m_clock->singleShot(kPresenceInterval, self, [self, generation] {
            // Polling may have stopped or started again during the interval. A timer left from an
            // older generation does nothing, so two loops never run side by side.
            if (self && self->m_presenceTask == generation && self->m_isPollingPresence)
                self->presencePass(generation);
        });
    };
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // dropped.
    pass(self, generation);
}

} // namespace quorvel
