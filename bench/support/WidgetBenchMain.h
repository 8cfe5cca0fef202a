#pragma once

// The main() of a benchmark of widgets: offscreen, with the application's fonts loaded.

#include "UI/Typography.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#define QUORVEL_WIDGET_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        quorvel::ui::loadFonts();                                                                                      \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
