#pragma once

// The gallery's "Changes" section: a session's git summary line in every state and lit while
// its tab is in front, the sidebar row of a changes tab, the changes tab's rows and the feed's
// push cards, all on fixed values measured from `now`. Nothing here takes an action.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Protocol/ChangesRecords.h"

#include <QDateTime>

#include <utility>
#include <vector>

namespace quorvel {

// The seven changes whose summary lines the section shows, with their titles.
const std::vector<std::pair<QString, SessionChanges>> &galleryChangesStates();

ComponentSection *makeGalleryChanges(const QDateTime &now, QWidget *parent);

} // namespace quorvel
