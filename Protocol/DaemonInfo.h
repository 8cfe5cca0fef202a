#pragma once

// How each side describes itself when the application connects to a service: who connects,
// what the service is and offers, and the agents it can run.

#include "Protocol/ModelRecords.h"
#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct ClientInfo {
    QString name;
    QString platform;
    QString version;

    // This build: "Quorvel for Linux" on "linux", with the application's version or "0.0.0".
    static ClientInfo current();

    static ClientInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ClientInfo &) const = default;
};

// A relay through which a service can be reached.
struct RelayInfo {
    QString url;
    QString id;

    static RelayInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const RelayInfo &) const = default;
};
inline size_t qHash(const RelayInfo &relay, size_t seed = 0) { return qHashMulti(seed, relay.url, relay.id); }

// One agent a service can run and what it supports. An absent flag counts as false.
struct AgentInfo {
    AgentKind kind;
    QString name;
    std::optional<bool> activity;
    std::optional<bool> conversations;
    // Read leniently: bad choices are dropped, and none left is absent.
    std::optional<std::vector<ModelChoice>> models;
    std::optional<bool> talk;
    std::optional<bool> plans;

    static AgentInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const AgentInfo &) const = default;
};
size_t qHash(const AgentInfo &agent, size_t seed = 0);

struct DaemonInfo {
    QString id;
    QString name;
    QString version;
    std::optional<QString> os;
    // Public key for end-to-end sealing, base64.
    std::optional<QString> key;
    std::optional<RelayInfo> relay;
    // Feature numbers: a feature is offered only when its number is exactly 1 (see offers()).
    std::optional<qint64> e2e;
    std::optional<qint64> inputSent;
    std::optional<qint64> conversations;
    std::optional<qint64> conversationDelete;
    std::optional<qint64> term;
    std::optional<qint64> folders;
    std::optional<qint64> groupNames;
    std::optional<qint64> voice;
    std::optional<qint64> codexActivity;
    std::optional<std::vector<AgentInfo>> agents;
    std::optional<qint64> board;
    std::optional<qint64> canvas;
    std::optional<qint64> canvases;
    std::optional<qint64> limits;
    std::optional<qint64> publish;
    std::optional<qint64> comments;
    std::optional<qint64> talk;
    std::optional<qint64> highlights;
    std::optional<qint64> plans;
    std::optional<qint64> changes;
    std::optional<qint64> browser;

    static bool offers(const std::optional<qint64> &featureNumber) { return featureNumber == 1; }

    static DaemonInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const DaemonInfo &) const = default;
};

// The agents one computer offers, in the service's order.
struct AgentCapabilities {
    std::vector<AgentInfo> agents;

    // Assumed before a service has said anything: Claude, Codex and Shell.
    static AgentCapabilities standard();
    // Assumed for a service whose description lists no agents.
    static AgentCapabilities fallback(const DaemonInfo &info);
    // A welcome's agents when it lists them (even none), else the fallback.
    static AgentCapabilities of(const DaemonInfo &info);

    QString name(const AgentKind &kind) const;
    std::vector<AgentKind> kinds() const;
    std::vector<AgentKind> talkingKinds() const;

    bool operator==(const AgentCapabilities &) const = default;
};

} // namespace quorvel
