/*
 * Turns a sound level and a clock time into bar heights and a spinner angle, as pure functions
 * whose amplitude() result is meant to feed barHeights().
 */
#include "Features/CommandCenter/Model/CommandCenterCircleShape.h"

#include <cmath>

namespace quorvel {

qreal CommandCenterCircleShape::amplitude(float level)
{
    // NaN needs its own test: it fails every comparison and would pass through std::min unchanged.
    // A level of 0.05 gives 0.4.
    if (std::isnan(level) || level <= 0)
        return 0;
    return std::min<qreal>(8 * qreal(level), 1);
}

std::array<qreal, 5> CommandCenterCircleShape::barHeights(qreal amplitude, double t, bool reduceMotion)
{
    std::array<qreal, 5> out {};
    for (size_t i = 0; i < out.size(); ++i) {
        // The wave w stays within 0.6 and 1, and 1.7 per index puts the bars out of step. With
        // amplitude 0 a bar rests at 0.3 of its peak, so the tallest goes from 19.2 up to 64.
        const qreal w = reduceMotion ? 1 : 0.6 + 0.4 * std::abs(std::sin(5 * t + 1.7 * double(i)));
        out[i] = kPeaks[i] * (0.3 + 0.7 * amplitude * w);
    }
    return out;
}

qreal CommandCenterCircleShape::spinnerAngle(double t, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    // The remainder keeps the sign of t.
    return std::fmod(t, 2.0) * 180;
}

} // namespace quorvel
