#pragma once

// What every use of the relay shares: the bearer access token derived from the pairing
// secret, the builder of relay endpoint addresses, and the presence query.

#include "Protocol/DaemonInfo.h"
#include "Protocol/WireRecords.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace quorvel {

// Protocol constant shared with the relay and the service (23 bytes).
inline constexpr char kRelayAccessLabel[] = "quorvel-relay-access-v1";

inline constexpr char kRelayConnectPath[] = "/v1/connect/";
inline constexpr char kRelayPresencePath[] = "/v1/presence/";

// HMAC-SHA256 of the label under the secret's UTF-8 bytes, as 64 lower-case hex digits.
QString relayAccessToken(const QString &secret);

// The value of the "Authorization" header of every relay request.
QByteArray relayAuthorization(const QString &accessToken);

// Which scheme a relay address turns into.
enum class RelaySchemes {
    connect,  // https, wss -> wss; http, ws -> ws
    presence, // https, wss -> https; http, ws -> http
};

// The URL of one relay endpoint: the relay's address with its scheme mapped, its path less
// one final "/", then the prefix and the service's id; no query or fragment. Nothing when the
// address does not parse, has no known scheme or no host, or the id is empty or holds "/".
std::optional<QUrl> normalizedRelayURL(const QString &address, const QString &pathPrefix, const QString &id,
                                       RelaySchemes schemes);

// Asks the relay whether a computer's service is online. Keeps no state between queries.
class RelayPresenceClient {
public:
    struct Failure {
        enum class Kind { network, unauthorized, unknown, badRelayURL, badResponse };
        Kind kind = Kind::badResponse;
        QString description; // network only: the transport's own text

        static Failure network(QString text) { return {Kind::network, std::move(text)}; }
        static Failure unauthorized() { return {Kind::unauthorized, {}}; }
        static Failure unknown() { return {Kind::unknown, {}}; }
        static Failure badRelayURL() { return {Kind::badRelayURL, {}}; }
        static Failure badResponse() { return {Kind::badResponse, {}}; }
        bool operator==(const Failure &) const = default;
    };
    using Result = std::variant<Presence, Failure>;

    // Requests go through the given manager (the application's shared one); it must outlive
    // every query in flight.
    explicit RelayPresenceClient(QNetworkAccessManager *session) : m_session(session) {}

    QNetworkAccessManager *session() const { return m_session; }

    // One GET of the relay's presence address with the access token: the whole answer within
    // 8 seconds and at most 64 KiB of it, else a failure.
    // Never throws: every outcome is a result value.
    QCoro::Task<Result> presence(RelayInfo relay, QString accessToken) const;

    static constexpr int kTimeoutMs = 8000;
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

private:
    QNetworkAccessManager *m_session;
};

} // namespace quorvel
