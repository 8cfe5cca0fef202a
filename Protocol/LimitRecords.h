#pragma once

// One usage limit of an agent's subscription plan, as the service reports it in "limits".

#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QHashFunctions>

#include <optional>

namespace quorvel {

struct PlanLimit {
    AgentKind agent;
    // Length of the window: 300 is five hours, 10080 a week.
    qint64 minutes = 0;
    // Not clamped: a service may report more than 100.
    double usedPercent = 0;
    std::optional<QDateTime> resetsAt;
    // When the reading was taken; compared, never shown.
    QDateTime at;

    static PlanLimit decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PlanLimit &) const = default;
};

size_t qHash(const PlanLimit &l, size_t seed = 0);

} // namespace quorvel
