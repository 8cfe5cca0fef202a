#pragma once

// Every wait of a daemon connection, in one place, so that tests can shorten them all at once.

#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace quorvel {

struct ConnectionTimings {
    using ms = std::chrono::milliseconds;

    // From opening a socket to the welcome: upgrade, sealed handshake, hello and welcome.
    ms welcome {5000};
    // Between two ticks of the ping loop; the first tick comes this long after the welcome.
    ms pingInterval {15000};
    // To the next route inside one round over the routes, before any welcome.
    ms nextRoute {300};
    // Back-off after a counted failure: step × attempt, at most the cap.
    ms backoffStep {1500};
    ms backoffCap {10000};
    // Time-out of the WebSocket upgrade request.
    ms requestTimeout {60000};

    // The wait after the attempt-th counted failure (attempt ≥ 1).
    ms backoff(qint64 attempt) const
    {
        const qint64 step = backoffStep.count();
        const qint64 cap = backoffCap.count();
        if (attempt <= 0)
            return ms {0};
        if (step > 0 && attempt > cap / step)
            return backoffCap;
        return ms {std::min(step * attempt, cap)};
    }

    // The same timings, every one multiplied by factor (tests use factors well below 1).
    ConnectionTimings scaled(double factor) const
    {
        auto scale = [factor](ms d) { return ms {qint64(double(d.count()) * factor)}; };
        ConnectionTimings t;
        t.welcome = scale(welcome);
        t.pingInterval = scale(pingInterval);
        t.nextRoute = scale(nextRoute);
        t.backoffStep = scale(backoffStep);
        t.backoffCap = scale(backoffCap);
        t.requestTimeout = scale(requestTimeout);
        return t;
    }
};

} // namespace quorvel
