// Key to glyph on the X server: the application, xterm, and tmux inside xterm, each under an X
// server of its own (Xvfb with openbox, the same screen for every side) and measured by one
// probe from outside: a key pressed through XTEST, then the focused terminal's typed line read
// back from the screen (XShm) until its pixels change, which is the typed letter drawn. The time
// between is what a person waits for the letter.
//
//   app    the assembled application against the stand-in with five plain shells in one group
//          of five panes side by side, terminal view, the fifth (quiet) shell's terminal focused
//   xterm  five xterms side by side, the fifth on a quiet shell and focused
//   tmux   five xterms side by side, each attached to a session of one tmux server, the fifth
//          on a quiet shell and focused: the same hop through a server as the window's
//          through the service
//
// Every side shows all five terminals whole, at the size in cells of the application's panes,
// and the probe reads the same band (the typed line, kBandWidth pixels wide) on each. Load
// "flood": the four other shells run `seq` without end; "quiet": they wait at their prompts. The
// probe runs in this process, the application in a child (this program with --host), so neither
// side's probe shares a process or its event loop with what it measures. Reported: p50 and p99
// of each case, the ratios to xterm and to quiet of the same run, and the CPU over the presses
// of the X server, of the side's terminal programs and of its shells (bash, seq), from
// /proc/<pid>/stat, in % of one core.
//
//   bench_x_key_glyph [--presses N] [benchmark flags, e.g. --benchmark_repetitions=R]
//   bench_x_key_glyph --host --load quiet|flood      the application's side (what the first runs)

#include "App/ProcessStart.h"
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
#include "bench/support/ShellTerminals.h"
#include "tests/support/WindowManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <QDir>
#include <QScreen>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int presses = 100;

// One screen for every side, wide enough for five panes of the window side by side.
const QString kScreen = QStringLiteral("2400x1000x24");
constexpr int kScreenWidth = 2400, kScreenHeight = 1000;
// The typed line is read back this wide on every side, from the terminal's left edge: the
// letters typed between two line kills and the prompt fit well within it.
constexpr int kBandWidth = 340;
// The terminals' size in cells on the xterm and tmux sides: the application's panes' on this
// screen (the host says its own; a difference is told).
constexpr int kCols = 35, kRows = 37;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms * 1000)));
}

// ---- the application's side, in a child process on the probe's display ----

QJsonObject shellRecord(const QString &id, int order, const QString &cwd)
{
    return QJsonObject{{"id", id}, {"name", id}, {"agent", "shell"}, {"cwd", cwd}, {"status", "idle"}, {"statusSince", "now-3m"},
                       {"lastLine", "Done."}, {"createdAt", "now-1h"}, {"group", "g"}, {"order", order}};
}

