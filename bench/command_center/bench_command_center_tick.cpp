// The spoken command center's tick over 300 sessions on 3 computers, with a live conversation
// ready on the voice stand-in (audio on a private PulseAudio): the light tick that runs ten
// times a second (phase, level and microphone gate), and the once-a-second tick (timed
// effects, the awareness pass over every session, queued receipts, the transcript save).
// Beside them the baseline of one awareness pass alone over the same sessions.

#include "bench/support/CoreBenchMain.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/commandcenter/LinksHost.h"
#include "tests/commandcenter/StandinEnvironment.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

struct World {
    QTemporaryDir dir;
    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<VoiceStandinProcess> voice;
    std::vector<std::unique_ptr<MacLink>> links;
    std::unique_ptr<test::LinksHost> host;
    std::unique_ptr<CommandCenterController> center;
    int flip = 0;

    static std::vector<Session> sessions(int mac, int flip)
    {
        std::vector<Session> out;
        for (int i = 0; i < 100; ++i) {
            Session s;
            s.id = u"qv-%1-%2"_s.arg(mac).arg(i);
            s.name = s.id;
            s.title = u"work %1 on %2"_s.arg(i).arg(mac);
            s.agent = AgentKind::claude();
            s.cwd = u"/home/me/code/p%1"_s.arg(i % 17);
            // One session changes at every pass, so the awareness has something to tell.
            s.status = (i == 0 && flip % 2) ? SessionStatus::working : SessionStatus::idle;
            s.statusSince = QDateTime::currentDateTimeUtc();
            out.push_back(s);
        }
        return out;
    }

    bool start()
    {
        if (!PrivatePulse::isInstalled())
            return false;
        pulse = std::make_unique<PrivatePulse>(dir.filePath(u"pulse"_s));
        if (!pulse->start(24000))
            return false;
        qputenv("PULSE_SERVER", pulse->server().toUtf8());
        voice = std::make_unique<VoiceStandinProcess>(dir.path());
        if (!voice->start())
            return false;
        for (int m = 0; m < 3; ++m) {
            PairedDaemon d;
            d.id = u"mac%1"_s.arg(m);
            d.name = u"Mac %1"_s.arg(m);
            d.host = u"127.0.0.1"_s;
            links.push_back(std::unique_ptr<MacLink>(makeLink(d, LinkClock::system())));
            links.back()->setSortedSessions(sessions(m, 0));
        }
        CommandCenterController::Environment env = standinTokenEnvironment(*voice, dir.path());
        env.timings.tick = std::chrono::hours(1);
        env.timings.idleLimit = 1e9;
        env.timings.renewOpenAI = 1e9;
        center = std::make_unique<CommandCenterController>(env);
        std::vector<MacLink *> raw;
        for (auto &l : links)
            raw.push_back(l.get());
        host = std::make_unique<test::LinksHost>(raw);
        center->setHost(host.get(), {});
        center->start();
        for (int i = 0; i < 200 && !(center->conversation().isReady && center->hasSocket()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return center->conversation().isReady;
    }
    // Ticks untimed until the next one is the once-a-second one.
    void toSecondTick()
    {
        while ((center->ticks() + 1) % 10 != 0)
            center->tick();
    }
    void changeOneSession()
    {
        ++flip;
        links[0]->setSortedSessions(sessions(0, flip));
    }
};

World &world()
{
    static World w;
    static const bool ready = w.start();
    if (!ready)
        qFatal("the voice stand-in or PulseAudio did not start");
    return w;
}

void awarenessPassAlone(benchmark::State &state)
{
    World &w = world();
    VoiceAwareness awareness;
    awareness.snapshot(w.center->runner()->sessionFacts(), w.center->runner()->handles, QDateTime::currentDateTime());
    for (auto _ : state) {
        state.PauseTiming();
        w.changeOneSession();
        state.ResumeTiming();
        benchmark::DoNotOptimize(awareness.changes(w.center->runner()->sessionFacts(), w.center->runner()->handles, QDateTime::currentDateTime()));
    }
}
BENCHMARK(awarenessPassAlone)->Unit(benchmark::kMicrosecond);

void lightTick(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        if ((w.center->ticks() + 1) % 10 == 0)
            w.center->tick();
        state.ResumeTiming();
        w.center->tick();
    }
}
BENCHMARK(lightTick)->Unit(benchmark::kMicrosecond);

void secondTick(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.toSecondTick();
        w.changeOneSession();
        state.ResumeTiming();
        w.center->tick();
        state.PauseTiming();
        // The socket's answers to the notes are read between passes.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!w.center->phase().isLive())
        state.SkipWithError("the conversation ended");
}
BENCHMARK(secondTick)->Unit(benchmark::kMicrosecond);

} // namespace

QUORVEL_CORE_BENCHMARK_MAIN()
