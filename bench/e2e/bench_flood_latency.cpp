// Whether the window stays usable while four sessions flood their terminals at once. The
// assembled application against the stand-in on a private X server with openbox: a group of
// five panes, four shell sessions running `seq` without end and a fifth, quiet session (a shell
// in terminal view, an agent's session in activity view); a
// sixth, working session in another group keeps its sidebar spinner turning. Input comes as a
// person's does, through XTEST (xdotool, started without waiting for it):
//
//   key    a letter pressed in the fifth session's composer, to its next paint with the letter
//   click  a press on a sidebar row, to the first paint of that session's pane (or a part of
//          it) once the session is selected
//
// Each latency is counted from the X server's time stamp of the press (the server's clock and
// this process's monotonic clock are the same one; when they are not, from the moment xdotool
// was started), so the time the press waited in the queue counts. Reported: p50 and p99 of
// each over the run, the spinners' paints a second, and the application's own CPU. The
// baseline is the same window with no flood (load "quiet"), in the same run; both layouts:
// the four in terminal view, and the same panes in activity view after their floods began.
// Load "hostile" floods instead from the service itself, faster than the window can draw: the
// stand-in sends 90 KB frames of dense colour output into the first shell's terminal as fast as
// the socket takes them (/test/flood), the four shells otherwise quiet.
//
//   bench_flood_latency [--cycles N] [--repeat R] [--loads quiet,flood,hostile]
//   bench_flood_latency --case terminal|activity --load flood|quiet|hostile --cycles N     one run

#include "App/ProcessStart.h"
#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "bench/support/AppBench.h"
#include "bench/support/ShellTerminals.h"
#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QInputEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

