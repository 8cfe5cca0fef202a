// Scrolling the component gallery from top to bottom, one step at a time with each step
// painted: samples out of sight standing in as empty areas of their height, against every
// sample's view kept and drawn.

#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/ComponentSample.h"
#include "UI/Typography.h"
#include "bench/support/WidgetBenchMain.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void scrollThrough(benchmark::State &state, bool releases)
{
    ui::loadFonts();
    ComponentSample::setReleasesOutOfView(releases);
    ComponentGallery gallery;
    gallery.resize(1200, 900);
    gallery.show();
    QApplication::processEvents();
    QScrollArea *area = gallery.scrollArea();
    QScrollBar *bar = area->verticalScrollBar();
    const int step = std::max(1, area->viewport()->height() / 3);
    for (auto _ : state) {
        for (int at = 0; at <= bar->maximum(); at += step) {
            bar->setValue(at);
            area->viewport()->repaint();
        }
        bar->setValue(0);
        area->viewport()->repaint();
    }
    state.counters["steps"] = double(bar->maximum() / step + 1);
    ComponentSample::setReleasesOutOfView(true);
}

void BM_ScrollWithSpacers(benchmark::State &state)
{
    scrollThrough(state, true);
}
BENCHMARK(BM_ScrollWithSpacers)->Unit(benchmark::kMillisecond);

void BM_ScrollKeepingEveryView(benchmark::State &state)
{
    scrollThrough(state, false);
}
BENCHMARK(BM_ScrollKeepingEveryView)->Unit(benchmark::kMillisecond);

} // namespace

QUORVEL_WIDGET_BENCHMARK_MAIN()
