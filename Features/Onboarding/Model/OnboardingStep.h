#pragma once

// The six steps of the first-run walk-through, in order; all but the welcome are numbered.

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

enum class OnboardingStep { welcome = 0, setUp = 1, agents = 2, projects = 3, voice = 4, ready = 5 };

namespace onboardingStep {

inline constexpr std::array<OnboardingStep, 6> all {OnboardingStep::welcome, OnboardingStep::setUp, OnboardingStep::agents,
                                                    OnboardingStep::projects, OnboardingStep::voice, OnboardingStep::ready};
inline constexpr std::array<OnboardingStep, 5> numbered {OnboardingStep::setUp, OnboardingStep::agents, OnboardingStep::projects,
                                                         OnboardingStep::voice, OnboardingStep::ready};

// None outside 0 to 5.
std::optional<OnboardingStep> fromRaw(int raw);
inline int raw(OnboardingStep step) { return int(step); }
QString title(OnboardingStep step);
// 1 to 5; none for the welcome.
std::optional<int> number(OnboardingStep step);
// "Step 3 of 5 · Optional"; none for the welcome.
std::optional<QString> eyebrow(OnboardingStep step);
bool isOptional(OnboardingStep step);
std::optional<OnboardingStep> next(OnboardingStep step);
std::optional<OnboardingStep> previous(OnboardingStep step);

} // namespace onboardingStep

} // namespace quorvel
