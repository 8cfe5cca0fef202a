#pragma once

// The gallery's "Prompt cards" section: every card that stands at a pane's foot while the
// agent waits for the person, and the receipts that replace a card once it is answered.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"
#include "Link/LinkRecords.h"

namespace quorvel {

// The sample receipts, from the first prompt of each kind the list holds.
std::vector<PromptReceipt> galleryReceipts(const std::vector<Prompt> &prompts);

ComponentSection *makeGalleryPromptCards(const ComponentSamples &samples, QWidget *parent);

} // namespace quorvel
