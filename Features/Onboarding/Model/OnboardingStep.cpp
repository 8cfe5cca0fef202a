/*
 * Converts between steps, raw numbers and display texts. next and previous both go through
 * fromRaw, so its range check is also what ends the walk: one past ready is 6 and one before
 * welcome is -1, and both give none.
 */
#include "Features/Onboarding/Model/OnboardingStep.h"

namespace quorvel::onboardingStep {

std::optional<OnboardingStep> fromRaw(int raw)
{
    // The cast below takes any int, so this bound keeps out values that have no enumerator; it has
    // to grow with the enum.
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return OnboardingStep(raw);
}

QString title(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome: return QStringLiteral("Welcome");
    case OnboardingStep::setUp: return QStringLiteral("Set up");
    case OnboardingStep::agents: return QStringLiteral("Agents");
    case OnboardingStep::projects: return QStringLiteral("Projects");
    case OnboardingStep::voice: return QStringLiteral("Voice");
    case OnboardingStep::ready: return QStringLiteral("Ready");
    }
    return {};
}

std::optional<int> number(OnboardingStep step)
{
    // agents sits at index 1 and gives 2; the welcome is not in the array and falls through.
    for (size_t i = 0; i < numbered.size(); ++i)
        if (numbered[i] == step)
            return int(i) + 1;
    return std::nullopt;
}

std::optional<QString> eyebrow(OnboardingStep step)
{
    const auto n = number(step);
    if (!n)
        return std::nullopt;
    QString text = QStringLiteral("Step %1 of %2").arg(*n).arg(numbered.size());
    if (isOptional(step))
        text += QStringLiteral(" \u00B7 Optional");
    return text;
}

bool isOptional(OnboardingStep step) { return step == OnboardingStep::projects || step == OnboardingStep::voice; }

std::optional<OnboardingStep> next(OnboardingStep step) { return fromRaw(raw(step) + 1); }
std::optional<OnboardingStep> previous(OnboardingStep step) { return fromRaw(raw(step) - 1); }

} // namespace quorvel::onboardingStep