namespace {

using quorvel::bench::idleFor;
using quorvel::bench::median;

const QStringList floods{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")};
const QString quiet = QStringLiteral("c");
const QString working = QStringLiteral("w");

// Monotonic milliseconds, as the X server stamps its events (32 bits of them).
quint32 nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return quint32(quint64(t.tv_sec) * 1000 + quint64(t.tv_nsec) / 1000000);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

QJsonObject sessionRecord(const QString &id, const QString &agent, const QString &status, const QString &group, int order,
                          const QString &cwd)
{
    QJsonObject s{{"id", id}, {"name", id}, {"agent", agent}, {"cwd", cwd}, {"status", status}, {"statusSince", "now-3m"},
                  {"lastLine", status == QLatin1String("working") ? "Running the tests…" : "Done."}, {"createdAt", "now-1h"},
                  {"group", group}, {"order", order}};
    if (status == QLatin1String("working"))
        s.insert("step", QJsonObject{{"text", "Running the test suite"}, {"at", "now-1m"}});
    return s;
}

// What the run measures, from the application's own events.
class Probe : public QObject {
public:
    QPointer<QWidget> keyTarget;      // the composer's text field, or the fifth terminal
    QWidget *keyPainter = nullptr;    // the widget whose paint shows the letter
    std::function<bool()> letterShown = [] { return true; };
    QString clickSession;             // the session whose row was pressed
    quint32 spawnedAt = 0;            // when xdotool was started for the press awaited
    bool awaitingKey = false, awaitingClick = false;
    std::optional<quint32> pressedAt; // the press's own time stamp
    std::vector<double> keys, clicks;
    // Of each click: from the press to the session selected (the rest is until its paint).
    std::optional<quint32> selectedAt;
    std::vector<double> toSelection;
    int clockMismatches = 0;
    bool counting = false;
    std::map<QObject *, qint64> spinnerPaints;
    quorvel::Application *state = nullptr;
    // The loop awaiting the press's paint, left as soon as it is seen: a wait that polls
    // (QTest::qWaitFor sleeps 10 ms between passes) would hold back every step of the path.
    QEventLoop *awaiting = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (awaitingClick && pressedAt && !selectedAt && state->selection().selection() == clickSession)
            selectedAt = nowMs();
        switch (event->type()) {
        case QEvent::KeyPress:
            if (awaitingKey && !pressedAt && watched == keyTarget)
                pressedAt = stamp(static_cast<QInputEvent *>(event));
            break;
        case QEvent::MouseButtonPress:
            if (awaitingClick && !pressedAt && watched->isWidgetType())
                pressedAt = stamp(static_cast<QInputEvent *>(event));
            break;
        case QEvent::Paint:
            if (counting) {
                // The moving marks: status glyphs (the spinners of working sessions) and spinners.
                const QByteArray name(watched->metaObject()->className());
                if (name.contains("Spinner") || name.contains("StatusGlyph"))
                    ++spinnerPaints[watched];
            }
            if (awaitingKey && pressedAt && keyTarget && watched == keyPainter && letterShown()) {
                keys.push_back(double(quint32(nowMs() - *pressedAt)));
                awaitingKey = false;
                if (awaiting)
                    awaiting->quit();
            } else if (awaitingClick && pressedAt && state->selection().selection() == clickSession) {
                // The pane or any part of it: an opaque child repaints without its pane.
                for (QObject *o = watched; o; o = o->parent())
                    if (auto *pane = qobject_cast<quorvel::PaneView *>(o); pane && pane->session().id == clickSession) {
                        clicks.push_back(double(quint32(nowMs() - *pressedAt)));
                        toSelection.push_back(selectedAt ? double(quint32(*selectedAt - *pressedAt)) : clicks.back());
                        awaitingClick = false;
                        if (awaiting)
                            awaiting->quit();
                        break;
                    }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    quint32 stamp(const QInputEvent *event)
    {
        const quint32 at = quint32(event->timestamp());
        const quint32 waited = quint32(nowMs() - at);
        if (waited < 60000)
            return at;
        ++clockMismatches;
        return spawnedAt;
    }
};

int runCase(int argc, char **argv, const QString &layout, const QString &load, int cycles)
{
    QTemporaryDir home;
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    std::unique_ptr<quorvel::test::WindowManager> desktop;
    if (!quorvel::bench::usePrivateDesktop(home.path(), QStringLiteral("xcb"), &desktop))
        return 1;
    quorvel::prepareApplicationProcess();
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    QJsonArray sessions;
    for (int i = 0; i < floods.size(); ++i)
        sessions.append(QJsonObject{{"session", sessionRecord(floods[i], "shell", "idle", "g", i, home.path())}});
    // The fifth session: a shell that echoes the letters in terminal view, an agent's session
    // with its composer in activity view.
    const bool inTerminal = layout == QLatin1String("terminal");
    sessions.append(QJsonObject{{"session", sessionRecord(quiet, inTerminal ? "shell" : "claude", "idle", "g", 4, home.path())}});
    sessions.append(QJsonObject{{"session", sessionRecord(working, "claude", "working", "h", 0, home.path())}});
    const QJsonObject script{{"daemon", QJsonObject{{"name", "Stand-in"}}}, {"groups", QJsonArray{"g", "h"}}, {"sessions", sessions}};
    QProcess service;
    const auto ports = quorvel::bench::startStandin(service, QStringLiteral(QUORVEL_STANDIN_PATH),
                                                    QJsonDocument(script).toJson(QJsonDocument::Compact), home.path());
    if (!ports)
        return 1;

    // xdotool against the private display, not waited for: the loop keeps turning meanwhile.
    std::vector<std::unique_ptr<QProcess>> tools;
    Probe probe;
    auto xdotool = [&](const QStringList &args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), desktop->display());
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(QProcess::nullDevice());
        probe.spawnedAt = nowMs();
        p->start(QStringLiteral("xdotool"), args);
        tools.push_back(std::move(p));
    };
    auto clickAt = [&](QWidget *w, QPoint at) {
        const QPoint g = w->mapToGlobal(at);
        xdotool({QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y()), QStringLiteral("click"), QStringLiteral("1")});
    };

    int status = 1;
    {
        const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ports->ws, ports->control);
        quorvel::sessionViewMode::write(quorvel::SessionViewMode::terminal);
        quorvel::installApplicationParts();
        auto state = std::make_unique<quorvel::Application>(environment);
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        quorvel::MainWindow *window = app->mainWindow();
        window->resize(1900, 900);
        window->show();
        app->launch();
        probe.state = state.get();
        const bool ready = QTest::qWaitFor([&] { return state->runtime().phase().isReady() && state->links().localLink() && state->links().localLink()->isConnected()
                                                        && state->links().localLink()->sessions().size() == size_t(sessions.size()); },
                                           30000)
                           && QTest::qWaitForWindowExposed(window);
        auto terminalOf = [&](const QString &id) { return quorvel::bench::shownTerminal(window, id); };
        auto prompted = [&](const QString &id) { return quorvel::bench::showsPrompt(window, id); };
        auto rowOf = [&](const QString &id) -> QWidget * {
            for (auto *row : window->findChildren<quorvel::SidebarRowButton *>())
                if (row->session().id == id && row->isVisible())
                    return row;
            return nullptr;
        };
        auto composerOf = [&](const QString &id) -> quorvel::views::ComposerTextEdit * {
            for (auto *c : window->findChildren<quorvel::views::PaneComposer *>())
                if (c->isVisible() && c->sessionId() == id)
                    return c->textField();
            return nullptr;
        };
        bool shells = false;
        if (ready) {
            state->selection().select(floods.front());
            shells = QTest::qWaitFor([&] { return std::all_of(floods.begin(), floods.end(), prompted) && (!inTerminal || prompted(quiet)); }, 30000);
        }
        if (!shells) {
            std::fprintf(stderr, "the four shells did not show their prompts\n");
        } else {
            if (load == QLatin1String("flood"))
                for (const QString &id : floods)
                    terminalOf(id)->sendText(QStringLiteral("seq 1 2000000000\r"));
            if (load == QLatin1String("hostile")) {
                const QJsonObject hostile {{"kind", "term"}, {"frameBytes", 90000}, {"seconds", 3600}, {"session", floods.front()}};
                if (quorvel::test::controlRequestText(ports->control, "POST", QStringLiteral("/test/flood"),
                                                      QJsonDocument(hostile).toJson(QJsonDocument::Compact)).status != 200)
                    std::fprintf(stderr, "the stand-in did not start its flood\n");
            }
            idleFor(1500);
            if (layout == QLatin1String("activity")) {
                quorvel::sessionViewMode::write(quorvel::SessionViewMode::activity);
                idleFor(1500);
            }
            state->selection().select(quiet);
            // In terminal view the letter goes to the fifth shell and shows once echoed; in
            // activity view it goes to the composer.
            auto keyField = [&]() -> QWidget * {
                if (inTerminal)
                    return terminalOf(quiet);
                return composerOf(quiet);
            };
            if (!QTest::qWaitFor([&] { return keyField() != nullptr && rowOf(quiet) != nullptr; }, 10000))
                std::fprintf(stderr, "the fifth session's %s or row did not show\n", inTerminal ? "terminal" : "composer");
            QString typed;
            probe.letterShown = [&] {
                if (!inTerminal)
                    return true;
                quorvel::TerminalView *view = terminalOf(quiet);
                QString text;
                for (int y = 0; view && y < view->rowCount(); ++y)
                    text += view->rowText(y, true);
                return text.contains(typed);
            };
            qapp.installEventFilter(&probe);
            probe.counting = true;
            const double cpu0 = quorvel::bench::cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
            int letter = 0;
            bool lost = false;
            // One press at a time: the next once the last one drew, or after two seconds.
            auto awaitDone = [&](bool &awaiting) {
                if (awaiting) {
                    QEventLoop loop;
                    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
                    probe.awaiting = &loop;
                    loop.exec();
                    probe.awaiting = nullptr;
                }
                const bool drawn = !awaiting;
                awaiting = false;
                probe.pressedAt.reset();
                lost = lost || !drawn;
                idleFor(150);
            };
            for (int cycle = 0; cycle < cycles; ++cycle) {
                for (const QString &id : {floods[cycle % floods.size()], quiet}) {
                    QWidget *row = rowOf(id);
                    if (!row)
                        continue;
                    probe.clickSession = id;
                    probe.pressedAt.reset();
                    probe.selectedAt.reset();
                    probe.awaitingClick = true;
                    clickAt(row, row->rect().center());
                    awaitDone(probe.awaitingClick);
                }
                QWidget *field = keyField();
                if (!field)
                    continue;
                clickAt(field, QPoint(field->width() / 2, field->height() / 2));
                if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000)) {
                    QWidget *focus = QApplication::focusWidget();
                    std::fprintf(stderr, "# the click left the focus on %s\n", focus ? focus->metaObject()->className() : "nothing");
                    continue;
                }
                idleFor(100);
                probe.keyTarget = field;
                probe.keyPainter = inTerminal ? field : static_cast<QPlainTextEdit *>(field)->viewport();
                for (int k = 0; k < 3; ++k) {
                    probe.pressedAt.reset();
                    probe.awaitingKey = true;
                    const QChar c = letters.at(letter++ % letters.size());
                    typed += c;
                    xdotool({QStringLiteral("key"), QString(c)});
                    awaitDone(probe.awaitingKey);
                }
                // The line emptied again: the shell's line kill, or the composer's.
                typed.clear();
                xdotool(inTerminal ? QStringList{QStringLiteral("key"), QStringLiteral("ctrl+u")}
                                   : QStringList{QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
                idleFor(300);
            }
            probe.counting = false;
            const double elapsed = double(wall.elapsed()) / 1000.0;
            const double cpu = (quorvel::bench::cpuSeconds() - cpu0) / elapsed;
            qapp.removeEventFilter(&probe);
            double spinner = 0;
            for (const auto &[w, n] : probe.spinnerPaints)
                spinner = std::max(spinner, double(n) / elapsed);
            std::printf("# clicks: press to selection p50 %.1f ms, p99 %.1f ms\n", percentile(probe.toSelection, 0.5),
                        percentile(probe.toSelection, 0.99));
            // One line: layout, load, key p50 p99, click p50 p99 (ms), samples of each, the
            // fastest spinner's paints a second, % of a core, presses whose clocks differed.
            std::printf("result %s %s %.1f %.1f %.1f %.1f %zu %zu %.1f %.1f %d%s\n", qPrintable(layout), qPrintable(load),
                        percentile(probe.keys, 0.5), percentile(probe.keys, 0.99), percentile(probe.clicks, 0.5),
                        percentile(probe.clicks, 0.99), probe.keys.size(), probe.clicks.size(), spinner, cpu * 100,
                        probe.clockMismatches, lost ? " (some presses drew nothing within 2 s)" : "");
            std::fflush(stdout);
            status = 0;
        }
    }
    for (auto &p : tools)
        p->waitForFinished(2000);
    service.kill();
    service.waitForFinished(5000);
    return status;
}


} // namespace

