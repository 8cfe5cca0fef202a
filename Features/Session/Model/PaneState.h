#pragma once

// The small rules about one session that the pane, its feed and its header apply alike: what
// stands at the pane's foot, when the session counts as seen, which key interrupts it, what
// its status glyph shows and why it cannot be handed to the Claude desktop application.
// Pure functions of a session and at most two further values.

#include "Protocol/Prompt.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"

#include <QString>

#include <optional>

namespace quorvel {

struct PaneState {
    struct Foot {
        enum class Kind { prompt, none, fallback };
        Kind kind = Kind::none;
        std::optional<Prompt> prompt;

        static Foot forPrompt(Prompt p) { return {Kind::prompt, std::move(p)}; }
        static Foot nothing() { return {Kind::none, std::nullopt}; }
        static Foot fallback() { return {Kind::fallback, std::nullopt}; }
        bool operator==(const Foot &) const = default;
    };

    // What a status glyph is given.
    struct Glyph {
        SessionStatus status = SessionStatus::idle;
        std::optional<WaitingFor> waitingFor;
        bool inBackground = false;
        bool operator==(const Glyph &) const = default;
    };

    static Foot foot(const Session &session, const std::optional<Prompt> &prompt);
    static bool shouldMarkSeen(const Session &session, bool hasPrompt, bool active);
    static std::optional<KeyName> interruptKey(const Session &session);
    static Glyph glyph(const Session &session, bool hasPrompt);
    // Why the session cannot move to the Claude desktop application, or nothing when it can.
    static std::optional<QString> desktopHandoffProblem(const Session &session, bool desktopInstalled);
};

} // namespace quorvel
