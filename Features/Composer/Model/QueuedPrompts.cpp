/*
 * Maps a queue status to an icon and a tint, and decides how far a row follows a swipe and when
 * letting go deletes it, each from the arguments alone.
 */
#include "Features/Composer/Model/QueuedPrompts.h"

#include <algorithm>
#include <cmath>

namespace quorvel::QueuedPrompts {

Mark mark(Status s)
{
    switch (s) {
    case Status::waiting: return Mark::clock;
    case Status::sending: return Mark::spinner;
    case Status::sent: return Mark::checkCircle;
    case Status::failed: return Mark::warningCircleSolid;
    }
    return Mark::clock;
}

Tint tint(Status s)
{
    switch (s) {
    case Status::sent: return Tint::green;
    case Status::failed: return Tint::gold;
    default: return Tint::inkMuted;
    }
}

double dragOffset(double current, double dx, double dy)
{
    // An exact diagonal, such as 20 by 20, counts as vertical and keeps the shift.
    if (std::abs(dx) <= std::abs(dy))
        return current;
    return std::max(0.0, dx);
}

bool releaseDeletes(double offset, double predictedEndX)
{
    return offset > kDeleteOffset || std::max(0.0, predictedEndX) > kDeleteFling;
}

} // namespace quorvel::QueuedPrompts
