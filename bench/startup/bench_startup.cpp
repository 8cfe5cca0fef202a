// Cold start: the time from main() to the main window's first paint, offscreen, with the
// stand-in service running on ports of its own; then the time until the phase is ready. The
// benchmark that follows builds and paints a fresh main window over the same running state.
//
//   bench_startup [benchmark flags]

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/MainWindow.h"
#include "bench/support/AppBench.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Typography.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Starts a service process, brings up the application against it and prints how long the first
// paint and the ready phase took from the start of main(). Only then do the registered benchmarks
// run, building further windows over the same application state. The timer and the state pointer
// are globals: main() starts the one and sets the other before any benchmark reads it.
QElapsedTimer g_sinceMain;
// Not owned: main() holds the object and destroys it after the benchmarks have run.
quorvel::Application *g_state = nullptr;

void BM_MainWindowToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        quorvel::AppWindows app(g_state);
        bool painted = false;
        QObject::connect(app.mainWindow(), &quorvel::MainWindow::firstPaint, [&] { painted = true; });
        app.mainWindow()->show();
        // Waiting runs the event loop, which the paint needs. A window that hasn't painted after 5
        // seconds ends the wait, with painted still false.
        QTest::qWaitFor([&] { return painted; }, 5000);
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_sinceMain.start();
    // Qt picks its platform when the QApplication is constructed, so this must be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Settings and data go to a temporary directory that is removed at exit, so a run starts
    // without the user's own files.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());

    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const quint16 ws = quorvel::bench::freePort();
    const quint16 control = quorvel::bench::freePort();
    QProcess service;
    service.setProgram(QStringLiteral(QUORVEL_STANDIN_PATH));
    service.setArguments({QStringLiteral("--ws-port"), QString::number(ws), QStringLiteral("--control-port"),
                          QString::number(control), QStringLiteral("--script"),
                          QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"),
                          QStringLiteral("--state-dir"), home.path() + QStringLiteral("/standin")});
    service.start();
    service.waitForStarted(5000);
    // The service's first output, or 5 seconds without any, ends its share of the start.
    service.waitForReadyRead(5000);
    const qint64 serviceUp = g_sinceMain.elapsed();

    // The cold path, as main.cpp runs it: fonts, the state, the application object, show.
    const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ws, control);
    auto state = std::make_unique<quorvel::Application>(environment);
    g_state = state.get();
    // Stays at -1 until the window paints; the wait below tests for that.
    qint64 firstPaint = -1;
    {
        // Lives only in this block, so these windows are gone before the benchmark builds its own
        // over the same state.
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        QObject::connect(app->mainWindow(), &quorvel::MainWindow::firstPaint,
                         [&] { firstPaint = g_sinceMain.elapsed(); });
        app->mainWindow()->show();
        app->launch();
        QTest::qWaitFor([&] { return firstPaint >= 0; }, 10000);
        QTest::qWaitFor([&] { return state->runtime().phase().isReady(); }, 15000);
        // Read after both waits, so it is never earlier than the first paint, even if the phase
        // was ready sooner.
        const qint64 ready = g_sinceMain.elapsed();
        // With a first paint at 900 ms and the service up at 400 ms, the last figure is 500 ms.
        std::printf("main() to first paint of the main window: %lld ms, without the %lld ms the stand-in took to start: %lld ms\n",
                    static_cast<long long>(firstPaint), static_cast<long long>(serviceUp),
                    static_cast<long long>(firstPaint - serviceUp));
        std::printf("main() to phase ready (paired and connected), without the stand-in's start: %lld ms%s\n",
                    static_cast<long long>(ready - serviceUp), state->runtime().phase().isReady() ? "" : " (not reached)");
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The state goes while the service still runs and the QApplication still exists; the service
    // is killed after it.
    state.reset();
    service.kill();
    service.waitForFinished(5000);
    return 0;
}
