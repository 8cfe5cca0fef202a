#include "Features/Composer/Views/LinkComposer.h"

#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Protocol/Characters.h"
#include "Link/MacLink.h"
#include "UI/ImageEncoder.h"

#include <QCoroFuture>

namespace quorvel::views {

LinkComposerEnvironment::LinkComposerEnvironment(MacLink *link, QString sessionId, ComposerHooks hooks)
    : m_link(link), m_sessionId(std::move(sessionId)), m_hooks(std::move(hooks))
{
}

ComposerSession LinkComposerEnvironment::session() const
{
    ComposerSession out;
    out.id = m_sessionId;
    const std::optional<Session> s = m_link ? m_link->session(m_sessionId) : std::nullopt;
    if (!s) {
        // A session the link no longer lists has ended for its composer.
        out.ended = !m_link || m_link->hasListed();
        return out;
    }
    out.agent = s->agent.rawValue;
    out.displayName = s->title.value_or(s->name);
    out.ended = s->status == SessionStatus::gone;
    out.working = s->status == SessionStatus::working;
    out.hasBackgroundWork = s->hasBackgroundWork();
    out.planning = s->plan && s->plan->planning;
    return out;
}

bool LinkComposerEnvironment::connected() const
{
    return m_link && m_link->isConnected();
}

bool LinkComposerEnvironment::showsPlan() const
{
    return m_hooks.showsPlan && m_hooks.showsPlan();
}

bool LinkComposerEnvironment::planModeOffered() const
{
    if (!m_link || !m_link->client<MacPlans>() || !m_link->client<MacPlans>()->isOffered())
        return false;
    const std::optional<Session> s = m_link->session(m_sessionId);
    if (!s)
        return false;
    for (const AgentInfo &a : m_link->agents().agents)
        if (a.kind == s->agent)
            return a.plans.value_or(false);
    return false;
}

bool LinkComposerEnvironment::showsTrustPrompt() const
{
    if (!m_link)
        return false;
    const std::optional<Session> s = m_link->session(m_sessionId);
    if (!s || s->agent.rawValue != QLatin1String("claude"))
        return false;
    const auto it = m_link->screens().find(m_sessionId);
    if (it == m_link->screens().end())
        return false;
    QStringList lines;
    for (const QString &l : it->second.lines)
        lines << l;
    return ClaudeStartup::isTrustPrompt(lines);
}

bool LinkComposerEnvironment::isListening() const
{
    if (m_hooks.dictation)
        return m_hooks.dictation->sessionId() == m_sessionId;
    return m_hooks.isListening && m_hooks.isListening();
}

bool LinkComposerEnvironment::wantsPlanMode(const QString &text) const
{
    return m_hooks.wantsPlanMode && m_hooks.wantsPlanMode(text);
}

bool LinkComposerEnvironment::isDesignRequest(const QString &text) const
{
    return m_hooks.isDesignRequest && m_hooks.isDesignRequest(text);
}

QStringList LinkComposerEnvironment::canvasMarkIds() const
{
    return m_hooks.canvasMarkIds ? m_hooks.canvasMarkIds() : QStringList {};
}

bool LinkComposerEnvironment::isDesignSession() const
{
    return m_hooks.isDesignSession && m_hooks.isDesignSession();
}

std::vector<QueuedComment> LinkComposerEnvironment::queuedComments() const
{
    return m_hooks.queuedComments ? m_hooks.queuedComments() : std::vector<QueuedComment> {};
}

std::optional<QString> LinkComposerEnvironment::canvasTabName() const
{
    return m_hooks.canvasTabName ? m_hooks.canvasTabName() : std::nullopt;
}

std::optional<QString> LinkComposerEnvironment::localDaemonVersion() const
{
    return m_hooks.localDaemonVersion ? m_hooks.localDaemonVersion() : std::nullopt;
}

void LinkComposerEnvironment::touchRecent()
{
    if (m_hooks.touchRecent)
        m_hooks.touchRecent();
}

QString LinkComposerEnvironment::designBlock(bool startsNewCanvas, const QString &chipName)
{
    return m_hooks.designBlock ? m_hooks.designBlock(startsNewCanvas, chipName) : QString();
}

std::optional<QString> LinkComposerEnvironment::shareCommentsText(const QStringList &threadIds) const
{
    if (threadIds.isEmpty() || !m_hooks.shareCommentsText)
        return std::nullopt;
    return m_hooks.shareCommentsText(threadIds);
}

bool LinkComposerEnvironment::sendPlanFeedback(const QString &feedback)
{
    if (m_hooks.sendPlanFeedback)
        return m_hooks.sendPlanFeedback(feedback);
    if (!m_link)
        return false;
    for (const Prompt &p : m_link->prompts().all) {
        if (p.sessionId != m_sessionId || p.kind != Prompt::Kind::plan)
            continue;
        m_link->answer(p, false, std::nullopt, firstCharacters(feedback.trimmed(), PromptAssembly::kPlanFeedbackLimit));
        return true;
    }
    return false;
}

void LinkComposerEnvironment::enqueue(const QString &text)
{
    if (m_link)
        m_link->enqueue(m_sessionId, text);
}

QCoro::Task<bool> LinkComposerEnvironment::enterPlanMode()
{
    QPointer<MacLink> link = m_link;
    if (!link)
        co_return false;
    co_return co_await link->enterPlanMode(m_sessionId);
}

QCoro::Task<QString> LinkComposerEnvironment::annotationsBlock(QStringList markIds)
{
    if (!m_hooks.annotationsBlock)
        co_return QString();
    co_return co_await m_hooks.annotationsBlock(std::move(markIds));
}

void LinkComposerEnvironment::markAnnotationsSent(const QStringList &markIds)
{
    if (m_hooks.markAnnotationsSent)
        m_hooks.markAnnotationsSent(markIds);
}

void LinkComposerEnvironment::takeComments(const QStringList &threadIds)
{
    if (m_hooks.takeComments)
        m_hooks.takeComments(threadIds);
}

void LinkComposerEnvironment::sendKey(KeyName key)
{
    // Straight to the connection, not through the outbox; dropped while not connected.
    if (m_link && m_link->connection())
        m_link->send(ClientFrame::Key {m_sessionId, key});
}

SessionDrafts *sessionDrafts(MacLink *link)
{
    if (!link)
        return nullptr;
    static const QString name = QStringLiteral("quorvel.sessionDrafts");
    if (auto *drafts = link->findChild<SessionDrafts *>(name, Qt::FindDirectChildrenOnly))
        return drafts;
    auto *drafts = new SessionDrafts(link);
    drafts->setObjectName(name);
    return drafts;
}

AttachmentUplink linkUplink(MacLink *link, QString sessionId, std::function<bool()> sessionIsLocal)
{
    QPointer<MacLink> l = link;
    AttachmentUplink u;
    u.encode = [](QByteArray data, QString name) -> QCoro::Task<std::optional<EncodedImage>> {
        const auto e = co_await ui::ImageEncoder::encode(data, name);
        if (!e)
            co_return std::nullopt;
        co_return EncodedImage {e->data, e->mime, e->name};
    };
    u.upload = [l, sessionId](QString id, QString name, QString mime, QByteArray data) -> QCoro::Task<UploadOutcome> {
        if (!l)
            co_return UploadOutcome::failed(QStringLiteral("Not connected."));
        const MacLink::UploadResult r = co_await l->upload(id, sessionId, name, mime, data);
        co_return r.kind == MacLink::UploadResult::Kind::saved ? UploadOutcome::saved(r.text) : UploadOutcome::failed(r.text);
    };
    u.sessionIsLocal = [sessionIsLocal] { return sessionIsLocal && sessionIsLocal(); };
    u.computerName = [l] { return l ? l->daemon().name : QString(); };
    u.now = [] { return QDateTime::currentDateTimeUtc(); };
    return u;
}

} // namespace quorvel::views
