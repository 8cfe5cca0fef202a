// What the application costs while nothing happens: the real main window against stand-in
// services, on the offscreen platform and on a real X server (a private Xvfb with the openbox
// window manager, through xcb as people run it). Once the window is ready and has settled, it
// measures a stretch in which nothing changes: the application's own CPU seconds per second of
// wall time (other work on the machine does not count), paints per second, and its
// proportional set size (and its resident set size, which does not depend on what else runs
// with the same libraries). The cases, each in a process of its own:
//
//   bare       the window with no session at all: the floor that the others stand on
//   0, 1, 67   200 sessions in 20 groups, each with 40 activity entries, that many working
//              (their spinners turn), the others idle after a finished turn
//   computers  four services of 50 sessions each, three of them paired computers, the
//              window showing a group of four panes
//   0-engine   case 0 with the web engine started as the window is made (a page on the
//              browser tabs' profile, loaded and never shown): the memory the engine would
//              cost if it did not wait for the first view. Its baseline is case 0.
//   marks      no application: a plain window with case 1's four turning spinners alone,
//              the toolkit's own floor for what one working session moves
//   tab+canvas case 0 with a browser tab of the shown group on a loopback page, then a canvas
//              tab of the same group beside it: the memory of the window with its engine
//              helpers (their number goes to stderr). Its baseline is case 0.
//
// Beside the application's own PSS and RSS it gives those of its web engine helper processes
// (none while the engine waits).
// It also counts the main thread's wake-ups, and those of them that painted nothing.
//   bench_idle [--seconds N] [--repeat R] [--platform offscreen|xcb|all] [--cases A,B]
//              [--against OTHER]
//       runs every case (or those named) on each platform, R times each, and prints a table of
//       the medians; with --against, another build's bench_idle runs each case just before
//       this one, in the same sitting, and the table gives both
//   bench_idle --case NAME --platform P [--seconds N]
//       one case in this process (what the first form runs)
//
// With QUORVEL_BENCH_PAINTS set it also lists the widgets that paint most, with the size of
// what they repainted, and every wake-up that painted nothing by the events it delivered and
// their receivers.

#include "App/ProcessStart.h"
#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/ComputersController.h"
#include "App/MainWindow.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "UI/Controls/MiniSpinner.h"
#include "bench/support/AppBench.h"
#include "tests/browser/PageServer.h"
#include "tests/support/WindowManager.h"
#include "App/CanvasController.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

