/*
 * Reads a sent prompt by peeling the appended parts off its text in a fixed order: trailing
 * attachment lists, the sentence form, share comments, canvas marks, the design canvas, picked
 * passages and picked elements. Each step cuts out what it recognised, so later patterns see just
 * the remainder, and what is left at the end becomes the typed text. The patterns are
 * function-local statics, compiled on first use and shared by later calls. The quote methods then
 * shorten an address and a passage for display.
 */
#include "Features/Composer/Model/SentPrompt.h"

#include "Features/Composer/Model/PromptAssembly.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace quorvel {

namespace {

using RX = QRegularExpression;

// Patterns are matched with Unicode classes, as the writer's engine does: \s takes every
// kind of white space and line break.
RX make(const QString &pattern, bool dotAll = false)
{
    RX::PatternOptions options = RX::UseUnicodePropertiesOption;
    if (dotAll)
        options |= RX::DotMatchesEverythingOption;
    return RX(pattern, options);
}

// A dot that stops at every line terminator, not only at a line feed.
const QString kLineChar = QStringLiteral("[^\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]");

const RX &attachedList()
{
    // The \z anchor matches at the very end alone, where $ would also accept the place before a
    // last line feed. The leading \s* takes the gap in front of the list, so after a cut the text
    // ends right at the list before it.
    static const RX rx = make(QStringLiteral("\\s*\\(attached (image|images|file|files): ([^()]+)\\)\\z"));
    return rx;
}
const RX &sentence()
{
    // Both anchors demand that the sentence be the whole text, and the line class keeps it to a
    // single line.
    static const RX rx = make(QStringLiteral("\\ALook at the attached (image|images|file|files): (") + kLineChar + QStringLiteral("+)\\z"));
    return rx;
}
const RX &canvasMarks()
{
    // The lazy .*? stops at the first closing tag; a greedy one would swallow everything up to the
    // last.
    static const RX rx = make(QStringLiteral("<canvas-annotations count=\"(\\d+)\"[^>]*>.*?<\\/canvas-annotations>"), true);
    return rx;
}
const RX &designCanvas()
{
    // The second group keeps the remaining attributes, where parse looks for the canvas name.
    static const RX rx = make(QStringLiteral("<design-canvas folder=\"([^\"]*)\"([^>]*)>.*?<\\/design-canvas>"), true);
    return rx;
}
const RX &pickedText()
{
    // One line feed next to each tag counts as wrapping and stays out of the captured passage;
    // further ones belong to the text.
    static const RX rx = make(QStringLiteral("<picked-text\\b([^>]*)>\\n?(.*?)\\n?<\\/picked-text>"), true);
    return rx;
}
const RX &pickedElement()
{
    static const RX rx = make(QStringLiteral("<picked-element\\b[^>]*>.*?<\\/picked-element>"), true);
    return rx;
}
const RX &nameAttr()
{
    static const RX rx = make(QStringLiteral("name=\"([^\"]*)\""));
    return rx;
}
const RX &urlAttr()
{
    static const RX rx = make(QStringLiteral("\\burl=\"([^\"]*)\""));
    return rx;
}
const RX &titleAttr()
{
    static const RX rx = make(QStringLiteral("\\btitle=\"([^\"]*)\""));
    return rx;
}
const RX &screenshotLine()
{
    static const RX rx = make(QStringLiteral("screenshot: (\\/\\S+)"));
    return rx;
}

std::optional<QString> firstCapture(const RX &rx, const QString &in);

// Only the block's own screenshot line counts: the last line before its closing tag. A line
// the page put into the element's text or html never stands there alone.
std::optional<QString> blockScreenshot(const QString &block)
{
    const QStringList lines = block.split(QLatin1Char('\n'));
    if (lines.size() == 1) {
        // Sent on one line: the screenshot stands right before the closing tag.
        static const RX flat = make(QStringLiteral("\\sscreenshot: (\\/\\S+) <\\/picked-element>$"));
        const auto match = flat.match(block);
        return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
    }
    // A block over several lines needs at least an opening line, the screenshot line and the
    // closing tag.
    if (lines.size() < 3)
        return std::nullopt;
    const QString &line = lines[lines.size() - 2];
    const auto match = screenshotLine().match(line);
    // The match has to span the entire line, so an indent or trailing words disqualify it.
    if (!match.hasMatch() || match.capturedStart(0) != 0 || match.capturedEnd(0) != line.size())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> firstCapture(const RX &rx, const QString &in)
{
    const auto m = rx.match(in);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

bool isHorizontalSpace(QChar c)
{
    // A tab is a control character in Unicode, not a space separator, and so needs its own test.
    // Line breaks are not horizontal space and stay.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isHorizontalSpace(s.at(b)))
        ++b;
    while (e > b && isHorizontalSpace(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// All pieces must be absolute paths, or the list yields nothing.
QStringList splitPaths(const QString &list)
{
    QStringList out;
    for (const QString &piece : list.split(QStringLiteral(", "))) {
        // A comma inside a name shows up here: "/a, b.png" splits into "/a" and "b.png", and the
        // second piece rejects the whole list, which parse then leaves in the text.
        const QString p = trimHorizontal(piece);
        if (!p.startsWith(QLatin1Char('/')))
            return {};
        out << p;
    }
    return out;
}

void prependPaths(SentPrompt &p, const QString &kind, const QStringList &paths)
{
    // The kind is image, images, file or files, so the prefix covers singular and plural.
    QStringList &target = kind.startsWith(QLatin1String("image")) ? p.imagePaths : p.filePaths;
    // parse meets the lists from last to first, so putting each in front restores the order in
    // which they were sent.
    target = paths + target;
}

QString decodeEntities(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand comes last, so that "&amp;lt;" ends as "&lt;" and is not decoded twice into
    // "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

std::vector<QRegularExpressionMatch> allMatches(const RX &rx, const QString &text)
{
    // The matches are gathered before the caller starts cutting, and their offsets refer to the
    // text as it was at that moment.
    std::vector<QRegularExpressionMatch> out;
    auto it = rx.globalMatch(text);
    while (it.hasNext())
        out.push_back(it.next());
    return out;
}

// Grapheme clusters, so that an excerpt never splits a character.
std::vector<qsizetype> graphemeBounds(const QString &s)
{
    std::vector<qsizetype> bounds;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    bounds.push_back(0);
    // The finder returns -1 past the last boundary, which ends the loop. "ab" gives 0, 1, 2 and an
    // empty string gives just 0, so the number of characters is the size minus one.
    while (f.toNextBoundary() > 0)
        bounds.push_back(f.position());
    if (bounds.back() != s.size())
        bounds.push_back(s.size());
    return bounds;
}

} // namespace

std::optional<SentPrompt::ShareCut> SentPrompt::shareCommentsSummary(const QString &text)
{
    static const QString open = QStringLiteral("<share-comments");
    static const QString close = QStringLiteral("</share-comments>");
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(close, start + open.size());
    if (end < 0)
        return std::nullopt;
    const qsizetype blockEnd = end + close.size();
    const QString block = text.mid(start, blockEnd - start);
    // The text on both sides of the block is joined. If that leaves nothing but the composer's
    // standard prompt for share comments, the person typed nothing.
    QString rest = (text.left(start) + text.mid(blockEnd)).trimmed();
    if (rest == PromptAssembly::kShareCommentsPrompt)
        rest.clear();

    ShareCommentsSummary summary;
    // A complete block counts as at least one thread, even when no thread tag is found in it.
    summary.count = std::max<qsizetype>(1, block.count(QStringLiteral("<thread")));
    QStringList names;
    static const QString marker = QStringLiteral(" (reviewer, ");
    static const QString quotedMarker = QStringLiteral("\" (reviewer, ");
    for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A reviewer's name stands quoted and escaped; an older block has it bare.
        QString name;
        if (line.startsWith(QLatin1Char('"'))) {
            // In the line "AB" (reviewer, the closing quote is at 3, so two characters from
            // position 1 give the name AB. The search starts at 1 to step over the opening quote.
            const qsizetype at = line.indexOf(quotedMarker, 1);
            if (at < 0)
                continue;
            name = decodeEntities(line.mid(1, at - 1));
        } else {
            const qsizetype at = line.indexOf(marker);
            if (at < 0 || line.startsWith(QLatin1String("You (owner")))
                continue;
            name = line.left(at);
        }
        // Someone with several comments is listed once, at the place of the first.
        if (!names.contains(name))
            names << name;
    }
    // Two names are shown in full; A, B, C and D become "A, B and 2 more".
    if (names.size() <= 2)
        summary.name = names.join(QStringLiteral(", "));
    else
        summary.name = names.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(names.size() - 2) + QStringLiteral(" more");
    return ShareCut {rest, summary};
}

SentPrompt SentPrompt::parse(const QString &sent)
{
    SentPrompt p;
    QString text = sent.trimmed();

    // Attached lists, from the end backwards.
    for (;;) {
        // Each round cuts at least the matched list off the end, so the text shrinks and the loop
        // must finish.
        const auto m = attachedList().match(text);
        if (!m.hasMatch())
            break;
        const QStringList paths = splitPaths(m.captured(2));
        if (paths.isEmpty())
            break;
        prependPaths(p, m.captured(1), paths);
        text = text.left(m.capturedStart(0));
    }

    // The sentence form, when it is the whole text.
    if (const auto m = sentence().match(text); m.hasMatch()) {
        // The sentence is cleared only when its list holds valid paths; otherwise it stays as
        // typed text.
        const QStringList paths = splitPaths(m.captured(2));
        if (!paths.isEmpty()) {
            prependPaths(p, m.captured(1), paths);
            text.clear();
        }
    }

    if (auto cut = shareCommentsSummary(text)) {
        text = cut->rest;
        p.shareComments = cut->summary;
    }

    if (const auto m = canvasMarks().match(text); m.hasMatch()) {
        bool ok = false;
        const qint64 count = m.captured(1).toLongLong(&ok);
        // A number that does not fit 64 bits leaves the count unset, but the block is still cut
        // from the text.
        if (ok)
            p.annotations = count;
        text.remove(m.capturedStart(0), m.capturedLength(0));
        text = text.trimmed();
    }

    if (const auto m = designCanvas().match(text); m.hasMatch()) {
        p.canvas = m.captured(1);
        if (auto name = firstCapture(nameAttr(), m.captured(2)))
            p.canvasName = decodeEntities(*name);
        text.remove(m.capturedStart(0), m.capturedLength(0));
        text = text.trimmed();
    }

    {
        const auto matches = allMatches(pickedText(), text);
        // Cutting from the last match to the first keeps the offsets of the earlier ones valid,
        // and inserting at the front brings the quotes back into reading order.
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            const QString attrs = it->captured(1);
            SentQuote q {it->captured(2), firstCapture(urlAttr(), attrs).value_or(QString()),
                         firstCapture(titleAttr(), attrs).value_or(QString())};
            p.quotes.insert(p.quotes.begin(), q);
            text.remove(it->capturedStart(0), it->capturedLength(0));
        }
        text = text.trimmed();
    }

    {
        // The passages are already gone here, so an element tag inside a quoted passage is not
        // taken for an attachment.
        const auto matches = allMatches(pickedElement(), text);
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            const QString block = it->captured(0);
            SentElement e {firstCapture(nameAttr(), block).value_or(QStringLiteral("element")), block, blockScreenshot(block)};
            p.elements.insert(p.elements.begin(), e);
            text.remove(it->capturedStart(0), it->capturedLength(0));
        }
        text = text.trimmed();
    }

    p.text = text;
    return p;
}

bool SentPrompt::hasAttachments() const
{
    return !imagePaths.isEmpty() || !filePaths.isEmpty() || !elements.empty() || !quotes.empty()
        || canvas.has_value() || annotations.has_value() || shareComments.has_value();
}

QString SentQuote::source() const
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid())
        return url;
    // An address without a host, such as a bare word, parses as a relative one and is returned as
    // written.
    const QString host = u.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return url;
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

QString SentQuote::excerpt() const
{
    static const RX breaks = make(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QString line;
    for (const QString &piece : text.split(breaks, Qt::SkipEmptyParts)) {
        const QString t = trimHorizontal(piece);
        if (!t.isEmpty()) {
            line = t;
            break;
        }
    }
    const auto bounds = graphemeBounds(line);
    // The bounds include the start at 0, hence one less than their number.
    const qsizetype characters = qsizetype(bounds.size()) - 1;
    if (characters <= 60)
        return line;
    // bounds[59] is the offset after 59 characters, so the ellipsis makes 60. The trim keeps a
    // space from standing before it.
    return trimHorizontal(line.left(bounds[59])) + QChar(0x2026);
}

} // namespace quorvel
