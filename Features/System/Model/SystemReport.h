#pragma once

// The system's own crash or hang report of a failed run, cut to this application's part,
// without the person's home path and name, and bounded in size. Linux keeps no such report
// that the application may read, so the folders to search are none; the functions work on
// any folder they are given.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

namespace SystemReport {

inline constexpr qsizetype maxCharacters = 400000; // grapheme clusters

QStringList folders();
std::optional<QString> find(const QDateTime &since, const QString &name, const QStringList &folders);
QString processPart(const QString &text, const QString &name);
// Home and "/home/<user>" are replaced only where a path element ends, so "/home/annex" stays
// whole for the user "ann".
QString redact(const QString &text, const QString &home, const QString &user);
QString cut(const QString &text, qsizetype characters = maxCharacters);

} // namespace SystemReport

} // namespace quorvel
