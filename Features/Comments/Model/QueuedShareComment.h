#pragma once

// A comment thread of a share link, queued to go with a session's next prompt. A copy: later
// replies or resolutions of the thread do not reach it.

#include "Protocol/CommentRecords.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

struct QueuedShareComment {
    CommentThread thread;
    QString token;
    QUrl url;
    // The shown name of the published canvas or plan when it was queued.
    QString title;
    // A published canvas's folder on this computer.
    std::optional<QString> canvasFolder;
    // A published plan's file on this computer.
    std::optional<QString> planPath;
    bool operator==(const QueuedShareComment &) const = default;
};

} // namespace quorvel
