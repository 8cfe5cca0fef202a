#pragma once

// A browser tab that an agent session drives, by the session's id. The browser feature gives
// it its page; the application state only keeps one per session.

#include <QString>

#include <optional>

namespace quorvel {

struct AgentBrowser {
    QString sessionId;
    // The group whose toolbox shows the tab.
    std::optional<QString> group;
    bool operator==(const AgentBrowser &) const = default;
};

} // namespace quorvel
