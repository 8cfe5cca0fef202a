#pragma once

// A function asked for any number of times runs at most once per display frame: on the next
// turn of the event loop when it last ran a frame or more ago, else when that frame ends. For
// views that need only the latest state of something that may change many times a frame (a
// working session's screen, its activity, its last line).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace quorvel {

class FrameCoalescer : public QObject {
public:
    static constexpr int frameMs = 16;

    explicit FrameCoalescer(std::function<void()> fn, QObject *parent = nullptr)
        : QObject(parent), m_run(std::move(fn))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
    }

    void request()
    {
        if (m_timer.isActive())
            return;
        const qint64 since = m_lastRun.isValid() ? m_lastRun.elapsed() : frameMs;
        m_timer.start(int(std::clamp<qint64>(frameMs - since, 0, frameMs)));
    }

    bool isPending() const { return m_timer.isActive(); }

    // Runs the function now if it was asked for (tests and synchronous callers).
    void flush()
    {
        if (!m_timer.isActive())
            return;
        m_timer.stop();
        fire();
    }

private:
    void fire()
    {
        m_lastRun.start();
        m_run();
    }

    std::function<void()> m_run;
    QTimer m_timer;
    QElapsedTimer m_lastRun;
};

} // namespace quorvel
