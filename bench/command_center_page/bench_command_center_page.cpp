// The command center page over seven days of 200 spoken entries each and a typed thread of
// 500 lines: the page built whole, against one typed line added to a page already shown
// (rows are kept by id, so only the new line's row is made).

#include "bench/support/WidgetBenchMain.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "LinkClients/DemoResponder.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "tests/commandcenter/InertContexts.h"
#include "tests/commandcenter/RestingEnvironment.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// One set of data serves both benchmarks: a controller with seven saved days of speech and a link
// with the typed thread. Pages read both through the plain pointers that context() hands out, so a
// page must not outlive its World.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<CommandCenterController> center;
    std::unique_ptr<MacLink> link;
    // Kept as a plain pointer so that BM_OneLineAdded can push lines into the same thread that is
    // attached to the link.
    MacCommandCenterThread *thread = nullptr;
    // Read once and handed to both the controller and the page as their clock, so a run that
    // passes midnight still sees the same day.
    QDateTime now = QDateTime::currentDateTime();
    // Counts on across calls, because the library may run a benchmark function several times over
    // this one World and a line's id must never repeat.
    int added = 0;

    World()
    {
        CommandCenterController::Environment env = test::restingEnvironment(dir.path());
        const QDateTime at = now;
        env.now = [at] { return at; };
        VoiceTranscriptStore store = *env.store;
        // Six days ago comes first and today last. The 200 entries are two minutes apart from
        // 8:00, so the last falls at 14:38 and no day spills into the next.
        for (int d = 6; d >= 0; --d) {
            VoiceDay day;
            const QDateTime start = QDateTime(now.date().addDays(-d), QTime(8, 0));
            day.day = VoiceTranscript::dayKey(start);
            for (int i = 0; i < 200; ++i) {
                VoiceEntry e;
                e.id = u"s-%1-%2"_s.arg(d).arg(i);
                // Receipts are tested first because 3 is odd too: entries 0 to 3 become you, it,
                // you, receipt, which gives 100, 50 and 50 of them a day.
                e.kind = i % 4 == 3 ? VoiceEntry::Kind::receipt : i % 2 ? VoiceEntry::Kind::it : VoiceEntry::Kind::you;
                e.at = start.addSecs(i * 120);
                e.text = u"spoken words number %1 about the build and the tests"_s.arg(i);
                if (e.kind == VoiceEntry::Kind::receipt) {
                    e.title = u"Login page"_s;
                    e.confidence = 0.875;
                }
                day.entries.push_back(e);
            }
            store.save(day);
        }
        center = std::make_unique<CommandCenterController>(env);
        // Loaded only now, once all seven days have been saved.
        center->loadTranscript();
        PairedDaemon record;
        record.id = u"studio"_s;
        record.name = u"Studio"_s;
        link = std::unique_ptr<MacLink>(makeLink(record, LinkClock::system()));
        std::vector<CommandCenterEntry> entries;
        // Three times 24 hours before today's midnight. The 500 lines are five minutes apart and
        // span about 41 and a half hours, so they fall among the spoken days.
        const QDateTime typedStart = QDateTime(now.date(), QTime(0, 0)).addSecs(-3600 * 24 * 3);
        for (int i = 0; i < 500; ++i) {
            CommandCenterEntry e;
            e.id = u"t-%1"_s.arg(i);
            e.at = typedStart.addSecs(i * 300).toUTC();
            e.kind = i % 2 ? u"it"_s : u"you"_s;
            e.text = u"typed line %1"_s.arg(i);
            entries.push_back(e);
        }
        // The typed thread of a sample computer of the record's own, kept on the link as it is.
        thread = new MacCommandCenterThread;
        auto *sample = new DemoResponder(record, LinkClock::system(), thread);
        sample->setTypedThread(entries);
        sample->serve(*thread);
        link->attachAsIs(thread);
    }

    CommandCenterPageContext context()
    {
        CommandCenterPageContext c = test::inertPageContext(center.get());
        MacLink *l = link.get();
        c.shownLink = [l] { return l; };
        c.allLinks = [l] { return std::vector<MacLink *> {l}; };
        const QDateTime at = now;
        c.now = [at] { return at; };
        return c;
    }
};

World &world()
{
    // Built at the first call, which both benchmarks make before their loop, so filling the store
    // is not timed.
    static World w;
    return w;
}

void BM_PageBuiltWhole(benchmark::State &state)
{
    World &w = world();
    size_t rows = 0;
    for (auto _ : state) {
        // The page is made and destroyed within each pass, so its destruction is timed as well.
        CommandCenterPage page(w.context());
        page.resize(900, 700);
        rows = page.rowIds().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PageBuiltWhole)->Unit(benchmark::kMillisecond);

void BM_OneLineAdded(benchmark::State &state)
{
    World &w = world();
    // Made once before the loop. The thread gains a line at each pass and is never cut back, so
    // the rows counter shows the size reached at the end.
    CommandCenterPage page(w.context());
    page.resize(900, 700);
    for (auto _ : state) {
        CommandCenterEntry e;
        e.id = u"added-%1"_s.arg(w.added++);
        // Every added line carries the same instant, so only the id tells them apart.
        e.at = w.now.toUTC();
        e.kind = u"it"_s;
        e.text = u"one more line"_s;
        w.thread->received(e);
        page.refresh();
        benchmark::DoNotOptimize(page.rowsBuilt());
    }
    state.counters["rows"] = double(page.rowIds().size());
}
BENCHMARK(BM_OneLineAdded)->Unit(benchmark::kMillisecond);

} // namespace

QUORVEL_WIDGET_BENCHMARK_MAIN()
