#pragma once

// The gallery's "Typed Command Center" section: the empty typed thread with its chips and
// composer, the composer at its ten-line cap and past it, and a thread where one spoken line
// sits among a computer's demo typed thread. The composers are live: their texts stay with the
// section while it exists, and they all talk to one demo thread that never reaches a service.

#include "Features/Gallery/Views/ComponentSample.h"

#include <QDateTime>

namespace quorvel {

class MacCommandCenterThread;

// The initial texts of the three composers.
QString galleryTenLines();
QString galleryPastTen();
// The demo thread the composers share, made on first use and kept for the process.
MacCommandCenterThread *galleryDemoThread();

ComponentSection *makeGalleryTypedCommandCenter(const QDateTime &now, QWidget *parent);

} // namespace quorvel
