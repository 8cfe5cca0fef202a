#pragma once

// The gallery's "Status cards" section: the cards at the end of a pane's feed in each of
// their states. Groups that need a sample conversation the data lacks are left out.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"

namespace quorvel {

class PaneHost;

ComponentSection *makeGalleryCards(const ComponentSamples &samples, PaneHost *host, QWidget *parent);

} // namespace quorvel
