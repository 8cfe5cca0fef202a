#pragma once

// The gallery's "Quorvel CLI updates" section: the command-line tool's update row at the foot
// of the sidebar, once per state a release passes through. Its buttons do nothing here.

#include "Features/Gallery/Views/ComponentSample.h"

namespace quorvel {

ComponentSection *makeGalleryUpdates(QWidget *parent);

} // namespace quorvel