// Shows the five shells, starts the floods when asked, focuses the quiet shell's terminal and
// says where it is on the screen and its size in cells ("ready x y w h cols rows"); then runs
// until it is ended.
int runHost(int argc, char **argv, bool flood)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    quorvel::prepareApplicationProcess();
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QStringList floods{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")};
    const QString quiet = QStringLiteral("c");
    QJsonArray sessions;
    for (int i = 0; i < floods.size(); ++i)
        sessions.append(QJsonObject{{"session", shellRecord(floods[i], i, home.path())}});
    sessions.append(QJsonObject{{"session", shellRecord(quiet, 4, home.path())}});
    const QJsonObject script{{"daemon", QJsonObject{{"name", "Stand-in"}}}, {"groups", QJsonArray{"g"}}, {"sessions", sessions}};
    QProcess service;
    const auto ports = quorvel::bench::startStandin(service, QStringLiteral(QUORVEL_STANDIN_PATH),
                                                    QJsonDocument(script).toJson(QJsonDocument::Compact), home.path());
    if (!ports)
        return 1;
    int status = 1;
    {
        const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(ports->ws, ports->control);
        quorvel::sessionViewMode::write(quorvel::SessionViewMode::terminal);
        quorvel::installApplicationParts();
        auto state = std::make_unique<quorvel::Application>(environment);
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        quorvel::MainWindow *window = app->mainWindow();
        window->resize(kScreenWidth, kScreenHeight - 40);
        window->move(0, 0);
        window->show();
        app->launch();
        const bool ready = QTest::qWaitFor([&] { return state->runtime().phase().isReady() && state->links().localLink()
                                                        && state->links().localLink()->isConnected()
                                                        && state->links().localLink()->sessions().size() == size_t(sessions.size()); },
                                           30000)
                           && QTest::qWaitForWindowExposed(window);
        auto terminalOf = [&](const QString &id) { return quorvel::bench::shownTerminal(window, id); };
        auto prompted = [&](const QString &id) { return quorvel::bench::showsPrompt(window, id); };
        bool shells = false;
        if (ready) {
            state->selection().select(floods.front());
            shells = QTest::qWaitFor([&] { return std::all_of(floods.begin(), floods.end(), prompted) && prompted(quiet); }, 30000);
        }
        if (!shells) {
            std::fprintf(stderr, "the five shells did not show their prompts\n");
        } else {
            if (flood)
                for (const QString &id : floods)
                    terminalOf(id)->sendText(QStringLiteral("seq 1 2000000000\r"));
            state->selection().select(quiet);
            quorvel::bench::idleFor(500);
            quorvel::TerminalView *view = terminalOf(quiet);
            // Every flooding terminal drawn whole on the screen, as the xterms are on theirs.
            const QRect screen = window->screen() ? window->screen()->geometry() : QRect();
            bool allShown = true;
            for (const QString &id : floods) {
                quorvel::TerminalView *f = terminalOf(id);
                const QRect r = f ? QRect(f->mapToGlobal(QPoint(0, 0)), f->size()) : QRect();
                const bool whole = f && f->visibleRegion().boundingRect() == f->rect() && screen.contains(r);
                std::fprintf(stderr, "# app: %s at %d,%d %dx%d, %dx%d cells%s\n", qPrintable(id), r.x(), r.y(), r.width(), r.height(),
                             f ? f->columns() : 0, f ? f->rowCount() : 0, whole ? "" : ", NOT wholly on screen");
                allShown = allShown && whole;
            }
            if (!allShown) {
                std::fprintf(stderr, "not every flooding terminal is on screen\n");
            } else if (view) {
                window->activateWindow();
                view->setFocus(Qt::OtherFocusReason);
                if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == view && window->isActiveWindow(); }, 5000))
                    std::fprintf(stderr, "# the quiet terminal did not take the focus\n");
                const QRect r(view->mapToGlobal(QPoint(0, 0)), view->size());
                std::printf("ready %d %d %d %d %d %d\n", r.x(), r.y(), r.width(), r.height(), view->columns(), view->rowCount());
                std::fflush(stdout);
                // Until the probe ends this process.
                status = qapp.exec();
            }
        }
    }
    service.kill();
    service.waitForFinished(5000);
    return status;
}

// ---- the probe, in this process ----

// The screen of one X server as the probe sees it: keys pressed through XTEST, an area read
// back through shared memory.
class ScreenProbe {
public:
    ~ScreenProbe() { close(); }

