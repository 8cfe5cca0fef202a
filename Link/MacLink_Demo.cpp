// The demo link: connected to nothing, filled with sample data, answering from it.

#include "Link/MacLink.h"

#include "Link/DemoResponder.h"

#include <QCoreApplication>

namespace quorvel {

MacLink *MacLink::demo(const PairedDaemon &daemon, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts,
                       LinkClock *clock, QObject *parent)
{
    auto *link = new MacLink(daemon, clock, parent);
    DemoResponder::prepare(*link);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DemoResponder::Clients clients = DemoResponder::clients(daemon, sessions, QCoreApplication::arguments(), now, link);
    link->setVoice(clients.voice);
    link->setCanvas(clients.canvas);
    link->setPublishing(clients.publishing);
    link->setComments(clients.comments);
    link->setPlans(clients.plans);
    link->setChanges(clients.changes);
    if (clients.commandCenterThread)
        link->setCommandCenterThread(clients.commandCenterThread);
    link->setHighlights(clients.highlights);
    link->highlights()->board = DemoResponder::boardLoader(link);
    DemoResponder::fill(*link, sessions, prompts, now);
    return link;
}

} // namespace quorvel
