#pragma once

// What Reset Settings leaves: the first run's outcome, the folders, the voice choices and the
// updater's own keys.

#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/System/Model/SettingsReset.h"
#include "Features/Voice/Model/VoiceConfig.h"

namespace quorvel::settings {

inline SettingsReset::Kept keptOverReset()
{
    return {{onboarded.key(), computerAllowed.key(), pinnedFolders.key(), recentFolders.key(), removedFolders.key()},
            {QString::fromLatin1(voiceKeyPrefix), QStringLiteral("SU")}};
}

} // namespace quorvel::settings
