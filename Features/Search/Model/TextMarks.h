#pragma once

// Where a query's words stand in a title, ignoring case and diacritics without any locale:
// the title is folded as the search folds it (NFD, marks dropped, case folded), keeping for
// every folded character the position in the title it came from.

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel {

struct FoldedText {
    QString text;
    // For each character of `text`, the index in the source of the code point it came from.
    std::vector<qsizetype> origin;
};
FoldedText foldWithOrigins(const QString &source);

struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextRange &) const = default;
};

// The first occurrence in the title of each word, in word order, as ranges of the title;
// a word that does not occur is skipped. Ranges may overlap.
std::vector<TextRange> firstOccurrences(const QString &title, const QStringList &words);

} // namespace quorvel
