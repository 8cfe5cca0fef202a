// The voice assistant's work over 300 sessions on 3 computers: the session facts as the JSON
// text the model is given, one awareness pass that finds a change, and one routing decision;
// beside the baseline of writing the same number of small JSON objects with Qt's own writer.

#include "Features/Voice/Model/VoiceAwareness.h"
#include "Features/Voice/Model/VoiceRouter.h"
#include "Features/Voice/Model/VoiceSessionFact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Makes 300 invented sessions that are the same on every run and times four pieces of work over
// them: plain JSON writing, the fact list's text, a change pass and a routing decision. The
// sessions are built outside the timed loops, and kNow is the fixed moment that their ages and all
// calls are measured from, so no result depends on the clock.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, Qt::UTC);
// The indexes below are taken modulo 12, the number of words here, so the two must change
// together.
const char *kWords[] = {"relay", "login", "rate", "limit", "docs", "footer", "cache", "build", "tests", "parser", "sync", "upload"};

// Session 12 gets the title "relay login work 12", the folder relay-12 and the computer mac0. The
// title and summary are always set, which the benchmarks rely on when they dereference them.
std::vector<VoiceSessionFact> facts()
{
    std::vector<VoiceSessionFact> out;
    for (int i = 0; i < 300; ++i) {
        Session s;
        s.id = QStringLiteral("qv-s%1").arg(i);
        s.name = QStringLiteral("s%1").arg(i);
        s.agent = AgentKind::claude();
        s.cwd = QStringLiteral("/home/me/code/%1-%2").arg(QLatin1String(kWords[i % 12])).arg(i);
        s.status = SessionStatus(i % 4);
        if (s.status == SessionStatus::waiting)
            s.waitingFor = WaitingFor(i % 3);
        s.statusSince = kNow.addSecs(-i * 13);
        s.title = QStringLiteral("%1 %2 work %3").arg(QLatin1String(kWords[i % 12]), QLatin1String(kWords[(i / 12) % 12])).arg(i);
        s.summary = QStringLiteral("Working on the %1 of the %2.").arg(QLatin1String(kWords[(i + 3) % 12]), QLatin1String(kWords[(i + 5) % 12]));
        const QString mac = QStringLiteral("mac%1").arg(i % 3);
        out.push_back(VoiceSessionFact {mac, mac.toUpper(), s, QStringLiteral("Claude"), std::nullopt});
    }
    return out;
}

void baselineJson(benchmark::State &state)
{
    const auto fs = facts();
    for (auto _ : state) {
        QJsonArray list;
        for (const auto &f : fs)
            list.append(QJsonObject {{"handle", f.session.id}, {"title", *f.session.title}, {"computer", f.computer},
                {"folder", f.session.cwd}, {"agent", f.agent}, {"status", int(f.session.status)}, {"summary", *f.session.summary}});
        benchmark::DoNotOptimize(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
}
BENCHMARK(baselineJson);

void factsJson(benchmark::State &state)
{
    const auto fs = facts();
    // Kept outside the loop, so whatever it gathers in the first pass is there for the later ones.
    VoiceHandles handles;
    for (auto _ : state)
        benchmark::DoNotOptimize(voiceFactList(fs, handles, kNow).text());
}
BENCHMARK(factsJson);

void awarenessChange(benchmark::State &state)
{
    const auto before = facts();
    auto after = before;
    after[150].session.status = SessionStatus::waiting;
    after[150].session.waitingFor = WaitingFor::answer;
    VoiceHandles handles;
    for (auto _ : state) {
        // A new object for each pass, so every comparison starts from the snapshot of `before`;
        // the snapshot is part of the measured time.
        VoiceAwareness a;
        a.snapshot(before, handles, kNow);
        benchmark::DoNotOptimize(a.changes(after, handles, kNow.addSecs(1)));
    }
}
BENCHMARK(awarenessChange);

void routingDecision(benchmark::State &state)
{
    std::vector<VoiceRouter::Candidate> cs;
    // Dropping the first three characters turns qv-s12 into s12, and the last section of the path
    // is relay-12.
    for (const auto &f : facts())
        cs.push_back({f.key(), f.session.id.mid(3), *f.session.title, f.session.name, f.session.cwd.section('/', -1), f.session.summary,
            f.session.status, f.session.statusSince, QStringLiteral("the agent said it fixed the cache")});
    // Two titles, those of sessions 12 and 156, begin with "relay login", so the request does not
    // single out one title.
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceRouter::decide(QStringLiteral("tell the relay login one to run the tests"), std::nullopt,
            VoiceRouter::Action::prompt, cs, kNow));
}
BENCHMARK(routingDecision);

} // namespace

BENCHMARK_MAIN();
