// Oversized text from a service: one session at a time whose title or answer is far larger
// than normal, served by the stand-in and shown in the real main window, offscreen. For each
// kind of input it reports the longest main-thread stall once the session's pane was first
// laid out, the CPU used per second once settled, and the proportional set size, each beside
// the same figures for a normal session measured in the same run.
//
// Every case runs in a child process of its own (this program with --case=NAME), so that
// one case's memory never counts in another's. The "long/" cases (LongViews.h) do what a
// person does with long content (scrolling, keys, a group re-listed), each likewise in a child
// of its own (--long=NAME).
//
//   bench_oversized [benchmark flags]
//   bench_oversized --benchmark_filter='^long/' --benchmark_repetitions=3

#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/MainWindow.h"
#include "bench/support/AppBench.h"
#include "bench/oversized/LongViews.h"
#include "Link/MacLink.h"
#include "Features/System/Model/SettingsStore.h"
#include "StallWatch.h"
#include "UI/Typography.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

constexpr auto kSessionId = "oversized";

// ---- the inputs ------------------------------------------------------------------------

struct Case {
    // A case that sets no title of its own keeps this ordinary one, so its figures differ from the
    // normal session's by the oversized part alone.
    QString title = u"Fix the checkout total rounding"_s;
    QString said;
    // The session's open prompts, each with a promptId.
    QJsonArray prompts;
};

// Short, but with bold text, a table, a code block and a link, so the baseline also pays for each
// of these. The title and prompt cases reuse it as their answer.
QString normalAnswer()
{
    return u"Each line total is rounded before summing. I will round **once**, on the cart total, and add "
           "a test with three items at `0.335`.\n\n| Item | Price |\n|---|--:|\n| Tea | 3.35 |\n| Cake | 4.10 |\n\n"
           "```ts\nexport const total = (lines: Line[]) => round(sum(lines));\n```\n\nSee https://example.org/cart."_s;
}

// About a megabyte of numbered lines.
QString megabyteOfLines(const QString &line)
{
    // The line must hold %1 for the number. Size is counted in UTF-16 units, so the text is about
    // 1 MB as UTF-8 and twice that inside a QString, and it may run over by part of the last line.
    // A line that already ends in a newline gets a second one, which makes each a markdown
    // paragraph of its own.
    QString out;
    for (int i = 1; out.size() < 1024 * 1024; ++i)
        out += line.arg(i) + u'\n';
    return out;
}

// Adds the promptId that each open prompt needs, replacing one already there, and leaves title and
// answer ordinary.
Case withPrompt(QJsonObject prompt)
{
    prompt.insert(u"promptId"_s, u"long-prompt"_s);
    return Case{.said = normalAnswer(), .prompts = QJsonArray {prompt}};
}

QString minifiedJson(qsizetype bytes)
{
    // The byte target must be larger than the ten characters of this opening: the chop below takes
    // off the last item's comma, and without any item it would take the bracket instead. Item 1
    // reads id 1, name "item 1", price 0.25.
    QString out = u"{\"items\":["_s;
    for (int i = 0; out.size() < bytes; ++i)
        out += u"{\"id\":%1,\"name\":\"item %1\",\"tags\":[\"a\",\"b\"],\"price\":%2},"_s.arg(i).arg(i * 0.25);
    out.chop(1);
    return out + u"]}"_s;
}

