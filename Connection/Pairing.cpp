/*
 * Pairs this client with a service over a WebSocket and turns the answer into a PairedDaemon
 * record. A typed code is first checked locally and then tried on one route, while an offer races
 * all of its routes and the first success wins. Each attempt feeds incoming messages to a
 * SealedPairingExchange, which answers with something to send, a wait or the final response, or
 * throws a Failure. An attempt ends at most once, through finish() or its destructor, and its
 * promise wakes the waiting coroutine. The routes() overload for a paired record instead lists the
 * ways to connect later.
 */
#include "Connection/Pairing.h"

#include "Connection/Crypto.h"
#include "Connection/DaemonConnection.h"
#include "Connection/RelayAccess.h"
#include "Connection/WebSocketClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <functional>
#include <memory>

namespace quorvel {

using PairingClient::Failure;

// ---- routes of a paired record -------------------------------------------------------------

std::vector<ConnectionRoute> routes(const PairedDaemon &daemon, ConnectionRoute::Kind preferring)
{
    const Endpoint endpoint {daemon.host, daemon.port};
    std::vector<ConnectionRoute> local;
    if (daemon.key)
        local.push_back(ConnectionRoute::lan(endpoint, *daemon.key));
    // The unsealed local route is offered while e2e is unset or false. Once a record says true,
    // only routes with a key remain, so a connection cannot drop back to plain. A record with e2e
    // true and no key therefore gets no route at all.
    if (daemon.e2e != true)
        local.push_back(ConnectionRoute::lan(endpoint));

    std::optional<ConnectionRoute> relay;
    // The relay route needs the key as well as the relay: without a key there is nothing to seal
    // the traffic with.
    if (daemon.relay && daemon.key)
        relay = ConnectionRoute::relay(*daemon.relay, relayAccessToken(daemon.token), *daemon.key);

    std::vector<ConnectionRoute> out;
    // The preference changes only the order. A sealed record with a relay gives relay, local when
    // the relay is preferred, and local, relay otherwise.
    if (relay && preferring == ConnectionRoute::Kind::relay)
        out.push_back(*relay);
    out.insert(out.end(), local.begin(), local.end());
    if (relay && preferring != ConnectionRoute::Kind::relay)
        out.push_back(*relay);
    return out;
}

// ---- the exchange --------------------------------------------------------------------------

SealedPairingExchange::SealedPairingExchange(SealedPairingClient::Credential credential, QString daemonKey,
                                             ClientInfo client, E2ESession::Handshake handshake)
    : m_credential(std::move(credential)), m_daemonKey(std::move(daemonKey)), m_client(std::move(client)),
      m_handshake(std::move(handshake))
{
}

std::optional<SealedPairingExchange> SealedPairingExchange::make(SealedPairingClient::Credential credential,
                                                                 QStringView daemonKey, ClientInfo client)
{
    // A daemon key that the handshake rejects yields no exchange; startAttempt turns that into
    // badResponse before a socket is opened.
    auto handshake = E2ESession::Handshake::make(daemonKey);
    if (!handshake)
        return std::nullopt;
    return SealedPairingExchange(std::move(credential), daemonKey.toString(), std::move(client), std::move(*handshake));
}

SealedPairingExchange::Step SealedPairingExchange::handle(QStringView text)
{
    // The exchange has two phases, told apart by m_session. Until it is set, the incoming text
    // must be the service's hello; afterwards each text must be a sealed frame.
    if (!m_session) {
        auto accepted = m_handshake.acceptHello(text);
        if (auto *session = std::get_if<E2ESession>(&accepted)) {
            ClientFrame::Pair pair;
            pair.protocol = 1;
            // The credential is put into a frame only after the hello was accepted, and it leaves
            // only in sealed form. An offer supplies a secret, a typed code its six digits.
            if (m_credential.kind == SealedPairingClient::Credential::Kind::secret)
                pair.secret = m_credential.text;
            else
                pair.code = m_credential.text;
            pair.client = m_client;
            QByteArray encoded;
            try {
                encoded = ClientFrame(pair).encode();
            } catch (const wire::EncodeError &) {
                throw Failure::badResponse();
            }
            auto sealed = session->seal(QByteArrayView(encoded));
            if (!std::holds_alternative<QString>(sealed))
                throw Failure::badResponse();
            // Stored after sealing, so any change that seal() made to the session is carried over.
            // If sealing fails, the exchange stays in its first phase.
            m_session = *session;
            return {Step::Kind::send, std::get<QString>(sealed), std::nullopt};
        }
        // Not an end-to-end hello: a service that speaks the protocol but not this pairing
        // answers with one of its frames.
        try {
            // The decoded frame itself is not used. Text that decodes proves a service that speaks
            // the protocol, hence updateNeeded; anything else is badResponse.
            DaemonFrame::decode(QByteArrayView(text.toUtf8()));
        } catch (const wire::DecodeError &) {
            throw Failure::badResponse();
        }
        throw Failure::updateNeeded();
    }

    auto opened = m_session->open(text);
    // Points into opened, which must stay alive while the text is decoded.
    const QString *plain = std::get_if<QString>(&opened);
    if (!plain)
        throw Failure::badResponse();
    std::optional<DaemonFrame> frame;
    try {
        frame = DaemonFrame::decode(QByteArrayView(plain->toUtf8()));
    } catch (const wire::DecodeError &) {
        throw Failure::badResponse();
    }

    if (const auto *error = frame->as<DaemonFrame::Error>()) {
        switch (error->code) {
        case ErrorCode::unsupportedProtocol:
            throw Failure::updateNeeded();
        case ErrorCode::tooManyAttempts:
            // The same error code gives two failures: paused when the service names the time at
            // which the pause ends, tooManyAttempts when it does not.
            if (error->pausedUntil)
                throw Failure::paused(*error->pausedUntil);
            throw Failure::tooManyAttempts();
        case ErrorCode::invalidCode:
            throw Failure::invalidCode();
        default:
            throw Failure::badResponse();
        }
    }
    if (const auto *paired = frame->as<DaemonFrame::Paired>()) {
        const auto &answered = paired->response.daemon.key;
        // The keys are compared as decoded bytes, not as text. An answer whose key is absent or
        // cannot be decoded counts as a mismatch too.
        const auto got = answered ? wire::parseBase64(*answered) : std::nullopt;
        const auto expected = wire::parseBase64(m_daemonKey);
        if (!got || !expected || *got != *expected)
            throw Failure::keyMismatch();
        return {Step::Kind::done, {}, paired->response};
    }
    // Other frames are passed over without ending the exchange; the attempt's timer bounds how
    // long that can go on.
    return {Step::Kind::wait, {}, std::nullopt};
}

// ---- one attempt over a WebSocket ------------------------------------------------------------

namespace {

Failure transportFailure(std::optional<int> status, const QString &errorText)
{
    // The status is that of the WebSocket handshake. The relay's access token is derived from the
    // offer's secret, so a refused token is reported as an invalid code.
    if (status == 401)
        return Failure::invalidCode();
    if (status == 404 || status == 503)
        return Failure::unreachable(QStringLiteral("the device is not connected to its relay"));
    if (status == 429)
        return Failure::unreachable(QStringLiteral("the relay is busy; try again in a moment"));
    return Failure::unreachable(errorText);
}

// One try over one route. Signal handlers hold a raw pointer to it, so it must stay at its address
// and is owned through a unique_ptr. After finish() either response or failure is set, and the
// waiter reads them from here.
struct Attempt {
    WebSocketClient socket {DaemonConnection::kMaxMessageBytes};
    SealedPairingExchange exchange;
    QTimer timer;
    QPromise<void> promise;
    bool finished = false;
    std::optional<PairResponse> response;
    std::optional<Failure> failure;
    // Run once when the attempt ends by itself (not when it is cancelled).
    std::function<void(Attempt *)> onFinished;