    bool open(const QString &display)
    {
        // A window may go between the listing of the tree and the question about it (openbox's
        // own, a terminal starting): the answer is then an error, which must not end the probe.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        m_dpy = XOpenDisplay(display.toLatin1().constData());
        if (!m_dpy)
            return false;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_dpy, &event, &error, &major, &minor) || !XShmQueryExtension(m_dpy)) {
            std::fprintf(stderr, "the X server has no XTEST or no MIT-SHM\n");
            return false;
        }
        return true;
    }

    void close()
    {
        releaseImage();
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_dpy = nullptr;
    }

    // The area read back from now on.
    bool watch(const QRect &area)
    {
        releaseImage();
        const int screen = DefaultScreen(m_dpy);
        m_area = area.intersected(QRect(0, 0, DisplayWidth(m_dpy, screen), DisplayHeight(m_dpy, screen)));
        if (m_area.isEmpty())
            return false;
        m_image = XShmCreateImage(m_dpy, DefaultVisual(m_dpy, screen), unsigned(DefaultDepth(m_dpy, screen)), ZPixmap, nullptr,
                                  &m_shm, unsigned(m_area.width()), unsigned(m_area.height()));
        if (!m_image)
            return false;
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_shm.shmid < 0)
            return false;
        m_shm.shmaddr = m_image->data = static_cast<char *>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        // Marked for removal at once: it goes when both sides have let go of it, even if this
        // process dies.
        const bool attached = XShmAttach(m_dpy, &m_shm);
        XSync(m_dpy, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        m_attached = attached;
        return attached;
    }

    // The watched area as it is on the screen now.
    bool read(std::vector<char> &into)
    {
        if (!XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_area.x(), m_area.y(), AllPlanes))
            return false;
        into.assign(m_image->data, m_image->data + size_t(m_image->bytes_per_line) * size_t(m_image->height));
        return true;
    }

    // The rows of the watched area in which `from` and the screen now differ, or none.
    std::optional<std::pair<int, int>> changedRows(const std::vector<char> &from)
    {
        if (!XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_area.x(), m_area.y(), AllPlanes))
            return std::nullopt;
        const size_t stride = size_t(m_image->bytes_per_line);
        int first = -1, last = -1;
        for (int y = 0; y < m_image->height; ++y)
            if (std::memcmp(from.data() + stride * size_t(y), m_image->data + stride * size_t(y), stride) != 0) {
                if (first < 0)
                    first = y;
                last = y;
            }
        if (first < 0)
            return std::nullopt;
        return std::make_pair(first, last);
    }

    QRect area() const { return m_area; }

    bool differs(const std::vector<char> &from)
    {
        if (!XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_area.x(), m_area.y(), AllPlanes))
            return false;
        return std::memcmp(from.data(), m_image->data, from.size()) != 0;
    }

    // Waits until the area stays the same for `quietMs` (at most `withinMs`) and keeps it.
    bool settle(std::vector<char> &picture, int quietMs = 120, int withinMs = 3000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
        read(picture);
        auto stableSince = Clock::now();
        while (Clock::now() < end) {
            sleepMs(10);
            if (differs(picture)) {
                read(picture);
                stableSince = Clock::now();
            } else if (Clock::now() - stableSince >= std::chrono::milliseconds(quietMs)) {
                return true;
            }
        }
        return false;
    }

    void key(KeySym sym, bool withControl = false)
    {
        const KeyCode control = XKeysymToKeycode(m_dpy, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        if (withControl)
            XTestFakeKeyEvent(m_dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        if (withControl)
            XTestFakeKeyEvent(m_dpy, control, False, CurrentTime);
        XFlush(m_dpy);
    }

    void click(QPoint at)
    {
        XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XSync(m_dpy, False);
    }

    // The absolute rectangle of the top-level client window titled `title`.
    std::optional<QRect> windowTitled(const QByteArray &title)
    {
        return find(DefaultRootWindow(m_dpy), title);
    }

private:
    std::optional<QRect> find(Window w, const QByteArray &title)
    {
        char *name = nullptr;
        if (XFetchName(m_dpy, w, &name) && name) {
            const bool same = title == name;
            XFree(name);
            if (same) {
                XWindowAttributes a {};
                XGetWindowAttributes(m_dpy, w, &a);
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
                if (a.map_state == IsViewable)
                    return QRect(x, y, a.width, a.height);
            }
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, w, &root, &parent, &children, &count))
            return std::nullopt;
        std::optional<QRect> found;
        for (unsigned i = 0; i < count && !found; ++i)
            found = find(children[i], title);
        if (children)
            XFree(children);
        return found;
    }

    void releaseImage()
    {
        if (m_attached)
            XShmDetach(m_dpy, &m_shm);
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
            shmdt(m_shm.shmaddr);
        }
        m_attached = false;
        m_image = nullptr;
    }

    Display *m_dpy = nullptr;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_shm {};
    bool m_attached = false;
    QRect m_area;
};

// CPU time of processes from /proc/<pid>/stat: user and system ticks, by process.
class CpuMeter {
public:
    enum Kind { server, side, shells, kKinds };

