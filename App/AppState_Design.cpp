// The design state of a session as the search rows show it. No canvas design mode exists yet,
// so the state is the turn read from the session's activity, as its pane and sidebar row read it.

#include "App/AppState.h"

#include "Features/Session/Model/TurnKind.h"
#include "Link/MacLink.h"

namespace quorvel {

std::optional<QString> AppState::designWord(const Session &session) const
{
    std::vector<ActivityEntry> entries;
    if (MacLink *link = shownLink())
        if (const auto it = link->activity().find(session.id); it != link->activity().end())
            entries = it->second.entries;
    return turnKind::designWord(session, turnKind::of(entries, session.plan && session.plan->planning, false));
}

} // namespace quorvel
