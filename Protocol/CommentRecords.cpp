/*
 * Maps comment threads and their parts to and from JSON, derives badge and name texts from the
 * authors, and locates a quoted passage in a text. Decoding goes from a list down through its
 * threads to anchors, comments and authors. The name text builds on the reviewer list, and both it
 * and the badge text trim names first. The passage search computes the text's character boundaries
 * once, tries the quote with its surrounding context, and then falls back to the quote alone,
 * using the line number to choose between several hits.
 */
#include "Protocol/CommentRecords.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- records -------------------------------------------------------------------------------

CommentAuthor CommentAuthor::decode(const wire::ObjectReader &r)
{
    // The values fill the members by position, so this order must follow the declaration: swapping
    // id and name, both strings, would still compile.
    return {r.required<QString>("id"_L1), r.required<QString>("name"_L1), r.required<bool>("owner"_L1)};
}

void CommentAuthor::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("owner"_L1, owner);
}

CommentElement CommentElement::decode(const wire::ObjectReader &r)
{
    // All four members have the same type, so only their order here ties each key to its member.
    return {r.optional<QString>("selector"_L1), r.optional<QString>("tag"_L1), r.optional<QString>("label"_L1),
        r.optional<QString>("text"_L1)};
}

void CommentElement::encode(wire::ObjectWriter &w) const
{
    w.put("selector"_L1, selector);
    w.put("tag"_L1, tag);
    w.put("label"_L1, label);
    w.put("text"_L1, text);
}

CommentAnchor CommentAnchor::decode(const wire::ObjectReader &r)
{
    // The kind is read first because it decides which other keys are required: a passage without x
    // and y is valid, a board without them is not.
    const QString kind = r.required<QString>("kind"_L1);
    if (kind == "board"_L1) {
        Board b;
        b.file = r.required<QString>("file"_L1);
        b.x = r.required<double>("x"_L1);
        b.y = r.required<double>("y"_L1);
        b.element = r.optional<CommentElement>("element"_L1);
        return {b};
    }
    if (kind == "passage"_L1) {
        Passage p;
        p.quote = r.required<QString>("quote"_L1);
        p.prefix = r.optional<QString>("prefix"_L1);
        p.suffix = r.optional<QString>("suffix"_L1);
        p.line = r.optional<qint64>("line"_L1);
        return {p};
    }
    // A kind this build does not know still reads; its other keys are not looked at.
    return {Other {}};
}

void CommentAnchor::encode(wire::ObjectWriter &w) const
{
    if (const Board *b = board()) {
        w.put("kind"_L1, "board");
        w.put("file"_L1, b->file);
        w.put("x"_L1, b->x);
        w.put("y"_L1, b->y);
        w.put("element"_L1, b->element);
    } else if (const Passage *p = passage()) {
        w.put("kind"_L1, "passage");
        w.put("quote"_L1, p->quote);
        w.put("prefix"_L1, p->prefix);
        w.put("suffix"_L1, p->suffix);
        w.put("line"_L1, p->line);
    } else {
        // The received name of an unknown kind is not stored, so it goes out as "other", which
        // decodes to Other again.
        w.put("kind"_L1, "other");
    }
}

ThreadComment ThreadComment::decode(const wire::ObjectReader &r)
{
    return {r.required<QString>("id"_L1), r.required<CommentAuthor>("author"_L1), r.required<QString>("text"_L1),
        r.required<QDateTime>("at"_L1)};
}

void ThreadComment::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("author"_L1, author);
    w.put("text"_L1, text);
    w.put("at"_L1, at);
}

CommentThread CommentThread::decode(const wire::ObjectReader &r)
{
    CommentThread t;
    t.id = r.required<QString>("id"_L1);
    t.anchor = r.required<CommentAnchor>("anchor"_L1);
    t.comments = r.required<std::vector<ThreadComment>>("comments"_L1);
    t.resolved = r.required<bool>("resolved"_L1);
    t.resolvedBy = r.optional<CommentAuthor>("resolvedBy"_L1);
    t.resolvedAt = r.optional<QDateTime>("resolvedAt"_L1);
    t.updated = r.required<QDateTime>("updated"_L1);
    t.unread = r.required<qint64>("unread"_L1);
    return t;
}

