#pragma once

// Pairing with a service: the routes of a paired record, and the sealed first exchange that
// pairs this application with a service over one WebSocket. Pairing always runs inside the
// end-to-end channel opened against the key the application already knows, so a device that
// does not hold the matching private key can neither read the credential nor pair.

#include "Connection/DaemonDiscovery.h"
#include "Connection/E2ESession.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Endpoint.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/WireRecords.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// The routes to try for a paired record, in order: the sealed local route when the key is
// known, the plain local route unless the service takes only sealed channels, and the relay
// route when both relay and key are known (first when the relay is preferred).
std::vector<ConnectionRoute> routes(const PairedDaemon &daemon, ConnectionRoute::Kind preferring);

// ---- the ten-digit code -------------------------------------------------------------------

// Protocol constant shared with the services that mint the codes (21 bytes).
inline constexpr char kPairCheckLabel[] = "quorvel-pair-check-v1";

// The four check digits of a six-digit credential under a service's 32-byte key.
QString pairCheckCode(const QString &six, QByteArrayView key);

// What a typed code is worth against the key a service announced.
struct PairCodeCheck {
    enum class Kind { ok, mismatch, incomplete };
    Kind kind = Kind::incomplete;
    QString six; // ok

    static PairCodeCheck ok(QString six) { return {Kind::ok, std::move(six)}; }
    static PairCodeCheck mismatch() { return {Kind::mismatch, {}}; }
    static PairCodeCheck incomplete() { return {Kind::incomplete, {}}; }
    bool operator==(const PairCodeCheck &) const = default;
};

// Exactly ten ASCII digits, taken unchanged, and a key of strict base64 of 32 bytes, else
// incomplete; then the last four must be the check of the first six.
PairCodeCheck verifiedPairCode(const QString &typed, const QString &daemonKey);

namespace SealedPairingClient {

// What proves the person's consent.
struct Credential {
    enum class Kind { code, secret };
    Kind kind = Kind::secret;
    QString text;

    // The six leading digits of a typed pairing code.
    static Credential code(QString digits) { return {Kind::code, std::move(digits)}; }
    // The secret of a pairing offer.
    static Credential secret(QString secret) { return {Kind::secret, std::move(secret)}; }
    bool operator==(const Credential &) const = default;
};

// One way to reach a service while pairing.
struct Route {
    struct Relay {
        RelayInfo relay;
        QString access;
        bool operator==(const Relay &) const = default;
    };
    std::variant<Endpoint, Relay> value;

    static Route lan(Endpoint endpoint) { return {std::move(endpoint)}; }
    static Route relay(RelayInfo relay, QString access) { return {Relay {std::move(relay), std::move(access)}}; }
    bool operator==(const Route &) const = default;
};

inline constexpr std::chrono::seconds kTimeLimit {10};

// One attempt: opens a WebSocket to the route, runs the sealed exchange under the time limit
// and returns the service's answer once it carries the expected key. Throws
// PairingClient::Failure. Destroying the task closes the socket with 1001.
QCoro::Task<PairResponse> pair(Credential credential, Route route, QString daemonKey, ClientInfo client,
                               std::chrono::milliseconds limit = kTimeLimit);

// The first success of a race, with the route that gave it.
struct RaceWin {
    PairResponse response;
    Route route;
};

// One attempt per route, all at once; the first success wins and the others are closed with
// 1001. When every route failed, the most telling failure: keyMismatch, paused,
// tooManyAttempts, invalidCode, updateNeeded, badResponse, unreachable (the first to arrive
// within a rank). No routes: unreachable with "no answer".
QCoro::Task<RaceWin> race(std::vector<Route> routes, Credential credential, QString daemonKey, ClientInfo client,
                          std::chrono::milliseconds limit = kTimeLimit);

// The failure a race reports among the ones collected in their order of arrival.
PairingClient::Failure rankedFailure(const std::vector<PairingClient::Failure> &failures);

} // namespace SealedPairingClient

// The routes of an offer: one local route per host with the offer's port, then the relay
// with the access token of the offer's secret.
std::vector<SealedPairingClient::Route> routes(const PairingOffer &offer);

namespace RemotePairing {

// Pairs with a computer found on the network by the code it shows. Throws
// RemotePairing::Problem before anything is sent, or PairingClient::Failure.
QCoro::Task<PairedDaemon> pair(QString typed, DiscoveredDaemon found, std::optional<QString> thisComputer,
                               ClientInfo client);
// Pairs from a pairing link's offer, racing its routes. Throws as above.
QCoro::Task<PairedDaemon> pair(PairingOffer offer, std::optional<QString> thisComputer, ClientInfo client);

} // namespace RemotePairing

// The first exchange's state machine over one socket; no input or output of its own.
class SealedPairingExchange {
public:
    struct Step {
        enum class Kind { send, wait, done };
        Kind kind = Kind::wait;
        QString text; // send
        std::optional<PairResponse> response; // done
    };

    // Nothing when the expected key is not base64 of a 32-byte X25519 public key.
    static std::optional<SealedPairingExchange> make(SealedPairingClient::Credential credential, QStringView daemonKey,
                                                     ClientInfo client);

    // The end-to-end hello, sent in the clear before anything is received.
    QString openingText() const { return m_handshake.hello(); }

    // One received text. Throws PairingClient::Failure when the exchange ends without pairing.
    Step handle(QStringView text);

    bool isSealed() const { return m_session.has_value(); }

private:
    SealedPairingExchange(SealedPairingClient::Credential credential, QString daemonKey, ClientInfo client,
                          E2ESession::Handshake handshake);

    SealedPairingClient::Credential m_credential;
    QString m_daemonKey;
    ClientInfo m_client;
    E2ESession::Handshake m_handshake;
    std::optional<E2ESession> m_session;
};

} // namespace quorvel
