#pragma once

// The typed command-center thread of one computer: the thread its service keeps with an agent
// of its own, the person's typed words on their way to it, the busy flag and the last refusal.

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class MacCommandCenterThread : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered WRITE setOffered NOTIFY isOfferedChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setBusy NOTIFY isBusyChanged)

public:
    // The most entries of the thread kept here, the newest.
    static constexpr size_t kMaxEntries = 2000;

    // Typed words queued or sent and not yet recorded as an entry.
    using Say = CommandCenterSays::Say;
    // The canned answer of a demo thread, made for the moment it is given.
    using DemoReply = std::function<CommandCenterEntry(const QDateTime &at)>;

    static constexpr qsizetype maxSayCharacters = CommandCenterSays::kMaxCharacters;
    static constexpr std::chrono::milliseconds defaultDemoReplyDelay {1400};

    explicit MacCommandCenterThread(QObject *parent = nullptr);
    // Offered, dated today, holding the entries, answered by "claude"; typed words get the
    // demo reply after the delay and nothing is sent.
    static MacCommandCenterThread *demo(std::vector<CommandCenterEntry> entries, const QString &macId, DemoReply reply,
        std::chrono::milliseconds replyDelay = defaultDemoReplyDelay, QObject *parent = nullptr);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> macId = [] { return QString(); };
    std::function<void()> onChanged;

    bool isOffered() const { return m_offered; }
    // Every welcome: offered asks for the thread; not offered clears it.
    void setOffered(bool offered);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isDemo() const { return m_demo; }

    const std::optional<QString> &date() const { return m_date; }
    const std::vector<CommandCenterEntry> &entries() const { return m_entries; }
    const std::optional<AgentKind> &agent() const { return m_agent; }
    const std::vector<Say> &says() const { return m_says.waiting; }
    // The entries' lines, then the waiting words as pending lines.
    std::vector<CommandCenterLine> lines() const { return CommandCenterLines::lines(m_entries, m_says.waiting, macId()); }
    const std::optional<QString> &problem() const { return m_problem; }

    // Queues typed words; answers the id when they were taken.
    std::optional<QString> say(const QString &words, const QString &id, const QDateTime &at = QDateTime::currentDateTimeUtc());
    void setAgent(const AgentKind &agent);

    void received(const CommandCenterThread &thread);
    void received(const CommandCenterEntry &entry);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;

    // Trimmed, at most maxSayCharacters characters.
    static QString cleanText(const QString &words);

signals:
    void isOfferedChanged();
    void isBusyChanged();
    void dateChanged();
    void entriesChanged();
    void agentChanged();
    void saysChanged();
    void problemChanged();

private:
    void changed();
    void removeSay(const QString &id);

    bool m_offered = false;
    std::optional<QString> m_date;
    std::vector<CommandCenterEntry> m_entries;
    bool m_busy = false;
    std::optional<AgentKind> m_agent;
    CommandCenterSays m_says;
    std::optional<QString> m_problem;
    bool m_demo = false;
    DemoReply m_demoReply;
    std::chrono::milliseconds m_demoDelay = defaultDemoReplyDelay;
};

} // namespace quorvel