void CommentThread::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("anchor"_L1, anchor);
    w.put("comments"_L1, comments);
    w.put("resolved"_L1, resolved);
    w.put("resolvedBy"_L1, resolvedBy);
    w.put("resolvedAt"_L1, resolvedAt);
    w.put("updated"_L1, updated);
    w.put("unread"_L1, unread);
}

CommentsList CommentsList::decode(const wire::ObjectReader &r)
{
    CommentsList l;
    l.id = r.optional<QString>("id"_L1);
    l.token = r.required<QString>("token"_L1);
    l.threads = r.required<std::vector<CommentThread>>("threads"_L1);
    // An error comes beside the threads and does not replace them: token and threads are required
    // even when it is set.
    l.error = r.optional<QString>("error"_L1);
    return l;
}

void CommentsList::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("token"_L1, token);
    w.put("threads"_L1, threads);
    w.put("error"_L1, error);
}

LinkComments LinkComments::decode(const wire::ObjectReader &r)
{
    // Both counts are plain integers filled by position, so open must stay before unread as in the
    // struct.
    return {r.required<qint64>("open"_L1), r.required<qint64>("unread"_L1)};
}

void LinkComments::encode(wire::ObjectWriter &w) const
{
    w.put("open"_L1, open);
    w.put("unread"_L1, unread);
}

// ---- derived texts -------------------------------------------------------------------------

namespace {

// Spaces and tabs only: a name with a line break keeps it.
QString trimBlanks(const QString &s)
{
    // For a text of blanks alone, start runs up to end, the second loop does not run, and the
    // result is empty. Callers rely on that to choose a fallback name.
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && (s.at(start) == u' ' || s.at(start) == u'\t'))
        ++start;
    while (end > start && (s.at(end - 1) == u' ' || s.at(end - 1) == u'\t'))
        --end;
    return s.mid(start, end - start);
}

QString firstCharacter(const QString &s)
{
    // Cutting at a grapheme boundary keeps a surrogate pair, or a letter followed by its combining
    // mark, in one piece, where taking one QChar would split it. For an empty text the finder
    // gives -1 and the text itself is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? s.left(next) : s;
}

} // namespace

// Takes the first character of the first two space-separated pieces: "ann lee" gives "AL", "Ann"
// gives "A", and "Ann van Lee" gives "AV". A blank name becomes "O" for the owner and "S" for
// others, through the same fallback words that reviewerNames uses.
QString initials(const QString &name, bool isOwner)
{
    QString trimmed = trimBlanks(name);
    if (trimmed.isEmpty())
        trimmed = isOwner ? QStringLiteral("Owner") : QStringLiteral("Someone");
    const QStringList pieces = trimmed.split(u' ', Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i)
        out += firstCharacter(pieces.at(i));
    out = out.toUpper();
    return out.isEmpty() ? QStringLiteral("?") : out;
}

std::vector<CommentAuthor> CommentThread::reviewers() const
{
    std::vector<CommentAuthor> out;
    std::set<QString> seen;
    for (const ThreadComment &c : comments) {
        if (c.author.owner)
            continue;
        // People are told apart by id, not by name. The insert succeeds just the first time an id
        // appears, so the name kept is the one on that author's earliest comment in the list.
        if (seen.insert(c.author.id).second)
            out.push_back(c.author);
    }
    return out;
}

QString CommentThread::reviewerNames() const
{
    QStringList names;
    for (const CommentAuthor &a : reviewers()) {
        const QString n = trimBlanks(a.name);
        names.append(n.isEmpty() ? QStringLiteral("Someone") : n);
    }
    // With no reviewers, the thread is either empty, giving an empty text, or holds comments by
    // the owner alone, so the first comment's author stands for it.
    if (names.isEmpty()) {
        if (comments.empty())
            return {};
        const CommentAuthor &first = comments.front().author;
        const QString n = trimBlanks(first.name);
        if (!n.isEmpty())
            return n;
        return first.owner ? QStringLiteral("Owner") : QStringLiteral("Someone");
    }
    if (names.size() <= 2)
        return names.join(", "_L1);
    // At least three names remain here, so the count is 1 or more: Ann, Bo, Cy and Di give "Ann,
    // Bo and 2 more".
    return names.at(0) + ", "_L1 + names.at(1) + " and "_L1 + QString::number(names.size() - 2) + " more"_L1;
}