    explicit Attempt(SealedPairingExchange e) : exchange(std::move(e)) { promise.start(); }

    // Destroying an unfinished attempt cancels it. The handlers are disconnected before the close,
    // so that a signal from the socket cannot call finish() on an object being destroyed.
    // onFinished is not run, which lets Race drop its losers without counting them.
    ~Attempt()
    {
        if (!finished) {
            // Cancelled by the caller.
            QObject::disconnect(&socket, nullptr, nullptr, nullptr);
            socket.close(QWebSocketProtocol::CloseCodeGoingAway);
            promise.finish();
        }
    }

    void finish(std::optional<PairResponse> r, std::optional<Failure> f, QWebSocketProtocol::CloseCode code)
    {
        // Several signals can report the same end, for example an error followed by a disconnect.
        // The first one decides the outcome and later calls do nothing.
        if (finished)
            return;
        finished = true;
        timer.stop();
        QObject::disconnect(&socket, nullptr, nullptr, nullptr);
        // The outcome is stored before the promise finishes and the callback runs, because both
        // lead to code that reads it.
        response = std::move(r);
        failure = std::move(f);
        socket.close(code);
        promise.finish();
        // The callback must leave this attempt alive, as finish() is still running on it;
        // Race::ended resets only the others.
        if (onFinished)
            onFinished(this);
    }

