#pragma once

#include <QString>

namespace quorvel {

// A short running-time text: "42 s", "2 min", "1 h", "1 h 1 min".
// The caller passes a finite, non-negative number of seconds; fractions are dropped.
QString elapsedText(double seconds);

} // namespace quorvel
