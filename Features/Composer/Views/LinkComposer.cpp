/*
 * Answers a composer's questions about one session and carries out what it sends, using the link
 * for the session's state and the host for the rest. Both are held as QPointers and checked before
 * a call is made on them, so a destroyed link or host leads to a fallback answer or to nothing
 * being done. Session state is looked up by id on each call rather than cached. The two free
 * functions serve the same link: one finds or creates its drafts object, the other bundles the
 * callbacks that encode and upload attachments.
 */
#include "Features/Composer/Views/LinkComposer.h"

#include "Features/Plans/Model/MacPlans.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/Voice/Model/Dictation.h"
#include "Link/MacLink.h"
#include "UI/ImageEncoder.h"

#include <QCoroFuture>

namespace quorvel::views {

LinkComposerEnvironment::LinkComposerEnvironment(MacLink *link, QString sessionId, ComposerHost *host)
    : m_link(link), m_sessionId(std::move(sessionId)), m_host(host)
{
    Q_ASSERT(host);
}

// While the link exists but has not listed yet, a missing session is reported as not ended, so a
// composer opened early is not taken for a finished one. In that case only the id and the ended
// flag are filled in; the other fields keep their defaults.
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
    // The link is passed on as it is and becomes null once the link is gone, so a host has to
    // allow for that here and in the other calls that take it.
    return m_host && m_host->showsPlan(m_link, m_sessionId);
}

// Needs a link whose plans client offers the mode, a session the link knows, and an agent entry of
// the session's kind. The first entry of that kind decides, and one that says nothing about plans
// counts as no.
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

// The prompt is recognised from the text on the session's screen, so a session without a screen
// yet answers no. Other agents are ruled out before any lines are copied.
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
    Dictation *dictation = m_host ? m_host->dictation() : nullptr;
    // The host has one dictation for the application, so the session id tells whether it is this
    // composer that is listening.
    return dictation && dictation->sessionId() == m_sessionId;
}

bool LinkComposerEnvironment::wantsPlanMode(const QString &text) const
{
    return m_host && m_host->wantsPlanMode(text);
}

bool LinkComposerEnvironment::isDesignRequest(const QString &text) const
{
    return m_host && m_host->isDesignRequest(text);
}

QStringList LinkComposerEnvironment::canvasMarkIds() const
{
    QStringList ids;
    if (m_host)
        for (const CanvasAnnotate::Mark &m : m_host->canvasMarks(m_link, m_sessionId))
            ids << m.id;
    return ids;
}

bool LinkComposerEnvironment::isDesignSession() const
{
    return m_host && m_host->isDesignSession(m_link, m_sessionId);
}

std::vector<QueuedComment> LinkComposerEnvironment::queuedComments() const
{
    std::vector<QueuedComment> out;
    if (m_host)
        for (const QueuedShareComment &q : m_host->queuedShareComments(m_sessionId))
            out.push_back({q.thread.id, q.canvasFolder.has_value()});
    return out;
}

std::optional<QString> LinkComposerEnvironment::canvasTabName() const
{
    return m_host ? m_host->canvasTabName(m_link, m_sessionId) : std::nullopt;
}

std::optional<QString> LinkComposerEnvironment::localDaemonVersion() const
{
    return m_host ? m_host->localDaemonVersion() : std::nullopt;
}

void LinkComposerEnvironment::touchRecent()
{
    if (m_host)
        m_host->touchRecent(m_sessionId);
}

QString LinkComposerEnvironment::designBlock(bool startsNewCanvas, const QString &chipName)
{
    return m_host ? m_host->designBlock(m_link, m_sessionId, startsNewCanvas, chipName) : QString();
}

std::optional<QString> LinkComposerEnvironment::shareCommentsText(const QStringList &threadIds) const
{
    // With no threads to quote, the host is not asked at all.
    if (threadIds.isEmpty() || !m_host)
        return std::nullopt;
    return m_host->shareCommentsText(m_sessionId, threadIds);
}

bool LinkComposerEnvironment::sendPlanFeedback(const QString &feedback)
{
    return m_host && m_host->sendPlanFeedback(m_sessionId, feedback);
}

void LinkComposerEnvironment::enqueue(const QString &text)
{
    if (m_link)
        m_link->enqueue(m_sessionId, text);
}

// A QCoro task starts running when it is called, so the link is checked right away and a missing
// one gives false without suspending.
QCoro::Task<bool> LinkComposerEnvironment::enterPlanMode()
{
    QPointer<MacLink> link = m_link;
    if (!link)
        co_return false;
    co_return co_await link->enterPlanMode(m_sessionId);
}

// The ids are taken by value because the coroutine may outlive the caller's list. Without a host
// the block is an empty string.
QCoro::Task<QString> LinkComposerEnvironment::annotationsBlock(QStringList markIds)
{
    QPointer<ComposerHost> host = m_host;
    if (!host)
        co_return QString();
    co_return co_await host->annotationsBlock(m_link, m_sessionId, std::move(markIds));
}

void LinkComposerEnvironment::markAnnotationsSent(const QStringList &markIds)
{
    if (m_host)
        m_host->markAnnotationsSent(m_link, m_sessionId, markIds);
}

void LinkComposerEnvironment::takeComments(const QStringList &threadIds)
{
    if (m_host)
        m_host->takeComments(m_sessionId, threadIds);
}

void LinkComposerEnvironment::sendKey(KeyName key)
{
    // Straight to the connection, not through the outbox; dropped while not connected.
    if (m_link && m_link->connection())
        m_link->pressKey(m_sessionId, key);
}

// Keeps one drafts object per link: the first call creates it as a child of the link, and later
// calls find it again by its object name. The link owns it and deletes it with itself, so callers
// must not. A null link gives null.
SessionDrafts *sessionDrafts(MacLink *link)
{
    if (!link)
        return nullptr;
    static const QString name = QStringLiteral("quorvel.sessionDrafts");
    if (auto *drafts = link->findChild<SessionDrafts *>(name, Qt::FindDirectChildrenOnly))
        return drafts;
    auto *drafts = new SessionDrafts(link);
    // Without this name the lookup above would miss the object and each call would create another.
    drafts->setObjectName(name);
    return drafts;
}

// The callbacks hold the link weakly, so they can be kept after it is gone: uploads then fail with
// a message and the computer's name is empty.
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
        // Captures belong to the closure and not to the coroutine's frame, so the body reads them
        // only before it suspends here; afterwards it uses just the result. The session id goes
        // second, ahead of the name. The result's text serves both outcomes, as the saved value or
        // as the reason for the failure.
        const MacLink::UploadResult r = co_await l->upload(id, sessionId, name, mime, data);
        co_return r.kind == MacLink::UploadResult::Kind::saved ? UploadOutcome::saved(r.text) : UploadOutcome::failed(r.text);
    };
    // An empty function counts as not local instead of throwing when called.
    u.sessionIsLocal = [sessionIsLocal] { return sessionIsLocal && sessionIsLocal(); };
    // Read from the link at each call, so a changed name shows up without building the uplink
    // again.
    u.computerName = [l] { return l ? l->daemon().name : QString(); };
    u.now = [] { return QDateTime::currentDateTimeUtc(); };
    return u;
}

} // namespace quorvel::views
