#pragma once

// The gallery's "Usage" section: the usage popover's summary with limits known, none reported
// yet, still being asked for, and on a service that offers none. Fixed values from `now`.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Protocol/LimitRecords.h"

#include <QDateTime>

namespace quorvel {

// The first sample's four limits: the demo limits, then the week of Codex.
std::vector<PlanLimit> galleryLimits(const QDateTime &now);

ComponentSection *makeGalleryUsage(const QDateTime &now, QWidget *parent);

} // namespace quorvel
