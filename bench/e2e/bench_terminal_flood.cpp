// A shell session flooding its terminal, end to end: the assembled application against the
// stand-in service, the session's live terminal shown in its pane, and the shell told to run
// `seq 1 N` (6,000,000 by default: 47 MB). Measured from the command's Return to the last number
// on screen: the wall time and the application's own CPU seconds (the service and the shell run
// in processes of their own). Beside it, in the same run on the same machine, tmux takes the same
// command in a shell of its own, with a client attached through a pseudo-terminal (the `script`
// program) so that it draws as well: its time to the last number in its pane, and the CPU of
// its server and client. Each side runs in a process of its own, alternating, R times.
//
//   bench_terminal_flood [--lines N] [--repeat R] [--platform offscreen|xcb]
//   bench_terminal_flood --case app|tmux --platform P --lines N     one run (what the first form runs)

#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "bench/support/AppBench.h"
#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Starts itself as child processes, one measured run each, and compares the medians of what they
// print. Without --case, main is the parent: it launches itself with --case app and --case tmux in
// turn, and those children go to runApp or runTmux. The two halves share nothing but text on
// standard output, so the line that report writes and the parsing in main must change together.
// Both sides follow the same order: wait for a prompt, let things settle, read the CPU, start the
// clock, send the command, then look for the last number as a row of its own.
constexpr int kCols = 120;
// This size is given to the tmux session and again to its client's pseudo-terminal. The
// application's grid comes from its window instead, and runApp prints it so that the two can be
// compared.
constexpr int kRows = 36;

// The bytes `seq 1 n` prints.
double seqBytes(qint64 n)
{
    // Numbers are counted in groups of equal length, each number costing its digits plus a
    // newline. For n = 12 the first group gives 9 * 2 = 18 and the second (12 - 10 + 1) * 3 = 9,
    // 27 bytes in all.
    double bytes = 0;
    for (qint64 digits = 1, low = 1; low <= n; ++digits, low *= 10)
        bytes += double(std::min(n, low * 10 - 1) - low + 1) * double(digits + 1);
    return bytes;
}

// Runs the event loop until `done` holds, looking every 5 ms from a timer, so that the loop
// never sleeps while frames wait (QTest::qWaitFor sleeps between its looks).
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(5);
    // The loop is the context object, so a timeout that has not fired yet is dropped once this
    // function returns.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop ends on success and on timeout alike, so the condition is asked once more to tell
    // them apart. It must therefore bear being called again after it has held.
    return done();
}

// The whole trimmed row has to match, so the echoed command "seq 1 6000000" does not count as the
// number 6000000.
bool lastLineShown(const QStringList &rows, const QString &last)
{
    return std::any_of(rows.begin(), rows.end(), [&](const QString &row) { return row.trimmed() == last; });
}

void report(const char *side, double wall, double cpu, qint64 lines)
{
    // Five fields separated by single spaces: main takes a line as a result when it splits into
    // exactly five and begins with "result".
    std::printf("result %s %.3f %.3f %.0f\n", side, wall, cpu, seqBytes(lines));
    std::fflush(stdout);
}

