// The terminal's parsing threads under the thread sanitizer: an owner thread feeds several
// terminals while the pool parses them, and reads each as the view does (the picture a tick
// takes without waiting for a piece, events taken, sizes changed, resets in order), for a few
// seconds.
// Two of them flood in writes of up to 100 KiB on the flood threads; the quiet one is fed a few
// bytes at a time after a pause, as an echo is, so the urgent thread parses it meanwhile.
// Then every terminal that was not resized must hold what a core fed the same bytes alone holds.
//
//   tsan_terminal_threads [SECONDS]

#include "Features/Terminal/Core/TerminalDump.h"
#include "Features/Terminal/Core/TerminalParser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quorvel::term;

namespace {

// Output of many kinds: colour runs, wide and combining text, scrolling, the alternate screen,
// titles, bells, questions the terminal answers, and repeats and clears of the whole screen.
std::string chunk(std::mt19937 &rng)
{
    static const char *const pieces[] = {
        "\x1b[31mred\x1b[0m ", "\x1b[38;2;10;200;30mrgb\x1b[48;5;200m bg\x1b[0m", "plain text that runs on ",
        "\r\n", "\r\n", "\x1b[2J\x1b[H", "\xe6\x97\xa5\xe6\x9c\xac", "e\xcc\x81", "\x1b[5;10H", "\x1b[?1049h",
        "\x1b[?1049l", "\x1b]2;title\x07", "\x07", "\x1b[6n", "\x1b[c", "\x1b[10S", "\x1b[3L", "\x1b[4M",
        "\x1b[1;4;7mattrs\x1b[m", "\x1b]8;;http://x.test/\x1b\\link\x1b]8;;\x1b\\", "\t|", "\x1b[K", "\x1b[?25l", "\x1b[?25h",
        // Few bytes that touch a whole screen: the pieces end on their work, not their bytes.
        "x\x1b[300b", "\x1b[41m\x1b[2J\x1b[m", "\x1b#8",
    };
    std::string out;
    const int n = int(rng() % 64) + 1;
    for (int i = 0; i < n; ++i)
        out += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    if (rng() % 8 == 0)
        for (int i = 0; i < 200; ++i)
            out += "line " + std::to_string(rng() % 100000) + "\r\n";
    return out;
}

struct Fed {
    std::shared_ptr<ParsedTerminal> term;
    std::string all;        // every byte fed, resets as ESC c
    bool resized = false;   // its size changed under the owner: not compared
    bool floods = false;    // fed long writes
    bool quiet = false;     // fed a few bytes at a time, after a pause
    std::chrono::steady_clock::time_point lastFed;
    ScreenPicture picture;
    std::atomic<int> told {0};
};

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    ParserPool pool(3);
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<Fed>> terms;
    for (int i = 0; i < 5; ++i) {
        auto f = std::make_unique<Fed>();
        f->term = ParsedTerminal::make(80, 24, 500, &pool);
        f->resized = i == 4;
        f->floods = i < 2;
        f->quiet = i == 3;
        Fed *raw = f.get();
        f->term->setParsed([raw] { raw->told.fetch_add(1, std::memory_order_relaxed); });
        terms.push_back(std::move(f));
    }

    size_t fed = 0, events = 0, pictures = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        for (auto &f : terms) {
            switch (rng() % 10) {
            case 0: {
                // A tick: the rows that changed, as the last piece published them or from the
                // core when no piece is parsed, never waiting for one.
                std::vector<int> copied;
                int scrollback = 0;
                pictures += f->term->takePicture(f->picture, int(rng() % 3), rng() % 4 == 0, copied, scrollback);
                break;
            }
            case 1:
                f->term->wake();
                if (f->told.exchange(0) > 0)
                    events += f->term->takeEvents().size();
                (void)f->term->modes();
                break;
            case 2:
                if (f->resized) {
                    const auto held = f->term->lock();
                    held->resize(int(rng() % 120) + 10, int(rng() % 40) + 5);
                }
                break;
            case 3:
                if (rng() % 50 == 0) {
                    f->term->reset();
                    f->all += "\x1b" "c";
                }
                break;
            case 4: {
                const auto held = f->term->lock();
                const Cursor c = held->cursor();
                fed += held->row(c.y).text().size() > 1000000 ? 1 : 0;
                fed += size_t(held->scrollbackSize() > 0 ? held->scrollbackRow(0).cells.size() : 0) > 100000 ? 1 : 0;
                break;
            }
            default: {
                const auto now = std::chrono::steady_clock::now();
                if (f->quiet && now - f->lastFed < ParsedTerminal::kQuietGap + std::chrono::milliseconds(5))
                    break;
                f->lastFed = now;
                std::string bytes = chunk(rng);
                if (f->quiet)
                    bytes.resize(std::min(bytes.size(), size_t(rng() % 8 + 1)));
                else if (f->floods)
                    while (bytes.size() < 100 * 1024 && rng() % 16 != 0)
                        bytes += chunk(rng);
                if (f->floods) {
                    // As the view hands over a batch: woken once, later in the loop.
                    auto kept = std::make_shared<const std::string>(bytes);
                    f->term->feedInBatch(std::string_view(*kept), kept);
                } else {
                    f->term->feed(bytes);
                }
                f->all += bytes;
                fed += bytes.size();
                (void)f->term->unparsedBytes();
                break;
            }
            }
        }
    }

    int failures = 0;
    for (size_t i = 0; i < terms.size(); ++i) {
        Fed &f = *terms[i];
        f.term->waitParsed();
        events += f.term->takeEvents().size();
        if (f.term->unparsedBytes() != 0) {
            std::fprintf(stderr, "terminal %zu: %zu bytes never parsed\n", i, f.term->unparsedBytes());
            ++failures;
        }
        if (f.resized)
            continue;
        TerminalCore alone(80, 24, 500);
        alone.feed(f.all);
        const std::string expected = dumpJson(alone);
        const std::string shown = dumpJson(*f.term->lock());
        if (shown != expected) {
            std::fprintf(stderr, "terminal %zu differs from a core fed the same %zu bytes alone\n", i, f.all.size());
            ++failures;
        }
    }
    // Let go while a flood is still queued: the turns running end, the rest is dropped.
    for (auto &f : terms) {
        for (int k = 0; k < 20; ++k)
            f->term->feed(chunk(rng));
        f->term->setParsed({});
        f->term->close();
    }
    terms.clear();
    std::printf("%zu bytes fed, %zu events, %zu pictures; %d failures\n", fed, events, pictures, failures);
    return failures == 0 ? 0 : 1;
}
