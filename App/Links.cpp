/*
 * Keeps the computers' links and answers which of them is shown or lists a given session or group.
 * Lookups by session or group go through linksShownFirst, which builds on shownLink and allLinks,
 * so the shown computer wins when two list the same id. Nothing is cached, and a lookup that finds
 * nothing answers null or no value.
 */
#include "App/Links.h"

#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Link/MacLink.h"

#include <algorithm>

namespace quorvel {

void Links::setLocalLink(MacLink *value)
{
    // The previous link is neither deleted nor unmarked; null simply leaves no local link.
    m_localLink = value;
    if (value)
        value->setThisComputer(true);
    Q_EMIT localLinkChanged();
}

MacLink *Links::shownLink() const
{
    // An id that no remote link carries, such as this computer's own, falls through to the local
    // link, which may be null.
    if (m_shownComputer)
        for (MacLink *link : m_remoteLinks)
            if (link->id() == *m_shownComputer)
                return link;
    return m_localLink;
}

std::vector<MacLink *> Links::allLinks() const
{
    std::vector<MacLink *> links;
    if (m_localLink)
        links.push_back(m_localLink);
    links.insert(links.end(), m_remoteLinks.begin(), m_remoteLinks.end());
    return links;
}

std::vector<QString> Links::computerIds() const
{
    std::vector<QString> ids;
    if (m_localLink)
        ids.push_back(m_localLink->id());
    // Read from the paired records, not the links, so a paired computer counts even while it has
    // no link.
    for (const RemoteComputer &computer : m_remoteComputers)
        ids.push_back(computer.daemon.id);
    return ids;
}

std::vector<MacLink *> Links::linksShownFirst() const
{
    std::vector<MacLink *> links;
    if (MacLink *shown = shownLink())
        links.push_back(shown);
    // With local A, remotes B and C, and C shown, the order is C, A, B; the search keeps C from
    // appearing twice.
    for (MacLink *l : allLinks())
        if (std::find(links.begin(), links.end(), l) == links.end())
            links.push_back(l);
    return links;
}

MacLink *Links::linkForSession(const QString &sessionId) const
{
    for (MacLink *l : linksShownFirst())
        if (l->session(sessionId))
            return l;
    return nullptr;
}

// Unlike linkForSession, gone sessions don't count here, so a group with only those has no link.
MacLink *Links::linkForGroup(const QString &group) const
{
    for (MacLink *l : linksShownFirst())
        for (const Session &s : l->sessions())
            if (s.status != SessionStatus::gone && groupKey(s) == group)
                return l;
    return nullptr;
}

std::vector<Session> Links::withoutTerminalSessions(const std::vector<Session> &sessions) const
{
    if (m_terminalSessions.empty())
        return sessions;
    // First pass: the groups that keep an ordinary session. A session without a group is keyed by
    // its own id.
    std::set<QString> shownKeys;
    for (const Session &session : sessions)
        if (!m_terminalSessions.count(session.id))
            shownKeys.insert(session.group.value_or(session.id));
    std::vector<Session> out;
    out.reserve(sessions.size());
    // If g holds s1 and terminal t1, t1 is dropped; if h holds only terminal t2, t2 stays.
    for (const Session &session : sessions)
        if (!m_terminalSessions.count(session.id) || !shownKeys.count(session.group.value_or(session.id)))
            out.push_back(session);
    return out;
}

void Links::deleteLinks()
{
    for (MacLink *link : m_remoteLinks)
        delete link;
    // Emptied so that later lookups don't meet deleted links.
    m_remoteLinks.clear();
    delete m_localLink;
    m_localLink = nullptr;
}

bool Links::isShownComputerEmpty() const
{
    MacLink *link = shownLink();
    if (!link)
        return false;
    // Connected, the list is still on its way: until the service has listed the sessions the
    // computer is not known to be empty, and the sidebar stays (and takes clicks) meanwhile.
    return link->isConnected() && link->hasListed() && link->sessions().empty();
}

std::optional<Session> Links::terminalSession(const ToolTab &tab) const
{
    if (tab.tool != Tool::terminal || !tab.id)
        return std::nullopt;
    if (MacLink *l = linkForSession(*tab.id))
        return l->session(*tab.id);
    return std::nullopt;
}

QString Links::terminalTitle(const ToolTab &tab) const
{
    // Titled as the sidebar titles its terminal rows.
    return ToolRowContent::terminalTitle(terminalSession(tab));
}

} // namespace quorvel
