/*
 * Supplies fallback answers drawn from the links, the tab and the home folder; apart from
 * homePath(), they belong to pure virtual functions, so an implementation reaches them only by a
 * qualified base call.
 */
#include "Features/Sidebar/Views/SidebarContext.h"

#include "Features/Session/Model/TurnKind.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"
#include "Features/Session/Model/SessionTurn.h"

#include <QDir>

namespace quorvel {

std::optional<QString> SidebarContext::designWord(const Session &session) const
{
    return turnKind::designWord(session, sessionTurn(shownLink(), session));
}

QString SidebarContext::canvasName(const QString &, const ToolTab &tab) const
{
    return toolMoves::canvasName(tab);
}

std::optional<Session> SidebarContext::sessionNamed(const QString &id) const
{
    // The shown computer is asked first, so it wins when both list the id. Either link may be
    // null.
    for (MacLink *link : {shownLink(), localLink()})
        if (link)
            if (auto s = link->session(id))
                return s;
    return std::nullopt;
}

QString SidebarContext::planTitle(const ToolTab &tab) const
{
    const auto s = tab.id ? sessionNamed(*tab.id) : std::nullopt;
    if (!s)
        return QStringLiteral("Plan");
    return s->title ? *s->title : s->name;
}

QString SidebarContext::homePath() const
{
    return QDir::homePath();
}

} // namespace quorvel
