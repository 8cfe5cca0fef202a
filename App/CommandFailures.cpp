// The failures of what the person asked of a computer's link that no view of its own shows:
// the link's commandFailed, titled by the command, goes to the window's alert.

#include "App/CommandFailures.h"

#include "App/Presentation.h"
#include "Link/MacLink.h"

#include <QScopedValueRollback>

#include <array>
#include <utility>

namespace quorvel {

namespace {

// The alert's title of each of the person's session commands.
constexpr std::array<std::pair<LinkCommand, const char16_t *>, 5> kFailureTitles {{
    {LinkCommand::answer, u"Couldn\u2019t send your answer"},
    {LinkCommand::endSession, u"Couldn\u2019t end the session"},
    {LinkCommand::moveSession, u"Couldn\u2019t move the session"},
    {LinkCommand::moveGroup, u"Couldn\u2019t move the group"},
    {LinkCommand::renameGroup, u"Couldn\u2019t rename the group"},
}};

QString failureTitle(LinkCommand command)
{
    for (const auto &[kind, title] : kFailureTitles)
        if (kind == command)
            return QString::fromUtf16(title);
    return {};
}

} // namespace

void CommandFailures::wire(MacLink *link)
{
    connect(link, &MacLink::commandFailed, this, [this](LinkCommand command, const QString &sentence) {
        m_presentation.setToolProblem(Presentation::ToolProblem {failureTitle(command), sentence});
    });
}

void CommandFailures::endSessionQuietly(MacLink *link, const QString &sessionId)
{
    if (link)
        link->killSession(sessionId, CommandAsker::application);
}

void CommandFailures::endSession(MacLink *link, const QString &sessionId)
{
    if (link)
        link->killSession(sessionId, m_endingQuietly ? CommandAsker::application : CommandAsker::person);
}

} // namespace quorvel
