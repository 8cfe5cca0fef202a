#include "LinkClients/DemoLink.h"

#include "LinkClients/DemoResponder.h"
#include "LinkClients/FeatureClients.h"

#include <QCoreApplication>

namespace quorvel {

MacLink *demoLink(const PairedDaemon &daemon, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts,
                  LinkClock *clock, QObject *parent)
{
    auto *link = makeLink(daemon, clock, parent);
    DemoResponder::prepare(*link);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DemoResponder::Clients clients = DemoResponder::clients(daemon, sessions, QCoreApplication::arguments(), now, link);
    link->attach(clients.voice);
    wireVoiceKeys(*link, *clients.voice);
    link->attach(clients.canvas);
    // Demo clients of publishing and the typed thread come with closures of their own.
    link->attachAsIs(clients.publishing);
    link->attach(clients.comments);
    link->attach(clients.plans);
    link->attach(clients.changes);
    if (clients.commandCenterThread)
        link->attachAsIs(clients.commandCenterThread);
    link->attach(clients.highlights);
    clients.highlights->board = DemoResponder::boardLoader(link);
    DemoResponder::fill(*link, sessions, prompts, now);
    return link;
}

} // namespace quorvel
