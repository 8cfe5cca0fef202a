#pragma once

// Every wait of the spoken command center in one place, so that tests shorten them.

#include <chrono>
#include <optional>

namespace quorvel {

struct CommandCenterTimings {
    // The tick loop; the heavier steps run on every tenth tick.
    std::chrono::milliseconds tick {100};
    // A conversation without activity for this long ends once it is quiet.
    double idleLimit = 300;
    // The pause limit of the talk circle and of composer dictation.
    double pauseLimit = 300;
    // A lost connection is retried after attempts × this (1, 2 and 3 s).
    std::chrono::milliseconds retryStep {1000};
    // The wires' renewal times: OpenAI and Gemini Live.
    double renewOpenAI = 3300;
    double renewGemini = 480;
    // A stop_listening request is carried out at the latest this long after its call.
    double listeningWait = 15;
    // A pause from the circle in demo mode ends the demo after this long.
    double demoPauseLimit = 300;
    // The demo ends this long after its script (32.6 s) started, pauses left out.
    double demoLength = 332.6;
};

} // namespace quorvel
