#include "Features/Plans/Model/MacPlans.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

namespace quorvel {

MacPlans::MacPlans(QObject *parent) : QObject(parent) {}

MacPlans *MacPlans::demo(const std::vector<PlanFile> &files, QObject *parent)
{
    auto *client = new MacPlans(parent);
    client->m_demo = true;
    client->m_offered = true;
    for (const auto &f : files)
        client->m_files[f.sessionId] = f;
    return client;
}

void MacPlans::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacPlans::isOfferedChanged);
    if (!offered || m_demo)
        return;
    for (const auto &entry : m_followers)
        send(ClientFrame::PlanSubscribe {.sessionId = entry.first});
}

void MacPlans::follow(const QString &sessionId)
{
    if (++m_followers[sessionId] == 1 && m_offered && isConnected() && !m_demo)
        send(ClientFrame::PlanSubscribe {.sessionId = sessionId});
}

void MacPlans::unfollow(const QString &sessionId)
{
    const auto it = m_followers.find(sessionId);
    if (it == m_followers.end())
        return;
    if (it->second < 2) {
        m_followers.erase(it);
        if (m_offered && isConnected() && !m_demo)
            send(ClientFrame::PlanUnsubscribe {.sessionId = sessionId});
    } else {
        --it->second;
    }
}

bool MacPlans::removeRefusal(const QString &sessionId)
{
    const bool removed = m_refusals.erase(sessionId) > 0;
    touch(this, &MacPlans::refusalsChanged);
    return removed;
}

void MacPlans::write(const QString &text, const QString &sessionId)
{
    const auto it = m_files.find(sessionId);
    if (it == m_files.end())
        return;
    it->second.text = text;
    it->second.by = PlanFile::Author::user;
    touch(this, &MacPlans::filesChanged);
    // A plan cut to the limit would lose its end on disk: it is not sent at all, and says so.
    if (characterCount(text) > maxWriteCharacters) {
        m_refusals[sessionId] = QString::fromUtf8(kTooLong);
        touch(this, &MacPlans::refusalsChanged);
        return;
    }
    removeRefusal(sessionId);
    if (m_demo)
        return;
    const QString id = QStringLiteral("plan_") + QString::number(++m_writes);
    m_writing[id] = sessionId;
    send(ClientFrame::PlanWrite {.sessionId = sessionId, .text = text, .id = id});
}

void MacPlans::received(const PlanFile &file)
{
    // Only this client's own write coming back keeps what was typed since; an edit from
    // another device (no id, or an id that is not ours) is taken in like the agent's.
    const bool ours = file.id && m_writing.erase(*file.id) > 0;
    const auto it = m_files.find(file.sessionId);
    // Plans are kept for the sessions followed here (and stay once read), not for any session
    // the service names.
    if (!ours && it == m_files.end() && !m_followers.count(file.sessionId))
        return;
    if (ours && file.by == PlanFile::Author::user && it != m_files.end() && it->second.by == PlanFile::Author::user) {
        PlanFile kept = file;
        kept.text = it->second.text;
        it->second = kept;
        touch(this, &MacPlans::filesChanged);
        return;
    }
    m_files[file.sessionId] = file;
    touch(this, &MacPlans::filesChanged);
    removeRefusal(file.sessionId);
}

bool MacPlans::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref || !ref->startsWith(QLatin1StringView("plan.")))
        return false;
    if (*ref != QLatin1StringView("plan.write") || !id)
        return true;
    const auto it = m_writing.find(*id);
    if (it == m_writing.end())
        return true;
    m_refusals[it->second] = message;
    m_writing.erase(it);
    touch(this, &MacPlans::refusalsChanged);
    return true;
}

void MacPlans::forget(const QString &sessionId)
{
    m_files.erase(sessionId);
    touch(this, &MacPlans::filesChanged);
    removeRefusal(sessionId);
}

// ---- as its link's client -------------------------------------------------------------------

void MacPlans::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
}

bool MacPlans::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Plan>()) {
        received(f->plan);
        return true;
    }
    return false;
}

void MacPlans::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.plans));
}

void MacPlans::sessionGone(const QString &sessionId)
{
    forget(sessionId);
}

void MacPlans::connectionLost()
{
    // Plan writes wait for no answer: a refusal that never comes leaves nothing waiting.
}

} // namespace quorvel
