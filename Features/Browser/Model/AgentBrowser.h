#pragma once

// The browser tab that an agent session drives: the group whose toolbox holds it, the tab
// (a browser tab with a fresh id) and whether the person took it back.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QString>

namespace quorvel {

struct AgentBrowser {
    QString group;
    ToolTab tab;
    bool taken = false;
    bool operator==(const AgentBrowser &) const = default;
};

} // namespace quorvel
