#pragma once

// What the command center's controller asks of the application: the linked computers and what
// the typed threads said. Implemented once where the command center meets the state.

#include "Features/CommandCenter/Model/CommandCenterLines.h"

#include <vector>

namespace quorvel {

class MacLink;

class CommandCenterHost {
public:
    virtual ~CommandCenterHost() = default;

    // Every linked computer, this computer first; read anew on every use.
    virtual std::vector<MacLink *> links() const = 0;
    // Whether a link serves this computer, so that a file's own path names it for the tools.
    virtual bool isThisComputer(const MacLink *link) const = 0;
    // The typed threads' lines for the model's memory note, oldest first.
    virtual std::vector<CommandCenterLine> typedLines() const = 0;
};

} // namespace quorvel
