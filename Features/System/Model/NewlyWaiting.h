#pragma once

// Whether a session has just come to wait on the person: it waits now, and its earlier copy
// (the first with its id) did not, or waited for something else. Pure.

#include "Protocol/Session.h"

#include <vector>

namespace quorvel {

bool newlyWaiting(const Session &session, const std::vector<Session> &before);

} // namespace quorvel
