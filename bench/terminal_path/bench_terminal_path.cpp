// A session's terminal output from the wire to the screen, without a service: recorded sealed
// `term.output` frames are read by the connection (opened, decoded), dispatched by the link to
// the registered stream and drawn by the session pane's live terminal, shown on the offscreen
// platform with its own frame clock, while the event loop turns between frames as it does
// between socket messages. Between two passes of the path, the terminal core alone is fed the
// same bytes in the same pieces, so that both rates of a ratio are taken in the same stretch of
// time on the shared machine. Both are reported per CPU second of the whole process, and the
// ratio of the path's rate to the core's is printed at the end with the paints per display
// frame (60 Hz) while the frames arrive: the paints against the display frames they fall in,
// from the first frame's arrival to the paint of the last, so that two paints in one display
// frame show as more than 1 however short the pass. The older figure, paints against the
// pass's wall time in frames, is printed beside it: a pass starts after a quiet spell, whose
// first change is painted at once, so it counts one paint more than the frames in a short pass.
//
// Beside them, the cost of one full repaint of an 80 × 35 screen of SGR-dense text (every
// cell its own colour, a third bold and underlined on a ground of their own), in CPU time per
// paint: the same screen again, and each time the next screenful of the stream.
//
// The streams: a scrolling build log, a full-screen program redrawing its screen, text that
// changes its colours every few characters, and the numbers `seq` prints, 4 MiB each. The pieces: 4 KiB (what a terminal
// read gives while a program floods), 64 KiB (the largest read the stand-in sends as one frame)
// and 2 MiB (about the largest that fits, sealed and encoded twice, in the connection's 4 MiB
// message limit: 3.73 MB).
//
// The frames are built here by hand in their wire form: the JSON object of the frame's table,
// its data in standard base64, sealed with ChaCha20-Poly1305 through libcrypto directly (nonce
// "QVE2" and the counter big-endian, tag after the ciphertext, all in standard base64), so the
// code under test does not write its own input.
//
//   bench_terminal_path [google benchmark flags]

#include "Connection/DaemonConnection.h"
#include "Connection/E2ESession.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Terminal/Core/TerminalCore.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

constexpr int kCols = 120;
constexpr int kRows = 36;
constexpr qsizetype kStreamBytes = 4 * 1024 * 1024;
constexpr qsizetype kPieces[] = {4 * 1024, 64 * 1024, 2 * 1024 * 1024};
const char *const kStreamNames[] = {"log", "redraw", "SGR-dense", "seq"};
constexpr int kStreams = 4;

// ---- the streams ----------------------------------------------------------------------------

QByteArray logStream()
{
    static const char *const dirs[] = {"src/app", "src/link", "src/protocol", "src/terminal/core", "tests/feed"};
    QByteArray s;
    for (int n = 0; s.size() < kStreamBytes; ++n) {
        const int pct = n % 101;
        s += "[" + QByteArray::number(pct).rightJustified(3, ' ') + "%] ";
        if (n % 7 == 0)
            s += "\x1b[32mBuilding CXX object\x1b[0m ";
        else
            s += "Building CXX object ";
        s += QByteArray(dirs[n % 5]) + "/CMakeFiles/unit_" + QByteArray::number(n) + ".dir/file_" + QByteArray::number(n * 7 % 1000) + ".cpp.o";
        if (n % 53 == 0)
            s += "\r\n\x1b[1;33mwarning:\x1b[0m unused variable 'x' [-Wunused-variable]";
        s += "\r\n";
    }
    s.truncate(kStreamBytes);
    return s;
}

// A program that owns the screen (a process monitor, an editor): every pass moves the caret to
// each row and writes it again in a few colours, then clears to the end of the row.
QByteArray redrawStream()
{
    QByteArray s = "\x1b[?1049h\x1b[H\x1b[2J";
    for (int pass = 0; s.size() < kStreamBytes; ++pass) {
        for (int y = 1; y <= kRows; ++y) {
            s += "\x1b[" + QByteArray::number(y) + ";1H";
            if (y == 1) {
                s += "\x1b[7m  PID USER      PR  NI    VIRT    RES  %CPU %MEM     TIME+ COMMAND\x1b[K\x1b[0m";
                continue;
            }
            const int pid = 1000 + (y * 37 + pass) % 9000;
            const int cpu = (y * 13 + pass * 7) % 100;
            s += "\x1b[1m" + QByteArray::number(pid).rightJustified(5, ' ') + "\x1b[0m demo      20   0 ";
            s += QByteArray::number(100000 + y * pass % 90000).rightJustified(7, ' ') + " ";
            s += QByteArray::number(20000 + (y + pass) % 9000).rightJustified(6, ' ') + " ";
            s += (cpu > 50 ? "\x1b[31m" : "\x1b[32m") + QByteArray::number(cpu).rightJustified(5, ' ') + "\x1b[0m";
            s += "  0." + QByteArray::number(y % 10) + "   0:" + QByteArray::number(pass % 60).rightJustified(2, '0') + ".00 ";
            s += "\x1b[36mworker-" + QByteArray::number(y) + "\x1b[0m --flag=" + QByteArray::number(pass) + "\x1b[K";
        }
    }
    s.truncate(kStreamBytes);
    return s;
}

