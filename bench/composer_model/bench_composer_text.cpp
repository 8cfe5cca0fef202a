// The feed reads every sent prompt back when it draws its rows; the composer writes the
// session's draft on every keystroke and records each sent prompt.

#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Composer/Model/SentPrompt.h"
#include "Link/SessionDrafts.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A single arg() fills both places marked %1, so element 2 is named button.cta2 and has the
// screenshot element-2.png.
QString element(int i)
{
    return QStringLiteral("<picked-element name=\"button.cta%1\" page=\"/settings\" viewport=\"1280px\">\n"
                          "selector: main > button \u00B7 120\u00D740\nscreenshot: /up/element-%1.png\n</picked-element>")
        .arg(i);
}

// Only the typed part grows with the argument; the four blocks and three paths stay the same. The
// typed lines hold parentheses and tags of their own, so the parser meets such marks outside the
// blocks too.
QString composed(int typedLines)
{
    QStringList lines;
    for (int i = 0; i < typedLines; ++i)
        lines << QStringLiteral("Line %1 of what the person typed, with (parentheses) and <tags> in it.").arg(i);
    return PromptAssembly::compose(lines.join(QLatin1Char('\n')),
                                   {QStringLiteral("<design-canvas folder=\"/w/c\" name=\"C\">d</design-canvas>"), element(1), element(2),
                                    QStringLiteral("<canvas-annotations count=\"4\">m</canvas-annotations>")},
                                   true, {QStringLiteral("/up/a.png"), QStringLiteral("/up/b.png")}, {QStringLiteral("/home/p/spec.md")});
}

void BM_ParseSentPrompt(benchmark::State &state)
{
    const QString text = composed(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SentPrompt::parse(text));
}
BENCHMARK(BM_ParseSentPrompt)->Arg(1)->Arg(40)->Arg(400);

void BM_DraftKeystrokes(benchmark::State &state)
{
    // A hundred sessions have drafts before the loop, which then rewrites only that of s0, so the
    // number of sessions stays the same.
    SessionDrafts drafts;
    for (int i = 0; i < 100; ++i)
        drafts.set(QStringLiteral("draft"), QStringLiteral("s%1").arg(i));
    QString typed;
    for (auto _ : state) {
        typed += QLatin1Char('x');
        // Keeps the text short: the 201st letter empties it, so one write in 201 passes an empty
        // draft.
        if (typed.size() > 200)
            typed.clear();
        drafts.set(typed, QStringLiteral("s0"));
    }
}
BENCHMARK(BM_DraftKeystrokes);

void BM_RecordInFullHistory(benchmark::State &state)
{
    QStringList entries;
    for (int i = 0; i < PromptHistory::kLimit; ++i)
        entries << QStringLiteral("prompt number %1").arg(i);
    PromptHistory history(nullptr, entries);
    // Cycles through 250 texts worded like the initial entries, so prompts already recorded come
    // round again.
    int n = 0;
    for (auto _ : state)
        history.record(QStringLiteral("prompt number %1").arg(n++ % 250));
}
BENCHMARK(BM_RecordInFullHistory);

} // namespace

BENCHMARK_MAIN();
