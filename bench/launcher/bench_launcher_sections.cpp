// The launcher's sections for one keystroke, computed afresh as the model does at every key:
// 8 pinned and 8 recent folders and 8 nearby listings of 500 folders each. The baseline is an
// empty query over the same places (no listing is searched), so the ratio shows what the
// search through the listings costs.

#include "Features/Launcher/Model/FolderChoices.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

struct Places {
    QStringList pinned, recent;
    std::vector<FolderListing> listings;
    std::vector<const FolderListing *> nearby;

    Places()
    {
        for (int i = 0; i < 8; ++i) {
            pinned << QStringLiteral("~/work/pinned-%1").arg(i);
            recent << QStringLiteral("~/code/recent-project-%1").arg(i);
        }
        for (int l = 0; l < 8; ++l) {
            FolderListing listing;
            listing.path = l == 0 ? QStringLiteral("~") : QStringLiteral("~/area-%1").arg(l);
            for (int i = 0; i < 500; ++i)
                listing.folders.push_back(QStringLiteral("Folder-%1-%2 project").arg(l).arg(i));
            listings.push_back(std::move(listing));
        }
        for (const FolderListing &l : listings)
            nearby.push_back(&l);
    }
};

const Places &places()
{
    static const Places p;
    return p;
}

void BM_sectionsEmptyQuery(benchmark::State &state)
{
    const Places &p = places();
    for (auto _ : state)
        benchmark::DoNotOptimize(folderSections(QString(), p.pinned, p.recent, std::nullopt, p.nearby));
}
BENCHMARK(BM_sectionsEmptyQuery);

void BM_sectionsSearchWord(benchmark::State &state)
{
    const Places &p = places();
    for (auto _ : state)
        benchmark::DoNotOptimize(folderSections(QStringLiteral("proj 1"), p.pinned, p.recent, std::nullopt, p.nearby));
}
BENCHMARK(BM_sectionsSearchWord);

} // namespace

BENCHMARK_MAIN();
