/*
 * Talks HTTP to the service on this computer's control port: reads its status and agents, asks for
 * pairing codes, restarts it, and pairs with it. Each public method copies the object into a
 * coroutine, which builds a request with controlRequest() and runs it through send(). There a
 * missing HTTP answer becomes a TransportError, while an error status comes back as an ordinary
 * Answer. The reading operations turn failures into an empty result, the pairing ones throw a
 * Problem, and restart reports an outcome. pairLocally() chains the steps: it mints an offer,
 * pairs over the loopback address, and checks who answered.
 */
#include "Connection/LocalDaemon.h"

#include "Connection/LocalListener.h"
#include "Connection/Pairing.h"
#include "Protocol/Endpoint.h"
#include "Protocol/WireCoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace quorvel {

using namespace Qt::StringLiterals;

// ---- answer records ------------------------------------------------------------------------

LocalDaemon::Status::RelayLink LocalDaemon::Status::RelayLink::decode(const wire::ObjectReader &r)
{
    return {r.required<QString>("state"_L1)};
}

LocalDaemon::Status LocalDaemon::Status::decode(const wire::ObjectReader &r)
{
    // Without a relay link the whole decode fails, so relayStateOf() gives nothing. PausedStatus
    // reads the same /status body but accepts a missing pause, because not being paused is a
    // normal state.
    const auto link = plainjson::optionalRecord<RelayLink>(r, "relayLink"_L1);
    if (!link)
        r.path().fail(wire::DecodeErrorKind::keyNotFound, QStringLiteral("No value associated with key \"relayLink\"."));
    return {*link};
}

LocalDaemon::PausedStatus LocalDaemon::PausedStatus::decode(const wire::ObjectReader &r)
{
    return {plainjson::optionalRecord<PausedPairing::Status>(r, "pairingPause"_L1)};
}

LocalDaemon::Minted LocalDaemon::Minted::decode(const wire::ObjectReader &r)
{
    return {r.required<QString>("offer"_L1)};
}

QString LocalDaemon::Problem::description() const
{
    return QString::fromLatin1(what());
}

const char *LocalDaemon::Problem::what() const noexcept
{
    switch (m_kind) {
    case Kind::paused:
        return "pairing is paused";
    case Kind::notRunning:
        return "the local service is not running";
    case Kind::badAnswer:
        return "the local service gave an unexpected answer";
    }
    // Reached only if m_kind holds a value outside the enumeration; the switch has no default, so
    // a compiler can warn when a new kind is left out.
    return "";
}

// m_what is built from the member m_description, because the parameter has been moved from by
// then. The class must therefore declare m_description before m_what. The std::string copy gives
// the exception narrow text that lives as long as it does.
LocalDaemon::TransportError::TransportError(QNetworkReply::NetworkError error, QString description)
    : m_error(error), m_description(std::move(description)), m_what(m_description.toStdString())
{
}

// ---- the exchanges -------------------------------------------------------------------------
//
// The operations copy the value into their coroutine, so that a caller may drop its
// LocalDaemon while an operation is still under way.

