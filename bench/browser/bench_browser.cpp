// The browser's hot paths. One keystroke's suggestions over a full history of 200 entries,
// beside one pass that only computes the entries' keys (the baseline it cannot avoid);
// recording a visit (the list rebuilt and the whole history written to the settings file),
// beside encoding the stored form alone; and the JPEG ladder of a 3 MB picture, beside
// decoding it alone.

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/Browser/Model/BrowserSuggestions.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/ImageEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

std::vector<BrowserHistory::Entry> history(int n)
{
    std::vector<BrowserHistory::Entry> out;
    const QDateTime at(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < n; ++i)
        out.push_back({QUrl(QStringLiteral("https://docs%1.example.org/guide/page-%2?tab=%3").arg(i % 17).arg(i).arg(i % 5)),
                       QStringLiteral("Guide page %1 — layout and docs").arg(i), std::nullopt, at.addSecs(-i)});
    return out;
}

void keysAlone(benchmark::State &state)
{
    const auto entries = history(200);
    for (auto _ : state)
        for (const auto &e : entries)
            benchmark::DoNotOptimize(e.id());
}
BENCHMARK(keysAlone)->Unit(benchmark::kMicrosecond);

void suggestionsPerKeystroke(benchmark::State &state)
{
    const auto entries = history(200);
    // A query that matches nothing: every entry is looked at.
    for (auto _ : state)
        benchmark::DoNotOptimize(BrowserSuggestions::sections(QStringLiteral("layout zz"), entries));
}
BENCHMARK(suggestionsPerKeystroke)->Unit(benchmark::kMicrosecond);

void encodeAlone(benchmark::State &state)
{
    const auto entries = history(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(BrowserHistory::encode(entries));
}
BENCHMARK(encodeAlone)->Unit(benchmark::kMicrosecond);

void recordVisit(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.conf")));
    settings.setValue(settings::browserHistory.key(), BrowserHistory::encode(history(200)));
    BrowserHistory h(&settings);
    QDateTime at(QDate(2026, 2, 1), QTime(0, 0), QTimeZone::utc());
    int i = 0;
    for (auto _ : state) {
        at = at.addSecs(1);
        h.record(QUrl(QStringLiteral("https://docs3.example.org/guide/page-%1?tab=1").arg(i++ % 250)), std::nullopt, std::nullopt, at);
    }
}
BENCHMARK(recordVisit)->Unit(benchmark::kMicrosecond);

QByteArray picture()
{
    // Random colours make a PNG of about 3 MB.
    QImage image(1024, 1000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = rng.generate() | 0xFF000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void decodeAlone(benchmark::State &state)
{
    const QByteArray png = picture();
    state.counters["bytes"] = double(png.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::ImageEncoder::decode(png, 2048));
}
BENCHMARK(decodeAlone)->Unit(benchmark::kMillisecond);

void jpegLadder(benchmark::State &state)
{
    const QByteArray png = picture();
    for (auto _ : state) {
        const auto encoded = ui::ImageEncoder::encodeNow(png, QStringLiteral("browser"));
        if (!encoded || encoded->mime != QLatin1String("image/jpeg"))
            state.SkipWithError("not a JPEG");
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(jpegLadder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
