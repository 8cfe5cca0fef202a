/*
 * Expands to a whole program entry point, so a benchmark's source uses the macro once, outside any
 * namespace, and registers its benchmarks beside it.
 */
#pragma once

// The main() of a benchmark that needs an event loop but no widgets.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The application object comes first and outlives the run, so timers and sockets made inside a
// benchmark have one to work with. Nothing here calls exec(): a benchmark that waits for events
// has to turn the loop itself.
#define QUORVEL_CORE_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
