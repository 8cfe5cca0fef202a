#pragma once

// The shelf hidden until a session needs the person: how many needed the person when it was
// hidden. The shelf comes back once more do.

namespace quorvel {

struct ShelfHide {
    int needsYou = 0;
    bool operator==(const ShelfHide &) const = default;

    // True once the hide is over.
    bool endsWith(int needsYouNow) const { return needsYou < needsYouNow; }
};

} // namespace quorvel
