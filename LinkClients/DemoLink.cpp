/*
 * Builds a MacLink whose far end is a DemoResponder in the same process, and tells such links
 * apart by the type of their responder.
 */
#include "LinkClients/DemoLink.h"

#include "LinkClients/DemoResponder.h"
#include "LinkClients/FeatureClients.h"

#include <QCoreApplication>

namespace quorvel {

MacLink *demoLink(const PairedDaemon &daemon, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts,
                  LinkClock *clock, QObject *parent)
{
    auto *link = new MacLink(daemon, clock, parent);
    // The sample pictures are not kept on disk.
    attachFeatureClients(*link, HighlightCache(QString()));
    auto responder = std::make_unique<DemoResponder>(daemon, link->clock());
    // Must come before daemonInfo, which offers talk only once a typed thread is set.
    responder->setTypedThread(DemoResponder::typedThread(daemon.id, QCoreApplication::arguments(), QDateTime::currentDateTimeUtc()));
    // Taken before the move empties the unique_ptr, because open still needs the object.
    DemoResponder *sample = responder.get();
    link->serve(std::move(responder), sample->daemonInfo());
    sample->open(*link, sessions, prompts);
    return link;
}

bool isDemoLink(const MacLink *link)
{
    return link && dynamic_cast<const DemoResponder *>(link->responder());
}

} // namespace quorvel
