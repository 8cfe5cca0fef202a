#pragma once

// Typed prompts on their way to a computer's service, and the agent prompts open there.
//
// OutgoingPrompt, Outbox and OpenPrompts are plain values that a link keeps in its observable
// properties. OutboxSender carries the outbox from the moment a prompt is typed until the service
// confirms it: it decides when to send, watches the prompt in flight and drops confirmed prompts
// a little later. It reaches the link only through the hooks it is given, so it holds no
// pointer to the link and does nothing once the link (its parent) is gone.

#include "Link/LinkClock.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/Prompt.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct OutgoingPrompt {
    struct State {
        enum class Kind { failed, waiting, sending, sent };
        Kind kind = Kind::waiting;
        // Why the prompt was not sent; only meaningful when failed.
        QString reason;

        static State failed(QString reason) { return {Kind::failed, std::move(reason)}; }
        static State waiting() { return {Kind::waiting, {}}; }
        static State sending() { return {Kind::sending, {}}; }
        static State sent() { return {Kind::sent, {}}; }
        bool operator==(const State &) const = default;
    };

    QString id;
    QString sessionId;
    QString text;
    State state;
    // Listed among the pane's queued prompts. Only ever turns on: a prompt that is confirmed
    // quickly is never listed at all.
    bool isShown = false;

    // The status line under the prompt in its pane.
    QString caption(const QString &computerName, bool connected) const;

    bool operator==(const OutgoingPrompt &) const = default;
};

struct Outbox {
    // In the order they were queued. At most one is sending at any time.
    std::vector<OutgoingPrompt> prompts;

    std::optional<size_t> index(const QString &id) const;
    bool hasPending(const QString &sessionId) const;
    std::vector<OutgoingPrompt> shown(const QString &sessionId) const;
    std::vector<OutgoingPrompt> waiting() const;
    std::optional<OutgoingPrompt> sending() const;
    // The prompt to send now: nothing while one is in flight, else the first waiting one.
    std::optional<OutgoingPrompt> next() const;

    // Confirmed: a prompt nobody saw leaves at once, a listed one reads "Sent".
    void markSent(const QString &id);
    // Refused (false) for the prompt in flight and for an unknown id.
    bool remove(const QString &id);
    void retry(const QString &id);
    void fail(const QString &id, const QString &reason);
    void failAll(const QString &sessionId);
    void requeueSending();

    bool operator==(const Outbox &) const = default;
};

struct OpenPrompts {
    // The most prompts one session keeps open.
    static constexpr int kMaxPerSession = 50;

    // Sorted by since, then by promptId; no two entries share a promptId.
    std::vector<Prompt> all;

    void add(const Prompt &prompt);
    bool close(const QString &promptId);
    void removeAll(const QString &sessionId);
    // The session's oldest open prompt.
    std::optional<Prompt> prompt(const QString &sessionId) const;
    int count(const QString &sessionId) const;
    QHash<QString, Prompt::Kind> kindBySession() const;

    bool operator==(const OpenPrompts &) const = default;
};

class OutboxSender : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Hands one frame to the link's connection at once. True only when a connected
        // connection took it; false when there is none or it is not connected (then the frame
        // is dropped). The answer must be known when the call returns, so ask the connection
        // itself (its state can be ahead of the link's copy) and write now, not from a later
        // task: without acknowledgement a prompt counts as delivered on a true answer.
        std::function<bool(const ClientFrame &)> send;
        // The link is in the connected state and holds a connection.
        std::function<bool()> isConnected;
        // The service confirms each input with inputSent (read from its welcome).
        std::function<bool()> acknowledgesInput;
        // A demo link queues nothing. May be left empty.
        std::function<bool()> isDemo;
    };

    static constexpr std::chrono::milliseconds kShowAfter {1500};
    static constexpr std::chrono::milliseconds kResendAfter {15000};
    static constexpr std::chrono::milliseconds kDropSentAfter {2000};

    // The clock must outlive the sender; tests pass a ManualClock.
    OutboxSender(Hooks hooks, LinkClock *clock, QObject *parent = nullptr);

    const Outbox &outbox() const { return m_outbox; }

    // Queues a prompt and sends what may be sent now; the new prompt's id, or nothing on a
    // demo link.
    std::optional<QString> enqueue(const QString &sessionId, const QString &text);
    void flush();
    // The pane's removal of a queued prompt; refused for the prompt in flight.
    bool deleteQueued(const QString &id);
    // The pane's "Send again".
    void retryQueued(const QString &id);
    // Removes the prompt 2 s from now, unless it is in flight again by then.
    void dropSentSoon(const QString &id);

    // The service's answers and the connection's loss; each notifies outboxChanged.
    void markSent(const QString &id);
    void fail(const QString &id, const QString &reason);
    void failAll(const QString &sessionId);
    void requeueSending();

    // inputSent with an id: marks it, drops it soon and sends the next prompt.
    void acknowledge(const QString &id);
    // An error with ref "input" and an id: fails the prompt and sends the next one.
    void refuse(const QString &id, const QString &message);

signals:
    // Every change of the outbox, also when its contents end up equal.
    void outboxChanged();

private:
    bool connected() const;
    bool acknowledges() const;
    ClientFrame inputFrame(const OutgoingPrompt &prompt, bool withId) const;
    void watch(const QString &id);
    void changed();

    Hooks m_hooks;
    LinkClock *m_clock;
    Outbox m_outbox;
};

} // namespace quorvel
