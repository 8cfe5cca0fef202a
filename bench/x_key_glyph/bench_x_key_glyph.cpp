// Key to glyph on the X server, the application beside xterm, each under an X server of its own
// (Xvfb with openbox) and measured by one probe from outside: a key pressed through XTEST, then
// the focused terminal's area read back from the screen (XShm) until its pixels change, which is
// the typed letter drawn. The time between is what a person waits for the letter.
//
//   app    the assembled application against the stand-in with five plain shells in one group
//          of five panes, terminal view, the fifth (quiet) shell's terminal focused
//   xterm  five xterms, the fifth on a quiet shell and focused
//
// Load "flood": the four other shells (or xterms) run `seq` without end; "quiet": they wait at
// their prompts. The probe runs in this process, the application in a child (this program with
// --host), so neither side's probe shares a process or its event loop with what it measures.
// Reported: p50 and p99 of each case, and the ratios app / xterm and flood / quiet of the same run.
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

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int presses = 100;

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
// says where it is on the screen ("ready x y w h"); then runs until it is ended.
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
        window->resize(1400, 900);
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
            if (view) {
                window->activateWindow();
                view->setFocus(Qt::OtherFocusReason);
                if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == view && window->isActiveWindow(); }, 5000))
                    std::fprintf(stderr, "# the quiet terminal did not take the focus\n");
                const QRect r(view->mapToGlobal(QPoint(0, 0)), view->size());
                std::printf("ready %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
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

struct Outcome {
    std::vector<double> latencies; // ms
    int lost = 0;                  // presses that drew nothing within two seconds
    QString error;
};

// Watches, from now on, only the band of the terminal's rows that a typed letter changes: one
// letter typed and read back over the whole area, then the line emptied again. Reading the whole
// area a thousand times a second would keep the X server itself busy copying it, and delay what
// it draws for either side.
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
    const QRect band(area.x(), area.y() + rows->first, area.width(), rows->second - rows->first + 1);
    std::fprintf(stderr, "# the typed line: %d,%d %dx%d\n", band.x(), band.y(), band.width(), band.height());
    if (!probe.watch(band)) {
        out.error = QStringLiteral("the typed line cannot be read back");
        return false;
    }
    return true;
}

