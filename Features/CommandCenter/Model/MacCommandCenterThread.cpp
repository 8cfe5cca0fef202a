#include "Features/CommandCenter/Model/MacCommandCenterThread.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

#include <QDate>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace quorvel {

MacCommandCenterThread::MacCommandCenterThread(QObject *parent) : QObject(parent) {}

MacCommandCenterThread *MacCommandCenterThread::demo(std::vector<CommandCenterEntry> entries, const QString &macId,
    DemoReply reply, std::chrono::milliseconds replyDelay, QObject *parent)
{
    auto *thread = new MacCommandCenterThread(parent);
    thread->m_demo = true;
    thread->m_offered = true;
    thread->m_date = QDate::currentDate().toString(Qt::ISODate);
    thread->m_entries = std::move(entries);
    thread->m_agent = AgentKind::claude();
    thread->macId = [macId] { return macId; };
    thread->m_demoReply = std::move(reply);
    thread->m_demoDelay = replyDelay;
    return thread;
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
    setIfChanged(m_offered, offered, this, &MacCommandCenterThread::isOfferedChanged);
    if (offered) {
        if (!m_demo)
            send(ClientFrame::CommandCenterThread {});
        return;
    }
    setIfChanged(m_date, std::optional<QString>(), this, &MacCommandCenterThread::dateChanged);
    if (!m_entries.empty()) {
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
    if (!m_offered)
        return std::nullopt;
    const QString text = cleanText(words);
    if (text.isEmpty())
        return std::nullopt;
    if (m_says.contains(id))
        return std::nullopt;
    m_says.waiting.push_back(Say {id, text, at});
    emit saysChanged();
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    if (m_demo) {
        CommandCenterEntry mine;
        mine.id = id;
        mine.at = at;
        mine.kind = QStringLiteral("you");
        mine.text = text;
        received(mine);
        setBusy(true);
        QTimer::singleShot(m_demoDelay, this, [this] {
            if (m_demoReply)
                received(m_demoReply(QDateTime::currentDateTimeUtc()));
            setBusy(false);
        });
    } else if (isConnected()) {
        send(ClientFrame::CommandCenterSay {.id = id, .text = text});
    }
    return id;
}

void MacCommandCenterThread::setAgent(const AgentKind &agent)
{
    if (!m_offered || m_agent == agent)
        return;
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    setIfChanged(m_agent, std::optional<AgentKind>(agent), this, &MacCommandCenterThread::agentChanged);
    if (!m_demo)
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

void MacCommandCenterThread::received(const CommandCenterEntry &entry)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const CommandCenterEntry &e) { return e.id == entry.id; });
    if (it != m_entries.end()) {
        *it = entry;
    } else {
        m_entries.push_back(entry);
        // The newest entries are kept; the thread's start is the service's to keep.
        if (m_entries.size() > kMaxEntries)
            m_entries.erase(m_entries.begin(), m_entries.end() - qsizetype(kMaxEntries));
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

void MacCommandCenterThread::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    macId = [id = channel.computerId] { return id; };
}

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

void MacCommandCenterThread::sessionGone(const QString &sessionId)
{
    // The thread is the computer's, not a session's.
}

void MacCommandCenterThread::connectionLost()
{
    if (isBusy())
        setBusy(false);
}

} // namespace quorvel
