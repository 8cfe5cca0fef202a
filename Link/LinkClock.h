#pragma once

// The time source of a link's waits (watchdogs, delayed removals, time-outs, polling), so that
// tests can drive them by hand instead of sleeping.
//
//  - LinkClock::system(): CLOCK_BOOTTIME, which keeps counting while the computer sleeps, with
//    timers on a timerfd of that clock. Qt's timers and the steady clock stop during a
//    suspend, so a 30-second wait begun before a night's sleep would still have most of its
//    30 seconds to go in the morning.
//  - ManualClock: time stands still until advance() moves it.
//
// On both, timers that fall due run in the order of their due time (then of their
// scheduling), and a timer whose context object is gone by its due time does nothing, which
// is how a task that holds its owner weakly behaves.

#include <QObject>
#include <QPointer>

#include <time.h>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

class QSocketNotifier;

namespace quorvel {

class LinkClock {
public:
    using Duration = std::chrono::milliseconds;

    virtual ~LinkClock() = default;
    // Monotonic time since an arbitrary start.
    virtual Duration now() const = 0;
    // Runs fn once, on the main thread, delay from now, unless context is gone by then.
    virtual void singleShot(Duration delay, QObject *context, std::function<void()> fn) = 0;

    static LinkClock *system();
};

// Timers waiting for their time, earliest first; equal times keep the order of scheduling.
class LinkTimerQueue {
public:
    using Time = std::chrono::nanoseconds;
    struct Timer {
        Time due;
        quint64 sequence = 0;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    // Answers the timer's sequence number.
    quint64 add(Time due, QObject *context, std::function<void()> fn)
    {
        const quint64 sequence = m_sequence++;
        m_timers.emplace(std::pair(due, sequence), Timer {due, sequence, QPointer<QObject>(context), std::move(fn)});
        return sequence;
    }

    // Takes out the earliest timer due by `limit` that was scheduled before `before`.
    std::optional<Timer> takeDue(Time limit, quint64 before = std::numeric_limits<quint64>::max())
    {
        for (auto it = m_timers.begin(); it != m_timers.end() && it->first.first <= limit; ++it) {
            if (it->second.sequence >= before)
                continue;
            Timer timer = std::move(it->second);
            m_timers.erase(it);
            return timer;
        }
        return std::nullopt;
    }

    std::optional<Time> nextDue() const
    {
        return m_timers.empty() ? std::nullopt : std::optional<Time>(m_timers.begin()->first.first);
    }
    quint64 nextSequence() const { return m_sequence; }

    // Timers not yet run whose context still exists.
    int pending() const
    {
        int n = 0;
        for (const auto &entry : m_timers)
            if (entry.second.context)
                ++n;
        return n;
    }

private:
    std::map<std::pair<Time, quint64>, Timer> m_timers;
    quint64 m_sequence = 0;
};

class SystemLinkClock final : public LinkClock {
public:
    // The clock the link measures by: it runs on through suspend.
    static constexpr clockid_t clockId = CLOCK_BOOTTIME;

    SystemLinkClock();
    ~SystemLinkClock() override;
    SystemLinkClock(const SystemLinkClock &) = delete;
    SystemLinkClock &operator=(const SystemLinkClock &) = delete;

    Duration now() const override;
    void singleShot(Duration delay, QObject *context, std::function<void()> fn) override;

    // Timers not yet run whose context still exists.
    int pending() const { return m_timers.pending(); }

private:
    static LinkTimerQueue::Time read();
    bool watch();
    void arm();
    void fire();

    int m_fd = -1;
    QPointer<QSocketNotifier> m_notifier;
    LinkTimerQueue m_timers;
};

inline LinkClock *LinkClock::system()
{
    static SystemLinkClock clock;
    return &clock;
}

class ManualClock final : public LinkClock {
public:
    Duration now() const override { return m_now; }

    void singleShot(Duration delay, QObject *context, std::function<void()> fn) override
    {
        m_timers.add(m_now + std::max(delay, Duration::zero()), context, std::move(fn));
    }

    // Moves time forward by step, running every timer that falls due on the way, also those
    // scheduled by the timers themselves.
    void advance(Duration step)
    {
        const Duration target = m_now + step;
        while (auto timer = m_timers.takeDue(target)) {
            m_now = std::chrono::duration_cast<Duration>(timer->due);
            if (timer->context)
                timer->fn();
        }
        m_now = target;
    }

    // Timers not yet due whose context still exists.
    int pending() const { return m_timers.pending(); }

private:
    Duration m_now {0};
    LinkTimerQueue m_timers;
};

} // namespace quorvel
