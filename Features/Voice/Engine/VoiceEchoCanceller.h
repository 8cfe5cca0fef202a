#pragma once

// Echo cancellation for the conversation's microphone, with the reply being played as its
// reference, by webrtc-audio-processing. Both sides are 24 kHz PCM16 chunks; the canceller
// works at 16 kHz in 10 ms frames inside.

#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

namespace quorvel {

class VoiceEchoCanceller {
public:
    VoiceEchoCanceller();
    ~VoiceEchoCanceller();
    bool isAvailable() const { return m_apm != nullptr; }

    // What was played, as it is played.
    void played(const QByteArray &pcm24k);
    // The microphone's chunk with the echo of what was played taken out.
    QByteArray captured(const QByteArray &pcm24k);
    // Milliseconds between playing and hearing, as well as known.
    void setDelay(int ms) { m_delayMs = ms; }

private:
    static std::vector<float> floats(const QByteArray &pcm);

    std::unique_ptr<webrtc::AudioProcessing> m_apm;
    VoiceResampler m_farDown;
    VoiceResampler m_nearDown;
    VoiceResampler m_nearUp;
    std::vector<float> m_far;
    std::vector<float> m_near;
    int m_delayMs = 40;
};

} // namespace quorvel
