#pragma once

// Where a computer's service can be reached: a host and port on the local network (or this
// computer), or the relay.

#include "Protocol/DaemonInfo.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace quorvel {

struct Endpoint {
    // A host name, a dotted IPv4 address, or an IPv6 address without brackets or zone.
    QString host;
    qint64 port = 0;

    // scheme://host:port + path, with an IPv6 host in brackets. The path is appended as it is.
    // Nothing when the host does not make an address that names exactly this host and port,
    // so that requests (and credentials) meant for another computer never go elsewhere. An
    // empty host means this computer and gives 127.0.0.1.
    std::optional<QUrl> url(const QString &scheme, const QString &path) const;

    bool operator==(const Endpoint &) const = default;
};
inline size_t qHash(const Endpoint &e, size_t seed = 0) { return qHashMulti(seed, e.host, e.port); }

// One way to reach a service.
struct ConnectionRoute {
    enum class Kind { lan, relay };

    // Directly at an endpoint; sealed end to end when the service's key is known.
    struct Lan {
        Endpoint endpoint;
        std::optional<QString> daemonKey;
        bool operator==(const Lan &) const = default;
    };
    // Through the relay, always sealed. `access` is the bearer token presented to the relay.
    struct Relay {
        RelayInfo relay;
        QString access;
        QString daemonKey;
        bool operator==(const Relay &) const = default;
    };

    std::variant<Lan, Relay> value;

    static ConnectionRoute lan(Endpoint endpoint, std::optional<QString> daemonKey = std::nullopt)
    {
        return {Lan {std::move(endpoint), std::move(daemonKey)}};
    }
    static ConnectionRoute relay(RelayInfo relay, QString access, QString daemonKey)
    {
        return {Relay {std::move(relay), std::move(access), std::move(daemonKey)}};
    }

    Kind kind() const { return std::holds_alternative<Lan>(value) ? Kind::lan : Kind::relay; }
    const Lan *asLan() const { return std::get_if<Lan>(&value); }
    const Relay *asRelay() const { return std::get_if<Relay>(&value); }

    bool operator==(const ConnectionRoute &) const = default;
};

} // namespace quorvel
