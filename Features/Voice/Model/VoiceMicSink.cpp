/*
 * Measures each captured buffer, converts it to PCM and emits it, all under one mutex shared with
 * the setters and getters, so a change from another thread waits for a push in progress. Closing
 * is final.
 */
#include "Features/Voice/Model/VoiceMicSink.h"

#include <cmath>

namespace quorvel {

void VoiceMicSink::push(std::span<const float> samples, double rate)
{
    if (samples.empty())
        return;
    double squares = 0;
    for (const float s : samples)
        squares += double(s) * s;
    const auto level = float(std::sqrt(squares / double(samples.size())));
    // Resampling and delivering under the lock: nothing leaves after finish(), and a buffer
    // captured while not live leaves the resampler untouched.
    QMutexLocker locker(&m_lock);
    // Stored before the live check, so the meter moves while muted; a NaN sample gives level 0.
    m_level = std::isnan(level) ? 0 : level;
    if (!m_live || m_closed)
        return;
    QByteArray pcm = m_resampler.process(samples, rate);
    // The filter runs with the non-recursive lock held, so it must not call back into this sink.
    if (m_filter && !pcm.isEmpty())
        pcm = m_filter(pcm);
    if (!pcm.isEmpty())
        emit chunk(pcm);
}

void VoiceMicSink::finish()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    // Emitted after the lock is released, so a directly connected slot can call isFinished()
    // without deadlock.
    emit finished();
}

bool VoiceMicSink::isFinished() const
{
    QMutexLocker locker(&m_lock);
    return m_closed;
}

void VoiceMicSink::setFilter(std::function<QByteArray(const QByteArray &)> filter)
{
    QMutexLocker locker(&m_lock);
    m_filter = std::move(filter);
}

void VoiceMicSink::setLive(bool live)
{
    QMutexLocker locker(&m_lock);
    m_live = live;
}

bool VoiceMicSink::isLive() const
{
    QMutexLocker locker(&m_lock);
    return m_live;
}

float VoiceMicSink::level() const
{
    QMutexLocker locker(&m_lock);
    return m_level;
}

} // namespace quorvel
