#include "Connection/Pairing.h"

#include "Connection/RelayAccess.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"

#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <QCoro/QCoroFuture>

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
    if (daemon.e2e != true)
        local.push_back(ConnectionRoute::lan(endpoint));

    std::optional<ConnectionRoute> relay;
    if (daemon.relay && daemon.key)
        relay = ConnectionRoute::relay(*daemon.relay, relayAccessToken(daemon.token), *daemon.key);

    std::vector<ConnectionRoute> out;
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
    auto handshake = E2ESession::Handshake::make(daemonKey);
    if (!handshake)
        return std::nullopt;
    return SealedPairingExchange(std::move(credential), daemonKey.toString(), std::move(client), std::move(*handshake));
}

SealedPairingExchange::Step SealedPairingExchange::handle(QStringView text)
{
    if (!m_session) {
        auto accepted = m_handshake.acceptHello(text);
        if (auto *session = std::get_if<E2ESession>(&accepted)) {
            ClientFrame::Pair pair;
            pair.protocol = 1;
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
            m_session = *session;
            return {Step::Kind::send, std::get<QString>(sealed), std::nullopt};
        }
        // Not an end-to-end hello: a service that speaks the protocol but not this pairing
        // answers with one of its frames.
        try {
            DaemonFrame::decode(QByteArrayView(text.toUtf8()));
        } catch (const wire::DecodeError &) {
            throw Failure::badResponse();
        }
        throw Failure::updateNeeded();
    }

    auto opened = m_session->open(text);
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
        const auto got = answered ? wire::parseBase64(*answered) : std::nullopt;
        const auto expected = wire::parseBase64(m_daemonKey);
        if (!got || !expected || *got != *expected)
            throw Failure::keyMismatch();
        return {Step::Kind::done, {}, paired->response};
    }
    return {Step::Kind::wait, {}, std::nullopt};
}

// ---- one attempt over a WebSocket ------------------------------------------------------------

namespace {

// A refused upgrade shows only in the socket's error text, which names the HTTP status.
std::optional<int> upgradeStatus(const QString &errorText)
{
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})"));
    const auto match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

Failure transportFailure(const QString &errorText)
{
    const auto status = upgradeStatus(errorText);
    if (status == 401)
        return Failure::invalidCode();
    if (status == 404 || status == 503)
        return Failure::unreachable(QStringLiteral("the device is not connected to its relay"));
    if (status == 429)
        return Failure::unreachable(QStringLiteral("the relay is busy; try again in a moment"));
    return Failure::unreachable(errorText);
}

struct Attempt {
    QWebSocket socket;
    SealedPairingExchange exchange;
    QTimer timer;
    QPromise<void> promise;
    bool finished = false;
    std::optional<PairResponse> response;
    std::optional<Failure> failure;

    explicit Attempt(SealedPairingExchange e) : exchange(std::move(e)) { promise.start(); }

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
        if (finished)
            return;
        finished = true;
        timer.stop();
        QObject::disconnect(&socket, nullptr, nullptr, nullptr);
        response = std::move(r);
        failure = std::move(f);
        socket.close(code);
        promise.finish();
    }

    void received(const QString &text)
    {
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

} // namespace

QCoro::Task<PairResponse> SealedPairingClient::pair(Credential credential, Route route, QString daemonKey,
                                                    ClientInfo client, std::chrono::milliseconds limit)
{
    QNetworkRequest request;
    if (const auto *endpoint = std::get_if<Endpoint>(&route.value)) {
        const auto url = endpoint->url(QStringLiteral("ws"), QStringLiteral("/ws"));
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
        request.setRawHeader("Authorization", relayAuthorization(relay.access));
    }
    request.setTransferTimeout(60000);

    auto exchange = SealedPairingExchange::make(std::move(credential), daemonKey, std::move(client));
    if (!exchange)
        throw Failure::badResponse();

    auto attempt = std::make_unique<Attempt>(std::move(*exchange));
    Attempt *a = attempt.get();
    QFuture<void> done = a->promise.future();

    QObject::connect(&a->socket, &QWebSocket::connected, &a->socket,
                     [a] { a->socket.sendTextMessage(a->exchange.openingText()); });
    QObject::connect(&a->socket, &QWebSocket::textMessageReceived, &a->socket, [a](const QString &text) { a->received(text); });
    QObject::connect(&a->socket, &QWebSocket::binaryMessageReceived, &a->socket,
                     [a](const QByteArray &bytes) { a->received(QString::fromUtf8(bytes)); });
    QObject::connect(&a->socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &a->socket, [a](QAbstractSocket::SocketError) {
        a->finish(std::nullopt, transportFailure(a->socket.errorString()), QWebSocketProtocol::CloseCodeNormal);
    });
    QObject::connect(&a->socket, &QWebSocket::disconnected, &a->socket, [a] {
        QString text = a->socket.errorString();
        if (text.isEmpty() || text == QStringLiteral("Unknown error"))
            text = a->socket.closeReason();
        if (text.isEmpty())
            text = QStringLiteral("the connection was closed");
        a->finish(std::nullopt, transportFailure(text), QWebSocketProtocol::CloseCodeNormal);
    });

    const int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    a->timer.setSingleShot(true);
    QObject::connect(&a->timer, &QTimer::timeout, &a->socket, [a, seconds] {
        a->finish(std::nullopt, Failure::unreachable(Failure::noAnswerWithin(seconds)), QWebSocketProtocol::CloseCodeGoingAway);
    });
    a->timer.start(limit);
    a->socket.open(request);

    co_await done;

    if (a->response)
        co_return *a->response;
    throw a->failure.value_or(Failure::badResponse());
}

} // namespace quorvel
