#pragma once

// The words and numbers with which plan limits and context use are shown, the grouping of
// limits by agent, and the three-step tone that colours the figures. Pure functions.

#include "Protocol/LimitRecords.h"
#include "Protocol/ModelRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace quorvel {

enum class UsageTone { normal, warning, critical };

// Critical at 10 % left or less, a warning up to 20 %.
UsageTone contextTone(int percentLeft);
// Critical from 90 % used, a warning from 80 %; the figure is compared unrounded.
UsageTone limitTone(double usedPercent);

namespace UsageDisplay {

struct AgentLimits {
    AgentKind agent;
    std::vector<PlanLimit> limits;
    bool operator==(const AgentLimits &) const = default;
};

// 999, 1k ... 999k, then millions to one decimal: 1M, 1.1M, 12.3M.
QString compactCount(qint64 n);
// Clamped to 0...100 and rounded, then "% used".
QString usedText(double usedPercent);
// "This week", else days, hours or minutes: "5-hour limit".
QString limitLabel(qint64 minutes);
// None when there is no reset time or it is not later than now; else "Resets at 3:15 pm",
// "Resets Wednesday 9:05 am" within six days, or "Resets Dec 21, 10:00 am". The day is
// counted in the given zone; the pieces follow the locale's own patterns.
std::optional<QString> resetText(const std::optional<QDateTime> &resetsAt, const QDateTime &now, const QTimeZone &zone,
                                 const QLocale &locale);
// "Claude Code · on this computer".
QString agentHeading(const QString &agentName, bool isMac);
QString contextLabel(const SessionContext &context);
// The agents in the given order first, then the others as they first appear; each agent's
// limits shortest window first, keeping the service's order among equal windows.
std::vector<AgentLimits> groups(const std::vector<PlanLimit> &limits, const std::vector<AgentKind> &order);

} // namespace UsageDisplay

} // namespace quorvel
