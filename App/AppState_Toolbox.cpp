// The application state's toolbox keys and terminal tabs' titles; the tab operations are the
// ToolboxController's (App/ToolboxController_Tabs.cpp).

#include "App/AppState.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

namespace quorvel {

QString AppState::pageKey(const QString &group, const ToolTab &tab)
{
    return toolMoves::pageKey(group, tab.id);
}

std::optional<Session> AppState::terminalSession(const ToolTab &tab) const
{
    // Past this test the id is known to be present and can be dereferenced; another kind of tab
    // gives nullopt even when it has an id.
    if (tab.tool != Tool::terminal || !tab.id)
        return std::nullopt;
    if (MacLink *l = m_links->linkForSession(*tab.id))
        return l->session(*tab.id);
    return std::nullopt;
}

QString AppState::terminalTitle(const ToolTab &tab) const
{
    const auto session = terminalSession(tab);
    if (!session)
        return QStringLiteral("Terminal");
    QString folder = session->cwd;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString last = folder.section(QLatin1Char('/'), -1);
    // A cwd of "/work/site/" is trimmed to "/work/site" and gives "site". "/" leaves an empty last
    // part and "~/" leaves "~", so both fall back to the generic title.
    return last.isEmpty() || last == QLatin1String("~") ? QStringLiteral("Terminal") : last;
}

} // namespace quorvel
