/*
 * Turns raw usage figures into tones, short texts and ordered groups. The functions keep no state;
 * whatever depends on time, zone or locale comes in as an argument. resetText() is the one that
 * goes through LocaleDates, while the other texts are fixed English. Tones are judged on the
 * figure as given and not on the rounded text, so 89.6 reads "90% used" and is still a warning.
 */
#include "Features/Models/Model/UsageDisplay.h"

#include "Features/Models/Model/LocaleDates.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvel {

UsageTone contextTone(int percentLeft)
{
    // The stricter bound comes first: 10 is critical, 11 to 20 a warning, 21 normal.
    if (percentLeft <= 10)
        return UsageTone::critical;
    if (percentLeft <= 20)
        return UsageTone::warning;
    return UsageTone::normal;
}

UsageTone limitTone(double usedPercent)
{
    // A figure that is not a number fails both comparisons and stays normal.
    if (usedPercent >= 90)
        return UsageTone::critical;
    if (usedPercent >= 80)
        return UsageTone::warning;
    return UsageTone::normal;
}

namespace UsageDisplay {

namespace {

// Halves away from zero, as std::llround does.
qint64 roundedDiv(qint64 n, double by)
{
    return std::llround(double(n) / by);
}

} // namespace

QString compactCount(qint64 input)
{
    // A negative count is shown as 0.
    const qint64 n = std::max<qint64>(input, 0);
    if (input <= 999)
        return QString::number(n);
    // Rounding comes before the choice of unit. 1499 gives 1k and 1500 gives 2k, while 999500
    // rounds to 1000 and falls through to millions as 1M, so "1000k" never appears.
    const qint64 k = roundedDiv(n, 1000.0);
    if (k <= 999)
        return QString::number(k) + QLatin1Char('k');
    // Counts tenths of a million: 12345678 gives 123, split into 12 and 3 for "12.3M". A zero
    // fraction is dropped.
    const qint64 tenths = roundedDiv(n, 100000.0);
    const qint64 whole = tenths / 10;
    const qint64 fraction = tenths % 10;
    QString out = QString::number(whole);
    if (fraction != 0)
        out += QLatin1Char('.') + QString::number(fraction);
    return out + QLatin1Char('M');
}

QString usedText(double usedPercent)
{
    qint64 percent = 0;
    // Negative figures and NaN fail this test and stay at 0. The cap is applied before rounding,
    // so a huge figure cannot overflow the integer.
    if (usedPercent >= 0)
        percent = std::llround(std::min(usedPercent, 100.0));
    return QString::number(percent) + QStringLiteral("% used");
}

QString limitLabel(qint64 minutes)
{
    // Must come before the day test, which would call the same 10080 minutes a "7-day limit". The
    // largest unit that divides evenly wins: 300 gives "5-hour limit", 90 gives "90-minute limit".
    if (minutes == 10080)
        return QStringLiteral("This week");
    if (minutes % 1440 == 0)
        return QString::number(minutes / 1440) + QStringLiteral("-day limit");
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + QStringLiteral("-hour limit");
    return QString::number(minutes) + QStringLiteral("-minute limit");
}

std::optional<QString> resetText(const std::optional<QDateTime> &resetsAt, const QDateTime &now, const QTimeZone &zone,
                                 const QLocale &locale)
{
    if (!resetsAt || !(*resetsAt > now))
        return std::nullopt;
    const LocaleDates pieces(zone, locale);
    const QString time = pieces.format(*resetsAt, "jmm");
    // Days are calendar dates in the given zone, not spans of 24 hours: from 23:00 to 01:00 the
    // next morning counts as one day.
    const QDate today = now.toTimeZone(zone).date();
    const QDate day = resetsAt->toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Resets at ") + time;
    const qint64 days = today.daysTo(day);
    // Seven days ahead falls on today's weekday, so from there on the date is shown in place of
    // the day's name.
    if (days < 7)
        return QStringLiteral("Resets ") + pieces.format(*resetsAt, "EEEE") + QLatin1Char(' ') + time;
    return QStringLiteral("Resets ") + pieces.format(*resetsAt, "MMMd") + QStringLiteral(", ") + time;
}

QString agentHeading(const QString &agentName, bool isMac)
{
    return agentName + QStringLiteral(" \u00B7 on this ") + (isMac ? QStringLiteral("Mac") : QStringLiteral("computer"));
}

QString contextLabel(const SessionContext &context)
{
    return QStringLiteral("Context: ") + QString::number(context.percentLeft()) + QStringLiteral(" percent left. Shows usage");
}

std::vector<AgentLimits> groups(const std::vector<PlanLimit> &limits, const std::vector<AgentKind> &order)
{
    // Collects each agent once, in order of first appearance. With limits for B, A, C and a given
    // order of A, D, the result is A, B, C: D has no limits and is left out.
    std::vector<AgentKind> seen;
    for (const PlanLimit &l : limits)
        if (std::find(seen.begin(), seen.end(), l.agent) == seen.end())
            seen.push_back(l.agent);
    std::vector<AgentKind> agents;
    // The second search drops an agent that is repeated in the given order, which would otherwise
    // get two groups.
    for (const AgentKind &k : order)
        if (std::find(seen.begin(), seen.end(), k) != seen.end() && std::find(agents.begin(), agents.end(), k) == agents.end())
            agents.push_back(k);
    for (const AgentKind &k : seen)
        if (std::find(agents.begin(), agents.end(), k) == agents.end())
            agents.push_back(k);
    std::vector<AgentLimits> out;
    for (const AgentKind &k : agents) {
        AgentLimits group {k, {}};
        for (const PlanLimit &l : limits)
            if (l.agent == k)
                group.limits.push_back(l);
        std::stable_sort(group.limits.begin(), group.limits.end(), [](const PlanLimit &a, const PlanLimit &b) { return a.minutes < b.minutes; });
        out.push_back(std::move(group));
    }
    return out;
}

} // namespace UsageDisplay

} // namespace quorvel
