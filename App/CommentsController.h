#pragma once

// The application side of share-link comments: which link's column is open and at which
// thread, the threads queued for a session's composer, the last failed comment action, and
// the watch that posts a notice for each new reviewer comment. It reads the links, the
// selection, the focus, whether the application is active, the browser store, the notifier,
// and the plans, computers, canvases and toolbox.

#include "Features/Comments/Model/QueuedShareComment.h"
#include "Protocol/Observation.h"
#include "Protocol/PublishingRecords.h"
#include "Protocol/Session.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/WireRecords.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quorvel {

class ToolboxStore;
class CanvasController;
class ComputersController;
class Links;
class MacLink;
class MacNotifier;
class PlansController;
class Presentation;
class Runtime;
class Selection;
class ToolboxController;

class CommentsController final : public QObject {
    Q_OBJECT

public:
    CommentsController(Links &links, Selection &selection, Presentation &presentation, Runtime &runtime, ToolboxStore &browsers,
                       MacNotifier &notifier, PlansController &plans, ComputersController &computers,
                       CanvasController &canvases, ToolboxController &toolbox);

    const std::map<QString, QString> &activeCommentThread() const { return m_activeCommentThread; }
    void setActiveCommentThread(const std::map<QString, QString> &value) { setIfChanged(m_activeCommentThread, value, this, &CommentsController::activeCommentThreadChanged); }
    // Changed in place: always notifies.
    template <class F> void changeActiveCommentThread(F &&f) { std::forward<F>(f)(m_activeCommentThread); Q_EMIT activeCommentThreadChanged(); }
    const std::set<QString> &commentsColumnShown() const { return m_commentsColumnShown; }
    void setCommentsColumnShown(const std::set<QString> &value) { setIfChanged(m_commentsColumnShown, value, this, &CommentsController::commentsColumnShownChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCommentsColumnShown(F &&f) { std::forward<F>(f)(m_commentsColumnShown); Q_EMIT commentsColumnShownChanged(); }
    const std::set<QString> &commentsShowResolved() const { return m_commentsShowResolved; }
    void setCommentsShowResolved(const std::set<QString> &value) { setIfChanged(m_commentsShowResolved, value, this, &CommentsController::commentsShowResolvedChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCommentsShowResolved(F &&f) { std::forward<F>(f)(m_commentsShowResolved); Q_EMIT commentsShowResolvedChanged(); }
    const std::map<QString, std::vector<QueuedShareComment>> &queuedShareComments() const { return m_queuedShareComments; }
    void setQueuedShareComments(const std::map<QString, std::vector<QueuedShareComment>> &value) { setIfChanged(m_queuedShareComments, value, this, &CommentsController::queuedShareCommentsChanged); }
    // Changed in place: always notifies.
    template <class F> void changeQueuedShareComments(F &&f) { std::forward<F>(f)(m_queuedShareComments); Q_EMIT queuedShareCommentsChanged(); }
    const std::optional<QString> &commentProblem() const { return m_commentProblem; }
    void setCommentProblem(const std::optional<QString> &value) { setIfChanged(m_commentProblem, value, this, &CommentsController::commentProblemChanged); }

    // Reviewer comments already considered for a notice, and since when the watch looks.
    std::set<QString> commentsTold;
    QDateTime commentsWatchedSince;

    // The computer link and the published record a canvas or plan tab is shown as, or none.
    std::optional<std::pair<MacLink *, PublishedLink>> publishedLink(const ToolTab &tab, const QString &group) const;
    std::vector<CommentThread> commentThreads(const ToolTab &tab, const QString &group) const;
    // The link's unread comments: over its unresolved threads once loaded, else the record's.
    qint64 commentCount(const ToolTab &tab, const QString &group) const;
    void toggleCommentsColumn(const QString &token);
    // Shows the link's column open at the thread, marks it seen and, on a canvas tab, reveals
    // its marker on the board.
    void showCommentThread(const QString &thread, const QString &token, MacLink *link,
                           const std::optional<QString> &group = std::nullopt,
                           const std::optional<ToolTab> &tab = std::nullopt);
    // Resolves (true) or reopens a thread; a failure lands in `commentProblem`.
    // False when it failed; `commentProblem` then says why.
    QCoro::Task<bool> resolveCommentThread(QString thread, QString token, QPointer<MacLink> link, bool resolved);
    // The session that takes threads handed over from the tab.
    std::optional<Session> chatSession(const ToolTab &tab, const QString &group) const;
    // "Send to Chat": queues the threads (each once) for the tab's chat session and focuses it.
    void sendToChat(const std::vector<CommentThread> &threads, const ToolTab &tab, const QString &group);
    void unqueueShareComment(const QString &thread, const QString &session);
    std::vector<QueuedShareComment> takeQueuedShareComments(const QString &session);
    // The share-comments block of a session's queue, with lines from the current boards on
    // this disk and from the plans' texts the services sent.
    std::optional<QString> shareCommentsText(const std::vector<QueuedShareComment> &items) const;
    // Title and body of a reviewer comment's notification.
    static std::pair<QString, QString> commentNotificationText(const ThreadComment &comment, const CommentThread &thread,
                                                               const PublishedLink &link, bool isFirst);
    // The group and tab that show a published record of the link, or none.
    std::optional<std::pair<QString, ToolTab>> commentTarget(const PublishedLink &record, MacLink *link) const;
    // One pass of the notice watch; it arms the next on the first change of what it read.
    void watchCommentNotifications();
    // A notice's click: shows the computer, the group's tab and the column at the thread.
    void openCommentThread(const QString &token, const QString &thread);

Q_SIGNALS:
    void activeCommentThreadChanged();
    void commentsColumnShownChanged();
    void commentsShowResolvedChanged();
    void queuedShareCommentsChanged();
    void commentProblemChanged();

private:
    // The text of the plan record whose file is at `planPath`, on any computer.
    std::optional<QString> planText(const QString &planPath) const;
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Runtime &m_runtime;
    ToolboxStore &m_toolboxStore;
    MacNotifier &m_notifier;
    PlansController &m_plans;
    ComputersController &m_computers;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    std::map<QString, QString> m_activeCommentThread;
    std::set<QString> m_commentsColumnShown;
    std::set<QString> m_commentsShowResolved;
    std::map<QString, std::vector<QueuedShareComment>> m_queuedShareComments;
    std::optional<QString> m_commentProblem;
};

} // namespace quorvel
