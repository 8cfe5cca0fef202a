/*
 * Turns the state of the last run into the words of one notice, or into none. An incident hides a
 * reported outcome, so the thanks appear only once the incident has been cleared, which
 * Recovery::finishReport does before it sets the outcome.
 */
#include "Features/System/Model/LastRunNotice.h"

namespace quorvel {

std::optional<LastRunNotice> LastRunNotice::of(const std::optional<RunLog::Run> &incident,
                                               const std::optional<Recovery::Outcome> &reported)
{
    if (incident)
        return LastRunNotice {Mark::warning,
                              incident->froze() ? QStringLiteral("Quorvel froze last time")
                                                : QStringLiteral("Quorvel quit unexpectedly"),
                              QStringLiteral("Your sessions kept running"), true};
    if (reported)
        return LastRunNotice {Mark::thanks,
                              *reported == Recovery::Outcome::sent ? QStringLiteral("Report sent") : QStringLiteral("Report saved"),
                              QStringLiteral("Thank you"), false};
    return std::nullopt;
}

} // namespace quorvel
