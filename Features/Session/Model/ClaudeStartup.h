#pragma once

// What a Claude session's start screen shows: the folder-trust question (with the keys that
// accept it, when they can be worked out), the agent's input box, or neither yet.

#include "Protocol/TerminalScreen.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

struct ClaudeStartup {
    enum class Kind { trustFolder, ready, starting };
    Kind kind = Kind::starting;
    std::optional<std::vector<KeyName>> trustKeys;

    static ClaudeStartup trustFolder(std::optional<std::vector<KeyName>> keys) { return {Kind::trustFolder, std::move(keys)}; }
    static ClaudeStartup ready() { return {Kind::ready, std::nullopt}; }
    static ClaudeStartup starting() { return {Kind::starting, std::nullopt}; }
    bool operator==(const ClaudeStartup &) const = default;

    static bool isTrustPrompt(const QStringList &lines);
    // Down (or up) as often as the "Yes," option lies from the marked one, then enter; none
    // without a marked option or a "Yes," option.
    static std::optional<std::vector<KeyName>> trustKeysFor(const QStringList &lines);
    static bool isReady(const QStringList &lines);
    // The state of a session's start screen; no screen yet is starting.
    static ClaudeStartup of(const std::optional<QStringList> &lines);
    // The Claude desktop application does not exist on this platform.
    static bool hasClaudeDesktop() { return false; }
};

} // namespace quorvel
