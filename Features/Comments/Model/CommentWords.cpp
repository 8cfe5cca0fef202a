/*
 * Pure functions that turn comment records into the words, order and counts shown for them; they
 * keep no state and change none of their input. Names go through displayName(), which resolvedBy()
 * also uses, so a person reads the same in both places. ordered() rests on isOutdated(), which
 * looks each quoted passage up in the plan's text. Optional input has a meaning of its own: no
 * plan text means nothing is judged outdated, and no loaded threads means the link's own count is
 * used.
 */
#include "Features/Comments/Model/CommentWords.h"

#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Models/Model/LocaleDates.h"


namespace quorvel::CommentWords {

namespace {

// Line feed, carriage return, vertical tab, form feed, next line, and the Unicode line and
// paragraph separators. QChar::isSpace() accepts these too, so trimmedSpaces() has to leave them
// out by name.
bool isLineBreak(QChar c)
{
    return c == QChar(0x0A) || c == QChar(0x0D) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85)
        || c == QChar(0x2028) || c == QChar(0x2029);
}

QString trimmedSpaces(const QString &text)
{
    // Each end stops at the first line break, even with spaces behind it: "  Ann " becomes "Ann",
    // but " \n Ann" keeps "\n Ann".
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace() && !isLineBreak(text.at(start)))
        ++start;
    while (end > start && text.at(end - 1).isSpace() && !isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString displayName(const CommentAuthor &author)
{
    const QString name = trimmedSpaces(author.name);
    if (!name.isEmpty())
        return name;
    return author.owner ? QStringLiteral("Owner") : QStringLiteral("Someone");
}

QString resolvedBy(const CommentThread &thread)
{
    return QStringLiteral("Resolved by ") + (thread.resolvedBy ? displayName(*thread.resolvedBy) : QStringLiteral("someone"));
}

bool isNew(const CommentThread &thread, std::size_t index)
{
    // The unread test also keeps a negative count from turning into a huge unsigned number below.
    if (index >= thread.comments.size() || thread.comments[index].author.owner || thread.unread < 1)
        return false;
    const std::size_t n = thread.comments.size();
    // Capped at the thread's length so that n - unread cannot wrap below zero. With 5 comments and
    // 2 unread, the loop looks at indexes 3 and 4; with 9 unread it looks at all 5.
    const std::size_t unread = std::min<std::size_t>(std::size_t(thread.unread), n);
    // Ids, not positions: a comment repeated under one id counts where any copy is unread.
    const QString &id = thread.comments[index].id;
    for (std::size_t i = n - unread; i < n; ++i)
        if (thread.comments[i].id == id)
            return true;
    return false;
}

QString replyCount(const CommentThread &thread)
{
    const std::size_t n = thread.comments.size();
    if (n < 2)
        return {};
    if (n == 2)
        return QStringLiteral("1 reply");
    // The first comment opens the thread and is not a reply, so 5 comments read "4 replies".
    return QString::number(qulonglong(n - 1)) + QStringLiteral(" replies");
}

QString age(const QDateTime &at, const QDateTime &now)
{
    return relativeTime(at, now, RelativeStyle::longNamed);
}

std::optional<QString> place(const CommentThread &thread)
{
    const CommentAnchor::Board *board = thread.anchor.board();
    if (!board)
        return std::nullopt;
    const QString name = boardPlace(board->file);
    // A label that is present but empty still adds the separator.
    if (board->element && board->element->label)
        return name + QStringLiteral(" · ") + *board->element->label;
    return name;
}

bool isOutdated(const CommentThread &thread, const std::optional<QString> &planText)
{
    const CommentAnchor::Passage *p = thread.anchor.passage();
    if (!planText || !p)
        return false;
    // The passage is searched for with its surrounding text and line as well as the quote; finding
    // no range is what makes it outdated.
    return !passageRange(*planText, p->quote, p->prefix, p->suffix, p->line).has_value();
}

std::vector<CommentThread> ordered(const std::vector<CommentThread> &threads, const std::optional<QString> &planText)
{
    if (!planText)
        return threads;
    std::vector<CommentThread> out;
    out.reserve(threads.size());
    // Two passes keep list order within each part: with B and D outdated, A B C D becomes B D A C.
    // Every passage is looked up twice, which counts for long plans.
    for (const CommentThread &t : threads)
        if (isOutdated(t, planText))
            out.push_back(t);
    for (const CommentThread &t : threads)
        if (!isOutdated(t, planText))
            out.push_back(t);
    return out;
}

qint64 openComments(const std::vector<CommentThread> *threads, const PublishedLink &link)
{
    // A null pointer means not loaded; a loaded but empty list counts as 0 and does not fall back
    // to the link.
    if (!threads)
        return link.comments ? link.comments->open : 0;
    qint64 sum = 0;
    for (const CommentThread &t : *threads)
        if (!t.resolved)
            sum += qint64(t.comments.size());
    return sum;
}

QString buttonHelp(bool shown, qint64 unread)
{
    if (shown)
        return QStringLiteral("Hide comments");
    if (unread <= 0)
        return QStringLiteral("Comments on the share link");
    return QString::number(unread) + QStringLiteral(" new on the share link");
}

QString buttonAccessibleName(qint64 open, qint64 unread)
{
    QString s = QStringLiteral("Comments, ") + QString::number(open) + QStringLiteral(" open");
    if (unread >= 1)
        s += QStringLiteral(", ") + QString::number(unread) + QStringLiteral(" unread");
    return s;
}

} // namespace quorvel::CommentWords
