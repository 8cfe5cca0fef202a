#pragma once

// The set-up step's decisions: its three rows, its main button and the command to run by hand,
// from the start-up phase and the installer's state. Pure.

#include "App/Runtime.h"
#include "Features/Onboarding/Model/HelperInstaller.h"
#include "Features/Onboarding/Model/OnboardingMarkKind.h"

#include <optional>
#include <vector>

namespace quorvel::SetUpProgress {

inline constexpr const char *minimumVersion = "0.1.10";
inline constexpr const char *installCommand = "brew install tarnwickley/tap/quorvel && quorvel setup";
inline constexpr const char *upgradeCommand = "brew upgrade quorvel && quorvel service install";

struct Row {
    OnboardingMarkKind mark;
    QString title;
    QString detail;
    bool operator==(const Row &) const = default;
};

struct Button {
    enum class Kind { setUp, tryAgain, proceed, busy };
    Kind kind;
    QString text; // busy only
    bool operator==(const Button &) const = default;
    // "Set Up This Computer", "Try Again", "Continue", or the busy text.
    QString label() const;
};

struct HandCommand {
    QString command;
    bool homebrewFirst = false;
    bool operator==(const HandCommand &) const = default;
};

std::vector<Row> rows(const Runtime::Phase &phase, const HelperInstaller::State &installer, const std::optional<QString> &version);
Button button(const Runtime::Phase &phase, const HelperInstaller::State &installer);
std::optional<HandCommand> command(const Runtime::Phase &phase, const HelperInstaller::State &installer);

} // namespace quorvel::SetUpProgress
