#pragma once

// Which models and efforts a session may choose from, what it runs now, and whether it may
// change now. Computed afresh from the session and its computer's agents; holds no state.

#include "Protocol/DaemonInfo.h"
#include "Protocol/Session.h"

#include <optional>
#include <vector>

namespace quorvel {

struct ModelPicker {
    // A chosen model and effort; either may be missing.
    struct Selection {
        std::optional<QString> model;
        std::optional<QString> effort;
        bool operator==(const Selection &) const = default;
    };
    // A request to run this model with this effort, and the record of a pending switch.
    struct Switch {
        QString model;
        std::optional<QString> effort;
        bool operator==(const Switch &) const = default;
    };

    QString agentName;
    // Never empty.
    std::vector<ModelChoice> choices;
    Selection current;
    std::optional<QString> blocked;
    // The effort the session reports, even one its model does not list.
    std::optional<QString> sessionEffort;

    // None for an ended session, or one whose agent is not offered or offers no models.
    static std::optional<ModelPicker> make(const Session &session, const AgentCapabilities &agents);
    // Why the model cannot change now: a working session, or one that waits for an answer.
    static std::optional<QString> blockedSentence(const Session &session, const AgentCapabilities &agents);

    // The efforts of the first choice of that name; empty for none, or a model without efforts.
    std::vector<QString> efforts(const std::optional<QString> &model) const;
    // The model with the first effort it lists of: preferred, the session's own, "medium";
    // else its first effort.
    Selection selection(const QString &model, const std::optional<QString> &preferring) const;
    // None when there is nothing to send: no model, the current selection, an unknown model,
    // or an effort the model does not list.
    std::optional<Switch> switchRequest(const Selection &selection) const;

    bool operator==(const ModelPicker &) const = default;
};

// The model the session reports, else its agent's built-in name.
QString shownModel(const Session &session);

// The session reports that model, and that effort when one is given.
bool isRunning(const Session &session, const QString &model, const std::optional<QString> &effort);

} // namespace quorvel
