#pragma once

// The shelf hidden until a session needs the person.

#include <QDateTime>

namespace quorvel {

struct ShelfHide {
    QDateTime since;
    bool operator==(const ShelfHide &) const = default;
};

} // namespace quorvel
