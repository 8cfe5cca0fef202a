#pragma once

// What the comment views read and call of the application: a tab's share link, the link's
// column state (keyed by its token), the session that takes threads, and the actions. The
// application implements it over its state (App/AppCommentsContext.h); tests over records.

#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Views/CommentTimes.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Link/MacLink.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/PublishingRecords.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

namespace views {

// A tab's share link: the computer's link and comments client, and the published record.
struct CommentsLink {
    QPointer<MacLink> link;
    QPointer<MacComments> comments;
    PublishedLink published;
};

class CommentsContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<CommentsLink> publishedLink(const ToolTab &tab, const QString &group) const = 0;
    // Unread comments of the link's unresolved threads, else the record's count.
    virtual qint64 commentCount(const ToolTab &tab, const QString &group) const = 0;

    virtual bool columnShown(const QString &token) const = 0;
    virtual void toggleColumn(const QString &token) = 0;
    virtual void hideColumn(const QString &token) = 0;
    virtual bool showsResolved(const QString &token) const = 0;
    virtual void setShowsResolved(const QString &token, bool resolved) = 0;
    virtual std::optional<QString> activeThread(const QString &token) const = 0;

    virtual void showThread(const QString &thread, const QString &token, MacLink *link, const QString &group,
                            const ToolTab &tab) = 0;
    // Resolves (or reopens) and reports a failure itself, in `commentProblem` and, for a
    // resolve, with `resolveRefused`; the caller waits for nothing.
    virtual void resolveThread(const QString &thread, const QString &token, MacLink *link, bool resolved) = 0;
    virtual std::optional<Session> chatSession(const ToolTab &tab, const QString &group) const = 0;
    virtual void sendToChat(const std::vector<CommentThread> &threads, const ToolTab &tab, const QString &group) = 0;
    // The sentence of the last comment action that failed; none once another one starts.
    virtual std::optional<QString> commentProblem() const = 0;
    virtual void setCommentProblem(const std::optional<QString> &sentence) = 0;
    // The clock and the holds the column and its rows keep.
    virtual CommentTimes times() const = 0;

Q_SIGNALS:
    // A link, a published list, the column state, the problem, the sessions or the selection
    // changed.
    void changed();
    // A thread the person dismissed is still open: its resolve failed.
    void resolveRefused(const QString &token, const QString &thread);
};

} // namespace views
} // namespace quorvel
