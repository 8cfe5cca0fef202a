#pragma once

// What the local service's control interface reports about the command-line tool and about
// the coding agents it can run. Read with the plain JSON rules: keys as written, unknown keys
// ignored, absent or null optionals absent, a wrong kind fails the whole answer.

#include "Protocol/PairingRecords.h"
#include "Protocol/WireCoding.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

namespace CLIUpdate {

// The answer of GET /status.
struct Status {
    // An installation that the service runs or ran.
    struct Install {
        QString state;
        QString version;
        std::optional<QString> error;
        // Kept as text: only its presence matters.
        std::optional<QString> retryAt;
        std::optional<QString> command;

        static Install decode(const wire::ObjectReader &r);
        bool operator==(const Install &) const = default;
    };

    struct Update {
        std::optional<QString> installed;
        std::optional<QString> latest;
        std::optional<QString> method;
        std::optional<Install> install;
        std::optional<bool> restarts;

        static Update decode(const wire::ObjectReader &r);
        bool operator==(const Update &) const = default;
    };

    QString version;
    std::optional<Update> update;
    std::optional<PausedPairing::Status> pairingPause;

    static Status decode(const wire::ObjectReader &r);
    bool operator==(const Status &) const = default;
};

} // namespace CLIUpdate

// One coding agent as the local service reports its installation and sign-in.
struct AgentSetup {
    QString kind;
    QString name;
    bool installed = false;
    // Absent: no sign-in state reported.
    std::optional<bool> signedIn;
    // Shell commands.
    QString install;
    QString signIn;

    // The answer of GET /agents; one entry that does not read fails the whole answer.
    struct Answer;

    static AgentSetup decode(const wire::ObjectReader &r);
    bool operator==(const AgentSetup &) const = default;

    // Installed and not reported as signed out.
    bool isReady() const { return installed && signedIn.value_or(true); }
    static bool anyReady(const std::vector<AgentSetup> &list);
    // The ready agents' names: "A", "A and B", "A, B and C"; none when no agent is ready.
    static std::optional<QString> readyPhrase(const std::vector<AgentSetup> &list);
};

struct AgentSetup::Answer {
    std::vector<AgentSetup> agents;

    static Answer decode(const wire::ObjectReader &r);
    bool operator==(const Answer &) const = default;
};

} // namespace quorvel
