// The sidebar with 50 groups of 10 sessions: updating it after one session changed (its card
// repaints; nothing else is built again), against building the whole list once.

#include "tests/sidebar/HostContext.h"

#include "Features/Sidebar/Views/SidebarView.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonFrame.h"
#include "UI/Typography.h"
#include "bench/support/WidgetBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Times a sidebar over 500 sessions in two ways: a single changed session sent through the link to
// a view that stays open, and a host and view built afresh in each pass. Both benchmarks use the
// same link, which is made on first use and kept for the whole process, so changes made by one
// remain in the list the other sees.
std::vector<Session> manySessions()
{
    std::vector<Session> out;
    const QDateTime created = QDateTime::currentDateTimeUtc();
    for (int g = 0; g < 50; ++g)
        for (int i = 0; i < 10; ++i) {
            Session s;
            s.id = QStringLiteral("s-%1-%2").arg(g).arg(i);
            s.name = s.id;
            s.agent = AgentKind::claude();
            s.cwd = QStringLiteral("/home/me/project-%1").arg(g);
            s.status = i % 3 == 0 ? SessionStatus::working : SessionStatus::idle;
            s.group = QStringLiteral("g-%1").arg(g);
            s.order = i;
            s.lastLine = QStringLiteral("$ make test");
            s.createdAt = created;
            out.push_back(s);
        }
    return out;
}

MacLink *demoLink()
{
    PairedDaemon d;
    d.id = QStringLiteral("bench");
    d.name = QStringLiteral("Bench");
    // Calls the overload with three arguments, not itself. The static makes the link and its
    // sessions only once; later calls return the same pointer.
    static MacLink *link = demoLink(d, manySessions(), std::vector<Prompt> {});
    return link;
}

void BM_OneSessionChanged(benchmark::State &state)
{
    MacLink *link = demoLink();
    test::HostContext host(link);
    SidebarView view(&host);
    view.resize(420, 900);
    view.show();
    // Lets the events queued by show() run before timing starts.
    QCoreApplication::processEvents();
    // A copy, edited and sent again in each pass; the link must hold at least 256 sessions.
    Session changed = link->sessions()[255];
    int n = 0;
    for (auto _ : state) {
        // The counter makes the text different in every pass, so each update carries a real
        // change.
        changed.lastLine = QStringLiteral("line %1").arg(++n);
        link->dispatch(DaemonFrame(DaemonFrame::SessionUpdated {changed}));
        view.refresh();
    }
}
BENCHMARK(BM_OneSessionChanged)->Unit(benchmark::kMicrosecond);

void BM_BuildWholeList(benchmark::State &state)
{
    MacLink *link = demoLink();
    // Host and view go out of scope at the end of each pass, so the time includes taking them down
    // as well.
    for (auto _ : state) {
        test::HostContext host(link);
        SidebarView view(&host);
        view.resize(420, 900);
        benchmark::DoNotOptimize(view.shownGroups().size());
    }
}
BENCHMARK(BM_BuildWholeList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

QUORVEL_WIDGET_BENCHMARK_MAIN()
