#pragma once

// A command center host over the computers a test lists: none of them is this computer unless
// the test says so, and the typed threads have said nothing. It outlives the controller.

#include "Features/CommandCenter/Views/CommandCenterHost.h"

#include <vector>

namespace quorvel::test {

class LinksHost final : public CommandCenterHost {
public:
    explicit LinksHost(std::vector<MacLink *> links = {}) : shown(std::move(links)) {}

    std::vector<MacLink *> links() const override { return shown; }
    bool isThisComputer(const MacLink *) const override { return thisComputer; }
    std::vector<CommandCenterLine> typedLines() const override { return {}; }

    std::vector<MacLink *> shown;
    bool thisComputer = false;
};

} // namespace quorvel::test
