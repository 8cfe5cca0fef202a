#pragma once

// The first-run walk-through while it runs. Its steps belong to the onboarding feature.

#include <QObject>

namespace quorvel {

class OnboardingModel : public QObject {
    Q_OBJECT

public:
    static inline const char *onboardedKey = "quorvel.mac.onboarded";
    // The walk-through has no steps yet: a model made now would cover the window with nothing
    // to go through, so none is made and the set-up screens ask for consent instead.
    static constexpr bool hasSteps = false;
    using QObject::QObject;
};

} // namespace quorvel
