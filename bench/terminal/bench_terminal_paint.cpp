// The terminal widget painting a full 200x60 screen of coloured text against repainting after
// one row changed (only damaged rows are painted), offscreen into an image. Each paint follows
// a tick of the view's frame clock, as on screen: without one the view has nothing to draw
// again and only copies its last picture.

#include "Features/Terminal/Views/TerminalView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

class BenchClock : public TerminalFrameClock {
public:
    using TerminalFrameClock::TerminalFrameClock;
    void requestFrame() override {}
    void fire() { emit tick(); }
};

QByteArray colouredScreen()
{
    QByteArray s = "\x1b[H";
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x)
            s += "\x1b[38;5;" + QByteArray::number((x + y) % 216 + 16) + "m" + char('!' + (x * 7 + y) % 90);
        if (y < 59) s += "\r\n";
    }
    return s;
}

struct Setup {
    BenchClock clock;
    TerminalView view;
    QImage target;
    Setup()
    {
        view.setFrameClock(&clock);
        view.resize(view.cellSize().width() * 200, view.cellSize().height() * 60);
        view.feed(colouredScreen());
        target = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        clock.fire();
        view.render(&target); // warm the glyph cache
    }
};

void BM_PaintFullScreen(benchmark::State &state)
{
    Setup s;
    for (auto _ : state) {
        s.view.redrawAll();
        s.clock.fire();
        s.view.render(&s.target, QPoint(), QRegion(s.view.rect()));
        benchmark::DoNotOptimize(s.target.constBits());
    }
}

void BM_RepaintOneChangedRow(benchmark::State &state)
{
    Setup s;
    const int h = s.view.cellSize().height();
    int i = 0;
    for (auto _ : state) {
        s.view.feed("\x1b[30;1H\x1b[31mrow " + QByteArray::number(i++));
        s.clock.fire();
        // What the widget asks to repaint after a change of one row.
        s.view.render(&s.target, QPoint(0, 29 * h), QRegion(0, 29 * h, s.view.width(), h + 1));
        benchmark::DoNotOptimize(s.target.constBits());
    }
}

} // namespace

BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneChangedRow)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
