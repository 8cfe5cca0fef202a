#pragma once

// The most recently used sessions, newest first, and the frozen order that "Next Recent
// Session" walks while it is pressed again and again: repeated presses visit older and older
// sessions instead of bouncing between the two newest. Any other use of a session ends the walk.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

struct RecentSessions {
    static constexpr int kLimit = 10;

    QStringList ids;                 // most recent first, no repeats, at most kLimit
    std::optional<QStringList> round; // the walk in progress
    int position = -1;               // index into round of the id looked at last

    // Records a use of the session and ends any walk.
    void touch(const QString &id);
    // The id to select next, skipping the current one and ids outside `live`; starts or
    // continues the walk.
    std::optional<QString> step(const std::optional<QString> &current, const QSet<QString> &live);

    bool operator==(const RecentSessions &) const = default;
};

} // namespace quorvel
