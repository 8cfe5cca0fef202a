#pragma once

// The demo link: served by the sample computer (DemoResponder) in place of a service, and
// filled from its sample data through the same frames a service sends.

#include "Link/LinkClock.h"
#include "Link/MacLink.h"

#include <optional>
#include <vector>

namespace quorvel {

// A new link to the sample computer of the record, with the given sessions; prompts absent
// takes the sample prompts of those sessions. A launch switch gives it a typed thread.
MacLink *demoLink(const PairedDaemon &daemon, const std::vector<Session> &sessions,
                  const std::optional<std::vector<Prompt>> &prompts, LinkClock *clock = LinkClock::system(),
                  QObject *parent = nullptr);

// The sample computer serves the link.
bool isDemoLink(const MacLink *link);

} // namespace quorvel
