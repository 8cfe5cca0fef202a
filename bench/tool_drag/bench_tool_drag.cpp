// Recomputing a tool tab's drag for one pointer move with 100 registered zones (50 boxes, each
// a strip over a page, in five windows), against the registry's hit test alone and against the
// same move with a single zone. The ratios say what the target rules and the ghost cost over
// finding the zone, and how the cost grows with the number of zones.

#include "App/Application.h"
#include "bench/support/PrivateSessionBus.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// Builds a live application with small windows whose widgets are registered as drop zones, then
// times pointer moves across them. Scene lays out the boxes and records one global point inside
// each zone; both benchmarks walk those points in turn, one through the toolbox's drag, the other
// through the zones' hit test alone. Scene also puts the dragged tab into group g0, so the names
// BM_MoveDrag passes must match the ones used there. Member order matters: the windows are
// destroyed before the application, and the application before its folder.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<Application> app;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<QPointF> points;

    explicit Scene(int boxes)
    {
        Application::Environment environment = Application::Environment::standard();
        environment.folder = dir.path();
        environment.underTest = true;
        app = std::make_unique<Application>(environment);
        // Fifty boxes give 10 a window, so five windows; one box gives max(1, 0) = 1 and one
        // window with two zones. With 52 boxes it is still 10 a window, and a sixth window takes
        // the last two.
        const int perWindow = std::max(1, boxes / 5);
        for (int b = 0; b < boxes; ++b) {
            const QString group = QStringLiteral("g%1").arg(b / perWindow);
            const QString id = b % perWindow == 0 ? QStringLiteral("main") : QStringLiteral("box-%1").arg(b);
            // Box 0 always enters here, so windows.back() below is never called on an empty list.
            // Box 13 of 50 falls in group g1, row 3: its strip starts at y 120 and its page at y
            // 132.
            if (b % perWindow == 0) {
                auto window = std::make_unique<QWidget>();
                window->setGeometry(20 + 300 * int(windows.size()), 40, 290, 40 * perWindow);
                window->show();
                windows.push_back(std::move(window));
            }
            QWidget *window = windows.back().get();
            const int row = b % perWindow;
            auto *strip = new QWidget(window);
            strip->setGeometry(0, 40 * row, 290, 12);
            auto *page = new QWidget(window);
            page->setGeometry(0, 40 * row + 12, 290, 28);
            strip->show();
            page->show();
            const BoxRef ref {ToolPlace::main(), id};
            app->dropZones()->registerZone(strip, ToolDropZones::Key::strip(group, ref));
            app->dropZones()->registerZone(page, ToolDropZones::Key::page(group, ref));
            app->dropZones()->setMids({{ToolTab {Tool::browser, QStringLiteral("t%1").arg(b)}, 60.0}},
                                      ToolDropZones::Key::strip(group, ref));
            points.push_back(strip->mapToGlobal(QPointF(100, 6)));
            points.push_back(page->mapToGlobal(QPointF(200, 20)));
        }
        app->browsers()->setLayout(QStringLiteral("g0"), [](ToolboxLayout &l) {
            l.main.front().tabs = {ToolTab {Tool::browser, QStringLiteral("dragged")}, ToolTab {Tool::terminal, QStringLiteral("t")}};
        });
        // Events pending from showing the widgets are handled here, outside the timed loops.
        QCoreApplication::processEvents();
    }
};

void BM_MoveDrag(benchmark::State &state)
{
    Scene scene(int(state.range(0)));
    Application *app = scene.app.get();
    app->toolbox()->startToolDrag(QStringLiteral("g0"), ToolDragPayload::ofTab(ToolTab {Tool::browser, QStringLiteral("dragged")}),
                       BoxRef {ToolPlace::main(), QStringLiteral("main")}, QStringLiteral("Page"), Tool::browser);
    // The points alternate between strip and page, so each move lands in another zone than the one
    // before.
    size_t i = 0;
    for (auto _ : state) {
        app->toolbox()->moveToolDrag(scene.points[i++ % scene.points.size()]);
        benchmark::DoNotOptimize(app->toolbox()->toolDrag());
    }
    state.counters["zones"] = double(app->dropZones()->zones().size());
    app->toolbox()->cancelToolDrag();
}
BENCHMARK(BM_MoveDrag)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_HitOnly(benchmark::State &state)
{
    Scene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.app->dropZones()->hit(scene.points[i++ % scene.points.size()]));
    state.counters["zones"] = double(scene.app->dropZones()->zones().size());
}
BENCHMARK(BM_HitOnly)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data go to the test locations, never the person's own.
    QStandardPaths::setTestModeEnabled(true);
    // Declared before the application, so it outlives it.
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication app(argc, argv);
    ui::loadFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
