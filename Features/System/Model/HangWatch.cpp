/*
 * Checks from a thread of its own whether the main thread still answers, and records a freeze in
 * the run log while it does not. On a tick, step decides whether to put a question to the main
 * thread, to wait, or to write how long the open question has gone unanswered. The answer runs in
 * the main event loop: it closes the question, notes the current screen and, if a freeze was
 * written, queues its clearing. Both threads share Core, where stateLock guards the question and
 * queueLock the jobs.
 */
#include "Features/System/Model/HangWatch.h"

#include <QMetaObject>

#include <pthread.h>
#include <time.h>

namespace quorvel {

struct HangWatch::Core {
    std::shared_ptr<RunLogStore> store;
    std::function<QString()> screen;
    DiagnosticsTimings timings;

    std::mutex stateLock; // never held with the store's lock
    State state;

    // The watch's serial queue: ticks and file changes run here one after another.
    std::mutex queueLock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    void post(std::function<void()> job)
    {
        {
            std::lock_guard guard(queueLock);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void writeFreeze(const Step &step)
    {
        store->change([&](RunLog &log) { log.recordFreeze(step.since, step.stuck, step.screen); });
    }
    void clearFreeze()
    {
        store->change([](RunLog &log) { log.clearFreeze(); });
    }
};

qint64 HangWatch::uptimeNow()
{
    // The monotonic clock ignores changes of the wall clock and on Linux stands still during
    // suspend, so a sleeping machine is not taken for a frozen thread.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

HangWatch::Step HangWatch::step(State &state, qint64 now, const QDateTime &date, const DiagnosticsTimings &timings)
{
    if (!state.asked) {
        state.asked = State::Asked {now, date};
        return Step {Step::Kind::ask, {}, 0, std::nullopt};
    }
    const double stuck = double(now - state.asked->uptime) / 1'000'000'000.0;
    // written holds the question's age at the last write, 0 meaning none yet. With the default
    // timings an unanswered question is written at about 5, 10 and 15 seconds.
    const bool due = state.written == 0 ? stuck >= timings.frozenAfter : state.written + timings.rewriteEvery <= stuck;
    if (!due)
        return Step {};
    state.written = stuck;
    return Step {Step::Kind::write, state.asked->date, stuck, state.screen};
}

// Has to be built on the thread it is to watch: m_main belongs to the constructing thread, whose
// event loop runs the questions.
HangWatch::HangWatch(std::shared_ptr<RunLogStore> store, std::function<QString()> screen, DiagnosticsTimings timings)
    : m_core(std::make_shared<Core>()), m_main(std::make_unique<QObject>())
{
    m_core->store = std::move(store);
    m_core->screen = std::move(screen);
    m_core->timings = timings;
    m_main->setObjectName(QStringLiteral("hangWatch"));

    // The question holds the core weakly and is posted to m_main, so it does nothing once
    // the watch is gone.
    std::weak_ptr<Core> weak = m_core;
    QObject *main = m_main.get();
    auto askMain = [weak, main] {
        QMetaObject::invokeMethod(main, [weak] {
            auto core = weak.lock();
            if (!core)
                return;
            const QString name = core->screen ? core->screen() : QString();
            double written = 0;
            {
                std::lock_guard guard(core->stateLock);
                written = core->state.written;
                core->state.asked.reset();
                core->state.written = 0;
                core->state.screen = name;
            }
            // step sets written before the log is touched, so the answer can come while the freeze
            // is still being written. Queued on the watch's own thread, the clearing runs after
            // that write.
            if (written > 0)
                core->post([core] { core->clearFreeze(); }); // holds the core until it has run
        }, Qt::QueuedConnection);
    };

    m_thread = std::thread([core = m_core, askMain] {
        pthread_setname_np(pthread_self(), "hang watch");
        const auto interval = core->timings.hangTick;
        auto deadline = std::chrono::steady_clock::now() + interval;
        std::unique_lock lock(core->queueLock);
        while (!core->stopping) {
            // wait_until gives false only when the deadline has passed with no job and no stop,
            // which makes this a tick. The queue lock is released before the log is written, so
            // post does not have to wait for the store.
            if (core->jobs.empty() && !core->wake.wait_until(lock, deadline, [&] { return core->stopping || !core->jobs.empty(); })) {
                deadline += interval;
                lock.unlock();
                Step decided;
                const qint64 now = uptimeNow();
                {
                    std::lock_guard guard(core->stateLock);
                    decided = step(core->state, now, QDateTime::currentDateTimeUtc(), core->timings);
                }
                if (decided.kind == Step::Kind::write)
                    core->writeFreeze(decided);
                else if (decided.kind == Step::Kind::ask)
                    askMain();
                lock.lock();
                continue;
            }
            while (!core->jobs.empty()) { // a queued clear still runs when the watch stops
                auto job = std::move(core->jobs.front());
                core->jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
        }
    });
}

HangWatch::~HangWatch()
{
    {
        std::lock_guard guard(m_core->queueLock);
        m_core->stopping = true;
    }
    m_core->wake.notify_one();
    // Joined before the members are destroyed, because the thread posts to m_main through a plain
    // pointer.
    m_thread.join();
}

} // namespace quorvel
