// The echo canceller's echo return loss enhancement over a loop of ten seconds: a speech-like
// reply (noise in bursts) played, and its echo 40 ms later at half the level in the
// microphone. ERLE is the microphone's energy over what the canceller lets through, in dB,
// once it has had five seconds to adapt. The time is the canceller's cost per second of audio.

#include "Features/Voice/Engine/VoiceEchoCanceller.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quorvel;

namespace {

constexpr int kChunk = 2400; // 100 ms at 24 kHz

std::vector<qint16> speechLike(int samples)
{
    QRandomGenerator random(7);
    std::vector<qint16> out(static_cast<size_t>(samples));
    double low = 0;
    for (int i = 0; i < samples; ++i) {
        // 300 ms on, 200 ms off, low-passed noise as a voice's stand-in.
        const bool on = (i / 2400) % 5 < 3;
        low = 0.8 * low + 0.2 * (random.generateDouble() * 2 - 1);
        out[size_t(i)] = on ? qint16(low * 0.6 * 32767) : 0;
    }
    return out;
}

QByteArray bytes(const std::vector<qint16> &s, int from, int count)
{
    QByteArray out(count * 2, '\0');
    for (int i = 0; i < count; ++i) {
        const int at = from + i;
        const qint16 v = at >= 0 && at < int(s.size()) ? s[size_t(at)] : 0;
        qToLittleEndian(v, out.data() + 2 * i);
    }
    return out;
}

void BM_EchoReturnLossEnhancement(benchmark::State &state)
{
    const int seconds = 10;
    const auto far = speechLike(seconds * 24000);
    std::vector<qint16> near(far.size());
    for (size_t i = 0; i < near.size(); ++i)
        near[i] = i >= 960 ? qint16(far[i - 960] / 2) : 0; // 40 ms later, half the level
    double erle = 0;
    for (auto _ : state) {
        VoiceEchoCanceller canceller;
        if (!canceller.isAvailable()) {
            state.SkipWithError("no echo canceller");
            return;
        }
        canceller.setDelay(40);
        double in = 0;
        double out = 0;
        for (int at = 0; at < int(far.size()); at += kChunk) {
            canceller.played(bytes(far, at, kChunk));
            const QByteArray mic = bytes(near, at, kChunk);
            const QByteArray cleaned = canceller.captured(mic);
            if (at >= 5 * 24000) {
                in += voiceEnergy(mic);
                out += voiceEnergy(cleaned);
            }
        }
        erle = 10 * std::log10(in / std::max(out, 1.0));
    }
    state.counters["erle_dB"] = erle;
    state.counters["audio_seconds"] = seconds;
}

} // namespace

BENCHMARK(BM_EchoReturnLossEnhancement)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
