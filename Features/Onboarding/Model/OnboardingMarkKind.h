#pragma once

// The state of one item of the walk-through: its marks draw it, the set-up rows store it.

#include <QString>

namespace quorvel {

enum class OnboardingMarkKind { done, working, waiting, failed };

// "Done", "Under way", "Not yet", "Failed".
inline QString spokenLabel(OnboardingMarkKind kind)
{
    switch (kind) {
    case OnboardingMarkKind::done: return QStringLiteral("Done");
    case OnboardingMarkKind::working: return QStringLiteral("Under way");
    case OnboardingMarkKind::waiting: return QStringLiteral("Not yet");
    case OnboardingMarkKind::failed: return QStringLiteral("Failed");
    }
    return {};
}

} // namespace quorvel
