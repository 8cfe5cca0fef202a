// The failures of what the person asked of a computer's link that no view of its own shows:
// the link's commandFailed, titled by the request, goes to the window's alert.

#include "App/AppState.h"

#include "Link/MacLink.h"

#include <QScopedValueRollback>

namespace quorvel {

namespace {

// The alert's title for each of the person's own requests. The others (registrations, resizes,
// subscriptions) are the application's, and their failures stay in the link's last error.
std::optional<QString> failureTitle(const QString &request)
{
    if (request == QLatin1String("prompt.answer"))
        return QStringLiteral("Couldn\u2019t send your answer");
    if (request == QLatin1String("session.kill"))
        return QStringLiteral("Couldn\u2019t end the session");
    if (request == QLatin1String("session.group"))
        return QStringLiteral("Couldn\u2019t move the session");
    if (request == QLatin1String("group.move"))
        return QStringLiteral("Couldn\u2019t move the group");
    if (request == QLatin1String("group.rename"))
        return QStringLiteral("Couldn\u2019t rename the group");
    return std::nullopt;
}

} // namespace

void AppState::wireCommandFailures(MacLink *link)
{
    connect(link, &MacLink::commandFailed, this, [this](const QString &request, const QString &sentence) {
        if (m_endingQuietly)
            return;
        if (const auto title = failureTitle(request))
            setToolProblem(ToolProblem {*title, sentence});
    });
}

void AppState::endSessionQuietly(MacLink *link, const QString &sessionId)
{
    if (!link)
        return;
    const QScopedValueRollback quiet(m_endingQuietly, true);
    link->killSession(sessionId);
}

void AppState::closeTabQuietly(const ToolTab &tab, const QString &group)
{
    const QScopedValueRollback quiet(m_endingQuietly, true);
    closeTab(tab, group);
}

} // namespace quorvel