namespace {

using quorvel::bench::idleFor;
using quorvel::bench::median;

constexpr int entriesPerSession = 40;

struct Layout {
    int sessions = 0;
    int groups = 1;
    int working = 0; // the first this many sessions of every third work
};

// A service's script: `working` sessions work (every third, from the first), the others are
// idle after a finished turn. Session i is in group i % groups. Nothing grows.
QByteArray script(const Layout &layout, const QString &prefix, const QJsonObject &daemon, const QJsonArray &tokens)
{
    QJsonArray groups;
    for (int g = 0; g < layout.groups; ++g)
        groups.append(QStringLiteral("%1group-%2").arg(prefix).arg(g));
    QJsonArray sessions;
    for (int i = 0; i < layout.sessions; ++i) {
        const bool works = i % 3 == 0 && i / 3 < layout.working;
        QJsonObject s{{"id", QStringLiteral("%1s%2").arg(prefix).arg(i)},
                      {"name", QStringLiteral("%1session-%2").arg(prefix).arg(i)},
                      {"agent", i % 4 == 3 ? "codex" : "claude"},
                      {"cwd", QStringLiteral("/home/demo/src/%1project-%2").arg(prefix).arg(i % layout.groups)},
                      {"status", works ? "working" : "idle"},
                      {"statusSince", "now-3m"},
                      {"lastLine", works ? "Running the tests…" : "Done."},
                      {"title", QStringLiteral("Task number %1").arg(i)},
                      {"createdAt", "now-2h"},
                      {"group", QStringLiteral("%1group-%2").arg(prefix).arg(i % layout.groups)},
                      {"order", i / layout.groups}};
        if (works)
            s.insert("step", QJsonObject{{"text", "Running the test suite"}, {"at", "now-1m"}});
        QJsonArray activity;
        for (int e = 0; e < entriesPerSession; ++e) {
            const int minutesAgo = 100 - 2 * e;
            activity.append(QJsonObject{
                {"kind", e % 2 == 0 ? "asked" : "said"},
                {"text", e % 2 == 0 ? QStringLiteral("Step %1 of the task, please.").arg(e)
                                    : QStringLiteral("Did step %1: changed `src/file%1.ts` and ran **the tests**.").arg(e)},
                {"at", QStringLiteral("now-%1m").arg(minutesAgo)}});
        }
        sessions.append(QJsonObject{{"session", s}, {"activity", activity}});
    }
    return QJsonDocument(QJsonObject{{"daemon", daemon}, {"tokens", tokens}, {"groups", groups}, {"sessions", sessions}})
        .toJson(QJsonDocument::Compact);
}

struct Case {
    const char *name;
    Layout local;
    int pairedComputers = 0; // each with `paired` sessions
    Layout paired;
    bool eagerEngine = false; // the web engine started with the window, the baseline of its waiting
    bool marksAlone = false;  // no application: a plain window with one working session's four marks
    bool tabAndCanvas = false; // a browser tab and a canvas tab shown in turn
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all{
        {"bare", {0, 1, 0}},
        {"0", {200, 20, 0}},
        {"1", {200, 20, 1}},
        {"67", {200, 20, 67}},
        // 50 sessions in 13 groups: the first group, the one shown, has four.
        {"computers", {50, 13, 0}, 3, {50, 13, 0}},
        {"0-engine", {200, 20, 0}, 0, {}, true},
        {"marks", {}, 0, {}, false, true},
        {"tab+canvas", {200, 20, 0}, 0, {}, false, false, true},
    };
    return all;
}

// A widget's class and name, with its parents' up to the first named one, so that an unnamed
// QWidget says where it is.
QByteArray describe(QObject *o)
{
    QByteArray out;
    for (int depth = 0; o && depth < 6; ++depth, o = o->parent()) {
        if (!out.isEmpty())
            out += " < ";
        out += o->metaObject()->className();
        if (!o->objectName().isEmpty()) {
            out += ' ' + o->objectName().toUtf8();
            break;
        }
    }
    return out;
}

// An event's type by its name ("Timer", "MetaCall"), else its number.
QByteArray eventName(QEvent::Type type)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type));
    return name ? QByteArray(name) : QByteArray::number(int(type));
}

// Counts paints, and the wake-ups of the main thread: a wake-up is what the event loop does
// between two sleeps (the passes that follow one another without waiting, such as a timer's
// and the window's update request it posts, count as one). With `byWidget` it also keeps
// which widgets painted, and for every wake-up that painted nothing what it woke for.
class PaintCounter : public QObject {
public:
    qint64 paints = 0;
    qint64 wakeUps = 0;
    qint64 idleWakeUps = 0; // those that painted nothing
    bool byWidget = false;
    std::map<QByteArray, qint64> byClass;
    std::map<QByteArray, qint64> idleByReceivers;