// Maps each name to a function rather than to a finished Case, so the parent can list the names
// without building megabytes of text, and a child builds just the one it runs.
const std::map<QString, std::function<Case()>> &cases()
{
    // Built once, on the first call. In the title case the phrase has 17 characters: 100000 / 17 +
    // 1 = 5883 repeats give 100,011 characters, which left() cuts to exactly 100,000.
    static const std::map<QString, std::function<Case()>> all = {
        {u"normal"_s, [] { return Case{.said = normalAnswer()}; }},
        {u"title 100,000 characters"_s,
         [] { return Case{.title = u"Fix the checkout "_s.repeated(100000 / 17 + 1).left(100000), .said = normalAnswer()}; }},
        {u"table of 20,000 rows"_s,
         [] {
             // The header and delimiter rows must come first for markdown to see a table. Row 7
             // becomes "| 7 | row 7 | 21 |".
             QString t = u"| # | name | value |\n|---|---|--:|\n"_s;
             for (int i = 0; i < 20000; ++i)
                 t += u"| %1 | row %1 | %2 |\n"_s.arg(i).arg(i * 3);
             return Case{.said = t};
         }},
        {u"code block of 200,000 lines"_s, [] { return Case{.said = u"```\n"_s + u"i++;\n"_s.repeated(200000) + u"```"_s}; }},
        {u"438 KB one-line JSON in code"_s,
         [] { return Case{.said = u"```json\n"_s + minifiedJson(438 * 1024) + u"\n```"_s}; }},
        {u"long runs of markdown characters"_s,
         [] {
             // Dividing by the marker's length makes each run 50,000 characters long: 50,000
             // repeats of "*", but 25,000 of "> ". The blank lines between the runs keep one from
             // continuing the last.
             QStringList runs;
             for (const QString &r : {u"*"_s, u"**"_s, u"["_s, u"> "_s, u"- "_s, u"#"_s, u"`"_s})
                 runs << r.repeated(50000 / r.size());
             return Case{.said = runs.join(u"\n\n"_s)};
         }},
        {u"answer of 1 MB in paragraphs"_s,
         [] { return Case{.said = megabyteOfLines(u"Paragraph %1 says what the agent did in that step.\n"_s)}; }},
        {u"answer of 1 MB in one paragraph"_s,
         [] { return Case{.said = megabyteOfLines(u"Line %1 says what the agent did in that step."_s)}; }},
        {u"prompt command of 1 MB"_s,
         [] {
             return withPrompt({{u"kind"_s, u"permission"_s}, {u"tool"_s, u"Bash"_s},
                                {u"detail"_s, megabyteOfLines(u"echo 'line %1 of the generated fixture, written out by the agent'"_s)}});
         }},
        {u"prompt plan of 1 MB"_s,
         [] {
             return withPrompt({{u"kind"_s, u"plan"_s},
                                {u"plan"_s, u"# Plan\n\n"_s + megabyteOfLines(u"- Step %1: move the next table and check its rows"_s)}});
         }},
        {u"prompt question of 1 MB"_s,
         [] {
             // The question's text is what is large here; a single short option goes with it.
             const QJsonObject question {{u"question"_s, megabyteOfLines(u"Should line %1 of the report keep its old name?"_s)},
                                         {u"options"_s, QJsonArray {QJsonObject {{u"label"_s, u"Keep"_s}}}}};
             return withPrompt({{u"kind"_s, u"question"_s}, {u"questions"_s, QJsonArray {question}}});
         }},
        {u"50,000 combining accents"_s, [] { return Case{.said = u"e"_s + QString(50000, QChar(0x0301))}; }},
        {u"address of 100,000 characters"_s,
         [] { return Case{.said = u"See https://example.org/"_s + u"abcdefghij"_s.repeated(10000) + u" for more."_s}; }},
    };
    return all;
}

QByteArray scriptFor(const Case &c)
{
    const QJsonObject session {
        {u"id"_s, QString::fromLatin1(kSessionId)}, {u"name"_s, u"oversized"_s}, {u"agent"_s, u"claude"_s},
        {u"cwd"_s, u"/home/demo/src/web-shop"_s}, {u"status"_s, u"idle"_s}, {u"statusSince"_s, u"now-2m"_s},
        {u"lastLine"_s, u"Done."_s}, {u"title"_s, c.title}, {u"createdAt"_s, u"now-1h"_s}, {u"order"_s, 0},
    };
    const QJsonArray activity {
        QJsonObject {{u"kind"_s, u"asked"_s}, {u"text"_s, u"Go ahead."_s}, {u"at"_s, u"now-10m"_s}},
        QJsonObject {{u"kind"_s, u"said"_s}, {u"text"_s, c.said}, {u"at"_s, u"now-5m"_s}},
    };
    const QJsonObject script {
        {u"daemon"_s, QJsonObject {{u"name"_s, u"Stand-in"_s}}}, {u"tokens"_s, QJsonArray {}},
        {u"sessions"_s, QJsonArray {QJsonObject {{u"session"_s, session}, {u"activity"_s, activity}, {u"prompts"_s, c.prompts}}}},
    };
    return QJsonDocument(script).toJson(QJsonDocument::Compact);
}

// ---- what is measured ------------------------------------------------------------------

struct Figures {
    double shownMs = -1;   // from phase ready to the session's pane laid out
    double stallMs = 0;    // longest main-thread stall after that
    double cpuPercent = 0; // CPU per second once settled, in % of one core
    double pssMb = 0;
};

