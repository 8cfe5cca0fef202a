// What the canvas scheme costs for one 2 MB board: resolving, reading and inserting the freeze
// script, against the baseline of reading the same file whole. Also the script's insertion
// alone, and a picture of the same size served unchanged.

#include "Features/Canvas/Model/CanvasScheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

// The same bytes are written twice, as a board and under a picture's name, so the timings of both
// compare at equal size. The text also stays in memory, for the byte counts and for
// insertFreezeScript.
struct Folder {
    QTemporaryDir dir;
    QByteArray html;
    Folder()
    {
        html = "<!doctype html><html><head><meta name=\"board\" content=\"1440x900\"><title>Big</title></head><body>";
        // Whole cards are added until the text reaches 2,097,152 bytes, so it overshoots by less
        // than one card before the closing tags.
        while (html.size() < 2 * 1024 * 1024)
            html += "<div class=\"card\"><h2>Section \xC2\xB7 title</h2><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p></div>\n";
        html += "</body></html>";
        QFile f(dir.path() + QStringLiteral("/Big.html"));
        f.open(QIODevice::WriteOnly);
        f.write(html);
        QFile p(dir.path() + QStringLiteral("/big.png"));
        p.open(QIODevice::WriteOnly);
        p.write(html);
    }
};

Folder &folder()
{
    // Built at the first call and shared by all the benchmarks; the temporary folder is removed
    // when the process ends.
    static Folder f;
    return f;
}

void readWhole(benchmark::State &state)
{
    const QString path = folder().dir.path() + QStringLiteral("/Big.html");
    for (auto _ : state) {
        // Opened anew each time, so the baseline includes the cost of opening as well as reading.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    // Both files hold exactly html.size() bytes, so this one figure gives comparable throughput
    // for each benchmark here.
    state.SetBytesProcessed(state.iterations() * folder().html.size());
}
BENCHMARK(readWhole)->Unit(benchmark::kMicrosecond);

void serveBoard(benchmark::State &state)
{
    const QUrl url(QStringLiteral("quorvel-canvas://canvas/b/Big.html"));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::Canvas::answer(url, folder().dir.path(), quorvel::Canvas::pluginsFolder()));
    state.SetBytesProcessed(state.iterations() * folder().html.size());
}
BENCHMARK(serveBoard)->Unit(benchmark::kMicrosecond);

void servePicture(benchmark::State &state)
{
    const QUrl url(QStringLiteral("quorvel-canvas://canvas/b/big.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::Canvas::answer(url, folder().dir.path(), quorvel::Canvas::pluginsFolder()));
    state.SetBytesProcessed(state.iterations() * folder().html.size());
}
BENCHMARK(servePicture)->Unit(benchmark::kMicrosecond);

void insertFreezeScript(benchmark::State &state)
{
    // Works on the text in memory, so no file access is in this time.
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::Canvas::freezeBoard(folder().html));
    state.SetBytesProcessed(state.iterations() * folder().html.size());
}
BENCHMARK(insertFreezeScript)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
