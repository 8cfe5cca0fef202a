// The comments column with 300 threads of 5 comments each: built and laid out from nothing,
// then brought up to date by a list in which one thread gained a comment. The update keeps
// every other row, so its ratio to the build shows what redoing one row costs.

#include "CommentsFixtures.h"

#include "Features/Comments/Views/CommentsColumn.h"
#include "UI/Typography.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include <map>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

// Both the published link in Setup and every list received carry this token.
const QString token = QStringLiteral("tok");

std::vector<CommentThread> threads(int n)
{
    // Ids are unique throughout, while the board files and the last argument rotate: thread 10 has
    // comments t10c0 to t10c4, sits on r2-board.html and passes 1.
    std::vector<CommentThread> out;
    for (int t = 0; t < n; ++t) {
        std::vector<ThreadComment> comments;
        for (int c = 0; c < 5; ++c)
            comments.push_back(comment(QStringLiteral("t%1c%2").arg(t).arg(c), reviewer(QStringLiteral("Reviewer %1").arg(c)),
                                       QStringLiteral("Comment %1 on thread %2: the spacing under the heading looks off.").arg(c).arg(t)));
        out.push_back(makeThread(QStringLiteral("t%1").arg(t), boardAnchor(QStringLiteral("r%1-board.html").arg(t % 9 + 1), QStringLiteral("Hero")),
                             std::move(comments), t % 3));
    }
    return out;
}

// The link in the context points at the comments member beside it, so a Setup must stay where it
// was made. The context is declared second and therefore destroyed first.
struct Setup {
    MacComments comments;
    FieldCommentsContext context;
    Setup()
    {
        PublishedLink l;
        l.token = token;
        l.kind = QStringLiteral("canvas");
        context.link = CommentsLink {{}, &comments, l};
    }
};

void BM_Build(benchmark::State &state)
{
    const auto list = threads(300);
    for (auto _ : state) {
        // A fresh model and column for each pass. The column is declared after the Setup and so
        // goes first, while the context it points at still exists.
        Setup s;
        s.comments.received(CommentsList {{}, token, list, {}});
        CommentsColumn column(&s.context, QStringLiteral("g"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        column.resize(300, 800);
        // Lays the rows out at once, within the timing, instead of leaving it to a later layout
        // event.
        column.layout()->activate();
        benchmark::DoNotOptimize(column.rows().size());
        state.PauseTiming();
        // Rows removed later are deleted here, outside the timing.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

void BM_UpdateOneThread(benchmark::State &state)
{
    // Kept across the passes, so thread 150 grows: it starts with 5 comments and has 13 at the
    // eighth pass. The list and the counter n start afresh together, which keeps the new ids
    // unique.
    auto list = threads(300);
    Setup s;
    s.comments.received(CommentsList {{}, token, list, {}});
    CommentsColumn column(&s.context, QStringLiteral("g"), ToolTab {Tool::canvas, QStringLiteral("shared")});
    column.resize(300, 800);
    // The first full layout is done before the loop, so that the passes time updates only.
    column.layout()->activate();
    int n = 0;
    for (auto _ : state) {
        list[150].comments.push_back(comment(QStringLiteral("new%1").arg(n++), reviewer(QStringLiteral("Late")), QStringLiteral("One more thing.")));
        s.comments.received(CommentsList {{}, token, list, {}});
        column.refresh();
        column.layout()->activate();
        benchmark::DoNotOptimize(column.rows().size());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateOneThread)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Aggregates such as a mean are passed over. Repeated runs of one name overwrite each
        // other, so the last one counts.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Both names are looked up first, since a filter may have left one out and operator[]
        // would then insert a zero to divide by. Both times are in milliseconds, so 2 against 80
        // prints 0.0250.
        if (times.count("BM_Build") && times.count("BM_UpdateOneThread"))
            std::printf("ratio  %-52s %.4f\n", "update of one thread / build of 300", times["BM_UpdateOneThread"] / times["BM_Build"]);
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    return quorvel::bench::runWidgetBenchmarks(argc, argv, &reporter);
}
