// The activity feed of a session with 200 entries of mixed markdown: building and laying it
// out whole, against adding one entry to a feed that is already on screen (one new row; the
// others are kept as they are).

#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/PaneHost.h"
#include "UI/Typography.h"
#include "bench/support/WidgetBenchMain.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());

// Replies of the kinds an agent writes: prose with inline marks, lists, headings, code, tables.
QString reply(int i)
{
    switch (i % 5) {
    case 0:
        return QStringLiteral("The login form sent the password **twice**, once in the body and once in the "
                              "query. I removed the `query` copy and kept the *body* one; see "
                              "[the notes](https://example.com/notes/%1) for why.").arg(i);
    case 1:
        return QStringLiteral("Changed files:\n\n- `auth/form.ts`: one request\n- `auth/form.test.ts`: new test %1\n"
                              "- `auth/session.ts`: **no** change\n\n1. build\n2. test\n3. ship").arg(i);
    case 2:
        return QStringLiteral("## Step %1\n\nThe suite runs in ~~four~~ two minutes now.\n\n### Details\n\n"
                              "Every worker keeps its own cache, so nothing is shared between runs.").arg(i);
    case 3:
        return QStringLiteral("Here is the fix:\n\n```ts\nexport function submit(form: Form) {\n"
                              "  // %1\n  return post('/login', form.body());\n}\n```\n\nIt keeps the old signature.").arg(i);
    default:
        return QStringLiteral("| File | Lines | Note |\n|---|---:|---|\n| auth/form.ts | +4 −9 | one request |\n"
                              "| auth/form.test.ts | +31 | new |\n| run %1 | 0 | `npm test` |").arg(i);
    }
}

ActivityEntry entry(ActivityEntry::Kind kind, QString text, int seconds)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = std::move(text);
    e.at = t0.addSecs(seconds);
    return e;
}

// 100 prompts, each answered, the last answer still being written.
PaneActivity::Input feedInput()
{
    PaneActivity::Input input;
    input.session.id = QStringLiteral("s1");
    input.session.name = QStringLiteral("fix-login");
    input.session.agent = AgentKind::claude();
    input.session.cwd = QStringLiteral("/home/me/app");
    input.session.status = SessionStatus::working;
    input.session.statusSince = t0;
    for (int i = 0; i < 100; ++i) {
        input.entries.push_back(entry(ActivityEntry::Kind::asked, QStringLiteral("Next step %1, please").arg(i), i * 60));
        input.entries.push_back(entry(ActivityEntry::Kind::said, reply(i), i * 60 + 30));
    }
    return input;
}

// Lays out everything that waits for it, as the event loop would before painting.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QScrollArea *feedWindow()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->resize(560, 900);
    scroll->show();
    return scroll;
}

void BM_BuildFeed(benchmark::State &state)
{
    SamplePaneHost host;
    const PaneActivity::Input input = feedInput();
    std::unique_ptr<QScrollArea> scroll(feedWindow());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto *feed = new PaneActivity(&host);
        feed->setInput(input);
        scroll->setWidget(feed);
        settle();
        benchmark::DoNotOptimize(feed->height());
        state.PauseTiming();
        state.counters["rows"] = double(feed->rowIds().size());
        delete scroll->takeWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFeed)->Unit(benchmark::kMillisecond);

void BM_AddOneEntry(benchmark::State &state)
{
    SamplePaneHost host;
    const PaneActivity::Input base = feedInput();
    PaneActivity::Input grown = base;
    grown.entries.push_back(entry(ActivityEntry::Kind::said, reply(7), 100 * 60));
    std::unique_ptr<QScrollArea> scroll(feedWindow());
    auto *feed = new PaneActivity(&host);
    feed->setInput(base);
    scroll->setWidget(feed);
    QCoreApplication::processEvents();
    QWidget *first = feed->row(feed->rowIds().first());
    for (auto _ : state) {
        state.PauseTiming();
        feed->setInput(base);
        // Paints, queued calls and the rest, so that nothing left over is counted next time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        feed->setInput(grown);
        settle();
        benchmark::DoNotOptimize(feed->height());
    }
    // The rows that were there stay the same widgets.
    if (feed->row(feed->rowIds().first()) != first)
        state.SkipWithError("the feed built its old rows again");
    state.counters["rows"] = double(feed->rowIds().size());
}
BENCHMARK(BM_AddOneEntry)->Unit(benchmark::kMicrosecond);

} // namespace

QUORVEL_WIDGET_BENCHMARK_MAIN()