    PaintCounter()
    {
        m_clock.start();
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            m_blockedAt = m_clock.nsecsElapsed();
        });
    }
    // Counts the wake-up under way.
    void finish()
    {
        if (!m_inWakeUp)
            return;
        m_inWakeUp = false;
        ++wakeUps;
        if (m_painted)
            return;
        ++idleWakeUps;
        if (!byWidget)
            return;
        QByteArray key;
        for (const QByteArray &r : m_receivers)
            key += (key.isEmpty() ? "" : " + ") + r;
        ++idleByReceivers[key];
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first event after the loop went to wait: it waited (a wake-up) unless it went
        // on at once, which is the same wake-up's next pass.
        if (m_blockedAt >= 0) {
            const bool slept = m_clock.nsecsElapsed() - m_blockedAt > 500'000;
            m_blockedAt = -1;
            if (slept || !m_inWakeUp) {
                finish();
                m_inWakeUp = true;
                m_painted = false;
                m_receivers.clear();
            }
        }
        if (event->type() == QEvent::Paint) {
            ++paints;
            m_painted = true;
            if (byWidget) {
                // Each widget apart, with the size of what it repainted: a mark that moves
                // should repaint its own square and nothing around it.
                const QRect r = static_cast<QPaintEvent *>(event)->rect();
                ++byClass[describe(watched) + QByteArray(" @") + QByteArray::number(quintptr(watched), 16) + ' '
                          + QByteArray::number(r.width()) + 'x' + QByteArray::number(r.height())];
            }
        } else if (byWidget && m_inWakeUp && event->type() != QEvent::UpdateRequest) {
            // What else woke the application: timers that run with nothing to draw show here.
            m_receivers.insert(eventName(event->type()) + ' ' + describe(watched));
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_blockedAt = -1;
    bool m_inWakeUp = false;
    bool m_painted = false;
    std::set<QByteArray> m_receivers;
};

// The PSS and RSS in MiB of this process's web engine helpers (its children of that name), summed.
std::pair<double, double> engineChildrenMiB()
{
    double pss = 0, rss = 0;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open || line.mid(close + 2).split(' ').value(1) != self
            || !QByteArray("QtWebEngineProcess").startsWith(line.mid(open + 1, close - open - 1)))
            continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &l : rollup.readAll().split('\n')) {
            const double kib = l.mid(l.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
            if (l.startsWith("Pss:"))
                pss += kib / 1024.0;
            else if (l.startsWith("Rss:"))
                rss += kib / 1024.0;
        }
    }
    return {pss, rss};
}

// How many web engine helpers this process has.
int engineChildren()
{
    int count = 0;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open >= 0 && close > open && line.mid(close + 2).split(' ').value(1) == self
            && QByteArray("QtWebEngineProcess").startsWith(line.mid(open + 1, close - open - 1)))
            ++count;
    }
    return count;
}

// Case tab+canvas: a browser tab of the first group on a loopback page, shown until its helper
// runs, then a canvas tab of the same group in front of it; both pages stay.
bool openTabAndCanvas(quorvel::Application *state, quorvel::test::PageServer &pages)
{
    pages.page(QStringLiteral("/tab"), "<!doctype html><html><body style=\"background:#3a7\"><p>A page</p></body></html>");
    state->selection().setSelection(QStringLiteral("s0"));
    idleFor(1000);
    state->toolbox()->newBrowser(QStringLiteral("group-0"), std::nullopt, QUrl(pages.url(QStringLiteral("/tab"))));
    if (!state->toolbox()->isMainToolboxOpen())
        state->toolbox()->toggleToolbox();
    if (!QTest::qWaitFor([&] { return pages.served(QStringLiteral("/tab")) > 0 && engineChildren() > 0; }, 30000))
        return false;
    idleFor(3000);
    std::fprintf(stderr, "helpers with the tab: %d\n", engineChildren());
    if (!state->canvases()->addCanvas(QStringLiteral("group-0")))
        return false;
    idleFor(5000);
    std::fprintf(stderr, "helpers with the tab and the canvas: %d\n", engineChildren());
    return true;
}

// Measures `seconds` of rest and prints the case's result line (and, asked for, what painted).
void measureRest(const QString &platform, const char *name, int seconds, int panes)
{
    PaintCounter counter;
    counter.byWidget = qEnvironmentVariableIsSet("QUORVEL_BENCH_PAINTS");
    qApp->installEventFilter(&counter);
    const double cpu0 = quorvel::bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idleFor(seconds * 1000);
    counter.finish();
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = (quorvel::bench::cpuSeconds() - cpu0) / elapsed;
    qApp->removeEventFilter(&counter);
    // One line for the table: platform, case, % of a core, paints a second, PSS and RSS in
    // MiB, panes in the group shown, the engine helpers' PSS and RSS in MiB, wake-ups a second
    // and those of them that painted nothing.
    const auto [enginePss, engineRss] = engineChildrenMiB();
    std::printf("result %s %s %.3f %.1f %.1f %.1f %d %.1f %.1f %.1f %.1f\n", qPrintable(platform), name, cpu * 100,
                double(counter.paints) / elapsed, quorvel::bench::pssMiB(), quorvel::bench::rssMiB(), panes, enginePss,
                engineRss, double(counter.wakeUps) / elapsed, double(counter.idleWakeUps) / elapsed);
    if (counter.byWidget) {
        // Which widgets paint, for finding the ones that should not.
        std::vector<std::pair<qint64, QByteArray>> top;
        for (const auto &[name, n] : counter.byClass)
            top.emplace_back(n, name);
        std::sort(top.rbegin(), top.rend());
        for (size_t i = 0; i < std::min<size_t>(top.size(), 40); ++i)
            std::printf("    %8.1f/s  %s\n", double(top[i].first) / elapsed, top[i].second.constData());
        std::vector<std::pair<qint64, QByteArray>> idle;
        for (const auto &[receivers, n] : counter.idleByReceivers)
            idle.emplace_back(n, receivers);
        std::sort(idle.rbegin(), idle.rend());
        std::printf("  wake-ups: %.1f/s, %.1f/s of them painting nothing, by what they delivered (event, receiver):\n",
                    double(counter.wakeUps) / elapsed, double(counter.idleWakeUps) / elapsed);
        for (size_t i = 0; i < std::min<size_t>(idle.size(), 30); ++i)
            std::printf("    %8.2f/s  %s\n", double(idle[i].first) / elapsed, idle[i].second.constData());
    }
    std::fflush(stdout);
}