namespace {

// The answers are read with the plain JSON rules; none of them holds a date, so the wire
// decoder's readers serve as they are.
template <class T>
std::optional<T> decodeAnswer(const QByteArray &body)
{
    // Only decoding errors become an empty result; any other exception passes through to the
    // caller.
    try {
        return wire::wireDecoder.decode<T>(body);
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

QNetworkRequest controlRequest(const LocalDaemon &d, const QString &path, int timeoutSeconds)
{
    const auto url = Endpoint {QStringLiteral("127.0.0.1"), d.controlPort}.url(QStringLiteral("http"), path);
    // When no URL can be made from the port, the request carries an empty one and cannot reach a
    // service.
    QNetworkRequest request(url.value_or(QUrl()));
    request.setTransferTimeout(timeoutSeconds * 1000);
    // A redirect is an unexpected answer, not something to follow off this computer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The parameters are values, so they live in the coroutine's frame across the wait. The network
// manager behind d.session is not copied with them in any deeper sense than the session member
// itself allows.
QCoro::Task<LocalDaemon::Answer> send(LocalDaemon d, QNetworkRequest request, QByteArray method, QByteArray body)
{
    if (!d.session)
        throw LocalDaemon::TransportError(QNetworkReply::UnknownNetworkError, QStringLiteral("no network access"));
    // A control port another user holds is no service of this person's: nothing is sent.
    if (!locallistener::isOwnListener(quint16(d.controlPort)))
        throw LocalDaemon::TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("no service of this user's on the port"));
    // A null body means a request without one, which is what QByteArray() gives; restartOf()
    // passes at least "{}", which is not null.
    std::unique_ptr<QNetworkReply> reply(body.isNull() ? d.session->sendCustomRequest(request, method)
                                                       : d.session->sendCustomRequest(request, method, body));
    co_await qCoro(reply.get()).waitForFinished();
    // The status is looked at before the error because Qt also reports statuses such as 409 as
    // reply errors. Checking the error first would turn a paused or busy answer into a
    // TransportError, and its body would never be read.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw LocalDaemon::TransportError(reply->error(), reply->errorString());
        co_return LocalDaemon::Answer {reply->readAll(), std::nullopt};
    }
    co_return LocalDaemon::Answer {reply->readAll(), status.toInt()};
}

// Only a TransportError becomes an empty result. An answer with an error status is still an
// answer, so callers that care must check httpStatus themselves.
QCoro::Task<std::optional<LocalDaemon::Answer>> answerOrNothing(LocalDaemon d, QByteArray method, QString path, int timeout)
{
    // (GCC 12 mishandles co_return inside a handler, so outcomes leave the handlers as values.)
    std::optional<LocalDaemon::Answer> answer;
    try {
        answer = co_await d.request(method, path, timeout);
    } catch (const LocalDaemon::TransportError &) {
    }
    co_return answer;
}

QCoro::Task<std::optional<CLIUpdate::Status>> statusOf(LocalDaemon d)
{
    const auto answer = co_await answerOrNothing(d, "GET", QStringLiteral("/status"), 5);
    if (!answer)
        co_return std::nullopt;
    // The HTTP status plays no part here; whether the body decodes decides the result.
    co_return decodeAnswer<CLIUpdate::Status>(answer->body);
}

QCoro::Task<std::optional<QString>> relayStateOf(LocalDaemon d)
{
    const auto answer = co_await answerOrNothing(d, "GET", QStringLiteral("/status"), 5);
    if (!answer)
        co_return std::nullopt;
    const auto status = decodeAnswer<LocalDaemon::Status>(answer->body);
    if (!status)
        co_return std::nullopt;
    co_return status->relayLink.state;
}

QCoro::Task<bool> relayOnlineOf(LocalDaemon d)
{
    const auto state = co_await relayStateOf(d);
    // An empty state compares unequal to the text, so a service that cannot be reached counts as
    // not online.
    co_return state == QStringLiteral("online");
}

QCoro::Task<std::optional<PausedPairing::Status>> pauseOf(LocalDaemon d)
{
    const auto answer = co_await answerOrNothing(d, "GET", QStringLiteral("/status"), 5);
    if (!answer)
        co_return std::nullopt;
    const auto paused = decodeAnswer<LocalDaemon::PausedStatus>(answer->body);
    if (!paused)
        co_return std::nullopt;
    // Empty has two meanings for the caller: the status could not be read, or it was read and
    // holds no pause.
    co_return paused->pairingPause;
}

QCoro::Task<std::optional<AgentSetup::Answer>> agentsOf(LocalDaemon d)
{
    // This request may take 20 seconds, against 5 for the others. It also needs a status of 200,
    // unlike the /status readers.
    const auto answer = co_await answerOrNothing(d, "GET", QStringLiteral("/agents"), 20);
    if (!answer || answer->httpStatus != 200)
        co_return std::nullopt;
    co_return decodeAnswer<AgentSetup::Answer>(answer->body);
}

// A 409 that is the wrong-code pause fails with its end; any other 409 cannot be used.
void throwIfPaused(const LocalDaemon::Answer &answer)
{
    // An absent status also differs from 409, so it returns here and is left to the caller.
    if (answer.httpStatus != 409)
        return;
    const auto refusal = decodeAnswer<PausedPairing::Refusal>(answer.body);
    // For example, a 409 whose error is "paused" throws with pausedUntil converted from
    // milliseconds; a 409 with another error, or with a body that does not decode, throws
    // badAnswer.
    if (refusal && refusal->error == QStringLiteral("paused"))
        throw LocalDaemon::Problem::paused(instantFromMilliseconds(refusal->pausedUntil));
    throw LocalDaemon::Problem::badAnswer();
}

QCoro::Task<PhonePairing::Code> pairCodeOf(LocalDaemon d)
{
    const std::optional<LocalDaemon::Answer> answer = co_await answerOrNothing(d, "POST", QStringLiteral("/pair-code"), 5);
    if (!answer)
        throw LocalDaemon::Problem::notRunning();
    // The status must be known to be present before it is dereferenced below.
    if (!answer->httpStatus)
        throw LocalDaemon::Problem::badAnswer();
    // This has to run before the check for 200; otherwise a pause would end as badAnswer and its
    // end time would be lost.
    throwIfPaused(*answer);
    if (*answer->httpStatus == 200) {
        if (auto code = decodeAnswer<PhonePairing::Code>(answer->body))
            co_return *code;
    }
    throw LocalDaemon::Problem::badAnswer();
}

QCoro::Task<PairingOffer> mintOfferOf(LocalDaemon d)
{
    std::optional<LocalDaemon::Answer> answer;
    try {
        answer = co_await send(d, controlRequest(d, QStringLiteral("/pair-code"), 5), "POST", QByteArray());
    } catch (const LocalDaemon::TransportError &) {
    }
    if (!answer)
        throw LocalDaemon::Problem::notRunning();
    // A paused service says so, rather than reading as an answer that cannot be used.
    throwIfPaused(*answer);
    // An absent status compares unequal to 200, so it is refused here without a check of its own.
    if (answer->httpStatus != 200)
        throw LocalDaemon::Problem::badAnswer();
    const auto minted = decodeAnswer<LocalDaemon::Minted>(answer->body);
    if (!minted)
        throw LocalDaemon::Problem::badAnswer();
    // The answer can decode and still carry an offer text that does not parse; that too ends as
    // badAnswer.
    auto parsed = PairingOffer::parse(minted->offer);
    if (auto *offer = std::get_if<PairingOffer>(&parsed))
        co_return std::move(*offer);
    throw LocalDaemon::Problem::badAnswer();
}

QCoro::Task<LocalDaemon::RestartOutcome> restartOf(LocalDaemon d, bool force)
{
    using Outcome = LocalDaemon::RestartOutcome;
    // The outcome comes from the status first and the body second: 200 means restarting whatever
    // the body says, and for other answers the "error" text is read.
    QNetworkRequest request = controlRequest(d, QStringLiteral("/update/restart"), 5);
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = force ? QByteArray("{\"force\":true}") : QByteArray("{}");
    std::optional<LocalDaemon::Answer> answer;
    try {
        answer = co_await send(d, request, "POST", body);
    } catch (const LocalDaemon::TransportError &) {
    }
    if (!answer)
        co_return Outcome::failed;
    if (answer->httpStatus == 200)
        co_return Outcome::restarting;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer->body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return Outcome::failed;
    const QJsonObject object = doc.object();
    // Every value must be a string, not just "error": {"error":"busy"} gives busy, but
    // {"error":"busy","count":2} gives failed.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isString())
            co_return Outcome::failed;
    if (!object.contains(QLatin1String("error")))
        co_return Outcome::failed;
    const QString reason = object.value(QLatin1String("error")).toString();
    if (reason == QStringLiteral("busy"))
        co_return Outcome::busy;
    if (reason == QStringLiteral("cannot_restart"))
        co_return Outcome::cannotRestart;
    co_return Outcome::failed;
}

QCoro::Task<PairedDaemon> pairLocallyOf(LocalDaemon d, ClientInfo client)
{
    // A Problem thrown while minting passes straight on to the caller of pairLocally().
    const PairingOffer offer = co_await mintOfferOf(d);
    // Named, not temporaries in the awaited call: GCC 12 destroys those twice.
    SealedPairingClient::Credential credential = SealedPairingClient::Credential::secret(offer.secret);
    SealedPairingClient::Route route = SealedPairingClient::Route::lan(Endpoint {QStringLiteral("127.0.0.1"), offer.port});
    // The key is copied because the call below consumes its arguments, while offer.key is needed
    // again for the stored record.
    QString key = offer.key;
    const PairResponse answer = co_await SealedPairingClient::pair(std::move(credential), std::move(route), std::move(key),
                                                                   std::move(client));
    // The answering service must carry the id named in the offer. The check comes before the
    // record is filled, so a token from a different service is never returned.
    if (answer.daemon.id != offer.id)
        throw PairingClient::Failure::keyMismatch();

    PairedDaemon paired;
    paired.id = answer.daemon.id;
    paired.name = answer.daemon.name;
    paired.host = QStringLiteral("127.0.0.1");
    // The port comes from the offer, not from controlPort: the pairing went to that port, and the
    // control port serves only the requests above.
    paired.port = offer.port;
    paired.token = answer.token;
    paired.key = offer.key;
    paired.e2e = true;
    co_return paired;
}

} // namespace

// Not a coroutine itself: it copies the object and builds the request before returning the task
// from send(), so nothing refers to this object afterwards.
QCoro::Task<LocalDaemon::Answer> LocalDaemon::request(QByteArray method, QString path, int timeoutSeconds) const
{
    return send(*this, controlRequest(*this, path, timeoutSeconds), std::move(method), QByteArray());
}

QCoro::Task<std::optional<CLIUpdate::Status>> LocalDaemon::status() const { return statusOf(*this); }
QCoro::Task<bool> LocalDaemon::relayOnline() const { return relayOnlineOf(*this); }
QCoro::Task<std::optional<QString>> LocalDaemon::relayState() const { return relayStateOf(*this); }
QCoro::Task<std::optional<PausedPairing::Status>> LocalDaemon::pairingPauseStatus() const { return pauseOf(*this); }
QCoro::Task<std::optional<AgentSetup::Answer>> LocalDaemon::agents() const { return agentsOf(*this); }
QCoro::Task<PhonePairing::Code> LocalDaemon::pairCode() const { return pairCodeOf(*this); }
QCoro::Task<PairingOffer> LocalDaemon::mintOffer() const { return mintOfferOf(*this); }
QCoro::Task<LocalDaemon::RestartOutcome> LocalDaemon::restart(bool force) const { return restartOf(*this, force); }
QCoro::Task<PairedDaemon> LocalDaemon::pairLocally(ClientInfo client) const { return pairLocallyOf(*this, std::move(client)); }

} // namespace quorvel
