// Listing a canvas folder of 200 boards (the canvas pane lists again every 0.4 s): names,
// modification times, the 8 KB head of each board for its size, and the sort. The baseline in
// the same run is a plain directory listing of the same folder with no file opened, so the
// ratio shows what reading the heads and sorting cost beyond asking the file system.

#include "Features/Canvas/Model/Canvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QByteArray filler(6000, 'x');
        for (int i = 0; i < 200; ++i) {
            QFile f(dir.path() + QStringLiteral("/R%1%2 \u00B7 Board %3.html").arg(i / 4 + 1).arg(QChar(u'A' + i % 4)).arg(i));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write("<!doctype html><html><head><title>Board ");
            f.write(QByteArray::number(i));
            f.write("</title><meta name=\"board\" content=\"1440x900\"></head><body>");
            f.write(filler);
            f.write("</body></html>");
        }
        return true;
    }();
    (void)made;
    return dir;
}

void BM_plainListing(benchmark::State &state)
{
    const QString path = folder().path();
    for (auto _ : state) {
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files, QDir::Unsorted);
        qint64 total = 0;
        for (const QFileInfo &e : entries)
            total += e.lastModified().toMSecsSinceEpoch();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_plainListing)->Unit(benchmark::kMicrosecond);

void BM_boards(benchmark::State &state)
{
    const QString path = folder().path();
    for (auto _ : state) {
        auto boards = Canvas::boards(path);
        if (boards.size() != 200)
            state.SkipWithError("not 200 boards");
        benchmark::DoNotOptimize(boards);
    }
}
BENCHMARK(BM_boards)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