// The toolkit's own floor for what one working session moves: its four spinners (the sidebar
// row's, the pane header's, the now card's and the step line's, at their sizes, each on an
// opaque backdrop) turning in a plain window, with nothing else in it.
int runMarksAlone(const QString &platform, const char *name, int seconds)
{
    QWidget window;
    window.setAttribute(Qt::WA_StyledBackground);
    window.setAutoFillBackground(true);
    const QColor backdrop(0xf4, 0xf1, 0xea);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, backdrop);
    window.setPalette(palette);
    const std::vector<qreal> glyphSides {13, 13, 17};
    int x = 20;
    for (qreal side : glyphSides) {
        auto *glyph = new quorvel::pane::StatusGlyph(quorvel::SessionStatus::working, side, std::nullopt, false, &window);
        glyph->setBackdrop(quorvel::ui::ThemedColor(backdrop));
        glyph->setGeometry(x, 20, int(side), int(side));
        x += 40;
    }
    auto *step = new quorvel::ui::MiniSpinner(12, 1.5, &window);
    step->setBackdrop(quorvel::ui::ThemedColor(backdrop));
    step->move(x, 20);
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    idleFor(3000);
    measureRest(platform, name, seconds, 0);
    return 0;
}

int runCase(int argc, char **argv, const Case &c, const QString &platform, int seconds)
{
    QTemporaryDir home;
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    // A real X server with a window manager, started before the application and stopped after it.
    std::unique_ptr<quorvel::test::WindowManager> desktop;
    if (!quorvel::bench::usePrivateDesktop(home.path(), platform, &desktop))
        return 1;

    quorvel::prepareApplicationProcess();
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (c.marksAlone)
        return runMarksAlone(platform, c.name, seconds);

    // This computer's service.
    QProcess service;
    const auto ports = quorvel::bench::startStandin(service, QStringLiteral(QUORVEL_STANDIN_PATH),
                                                    script(c.local, {}, QJsonObject{{"name", "Stand-in"}}, QJsonArray()), home.path());
    if (!ports)
        return 1;

    // The paired computers' services, each sealed with a key of its own.
    std::vector<std::unique_ptr<quorvel::test::Standin>> others;
    for (int i = 0; i < c.pairedComputers; ++i) {
        const QString folder = home.path() + QStringLiteral("/computer-%1").arg(i);
        QDir().mkpath(folder);
        auto other = std::make_unique<quorvel::test::Standin>(folder);
        quorvel::test::Standin::Setup setup;
        const QString prefix = QStringLiteral("c%1-").arg(i);
        setup.script = script(c.paired, prefix,
                              QJsonObject{{"id", QStringLiteral("computer-%1").arg(i)}, {"name", QStringLiteral("Computer %1").arg(i)}},
                              QJsonArray{QStringLiteral("dev-token")});
        if (!other->start(setup)) {
            std::fprintf(stderr, "a paired computer's stand-in did not start\n");
            return 1;
        }
        others.push_back(std::move(other));
    }

    const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ports->ws, ports->control);
    int status = 0;
    {
        auto state = std::make_unique<quorvel::Application>(environment);
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        // The eager start: a page on the tabs' profile, made and loaded with the window.
        std::unique_ptr<quorvel::BrowserPage> eager;
        quorvel::test::PageServer pages;
        if (c.eagerEngine) {
            eager = std::make_unique<quorvel::BrowserPage>();
            eager->load(QUrl(QStringLiteral("about:blank")));
        }
        app->mainWindow()->resize(1400, 900);
        app->mainWindow()->show();
        app->launch();
        const bool ready = QTest::qWaitFor(
            [&] {
                return state->runtime().phase().isReady() && state->links().localLink() && state->links().localLink()->isConnected()
                       && state->links().localLink()->sessions().size() == size_t(c.local.sessions);
            },
            30000);
        bool paired = ready;
        if (ready && !others.empty()) {
            const QString here = state->links().localLink()->id();
            for (size_t i = 0; i < others.size(); ++i)
                state->computers()->addComputer(others[i]->record(QStringLiteral("computer-%1").arg(i), QStringLiteral("Computer %1").arg(i)));
            paired = QTest::qWaitFor(
                [&] {
                    for (size_t i = 0; i < others.size(); ++i) {
                        quorvel::MacLink *link = state->computers()->remoteLink(QStringLiteral("computer-%1").arg(i));
                        if (!link || !link->isConnected() || link->sessions().size() != size_t(c.paired.sessions))
                            return false;
                    }
                    return true;
                },
                30000);
            state->computers()->showComputer(here);
        }
        if (!ready || !paired || (desktop && !QTest::qWaitForWindowExposed(app->mainWindow()))) {
            std::fprintf(stderr, "the application did not get ready with its sessions\n");
            status = 1;
        } else {
            // Let the subscriptions' activity arrive and the first layouts and paints pass.
            idleFor(3000);
            if (c.tabAndCanvas && !openTabAndCanvas(state.get(), pages)) {
                std::fprintf(stderr, "the browser tab or the canvas did not open\n");
                status = 1;
            } else {
                int panes = 0;
                for (quorvel::PaneView *pane : app->mainWindow()->findChildren<quorvel::PaneView *>())
                    panes += pane->isVisible() ? 1 : 0;
                measureRest(platform, c.name, seconds, panes);
            }
        }
    }
    for (auto &other : others)
        other->stop();
    service.kill();
    service.waitForFinished(5000);
    return status;
}

