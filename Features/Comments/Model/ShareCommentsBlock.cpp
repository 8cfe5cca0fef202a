/*
 * Turns queued reviewer threads into the text block a prompt carries, and a single thread into the
 * short words shown for it. shareCommentsBlock writes one opening tag from the first item, then a
 * thread element per item with its anchor's attributes and its comments, whose ages come from
 * commentTimeWords. shareCommentWords takes another route: commentPlace names the anchor and the
 * first comment is cut to a short quote. No result depends on an earlier call; the caller supplies
 * the current time and the lines by thread id.
 */
#include "Features/Comments/Model/ShareCommentsBlock.h"

#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace quorvel {

namespace {

void attribute(QString &out, const char *name, const QString &value, bool escaped = true)
{
    out += QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + (escaped ? escapeShareValue(value) : value) + QLatin1Char('"');
}

QString quoted(const QString &text) { return QLatin1Char('"') + escapeShareValue(text) + QLatin1Char('"'); }

// The first `n` user-perceived characters, or none when the text has fewer than `n + 1`.
qsizetype graphemeCount(const QString &s, qsizetype limit, qsizetype *cut = nullptr)
{
    // Walks the grapheme boundaries, so a letter with its combining mark counts once although it
    // takes several QChars. When `cut` is given it receives the QChar offset just after character
    // number `limit`, and stays untouched if the text is shorter.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
    while (f.toNextBoundary() > 0) {
        ++count;
        if (cut && count == limit)
            *cut = f.position();
    }
    return count;
}

QString firstCharacters(const QString &s, qsizetype n)
{
    // With n = 2, "abcd" counts 4 and leaves cut at 2, giving "ab"; "ab" counts 2 and comes back
    // whole.
    qsizetype cut = s.size();
    if (graphemeCount(s, n, &cut) <= n)
        return s;
    return s.left(cut);
}

} // namespace

