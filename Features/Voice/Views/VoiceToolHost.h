#pragma once

// What the voice tools ask of the conversation that owns them: the computers they act on,
// the files waiting to go with the next message, and which computer is this one.

#include "Features/Voice/Model/VoiceAttachment.h"

#include <vector>

namespace quorvel {

class MacLink;

class VoiceToolHost {
public:
    // The links of every computer the tools see, in the owner's order.
    virtual std::vector<MacLink *> toolLinks() const = 0;
    // The files attached to the conversation's next message.
    virtual std::vector<VoiceAttachment> toolAttachments() const = 0;
    // Whether a link serves this computer, where a file's own path names it; a file for any
    // other computer is uploaded.
    virtual bool toolLinkIsThisComputer(const MacLink *link) const = 0;

protected:
    ~VoiceToolHost() = default;
};

} // namespace quorvel