// The presses themselves, the same on both sides: a letter, read back until it shows; every
// tenth letter the line is emptied again with Ctrl+U (the shell's line kill).
void pressKeys(ScreenProbe &probe, Outcome &out)
{
    if (!watchTypedLine(probe, out))
        return;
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
    if (!desktop.start()) {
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
    if (f.size() != 5 || f[0] != "ready") {
        out.error = QStringLiteral("the application did not show its quiet terminal");
    } else if (!probe.open(desktop.display())) {
        out.error = QStringLiteral("the probe could not open the display");
    } else {
        const QRect area(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        std::fprintf(stderr, "# app: the quiet terminal at %d,%d %dx%d\n", area.x(), area.y(), area.width(), area.height());
        // The floods take their full pace before the first press.
        sleepMs(1500);
        if (!probe.watch(area))
            out.error = QStringLiteral("the terminal's area cannot be read back");
        else
            pressKeys(probe, out);
    }
    probe.close();
    host.kill();
    host.waitForFinished(10000);
    return out;
}

Outcome runXterm(bool flood)
{
    Outcome out;
    QTemporaryDir home;
    usePrivateHome(home.path());
    // Wide enough for five xterms side by side and none over another.
    quorvel::test::WindowManager desktop;
    if (!desktop.start(QStringLiteral("2000x1000x24"))) {
        out.error = QStringLiteral("Xvfb or openbox did not start");
        return out;
    }
    // The shells as the stand-in starts its own: bash without profile or rc, prompt "$ ".
    const QStringList shell{QStringLiteral("env"), QStringLiteral("PS1=$ "), QStringLiteral("HISTFILE=/dev/null"), QStringLiteral("bash"),
                            QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-i")};
    const QStringList seq{QStringLiteral("bash"), QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-c"),
                          QStringLiteral("seq 1 2000000000")};
    auto xterm = [&](const QString &title, QPoint at, const QStringList &command) {
        auto child = std::make_unique<quorvel::test::DisplayChild>();
        QStringList argv{QStringLiteral("xterm"), QStringLiteral("-T"), title, QStringLiteral("-fa"), QStringLiteral("JetBrains Mono"),
                         QStringLiteral("-fs"), QStringLiteral("10"), QStringLiteral("-geometry"),
                         QStringLiteral("80x24+%1+%2").arg(at.x()).arg(at.y()), QStringLiteral("-e")};
        child->start(desktop.display(), argv + command);
        return child;
    };
    std::vector<std::unique_ptr<quorvel::test::DisplayChild>> terms;
    for (int i = 0; i < 4; ++i)
        terms.push_back(xterm(QStringLiteral("f%1").arg(i), QPoint((i % 3) * 660, (i / 3) * 500), flood ? seq : shell));
    terms.push_back(xterm(QStringLiteral("quiet"), QPoint(660, 500), shell));
    ScreenProbe probe;
    if (!probe.open(desktop.display())) {
        out.error = QStringLiteral("the probe could not open the display");
        return out;
    }
    // Every xterm up before the click: openbox gives the focus to each window it maps, so one
    // mapped after the click would take the keys.
    auto allShown = [&] {
        for (const char *title : {"f0", "f1", "f2", "f3", "quiet"})
            if (!probe.windowTitled(title))
                return false;
        return true;
    };
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!allShown() && Clock::now() < end)
        sleepMs(50);
    // Where openbox left it once framed.
    sleepMs(500);
    const std::optional<QRect> area = probe.windowTitled("quiet");
    if (!allShown() || !area) {
        out.error = QStringLiteral("the quiet xterm did not show");
    } else {
        std::fprintf(stderr, "# xterm: the quiet terminal at %d,%d %dx%d\n", area->x(), area->y(), area->width(), area->height());
        probe.click(area->center());
        sleepMs(1500);
        if (!probe.watch(*area))
            out.error = QStringLiteral("the xterm's area cannot be read back");
        else
            pressKeys(probe, out);
    }
    probe.close();
    for (auto &t : terms)
        t->stop();
    return out;
}

QString selfProgram;
std::map<QString, std::vector<std::pair<double, double>>> results; // case → (p50, p99) of each repetition

void keyToGlyph(benchmark::State &state, bool app, bool flood)
{
    for (auto _ : state) {
        const Outcome out = app ? runApp(selfProgram, flood) : runXterm(flood);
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
        results[QStringLiteral("%1/%2").arg(app ? "app" : "xterm", flood ? "flood" : "quiet")].push_back({p50, p99});
    }
}

double medianOf(const std::vector<std::pair<double, double>> &v, bool p99)
{
    std::vector<double> x;
    for (const auto &[a, b] : v)
        x.push_back(p99 ? b : a);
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
    // The two sides in turn, so that both meet the shared machine's load of the same minutes.
    for (const bool flood : {false, true})
        for (const bool app : {true, false}) {
            const std::string name = std::string("BM_KeyToGlyph/") + (app ? "app" : "xterm") + "/" + (flood ? "flood" : "quiet");
            benchmark::RegisterBenchmark(name.c_str(), keyToGlyph, app, flood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-6s %-7s %12s %12s %14s %14s\n", "side", "load", "p50 ms", "p99 ms", "p99 / xterm", "p99 / quiet");
    for (const char *load : {"quiet", "flood"})
        for (const char *side : {"app", "xterm"}) {
            const auto &mine = results[QStringLiteral("%1/%2").arg(side, load)];
            if (mine.empty())
                continue;
            const auto &xterm = results[QStringLiteral("xterm/%1").arg(load)];
            const auto &quiet = results[QStringLiteral("%1/quiet").arg(side)];
            const double p99 = medianOf(mine, true);
            std::printf("%-6s %-7s %12.1f %12.1f %14.2f %14.2f\n", side, load, medianOf(mine, false), p99,
                        xterm.empty() ? 0 : p99 / medianOf(xterm, true), quiet.empty() ? 0 : p99 / medianOf(quiet, true));
        }
    return 0;
}
