#pragma once

// Text limits count characters as the person sees them: grapheme clusters, so that an emoji,
// a flag or a letter with its accents counts once and is never cut in half.

#include <QString>
#include <QStringList>

namespace quorvel {

qsizetype characterCount(const QString &text);

// The first `count` characters of text (all of it when it has no more).
QString firstCharacters(const QString &text, qsizetype count);

// Each character of text, in order.
QStringList characters(const QString &text);

} // namespace quorvel