// Returns 0 only once a result has been printed; every other way out returns 1. The desktop and
// the session bus are set up before QApplication is constructed.
int runApp(int argc, char **argv, const QString &platform, qint64 lines)
{
    QTemporaryDir home;
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    std::unique_ptr<quorvel::test::WindowManager> desktop;
    if (!quorvel::bench::usePrivateDesktop(home.path(), platform, &desktop))
        return 1;
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));

    const QJsonObject session{{"id", "sh"}, {"name", "sh"}, {"agent", "shell"}, {"cwd", home.path()},
                              {"status", "idle"}, {"statusSince", "now-3m"}, {"lastLine", ""}, {"createdAt", "now-1h"}};
    const QString scriptPath = home.path() + QStringLiteral("/sessions.json");
    {
        QFile f(scriptPath);
        const QJsonObject script{{"daemon", QJsonObject{{"name", "Stand-in"}}}, {"sessions", QJsonArray{QJsonObject{{"session", session}}}}};
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(script).toJson(QJsonDocument::Compact)) < 0)
            return 1;
    }
    // The ports are chosen here because both the service's arguments and the application's
    // environment need the same two numbers.
    const quint16 ws = quorvel::bench::freePort();
    const quint16 control = quorvel::bench::freePort();
    QProcess service;
    service.setProgram(QStringLiteral(QUORVEL_STANDIN_PATH));
    service.setArguments({QStringLiteral("--ws-port"), QString::number(ws), QStringLiteral("--control-port"), QString::number(control),
                          QStringLiteral("--script"), scriptPath, QStringLiteral("--state-dir"), home.path() + QStringLiteral("/standin")});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    // The first output on the service's standard output is taken as the sign that it is up, which
    // is why only its error channel is forwarded.
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }

    int status = 1;
    {
        const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ws, control);
        quorvel::sessionViewMode::write(quorvel::SessionViewMode::terminal);
        quorvel::installApplicationParts();
        auto state = std::make_unique<quorvel::Application>(environment);
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        app->mainWindow()->resize(1400, 900);
        app->mainWindow()->show();
        app->launch();
        const bool ready = QTest::qWaitFor([&] { return state->runtime().phase().isReady() && state->links().localLink() && state->links().localLink()->isConnected()
                                                        && state->links().localLink()->sessions().size() == 1; },
                                           30000);
        quorvel::TerminalView *view = nullptr;
        // Captures the view by reference: the list is empty while the view is null and follows it
        // once the wait below has found one.
        auto rows = [&] {
            QStringList out;
            for (int y = 0; view && y < view->rowCount(); ++y)
                out << view->rowText(y, true);
            return out;
        };
        if (ready) {
            state->selection().select(QStringLiteral("sh"));
            QTest::qWaitFor([&] {
                for (auto *live : app->mainWindow()->findChildren<quorvel::PaneLiveTerminal *>())
                    if (live->isVisible() && live->terminalView())
                        view = live->terminalView();
                return view && rows().join(QString()).contains(QLatin1Char('$'));
            }, 20000);
        }
        if (!view || !rows().join(QString()).contains(QLatin1Char('$'))) {
            std::fprintf(stderr, "the shell's terminal did not show its prompt\n");
        } else {
            // Gives work left over from starting up time to finish, so that it is not counted in
            // the CPU difference.
            QTest::qWait(500);
            const QString last = QString::number(lines);
            const double cpu0 = quorvel::bench::cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            // The carriage return stands for the Return key, and the clock is already running when
            // it is sent.
            view->sendText(QStringLiteral("seq 1 %1\r").arg(lines));
            // Looked at 200 times a second.
            const bool shown = waitUntil([&] { return lastLineShown(rows(), last); }, 600000);
            // Both readings come before any printing. The wall time can be late by about one 5 ms
            // look, and the looks run in this process, so their cost is part of its CPU time.
            const double elapsed = double(wall.nsecsElapsed()) / 1e9;
            const double cpu = quorvel::bench::cpuSeconds() - cpu0;
            if (shown) {
                // This line is no five-field result, so the parent passes it through to its own
                // output as it stands.
                std::printf("# app %d x %d cells\n", view->columns(), view->rowCount());
                report("app", elapsed, cpu, lines);
                status = 0;
            } else {
                std::fprintf(stderr, "the last line did not reach the screen\n");
            }
        }
    }
    service.kill();
    service.waitForFinished(5000);
    return status;
}

// CPU seconds a process has used since it started, user and system together. A process whose stat
// file cannot be opened counts as 0.
double processCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The command name in parentheses may itself hold spaces, so splitting starts after the last
    // ')' and the space behind it. Index 0 is then field 3 of the line, which puts fields 14 and
    // 15 at 11 and 12. With 100 ticks a second, 250 + 50 ticks make 3 s.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime, fields 14 and 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

