#include "App/AppState.h"

#include "Link/MacLink.h"

namespace quorvel {

MacLink *AppState::linkHoldingSession(const QString &sessionId) const
{
    // Connection state is not looked at: a disconnected link that still lists it counts.
    return link(sessionId);
}

} // namespace quorvel