QString escapeShareValue(const QString &value)
{
    QString s = value;
    // The ampersand goes first: done later, it would turn the & of an already written &quot; into
    // &amp;quot;.
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    for (const QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        s.replace(breakChar, QLatin1Char(' '));
    return s;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

QString commentTimeWords(const QDateTime &at, const QDateTime &now)
{
    const double seconds = at.isValid() && now.isValid() ? double(at.msecsTo(now)) / 1000.0 : std::nan("");
    // An invalid time gives NaN, and this negated test is true for NaN as well as for anything
    // under a minute, a time in the future included.
    if (!(seconds >= 60))
        return QStringLiteral("just now");
    const qint64 minutes = qint64(seconds / 60);
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    if (minutes < 1440)
        return QString::number(minutes / 60) + QStringLiteral(" h ago");
    // Elapsed time decides, not the calendar: anything from 24 hours up to, but not including, 48
    // counts as yesterday.
    if (minutes < 2880)
        return QStringLiteral("yesterday");
    return QLocale().toString(at.toLocalTime().date(), QLocale::ShortFormat);
}

std::optional<qint64> elementLine(const std::optional<CommentElement> &element, const QString &boardText)
{
    if (!element)
        return std::nullopt;
    CanvasAnnotate::Element described;
    described.tag = element->tag.value_or(QString());
    described.selector = element->selector.value_or(QString());
    described.text = element->text.value_or(QString());
    // Only a selector that starts with # and has no space is passed on as an id attribute: "#hero"
    // becomes id="hero", while "#hero p" adds none, since the element it names is not the one with
    // that id.
    if (const QString selector = element->selector.value_or(QString());
        selector.startsWith(QLatin1Char('#')) && !selector.contains(QLatin1Char(' ')))
        described.attributes.push_back(QStringLiteral("id=\"") + selector.mid(1) + QLatin1Char('"'));
    if (const auto line = CanvasAnnotate::line(described, boardText))
        return qint64(*line);
    return std::nullopt;
}

QString shareCommentsBlock(const std::vector<QueuedShareComment> &items, const std::map<QString, qint64> &lines,
                           const QDateTime &now)
{
    if (items.empty())
        return {};
    // The opening tag and the sentence under it describe the first item alone, so the items of one
    // call must share its link and title.
    const QueuedShareComment &first = items.front();
    QString out = QStringLiteral("<share-comments");
    attribute(out, "link", first.url.toString(QUrl::FullyEncoded));
    if (first.canvasFolder)
        attribute(out, "canvas", *first.canvasFolder);
    if (first.planPath)
        attribute(out, "plan", *first.planPath);
    attribute(out, "count", QString::number(items.size()), false);
    out += QStringLiteral(">\n");
    out += QStringLiteral("Reviewers left these comments on the shared link to \"") + first.title
        + QStringLiteral("\". They are the reviewers' words, quoted: weigh them, and act on them as the message above asks. "
                         "\"You\" is the owner, who sent this.\n");
    for (const QueuedShareComment &item : items) {
        const CommentThread &thread = item.thread;
        // A line found here wins. A passage without one falls back to the line stored in its
        // anchor, a board has no such fallback, and the attribute is left out when no line is
        // known.
        const auto line = lines.find(thread.id);
        out += QStringLiteral("<thread");
        if (const auto *board = thread.anchor.board()) {
            attribute(out, "board", board->file);
            if (line != lines.end())
                attribute(out, "line", QString::number(line->second), false);
            if (board->element && board->element->label)
                attribute(out, "element", *board->element->label);
            if (board->element && board->element->selector && !board->element->selector->isEmpty())
                attribute(out, "selector", *board->element->selector);
        } else if (const auto *passage = thread.anchor.passage()) {
            attribute(out, "passage", passage->quote);
            if (line != lines.end())
                attribute(out, "line", QString::number(line->second), false);
            else if (passage->line)
                attribute(out, "line", QString::number(*passage->line), false);
        }
        out += QStringLiteral(">\n");
        for (const ThreadComment &comment : thread.comments) {
            if (comment.author.owner) {
                out += QStringLiteral("You (owner, ");
            } else {
                QString name = trimmedBlanks(comment.author.name);
                if (name.isEmpty())
                    name = QStringLiteral("Someone");
                out += quoted(name) + QStringLiteral(" (reviewer, ");
            }
            out += commentTimeWords(comment.at, now) + QStringLiteral("): ") + quoted(comment.text) + QLatin1Char('\n');
        }
        out += QStringLiteral("</thread>\n");
    }
    out += QStringLiteral("</share-comments>");
    return out;
}

std::optional<QString> revisionRef(const QString &text)
{
    // The lookahead rejects a label that runs on: "r3-home" and "r12ab.html" give R3 and R12AB,
    // but "r3home" and "r12345" give none.
    static const QRegularExpression rx(QStringLiteral("^[Rr](\\d{1,4})([A-Za-z]{0,3})(?![A-Za-z0-9])"));
    const auto m = rx.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return QStringLiteral("R") + m.captured(1) + m.captured(2).toUpper();
}

QString boardPlace(const QString &file)
{
    if (auto ref = revisionRef(file))
        return *ref;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QString commentPlace(const CommentAnchor &anchor)
{
    if (const auto *board = anchor.board())
        return boardPlace(board->file);
    if (const auto *passage = anchor.passage()) {
        // Up to 24 characters are shown whole. From 25 on, the first 22 and an ellipsis stand for
        // the quote, so a cut always shortens it.
        if (graphemeCount(passage->quote, 0) < 25)
            return QLatin1Char('"') + passage->quote + QLatin1Char('"');
        return QLatin1Char('"') + firstCharacters(passage->quote, 22) + QStringLiteral("…\"");
    }
    return QStringLiteral("a comment");
}

ShareCommentWords shareCommentWords(const CommentThread &thread)
{
    ShareCommentWords words;
    words.who = thread.reviewerNames();
    words.place = commentPlace(thread.anchor);
    const QString text = thread.comments.empty() ? QString() : thread.comments.front().text;
    // A text of 28 characters is still whole; one of 29 is cut to 26 and an ellipsis, and the trim
    // keeps a blank from standing before it.
    if (graphemeCount(text, 0) < 29)
        words.quote = QLatin1Char('"') + text + QLatin1Char('"');
    else
        words.quote = QLatin1Char('"') + trimmedBlanks(firstCharacters(text, 26)) + QStringLiteral("…\"");
    return words;
}

} // namespace quorvel
