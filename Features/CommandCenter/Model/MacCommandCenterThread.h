#pragma once

// The typed command-center thread of one computer: the thread its service keeps with an agent
// of its own, the person's typed words on their way to it, the busy flag and the last refusal.

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Link/HeldStore.h"
#include "Link/LinkClient.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// What an entry owns, field by field: the thread counts every entry it keeps on each change.
qint64 heapBytes(const CommandCenterEntry &entry);
template <>
inline constexpr bool held::kCountsFields<CommandCenterEntry> = true;

class MacCommandCenterThread : public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy WRITE setBusy NOTIFY isBusyChanged)

public:
    // The most entries of the thread kept here, the newest.
    static constexpr size_t kMaxEntries = 2000;
    // The newest entries, which its page shows: past the link's budget the thread keeps at most
    // these, within its share (the newest whatever it takes).
    static constexpr size_t kShownEntries = 20;

    // Typed words queued or sent and not yet recorded as an entry.
    using Say = CommandCenterSays::Say;

    static constexpr qsizetype maxSayCharacters = CommandCenterSays::kMaxCharacters;

    explicit MacCommandCenterThread(QObject *parent = nullptr);

    std::function<void()> onChanged;

    // Every welcome: offered asks for the thread; not offered clears it.
    void setOffered(bool offered);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    const std::optional<QString> &date() const { return m_date; }
    const std::vector<CommandCenterEntry> &entries() const;
    const std::optional<AgentKind> &agent() const { return m_agent; }
    const std::vector<Say> &says() const { return m_says.waiting; }
    // The entries' lines, then the waiting words as pending lines.
    std::vector<CommandCenterLine> lines() const { return CommandCenterLines::lines(entries(), m_says.waiting, macId()); }
    const std::optional<QString> &problem() const { return m_problem; }

    // Queues typed words; answers the id when they were taken.
    std::optional<QString> say(const QString &words, const QString &id, const QDateTime &at = QDateTime::currentDateTimeUtc());
    void setAgent(const AgentKind &agent);

    void received(const CommandCenterThread &thread);
    void received(const CommandCenterEntry &entry);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // The thread is the computer's, not a session's.
    void sessionGone(const QString &sessionId) override;

    // Trimmed, at most maxSayCharacters characters.
    static QString cleanText(const QString &words);

signals:
    void isBusyChanged();
    void dateChanged();
    void entriesChanged();
    void agentChanged();
    void saysChanged();
    void problemChanged();

protected:
    void dropConnectionState() override;

private:
    // The entries as kept: the newest kMaxEntries, each text within LinkBudget's caps.
    static void capEntries(std::vector<CommandCenterEntry> &entries);
    HeldStore<QString, std::vector<CommandCenterEntry>>::Rules threadRules();
    void changed();
    void removeSay(const QString &id);

    std::optional<QString> m_date;
    // The thread's entries, oldest first, under one key.
    HeldStore<QString, std::vector<CommandCenterEntry>> m_thread {sharedBudget(), threadRules()};
    bool m_busy = false;
    std::optional<AgentKind> m_agent;
    CommandCenterSays m_says;
    std::optional<QString> m_problem;
};

} // namespace quorvel
