// Of the application it uses: `canvases()`, `comments()`, `dictation()`, `drafts()`, `keymap()`,
// `links()`, `plans()`, `runtime()`, `selection()`.

#include "App/AppComposerHost.h"

#include <QDir>

#include "App/Application.h"
#include "App/Drafts.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "App/CommentsController.h"
#include "App/PlansController.h"
#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Model/DesignRequest.h"
#include "Features/Plans/Model/PlanIntent.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Link/MacLink.h"

#include <QDir>

namespace quorvel {

namespace {

// The group of the session on its link; none once the link no longer lists it.
std::optional<QString> groupOf(MacLink *link, const QString &sessionId)
{
    // A null link is treated like a session the link does not list. The callers below turn an
    // empty group into an empty answer or do nothing.
    const std::optional<Session> session = link ? link->session(sessionId) : std::nullopt;
    return session ? std::optional(groupKey(*session)) : std::nullopt;
}

// A task that finishes at once with empty text. `annotationsBlock` is not a coroutine itself, so
// it needs a task to return when there is no group.
QCoro::Task<QString> noAnnotations()
{
    co_return QString();
}

} // namespace

// Dictation, keymap, comments, plans and canvases are dereferenced here and must all exist before
// this host. Only the queued comments are relayed as a signal.
AppComposerHost::AppComposerHost(Application *app)
    : ComposerHost(app), m_links(app->links()), m_selection(app->selection()), m_runtime(app->runtime()), m_drafts(app->drafts()),
      m_dictation(*app->dictation()), m_keymap(*app->keymap()), m_comments(*app->comments()), m_plans(*app->plans()),
      m_canvases(*app->canvases())
{
    connect(&m_comments, &CommentsController::queuedShareCommentsChanged, this, &ComposerHost::queuedShareCommentsChanged);
}

// The member is a reference, so a const method can still hand out a pointer that allows changes.
Dictation *AppComposerHost::dictation() const { return &m_dictation; }
KeymapSettings *AppComposerHost::keymap() const { return &m_keymap; }
std::optional<QString> AppComposerHost::localDaemonVersion() const { return m_runtime.daemonVersion(); }

bool AppComposerHost::sessionIsLocal(MacLink *link, const QString &) const
{
    // The null test is needed: with no local link, a null `link` would compare equal to it and
    // pass as local. The session id plays no part.
    return link && link == m_links.localLink();
}

void AppComposerHost::touchRecent(const QString &sessionId)
{
    m_selection.recentSessions.touch(sessionId);
}

// The plan is looked up by the whole session, so a session its link no longer lists shows none.
bool AppComposerHost::showsPlan(MacLink *link, const QString &sessionId) const
{
    const std::optional<Session> session = link ? link->session(sessionId) : std::nullopt;
    return session && m_plans.showsPlan(*session);
}

// The namespace in front of the call matters: without it the name would find this method and call
// itself without end. The same holds for `isDesignRequest`.
bool AppComposerHost::wantsPlanMode(const QString &text) const { return quorvel::wantsPlanMode(text); }

bool AppComposerHost::sendPlanFeedback(const QString &sessionId, const QString &feedback)
{
    // The controller takes the feedback first and the session second, the reverse of this method.
    // Both are strings, so the compiler would not notice a swap.
    return m_plans.sendPlanFeedback(feedback, sessionId);
}

bool AppComposerHost::isDesignRequest(const QString &text) const { return quorvel::isDesignRequest(text); }

// Goes from the session to its group and from the group to its design session, then compares ids.
// Another session of the same group therefore gives false.
bool AppComposerHost::isDesignSession(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    const auto design = group ? m_canvases.designSession(*group) : std::nullopt;
    return design && design->id == sessionId;
}

// The group canvas's marks go with the prompts of the group's design session.
std::vector<CanvasAnnotate::Mark> AppComposerHost::canvasMarks(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    return group ? m_canvases.canvasMarks(*group) : std::vector<CanvasAnnotate::Mark> {};
}

// Marks belong to the group's canvas and not to the session, so the command is sent to the group.
// Without a group nothing is sent.
void AppComposerHost::removeMark(MacLink *link, const QString &sessionId, const QString &markId)
{
    if (const auto group = groupOf(link, sessionId))
        m_canvases.sendToCanvas(CanvasCommand {CanvasCommand::Remove {markId}}, *group);
}

void AppComposerHost::clearMarks(MacLink *link, const QString &sessionId)
{
    if (const auto group = groupOf(link, sessionId))
        m_canvases.sendToCanvas(CanvasCommand {CanvasCommand::Clear {}}, *group);
}

std::optional<ToolTab> AppComposerHost::designCanvas(const QString &group, const QString &sessionId) const
{
    // A comment goes with the canvas it was written on, whichever canvas is in front now; a
    // canvas whose tab was closed is that canvas still (its design block brings the tab back),
    // so the agent is never told of two.
    for (const QueuedShareComment &q : queuedShareComments(sessionId))
        if (q.canvasFolder) {
            // An open tab that shows the folder wins; closed canvases are searched only when there
            // is none.
            if (const auto tab = m_canvases.canvasTabShowing(group, *q.canvasFolder))
                return tab;
            // Both paths are cleaned before they are compared, so "/work/a/" and "/work/./a" both
            // become "/work/a" and match.
            const QString wanted = QDir::cleanPath(*q.canvasFolder);
            for (const CanvasController::ClosedCanvas &closed : m_canvases.closedCanvases(group))
                if (const auto folder = m_canvases.canvasFolder(closed.tab, group); folder && QDir::cleanPath(*folder) == wanted)
                    return closed.tab;
            // Only the first queued comment with a canvas folder decides. If neither an open nor a
            // closed canvas matches it, later comments are not tried and the group's own canvas is
            // used.
            break;
        }
    return m_canvases.canvasTab(group);
}

std::optional<QString> AppComposerHost::canvasFolder(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return std::nullopt;
    // With no design canvas the folder is still asked for, using a canvas tab without a reference.
    // `canvasTabName` differs here and gives no name in that case.
    return m_canvases.canvasFolder(designCanvas(*group, sessionId).value_or(ToolTab {Tool::canvas, std::nullopt}), *group);
}

std::optional<QString> AppComposerHost::canvasTabName(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return std::nullopt;
    const auto tab = designCanvas(*group, sessionId);
    return tab ? std::optional(m_canvases.canvasName(*group, *tab)) : std::nullopt;
}

// The canvas is chosen by `designCanvas`, as for the folder and the tab name, so the three agree
// on which one is meant. Without a group the block is empty.
QString AppComposerHost::designBlock(MacLink *link, const QString &sessionId, bool startsNewCanvas, const QString &chipName)
{
    const auto group = groupOf(link, sessionId);
    return group ? m_canvases.designCanvasBlockFor(*group, startsNewCanvas, chipName, designCanvas(*group, sessionId)) : QString();
}

// The ids are taken by value and moved on, so the task does not depend on the caller's list.
QCoro::Task<QString> AppComposerHost::annotationsBlock(MacLink *link, const QString &sessionId, QStringList markIds)
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return noAnnotations();
    return m_canvases.annotationsBlock(*group, sessionId, link, std::move(markIds));
}

