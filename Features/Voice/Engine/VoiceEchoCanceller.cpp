/*
 * Takes the played reply out of the microphone's sound with WebRTC's audio processing. Both
 * directions take the same path: PCM16 becomes floats, is resampled to 16 kHz, and gathers in a
 * buffer that gives up whole 10 ms frames while the rest waits for the next chunk. The reference
 * side only feeds the processor; the microphone side also collects its output and resamples it
 * back. Both sides share one processor without a lock here, so the caller must serialize them, as
 * VoiceAudio does with its Echo lock.
 */
#include "Features/Voice/Engine/VoiceEchoCanceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <QtEndian>

namespace quorvel {

namespace {
constexpr int kRate = 16000;
constexpr size_t kFrame = kRate / 100; // 10 ms
} // namespace

namespace {
// The delay between playing and hearing moves with the sound server's buffers on a busy
// machine: the canceller finds it itself, over a longer filter, rather than trusting the
// figure it is given.
webrtc::AudioProcessing *createProcessing()
{
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    return webrtc::AudioProcessing::Create(config);
}
} // namespace

VoiceEchoCanceller::VoiceEchoCanceller() : m_apm(createProcessing())
{
    m_farDown.targetRate = kRate;
    m_nearDown.targetRate = kRate;
    if (!m_apm)
        return;
    m_apm->echo_cancellation()->enable_drift_compensation(false);
    m_apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    m_apm->echo_cancellation()->Enable(true);
}

// Defined here because the header only forward-declares AudioProcessing, and the unique_ptr needs
// the complete type to delete it.
VoiceEchoCanceller::~VoiceEchoCanceller() = default;

std::vector<float> VoiceEchoCanceller::floats(const QByteArray &pcm)
{
    std::vector<float> out(static_cast<size_t>(pcm.size() / 2));
    // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5; an odd last byte is dropped.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(qFromLittleEndian<qint16>(pcm.constData() + 2 * i)) / 32768.0f;
    return out;
}

void VoiceEchoCanceller::played(const QByteArray &pcm24k)
{
    if (!m_apm)
        return;
    const auto down = floats(m_farDown.process(floats(pcm24k), kVoiceRate));
    m_far.insert(m_far.end(), down.begin(), down.end());
    size_t at = 0;
    for (; at + kFrame <= m_far.size(); at += kFrame) {
        const float *channel = m_far.data() + at;
        m_apm->AnalyzeReverseStream(&channel, kFrame, kRate, webrtc::AudioProcessing::kMono);
    }
    m_far.erase(m_far.begin(), m_far.begin() + qsizetype(at));
}

QByteArray VoiceEchoCanceller::captured(const QByteArray &pcm24k)
{
    if (!m_apm)
        return pcm24k;
    const auto down = floats(m_nearDown.process(floats(pcm24k), kVoiceRate));
    m_near.insert(m_near.end(), down.begin(), down.end());
    // May stay empty: 100 samples at 24 kHz are about 67 at 16 kHz, short of the 160 a frame
    // needs.
    std::vector<float> cleaned;
    size_t at = 0;
    for (; at + kFrame <= m_near.size(); at += kFrame) {
        float *channel = m_near.data() + at;
        // The processor expects a delay before each ProcessStream call while echo cancellation is
        // on, so it is set per frame.
        m_apm->set_stream_delay_ms(m_delayMs);
        m_apm->ProcessStream(&channel, kFrame, kRate, webrtc::AudioProcessing::kMono, kRate, webrtc::AudioProcessing::kMono,
            &channel);
        cleaned.insert(cleaned.end(), channel, channel + kFrame);
    }
    m_near.erase(m_near.begin(), m_near.begin() + qsizetype(at));
    return m_nearUp.process(cleaned, kRate);
}

} // namespace quorvel
