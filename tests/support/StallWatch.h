#pragma once
// Measures how long the main thread's event loop was kept from running: a probe thread posts
// a queued call to the application's thread every period and times how long it takes to run.
// The longest such wait is the longest stall while the watch ran.
// Each wait is also measured in the main thread's own CPU time: on a loaded machine a wait
// grows while the thread is merely not scheduled, but its CPU time grows only with work that
// kept the event loop from running, which is what a test of bounded cost bounds.

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

namespace test {

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Made on the thread it watches.
    explicit StallWatch(std::chrono::milliseconds period = std::chrono::milliseconds(10))
        : m_period(period)
    {
        if (::pthread_getcpuclockid(::pthread_self(), &m_watchedClock) != 0)
            m_watchedClock = CLOCK_MONOTONIC;
    }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    ~StallWatch() { stop(); }

    void start()
    {
        stop();
        m_state = std::make_shared<State>();
        m_thread = std::thread([state = m_state, period = m_period, clock = m_watchedClock] { run(state, period, clock); });
    }

    // Stops the probe thread. A probe still waiting counts with the time it has waited so far.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->wake.notify_all();
        m_thread.join();
    }

    // The longest time a probe waited for the main thread, in milliseconds.
    double longestMs() const { return m_state ? m_state->longestUs.load() / 1000.0 : 0.0; }
    // How many probes ran (a watch whose probes never ran measured nothing).
    int probes() const { return m_state ? m_state->probes.load() : 0; }
    // How many probes waited longer than the given bound, in wall time.
    int probesOver(double ms) const { return countOver(&State::waitsUs, ms); }
    // How many probes waited while the main thread worked longer than the given bound, in its
    // CPU time: the form to bound in tests, which share the machine with other work.
    int probesBusyOver(double ms) const { return countOver(&State::busyUs, ms); }
    double longestBusyMs() const
    {
        if (!m_state)
            return 0.0;
        std::lock_guard lock(m_state->mutex);
        return m_state->busyUs.empty() ? 0.0 : *std::max_element(m_state->busyUs.begin(), m_state->busyUs.end()) / 1000.0;
    }
    // What a failed bound on probesBusyOver says: "the main thread worked 300 ms without
    // answering (longest wait 420 ms)", `doing` naming what worked.
    QString busyWords(const char *doing = "the main thread") const
    {
        return QStringLiteral("%1 worked %2 ms without answering (longest wait %3 ms)").arg(QLatin1String(doing)).arg(longestBusyMs()).arg(longestMs());
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        bool answered = false;
        std::atomic<long long> longestUs{0};
        std::atomic<int> probes{0};
        std::vector<long long> waitsUs;
        std::vector<long long> busyUs;
    };

    int countOver(std::vector<long long> State::*list, double ms) const
    {
        if (!m_state)
            return 0;
        std::lock_guard lock(m_state->mutex);
        const std::vector<long long> &values = (*m_state).*list;
        return int(std::count_if(values.begin(), values.end(), [ms](long long us) { return us > ms * 1000.0; }));
    }

    static long long cpuUs(clockid_t clock)
    {
        timespec now {};
        ::clock_gettime(clock, &now);
        return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
    }

    static void record(State &state, Clock::duration waited, long long busyUs)
    {
        state.busyUs.push_back(busyUs);
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
        long long seen = state.longestUs.load();
        while (us > seen && !state.longestUs.compare_exchange_weak(seen, us)) {
        }
        state.waitsUs.push_back(us);
        ++state.probes;
    }

    static void run(std::shared_ptr<State> state, std::chrono::milliseconds period, clockid_t watched)
    {
        std::unique_lock lock(state->mutex);
        while (!state->stopping) {
            state->answered = false;
            const Clock::time_point posted = Clock::now();
            const long long busyAtPost = cpuUs(watched);
            // The call holds the state, so it may safely run after the watch is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    {
                        std::lock_guard inner(state->mutex);
                        state->answered = true;
                    }
                    state->wake.notify_all();
                },
                Qt::QueuedConnection);
            state->wake.wait(lock, [&] { return state->answered || state->stopping; });
            record(*state, Clock::now() - posted, cpuUs(watched) - busyAtPost);
            if (state->stopping)
                break;
            state->wake.wait_for(lock, period, [&] { return state->stopping; });
        }
    }

    std::chrono::milliseconds m_period;
    clockid_t m_watchedClock {};
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace test
