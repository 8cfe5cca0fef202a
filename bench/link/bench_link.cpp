// Cost of applying the busiest frames to a link: a full list of 200 sessions (changed each
// time, and written again unchanged) and an activity batch of 200 entries.

#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonFrame.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace quorvel;

PairedDaemon record()
{
    PairedDaemon d;
    d.id = QStringLiteral("bench");
    d.name = QStringLiteral("Bench");
    d.host = QStringLiteral("127.0.0.1");
    d.port = 7788;
    d.token = QStringLiteral("t");
    return d;
}

// Writes the JSON by hand and passes it through the decoder, so a benchmark holds a ready frame.
// `lastLine` goes in unescaped: a quote or backslash in it would break the JSON. It is also the
// one thing that differs between two frames of the same count.
DaemonFrame sessionsFrame(int count, const char *lastLine)
{
    QByteArray out = "{\"type\":\"sessions\",\"sessions\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        static const char *statuses[] = {"waiting", "working", "idle", "gone"};
        // The minute stays two digits, from 10 to 59: session 49 gets 59 and session 50 starts
        // again at 10. Groups hold four sessions, so session 5 is in group-1 with order 1, and 200
        // sessions make 50 groups.
        out += "{\"id\":\"session-" + n + "\",\"name\":\"project " + n + "\",\"agent\":\"claude\",\"cwd\":\"/home/ada/src/project-" + n
            + "\",\"status\":\"" + statuses[i % 4] + "\",\"statusSince\":\"2025-06-01T09:" + QByteArray::number(10 + i % 50)
            + ":05.250Z\",\"step\":{\"text\":\"Running the tests\",\"at\":\"2025-06-01T09:30:05.250Z\"},\"lastLine\":\"" + lastLine
            + "\",\"title\":\"Fix the login redirect\",\"model\":\"opus\",\"effort\":\"high\",\"context\":{\"used\":48211,\"size\":200000},"
              "\"createdAt\":\"2025-06-01T08:00:00Z\",\"group\":\"group-"
            + QByteArray::number(i / 4) + "\",\"order\":" + QByteArray::number(i % 4) + "}";
    }
    out += "]}";
    return DaemonFrame::decode(out);
}

// The entries are identical and belong to session-1; a count of 0 still gives valid JSON with an
// empty array.
DaemonFrame activityFrame(int count)
{
    QByteArray out = "{\"type\":\"activity\",\"sessionId\":\"session-1\",\"entries\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "{\"kind\":\"said\",\"text\":\"Ran the suite again; every one of the tests passed after the fix.\",\"at\":\"2025-06-01T09:30:05.250Z\"}";
    }
    out += "]}";
    return DaemonFrame::decode(out);
}

void BM_SessionsChanged(benchmark::State &state)
{
    MacLink link(record());
    attachFeatureClients(link);
    // Both frames are decoded ahead of the loop, which keeps building and parsing them out of the
    // timing.
    const DaemonFrame a = sessionsFrame(200, "All 214 tests passed");
    const DaemonFrame b = sessionsFrame(200, "All 215 tests passed");
    bool flip = false;
    for (auto _ : state) {
        // `b` goes first, then the two alternate, so each list differs from the one dispatched
        // just before it.
        link.dispatch(flip ? a : b);
        flip = !flip;
    }
    // The 200 must match the count given to sessionsFrame, or the items per second come out wrong.
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SessionsChanged);

void BM_SessionsEqual(benchmark::State &state)
{
    MacLink link(record());
    attachFeatureClients(link);
    const DaemonFrame a = sessionsFrame(200, "All 214 tests passed");
    // Dispatched once untimed, so that even the first timed pass repeats a list the link was
    // already given.
    link.dispatch(a);
    for (auto _ : state)
        link.dispatch(a);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SessionsEqual);

void BM_ActivityBatch(benchmark::State &state)
{
    // This link is given no session list before the batches.
    MacLink link(record());
    attachFeatureClients(link);
    const DaemonFrame batch = activityFrame(200);
    for (auto _ : state)
        link.dispatch(batch);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ActivityBatch);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the flags it knows out of argv, so whatever is left for the next check is a mistyped
    // or unknown argument, which ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
