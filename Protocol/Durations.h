#pragma once

#include <QString>

namespace quorvel {

// A short running-time text: "42 s", "2 min", "1 h", "1 h 1 min".
// The caller passes a finite, non-negative number of seconds; fractions are dropped.
QString elapsedText(double seconds);
// The running time, in seconds, at which elapsedText(seconds) next reads differently: the next
// whole second under a minute, the next whole minute after (a negative time reads as 0).
double elapsedTextChangesAt(double seconds);

} // namespace quorvel
