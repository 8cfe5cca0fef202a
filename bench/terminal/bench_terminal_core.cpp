// The terminal core and libvterm 0.1.4 fed the same streams in the same run, 80x24 with a
// scrollback of 5000 rows, in writes of 64 KiB: scrolling ASCII, UTF-8 with wide and combining
// characters, and text that changes its colours every few characters. The ratio of the core's
// MB/s to libvterm's is printed at the end. Each side is set up, and its scrollback filled, before
// the timed loop. Also the memory of a full scrollback at 200 columns.

#include "Features/Terminal/Core/TerminalCore.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

constexpr size_t kWrite = 64 * 1024;

std::string asciiStream()
{
    std::string s;
    int n = 0;
    while (s.size() < kWrite) {
        std::string line = "line " + std::to_string(n++) + ": ";
        while (line.size() < 78) line += char('a' + line.size() % 26);
        s += line + "\r\n";
    }
    s.resize(kWrite);
    return s;
}

std::string utf8Stream()
{
    // Latin with accents, combining marks, CJK (wide) and emoji (wide).
    const std::string pieces[] = {"caf\xc3\xa9 ", "e\xcc\x81", "\xe4\xb8\xad\xe6\x96\x87", " na\xc3\xafve ",
                                  "\xf0\x9f\x98\x80", " \xce\xb1\xce\xb2\xce\xb3 ", "\xe3\x81\x82\xe3\x81\x84 "};
    std::string s;
    size_t i = 0, col = 0;
    while (s.size() < kWrite) {
        s += pieces[i++ % 7];
        if (++col % 12 == 0) s += "\r\n";
    }
    while ((uint8_t(s.back()) & 0xC0) == 0x80 || uint8_t(s.back()) >= 0xC0) s.pop_back();
    return s;
}

std::string sgrStream()
{
    std::string s;
    int i = 0;
    while (s.size() < kWrite - 64) {
        s += "\x1b[38;5;" + std::to_string(i % 256) + "m" + char('a' + i % 26);
        if (i % 3 == 0) s += "\x1b[1;4;48;2;" + std::to_string(i % 256) + ";20;30m" + char('A' + i % 26);
        if (i % 5 == 0) s += "\x1b[0m ";
        if (++i % 20 == 0) s += "\r\n";
    }
    return s;
}

const std::string &stream(int which)
{
    static const std::string streams[] = {asciiStream(), utf8Stream(), sgrStream()};
    return streams[which];
}

void BM_Core(benchmark::State &state)
{
    const std::string &s = stream(int(state.range(0)));
    quorvel::term::TerminalCore core(80, 24);
    // Both sides are timed in their steady state: the scrollback already full, its rows made.
    while (core.scrollbackSize() < core.scrollbackLimit()) core.feed(s);
    for (auto _ : state) {
        core.feed(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// libvterm with its screen layer, keeping the scrolled-off rows as an application must.
struct VtermBaseline {
    VTerm *vt;
    VTermScreen *screen;
    std::vector<std::vector<VTermScreenCell>> ring{5000};
    size_t next = 0;
    VTermScreenCallbacks cbs{};
    VtermBaseline()
    {
        vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        cbs.sb_pushline = [](int cols, const VTermScreenCell *cells, void *user) {
            auto *self = static_cast<VtermBaseline *>(user);
            auto &row = self->ring[self->next++ % self->ring.size()];
            row.assign(cells, cells + cols);
            return 1;
        };
        vterm_screen_set_callbacks(screen, &cbs, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~VtermBaseline() { vterm_free(vt); }
};

void BM_Libvterm(benchmark::State &state)
{
    const std::string &s = stream(int(state.range(0)));
    VtermBaseline v;
    while (v.next < v.ring.size()) vterm_input_write(v.vt, s.data(), s.size());
    for (auto _ : state) {
        vterm_input_write(v.vt, s.data(), s.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_FullScrollback200Cols(benchmark::State &state)
{
    std::string line(199, 'x');
    line += "\r\n";
    std::string all;
    for (int i = 0; i < 5100; ++i) all += line;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto *core = new quorvel::term::TerminalCore(200, 60);
        core->feed(all);
        const size_t after = heapInUse();
        state.counters["scrollback_rows"] = core->scrollbackSize();
        state.counters["MiB"] = double(after - before) / (1024.0 * 1024.0);
        state.counters["bytes_per_cell"] = double(after - before) / (200.0 * (5000 + 60));
        delete core;
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second;
        }
    }
};

} // namespace

BENCHMARK(BM_Core)->Arg(0)->Arg(1)->Arg(2)->ArgName("stream");
BENCHMARK(BM_Libvterm)->Arg(0)->Arg(1)->Arg(2)->ArgName("stream");
BENCHMARK(BM_FullScrollback200Cols)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *names[] = {"ASCII", "UTF-8", "SGR-dense"};
    for (int i = 0; i < 3; ++i) {
        const std::string suffix = "/stream:" + std::to_string(i);
        // The median of the repetitions when there are several (--benchmark_repetitions).
        auto rate = [&](const std::string &name) {
            auto median = reporter.rates.find(name + "_median");
            return median != reporter.rates.end() ? median->second : reporter.rates[name];
        };
        const double core = rate("BM_Core" + suffix);
        const double vt = rate("BM_Libvterm" + suffix);
        if (core > 0 && vt > 0)
            std::printf("%-10s core %8.1f MB/s  libvterm %7.1f MB/s  ratio %5.1fx\n", names[i], core / 1e6, vt / 1e6,
                        core / vt);
    }
    benchmark::Shutdown();
    return 0;
}
