/*
 * Steps a QTextBoundaryFinder from one grapheme boundary to the next to count, cut or split text,
 * and separately filters direction controls by their UTF-16 value.
 */
#include "Protocol/Characters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvel {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    // Each call gives the end of a cluster, then -1: for e, U+0301, x it returns 2, 3, -1, so n is
    // 2. Empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString firstCharacters(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    // A character is at least one UTF-16 unit, so a text this short has no more than count.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        if (++seen == count)
            return text.left(end);
    // Reached when the units outnumber count but the characters do not: e with two combining
    // accents is 3 units but 1 character, and count is 2.
    return text;
}

QStringList characters(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

QString withoutBidiControls(const QString &text)
{
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        // Both ranges lie below the surrogates, so testing single units never splits a pair.
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!control(c))
            out += c;
    return out;
}

} // namespace quorvel
