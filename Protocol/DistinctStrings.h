#pragma once

// A list of names read from a frame, each once at its first place and at most `max` of them;
// every element must still be a string. Read straight from the parsed value, so a list of a
// million names never becomes a million strings (the work is done where the frame is read, off
// the main thread for a long message).

#include "Protocol/WireCoding.h"

#include <QString>

#include <vector>

namespace quorvel::wire {

std::vector<QString> distinctStrings(const ObjectReader &r, QLatin1StringView key, size_t max);

} // namespace quorvel::wire
