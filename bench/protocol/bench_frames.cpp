// Cost of reading the two largest everyday frames, each beside the cost of only parsing the
// same bytes with Qt's JSON parser: the record layer should cost no more than the parse. And
// writing 64 KiB as base64, as every sealed frame is written, beside Qt's own writing.

#include "Protocol/DaemonFrame.h"
#include "Protocol/WireCoding.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

// Builds two kinds of JSON frame as bytes and times reading them, once with QJsonDocument alone
// and once through DaemonFrame::decode, then times two base64 writers on the same raw bytes. Each
// frame is built once and kept in a function static, so both readers of a pair get identical
// input. The loops also report bytes processed, which makes the rates within a pair directly
// comparable.
QByteArray sessionsFrame(int count)
{
    QByteArray out = "{\"type\":\"sessions\",\"sessions\":[";
    for (int i = 0; i < count; ++i) {
        // The comma goes before every entry but the first, so a count of 0 still gives a valid
        // empty array.
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        // Sessions fall into groups of four by i / 4, with i % 4 as the place inside: session 5 is
        // in group-1 with order 1.
        out += "{\"id\":\"session-" + n + "\",\"name\":\"project " + n +
               "\",\"agent\":\"claude\",\"cwd\":\"/home/ada/src/project-" + n +
               "\",\"status\":\"working\",\"statusSince\":\"2025-06-01T09:30:05.250Z\","
               "\"waitingFor\":\"answer\",\"step\":{\"text\":\"Running the tests\",\"at\":\"2025-06-01T09:30:05.250Z\",\"done\":false},"
               "\"background\":[{\"kind\":\"shell\",\"title\":\"Dev server\",\"command\":\"npm run dev\",\"since\":\"2025-06-01T09:00:00Z\"}],"
               "\"lastLine\":\"All 214 tests passed in 3.2 s\",\"title\":\"Fix the login redirect\","
               "\"summary\":\"Looked into the redirect after login and fixed the callback URL.\","
               "\"model\":\"opus\",\"effort\":\"high\",\"context\":{\"used\":48211,\"size\":200000},"
               "\"createdAt\":\"2025-06-01T08:00:00Z\",\"group\":\"group-" + QByteArray::number(i / 4) +
               "\",\"order\":" + QByteArray::number(i % 4) +
               ",\"plan\":{\"file\":\"plan.md\",\"planning\":false,\"writing\":false},"
               "\"changes\":{\"branch\":\"main\",\"upstream\":\"origin/main\",\"ahead\":2,\"behind\":0,\"commits\":2,\"files\":5,\"added\":120,\"removed\":14}}";
    }
    out += "]}";
    return out;
}

// Bytes of every value, in no run a coder could shortcut.
QByteArray rawBytes(qsizetype bytes)
{
    // The bytes may start uninitialized because the loop below writes each of them.
    QByteArray raw(bytes, Qt::Uninitialized);
    // 131 is odd, so the low byte takes all 256 values before it repeats: 7, 138, 13, 144 and so
    // on.
    for (qsizetype i = 0; i < bytes; ++i)
        raw[i] = char((i * 131 + 7) & 0xff);
    return raw;
}

// Base64 text has no character that JSON must escape, so it is joined in directly. 65,536 raw
// bytes become 87,384 characters, two of them padding.
QByteArray termOutputFrame(qsizetype bytes)
{
    return "{\"type\":\"term.output\",\"sessionId\":\"session-1\",\"data\":\"" + rawBytes(bytes).toBase64() + "\",\"reset\":false}";
}

// The document is built and destroyed in each pass, and DoNotOptimize keeps the compiler from
// dropping the unused result.
void parseOnly(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void decode(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        quorvel::DaemonFrame frame = quorvel::DaemonFrame::decode(bytes);
        benchmark::DoNotOptimize(frame);
    }
    // Counts the JSON text read, as parseOnly does, not the size of the decoded payload.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Called as an argument, before the loop starts, so building the frame is not timed.
const QByteArray &sessions200()
{
    static const QByteArray b = sessionsFrame(200);
    return b;
}
const QByteArray &termOutput64k()
{
    static const QByteArray b = termOutputFrame(64 * 1024);
    return b;
}

void BM_SessionsParseOnly(benchmark::State &state) { parseOnly(state, sessions200()); }
void BM_SessionsDecode(benchmark::State &state) { decode(state, sessions200()); }
void BM_TermOutputParseOnly(benchmark::State &state) { parseOnly(state, termOutput64k()); }
void BM_TermOutputDecode(benchmark::State &state) { decode(state, termOutput64k()); }

// The writer is a template parameter, so it is called without a std::function in between. Each
// lambda has its own type and so its own static copy of the raw bytes, with equal contents.
template <class Write>
void writeBase64(benchmark::State &state, Write write)
{
    static const QByteArray raw = rawBytes(64 * 1024);
    for (auto _ : state) {
        QByteArray text = write(raw);
        benchmark::DoNotOptimize(text);
    }
    // The rate is in raw input bytes, not in the longer text that is written.
    state.SetBytesProcessed(state.iterations() * raw.size());
}

void BM_Base64WriteQt(benchmark::State &state) { writeBase64(state, [](const QByteArray &b) { return b.toBase64(); }); }
void BM_Base64Write(benchmark::State &state) { writeBase64(state, [](const QByteArray &b) { return quorvel::wire::formatBase64(b); }); }

} // namespace

BENCHMARK(BM_SessionsParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionsDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TermOutputParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TermOutputDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64WriteQt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64Write)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
