#pragma once

// What the first run leaves in the settings; a reset keeps both.

#include "Features/System/Model/Setting.h"

namespace quorvel::settings {

// The first run was finished (or owed to no one: see OnboardingModel::needsOnboarding).
inline const Setting<bool> onboarded {"quorvel.mac.onboarded", false};
// The person allowed this computer's service to be set up and started.
inline const Setting<bool> computerAllowed {"quorvel.mac.allowed", false};

} // namespace quorvel::settings
