#pragma once

// The demo link: connected to nothing, filled with sample data, answering from it.

#include "Link/LinkClock.h"
#include "Link/MacLink.h"

#include <optional>
#include <vector>

namespace quorvel {

// A new link in demo mode, filled with the sample data, its demo feature clients attached;
// prompts absent takes the sample prompts of the given sessions.
MacLink *demoLink(const PairedDaemon &daemon, const std::vector<Session> &sessions,
                  const std::optional<std::vector<Prompt>> &prompts, LinkClock *clock = LinkClock::system(),
                  QObject *parent = nullptr);

} // namespace quorvel
