// One keystroke in a 2,000-line plan, restyling included, in Preview and in Markdown, as a
// ratio to the same keystroke in the same widget with no styling (the baseline): a character
// typed in the middle of the plan, then the view painted.

#include "Features/Plans/Views/PlanEditor.h"
#include "bench/support/WidgetBenchMain.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::views;

namespace {

// Builds a Markdown plan of 2,000 lines and times single characters typed into an editor that
// shows it. Each benchmark makes its own Editor, whose constructor loads the plan, shows the view
// and places the cursor; keystroke() then runs once per iteration, so the text grows by one
// character each time. All three runs divide their mean by one baseline, which is measured once
// per process.
QString plan()
{
    QStringList lines;
    // The size is tested only between passes. Each pass adds ten lines, so the loop ends after i =
    // 199 with exactly 2,000.
    for (int i = 0; lines.size() < 2000; ++i) {
        lines << QStringLiteral("## Step %1: change **the cache** of `module_%1`").arg(i);
        lines << QStringLiteral("- [ ] Move _the reader_ to the new store, keeping its *order*");
        lines << QStringLiteral("| Part %1 | Owner | `state` |").arg(i);
        lines << QStringLiteral("|---|---|---|");
        lines << QStringLiteral("| reader | me | **done** |");
        lines << QStringLiteral("```");
        lines << QStringLiteral("let x = read(%1) | 0;").arg(i);
        lines << QStringLiteral("```");
        lines << QString();
        lines << QStringLiteral("Plain words that explain why the step comes where it does.");
    }
    return lines.join(QLatin1Char('\n'));
}

struct Editor {
    PlanTextEdit view;
    PlanEditorCoordinator coordinator {&view};

    Editor(bool styled, bool markdown)
    {
        view.resize(1000, 800);
        // Detached before the plan is loaded, so neither the load nor the typing is styled.
        if (!styled)
            view.highlighter()->setDocument(nullptr);
        coordinator.sync(plan(), false, markdown, QStringLiteral("s1"), true);
        view.show();
        QTest::qWaitForWindowExposed(&view);
        QTextCursor c = view.textCursor();
        c.setPosition(view.document()->findBlockByNumber(1001).position() + 10);
        view.setTextCursor(c);
        view.setFocus();
        // Work left over from showing and focusing is done here, before the first timed key.
        QCoreApplication::processEvents();
    }

    // Microseconds of one typed character with its paint.
    double keystroke()
    {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(&view, Qt::Key_X);
        // repaint() paints at once, where update() would only queue the paint and leave it outside
        // the measured time.
        view.viewport()->repaint();
        return double(t.nsecsElapsed()) / 1000.0;
    }
};

double baselineMicros()
{
    // The static runs its 200 keystrokes on the first call only; later calls return the stored
    // mean.
    static double micros = [] {
        Editor e(false, false);
        double total = 0;
        for (int i = 0; i < 200; ++i)
            total += e.keystroke();
        return total / 200;
    }();
    return micros;
}

void keystroke(benchmark::State &state, bool styled, bool markdown)
{
    Editor e(styled, markdown);
    double total = 0;
    for (auto _ : state)
        total += e.keystroke();
    state.counters["us"] = total / double(state.iterations());
    // Asked for after the loop, so measuring the baseline adds nothing to the timed iterations. A
    // mean of 300 us against a baseline of 100 us gives 3.
    state.counters["vsUnstyled"] = total / double(state.iterations()) / baselineMicros();
}

void BM_UnstyledKeystroke(benchmark::State &state) { keystroke(state, false, false); }
void BM_PreviewKeystroke(benchmark::State &state) { keystroke(state, true, false); }
void BM_MarkdownKeystroke(benchmark::State &state) { keystroke(state, true, true); }

} // namespace

BENCHMARK(BM_UnstyledKeystroke)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewKeystroke)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkdownKeystroke)->Iterations(200)->Unit(benchmark::kMicrosecond);

QUORVEL_WIDGET_BENCHMARK_MAIN();