QByteArray sgrStream()
{
    QByteArray s;
    for (int i = 0; s.size() < kStreamBytes;) {
        s += "\x1b[38;5;" + QByteArray::number(i % 256) + "m" + char('a' + i % 26);
        if (i % 3 == 0)
            s += "\x1b[1;4;48;2;" + QByteArray::number(i % 256) + ";20;30m" + char('A' + i % 26);
        if (i % 5 == 0)
            s += "\x1b[0m ";
        if (++i % 20 == 0)
            s += "\r\n";
    }
    s.truncate(kStreamBytes);
    return s;
}

// What `seq` prints through a terminal (which ends its lines with CR LF): a row per 9 bytes,
// so scrolling is most of the work.
QByteArray seqStream()
{
    QByteArray s;
    for (int n = 1000000; s.size() < kStreamBytes; ++n)
        s += QByteArray::number(n) + "\r\n";
    s.truncate(kStreamBytes);
    return s;
}

const QByteArray &stream(int which)
{
    static const QByteArray streams[] = {logStream(), redrawStream(), sgrStream(), seqStream()};
    return streams[which];
}

std::vector<QByteArray> pieces(const QByteArray &bytes, qsizetype size)
{
    std::vector<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out.push_back(bytes.mid(at, size));
    return out;
}

// ---- the wire form --------------------------------------------------------------------------

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n);
    return out;
}

// What the service writes for one frame: ChaCha20-Poly1305 under `key` with the nonce of
// `counter`, ciphertext then the 16-byte tag, in standard base64.
QString seal(const QByteArray &key, quint64 counter, const QByteArray &plain)
{
    unsigned char nonce[12] = {'Q', 'V', 'E', '2'};
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = (unsigned char)(counter >> (56 - 8 * i));
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nonce);
    EVP_EncryptUpdate(ctx, o, &written, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, o + written, &tail);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, o + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return QString::fromLatin1(out.toBase64());
}

QByteArray termOutputJson(const QByteArray &data)
{
    return R"({"type":"term.output","sessionId":"s1","data":")" + data.toBase64() + R"(","reset":false})";
}

struct Recording {
    QByteArray key; // the service's sealing key, the application's opening key
    std::vector<QString> sealed;
    std::vector<QByteArray> raw;
    qsizetype bytes = 0;
    size_t largestMessage = 0;
};

const Recording &recording(int which, qsizetype piece)
{
    static std::map<std::pair<int, qsizetype>, Recording> made;
    auto [it, fresh] = made.try_emplace({which, piece});
    Recording &r = it->second;
    if (fresh) {
        r.key = randomBytes(32);
        r.raw = pieces(stream(which), piece);
        quint64 counter = 0;
        for (const QByteArray &p : r.raw) {
            r.sealed.push_back(seal(r.key, counter++, termOutputJson(p)));
            r.largestMessage = std::max(r.largestMessage, size_t(r.sealed.back().size()));
            r.bytes += p.size();
        }
    }
    return r;
}

// ---- the application's side -----------------------------------------------------------------

constexpr qint64 kDisplayFrameNs = 1'000'000'000 / 60;

class PaintCounter : public QObject {
public:
    int paints = 0;
    qint64 lastPaintNs = -1;
    QElapsedTimer since;
    void start()
    {
        paints = 0;
        lastPaintNs = -1;
        since.start();
    }
    // The display frames from start() to the last paint, counted whole: the frame a paint
    // falls in, and every frame before it since start().
    qint64 frames() const { return lastPaintNs < 0 ? 0 : lastPaintNs / kDisplayFrameNs + 1; }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            lastPaintNs = since.nsecsElapsed();
        }
        return false;
    }
};

