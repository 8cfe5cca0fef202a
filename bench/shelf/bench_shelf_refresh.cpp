// The shelf's refresh after one session of 300 on 3 computers changes: the change alone (the
// baseline: the link's own work and everything else that watches it) against the change with
// the shelf tracking the state, and with the dock tile fed the refresh's counts as well (its ring
// drawn again on each change, since each changes the counts). Counters: refreshes per change (1
// expected), windows made (0 expected: the refresh touches no window) and rings drawn per change.

#include "TestApplication.h"

#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "bench/support/PrivateSessionBus.h"
#include "App/ShelfCoordinator.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/System/Views/DockIntegration.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

std::vector<Session> sessions(const QString &computer)
{
    std::vector<Session> out;
    for (int i = 0; i < 100; ++i) {
        Session s;
        s.id = computer + QStringLiteral("-s%1").arg(i);
        s.name = s.id;
        s.cwd = QStringLiteral("/home/ada/project-%1").arg(i % 12);
        s.group = QStringLiteral("g%1").arg(i % 9);
        s.status = i % 4 == 0 ? SessionStatus::waiting : i % 4 == 1 ? SessionStatus::working : SessionStatus::idle;
        if (s.status == SessionStatus::waiting)
            s.waitingFor = i % 8 == 0 ? WaitingFor::answer : WaitingFor::done;
        s.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        s.statusSince = s.createdAt;
        out.push_back(std::move(s));
    }
    return out;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Application> state;
    // Owned by the state once handed to it.
    std::vector<MacLink *> links;

    explicit Fixture(bool track)
    {
        state = test::makeApplication(dir.path());
        for (const char *id : {"here", "mini", "studio"}) {
            PairedDaemon d = test::pairedRecord(QString::fromLatin1(id));
            links.push_back(demoLink(d, sessions(d.id), std::vector<Prompt> {}));
        }
        state->links().setLocalLink(links[0]);
        state->links().setRemoteLinks({links[1], links[2]});
        state->runtime().setPhase(Runtime::Phase::ready());
        if (track)
            state->shelfApp()->trackShelf();
        QCoreApplication::processEvents();
    }
    ~Fixture()
    {
        state.reset();
    }

    // One session of the second computer flips between working and idle.
    void change(int round)
    {
        MacLink *link = links[1];
        std::vector<Session> list = link->sessions();
        for (Session &s : list)
            if (s.id == QLatin1String("mini-s6"))
                s.status = round % 2 ? SessionStatus::working : SessionStatus::idle;
        link->setSortedSessions(std::move(list));
        QCoreApplication::processEvents();
    }
};

void run(benchmark::State &st, bool track, bool dockTile = false)
{
    Fixture fixture(track);
    DockIntegration dock;
    int rings = 0;
    QObject::connect(&dock, &DockIntegration::iconChanged, [&rings] { ++rings; });
    if (dockTile)
        fixture.state->shelfApp()->setDockTile([&dock](const DockCounts &counts) { dock.show(counts); });
    rings = 0;
    const int updates = fixture.state->shelf()->updates();
    const auto windows = QGuiApplication::allWindows().size();
    int round = 0;
    for (auto _ : st)
        fixture.change(++round);
    st.counters["refreshes_per_change"] = double(fixture.state->shelf()->updates() - updates) / double(std::max(1, round));
    st.counters["windows_made"] = double(QGuiApplication::allWindows().size() - windows);
    st.counters["rings_per_change"] = double(rings) / double(std::max(1, round));
    fixture.state->shelfApp()->setDockTile({});
}

void BM_SessionChange_Baseline(benchmark::State &st) { run(st, false); }
void BM_SessionChange_ShelfTracking(benchmark::State &st) { run(st, true); }
void BM_SessionChange_ShelfTrackingWithDockTile(benchmark::State &st) { run(st, true, true); }

BENCHMARK(BM_SessionChange_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionChange_ShelfTracking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionChange_ShelfTrackingWithDockTile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
