#pragma once

// The gallery's "Controls" section: the switch off, on and while it cannot be changed, the
// walk-through's step mark in each state, the New Session sheet's agent set-up card, the pane
// divider line at rest and lit across and down, and a pane field's listening wave.

#include "Features/Gallery/Views/ComponentSample.h"

namespace quorvel {

ComponentSection *makeGalleryControls(QWidget *parent);

} // namespace quorvel
