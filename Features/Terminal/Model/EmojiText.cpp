/*
 * Separates emoji from ordinary text so the two can be drawn with different fonts. runs() cuts
 * text into grapheme clusters, asks isEmoji() about each and joins neighbours of the same kind;
 * font() puts the emoji family first.
 */
#include "Features/Terminal/Model/EmojiText.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <utf8proc.h>

#include <algorithm>

namespace quorvel::emoji {

bool isWide(char32_t cp)
{
    // utf8proc returns a default entry for an invalid code point, so the pointer is not null.
    // Regional indicators, the halves of flags, count whatever their width.
    const utf8proc_property_t *p = utf8proc_get_property(utf8proc_int32_t(cp));
    return (p->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC && p->charwidth == 2)
        || p->boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
}

bool isEmoji(const QString &cluster)
{
    if (cluster.isEmpty())
        return false;
    const char32_t first = cluster.at(0).isHighSurrogate() && cluster.size() > 1
        ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
        : cluster.at(0).unicode();
    if (first < 0x80) // a keycap: a digit, '#' or '*' with U+FE0F and U+20E3
        return cluster.contains(QChar(0x20E3));
    if (isWide(first))
        return true;
    const utf8proc_property_t *p = utf8proc_get_property(utf8proc_int32_t(first));
    // A narrow pictograph needs U+FE0F: U+2764 alone is text, with the selector an emoji.
    return p->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC && cluster.contains(QChar(0xFE0F));
}

QFont font(const QFont &like)
{
    QFont f = like;
    QStringList families = like.families();
    // Without this, a font with no family list would lose its own family as fallback.
    if (families.isEmpty())
        families << like.family();
    families.prepend(QString::fromLatin1(family));
    f.setFamilies(families);
    return f;
}

std::vector<Run> runs(const QString &text)
{
    std::vector<Run> out;
    // Every emoji holds a code unit from U+2000 on (a pictograph, U+FE0F, U+20E3, a
    // surrogate): most text has none and stays one run.
    const bool any = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2000; });
    if (!any) {
        if (!text.isEmpty())
            out.push_back({text, false});
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary() gives -1 past the end, which stops the loop. "ok 👍👍 go" yields "ok ", "👍👍"
    // and " go".
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        const bool e = isEmoji(cluster);
        if (!out.empty() && out.back().emoji == e)
            out.back().text += cluster;
        else
            out.push_back({cluster, e});
    }
    return out;
}

} // namespace quorvel::emoji
