#pragma once

// The settings the application itself keeps, beside those its features declare.

#include "Features/System/Model/Setting.h"

namespace quorvel::settings {

// When the last pairing pause the person was told of began (the strike's time, in ms).
inline const Setting<double> pairingPauseNotifiedAt {"quorvel.mac.pairingPause.notifiedAt", 0};
// "system", "light" or "dark" (AppearanceSetting::rawValue).
inline const Setting<QString> appearance {"appearance", QString()};
// What a double click on the window's top row does; a text when set.
inline const Setting<QVariant> doubleClickAction {"AppleActionOnDoubleClick", QVariant()};

} // namespace quorvel::settings
