/*
 * Reads, writes and hashes one usage limit of an agent; a reset time is the only field that may be
 * missing.
 */
#include "Protocol/LimitRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

PlanLimit PlanLimit::decode(const wire::ObjectReader &r)
{
    PlanLimit l;
    l.agent = r.required<AgentKind>("agent"_L1);
    l.minutes = r.required<qint64>("minutes"_L1);
    l.usedPercent = r.required<double>("usedPercent"_L1);
    l.resetsAt = r.optional<QDateTime>("resetsAt"_L1);
    l.at = r.required<QDateTime>("at"_L1);
    return l;
}

void PlanLimit::encode(wire::ObjectWriter &w) const
{
    w.put("agent"_L1, agent);
    w.put("minutes"_L1, minutes);
    w.put("usedPercent"_L1, usedPercent);
    w.put("resetsAt"_L1, resetsAt);
    w.put("at"_L1, at);
}

size_t qHash(const PlanLimit &l, size_t seed)
{
    // The presence flag separates a limit without a reset time from one that has it, before the
    // time itself is added in milliseconds, so equal instants hash alike.
    seed = qHashMulti(seed, l.agent, l.minutes, l.usedPercent, l.resetsAt.has_value());
    if (l.resetsAt)
        seed = qHashMulti(seed, l.resetsAt->toMSecsSinceEpoch());
    return qHashMulti(seed, l.at.toMSecsSinceEpoch());
}

} // namespace quorvel