void turn(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Path {
    std::unique_ptr<MacLink> link;
    SamplePaneHost host;
    QWidget window;
    PaneLiveTerminal *pane = nullptr;
    TerminalView *view = nullptr;
    PaintCounter counter;

    Path()
    {
        PairedDaemon daemon;
        daemon.id = QStringLiteral("bench");
        daemon.name = QStringLiteral("bench");
        daemon.host = QStringLiteral("127.0.0.1");
        daemon.port = 1;
        daemon.token = QStringLiteral("t");
        link = std::unique_ptr<MacLink>(makeLink(daemon));
        host.setLocalLink(link.get());
        Session session;
        session.id = QStringLiteral("s1");
        session.name = QStringLiteral("s1");
        session.agent = AgentKind::shell();
        session.cwd = QStringLiteral("/tmp");
        session.statusSince = session.createdAt = QDateTime::currentDateTimeUtc();
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        pane = new PaneLiveTerminal(link.get(), session, &host, &window);
        column->addWidget(pane);
        window.show();
        turn(50);
        view = pane->terminalView();
        if (!view || !link->terms().count(QStringLiteral("s1"))) {
            std::fprintf(stderr, "the live terminal did not register its stream\n");
            std::exit(1);
        }
        const QSize cell = view->cellSize();
        window.resize(window.width() + (kCols - view->columns()) * cell.width(),
                      window.height() + (kRows - view->rowCount()) * cell.height());
        turn(50);
        view->installEventFilter(&counter);
    }

    // One pass over the recording: every message read, dispatched and the loop turned.
    void play(const Recording &r)
    {
        E2ESession session(randomBytes(32), r.key);
        for (const QString &text : r.sealed) {
            DaemonConnection::Reading read = DaemonConnection::readSealed(session, text);
            if (!read.frame) {
                std::fprintf(stderr, "a recorded frame did not read\n");
                std::exit(1);
            }
            link->dispatch(*read.frame);
            QCoreApplication::processEvents();
        }
    }
};

// Made on first use and gone before the application object.
std::unique_ptr<Path> thePath;

Path &path()
{
    if (!thePath)
        thePath = std::make_unique<Path>();
    return *thePath;
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_Path(benchmark::State &state)
{
    const Recording &r = recording(int(state.range(0)), kPieces[state.range(1)]);
    Path &p = path();
    term::TerminalCore core(kCols, kRows, LiveTerminal::kScrollback);
    const auto corePass = [&] {
        for (const QByteArray &piece : r.raw)
            core.feed(std::string_view(piece.constData(), size_t(piece.size())));
        benchmark::ClobberMemory();
    };
    corePass();
    double coreSeconds = 0;
    // Each stream from a fresh terminal (the redraw leaves the alternate screen on), as the core
    // alone starts; then the scrollback is filled and the glyphs cached before the timed passes.
    p.view->resetTerminal();
    p.play(r);
    turn(20);
    int paints = 0, paintsWhileArriving = 0;
    qint64 frames = 0;
    double wall = 0;
    for (auto _ : state) {
        p.counter.start();
        p.play(r);
        // The pass ends when its last bytes are parsed: on the parsing threads, that may be
        // after the last frame is read, and would otherwise fall in the untimed turn below.
        p.view->waitParsed();
        wall += p.counter.since.nsecsElapsed() / 1e9;
        paintsWhileArriving += p.counter.paints;
        // The last frame's picture reaches the screen at the clock's next tick.
        state.PauseTiming();
        turn(20);
        paints += p.counter.paints;
        frames += p.counter.frames();
        const double before = processSeconds();
        corePass();
        coreSeconds += processSeconds() - before;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * r.bytes);
    state.counters["core_bytes_per_second"] = coreSeconds > 0 ? double(state.iterations()) * double(r.bytes) / coreSeconds : 0;
    state.counters["paints_per_display_frame"] = frames > 0 ? double(paints) / double(frames) : 0;
    state.counters["paints_per_wall_frame"] = wall > 0 ? paintsWhileArriving / (wall * 60.0) : 0;
    state.counters["largest_message"] = double(r.largestMessage);
}

// ---- one full repaint ------------------------------------------------------------------------

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 35;

// Screenfuls of the SGR-dense stream's text without its line breaks, so that every row is
// full: each from the top left, `count` of them one after the other in the stream.
std::vector<QByteArray> sgrScreens(int count)
{
    std::vector<QByteArray> screens;
    int i = 0;
    for (int n = 0; n < count; ++n) {
        QByteArray s = "\x1b[H\x1b[0m";
        int cells = 0;
        const auto cell = [&](const QByteArray &sgr, char c) {
            if (cells == kScreenCols * kScreenRows)
                return false;
            s += sgr + c;
            ++cells;
            return true;
        };
        for (;; ++i) {
            if (!cell("\x1b[38;5;" + QByteArray::number(i % 256) + "m", char('a' + i % 26)))
                break;
            if (i % 3 == 0 && !cell("\x1b[1;4;48;2;" + QByteArray::number(i % 256) + ";20;30m", char('A' + i % 26)))
                break;
            if (i % 5 == 0 && !cell("\x1b[0m", ' '))
                break;
        }
        screens.push_back(s);
    }
    return screens;
}

class ManualClock : public TerminalFrameClock {
public:
    using TerminalFrameClock::TerminalFrameClock;
    void requestFrame() override {}
    void fire() { emit tick(); }
};

// range(0): 0 the same screen again, 1 the next screenful each time.
void BM_FullRepaint(benchmark::State &state)
{
    const bool fresh = state.range(0) != 0;
    static const std::vector<QByteArray> screens = sgrScreens(64);
    ManualClock clock;
    TerminalView view;
    view.setFrameClock(&clock);
    view.resize(view.cellSize().width() * kScreenCols, view.cellSize().height() * kScreenRows);
    view.show();
    turn(50);
    if (view.columns() != kScreenCols || view.rowCount() != kScreenRows) {
        std::fprintf(stderr, "the view is %d x %d cells\n", view.columns(), view.rowCount());
        std::exit(1);
    }
    view.feed("\x1b[?25l"); // no caret: the screen alone
    view.feed(screens[0]);
    size_t next = 1;
    const auto repaint = [&] {
        view.redrawAll();
        clock.fire();
        view.repaint();
    };
    repaint();
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            view.feed(screens[next++ % screens.size()]);
            state.ResumeTiming();
        }
        repaint();
    }
}

