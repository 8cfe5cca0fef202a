#pragma once

// The turn a session is in, read from its activity on a link since the last prompt: what its
// pane, its sidebar row and its search row show.

#include "Features/Session/Model/TurnKind.h"
#include "Link/MacLink.h"

namespace quorvel {

inline TurnKind sessionTurn(const MacLink *link, const Session &session)
{
    static const std::vector<ActivityEntry> none;
    const std::vector<ActivityEntry> *entries = &none;
    if (link)
        if (const auto it = link->activity().find(session.id); it != link->activity().end())
            entries = &it->second.entries;
    return turnKind::of(*entries, session.plan && session.plan->planning, false);
}

} // namespace quorvel
