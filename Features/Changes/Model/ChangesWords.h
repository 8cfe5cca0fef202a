#pragma once

// The short words of a session's git state: the one-line summary, the branch words and push
// target of the changes pane, and the quote of one diff line for the composer. Pure functions.

#include "Protocol/ChangesRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

namespace ChangesWords {

enum class Glyph { changed, committed, unpushed, pushing };

struct Line {
    Glyph glyph = Glyph::changed;
    QString lead;
    std::optional<qint64> added;
    std::optional<qint64> removed;
    std::optional<QString> rest;
    bool operator==(const Line &) const = default;
};

std::optional<Line> line(const std::optional<SessionChanges> &changes);
std::optional<QString> branch(const std::optional<SessionChanges> &changes);
std::optional<QString> pushTarget(const std::optional<SessionChanges> &changes);
QString quote(const QString &path, const DiffLine &line);

// "1 file", "3 commits": the count and the noun, with "s" unless the count is 1.
QString counted(qint64 n, const QString &noun);

// A commit's age relative to `now` in the person's locale: always a number and an abbreviated
// unit ("5 min. ago"), never a named day.
QString age(const QDateTime &at, const QDateTime &now);

} // namespace ChangesWords

} // namespace quorvel
