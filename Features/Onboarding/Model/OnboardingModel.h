#pragma once

// The first-run walk-through while it runs. Its steps belong to the onboarding feature.

#include <QObject>

namespace quorvel {

class OnboardingModel : public QObject {
    Q_OBJECT

public:
    static inline const char *onboardedKey = "quorvel.mac.onboarded";
    using QObject::QObject;
};

} // namespace quorvel