    // The processes measured from now on: the X server, and each root with everything below it
    // (a program's shells and their `seq` are counted as shells, the rest as the side's).
    void start(pid_t xserver, const std::vector<pid_t> &roots)
    {
        m_pids.clear();
        m_pids[xserver] = server;
        std::map<pid_t, pid_t> parents;
        std::map<pid_t, QByteArray> names;
        const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &e : all) {
            bool ok = false;
            const pid_t pid = pid_t(e.toInt(&ok));
            if (!ok)
                continue;
            if (const auto st = stat(pid)) {
                parents[pid] = st->parent;
                names[pid] = st->name;
            }
        }
        std::set<pid_t> under(roots.begin(), roots.end());
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &[pid, parent] : parents)
                if (under.count(parent) && under.insert(pid).second)
                    grew = true;
        }
        for (pid_t pid : under)
            if (pid != xserver)
                m_pids[pid] = names[pid] == "bash" || names[pid] == "seq" || names[pid] == "sh" ? shells : side;
        m_from = ticks();
        m_started = Clock::now();
    }

    // % of one core of each kind since start.
    std::array<double, kKinds> stop()
    {
        const auto to = ticks();
        const double seconds = std::chrono::duration<double>(Clock::now() - m_started).count();
        const double hz = double(sysconf(_SC_CLK_TCK));
        std::array<double, kKinds> out {};
        for (int k = 0; k < kKinds; ++k)
            out[size_t(k)] = seconds > 0 ? 100.0 * double(to[size_t(k)] - m_from[size_t(k)]) / hz / seconds : 0;
        return out;
    }

private:
    struct Stat {
        pid_t parent = 0;
        QByteArray name;
        qint64 ticks = 0;
    };

    static std::optional<Stat> stat(pid_t pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray line = f.readAll();
        // The name is in parentheses and may hold spaces: the fields start after the last one.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            return std::nullopt;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // From the state on: state ppid ... utime (14th of the line, 12th here) stime.
        if (fields.size() < 13)
            return std::nullopt;
        return Stat {pid_t(fields[1].toInt()), line.mid(open + 1, close - open - 1), fields[11].toLongLong() + fields[12].toLongLong()};
    }

    // A process that ended meanwhile keeps what it had at the start.
    std::array<qint64, kKinds> ticks()
    {
        std::array<qint64, kKinds> sum {};
        for (const auto &[pid, kind] : m_pids) {
            if (const auto st = stat(pid))
                m_last[pid] = st->ticks;
            sum[size_t(kind)] += m_last[pid];
        }
        return sum;
    }

    std::map<pid_t, Kind> m_pids;
    std::map<pid_t, qint64> m_last;
    std::array<qint64, kKinds> m_from {};
    Clock::time_point m_started;
};

struct Outcome {
    std::vector<double> latencies; // ms
    int lost = 0;                  // presses that drew nothing within two seconds
    QString error;
    std::array<double, CpuMeter::kKinds> cpu {}; // % of a core over the presses
};

// Watches, from now on, only the band of the terminal's rows that a typed letter changes, from
// the terminal's left edge and kBandWidth wide: one letter typed and read back over the whole
// area, then the line emptied again. Reading the whole area a thousand times a second would
// keep the X server itself busy copying it, and delay what it draws for either side.
bool watchTypedLine(ScreenProbe &probe, Outcome &out)
{
    std::vector<char> before;
    if (!probe.settle(before)) {
        out.error = QStringLiteral("the terminal's area never settled");
        return false;
    }
    probe.key(XK_x);
    std::optional<std::pair<int, int>> rows;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(rows = probe.changedRows(before)) && Clock::now() < deadline)
        sleepMs(5);
    if (!rows) {
        out.error = QStringLiteral("a typed letter changed nothing in the terminal's area");
        return false;
    }
    // Its rows as a whole once drawn (a letter may be drawn in more than one flush).
    sleepMs(300);
    rows = probe.changedRows(before);
    probe.key(XK_u, true);
    const QRect area = probe.area();
    const QRect band(area.x(), area.y() + rows->first, std::min(area.width(), kBandWidth), rows->second - rows->first + 1);
    std::fprintf(stderr, "# the typed line: %d,%d %dx%d\n", band.x(), band.y(), band.width(), band.height());
    if (!probe.watch(band)) {
        out.error = QStringLiteral("the typed line cannot be read back");
        return false;
    }
    return true;
}

