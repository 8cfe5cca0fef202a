/*
 * Serves the comment views from the comments controller, and tells them through one `changed` when
 * something they may show has moved. A single watcher covers the selection, the links, the
 * controller and each link's clients; its callback, `rearm`, drops the watches, sets them anew and
 * then emits. Calls from the views first test the guarded application pointer, because the other
 * parts are held as plain references that must not be used once the application is gone. Resolving
 * a thread is the one asynchronous step, and its refusal comes back as a signal.
 */
#pragma once

// The comment views' context over the application state. Header-only on purpose: the
// feature views sit below the application layer, so only the application (and tests that
// link it) include this and compile it.
// Of the application it uses: `comments()`, `environment()`, `links()`, `selection()`.

#include "App/Application.h"
#include "App/Selection.h"
#include "App/CommentsController.h"
#include "Features/Comments/Views/CommentsContext.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <QCoroTask>

namespace quorvel {

class AppCommentsContext final : public views::CommentsContext {
public:
    // `m_watch` is declared after the references, so they are bound by the time the watcher
    // exists. The first `rearm` waits for the constructor's body, when `m_watch` itself is set.
    explicit AppCommentsContext(Application *app, QObject *parent = nullptr)
        : views::CommentsContext(parent), m_app(app), m_links(app->links()), m_selection(app->selection()),
          m_comments(*app->comments()), m_watch(new Watcher([this] { rearm(); }, this))
    {
        rearm();
    }

    views::CommentTimes times() const override { return m_app ? m_app->environment().commentTimes : views::CommentTimes {}; }

    std::optional<views::CommentsLink> publishedLink(const ToolTab &tab, const QString &group) const override
    {
        if (!m_app)
            return std::nullopt;
        const auto found = m_comments.publishedLink(tab, group);
        // A result without a link counts as not published, because the next line calls through
        // that link. The comments client put beside it may still be null when the link has none.
        if (!found || !found->first)
            return std::nullopt;
        return views::CommentsLink {found->first, found->first->client<MacComments>(), found->second};
    }
    qint64 commentCount(const ToolTab &tab, const QString &group) const override
    {
        return m_app ? m_comments.commentCount(tab, group) : 0;
    }
    // The pointer test comes first so that the controller is not touched after the application has
    // gone; the other getters keep the same order.
    bool columnShown(const QString &token) const override { return m_app && m_comments.commentsColumnShown().count(token) > 0; }
    void toggleColumn(const QString &token) override
    {
        if (m_app)
            m_comments.toggleCommentsColumn(token);
    }
    void hideColumn(const QString &token) override
    {
        // A column that is not shown is left alone, so no change is started for nothing.
        if (m_app && m_comments.commentsColumnShown().count(token))
            m_comments.changeCommentsColumnShown([&](std::set<QString> &s) { s.erase(token); });
    }
    bool showsResolved(const QString &token) const override { return m_app && m_comments.commentsShowResolved().count(token) > 0; }
    void setShowsResolved(const QString &token, bool resolved) override
    {
        // Asking for the state already held ends here and does not reach the controller's change
        // function.
        if (!m_app || showsResolved(token) == resolved)
            return;
        m_comments.changeCommentsShowResolved([&](std::set<QString> &s) {
            if (resolved)
                s.insert(token);
            else
                s.erase(token);
        });
    }
    // At most one thread is active for each token; a token without one gives an empty optional.
    std::optional<QString> activeThread(const QString &token) const override
    {
        if (!m_app)
            return std::nullopt;
        const auto &active = m_comments.activeCommentThread();
        const auto it = active.find(token);
        return it == active.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void showThread(const QString &thread, const QString &token, MacLink *link, const QString &group, const ToolTab &tab) override
    {
        if (m_app)
            m_comments.showCommentThread(thread, token, link, group, tab);
    }
    void resolveThread(const QString &thread, const QString &token, MacLink *link, bool resolved) override
    {
        // The task is kept in `m_tasks` while it runs. The link goes in as a guarded pointer
        // because it may be destroyed before the coroutine is done with it.
        if (m_app)
            m_tasks.push_back(resolve(thread, token, QPointer<MacLink>(link), resolved));
        // Finished tasks are swept on each call, including one that finished at once, so the list
        // does not grow with every thread resolved.
        std::erase_if(m_tasks, [](const QCoro::Task<> &t) { return t.isReady(); });
    }
    std::optional<Session> chatSession(const ToolTab &tab, const QString &group) const override
    {
        return m_app ? m_comments.chatSession(tab, group) : std::nullopt;
    }
    void sendToChat(const std::vector<CommentThread> &threads, const ToolTab &tab, const QString &group) override
    {
        if (m_app)
            m_comments.sendToChat(threads, tab, group);
    }
    std::optional<QString> commentProblem() const override { return m_app ? m_comments.commentProblem() : std::nullopt; }
    void setCommentProblem(const std::optional<QString> &sentence) override
    {
        if (m_app)
            m_comments.setCommentProblem(sentence);
    }

private:
    // The strings are taken by value because the coroutine outlives the call, and references to
    // the caller's strings could dangle after the wait.
    QCoro::Task<> resolve(QString thread, QString token, QPointer<MacLink> link, bool resolved)
    {
        // This context may be destroyed during the wait, so it is reached through `self`
        // afterwards and not through `this`.
        QPointer<AppCommentsContext> self(this);
        const bool done = co_await m_comments.resolveCommentThread(thread, token, link, resolved);
        // Only a refused resolve is reported; a failed reopening, with `resolved` false, ends
        // without this signal.
        if (self && !done && resolved)
            emit self->resolveRefused(token, thread);
    }

    // Watches the state's comment fields and every link's publishing, comments and sessions;
    // the set of links is read again after each change.
    void rearm()
    {
        // Old watches are dropped before new ones are set, or links that have left would stay
        // watched and the rest would be watched twice. Without the application it stops here and
        // emits nothing.
        m_watch->stop();
        if (!m_app)
            return;
        for (auto signal : {&Selection::selectionChanged, &Selection::designGroupChanged})
            m_watch->watch(&m_selection, signal);
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged})
            m_watch->watch(&m_links, signal);
        for (auto signal : {&CommentsController::activeCommentThreadChanged, &CommentsController::commentsColumnShownChanged,
                            &CommentsController::commentsShowResolvedChanged, &CommentsController::commentProblemChanged})
            m_watch->watch(&m_comments, signal);
        for (MacLink *link : m_links.allLinks()) {
            m_watch->watch(link, &MacLink::sessionsChanged);
            // A client can appear on a link later. This signal brings `rearm` back, and the tests
            // below then find the new client and watch it.
            m_watch->watch(link, &MacLink::clientsChanged);
            if (MacPublishing *p = link->client<MacPublishing>())
                m_watch->watch(p, &MacPublishing::linksChanged);
            if (MacComments *c = link->client<MacComments>()) {
                m_watch->watch(c, &MacComments::threadsChanged);
                m_watch->watch(c, &MacComments::isOfferedChanged);
            }
        }
        // Comes after the watches are set, so a change made by a listener in answer to this signal
        // is not missed.
        emit changed();
    }

    // The guard against the application going first, and the source of its comment times.
    QPointer<Application> m_app;
    Links &m_links;
    Selection &m_selection;
    CommentsController &m_comments;
    Watcher *m_watch;
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace quorvel
