#pragma once

// The client of the local service's control interface on 127.0.0.1, and the pairing of this
// application with that service. Holds no state between calls: each operation is one HTTP
// exchange; nothing is cached or retried here. A plain value, copied freely; every operation
// copies it, so dropping it cancels nothing.

#include "Protocol/DaemonInfo.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/SetupRecords.h"
#include "Protocol/WireRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace quorvel {

struct LocalDaemon {
    static constexpr qint64 kPort = 7788;
    static constexpr qint64 kControlPort = 7789;

    // Why an operation failed. It is worded by its caller; description() is a plain fallback.
    class Problem : public std::exception {
    public:
        enum class Kind {
            paused, // the service refuses new pairing codes until `until`
            notRunning, // no connection, refused, or timed out
            badAnswer, // the service answered, but not with what was asked for
        };
        static Problem paused(QDateTime until) { return Problem(Kind::paused, std::move(until)); }
        static Problem notRunning() { return Problem(Kind::notRunning); }
        static Problem badAnswer() { return Problem(Kind::badAnswer); }

        Kind kind() const { return m_kind; }
        const QDateTime &until() const { return m_until; }
        QString description() const;
        const char *what() const noexcept override;
        bool operator==(const Problem &other) const
        {
            return m_kind == other.m_kind && (m_kind != Kind::paused || m_until == other.m_until);
        }

    private:
        explicit Problem(Kind kind, QDateTime until = {}) : m_kind(kind), m_until(std::move(until)) {}
        Kind m_kind;
        QDateTime m_until;
    };

    enum class RestartOutcome { restarting, busy, cannotRestart, failed };

    // The answers read here (plain JSON, keys as written).
    struct Status {
        struct RelayLink {
            QString state;
            static RelayLink decode(const wire::ObjectReader &r);
        };
        RelayLink relayLink;
        static Status decode(const wire::ObjectReader &r);
    };
    struct PausedStatus {
        std::optional<PausedPairing::Status> pairingPause;
        static PausedStatus decode(const wire::ObjectReader &r);
    };
    struct Minted {
        QString offer;
        static Minted decode(const wire::ObjectReader &r);
    };

    // An HTTP answer: its body, and its status when the answer was an HTTP response.
    struct Answer {
        QByteArray body;
        std::optional<int> httpStatus;
    };
    // The request did not reach the service.
    class TransportError : public std::exception {
    public:
        TransportError(QNetworkReply::NetworkError error, QString description);
        QNetworkReply::NetworkError error() const { return m_error; }
        const QString &description() const { return m_description; }
        const char *what() const noexcept override { return m_what.c_str(); }

    private:
        QNetworkReply::NetworkError m_error;
        QString m_description;
        std::string m_what;
    };

    LocalDaemon() = default;
    // Every request goes through `session`, which must outlive the operations in flight.
    explicit LocalDaemon(QNetworkAccessManager *session, qint64 port = kPort, qint64 controlPort = kControlPort)
        : port(port), controlPort(controlPort), session(session)
    {
    }

    // The service's WebSocket and health port (not used by the operations here).
    qint64 port = kPort;
    qint64 controlPort = kControlPort;
    QNetworkAccessManager *session = nullptr;

    // The general form: a request to the control port without headers or body. Throws
    // TransportError when no answer came.
    QCoro::Task<Answer> request(QByteArray method, QString path, int timeoutSeconds) const;

    QCoro::Task<std::optional<CLIUpdate::Status>> status() const;
    QCoro::Task<bool> relayOnline() const;
    QCoro::Task<std::optional<QString>> relayState() const;
    QCoro::Task<std::optional<PausedPairing::Status>> pairingPauseStatus() const;
    QCoro::Task<std::optional<AgentSetup::Answer>> agents() const;
    // POST /pair-code: the minted code. Throws Problem.
    QCoro::Task<PhonePairing::Code> pairCode() const;
    // POST /pair-code read as a pairing link. Throws Problem.
    QCoro::Task<PairingOffer> mintOffer() const;
    // POST /update/restart; never fails.
    QCoro::Task<RestartOutcome> restart(bool force) const;
    // Mints an offer and pairs with it over the sealed exchange on 127.0.0.1 at the offer's
    // port. Throws Problem (from minting) or PairingClient::Failure (from the exchange).
    QCoro::Task<PairedDaemon> pairLocally(ClientInfo client) const;
};

} // namespace quorvel