// ---- passage search ------------------------------------------------------------------------

namespace {

// Returns ascending UTF-16 positions that start with 0 and end with the text's size; an empty text
// gives just 0. The binary searches below depend on this order.
std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    std::vector<qsizetype> out {0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        out.push_back(p);
    if (out.back() != text.size())
        out.push_back(text.size());
    return out;
}

bool onBoundary(const std::vector<qsizetype> &bounds, qsizetype pos)
{
    return std::binary_search(bounds.begin(), bounds.end(), pos);
}

// The first match of `needle` at or after `from` that starts and ends on a character boundary.
qsizetype findWhole(const QString &text, const std::vector<qsizetype> &bounds, const QString &needle, qsizetype from)
{
    // A rejected hit moves the search on by one UTF-16 unit, so a later or overlapping match is
    // still found. Searching "e" in "e" plus a combining acute rejects position 0, because
    // position 1 lies inside the character.
    for (qsizetype at = text.indexOf(needle, from); at >= 0; at = text.indexOf(needle, at + 1)) {
        if (onBoundary(bounds, at) && onBoundary(bounds, at + needle.size()))
            return at;
    }
    return -1;
}

} // namespace

std::optional<PassageRange> passageRange(const QString &text, const QString &quote, const std::optional<QString> &prefix,
    const std::optional<QString> &suffix, std::optional<qint64> line)
{
    // An empty quote would match at every position, so it has no meaningful range.
    if (quote.isEmpty())
        return std::nullopt;
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    const QString pre = prefix.value_or(QString());
    const QString suf = suffix.value_or(QString());
    // Context outranks the line number: the first place where prefix, quote and suffix stand
    // together wins. With prefix "the ", quote "cat" and suffix " sat", the text "a cat; the cat
    // sat" matches at 7, and adding the prefix's 4 gives start 11, length 3. If the context is not
    // found, the quote is searched alone.
    if (!pre.isEmpty() || !suf.isEmpty()) {
        const qsizetype at = findWhole(text, bounds, pre + quote + suf, 0);
        if (at >= 0)
            return PassageRange {at + pre.size(), quote.size()};
    }

    // Every occurrence, overlapping ones included: the next search starts one character after
    // the previous hit's start.
    std::vector<qsizetype> hits;
    for (qsizetype at = findWhole(text, bounds, quote, 0); at >= 0;) {
        hits.push_back(at);
        // Gives the first boundary after the hit, so the search always advances: "aa" in "aaa" is
        // found at 0 and at 1.
        const auto next = std::upper_bound(bounds.begin(), bounds.end(), at);
        if (next == bounds.end())
            break;
        at = findWhole(text, bounds, quote, *next);
    }
    if (hits.empty())
        return std::nullopt;
    // Without a line number there is nothing to rank the hits by, so the earliest is taken. A
    // single hit is accepted however far it lies from the wanted line.
    if (!line || hits.size() == 1)
        return PassageRange {hits.front(), quote.size()};

    // Hit lines lie within the text's own line count, so clamping the wanted line this far
    // out changes no comparison and keeps the distances from overflowing.
    const qint64 wanted = std::clamp<qint64>(*line, -(qint64(1) << 40), qint64(1) << 40);
    qsizetype best = hits.front();
    // Negative means that no hit has been measured yet; real distances are 0 or more.
    qint64 bestDistance = -1;
    qint64 currentLine = 1;
    qsizetype counted = 0;
    for (qsizetype hit : hits) {
        // Lines count from 1. Hits are in ascending order, so only the newlines since the previous
        // hit are added, and the text is not recounted from its start for each hit.
        currentLine += text.mid(counted, hit - counted).count(u'\n');
        counted = hit;
        const qint64 distance = currentLine > wanted ? currentLine - wanted : wanted - currentLine;
        if (bestDistance < 0 || distance < bestDistance) {
            best = hit;
            bestDistance = distance;
        }
    }
    return PassageRange {best, quote.size()};
}

} // namespace quorvel
