#pragma once

// A comment from a share link, queued to go with a session's next prompt.

#include <QString>

namespace quorvel {

struct QueuedShareComment {
    QString token;
    QString thread;
    QString text;
    bool operator==(const QueuedShareComment &) const = default;
};

} // namespace quorvel
