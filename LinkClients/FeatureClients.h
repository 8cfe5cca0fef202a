#pragma once

// The feature clients a link carries. Whoever makes a link attaches them here, in one place:
// the application for every computer it links to, the demo link, and the tests that take a link
// on its own. A feature with a client of its own adds one line to attachFeatureClients.

#include "Features/Highlights/Model/HighlightCache.h"
#include "Link/LinkClock.h"
#include "Link/MacLink.h"

namespace quorvel {

class MacHighlights;
class MacVoiceKeys;

// Attaches one of each feature client, in the order the link offers them frames and refusals;
// the highlights keep their pictures in the cache.
void attachFeatureClients(MacLink &link, HighlightCache highlights = HighlightCache());

// A new link to the computer, its feature clients attached.
MacLink *makeLink(PairedDaemon daemon, LinkClock *clock = LinkClock::system(), QObject *parent = nullptr);

// What the voice client asks of its link beyond the channel: whether a provider's key may
// travel over the link's route, and the link's voiceChanged.
void wireVoiceKeys(MacLink &link, MacVoiceKeys &voice);
// The highlights' board loader over the link's canvas client.
void wireHighlightBoards(MacLink &link, MacHighlights &highlights);

} // namespace quorvel
