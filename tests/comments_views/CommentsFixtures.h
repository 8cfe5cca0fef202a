/*
 * Builds comment threads from short calls and feeds them to the views through a context that a
 * test can set and read directly. The small builders make authors, comments and anchors, which
 * makeThread() joins into one thread. The context answers the views' questions from its public
 * fields, and its actions change those fields and then emit changed() so that views read them
 * again. Seen marks and resolutions go on to the comments client in link, when there is one.
 * Fields set directly by a test emit nothing.
 */
#pragma once

// Hand-written comment records and a comments context over plain fields, for the comment
// views' tests and benchmark.

#include "Features/Comments/Views/CommentsContext.h"

#include <QDateTime>

#include <map>
#include <set>

namespace quorvel::test {

// Text that is not an ISO date gives an invalid time without any error. The trailing Z in the
// defaults makes them UTC.
inline QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

inline CommentAuthor reviewer(const QString &name, const QString &id = {})
{
    return CommentAuthor {id.isEmpty() ? QStringLiteral("r-") + name : id, name, false};
}
inline CommentAuthor ownerAuthor(const QString &name = QStringLiteral("Pat")) { return CommentAuthor {QStringLiteral("owner"), name, true}; }

// The default time is one hour before the fixed clock of FieldCommentsContext, so such a comment
// is one hour old there.
inline ThreadComment comment(const QString &id, CommentAuthor author, const QString &text, const char *when = "2026-03-01T11:00:00Z")
{
    return ThreadComment {id, std::move(author), text, at(when)};
}

// Only a label brings an element with it. An empty label counts as given, so it makes an element
// too.
inline CommentAnchor boardAnchor(const QString &file, std::optional<QString> label = {})
{
    CommentAnchor::Board b {file, 10, 20, {}};
    if (label)
        b.element = CommentElement {{}, QStringLiteral("button"), label, {}};
    return CommentAnchor {b};
}
inline CommentAnchor passageAnchor(const QString &quote, std::optional<qint64> line = {})
{
    return CommentAnchor {CommentAnchor::Passage {quote, {}, {}, line}};
}

// The unread number is taken as given and not counted from the comments, so a test can set any
// mix.
inline CommentThread makeThread(const QString &id, CommentAnchor anchor, std::vector<ThreadComment> comments, qint64 unread = 0,
                            bool resolved = false, std::optional<CommentAuthor> resolvedBy = {})
{
    CommentThread t;
    t.id = id;
    t.anchor = std::move(anchor);
    t.comments = std::move(comments);
    t.unread = unread;
    t.resolved = resolved;
    t.resolvedBy = std::move(resolvedBy);
    t.updated = at("2026-03-01T11:30:00Z");
    return t;
}

// A context whose state is plain fields; it records the actions called on it.
class FieldCommentsContext : public views::CommentsContext {
public:
    // One link answers for every tab and path. While it is empty, nothing is published.
    std::optional<views::CommentsLink> link;
    std::set<QString> shown;
    std::set<QString> showsResolvedSet;
    std::map<QString, QString> active;
    std::optional<Session> session;
    std::optional<QString> problem;
    // Holds showsResolved, show, resolve and sendToChat entries in call order. Toggling or hiding
    // the column leaves no entry.
    QStringList log;
    // The clock every age is read against: a fixed one, so that ages read the same on any day.
    views::CommentTimes timesGiven {.now = [] { return at("2026-03-01T12:00:00Z"); }};
    views::CommentTimes times() const override { return timesGiven; }

    std::optional<views::CommentsLink> publishedLink(const ToolTab &, const QString &) const override { return link; }
    // A loaded list wins over the published count. Open threads with 2 and 1 unread and a resolved
    // one with 4 give 3, and a loaded but empty list gives 0. The published number is used only
    // while the token has no list.
    qint64 commentCount(const ToolTab &, const QString &) const override
    {
        if (!link)
            return 0;
        if (link->comments) {
            const auto &threads = link->comments->threads();
            if (auto it = threads.find(link->published.token); it != threads.end()) {
                qint64 n = 0;
                for (const CommentThread &t : it->second)
                    if (!t.resolved)
                        n += t.unread;
                return n;
            }
        }
        return link->published.comments ? link->published.comments->unread : 0;
    }
    bool columnShown(const QString &token) const override { return shown.count(token) > 0; }
    void toggleColumn(const QString &token) override
    {
        // erase() returns how many entries it removed, so 0 means the column was hidden and has to
        // be shown now.
        if (!shown.erase(token))
            shown.insert(token);
        emit changed();
    }
    void hideColumn(const QString &token) override
    {
        shown.erase(token);
        emit changed();
    }
    bool showsResolved(const QString &token) const override { return showsResolvedSet.count(token) > 0; }
    void setShowsResolved(const QString &token, bool resolved) override
    {
        log << QStringLiteral("showsResolved:") + (resolved ? QStringLiteral("true") : QStringLiteral("false"));
        if (resolved)
            showsResolvedSet.insert(token);
        else
            showsResolvedSet.erase(token);
        emit changed();
    }
    std::optional<QString> activeThread(const QString &token) const override
    {
        auto it = active.find(token);
        return it == active.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // Opens the column, makes the thread the active one and marks it seen, all before changed(),
    // so a view that reads again at the signal finds the final state.
    void showThread(const QString &thread, const QString &token, MacLink *, const QString &, const ToolTab &) override
    {
        log << QStringLiteral("show:") + thread;
        shown.insert(token);
        active[token] = thread;
        if (link && link->comments)
            link->comments->markSeen(token, thread);
        emit changed();
    }
    void resolveThread(const QString &thread, const QString &token, MacLink *, bool resolved) override
    {
        // Logged before the check for a client, so a test without one can still see that the
        // action was called.
        log << QStringLiteral("resolve:") + thread + (resolved ? QStringLiteral(":true") : QStringLiteral(":false"));
        if (!link || !link->comments)
            return;
        // Passing this as the context ties the continuation to the object: it does not run once
        // the context is destroyed.
        link->comments->resolve(token, thread, resolved).then(this, [this, token, thread, resolved](const FeatureResult<MacComments::Threads> &r) {
            if (!r.ok()) {
                setCommentProblem(r.sentence());
                // Only a refused resolve is signalled. A refused reopening just leaves its
                // sentence in problem.
                if (resolved)
                    emit resolveRefused(token, thread);
            } else if (resolved && activeThread(token) == thread) {
                // Closes the thread only if it is still the active one, as another may have been
                // opened while the answer was on its way.
                active.erase(token);
                emit changed();
            }
        });
    }
    std::optional<Session> chatSession(const ToolTab &, const QString &) const override { return session; }
    // Nothing is sent. The ids are logged in the order given, so threads t1 and t2 leave
    // "sendToChat:t1,t2".
    void sendToChat(const std::vector<CommentThread> &threads, const ToolTab &, const QString &) override
    {
        QStringList ids;
        for (const CommentThread &t : threads)
            ids << t.id;
        log << QStringLiteral("sendToChat:") + ids.join(QLatin1Char(','));
    }
    std::optional<QString> commentProblem() const override { return problem; }
    // An empty optional clears the problem. The signal goes out in either case, even if the
    // sentence is the same as before.
    void setCommentProblem(const std::optional<QString> &sentence) override
    {
        problem = sentence;
        emit changed();
    }
};

} // namespace quorvel::test
