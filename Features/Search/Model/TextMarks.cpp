/*
 * Finds where query words stand in a title by searching a folded copy and mapping each hit back
 * through the origin index. foldWithOrigins() keeps text and origin the same length, which
 * firstOccurrences() relies on when it indexes origin with positions in the text.
 */
#include "Features/Search/Model/TextMarks.h"

#include "Protocol/ConversationRecords.h"

namespace quorvel {

FoldedText foldWithOrigins(const QString &source)
{
    FoldedText out;
    out.text.reserve(source.size());
    out.origin.reserve(source.size());
    for (qsizetype i = 0; i < source.size();) {
        const QChar c = source.at(i);
        if (c.unicode() < 0x80) {
            out.text.append(c.toLower());
            out.origin.push_back(i);
            ++i;
            continue;
        }
        // One code point at a time, folded as the filter folds whole texts, so that what the
        // filter finds the marks find too.
        const qsizetype width = (c.isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString folded = searchFolded(source.mid(i, width));
        out.text.append(folded);
        // Folding can change the length, so the source index is repeated once per folded
        // character, and not at all when nothing is left.
        out.origin.insert(out.origin.end(), folded.size(), i);
        i += width;
    }
    return out;
}

std::vector<TextRange> firstOccurrences(const QString &title, const QStringList &words)
{
    std::vector<TextRange> out;
    if (words.isEmpty())
        return out;
    const FoldedText folded = foldWithOrigins(title);
    for (const QString &word : words) {
        const QString w = searchFolded(word);
        if (w.isEmpty())
            continue;
        const qsizetype at = folded.text.indexOf(w);
        if (at < 0)
            continue;
        const qsizetype first = folded.origin[at];
        const qsizetype lastSource = folded.origin[at + w.size() - 1];
        // The origin marks the start of a code point, so a surrogate pair at the end needs two
        // units. For "cafe" in "My Café" the hit is at 3, its last origin is 6, and the range is 3
        // with length 4.
        const qsizetype lastWidth = title.at(lastSource).isHighSurrogate() && lastSource + 1 < title.size() ? 2 : 1;
        out.push_back({first, lastSource + lastWidth - first});
    }
    return out;
}

} // namespace quorvel
