#pragma once

// The link's one-shot waiters. A waiting operation parks a OneShot in one of the link's tables
// and awaits its future; whoever ends the wait first takes the entry out of the table and then
// resumes it, so every waiter is resumed exactly once, whichever of answer, newer request,
// time-out or lost connection comes first.

#include "Link/LinkClock.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

template <class T>
class OneShot {
public:
    OneShot() : m_state(std::make_shared<State>())
    {
        m_state->promise.start();
    }

    QFuture<T> future() const { return m_state->promise.future(); }
    // The future, letting go of this copy: the waiting side must not keep its own promise
    // alive, so that a waiter whose table goes away ends instead of waiting for ever.
    QFuture<T> take()
    {
        QFuture<T> f = m_state->promise.future();
        m_state.reset();
        return f;
    }

    // Only the first call has an effect.
    void resume(T value) const
    {
        if (!m_state || std::exchange(m_state->done, true))
            return;
        m_state->promise.addResult(std::move(value));
        m_state->promise.finish();
    }
    bool isDone() const { return !m_state || m_state->done; }

    // The value a finished future holds, or the fallback when it ended without one (its
    // promise went away with the link).
    static T valueOf(const QFuture<T> &future, T fallback)
    {
        if (future.resultCount() > 0)
            return future.result();
        return fallback;
    }

private:
    struct State {
        QPromise<T> promise;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

// Awaits a future and answers its value, or the fallback when it ended without one (its promise
// went away with its owner). Never reads a result that is not there.
template <class T>
QCoro::Task<T> awaitValue(QFuture<T> future, T fallback)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    co_return OneShot<T>::valueOf(future, std::move(fallback));
}

// Resumes with true once `duration` has passed on the clock; with false when `context` went
// first.
inline QCoro::Task<bool> sleepOn(LinkClock *clock, QObject *context, std::chrono::milliseconds duration)
{
    OneShot<bool> shot;
    clock->singleShot(duration, context, [shot] { shot.resume(true); });
    co_return co_await awaitValue(shot.take(), false);
}

// A waiter that a newer request for the same key may meet: the request id lets an old
// time-out tell its own request from a later one.
template <class T>
struct TaggedWait {
    QUuid request;
    OneShot<T> finish;
};

// Waiters that share one request per key: the first waiter of a key sends it and starts its
// time-out; the answer or the time-out resumes all of them together.
template <class Key, class T>
class SharedWaits {
public:
    // True when this is the first waiter of the key.
    bool join(const Key &key, OneShot<T> waiter)
    {
        auto [it, inserted] = m_waits.try_emplace(key);
        it->second.push_back(std::move(waiter));
        return inserted;
    }

    bool contains(const Key &key) const { return m_waits.count(key) > 0; }
    bool isEmpty() const { return m_waits.empty(); }
    std::vector<Key> keys() const
    {
        std::vector<Key> out;
        for (const auto &entry : m_waits)
            out.push_back(entry.first);
        return out;
    }

    // Takes the key out, then resumes its waiters in the order they joined.
    void resume(const Key &key, const T &value)
    {
        const auto it = m_waits.find(key);
        if (it == m_waits.end())
            return;
        auto waiters = std::move(it->second);
        m_waits.erase(it);
        for (const auto &w : waiters)
            w.resume(value);
    }

    void resumeAll(const T &value)
    {
        auto taken = std::move(m_waits);
        m_waits.clear();
        for (const auto &entry : taken)
            for (const auto &w : entry.second)
                w.resume(value);
    }

private:
    std::map<Key, std::vector<OneShot<T>>> m_waits;
};

} // namespace quorvel
