#pragma once

// The whole visible state of a terminal core as one JSON object (the format of quorvel-vtdump,
// described in the README). Two cores that dump the same are in the same state.

#include "Features/Terminal/Core/TerminalCore.h"

#include <string>

namespace quorvel::term {

// replies: the bytes the core sent back while it was fed, kept by the caller.
std::string dumpJson(const TerminalCore &core, const std::string &replies = {});

} // namespace quorvel::term
