/*
 * Finds the link that holds a session or a group, looking at the shown computer first for groups,
 * so that it wins when two computers have the same group key.
 */
#include "App/AppState.h"

#include "Features/Sidebar/Model/SessionGroups.h"
#include "Link/MacLink.h"

#include <algorithm>

namespace quorvel {

MacLink *AppState::linkHoldingSession(const QString &sessionId) const
{
    // Connection state is not looked at: a disconnected link that still lists it counts.
    return link(sessionId);
}


std::vector<MacLink *> AppState::linksShownFirst() const
{
    std::vector<MacLink *> links;
    if (MacLink *shown = shownLink())
        links.push_back(shown);
    // The shown link is skipped the second time: A, B, C with B shown gives B, A, C.
    for (MacLink *l : allLinks())
        if (std::find(links.begin(), links.end(), l) == links.end())
            links.push_back(l);
    return links;
}

MacLink *AppState::linkForSession(const QString &sessionId) const
{
    return link(sessionId);
}

MacLink *AppState::linkForGroup(const QString &group) const
{
    for (MacLink *l : linksShownFirst())
        for (const Session &s : l->sessions())
            if (s.status != SessionStatus::gone && groupKey(s) == group)
                return l;
    return nullptr;
}

} // namespace quorvel