// The child: one case, the stand-in serving it, the application window offscreen.
int runCase(const QString &name, int argc, char **argv)
{
    // The platform and the XDG directories must be set before QApplication is made, since Qt reads
    // the platform while constructing it. The temporary home keeps the user's own settings out of
    // the figures, and as the first local it is removed last.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/cache"_s).toLocal8Bit());
    // Made before QApplication and destroyed after it, so it is there for the application's whole
    // life.
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);
    QApplication::setStyle(u"Fusion"_s);

    const auto found = cases().find(name);
    // Checked before the service starts, so an unknown name ends with status 2 and no figures,
    // which the parent reports as an unfinished case.
    if (found == cases().end()) {
        std::fprintf(stderr, "no case named %s\n", qPrintable(name));
        return 2;
    }
    QFile script(home.filePath(u"script.json"_s));
    if (!script.open(QIODevice::WriteOnly) || script.write(scriptFor(found->second())) < 0)
        return 2;
    // Closing flushes the script to disk; the service is another process and could otherwise read
    // a partial file.
    script.close();

    // The same two ports go to the service's arguments and to the application's environment, which
    // is how the two find each other.
    const quint16 ws = quorvel::bench::freePort();
    const quint16 control = quorvel::bench::freePort();
    QProcess service;
    service.setProgram(QStringLiteral(QUORVEL_STANDIN_PATH));
    service.setArguments({u"--ws-port"_s, QString::number(ws), u"--control-port"_s, QString::number(control),
                          u"--script"_s, script.fileName(), u"--state-dir"_s, home.path() + u"/standin"_s});
    // Errors pass through to the terminal while standard output stays with this process, where the
    // wait for the first output below needs it.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    service.waitForStarted(5000);
    // The first output is taken as the sign that the service is up. A timeout is not fatal here;
    // it shows in the waits further down.
    service.waitForReadyRead(5000);

    const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ws, control);
    Figures fig;
    {
        // The windows hold a raw pointer to this object, so it is made first and, by reverse
        // order, destroyed last. The enclosing block ends both before the service is killed and
        // before QApplication goes.
        auto state = std::make_unique<quorvel::Application>(environment);
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        app->mainWindow()->resize(1280, 800);
        app->mainWindow()->show();
        app->launch();
        // qWaitFor keeps the event loop running while it polls. A timeout is reported and the run
        // goes on, so a case can still print figures after such a message.
        if (!QTest::qWaitFor([&] { return state->runtime().phase().isReady(); }, 15000))
            std::fprintf(stderr, "the application did not get ready\n");
        // No shown link yet counts as "not arrived", so polling continues until there is one and
        // its list holds the session.
        auto known = [&] {
            quorvel::MacLink *link = state->links().shownLink();
            if (!link)
                return false;
            const auto &sessions = link->sessions();
            return std::any_of(sessions.begin(), sessions.end(),
                               [](const quorvel::Session &s) { return s.id == QLatin1String(kSessionId); });
        };
        if (!QTest::qWaitFor(known, 15000))
        {
            std::fprintf(stderr, "the session did not arrive (shown link %p)\n", (void *)state->links().shownLink());
            for (quorvel::MacLink *l : state->links().allLinks())
                std::fprintf(stderr, "  link %p: %d sessions, connected %d\n", (void *)l, int(l->sessions().size()),
                             int(l->isConnected()));
        }
        // The clock starts right after the selection, so connecting and receiving the session list
        // are not part of shownMs.
        state->selection().select(QString::fromLatin1(kSessionId));
        QElapsedTimer shown;
        shown.start();
        // The pane's first layout: it is on screen and the feed holds the session's rows.
        auto paneShown = [&] {
            // Searched afresh at each poll, since the pane may be created while waiting. One
            // visible widget with this object name is enough.
            const auto panes = app->mainWindow()->findChildren<QWidget *>(u"PaneView"_s);
            return std::any_of(panes.begin(), panes.end(), [](QWidget *w) { return w->isVisible(); });
        };
        if (!QTest::qWaitFor(paneShown, 60000))
            std::fprintf(stderr, "the session's pane was not shown (%d panes)\n",
                         int(app->mainWindow()->findChildren<QWidget *>(u"PaneView"_s).size()));
        // One more pass handles events already queued, such as pending layout and paint, and its
        // time counts in shownMs. The check is then repeated, so a pane that never appeared gives
        // -1 and not the 60,000 ms of the wait.
        QCoreApplication::processEvents();
        fig.shownMs = paneShown() ? double(shown.elapsed()) : -1;

        // Started after the first layout, so that cost stays in shownMs. The watch covers both
        // three-second waits, while the CPU figure covers the second one alone.
        test::StallWatch watch;
        watch.start();
        QTest::qWait(3000); // settling: whatever the answer's arrival set going
        const double cpuStart = quorvel::bench::cpuSeconds();
        QElapsedTimer window;
        window.start();
        QTest::qWait(3000);
        // Divides by the time really elapsed, because a busy main thread can make the wait
        // overrun. For example, 0.15 s of CPU over 3.0 s gives 5%.
        fig.cpuPercent = 100.0 * (quorvel::bench::cpuSeconds() - cpuStart) / (double(window.elapsed()) / 1000.0);
        watch.stop();
        fig.stallMs = watch.longestMs();
        // Read inside the block, while the window and its content are still in memory.
        fig.pssMb = quorvel::bench::pssMiB();
    }
    service.kill();
    service.waitForFinished(5000);
    // measure() reads these four by position, so their order and number must change in both places
    // together.
    std::printf("FIGURES %.1f %.1f %.2f %.1f\n", fig.shownMs, fig.stallMs, fig.cpuPercent, fig.pssMb);
    std::fflush(stdout);
    return 0;
}