void args(benchmark::internal::Benchmark *b)
{
    for (int s = 0; s < kStreams; ++s)
        for (int p = 0; p < 3; ++p)
            b->Args({s, p});
    b->ArgNames({"stream", "piece"});
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> counters;
    std::map<std::string, double> cpuMsPerIteration;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs) {
            for (const auto &[name, c] : r.counters)
                counters[r.benchmark_name()][name] = c.value;
            if (r.iterations > 0)
                cpuMsPerIteration[r.benchmark_name()] = r.cpu_accumulated_time * 1e3 / double(r.iterations);
        }
    }
    double cpuMs(const std::string &run)
    {
        auto median = cpuMsPerIteration.find(run + "_median");
        if (median != cpuMsPerIteration.end())
            return median->second;
        return cpuMsPerIteration.count(run) ? cpuMsPerIteration[run] : 0;
    }
    double get(const std::string &run, const std::string &counter)
    {
        auto median = counters.find(run + "_median");
        auto &m = median != counters.end() ? median->second : counters[run];
        return m.count(counter) ? m[counter] : 0;
    }
};

} // namespace

BENCHMARK(BM_Path)->Apply(args)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->ArgName("fresh")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::loadFonts();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    thePath.reset();
    std::printf("\n%-10s %6s %14s %14s %8s %13s %15s\n", "stream", "piece", "path MB/CPU-s", "core MB/CPU-s", "ratio",
                "paints/frame", "paints/(wall/f)");
    for (int s = 0; s < kStreams; ++s)
        for (int p = 0; p < 3; ++p) {
            const std::string suffix = "/stream:" + std::to_string(s) + "/piece:" + std::to_string(p);
            const double pathRate = reporter.get("BM_Path" + suffix + "/process_time", "bytes_per_second");
            const double coreRate = reporter.get("BM_Path" + suffix + "/process_time", "core_bytes_per_second");
            if (pathRate <= 0 || coreRate <= 0)
                continue;
            std::printf("%-10s %5lldK %14.1f %14.1f %7.3fx %13.3f %15.2f\n", kStreamNames[s], (long long)(kPieces[p] / 1024),
                        pathRate / 1e6, coreRate / 1e6, pathRate / coreRate,
                        reporter.get("BM_Path" + suffix + "/process_time", "paints_per_display_frame"),
                        reporter.get("BM_Path" + suffix + "/process_time", "paints_per_wall_frame"));
        }
    for (int fresh = 0; fresh < 2; ++fresh) {
        const double ms = reporter.cpuMs("BM_FullRepaint/fresh:" + std::to_string(fresh) + "/process_time");
        if (ms > 0)
            std::printf("full repaint of %dx%d SGR-dense cells, %s: %.3f ms per paint\n", kScreenCols, kScreenRows,
                        fresh ? "the next screenful" : "the same screen", ms);
    }
    benchmark::Shutdown();
    return 0;
}
