#pragma once

// The talk circle's measures for one `shrink` (0 the large 272-point drawing, 1 the compact
// 88-point one; linear in between) and its five level bars.

#include <QtGlobal>

#include <array>

namespace quorvel {

struct CommandCenterCircleShape {
    static constexpr std::array<qreal, 5> kPeaks {28, 56, 40, 64, 32};

    qreal shrink = 0;

    qreal side() const { return 272 - 184 * shrink; }
    qreal disc() const { return 160 - 100 * shrink; }
    qreal halo() const { return 216 - 128 * shrink; }
    qreal spinner() const { return 216 - 136 * shrink; }
    qreal contentScale() const { return disc() / 160; }

    // 8 × level within 0…1: 0.125 and more is full; a negative level or NaN is still.
    static qreal amplitude(float level);
    // The bars' heights before the content scale; t in seconds since 2001-01-01 UTC.
    static std::array<qreal, 5> barHeights(qreal amplitude, double t, bool reduceMotion);
    // The spinner's turn in degrees: one turn every 2 seconds, none with reduce motion.
    static qreal spinnerAngle(double t, bool reduceMotion);
};

} // namespace quorvel