// The presses themselves, the same on every side: a letter, read back until it shows; every
// tenth letter the line is emptied again with Ctrl+U (the shell's line kill). The CPU of the X
// server and of the side's processes is measured over the presses.
void pressKeys(ScreenProbe &probe, Outcome &out, pid_t xserver, const std::vector<pid_t> &roots)
{
    if (!watchTypedLine(probe, out))
        return;
    CpuMeter cpu;
    cpu.start(xserver, roots);
    std::vector<char> before;
    int onLine = 0;
    for (int i = 0; i < presses; ++i) {
        if (!probe.settle(before)) {
            // A flood drawing into the watched area would make every read a change.
            out.error = QStringLiteral("the terminal's area never settled");
            return;
        }
        const KeySym sym = XK_a + KeySym(i % 26);
        const auto pressed = Clock::now();
        probe.key(sym);
        const auto deadline = pressed + std::chrono::seconds(2);
        bool shown = false;
        while (Clock::now() < deadline) {
            if (probe.differs(before)) {
                shown = true;
                break;
            }
            sleepMs(0.5);
        }
        if (shown)
            out.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
        else
            ++out.lost;
        if (++onLine == 10) {
            probe.key(XK_u, true);
            onLine = 0;
        }
    }
    out.cpu = cpu.stop();
}

// A private home for the X server's programs, so that neither openbox nor xterm reads the
// person's configuration.
void usePrivateHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
}

