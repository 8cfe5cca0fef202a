#pragma once

// The gallery's "Timeline rows" section: the feed's rows above the live card (prompts with and
// without attachments, finished replies with a table or code, a stop and a resume), each from
// a fixed entry three minutes before `now`.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"

namespace quorvel {

ComponentSection *makeGalleryRows(const ComponentSamples &samples, QWidget *parent);

} // namespace quorvel
