#include "Features/CommandCenter/Model/MacCommandCenterThread.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

#include <QSet>

#include <algorithm>

namespace quorvel {

// Its words are answered by entries in the thread, whenever they come: nothing waits by id.
MacCommandCenterThread::MacCommandCenterThread(QObject *parent) : LinkClient(QString(), std::chrono::milliseconds::zero(), parent)
{
    trimsHeldWith([this](const QString &, qint64 share) { return trimHeld(share); });
}

void MacCommandCenterThread::changed()
{
    if (onChanged)
        onChanged();
}

void MacCommandCenterThread::setBusy(bool busy)
{
    setIfChanged(m_busy, busy, this, &MacCommandCenterThread::isBusyChanged);
}

void MacCommandCenterThread::setOffered(bool offered)
{
    writeOffered(offered);
    if (offered) {
        send(ClientFrame::CommandCenterThread {});
        return;
    }
    setIfChanged(m_date, std::optional<QString>(), this, &MacCommandCenterThread::dateChanged);
    if (!m_entries.empty()) {
        for (const CommandCenterEntry &e : m_entries)
            hold(e.id, 0);
        m_entries.clear();
        emit entriesChanged();
    }
    setBusy(false);
    setIfChanged(m_agent, std::optional<AgentKind>(), this, &MacCommandCenterThread::agentChanged);
    if (!m_says.waiting.empty()) {
        m_says.waiting.clear();
        emit saysChanged();
    }
    changed();
}

QString MacCommandCenterThread::cleanText(const QString &words)
{
    return CommandCenterSays::cleanText(words).value_or(QString());
}

std::optional<QString> MacCommandCenterThread::say(const QString &words, const QString &id, const QDateTime &at)
{
    if (!isOffered())
        return std::nullopt;
    const QString text = cleanText(words);
    if (text.isEmpty())
        return std::nullopt;
    if (m_says.contains(id))
        return std::nullopt;
    m_says.waiting.push_back(Say {id, text, at});
    emit saysChanged();
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    if (isConnected())
        send(ClientFrame::CommandCenterSay {.id = id, .text = text});
    return id;
}

void MacCommandCenterThread::setAgent(const AgentKind &agent)
{
    if (!isOffered() || m_agent == agent)
        return;
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    setIfChanged(m_agent, std::optional<AgentKind>(agent), this, &MacCommandCenterThread::agentChanged);
    send(ClientFrame::CommandCenterAgent {.agent = agent});
}

void MacCommandCenterThread::removeSay(const QString &id)
{
    if (!m_says.contains(id))
        return;
    m_says.remove(id);
    emit saysChanged();
}

void MacCommandCenterThread::received(const CommandCenterThread &thread)
{
    setIfChanged(m_date, std::optional<QString>(thread.date), this, &MacCommandCenterThread::dateChanged);
    std::vector<CommandCenterEntry> entries = thread.entries;
    if (entries.size() > kMaxEntries)
        entries.erase(entries.begin(), entries.end() - qsizetype(kMaxEntries));
    for (CommandCenterEntry &e : entries)
        capEntry(e);
    for (const CommandCenterEntry &e : m_entries)
        hold(e.id, 0);
    for (const CommandCenterEntry &e : entries)
        hold(e.id, quorvel::heldBytes(e));
    setIfChanged(m_entries, std::move(entries), this, &MacCommandCenterThread::entriesChanged);
    setBusy(thread.busy);
    setIfChanged(m_agent, thread.agent, this, &MacCommandCenterThread::agentChanged);
    // Words the service has not recorded go out again, in queue order.
    const std::vector<Say> unanswered = m_says.unanswered(thread.entries);
    for (const auto &s : unanswered)
        send(ClientFrame::CommandCenterSay {.id = s.id, .text = s.text});
    if (unanswered.size() != m_says.waiting.size()) {
        m_says.waiting = unanswered;
        emit saysChanged();
    }
    changed();
}

void MacCommandCenterThread::received(const CommandCenterEntry &given)
{
    CommandCenterEntry entry = given;
    capEntry(entry);
    hold(entry.id, quorvel::heldBytes(entry));
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const CommandCenterEntry &e) { return e.id == entry.id; });
    if (it != m_entries.end()) {
        *it = entry;
    } else {
        m_entries.push_back(entry);
        // The newest entries are kept; the thread's start is the service's to keep.
        if (m_entries.size() > kMaxEntries) {
            const auto end = m_entries.end() - qsizetype(kMaxEntries);
            for (auto e = m_entries.begin(); e != end; ++e)
                hold(e->id, 0);
            m_entries.erase(m_entries.begin(), end);
        }
    }
    emit entriesChanged();
    removeSay(entry.id);
    changed();
}

bool MacCommandCenterThread::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    if (*ref == QLatin1StringView("talk.say")) {
        if (id)
            removeSay(*id);
    } else if (*ref != QLatin1StringView("talk.agent") && *ref != QLatin1StringView("talk.thread")) {
        return false;
    }
    setIfChanged(m_problem, std::optional<QString>(message), this, &MacCommandCenterThread::problemChanged);
    return true;
}

// ---- as its link's client -------------------------------------------------------------------

bool MacCommandCenterThread::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::CommandCenterThread>()) {
        received(f->thread);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::CommandCenterEntry>()) {
        received(f->entry);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::CommandCenterBusy>()) {
        setBusy(f->busy);
        return true;
    }
    return false;
}

void MacCommandCenterThread::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.talk));
}

void MacCommandCenterThread::sessionGone(const QString &sessionId) {}

void MacCommandCenterThread::dropConnectionState()
{
    if (isBusy())
        setBusy(false);
}

void MacCommandCenterThread::capEntry(CommandCenterEntry &entry)
{
    LinkBudget::capText(entry.text);
    LinkBudget::capText(entry.title, LinkBudget::kMaxLineChars);
}

// The thread's page shows its newest entries; older ones are the service's to keep, and come
// again with the next thread the page asks for.
bool MacCommandCenterThread::dropHeld(const QString &id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const CommandCenterEntry &e) { return e.id == id; });
    if (it == m_entries.end()) {
        hold(id, 0);
        return false;
    }
    if (m_entries.end() - it <= qsizetype(kShownEntries))
        return false;
    m_entries.erase(it);
    hold(id, 0);
    emit entriesChanged();
    changed();
    return true;
}

// Its entries are its keys, each with its share: the newest stays, and the older ones up to the
// first that takes more than a share, so what is kept is the thread's end without a gap.
bool MacCommandCenterThread::trimHeld(qint64 share)
{
    if (m_entries.size() < 2)
        return false;
    auto from = m_entries.end() - 1;
    while (from != m_entries.begin() && heldFor((from - 1)->id) <= share)
        --from;
    if (from == m_entries.begin())
        return false;
    for (auto e = m_entries.begin(); e != from; ++e)
        hold(e->id, 0);
    m_entries.erase(m_entries.begin(), from);
    emit entriesChanged();
    changed();
    return true;
}

} // namespace quorvel
