// Feeds the terminal core any bytes: no crash, no hang, wide cells whole, and the same state
// whether the bytes come as one write or cut into writes at points taken from the input itself.

#include "Features/Terminal/Core/TerminalDump.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A cell of width 2 is always followed by its right half, so never in the last column.
void checkWideCells(const quorvel::term::TerminalCore &core)
{
    auto check = [](const quorvel::term::Row &r) {
        for (size_t x = 0; x < r.cells.size(); ++x)
            if (r.cells[x].width() == 2 && (x + 1 == r.cells.size() || r.cells[x + 1].width() != 0)) std::abort();
    };
    for (int y = 0; y < core.rows(); ++y) check(core.row(y));
    for (int i = 0; i < core.scrollbackSize(); ++i) check(core.scrollbackRow(i));
}

std::string run(std::string_view bytes, uint32_t seed, int cols, int rows)
{
    quorvel::term::TerminalCore core(cols, rows, 200);
    std::string replies;
    core.setCallbacks({[&](std::string_view r) { replies.append(r); }, [&] { replies += "<BEL>"; },
                       [&](const std::string &t) { replies += "<T:" + t + ">"; },
                       [&](const std::string &c) { replies += "<C:" + c + ">"; }});
    if (seed == 0) {
        core.feed(bytes);
    } else {
        size_t at = 0;
        uint32_t s = seed;
        while (at < bytes.size()) {
            s = s * 1103515245u + 12345u;
            size_t n = 1 + (s >> 16) % (seed % 3 == 0 ? 3 : 64);
            core.feed(bytes.substr(at, n));
            at += n;
        }
    }
    if (seed == 0) checkWideCells(core);
    return quorvel::term::dumpJson(core, replies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the size, so that narrow screens and wide characters meet.
    const int cols = 1 + data[0] % 100;
    const int rows = 1 + (data[0] / 100 + 1) * 8 % 30;
    std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string whole = run(bytes, 0, cols, rows);
    uint32_t seed = uint32_t(size) * 2654435761u | 1u;
    for (int i = 0; i < 2; ++i, seed += 2) {
        if (run(bytes, seed, cols, rows) != whole) std::abort();
    }
    // Cut once in the middle.
    if (bytes.size() > 1) {
        quorvel::term::TerminalCore core(cols, rows, 200);
        std::string replies;
        core.setCallbacks({[&](std::string_view r) { replies.append(r); }, [&] { replies += "<BEL>"; },
                           [&](const std::string &t) { replies += "<T:" + t + ">"; },
                           [&](const std::string &c) { replies += "<C:" + c + ">"; }});
        const size_t cut = bytes.size() / 2;
        core.feed(bytes.substr(0, cut));
        core.feed(bytes.substr(cut));
        if (quorvel::term::dumpJson(core, replies) != whole) std::abort();
    }
    return 0;
}
