// One pass of the canvas pane's board watch over a folder of 200 boards (the listing and the
// watch's comparison with what the page shows) beside the listing alone, the baseline of the
// same run; and one design-watcher scan over the canvases of 10 groups, two canvases each.

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Canvas/Model/DesignedCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Each board is a short head and 6,000 bytes of filler. The writing ends at the first file that
// cannot be opened, leaving fewer boards.
void writeBoards(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QByteArray filler(6000, 'x');
    for (int i = 0; i < count; ++i) {
        // Four boards share a number and differ by letter: i = 5 gives "R2B · Board 5.html", i = 8
        // gives "R3A · Board 8.html".
        QFile f(folder + QStringLiteral("/R%1%2 \u00B7 Board %3.html").arg(i / 4 + 1).arg(QChar(u'A' + i % 4)).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write("<!doctype html><html><head><title>Board ");
        f.write(QByteArray::number(i));
        f.write("</title><meta name=\"board\" content=\"1440x900\"></head><body>");
        f.write(filler);
        f.write("</body></html>");
    }
}

const QTemporaryDir &boardsFolder()
{
    static QTemporaryDir dir;
    // The comma expression writes the boards and yields true, so the static's initialization does
    // the work once for both benchmarks that use the folder.
    static const bool made = (writeBoards(dir.path(), 200), true);
    (void)made;
    return dir;
}

void BM_listingAlone(benchmark::State &state)
{
    const QString path = boardsFolder().path();
    for (auto _ : state) {
        auto boards = Canvas::boards(path);
        benchmark::DoNotOptimize(boards);
    }
}
BENCHMARK(BM_listingAlone)->Unit(benchmark::kMicrosecond);

void BM_watchPass(benchmark::State &state)
{
    const QString path = boardsFolder().path();
    // Listed once, before the timing. The folder does not change afterwards, so every pass
    // measures the comparison of two listings of the same boards.
    const std::optional<std::vector<CanvasBoard>> shown = Canvas::boards(path);
    for (auto _ : state) {
        // The same call as in BM_listingAlone, so the difference between the two times is the cost
        // of watchStep.
        auto listing = Canvas::boards(path);
        const WatchStep step = watchStep(shown, listing, 0.8, 0.8, 0.8);
        benchmark::DoNotOptimize(step);
    }
}
BENCHMARK(BM_watchPass)->Unit(benchmark::kMicrosecond);

void BM_watcherScanTenGroups(benchmark::State &state)
{
    static QTemporaryDir dir;
    static std::vector<DesignedCanvas::Check> checks;
    // The library may call this function several times while it settles the number of iterations;
    // the static list keeps the folders from being written again.
    if (checks.empty()) {
        const QString base = dir.path() + QStringLiteral("/.quorvel/canvas");
        // Eight boards lie in the base folder itself; ten groups of two canvases with eight boards
        // each add 160.
        writeBoards(base, 8);
        for (int g = 0; g < 10; ++g) {
            const QString group = QStringLiteral("group-%1").arg(g);
            for (const QString &id : {QStringLiteral("canvas-1"), QStringLiteral("canvas-2")})
                if (const auto folder = Canvas::canvasFolder(base, group, id))
                    writeBoards(*folder, 8);
            // The time lies an hour back, so the boards just written are newer than it.
            checks.push_back({QStringLiteral("s%1").arg(g), group, base, {QStringLiteral("shared")},
                              QDateTime::currentDateTimeUtc().addSecs(-3600)});
        }
    }
    for (auto _ : state) {
        auto drawn = DesignedCanvas::designedCanvases(checks);
        // One result is expected for each check, so a scan that misses a group is reported as an
        // error and not as a fast time.
        if (drawn.size() != 10)
            state.SkipWithError("not 10 sessions found drawing");
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_watcherScanTenGroups)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