Outcome runApp(const QString &program, bool flood)
{
    Outcome out;
    QTemporaryDir home;
    usePrivateHome(home.path());
    quorvel::test::WindowManager desktop;
    if (!desktop.start(kScreen)) {
        out.error = QStringLiteral("Xvfb or openbox did not start");
        return out;
    }
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    host.start(program, {QStringLiteral("--host"), QStringLiteral("--load"), flood ? QStringLiteral("flood") : QStringLiteral("quiet")});
    QByteArray said;
    const auto end = Clock::now() + std::chrono::seconds(90);
    while (!said.contains('\n') && Clock::now() < end && host.state() != QProcess::NotRunning) {
        host.waitForReadyRead(1000);
        said += host.readAllStandardOutput();
    }
    const QList<QByteArray> f = said.trimmed().split(' ');
    ScreenProbe probe;
    if (f.size() != 7 || f[0] != "ready") {
        out.error = QStringLiteral("the application did not show its quiet terminal and every flooding one");
    } else if (!probe.open(desktop.display())) {
        out.error = QStringLiteral("the probe could not open the display");
    } else {
        const QRect area(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        std::fprintf(stderr, "# app: the quiet terminal at %d,%d %dx%d, %dx%d cells\n", area.x(), area.y(), area.width(), area.height(),
                     f[5].toInt(), f[6].toInt());
        if (f[5].toInt() != kCols || f[6].toInt() != kRows)
            std::fprintf(stderr, "# app: its panes are not the xterms' %dx%d cells\n", kCols, kRows);
        // The floods take their full pace before the first press.
        sleepMs(1500);
        if (!probe.watch(area))
            out.error = QStringLiteral("the terminal's area cannot be read back");
        else
            pressKeys(probe, out, desktop.server().pid(), {pid_t(host.processId())});
    }
    probe.close();
    host.kill();
    host.waitForFinished(10000);
    return out;
}

// Five xterms side by side on the same screen as the application's, at its panes' size in
// cells; with `tmux` each is a client of one tmux server, attached to a session of its own.
Outcome runXterm(bool flood, bool tmux)
{
    Outcome out;
    QTemporaryDir home;
    usePrivateHome(home.path());
    quorvel::test::WindowManager desktop;
    if (!desktop.start(kScreen)) {
        out.error = QStringLiteral("Xvfb or openbox did not start");
        return out;
    }
    // The shells as the stand-in starts its own: bash without profile or rc, prompt "$ ".
    const QStringList shell{QStringLiteral("env"), QStringLiteral("PS1=$ "), QStringLiteral("HISTFILE=/dev/null"), QStringLiteral("bash"),
                            QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-i")};
    const QStringList seq{QStringLiteral("bash"), QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-c"),
                          QStringLiteral("seq 1 2000000000")};
    const QStringList titles{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("quiet")};
    const QString socket = QStringLiteral("bench-x-key-glyph-%1").arg(::getpid());
    auto tmuxDo = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("tmux"), QStringList{QStringLiteral("-L"), socket} + args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    };
    pid_t tmuxServer = 0;
    if (tmux) {
        // The sessions first, at the panes' size, without a status line, each on its command.
        for (int i = 0; i < titles.size(); ++i) {
            const QStringList &command = i < 4 && flood ? seq : shell;
            QStringList quoted;
            for (const QString &a : command)
                quoted << (QLatin1Char('\'') + a + QLatin1Char('\''));
            QStringList args;
            if (i == 0)
                args << QStringLiteral("-f") << QStringLiteral("/dev/null");
            args << QStringLiteral("new-session") << QStringLiteral("-d") << QStringLiteral("-s") << titles[i] << QStringLiteral("-x")
                 << QString::number(kCols) << QStringLiteral("-y") << QString::number(kRows) << quoted.join(QLatin1Char(' '));
            tmuxDo(args);
            if (i == 0)
                tmuxDo({QStringLiteral("set"), QStringLiteral("-g"), QStringLiteral("status"), QStringLiteral("off")});
        }
        tmuxServer = pid_t(tmuxDo({QStringLiteral("display"), QStringLiteral("-p"), QStringLiteral("#{pid}")}).trimmed().toInt());
        if (tmuxServer <= 0) {
            out.error = QStringLiteral("tmux did not start");
            return out;
        }
    }
    auto xterm = [&](int i) {
        auto child = std::make_unique<quorvel::test::DisplayChild>();
        QStringList argv{QStringLiteral("xterm"), QStringLiteral("-T"), titles[i], QStringLiteral("-fa"), QStringLiteral("JetBrains Mono"),
                         QStringLiteral("-fs"), QStringLiteral("12"), QStringLiteral("-geometry"),
                         QStringLiteral("%1x%2+%3+0").arg(kCols).arg(kRows).arg(i * (kScreenWidth / 5)), QStringLiteral("-e")};
        const QStringList command = tmux ? QStringList{QStringLiteral("tmux"), QStringLiteral("-L"), socket, QStringLiteral("attach"),
                                                       QStringLiteral("-t"), titles[i]}
                                         : (i < 4 && flood ? seq : shell);
        child->start(desktop.display(), argv + command);
        return child;
    };
    std::vector<std::unique_ptr<quorvel::test::DisplayChild>> terms;
    for (int i = 0; i < titles.size(); ++i)
        terms.push_back(xterm(i));
    ScreenProbe probe;
    if (!probe.open(desktop.display())) {
        out.error = QStringLiteral("the probe could not open the display");
    } else {
        // Every xterm up before the click: openbox gives the focus to each window it maps, so one
        // mapped after the click would take the keys.
        auto allShown = [&] {
            for (const QString &title : titles)
                if (!probe.windowTitled(title.toLatin1()))
                    return false;
            return true;
        };
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!allShown() && Clock::now() < end)
            sleepMs(50);
        // Where openbox left them once framed.
        sleepMs(500);
        const std::optional<QRect> area = probe.windowTitled("quiet");
        const QRect screen(0, 0, kScreenWidth, kScreenHeight);
        std::optional<QRect> last;
        bool apart = allShown();
        for (const QString &title : titles) {
            const std::optional<QRect> r = probe.windowTitled(title.toLatin1());
            if (r)
                std::fprintf(stderr, "# %s: %s at %d,%d %dx%d\n", tmux ? "tmux" : "xterm", qPrintable(title), r->x(), r->y(), r->width(),
                             r->height());
            // Side by side, none over another and each wholly on the screen.
            apart = apart && r && screen.contains(*r) && (!last || last->right() < r->left());
            last = r;
        }
        if (!area) {
            out.error = QStringLiteral("the quiet xterm did not show");
        } else if (!apart) {
            out.error = QStringLiteral("the xterms are not side by side on the screen");
        } else {
            probe.click(area->center());
            sleepMs(1500);
            std::vector<pid_t> roots;
            for (const auto &t : terms)
                roots.push_back(t->pid());
            if (tmuxServer > 0)
                roots.push_back(tmuxServer);
            if (!probe.watch(*area))
                out.error = QStringLiteral("the xterm's area cannot be read back");
            else
                pressKeys(probe, out, desktop.server().pid(), roots);
        }
    }
    probe.close();
    for (auto &t : terms)
        t->stop();
    if (tmux)
        tmuxDo({QStringLiteral("kill-server")});
    return out;
}

enum class Side { app, xterm, tmux };

const char *nameOf(Side side)
{
    return side == Side::app ? "app" : side == Side::xterm ? "xterm" : "tmux";
}

