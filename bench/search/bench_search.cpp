// The palette's matches and sections for one redraw over 5,000 sessions and 5,000
// conversations, with ASCII or accented titles, for an empty query, one word, two words and
// an action query. The baseline in the same run is a plain case-insensitive
// QString::contains scan of the same fields for the same words, so the ratio shows what
// folding, ranking, ordering and sectioning cost beyond finding the text. BM_search works on
// lists that are already shared, as the rows share them; BM_searchWithCopy also pays the one
// copy of both lists that the palette makes of the link's lists on every redraw.

#include "Features/Search/Model/SearchResults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::SearchResults;

namespace {

struct Lists {
    std::vector<Session> sessions;
    std::vector<Conversation> conversations;
    std::vector<Command> commands;
    SharedSessions sharedSessions;
    SharedConversations sharedConversations;

    explicit Lists(bool accented)
    {
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
        const QStringList words = accented ? QStringList {"Café", "crème", "Überprüfung", "déploiement", "façade", "naïve"}
                                           : QStringList {"cafe", "cream", "review", "deploy", "facade", "naive"};
        for (int i = 0; i < 5000; ++i) {
            Session s;
            s.id = QStringLiteral("qv-s%1").arg(i);
            s.name = QStringLiteral("s%1").arg(i);
            s.title = words[i % 6] + QStringLiteral(" task %1 ").arg(i) + words[(i / 6) % 6];
            s.cwd = QStringLiteral("/home/me/projects/%1-%2").arg(words[(i / 36) % 6]).arg(i % 300);
            s.agent = i % 3 ? AgentKind::claude() : AgentKind::codex();
            s.status = SessionStatus(i % 4);
            s.statusSince = base.addSecs(i * 7 % 5000);
            s.createdAt = base.addSecs(i);
            sessions.push_back(s);
            Conversation c;
            c.id = QStringLiteral("conv-%1").arg(i);
            c.title = words[(i + 2) % 6] + QStringLiteral(" talk %1").arg(i);
            c.cwd = s.cwd;
            c.lastPrompt = QStringLiteral("please look at the %1 again").arg(words[(i + 4) % 6]);
            c.updatedAt = base.addSecs(i * 13 % 7000);
            conversations.push_back(c);
        }
        for (const char *t : {"New Session…", "New Session Here", "New Group…", "Show Sidebar", "Pair a Phone or Computer…"})
            commands.push_back({QString::fromUtf8(t), QString::fromUtf8(t), std::nullopt, QStringLiteral("plus")});
        sharedSessions = std::make_shared<const std::vector<Session>>(sessions);
        sharedConversations = std::make_shared<const std::vector<Conversation>>(conversations);
    }
};

const Lists &lists(bool accented)
{
    static const Lists ascii(false), accents(true);
    return accented ? accents : ascii;
}

const char *const kQueries[] = {"", "creme", "creme task", "> session"};

void BM_search(benchmark::State &state)
{
    const Lists &l = lists(state.range(0));
    const QString query = QString::fromUtf8(kQueries[state.range(1)]);
    // Recomputing gives the same result: nothing is kept between redraws.
    const Matches once = matches(query, l.sessions, {}, l.conversations, l.commands);
    if (!(once == matches(query, l.sessions, {}, l.conversations, l.commands))) {
        std::fputs("two redraws gave different matches\n", stderr);
        std::abort();
    }
    // Shared and copied lists give the same rows.
    if (!(once == matches(query, l.sharedSessions, {}, l.sharedConversations, l.commands))) {
        std::fputs("shared lists gave different matches\n", stderr);
        std::abort();
    }
    for (auto _ : state) {
        const Matches m = matches(query, l.sharedSessions, {}, l.sharedConversations, l.commands);
        benchmark::DoNotOptimize(sections(query, Scope::all, m));
    }
    state.SetLabel(std::string(state.range(0) ? "accented" : "ascii") + " \"" + kQueries[state.range(1)] + "\"");
}

void BM_searchWithCopy(benchmark::State &state)
{
    const Lists &l = lists(state.range(0));
    const QString query = QString::fromUtf8(kQueries[state.range(1)]);
    for (auto _ : state) {
        const Matches m = matches(query, l.sessions, {}, l.conversations, l.commands);
        benchmark::DoNotOptimize(sections(query, Scope::all, m));
    }
    state.SetLabel(std::string(state.range(0) ? "accented" : "ascii") + " \"" + kQueries[state.range(1)] + "\"");
}

// The same fields and words, found with QString::contains ignoring case; nothing ordered.
void BM_containsScan(benchmark::State &state)
{
    const Lists &l = lists(state.range(0));
    const QString query = QString::fromUtf8(kQueries[state.range(1)]);
    const QStringList ws = words(query);
    auto holds = [&](std::initializer_list<const QString *> fields) {
        for (const QString &w : ws) {
            bool found = false;
            for (const QString *f : fields)
                found = found || f->contains(w, Qt::CaseInsensitive);
            if (!found)
                return false;
        }
        return true;
    };
    for (auto _ : state) {
        int kept = 0;
        if (!isActionQuery(query)) {
            for (const Session &s : l.sessions) {
                const QString agent = s.agent.displayName();
                kept += holds({&*s.title, &s.name, &s.cwd, &agent});
            }
            for (const Conversation &c : l.conversations)
                kept += holds({&c.title, &c.cwd, &*c.lastPrompt});
        }
        for (const Command &c : l.commands)
            kept += holds({&c.title});
        benchmark::DoNotOptimize(kept);
    }
    state.SetLabel(std::string(state.range(0) ? "accented" : "ascii") + " \"" + kQueries[state.range(1)] + "\"");
}

BENCHMARK(BM_search)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_searchWithCopy)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_containsScan)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
