#include "Features/Plans/Model/MacPlans.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

namespace quorvel {

// Plan writes wait for no answer, so there is no time-out to keep.
MacPlans::MacPlans(QObject *parent) : LinkClient(QStringLiteral("plan_"), std::chrono::milliseconds::zero(), parent) {}

void MacPlans::setOffered(bool offered)
{
    writeOffered(offered);
    if (!offered)
        return;
    for (const auto &entry : m_followers)
        send(ClientFrame::PlanSubscribe {.sessionId = entry.first});
}

void MacPlans::follow(const QString &sessionId)
{
    if (++m_followers[sessionId] == 1 && isOffered() && isConnected())
        send(ClientFrame::PlanSubscribe {.sessionId = sessionId});
}

void MacPlans::unfollow(const QString &sessionId)
{
    const auto it = m_followers.find(sessionId);
    if (it == m_followers.end())
        return;
    if (it->second < 2) {
        m_followers.erase(it);
        if (isOffered() && isConnected())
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
    // A plan kept cut short holds only its beginning: an edit of it, written back, would lose the
    // plan's end. The kept plan stays as it came, and so does the file.
    if (m_cut.count(sessionId) || LinkBudget::carriesCutMarker(text)) {
        m_refusals[sessionId] = QString::fromUtf8(kTooLongToEdit);
        touch(this, &MacPlans::refusalsChanged);
        return;
    }
    it->second.text = text;
    it->second.by = PlanFile::Author::user;
    hold(sessionId, LinkBudget::footprintOf(it->second));
    touch(this, &MacPlans::filesChanged);
    // A plan cut to the limit would lose its end on disk: it is not sent at all, and says so.
    if (characterCount(text) > maxWriteCharacters) {
        m_refusals[sessionId] = QString::fromUtf8(kTooLong);
        touch(this, &MacPlans::refusalsChanged);
        return;
    }
    removeRefusal(sessionId);
    const QString id = nextId();
    m_writing[id] = sessionId;
    send(ClientFrame::PlanWrite {.sessionId = sessionId, .text = text, .id = id});
}

void MacPlans::received(const PlanFile &given)
{
    PlanFile file = given;
    const qint64 length = given.text.size();
    const bool cut = LinkBudget::capText(file.text);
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
        hold(file.sessionId, LinkBudget::footprintOf(kept));
        touch(this, &MacPlans::filesChanged);
        return;
    }
    if (cut)
        m_cut[file.sessionId] = length;
    else
        m_cut.erase(file.sessionId);
    m_files[file.sessionId] = file;
    hold(file.sessionId, LinkBudget::footprintOf(file));
    touch(this, &MacPlans::filesChanged);
    removeRefusal(file.sessionId);
}

std::optional<qint64> MacPlans::cutLength(const QString &sessionId) const
{
    const auto it = m_cut.find(sessionId);
    return it == m_cut.end() ? std::nullopt : std::optional(it->second);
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
    dropFile(sessionId);
    touch(this, &MacPlans::filesChanged);
    removeRefusal(sessionId);
}

bool MacPlans::dropFile(const QString &sessionId)
{
    const bool had = m_files.erase(sessionId) > 0;
    m_cut.erase(sessionId);
    hold(sessionId, 0);
    return had;
}

// ---- as its link's client -------------------------------------------------------------------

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

void MacPlans::dropConnectionState()
{
    // Plan writes wait for no answer: a refusal that never comes leaves nothing waiting.
}

// A followed session's plan is on screen; one read earlier comes again when it is followed.
bool MacPlans::dropHeld(const QString &sessionId)
{
    if (m_followers.count(sessionId) || !dropFile(sessionId))
        return false;
    touch(this, &MacPlans::filesChanged);
    return true;
}

} // namespace quorvel
