// 100 picture tiles (1600 by 1000 JPEGs) in covers and mosaics: the first paint with the
// pictures in memory and with them only in the disk cache, against decoding every picture
// whole (the baseline); and the memory the shown tiles hold, as a ratio to the pictures' bytes.

#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "bench/support/WidgetBenchMain.h"
#include "tests/highlights/Pictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// The block loops in blocks() take 10 × 3 + 14 × 5 = 100 tiles by iterator offset with no bounds
// check, so a smaller count here would read past the end of the tile vector. Change the two
// together.
constexpr int kPictures = 100;

QByteArray picture(int n)
{
    // The hue moves 37 degrees per picture, and 37 shares no factor with 360, so the first 360
    // pictures all differ in hue: n = 10 gives 370 % 360 = 10.
    return test::jpeg(1600, 1000, QColor::fromHsv((n * 37) % 360, 160, 200));
}

struct Fixture {
    QTemporaryDir dir;
    std::vector<QByteArray> bytes;
    std::vector<HighlightTile> tiles;
    qint64 totalBytes = 0;

    Fixture()
    {
        HighlightCache cache(dir.filePath(QStringLiteral("Highlights")));
        for (int i = 0; i < kPictures; ++i) {
            bytes.push_back(picture(i));
            totalBytes += bytes.back().size();
            HighlightTile t;
            t.id = QStringLiteral("p%1").arg(i);
            t.kind = QStringLiteral("screen");
            t.at = QDateTime::fromSecsSinceEpoch(1790000000 + i, Qt::UTC);
            t.caption = t.id;
            tiles.push_back(t);
            cache.store(bytes.back(), t.id);
        }
    }
    QString folder() const { return dir.filePath(QStringLiteral("Highlights")); }
};

Fixture &fixture()
{
    // Built on the first call and kept for the whole process. The benchmarks call this before
    // their loops, so encoding and storing the pictures stays out of the timing.
    static Fixture f;
    return f;
}

// Ten covers of three and fourteen wide mosaics of five: 100 tiles drawn.
std::unique_ptr<QWidget> blocks(MacHighlights *highlights)
{
    auto host = std::make_unique<QWidget>();
    const auto &tiles = fixture().tiles;
    int y = 0, next = 0;
    for (int c = 0; c < 10; ++c, next += 3) {
        auto *covers = new HighlightCovers({tiles.begin() + next, tiles.begin() + next + 3}, highlights, host.get());
        covers->setGeometry(0, y, 600, 360);
        y += 360;
    }
    for (int m = 0; m < 14; ++m, next += 5) {
        auto *mosaic = new HighlightMosaic({tiles.begin() + next, tiles.begin() + next + 5}, highlights, host.get());
        mosaic->setGeometry(0, y, 600, 360);
        y += 360;
    }
    // 24 blocks of 360 make the host 8640 high, so a single render reaches all of them.
    host->resize(600, y);
    return host;
}

void paint(QWidget *host)
{
    QImage target(host->size(), QImage::Format_ARGB32_Premultiplied);
    host->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

qint64 heldPixmapBytes(QWidget *host)
{
    // Takes four bytes per pixel: a 600 by 360 pixmap counts 864,000 bytes, a null one 0.
    qint64 held = 0;
    for (auto *tile : host->findChildren<HighlightTileView *>())
        held += qint64(tile->pixmap().width()) * tile->pixmap().height() * 4;
    return held;
}

// One pass of decoding every picture whole, in milliseconds: the baseline of the ratios.
double fullDecodeMs()
{
    // Measured once, on the first call, so both first-paint benchmarks divide by the same figure.
    static const double ms = [] {
        QElapsedTimer clock;
        // The clock is already running when fixture() is called below, so the fixture must exist
        // by then or its setup would count as decoding. Both callers fetch it first.
        clock.start();
        for (const QByteArray &b : fixture().bytes) {
            QImage image = QImage::fromData(b);
            benchmark::DoNotOptimize(image.constBits());
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }();
    return ms;
}

// Baseline: every picture decoded whole.
void BM_FullDecode(benchmark::State &state)
{
    const auto &f = fixture();
    for (auto _ : state)
        for (const QByteArray &b : f.bytes) {
            QImage image = QImage::fromData(b);
            benchmark::DoNotOptimize(image.constBits());
        }
    state.counters["decodedBytes/pictureBytes"] = double(qint64(1600) * 1000 * 4 * kPictures) / double(f.totalBytes);
}

void BM_FirstPaintFromMemory(benchmark::State &state)
{
    const auto &f = fixture();
    MacHighlights highlights {HighlightCache(f.folder())};
    for (const auto &t : f.tiles)
        highlights.fetch(t.id); // from disk into memory once
    qint64 held = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto host = blocks(&highlights);
        paint(host.get());
        totalMs += double(clock.nsecsElapsed()) / 1e6;
        // Read after the clock, so the walk over the tiles stays out of totalMs, and while the
        // host still lives. Each iteration overwrites it, leaving the last one's value.
        held = heldPixmapBytes(host.get());
    }
    // Mean milliseconds per iteration over one full decode pass: 500 ms in 10 iterations against a
    // 200 ms pass gives 0.25.
    state.counters["vsFullDecode"] = totalMs / double(state.iterations()) / fullDecodeMs();
    state.counters["tilePixmapBytes/pictureBytes"] = double(held) / double(f.totalBytes);
    qint64 inMemory = 0;
    for (const auto &[id, bytes] : highlights.pictures())
        inMemory += bytes.size();
    state.counters["heldBytes/pictureBytes"] = double(held + inMemory) / double(f.totalBytes);
}

void BM_FirstPaintFromDiskCache(benchmark::State &state)
{
    const auto &f = fixture();
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Made anew inside the timed stretch, so no iteration inherits pictures an earlier one
        // loaded. Declared before the host, it is destroyed after the widgets that were given its
        // pointer.
        MacHighlights highlights {HighlightCache(f.folder())};
        auto host = blocks(&highlights);
        paint(host.get());
        totalMs += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["vsFullDecode"] = totalMs / double(state.iterations()) / fullDecodeMs();
}

BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintFromDiskCache)->Unit(benchmark::kMillisecond);

} // namespace

QUORVEL_WIDGET_BENCHMARK_MAIN();
