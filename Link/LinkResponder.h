#pragma once

// LinkResponder: a peer in this process that a link talks to in place of a service. A link it
// serves opens no connection: every frame the link and its clients send goes to the
// responder, which answers, at once or later, with the frames a service sends, through the
// link's own dispatcher.

#include "Protocol/ClientFrame.h"

namespace quorvel {

class LinkResponder {
public:
    virtual ~LinkResponder() = default;
    // A frame the link sent.
    virtual void take(const ClientFrame &frame) = 0;
};

} // namespace quorvel