void AppComposerHost::markAnnotationsSent(MacLink *link, const QString &sessionId, const QStringList &markIds)
{
    if (const auto group = groupOf(link, sessionId))
        m_canvases.markSent(std::vector<QString>(markIds.begin(), markIds.end()), *group);
}

// Returns a copy, so a caller can keep its list while the controller's queue changes.
std::vector<QueuedShareComment> AppComposerHost::queuedShareComments(const QString &sessionId) const
{
    const auto &all = m_comments.queuedShareComments();
    const auto it = all.find(sessionId);
    return it == all.end() ? std::vector<QueuedShareComment> {} : it->second;
}

// Picks the queued comments whose thread is named, in the order of the queue and not of the ids.
// With A, B, C queued and ids C, A, the text is made from A, then C; ids that are not queued are
// skipped.
std::optional<QString> AppComposerHost::shareCommentsText(const QString &sessionId, const QStringList &threadIds) const
{
    std::vector<QueuedShareComment> items;
    for (const QueuedShareComment &q : queuedShareComments(sessionId))
        if (threadIds.contains(q.thread.id))
            items.push_back(q);
    return m_comments.shareCommentsText(items);
}

void AppComposerHost::takeComments(const QString &sessionId, const QStringList &threadIds)
{
    // Compares counts: with two queued and two ids the whole queue is taken in one call, while
    // with three queued and two ids each named thread is unqueued and the third stays.
    if (qsizetype(queuedShareComments(sessionId).size()) <= threadIds.size()) {
        m_comments.takeQueuedShareComments(sessionId);
        return;
    }
    for (const QString &thread : threadIds)
        m_comments.unqueueShareComment(thread, sessionId);
}

void AppComposerHost::unqueueComment(const QString &sessionId, const QString &threadId)
{
    m_comments.unqueueShareComment(threadId, sessionId);
}

std::vector<PendingAttachment> AppComposerHost::takeAttachments(const QString &sessionId)
{
    return m_drafts.takeAttachments(sessionId);
}

void AppComposerHost::queueAttachment(const QString &sessionId, PendingAttachment item)
{
    // The item is moved into the drafts, where `takeAttachments` looks for it under the same
    // session id.
    m_drafts.queueAttachment(std::move(item), sessionId);
}

} // namespace quorvel
