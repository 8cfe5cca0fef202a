/*
 * Compares a waiting session with its earlier copy; one that has no earlier copy counts as newly
 * waiting.
 */
#include "Features/System/Model/NewlyWaiting.h"

namespace quorvel {

bool newlyWaiting(const Session &session, const std::vector<Session> &before)
{
    if (session.status != SessionStatus::waiting)
        return false;
    for (const Session &earlier : before) {
        if (earlier.id != session.id)
            continue;
        if (earlier.status != SessionStatus::waiting)
            return true;
        // A missing reason counts as done, so none to done is no change, while done to answer is.
        return earlier.waitingFor.value_or(WaitingFor::done) != session.waitingFor.value_or(WaitingFor::done);
    }
    return true;
}

} // namespace quorvel