int main(int argc, char **argv)
{
    int cycles = 20;
    int repeat = 1;
    QString layout, load;
    QStringList loads{QStringLiteral("quiet"), QStringLiteral("flood")};
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--cycles") == 0)
            cycles = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--case") == 0)
            layout = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--load") == 0)
            load = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--loads") == 0)
            loads = QString::fromLocal8Bit(argv[i + 1]).split(u',');
    }
    if (!layout.isEmpty())
        return runCase(argc, argv, layout, load, cycles);

    // Each run in a process of its own, the quiet baseline beside each flood, alternating.
    QCoreApplication parent(argc, argv);
    std::map<std::pair<QString, QString>, std::vector<std::vector<double>>> results;
    int status = 0;
    const QStringList layouts{QStringLiteral("terminal"), QStringLiteral("activity")};
    for (int round = 0; round < repeat; ++round)
        for (const QString &l : layouts)
            for (const QString &w : loads) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--case"), l, QStringLiteral("--load"), w,
                                                              QStringLiteral("--cycles"), QString::number(cycles)});
                if (!child.waitForFinished(600000) || child.exitCode() != 0)
                    status = 1;
                for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> f = line.split(' ');
                    if (f.size() >= 12 && f[0] == "result") {
                        std::vector<double> row;
                        for (int i = 3; i < 12; ++i)
                            row.push_back(f[i].toDouble());
                        results[{l, w}].push_back(row);
                    }
                    if (!line.isEmpty())
                        std::printf("%s\n", line.constData());
                }
                std::fflush(stdout);
            }
    std::printf("\n%-9s %-6s %9s %9s %11s %11s %10s %8s %12s %12s\n", "layout", "load", "key p50", "key p99", "click p50", "click p99",
                "spinner/s", "% core", "key p99/base", "click p99/base");
    for (const QString &l : layouts)
        for (const QString &w : loads) {
            auto column = [&](const QString &which, int i) {
                std::vector<double> v;
                for (const auto &row : results[{l, which}])
                    v.push_back(row[size_t(i)]);
                return median(v);
            };
            if (results[{l, w}].empty())
                continue;
            const double baseKey = column(QStringLiteral("quiet"), 1), baseClick = column(QStringLiteral("quiet"), 3);
            std::printf("%-9s %-6s %9.1f %9.1f %11.1f %11.1f %10.1f %8.1f %12.2f %12.2f\n", qPrintable(l), qPrintable(w), column(w, 0),
                        column(w, 1), column(w, 2), column(w, 3), column(w, 6), column(w, 7),
                        baseKey > 0 ? column(w, 1) / baseKey : 0, baseClick > 0 ? column(w, 3) / baseClick : 0);
        }
    return status;
}
