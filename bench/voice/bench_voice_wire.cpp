// Decoding the provider's reply audio: 1,000 messages of 100 ms each (4,800 bytes of PCM as
// Base64 inside JSON), per wire, beside only parsing the same texts with Qt's JSON parser as
// the baseline: the wire should cost little more than the parse.

#include "Features/Voice/Model/GeminiLiveWire.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Prepares the same 1,000 chunks of sound in the JSON envelope of each provider and times decoding
// them all, one wire object per benchmark. The texts are built before the loops, so only parsing
// or decoding is timed. The baseline parses the OpenAI texts, and its time includes the conversion
// to UTF-8.
constexpr int kMessages = 1000;

// 4,800 bytes are 2,400 samples of 16 bits, or 100 ms at 24 kHz. The seed shifts the pattern, so
// neighbouring messages differ; it repeats after 256 seeds.
QByteArray pcm100ms(int seed)
{
    QByteArray pcm(4800, Qt::Uninitialized);
    // Wraps at 256: with seed 0, byte 7 is 259 & 255 = 3.
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char((i * 37 + seed) & 0xff);
    return pcm;
}

std::vector<QString> openAIMessages()
{
    std::vector<QString> out;
    // Base64 turns the 4,800 bytes into 6,400 characters, without padding since 4,800 divides by
    // three.
    for (int i = 0; i < kMessages; ++i)
        out.push_back(QStringLiteral("{\"type\":\"response.output_audio.delta\",\"item_id\":\"item_r1\",\"delta\":\"%1\"}")
                          .arg(QString::fromLatin1(pcm100ms(i).toBase64())));
    return out;
}

std::vector<QString> geminiMessages()
{
    std::vector<QString> out;
    for (int i = 0; i < kMessages; ++i)
        out.push_back(QStringLiteral("{\"serverContent\":{\"modelTurn\":{\"parts\":[{\"inlineData\":{\"mimeType\":\"audio/pcm;rate=24000\","
                                     "\"data\":\"%1\"}}]}}}")
                          .arg(QString::fromLatin1(pcm100ms(i).toBase64())));
    return out;
}

void BM_ParseOnly(benchmark::State &state)
{
    const auto messages = openAIMessages();
    for (auto _ : state)
        for (const QString &m : messages)
            benchmark::DoNotOptimize(QJsonDocument::fromJson(m.toUtf8()));
    // Counts messages, not passes, so the reported rate is messages per second.
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_OpenAIDecode(benchmark::State &state)
{
    const auto messages = openAIMessages();
    OpenAIRealtimeWire wire(VoiceModel::full, QStringLiteral("marin"), QStringLiteral("wss://api.openai.com/v1/realtime"));
    // Read once, so that asking the clock is not part of the decoding time.
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        for (const QString &m : messages)
            benchmark::DoNotOptimize(wire.decode(m, at));
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_GeminiDecode(benchmark::State &state)
{
    const auto messages = geminiMessages();
    GeminiLiveWire wire(VoiceModel::geminiLive, QStringLiteral("Kore"), QStringLiteral("wss://generativelanguage.googleapis.com/ws"));
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        for (const QString &m : messages)
            benchmark::DoNotOptimize(wire.decode(m, at));
    state.SetItemsProcessed(state.iterations() * kMessages);
}

} // namespace

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAIDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeminiDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