int runTmux(qint64 lines)
{
    QTemporaryDir home;
    // A socket name with the process id in it gives this run a tmux server of its own, so
    // kill-server at the end leaves other sessions alone.
    const QString socket = QStringLiteral("quorvel-flood-%1").arg(QCoreApplication::applicationPid());
    // Runs one tmux command to its end, for at most 10 s, and returns what it printed. A command
    // that fails to start gives an empty result, which the waits below read as "not yet".
    auto tmux = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("tmux"), QStringList{QStringLiteral("-L"), socket} + args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // With --noprofile and --norc no startup file replaces this prompt, and the wait for '$'
    // further down depends on it.
    env.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("tmux"), {QStringLiteral("-L"), socket, QStringLiteral("-f"), QStringLiteral("/dev/null"), QStringLiteral("new-session"),
                                         QStringLiteral("-d"), QStringLiteral("-x"), QString::number(kCols), QStringLiteral("-y"), QString::number(kRows),
                                         QStringLiteral("bash --noprofile --norc -i")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0) {
            std::fprintf(stderr, "tmux did not start\n");
            return 1;
        }
    }
    // A client that draws into a pseudo-terminal of the window's size; its input never ends.
    QProcess client;
    client.setProcessEnvironment(env);
    client.setStandardOutputFile(QProcess::nullDevice());
    // stty sets the size before tmux attaches, and exec lets tmux take the place of the shell that
    // ran stty.
    client.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-c"),
                                             QStringLiteral("stty cols %1 rows %2; exec tmux -L %3 attach").arg(kCols).arg(kRows).arg(socket),
                                             QStringLiteral("/dev/null")});
    client.waitForStarted(5000);
    // The client's process id can be read only after it has attached; before that the list is
    // empty and the id would come out as 0.
    QTest::qWaitFor([&] { return !tmux({QStringLiteral("list-clients")}).isEmpty(); }, 10000);
    const qint64 server = tmux({QStringLiteral("display"), QStringLiteral("-p"), QStringLiteral("#{pid}")}).trimmed().toLongLong();
    const qint64 clientPid = tmux({QStringLiteral("list-clients"), QStringLiteral("-F"), QStringLiteral("#{client_pid}")}).trimmed().toLongLong();
    QTest::qWaitFor([&] { return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")}).contains('$'); }, 10000);
    QTest::qWait(500);
    const QString last = QString::number(lines);
    // The counters run from each process's start, so this reading is subtracted later. The server
    // and the drawing client are added up; bash and seq are left out.
    const double cpu0 = processCpu(server) + processCpu(clientPid);
    QElapsedTimer wall;
    wall.start();
    // The wall time includes starting this short tmux command, as the clock is already running.
    tmux({QStringLiteral("send-keys"), QStringLiteral("seq 1 %1").arg(lines), QStringLiteral("Enter")});
    bool shown = false;
    while (!shown && wall.elapsed() < 600000) {
        shown = lastLineShown(QString::fromUtf8(tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")})).split(QLatin1Char('\n')), last);
        // Each look is a tmux client of its own, which costs the server too: 50 a second.
        if (!shown)
            QThread::msleep(20);
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    // Read before kill-server, since the /proc entries go away with the processes.
    const double cpu = processCpu(server) + processCpu(clientPid) - cpu0;
    tmux({QStringLiteral("kill-server")});
    client.kill();
    client.waitForFinished(5000);
    if (!shown) {
        std::fprintf(stderr, "the last line did not reach tmux's pane\n");
        return 1;
    }
    report("tmux", elapsed, cpu, lines);
    return 0;
}

// Takes a copy because it sorts. 3, 1, 2 gives 2; 1, 2, 3, 4 gives 2.5; no values give 0, which
// the callers treat as no measurement.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    qint64 lines = 6000000;
    int repeat = 3;
    QString only;
    QString platform = QStringLiteral("offscreen");
    // Stops one short of the end so that argv[i + 1] exists; a flag in last place with no value is
    // ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--lines") == 0)
            lines = std::max<qint64>(1, atoll(argv[i + 1]));
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--case") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--platform") == 0)
            platform = QString::fromLocal8Bit(argv[i + 1]);
    }
    // Chosen before any application object exists, since runApp builds a QApplication and a
    // process may hold only one.
    if (only == QStringLiteral("app"))
        return runApp(argc, argv, platform, lines);
    if (only == QStringLiteral("tmux")) {
        QCoreApplication app(argc, argv);
        return runTmux(lines);
    }

    QCoreApplication parent(argc, argv);
    std::map<QString, std::vector<double>> wall, cpu;
    int status = 0;
    for (int round = 0; round < repeat; ++round)
        for (const char *side : {"app", "tmux"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--case"), QString::fromLatin1(side), QStringLiteral("--platform"), platform,
                                                          QStringLiteral("--lines"), QString::number(lines)});
            // 15 minutes is longer than the 10 a child waits for its last line, so a slow child
            // can report that itself. A failure marks the exit status, but the remaining runs
            // still take place.
            if (!child.waitForFinished(900000) || child.exitCode() != 0)
                status = 1;
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> f = line.split(' ');
                if (f.size() == 5 && f[0] == "result") {
                    wall[QString::fromLatin1(f[1])].push_back(f[2].toDouble());
                    cpu[QString::fromLatin1(f[1])].push_back(f[3].toDouble());
                    std::printf("%-5s %7.2f s to the last line  %6.2f CPU s\n", f[1].constData(), f[2].toDouble(), f[3].toDouble());
                } else if (!line.isEmpty()) {
                    std::printf("%s\n", line.constData());
                }
            }
            std::fflush(stdout);
        }
    const double bytes = seqBytes(lines);
    std::printf("\nseq 1 %lld: %.1f MB, %s, medians of %d\n", (long long)lines, bytes / 1e6, qPrintable(platform), repeat);
    std::printf("%-5s %10s %10s %14s\n", "side", "wall s", "CPU s", "MB per CPU-s");
    for (const char *side : {"app", "tmux"}) {
        // A side with no results gets an empty list here and so a median of 0.
        const double w = median(wall[QString::fromLatin1(side)]), c = median(cpu[QString::fromLatin1(side)]);
        // Megabytes of seq output per CPU second: 46.9 MB in 2 s gives about 23.4. The guard
        // avoids dividing by zero when nothing was measured.
        std::printf("%-5s %10.2f %10.2f %14.1f\n", side, w, c, c > 0 ? bytes / 1e6 / c : 0);
    }
    const double appWall = median(wall[QStringLiteral("app")]), tmuxWall = median(wall[QStringLiteral("tmux")]);
    // Printed only when both sides have a time. 3 s against 2 s gives 1.50, so a value below 1
    // means the application finished sooner.
    if (appWall > 0 && tmuxWall > 0)
        std::printf("app time / tmux time: %.2f\n", appWall / tmuxWall);
    return status;
}
