// The diff lines view against a QPlainTextEdit holding the same text, in one run: the first
// paint of a 10,000-line diff (hunks every 50 lines, texts 0 to 300 characters), scrolling it
// from top to bottom a page at a time, and one page of scrolling at 10,000 lines against 100.
// Ratios to the baselines are printed after the table.

#include "Features/Changes/Views/DiffLinesView.h"
#include "UI/Typography.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>

#include <map>

using namespace quorvel;
using namespace quorvel::views;

namespace {

// The seed is fixed, so each run measures the same text. With n = 10,000 there are 200 hunk
// headers and 9,800 numbered lines.
FileDiff makeDiff(int n)
{
    QRandomGenerator random(7);
    FileDiff diff {QStringLiteral("s"), QStringLiteral("big.ts"), {}, {}, {}, {}};
    qint64 number = 1;
    for (int i = 0; i < n; ++i) {
        // A header takes a place in the list but no line number: 49 lines follow the first one, so
        // the header at i = 50 reads "@@ -50,50 +50,50 @@".
        if (i % 50 == 0) {
            diff.lines.push_back({DiffLine::Kind::hunk, QStringLiteral("@@ -%1,50 +%1,50 @@").arg(number), {}, {}});
            continue;
        }
        // The bound is exclusive, so lengths run from 0 to 300 and some lines are empty.
        const int length = int(random.bounded(301));
        QString text;
        text.reserve(length);
        for (int c = 0; c < length; ++c)
            text += QChar(u'a' + char16_t(random.bounded(26)));
        // Sevens are tested first: i = 35 divides by both and is removed, i = 10 is added, i = 11
        // is context.
        const auto kind = i % 7 == 0 ? DiffLine::Kind::removed : i % 5 == 0 ? DiffLine::Kind::added : DiffLine::Kind::context;
        diff.lines.push_back({kind, text, number, number});
        ++number;
    }
    return diff;
}

QString plainText(const FileDiff &diff)
{
    QStringList lines;
    // A hunk header has no new line number and is written with 0, so the editor holds as many
    // lines as the diff view is given.
    for (const DiffLine &l : diff.lines)
        lines << QString::number(l.newLine.value_or(0)) + QLatin1Char(' ') + l.text;
    return lines.join(QLatin1Char('\n'));
}

const FileDiff &diff10k()
{
    static const FileDiff d = makeDiff(10000);
    return d;
}

// Paints into the image at once, with no window shown and no wait for the event loop, so the whole
// paint falls within the timed pass.
void paint(QWidget *w, QImage &image)
{
    image.fill(Qt::white);
    w->render(&image);
}

void BM_FirstPaint_DiffLinesView(benchmark::State &state)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new view each time: its construction and setDiff are part of the first paint, as the
        // editor's construction and setPlainText are below.
        DiffLinesView view;
        view.resize(800, 600);
        view.setDiff(diff10k());
        paint(view.viewport(), image);
    }
}
BENCHMARK(BM_FirstPaint_DiffLinesView)->Unit(benchmark::kMillisecond);

void BM_FirstPaint_PlainTextEdit(benchmark::State &state)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Joined before the timing, so the editor is charged for taking the text in but not for
    // building it.
    const QString text = plainText(diff10k());
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setFont(ui::Typography::mono.font());
        // Without wrapping a line of 300 characters stays one row, so the editor scrolls over one
        // row for each line.
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(800, 600);
        edit.setPlainText(text);
        paint(edit.viewport(), image);
    }
}
BENCHMARK(BM_FirstPaint_PlainTextEdit)->Unit(benchmark::kMillisecond);

// Positions come from the bar's own range and page step, so the same loop serves both views
// whatever unit their bars count in.
template <class View> void scrollAll(benchmark::State &state, View &view)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.verticalScrollBar();
    for (auto _ : state) {
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
            bar->setValue(v);
            paint(view.viewport(), image);
        }
        // Back to the top, so each pass begins with the same position.
        bar->setValue(0);
    }
}

void BM_ScrollAll_DiffLinesView(benchmark::State &state)
{
    DiffLinesView view;
    view.resize(800, 600);
    view.setDiff(diff10k());
    scrollAll(state, view);
}
BENCHMARK(BM_ScrollAll_DiffLinesView)->Unit(benchmark::kMillisecond);

void BM_ScrollAll_PlainTextEdit(benchmark::State &state)
{
    QPlainTextEdit edit;
    edit.setFont(ui::Typography::mono.font());
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(800, 600);
    edit.setPlainText(plainText(diff10k()));
    scrollAll(state, edit);
}
BENCHMARK(BM_ScrollAll_PlainTextEdit)->Unit(benchmark::kMillisecond);

// One page down and back in a diff of N lines.
void BM_OnePage_DiffLinesView(benchmark::State &state)
{
    // The large diff is the shared one; other sizes are made here, before the timing.
    const FileDiff diff = state.range(0) == 10000 ? diff10k() : makeDiff(int(state.range(0)));
    DiffLinesView view;
    view.resize(800, 600);
    view.setDiff(diff);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.verticalScrollBar();
    // The last full page before the end, so both sizes scroll a whole page.
    const int from = std::max(0, bar->maximum() - bar->pageStep());
    bool down = true;
    for (auto _ : state) {
        // Alternates between the two positions, because setting the value the bar already has
        // would scroll nothing.
        bar->setValue(down ? bar->maximum() : from);
        down = !down;
        paint(view.viewport(), image);
    }
}
BENCHMARK(BM_OnePage_DiffLinesView)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Prints the ratios of each measurement to its baseline in this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Aggregates such as means are left out, and a repeated benchmark keeps its last time.
        // Times are stored in seconds, so benchmarks reported in different units can be divided.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() * factor(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        // The ratios wait until every run has been reported. Their names must match the registered
        // ones exactly, with the argument after a slash, as in "/100".
        ConsoleReporter::Finalize();
        ratio("first paint, diff view / QPlainTextEdit", "BM_FirstPaint_DiffLinesView", "BM_FirstPaint_PlainTextEdit");
        ratio("scroll top to bottom, diff view / QPlainTextEdit", "BM_ScrollAll_DiffLinesView", "BM_ScrollAll_PlainTextEdit");
        ratio("one page, 10,000 lines / 100 lines", "BM_OnePage_DiffLinesView/10000", "BM_OnePage_DiffLinesView/100");
    }

private:
    static double factor(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        case benchmark::kSecond: return 1;
        }
        return 1;
    }
    void ratio(const char *what, const std::string &a, const std::string &b)
    {
        // A benchmark that was filtered out has no entry, and its ratio is not printed. The counts
        // come first because times[b] would insert a zero for a missing name.
        if (times.count(a) && times.count(b) && times[b] > 0)
            std::printf("ratio  %-52s %.3f\n", what, times[a] / times[b]);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    return quorvel::bench::runWidgetBenchmarks(argc, argv, &reporter);
}