// ---- the parent: one benchmark per case --------------------------------------------------

QString g_self;
// Stays empty when the normal case is filtered out or fails; the other cases then report their own
// figures without the differences.
std::optional<Figures> g_normal;

// Returns nothing when the child cannot start, hangs, or prints no complete figures line. The exit
// status is not looked at.
std::optional<Figures> measure(const QString &name)
{
    QProcess child;
    child.setProgram(g_self);
    child.setArguments({u"--case="_s + name});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // The child's own waits add up to at most 5 + 5 + 15 + 15 + 60 + 3 + 3 + 5 = 111 seconds, so
    // 180 leaves room for slow layout between them.
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished(5000);
        return std::nullopt;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("FIGURES "))
            continue;
        // Skips the eight characters of "FIGURES ". A line without exactly four values is passed
        // over.
        const QList<QByteArray> v = line.mid(8).split(' ');
        if (v.size() == 4)
            return Figures {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
    }
    return std::nullopt;
}

void BM_Oversized(benchmark::State &state, QString name)
{
    std::optional<Figures> fig;
    // Registered with one iteration, so each repetition starts one child. With more, the last
    // child's figures would be kept.
    for (auto _ : state)
        fig = measure(name);
    if (!fig) {
        state.SkipWithError("the case did not finish");
        return;
    }
    if (name == u"normal"_s)
        g_normal = fig;
    state.counters["shown_ms"] = fig->shownMs;
    state.counters["stall_ms"] = fig->stallMs;
    state.counters["cpu_pct"] = fig->cpuPercent;
    state.counters["pss_mb"] = fig->pssMb;
    // With normal at 1.5% CPU and this case at 6.5%, the counter reads 5.0. The shown and stall
    // times are given as they are.
    if (g_normal && name != u"normal"_s) {
        state.counters["cpu_pct_over_normal"] = fig->cpuPercent - g_normal->cpuPercent;
        state.counters["pss_mb_over_normal"] = fig->pssMb - g_normal->pssMb;
    }
}

// One of the long cases in a child of its own; its figures become the benchmark's counters.
void BM_Long(benchmark::State &state, QString name)
{
    // Keyed by the names the child prints, so a figure added there becomes a counter without a
    // change here.
    std::map<QString, double> figures;
    for (auto _ : state) {
        QProcess child;
        child.setProgram(g_self);
        child.setArguments({u"--long="_s + name});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        // Its own cap ends a case after three minutes; this one is for a child that hangs.
        if (!child.waitForFinished(300000)) {
            // The output is still read after a kill, so a figures line printed before the hang
            // counts.
            child.kill();
            child.waitForFinished(5000);
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("LONG "))
                continue;
            for (const QByteArray &pair : line.mid(5).split(' ')) {
                const qsizetype eq = pair.indexOf('=');
                // Needs at least one character before the "=", so empty pieces and bare words are
                // dropped: "rows=40" gives rows 40.
                if (eq > 0)
                    figures[QString::fromLatin1(pair.left(eq))] = pair.mid(eq + 1).toDouble();
            }
        }
    }
    if (figures.empty()) {
        state.SkipWithError("the case did not finish");
        return;
    }
    for (const auto &[key, value] : figures)
        state.counters[key.toStdString()] = value;
}

} // namespace

int main(int argc, char **argv)
{
    // Looked for before the benchmark library starts, so a child runs its case and returns without
    // registering benchmarks. Both flags are seven characters long, hence mid(7).
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--case="_s))
            return runCase(arg.mid(7), argc, argv);
        if (arg.startsWith(u"--long="_s))
            return quorvel::bench::longviews::runCase(arg.mid(7), argc, argv);
    }
    // The benchmarks start this same program again through this path, so it must be set before
    // they run.
    g_self = QString::fromLocal8Bit(argv[0]);
    // The normal session first, so that every other case is reported beside it.
    benchmark::RegisterBenchmark("oversized/normal", BM_Oversized, u"normal"_s)->Iterations(1)->Unit(benchmark::kMillisecond);
    // The map gives the rest in name order. Registering uses the name alone; the case's text is
    // built in the child.
    for (const auto &[name, make] : cases())
        if (name != u"normal"_s)
            benchmark::RegisterBenchmark(("oversized/" + name.toStdString()).c_str(), BM_Oversized, name)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    // The work happens in another process, so the parent's CPU time would say little; real time is
    // what these report.
    for (const QString &name : quorvel::bench::longviews::names())
        benchmark::RegisterBenchmark(("long/" + name.toStdString()).c_str(), BM_Long, name)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    // Flags such as the filter are read here and applied when the benchmarks run, so registering
    // first is fine.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
