#pragma once

// The main() of a benchmark of widgets: offscreen, with the application's fonts loaded.

#include "UI/Typography.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace quorvel::bench {

// Runs the benchmarks, reported by the program's own reporter when it gives one (one that
// prints ratios after the table, say).
inline int runWidgetBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter *reporter = nullptr)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quorvel::ui::loadFonts();
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvel::bench

#define QUORVEL_WIDGET_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char **argv) { return quorvel::bench::runWidgetBenchmarks(argc, argv); }
