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

// A program's title or a peer's name as it may be shown: without the direction controls
// (embeddings and overrides U+202A to U+202E, isolates U+2066 to U+2069), with which a
// name could turn the sentence around it to read otherwise than it says.
QString withoutBidiControls(const QString &text);

} // namespace quorvel
