#pragma once

// The gallery's "Pairing" section: the pair-phone sheet on its sample code, which pairs
// nothing, is never watched and sends nothing; its countdown runs down as on a real sheet.

#include "Features/Gallery/Views/ComponentSample.h"

namespace quorvel {

ComponentSection *makeGalleryPairing(const QString &computerName, QWidget *parent);

} // namespace quorvel