    void received(const QString &text)
    {
        // This runs inside a signal handler, and an exception must not travel through Qt's signal
        // delivery, so a Failure becomes the attempt's outcome here.
        try {
            const auto step = exchange.handle(text);
            switch (step.kind) {
            case SealedPairingExchange::Step::Kind::send:
                socket.sendTextMessage(step.text);
                break;
            case SealedPairingExchange::Step::Kind::wait:
                break;
            case SealedPairingExchange::Step::Kind::done:
                finish(step.response, std::nullopt, QWebSocketProtocol::CloseCodeNormal);
                break;
            }
        } catch (const Failure &f) {
            finish(std::nullopt, f, QWebSocketProtocol::CloseCodeNormal);
        }
    }
};

// Opens the socket of one attempt. Throws Failure when the route or the key cannot be used.
std::unique_ptr<Attempt> startAttempt(SealedPairingClient::Credential credential, const SealedPairingClient::Route &route,
                                      const QString &daemonKey, ClientInfo client, std::chrono::milliseconds limit)
{
    using SealedPairingClient::Route;
    QNetworkRequest request;
    if (const auto *endpoint = std::get_if<Endpoint>(&route.value)) {
        const auto url = endpoint->url(QStringLiteral("ws"), QStringLiteral("/ws"));
        // Problems found before the socket opens are thrown to the caller instead of going through
        // finish(); race() catches them for each route.
        if (!url)
            throw Failure::unreachable(QStringLiteral("that address cannot be used"));
        request.setUrl(*url);
    } else {
        const auto &relay = std::get<Route::Relay>(route.value);
        const auto url = normalizedRelayURL(relay.relay.url, QString::fromLatin1(kRelayConnectPath), relay.relay.id,
                                            RelaySchemes::connect);
        if (!url)
            throw Failure::unreachable(QStringLiteral("that address cannot be used"));
        request.setUrl(*url);
        // The access token travels in the header and is not passed into the URL.
        request.setRawHeader("Authorization", relayAuthorization(relay.access));
    }
    request.setTransferTimeout(60000);

    auto exchange = SealedPairingExchange::make(std::move(credential), daemonKey, std::move(client));
    if (!exchange)
        throw Failure::badResponse();

    // The same service answers as on its connection, within the same limits: a frame larger
    // than that closes the socket at its header instead of being read into memory.
    auto attempt = std::make_unique<Attempt>(std::move(*exchange));
    // The handlers capture this pointer and use the socket as their context object, so the
    // connections end with the socket at the latest.
    Attempt *a = attempt.get();

    // The client speaks first: the handshake's opening text goes out unsealed as soon as the
    // socket is connected, and the reply reaches handle().
    QObject::connect(&a->socket, &WebSocketClient::connected, &a->socket,
                     [a] { a->socket.sendTextMessage(a->exchange.openingText()); });
    QObject::connect(&a->socket, &WebSocketClient::messageReceived, &a->socket, [a](const QByteArray &bytes, bool) {
        a->received(QString::fromUtf8(bytes));
    });
    QObject::connect(&a->socket, &WebSocketClient::errorOccurred, &a->socket, [a](QAbstractSocket::SocketError) {
        a->finish(std::nullopt, transportFailure(a->socket.handshakeStatus(), a->socket.errorString()), QWebSocketProtocol::CloseCodeNormal);
    });
    QObject::connect(&a->socket, &WebSocketClient::disconnected, &a->socket, [a] {
        // The most specific text wins: the socket's own error, then the reason given with the
        // close, then a fixed phrase.
        QString text = a->socket.errorString();
        if (text.isEmpty())
            text = a->socket.closeReason();
        if (text.isEmpty())
            text = QStringLiteral("the connection was closed");
        a->finish(std::nullopt, transportFailure(a->socket.handshakeStatus(), text), QWebSocketProtocol::CloseCodeNormal);
    });

    // Whole seconds, used only for the message: a limit of 1500 ms is worded as 1 second, while
    // the timer runs the full 1500 ms.
    const int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    a->timer.setSingleShot(true);
    QObject::connect(&a->timer, &QTimer::timeout, &a->socket, [a, seconds] {
        a->finish(std::nullopt, Failure::unreachable(Failure::noAnswerWithin(seconds)), QWebSocketProtocol::CloseCodeGoingAway);
    });
    // Started before the socket opens, so the limit covers connecting as well as the exchange.
    a->timer.start(limit);
    a->socket.open(request);
    return attempt;
}

// The shared state of one race; it outlives its attempts.
struct Race {
    // routes and attempts share their indices: attempts[i] runs routes[i]. A slot is empty when
    // its route could not be started or its attempt was dropped.
    std::vector<SealedPairingClient::Route> routes;
    std::vector<std::unique_ptr<Attempt>> attempts;
    std::vector<Failure> failures;
    std::optional<SealedPairingClient::RaceWin> win;
    // Routes that have no outcome yet. The race settles when this reaches 0 or a winner is known.
    size_t pending = 0;
    bool settled = false;
    QPromise<void> promise;