struct Result {
    double cpu = 0, paints = 0, pss = 0, rss = 0;
    int panes = 0;
    double enginePss = 0, engineRss = 0;
    double wakeUps = 0, idleWakeUps = 0;
};

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    int repeat = 1;
    QString only;
    QString platform = QStringLiteral("all");
    QStringList chosen;
    QString against;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--case") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--cases") == 0)
            chosen = QString::fromLocal8Bit(argv[i + 1]).split(u',', Qt::SkipEmptyParts);
        else if (qstrcmp(argv[i], "--platform") == 0)
            platform = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--against") == 0)
            against = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!only.isEmpty()) {
        for (const Case &c : cases())
            if (only == QLatin1String(c.name))
                return runCase(argc, argv, c, platform == QStringLiteral("xcb") ? platform : QStringLiteral("offscreen"), seconds);
        std::fprintf(stderr, "no case %s\n", qPrintable(only));
        return 2;
    }

    // Each case in a fresh process, so that none inherits another's caches or settings; the
    // repeats of a case are spread over the run, so that a busy moment of the machine does not
    // land on all of them. With --against, the other build's case runs just before this one's
    // each time, so that both see the same machine.
    QCoreApplication parent(argc, argv);
    const QStringList platforms = platform == QStringLiteral("all") ? QStringList{QStringLiteral("offscreen"), QStringLiteral("xcb")}
                                                                     : QStringList{platform};
    std::vector<const Case *> run;
    for (const Case &c : cases())
        if (chosen.isEmpty() || chosen.contains(QLatin1String(c.name)))
            run.push_back(&c);
    struct Build {
        QString program;
        const char *label;
    };
    std::vector<Build> builds;
    if (!against.isEmpty())
        builds.push_back({against, "before"});
    builds.push_back({QString::fromLocal8Bit(argv[0]), against.isEmpty() ? "" : "after"});
    // Keyed by build, platform and case.
    std::map<std::tuple<size_t, QString, QString>, std::vector<Result>> results;
    int status = 0;
    for (int round = 0; round < repeat; ++round)
        for (const QString &p : platforms)
            for (const Case *c : run)
                for (size_t b = 0; b < builds.size(); ++b) {
                    QProcess child;
                    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                    child.start(builds[b].program, {QStringLiteral("--case"), QString::fromLatin1(c->name), QStringLiteral("--platform"),
                                                    p, QStringLiteral("--seconds"), QString::number(seconds)});
                    if (!child.waitForFinished(seconds * 1000 + 120000) || child.exitCode() != 0)
                        status = 1;
                    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                        const QList<QByteArray> f = line.split(' ');
                        if (f.size() == 12 && f[0] == "result") {
                            results[{b, p, QString::fromLatin1(c->name)}].push_back(
                                {f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble(), f[7].toInt(), f[8].toDouble(),
                                 f[9].toDouble(), f[10].toDouble(), f[11].toDouble()});
                            std::printf("%s %s %-9s %7.2f %% of a core %8.1f paints/s %7.1f wake-ups/s (%5.1f painting nothing)  PSS %6.1f MiB  "
                                        "RSS %6.1f MiB  engine PSS %6.1f RSS %6.1f MiB\n",
                                        builds[b].label, qPrintable(p), c->name, f[3].toDouble(), f[4].toDouble(), f[10].toDouble(),
                                        f[11].toDouble(), f[5].toDouble(), f[6].toDouble(), f[8].toDouble(), f[9].toDouble());
                        } else if (!line.isEmpty()) {
                            std::printf("%s\n", line.constData());
                        }
                    }
                    std::fflush(stdout);
                }

    // The baseline of the memory ratios is case 0 on the same platform, counting the engine
    // helpers' share with the application's own; that of the CPU the marks alone.
    auto medianOf = [&](size_t b, const QString &p, const char *name, auto get) {
        const auto found = results.find({b, p, QString::fromLatin1(name)});
        std::vector<double> v;
        if (found != results.end())
            for (const Result &r : found->second)
                v.push_back(get(r));
        return median(v);
    };
    const auto cpuOf = [](const Result &r) { return r.cpu; };
    std::printf("\n%-7s %-10s %-10s %7s %12s %10s %9s %11s %9s %9s %6s %12s %12s %10s %10s %10s\n", "build", "platform", "case",
                "working", "% of a core", "paints/s", "wakes/s", "idle wakes", "PSS MiB", "RSS MiB", "panes", "engine PSS",
                "engine RSS", "PSS/case0", "RSS/case0", "cpu/marks");
    for (const QString &p : platforms)
        for (const Case *c : run)
            for (size_t b = 0; b < builds.size(); ++b) {
                const auto found = results.find({b, p, QString::fromLatin1(c->name)});
                if (found == results.end())
                    continue;
                const auto m = [&](auto get) { return medianOf(b, p, c->name, get); };
                const double basePss = medianOf(b, p, "0", [](const Result &r) { return r.pss + r.enginePss; });
                const double baseRss = medianOf(b, p, "0", [](const Result &r) { return r.rss + r.engineRss; });
                const double marks = medianOf(b, p, "marks", cpuOf);
                const double allPss = m([](const Result &r) { return r.pss + r.enginePss; });
                const double allRss = m([](const Result &r) { return r.rss + r.engineRss; });
                std::printf("%-7s %-10s %-10s %7d %12.2f %10.1f %9.1f %11.1f %9.1f %9.1f %6d %12.1f %12.1f %10.3f %10.3f %10.2f\n",
                            builds[b].label, qPrintable(p), c->name, c->local.working, m(cpuOf),
                            m([](const Result &r) { return r.paints; }), m([](const Result &r) { return r.wakeUps; }),
                            m([](const Result &r) { return r.idleWakeUps; }), m([](const Result &r) { return r.pss; }),
                            m([](const Result &r) { return r.rss; }), found->second.front().panes,
                            m([](const Result &r) { return r.enginePss; }), m([](const Result &r) { return r.engineRss; }),
                            basePss > 0 ? allPss / basePss : 0, baseRss > 0 ? allRss / baseRss : 0, marks > 0 ? m(cpuOf) / marks : 0);
            }
    return status;
}
