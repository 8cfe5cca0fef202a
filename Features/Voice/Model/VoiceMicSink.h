#pragma once

// The bridge from the audio input thread to the main thread: each captured buffer becomes one
// 24 kHz PCM16 chunk while the sink is live, delivered through `chunk` (queued to receivers
// on other threads; nothing yielded is dropped). The input level is kept whether live or not.

#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QMutex>
#include <QObject>

#include <functional>
#include <span>

namespace quorvel {

class VoiceMicSink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // On the audio input thread: channel 0 of one captured buffer at its hardware rate.
    void push(std::span<const float> samples, double rate);
    // No chunk is delivered after this.
    void finish();
    bool isFinished() const;

    // Runs on every chunk before it is delivered, under the sink's lock (the echo canceller).
    void setFilter(std::function<QByteArray(const QByteArray &)> filter);

    void setLive(bool live);
    bool isLive() const;
    float level() const;

signals:
    void chunk(const QByteArray &pcm);
    void finished();

private:
    mutable QMutex m_lock;
    VoiceResampler m_resampler;
    std::function<QByteArray(const QByteArray &)> m_filter;
    bool m_live = false;
    bool m_closed = false;
    float m_level = 0;
};

} // namespace quorvel
