#include "Features/Plans/Model/MacPlans.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

namespace quorvel {

qint64 heapBytes(const KeptPlan &plan)
{
    return heapBytes(static_cast<const PlanFile &>(plan));
}

// Plan writes wait for no answer, so there is no time-out to keep.
MacPlans::MacPlans(QObject *parent) : LinkClient(QStringLiteral("plan_"), std::chrono::milliseconds::zero(), parent)
{
    keepsIn(m_files);
}

// A followed session's plan is on screen; one read earlier comes again when it is followed.
HeldStore<QString, KeptPlan>::Rules MacPlans::fileRules()
{
    return {
        .name = QStringLiteral("plans"),
        .cap = [](KeptPlan &plan) {
            const qint64 length = plan.text.size();
            if (held::cap(plan.text))
                plan.cutFrom = length;
        },
        .shows = [this](const QString &sessionId) { return m_followers.count(sessionId) > 0; },
        .gaveBack = [this](const QString &) { touch(this, &MacPlans::filesChanged); },
    };
}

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
    const KeptPlan *kept = m_files.find(sessionId);
    if (!kept)
        return;
    // A plan kept cut short holds only its beginning: an edit of it, written back, would lose the
    // plan's end. The kept plan stays as it came, and so does the file.
    if (kept->cutFrom || LinkBudget::carriesCutMarker(text)) {
        m_refusals[sessionId] = QString::fromUtf8(kTooLongToEdit);
        touch(this, &MacPlans::refusalsChanged);
        return;
    }
    m_files.changeAsWritten(sessionId, [&](KeptPlan &plan) {
        plan.text = text;
        plan.by = PlanFile::Author::user;
    });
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
    const PlanFile &file = given;
    // Only this client's own write coming back keeps what was typed since; an edit from
    // another device (no id, or an id that is not ours) is taken in like the agent's.
    const bool ours = file.id && m_writing.erase(*file.id) > 0;
    const KeptPlan *was = m_files.find(file.sessionId);
    // Plans are kept for the sessions followed here (and stay once read), not for any session
    // the service names.
    if (!ours && !was && !m_followers.count(file.sessionId))
        return;
    if (ours && file.by == PlanFile::Author::user && was && was->by == PlanFile::Author::user) {
        // What was typed since stays, as typed.
        m_files.changeAsWritten(file.sessionId, [&](KeptPlan &plan) {
            QString typed = std::move(plan.text);
            static_cast<PlanFile &>(plan) = file;
            plan.text = std::move(typed);
        });
        touch(this, &MacPlans::filesChanged);
        return;
    }
    m_files.put(file.sessionId, KeptPlan {file, std::nullopt});
    touch(this, &MacPlans::filesChanged);
    removeRefusal(file.sessionId);
}

std::optional<qint64> MacPlans::cutLength(const QString &sessionId) const
{
    const KeptPlan *plan = m_files.find(sessionId);
    return plan ? plan->cutFrom : std::nullopt;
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
    return m_files.erase(sessionId);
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

} // namespace quorvel