    void settleIfDone()
    {
        // The settled flag keeps the promise from being finished twice.
        if (!settled && (win || pending == 0)) {
            settled = true;
            promise.finish();
        }
    }

    void ended(size_t index, Attempt *attempt)
    {
        if (settled)
            return;
        --pending;
        if (attempt->response) {
            win = SealedPairingClient::RaceWin {*attempt->response, routes[index]};
            // The losers close with 1001.
            for (size_t i = 0; i < attempts.size(); ++i)
                if (i != index)
                    attempts[i].reset();
        } else {
            failures.push_back(attempt->failure.value_or(Failure::badResponse()));
        }
        settleIfDone();
    }
};

// A lower rank is reported first. If one route is unreachable (6) and another says invalidCode
// (3), the user hears about the code, since that answer came from a service that was reached.
int failureRank(Failure::Kind kind)
{
    switch (kind) {
    case Failure::Kind::keyMismatch:
        return 0;
    case Failure::Kind::paused:
        return 1;
    case Failure::Kind::tooManyAttempts:
        return 2;
    case Failure::Kind::invalidCode:
        return 3;
    case Failure::Kind::updateNeeded:
        return 4;
    case Failure::Kind::badResponse:
        return 5;
    case Failure::Kind::unreachable:
        return 6;
    }
    return 7;
}

} // namespace

QCoro::Task<PairResponse> SealedPairingClient::pair(Credential credential, Route route, QString daemonKey,
                                                    ClientInfo client, std::chrono::milliseconds limit)
{
    auto attempt = startAttempt(std::move(credential), route, daemonKey, std::move(client), limit);
    // The promise tells only that the attempt has ended; the outcome is read from the attempt,
    // which this coroutine owns until the result is copied out.
    QFuture<void> done = attempt->promise.future();
    co_await done;
    if (attempt->response)
        co_return *attempt->response;
    throw attempt->failure.value_or(Failure::badResponse());
}

Failure SealedPairingClient::rankedFailure(const std::vector<Failure> &failures)
{
    const Failure *best = nullptr;
    // The strict comparison keeps the earliest failure among equals. An empty list, as from a race
    // without routes, gives unreachable.
    for (const Failure &f : failures)
        if (!best || failureRank(f.kind()) < failureRank(best->kind()))
            best = &f;
    return best ? *best : Failure::unreachable(QStringLiteral("no answer"));
}

QCoro::Task<SealedPairingClient::RaceWin> SealedPairingClient::race(std::vector<Route> routes, Credential credential,
                                                                    QString daemonKey, ClientInfo client,
                                                                    std::chrono::milliseconds limit)
{
    // Held on the heap at a fixed address, because the attempts' callbacks keep a raw pointer to
    // it.
    auto race = std::make_unique<Race>();
    Race *r = race.get();
    r->promise.start();
    r->routes = std::move(routes);
    // Counts all routes before the first one starts, so one that fails early cannot bring the
    // count to 0 while others have yet to start.
    r->pending = r->routes.size();
    r->attempts.resize(r->routes.size());
    for (size_t i = 0; i < r->routes.size() && !r->win; ++i) {
        try {
            // The credential and the client are copied for each route, not moved, since later
            // routes need them too.
            r->attempts[i] = startAttempt(credential, r->routes[i], daemonKey, client, limit);
            r->attempts[i]->onFinished = [r, i](Attempt *a) { r->ended(i, a); };
        } catch (const Failure &f) {
            --r->pending;
            r->failures.push_back(f);
        }
    }
    // When no route could be started, no callback will come, and without this call the wait below
    // would not end.
    r->settleIfDone();
    QFuture<void> done = r->promise.future();
    co_await done;
    if (r->win)
        co_return *r->win;
    throw rankedFailure(r->failures);
}

// ---- routes of an offer ----------------------------------------------------------------------

std::vector<SealedPairingClient::Route> routes(const PairingOffer &offer)
{
    // The hosts keep the offer's order and share its port, and the relay comes last: two hosts and
    // a relay give three routes. The access token is derived from the offer's secret here, but
    // from the record's token once paired.
    std::vector<SealedPairingClient::Route> out;
    for (const QString &host : offer.hosts)
        out.push_back(SealedPairingClient::Route::lan(Endpoint {host, offer.port}));
    if (offer.relay)
        out.push_back(SealedPairingClient::Route::relay(*offer.relay, relayAccessToken(offer.secret)));
    return out;
}

// ---- the ten-digit code ------------------------------------------------------------------------

QString pairCheckCode(const QString &six, QByteArrayView key)
{
    // The size less one leaves out the label's closing NUL. The message is the label followed by
    // the daemon key, and the six digits serve as the HMAC key.
    QByteArray message(kPairCheckLabel, sizeof(kPairCheckLabel) - 1);
    message.append(key.data(), key.size());
    const QByteArray mac = crypto::hmacSha256(six.toUtf8(), message);
    // Reads the first four bytes as a big-endian number; the uchar casts keep bytes of 0x80 and
    // above from turning negative. Bytes 00 01 E2 40 give 123456 and so the check digits 3456,
    // while 70007 gives 0007 through the zero padding.
    const quint32 n = (quint32(uchar(mac[0])) << 24) | (quint32(uchar(mac[1])) << 16) | (quint32(uchar(mac[2])) << 8)
        | quint32(uchar(mac[3]));
    return QStringLiteral("%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
}

PairCodeCheck verifiedPairCode(const QString &typed, const QString &daemonKey)
{
    // Compares with the ASCII digits because QChar::isDigit() would accept digits of other scripts
    // as well.
    if (typed.size() != 10 || !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return PairCodeCheck::incomplete();
    const auto key = wire::parseBase64(daemonKey);
    // A key that cannot be decoded or is not 32 bytes long gives the same result as a code of the
    // wrong length.
    if (!key || key->size() != 32)
        return PairCodeCheck::incomplete();
    // For 1234567890 the code is 123456 and the check digits are 7890. They must match the digits
    // computed from the found daemon's key, which ties the typed code to that key.
    const QString six = typed.left(6);
    if (pairCheckCode(six, *key) != typed.mid(6))
        return PairCodeCheck::mismatch();
    return PairCodeCheck::ok(six);
}

// ---- remote pairing ------------------------------------------------------------------------------

QCoro::Task<PairedDaemon> RemotePairing::pair(QString typed, DiscoveredDaemon found, std::optional<QString> thisComputer,
                                              ClientInfo client)
{
    using Kind = RemotePairing::Problem::Kind;
    // The checks up to the co_await use only what discovery supplied, so each of them fails
    // without any traffic. Without a thisComputer value the comparison is skipped.
    if (thisComputer && *thisComputer == found.id)
        throw Problem(Kind::thisMac);
    if (!found.endpoint)
        throw Problem(Kind::notFound);
    if (!found.e2e || !found.key)
        throw Problem(Kind::olderComputer);
    // A mistyped code, or one meant for a daemon with another key, stops here and does not use up
    // an attempt at the service. Only the six digits are sent later, not the check digits.
    const PairCodeCheck check = verifiedPairCode(typed, *found.key);
    if (check.kind == PairCodeCheck::Kind::incomplete)
        throw Problem(Kind::incomplete);
    if (check.kind == PairCodeCheck::Kind::mismatch)
        throw Problem(Kind::mismatch);

    const PairResponse answer = co_await SealedPairingClient::pair(SealedPairingClient::Credential::code(check.six),
                                                                   SealedPairingClient::Route::lan(*found.endpoint),
                                                                   *found.key, std::move(client));
    // Compared again with the id that the service itself gives, which may differ from the one
    // discovery reported.
    if (thisComputer && *thisComputer == answer.daemon.id)
        throw Problem(Kind::thisMac);
    PairedDaemon record;
    record.id = answer.daemon.id;
    record.name = answer.daemon.name;
    record.host = found.endpoint->host;
    record.port = found.endpoint->port;
    record.token = answer.token;
    // The discovered key can be stored because the exchange has already required the answered key
    // to equal it.
    record.key = found.key;
    record.relay = answer.daemon.relay;
    // Makes routes() leave out the unsealed local route for this record from now on.
    record.e2e = true;
    record.os = answer.daemon.os;
    co_return record;
}

QCoro::Task<PairedDaemon> RemotePairing::pair(PairingOffer offer, std::optional<QString> thisComputer, ClientInfo client)
{
    if (thisComputer && *thisComputer == offer.id)
        throw Problem(Problem::Kind::thisMac);
    auto offered = routes(offer);
    // An offer with neither hosts nor a relay is reported in its own words; race() would only say
    // that there was no answer.
    if (offered.empty())
        throw Failure::unreachable(QStringLiteral("the code names no way to reach the device"));
    const auto win = co_await SealedPairingClient::race(std::move(offered), SealedPairingClient::Credential::secret(offer.secret),
                                                        offer.key, std::move(client));
    // The key was already compared inside the exchange; this also ties the answer to the device
    // that the offer named.
    if (win.response.daemon.id != offer.id)
        throw Failure::keyMismatch();
    PairedDaemon record;
    record.id = win.response.daemon.id;
    record.name = win.response.daemon.name;
    // A local winner is stored as the host, since it is known to work. After a win over the relay
    // the first offered host is stored instead, so later connections still have a local address to
    // try, or localhost when the offer has none.
    if (const auto *endpoint = std::get_if<Endpoint>(&win.route.value))
        record.host = endpoint->host;
    else
        record.host = offer.hosts.isEmpty() ? QStringLiteral("localhost") : offer.hosts.first();
    record.port = offer.port;
    record.token = win.response.token;
    record.key = offer.key;
    // The relay named in the answer takes precedence; the offer's is kept only when the answer
    // names none.
    record.relay = win.response.daemon.relay ? win.response.daemon.relay : offer.relay;
    record.e2e = true;
    record.os = win.response.daemon.os;
    co_return record;
}

} // namespace quorvel