QString selfProgram;
struct Figures {
    double p50 = 0, p99 = 0;
    std::array<double, CpuMeter::kKinds> cpu {};
};
std::map<QString, std::vector<Figures>> results; // case → the figures of each repetition

void keyToGlyph(benchmark::State &state, Side side, bool flood)
{
    for (auto _ : state) {
        const Outcome out = side == Side::app ? runApp(selfProgram, flood) : runXterm(flood, side == Side::tmux);
        if (!out.error.isEmpty() || out.latencies.empty()) {
            state.SkipWithError(out.error.isEmpty() ? "no press drew anything" : qPrintable(out.error));
            return;
        }
        const double p50 = percentile(out.latencies, 0.5), p99 = percentile(out.latencies, 0.99);
        state.SetIterationTime(p50 / 1000.0);
        state.counters["p50_ms"] = p50;
        state.counters["p99_ms"] = p99;
        state.counters["presses"] = double(out.latencies.size());
        state.counters["lost"] = out.lost;
        state.counters["cpu_x"] = out.cpu[CpuMeter::server];
        state.counters["cpu_side"] = out.cpu[CpuMeter::side];
        state.counters["cpu_shells"] = out.cpu[CpuMeter::shells];
        results[QStringLiteral("%1/%2").arg(nameOf(side), flood ? "flood" : "quiet")].push_back({p50, p99, out.cpu});
    }
}

double medianOf(const std::vector<Figures> &v, const std::function<double(const Figures &)> &of)
{
    std::vector<double> x;
    for (const Figures &f : v)
        x.push_back(of(f));
    return quorvel::bench::median(x);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--host") == 0) {
            bool flood = false;
            for (int j = 1; j + 1 < argc; ++j)
                if (qstrcmp(argv[j], "--load") == 0)
                    flood = qstrcmp(argv[j + 1], "flood") == 0;
            return runHost(argc, argv, flood);
        }
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--presses") == 0 && i + 1 < argc) {
            presses = std::max(1, atoi(argv[++i]));
            continue;
        }
        rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QCoreApplication parent(restCount, rest.data());
    selfProgram = QCoreApplication::applicationFilePath();
    // The sides in turn, so that all meet the shared machine's load of the same minutes.
    for (const bool flood : {false, true})
        for (const Side side : {Side::app, Side::xterm, Side::tmux}) {
            const std::string name = std::string("BM_KeyToGlyph/") + nameOf(side) + "/" + (flood ? "flood" : "quiet");
            benchmark::RegisterBenchmark(name.c_str(), keyToGlyph, side, flood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double load[3] = {};
    if (getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("\n%ld cores online, load average %.1f at the end; CPU in %% of one core over the presses\n", sysconf(_SC_NPROCESSORS_ONLN),
                load[0]);
    std::printf("%-6s %-7s %9s %9s %12s %12s %8s %8s %8s\n", "side", "load", "p50 ms", "p99 ms", "p99/xterm", "p99/quiet", "X %",
                "side %", "shells %");
    for (const char *load : {"quiet", "flood"})
        for (const Side side : {Side::app, Side::xterm, Side::tmux}) {
            const auto &mine = results[QStringLiteral("%1/%2").arg(nameOf(side), load)];
            if (mine.empty())
                continue;
            const auto &xterm = results[QStringLiteral("xterm/%1").arg(load)];
            const auto &quiet = results[QStringLiteral("%1/quiet").arg(nameOf(side))];
            auto p99 = [](const Figures &f) { return f.p99; };
            const double mineP99 = medianOf(mine, p99);
            std::printf("%-6s %-7s %9.1f %9.1f %12.2f %12.2f %8.0f %8.0f %8.0f\n", nameOf(side), load,
                        medianOf(mine, [](const Figures &f) { return f.p50; }), mineP99, xterm.empty() ? 0 : mineP99 / medianOf(xterm, p99),
                        quiet.empty() ? 0 : mineP99 / medianOf(quiet, p99),
                        medianOf(mine, [](const Figures &f) { return f.cpu[CpuMeter::server]; }),
                        medianOf(mine, [](const Figures &f) { return f.cpu[CpuMeter::side]; }),
                        medianOf(mine, [](const Figures &f) { return f.cpu[CpuMeter::shells]; }));
        }
    return 0;
}
