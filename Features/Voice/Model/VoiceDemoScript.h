#pragma once

// The scripted conversation a demo computer plays instead of a provider: a pure function of
// the seconds since the demo started (pauses excluded), giving the whole frame for that moment.

#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceEntry.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace quorvel {

struct VoiceDemoScript {
    struct Frame {
        VoicePhase phase;
        std::vector<VoiceEntry> entries;
        std::optional<VoiceSpeaking> speaking;
        float level = 0;
        double dollars = 0;
        bool operator==(const Frame &) const = default;
    };

    // The whole script's length in seconds.
    static double length();
    static Frame frame(double elapsed, const QDateTime &start);
};

} // namespace quorvel
