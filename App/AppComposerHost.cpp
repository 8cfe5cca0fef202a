#include "App/AppComposerHost.h"

#include "App/Application.h"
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

namespace quorvel {

namespace {

// The group of the session on its link; none once the link no longer lists it.
std::optional<QString> groupOf(MacLink *link, const QString &sessionId)
{
    const std::optional<Session> session = link ? link->session(sessionId) : std::nullopt;
    return session ? std::optional(groupKey(*session)) : std::nullopt;
}

QCoro::Task<QString> noAnnotations()
{
    co_return QString();
}

} // namespace

AppComposerHost::AppComposerHost(Application *app) : ComposerHost(app), m_app(app)
{
    connect(app->comments(), &CommentsController::queuedShareCommentsChanged, this, &ComposerHost::queuedShareCommentsChanged);
}

Dictation *AppComposerHost::dictation() const { return m_app->dictation(); }
KeymapSettings *AppComposerHost::keymap() const { return m_app->keymap(); }
std::optional<QString> AppComposerHost::localDaemonVersion() const { return m_app->runtime().daemonVersion(); }

bool AppComposerHost::sessionIsLocal(MacLink *link, const QString &) const
{
    return link && link == m_app->links().localLink();
}

void AppComposerHost::touchRecent(const QString &sessionId)
{
    m_app->selection().recentSessions.touch(sessionId);
}

bool AppComposerHost::showsPlan(MacLink *link, const QString &sessionId) const
{
    const std::optional<Session> session = link ? link->session(sessionId) : std::nullopt;
    return session && m_app->plans()->showsPlan(*session);
}

bool AppComposerHost::wantsPlanMode(const QString &text) const { return quorvel::wantsPlanMode(text); }

bool AppComposerHost::sendPlanFeedback(const QString &sessionId, const QString &feedback)
{
    return m_app->plans()->sendPlanFeedback(feedback, sessionId);
}

bool AppComposerHost::isDesignRequest(const QString &text) const { return quorvel::isDesignRequest(text); }

bool AppComposerHost::isDesignSession(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    const auto design = group ? m_app->canvases()->designSession(*group) : std::nullopt;
    return design && design->id == sessionId;
}

// The group canvas's marks go with the prompts of the group's design session.
std::vector<CanvasAnnotate::Mark> AppComposerHost::canvasMarks(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    return group ? m_app->canvases()->canvasMarks(*group) : std::vector<CanvasAnnotate::Mark> {};
}

void AppComposerHost::removeMark(MacLink *link, const QString &sessionId, const QString &markId)
{
    if (const auto group = groupOf(link, sessionId))
        m_app->canvases()->sendToCanvas(CanvasCommand {CanvasCommand::Remove {markId}}, *group);
}

void AppComposerHost::clearMarks(MacLink *link, const QString &sessionId)
{
    if (const auto group = groupOf(link, sessionId))
        m_app->canvases()->sendToCanvas(CanvasCommand {CanvasCommand::Clear {}}, *group);
}

std::optional<QString> AppComposerHost::canvasFolder(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return std::nullopt;
    return m_app->toolbox()->canvasFolder(m_app->canvases()->canvasTab(*group).value_or(ToolTab {Tool::canvas, std::nullopt}), *group);
}

std::optional<QString> AppComposerHost::canvasTabName(MacLink *link, const QString &sessionId) const
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return std::nullopt;
    const auto tab = m_app->canvases()->canvasTab(*group);
    return tab ? std::optional(m_app->toolbox()->canvasName(*group, *tab)) : std::nullopt;
}

QString AppComposerHost::designBlock(MacLink *link, const QString &sessionId, bool startsNewCanvas, const QString &chipName)
{
    const auto group = groupOf(link, sessionId);
    return group ? m_app->canvases()->designCanvasBlockFor(*group, startsNewCanvas, chipName) : QString();
}

QCoro::Task<QString> AppComposerHost::annotationsBlock(MacLink *link, const QString &sessionId, QStringList markIds)
{
    const auto group = groupOf(link, sessionId);
    if (!group)
        return noAnnotations();
    return m_app->canvases()->annotationsBlock(*group, sessionId, link, std::move(markIds));
}

void AppComposerHost::markAnnotationsSent(MacLink *link, const QString &sessionId, const QStringList &markIds)
{
    if (const auto group = groupOf(link, sessionId))
        m_app->canvases()->markSent(std::vector<QString>(markIds.begin(), markIds.end()), *group);
}

std::vector<QueuedShareComment> AppComposerHost::queuedShareComments(const QString &sessionId) const
{
    const auto &all = m_app->comments()->queuedShareComments();
    const auto it = all.find(sessionId);
    return it == all.end() ? std::vector<QueuedShareComment> {} : it->second;
}

std::optional<QString> AppComposerHost::shareCommentsText(const QString &sessionId, const QStringList &threadIds) const
{
    std::vector<QueuedShareComment> items;
    for (const QueuedShareComment &q : queuedShareComments(sessionId))
        if (threadIds.contains(q.thread.id))
            items.push_back(q);
    return m_app->comments()->shareCommentsText(items);
}

void AppComposerHost::takeComments(const QString &sessionId, const QStringList &threadIds)
{
    if (qsizetype(queuedShareComments(sessionId).size()) <= threadIds.size()) {
        m_app->comments()->takeQueuedShareComments(sessionId);
        return;
    }
    for (const QString &thread : threadIds)
        m_app->comments()->unqueueShareComment(thread, sessionId);
}

void AppComposerHost::unqueueComment(const QString &sessionId, const QString &threadId)
{
    m_app->comments()->unqueueShareComment(threadId, sessionId);
}

std::vector<PendingAttachment> AppComposerHost::takeAttachments(const QString &sessionId)
{
    return m_app->runtime().takeAttachments(sessionId);
}

void AppComposerHost::queueAttachment(const QString &sessionId, PendingAttachment item)
{
    m_app->runtime().queueAttachment(std::move(item), sessionId);
}

} // namespace quorvel
