#pragma once

// The times the comment views keep: the clock a comment's age is read against, how often a
// shown age is worked out again, and how long a dismissed thread's line stays with its Undo.
// Their owner gives them (the application's state, a test its own).

#include <QDateTime>

#include <chrono>
#include <functional>

namespace quorvel::views {

struct CommentTimes {
    // A callback because it is a clock the owner may set.
    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
    std::chrono::milliseconds ageRefresh {15000};
    std::chrono::milliseconds dismissHold {5000};
};

} // namespace quorvel::views
