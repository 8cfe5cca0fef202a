#pragma once

// The one coarse timer of the watch loops that must poll (the local service's health while it
// does not answer, paired computers that are offline or reached through the relay): each loop
// awaits the next tick, and all that wait wake together, once a period. While nobody waits the
// timer is stopped.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace quorvel {

class PollTick final : public QObject {
public:
    PollTick(std::chrono::milliseconds period, QObject *parent) : QObject(parent)
    {
        m_timer.setObjectName(QStringLiteral("pollTick"));
        m_timer.setInterval(period);
        m_timer.setTimerType(Qt::CoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, &PollTick::tick);
    }
    ~PollTick() override
    {
        // Whoever still waits is let go, and finds its owner gone.
        tick();
    }

    // Finishes at the next tick.
    QFuture<void> next()
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_waiting.push_back(promise);
        if (!m_timer.isActive())
            m_timer.start();
        return promise->future();
    }
    bool isTicking() const { return m_timer.isActive(); }

private:
    void tick()
    {
        std::vector<std::shared_ptr<QPromise<void>>> due;
        due.swap(m_waiting);
        for (const auto &p : due)
            p->finish();
        // Those woken ask again from their continuation, a turn later; stopped until then.
        if (m_waiting.empty())
            m_timer.stop();
    }

    QTimer m_timer;
    std::vector<std::shared_ptr<QPromise<void>>> m_waiting;
};

} // namespace quorvel
