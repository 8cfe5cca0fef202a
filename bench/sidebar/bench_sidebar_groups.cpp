// The sidebar regroups and reorders a computer's sessions on every change of its list.

#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// n sessions in groups of `perGroup`, the last group's sessions alone.
std::vector<Session> sessions(int n, int perGroup)
{
    std::vector<Session> out;
    const QDateTime start(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        Session s;
        s.id = QStringLiteral("s-%1").arg(i);
        s.name = s.id;
        s.cwd = QStringLiteral("/srv/code/app/%1").arg(i % 7);
        s.createdAt = start.addSecs(i);
        // With n = 50 and perGroup = 8 the first 42 sessions get a group: g-0 to g-4 are full and
        // g-5 holds only sessions 40 and 41. When n equals perGroup, no session gets one.
        if (i < n - perGroup) {
            s.group = QStringLiteral("g-%1").arg(i / perGroup);
            // Order runs against the list: session 0 gets 7 and session 7 gets 0, so list order
            // and order inside a group disagree.
            s.order = perGroup - 1 - i % perGroup;
        }
        out.push_back(std::move(s));
    }
    return out;
}

void groupAndOrder(benchmark::State &state)
{
    const auto list = sessions(int(state.range(0)), 8);
    std::vector<QString> order;
    // Inserting at the front stores the groups in reverse, so orderGroups is given an order
    // opposite to the one groups() returns.
    for (const SessionGroup &g : SessionGroup::groups(list))
        order.insert(order.begin(), g.id);
    for (auto _ : state) {
        auto shown = orderGroups(SessionGroup::groups(list), order);
        // Reading each name is part of the timed work.
        for (const SessionGroup &g : shown)
            benchmark::DoNotOptimize(g.name());
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(groupAndOrder)->Arg(50)->Arg(500)->Arg(5000);

void reconcileAfterMove(benchmark::State &state)
{
    const auto previous = sessions(int(state.range(0)), 8);
    auto next = previous;
    // Session 3 leaves g-0 for a group that the stored order doesn't hold, while the other
    // sessions stay as they were.
    next[3].group = QStringLiteral("g-new");
    std::vector<QString> stored;
    for (const SessionGroup &g : SessionGroup::groups(previous))
        stored.push_back(g.id);
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupOrderStore::reconciled(stored, next, previous));
}
BENCHMARK(reconcileAfterMove)->Arg(50)->Arg(500)->Arg(5000);

void reconcileFirstList(benchmark::State &state)
{
    // Every session alone and nothing stored: each group is new.
    const auto list = sessions(int(state.range(0)), int(state.range(0)));
    // Both the stored order and the previous list are empty.
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupOrderStore::reconciled({}, list, {}));
}
BENCHMARK(reconcileFirstList)->Arg(50)->Arg(500)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
