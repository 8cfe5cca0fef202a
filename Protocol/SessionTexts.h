#pragma once

// Pure texts the views that show a session share: short paths, compact ages, status words.
// The status questions and texts of one session are members of Session (Session.h).

#include <QDateTime>
#include <QString>

namespace quorvel {

// The path with the home folder shortened to "~": this user's home folder (compared as plain
// text), else any user's home folder under /Users or /home.
QString shortPath(const QString &path);
QString shortPath(const QString &path, const QString &homeFolder);
// The path with the home folder, and only it, written "~": the folder itself, or a path
// inside it (compared up to a separator). Unchanged without a home or with "/" as home.
QString homeShortened(const QString &path, const QString &home);
QString homeShortened(const QString &path);

// A compact age: "now" under 5 s, then "12s", "3m", "5h", "2d". A moment in the future is now.
QString age(const QDateTime &at, const QDateTime &now);
// The running time, in seconds, at which a waiting card shows that age anew: every 5 s under a
// minute, then as its minute, hour or day turns (a negative time counts as 0).
double ageShownAgainAt(double seconds);

// The text with its first character upper-cased and the rest unchanged.
QString upperFirst(const QString &text);

} // namespace quorvel
