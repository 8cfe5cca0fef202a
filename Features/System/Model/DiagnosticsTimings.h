#pragma once

// Every delay of the run log's writers in one place, so that tests of real processes can
// shorten them together and nothing else keeps a copy of a number.

#include <chrono>

namespace quorvel {

struct DiagnosticsTimings {
    // How long a run lasts before it no longer counts as a failure to open.
    std::chrono::milliseconds settle {60'000};
    // How long the outcome of a report stays in the last-run bar.
    std::chrono::milliseconds reportShown {6'000};
    // The hang watch asks the main thread this often ...
    std::chrono::milliseconds hangTick {1'000};
    // ... counts it frozen once a question is this old ...
    double frozenAfter = 5.0;
    // ... and rewrites the freeze each time it has lasted this much longer.
    double rewriteEvery = 5.0;
};

} // namespace quorvel
