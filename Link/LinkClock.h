#pragma once

// The time source of a link's waits (watchdogs, delayed removals, time-outs, polling), so that
// tests can drive them by hand instead of sleeping.
//
//  - LinkClock::system(): the steady clock and Qt's single-shot timers.
//  - ManualClock: time stands still until advance() moves it; timers that fall due run in the
//    order of their due time (then of their scheduling), each seeing now() at its due time.
//
// A timer whose context object is gone by its due time does nothing, which is how a task that
// holds its owner weakly behaves.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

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

class SystemLinkClock final : public LinkClock {
public:
    Duration now() const override
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
    void singleShot(Duration delay, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(delay, context, std::move(fn));
    }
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
        m_timers.push_back({m_now + std::max(delay, Duration::zero()), m_sequence++, QPointer<QObject>(context), std::move(fn)});
    }

    // Moves time forward by step, running every timer that falls due on the way, also those
    // scheduled by the timers themselves.
    void advance(Duration step)
    {
        const Duration target = m_now + step;
        for (;;) {
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->due <= target && (due == m_timers.end() || it->due < due->due || (it->due == due->due && it->sequence < due->sequence)))
                    due = it;
            if (due == m_timers.end())
                break;
            Timer timer = std::move(*due);
            m_timers.erase(due);
            m_now = timer.due;
            if (timer.context)
                timer.fn();
        }
        m_now = target;
    }

    // Timers not yet due whose context still exists.
    int pending() const
    {
        int n = 0;
        for (const auto &t : m_timers)
            if (t.context)
                ++n;
        return n;
    }

private:
    struct Timer {
        Duration due;
        quint64 sequence;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    Duration m_now {0};
    quint64 m_sequence = 0;
    std::vector<Timer> m_timers;
};

} // namespace quorvel
