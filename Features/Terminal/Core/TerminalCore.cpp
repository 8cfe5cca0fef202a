// The terminal's parser and screen in one file on purpose: they are one state machine (Impl,
// whose feed loop, escape states and cell writes call one another), and its per-byte hot path
// must stay in one translation unit for the compiler to inline it whole.

#include "Features/Terminal/Core/TerminalCore.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace quorvel::term {

namespace {

// Bounds on what a peer may send.
constexpr int maxParams = 32;          // parameters and sub-parameters of one sequence
constexpr int maxParamValue = 65535;
constexpr int maxIntermediates = 2;
constexpr size_t maxOscBytes = 1 << 20; // longer strings are dropped whole
constexpr size_t maxTitleBytes = 4096;
constexpr size_t maxUriBytes = 2048;
constexpr size_t maxLinks = 4096;
constexpr size_t maxClusterCodePoints = 32;
constexpr size_t maxClusterTable = 1023; // Cell::extra's 10 bits
constexpr uint32_t wideBit = 1u << 21;    // Cell::wide in a cell's first word
static_assert(sizeof(Style) == 12 && offsetof(Cell, style) == 4);
static_assert(TerminalCore::maxSize < maxClusterTable);
#if defined(__GNUC__) && !defined(__clang__)
// The cell writes put the code point in the low bits of a cell's first word, the wide flag
// above it and the style in the other three words.
static_assert([] {
    Cell c;
    c.cp = 0x10FFFF;
    c.wide = 1;
    c.style.bg.value = 0x123456;
    const auto w = std::bit_cast<std::array<uint32_t, 4>>(c);
    return w[0] == (0x10FFFF | wideBit) && w[2] == std::bit_cast<uint32_t>(c.style.bg);
}());
#endif

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Valid UTF-8 with control characters left out, for titles.
std::string cleanText(std::string_view bytes, size_t limit)
{
    std::string out;
    utf8proc_ssize_t i = 0;
    const auto n = utf8proc_ssize_t(bytes.size());
    while (i < n && out.size() < limit) {
        utf8proc_int32_t cp;
        auto len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(bytes.data()) + i, n - i, &cp);
        if (len <= 0) {
            cp = 0xFFFD;
            len = 1;
        }
        i += len;
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
        appendUtf8(out, char32_t(cp));
    }
    return out;
}

bool decodeBase64(std::string_view in, std::string &out)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=') break;
        int v = value(c);
        if (v < 0) return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return true;
}

constexpr std::array<char16_t, 32> decGraphics = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

enum class State : uint8_t {
    Ground, Escape, EscapeIntermediate, CsiEntry, CsiParam, CsiIntermediate, CsiIgnore,
    Osc, DcsEntry, DcsParam, DcsIntermediate, DcsPassthrough, DcsIgnore, String /*SOS PM APC*/,
};

struct SavedCursor {
    int x = 0, y = 0;
    Style style;
    bool origin = false;
    bool wrapPending = false;
    bool g0Graphics = false, g1Graphics = false;
    int gl = 0;
};

} // namespace

std::string Row::cellText(int x) const
{
    std::string out;
    if (x < 0 || x >= int(cells.size())) return out;
    const Cell &c = cells[size_t(x)];
    if (c.cp == 0 || c.width() == 0) return out;
    appendUtf8(out, c.cp);
    if (c.extra && c.extra <= clusters.size())
        for (char32_t cp : clusters[c.extra - 1]) appendUtf8(out, cp);
    return out;
}

std::string Row::text(bool trimRight) const
{
    std::string out;
    size_t keep = 0;
    for (size_t x = 0; x < cells.size(); ++x) {
        const Cell &c = cells[x];
        if (c.width() == 0) continue;
        if (c.cp == 0) {
            out += ' ';
            continue;
        }
        appendUtf8(out, c.cp);
        if (c.extra && c.extra <= clusters.size())
            for (char32_t cp : clusters[c.extra - 1]) appendUtf8(out, cp);
        keep = out.size();
    }
    if (trimRight) out.resize(keep);
    return out;
}

struct TerminalCore::Impl {
    int cols = 80, rows = 24, limit = TerminalCore::defaultScrollback;
    Callbacks cb;

    // Main screen and scrollback share one ring: the screen's rows follow the scrollback's, so a
    // full-screen scroll only moves the screen's first index.
    std::vector<Row> ring;
    uint64_t screenTop = 0; // ring index of the screen's row 0 is screenTop % ring.size()
    size_t screenBase = 0;  // screenTop % ring.size(), kept so that finding a row divides nothing
    int sbCount = 0;
    // What the scrollback's rows hold, and the most they may: the oldest rows go first past
    // either this or `limit` rows.
    size_t sbBytes = 0;
    size_t byteLimit = TerminalCore::defaultScrollbackBytes;
    std::vector<Row> alt;
    bool onAlt = false;

    int x = 0, y = 0;
    bool wrapPending = false;
    Style style;
    Modes modes;
    int top = 0, bottom = 0; // scroll region, inclusive
    std::vector<uint8_t> tabs;
    bool g0Graphics = false, g1Graphics = false;
    int gl = 0;
    SavedCursor savedMain, savedAlt;
    std::string title;
    std::vector<std::string> links{std::string()};
    std::unordered_map<std::string, uint32_t> linkIds;
    std::string empty;

    std::vector<uint8_t> damage;
    bool sbChanged = false;

    // Cells written, cleared or moved, and rows let go, since the feed began: with the bytes
    // read, the work a feed is bounded by.
    size_t work = 0;
    // A row visited to be cleared costs about what this many cells written do even when it is
    // blank already (its place in the ring, its damage), so that a stream of clears of a blank
    // screen ends its piece as soon, in time, as one of text.
    size_t rowVisitWork() const { return size_t(std::min(cols, 8)); }

    // The last printed cluster, for combining marks and REP.
    bool haveLast = false;
    int lastX = 0, lastY = 0;
    char32_t lastCp = 0;
    int lastBc = UTF8PROC_BOUNDCLASS_OTHER;
    utf8proc_int32_t graphemeState = 0;
    char32_t astralCp = 0;
    uint8_t astralProps = 0;
    const uint8_t *runKindTable = runKinds(); // looked up once, not at every run
    // The library's answers for pairs of code points that may join: a function of the pair
    // and the state alone, and text repeats its marks.
    struct BreakAnswer {
        char32_t a = 0, b = 0;
        utf8proc_int32_t state = 0, next = 0;
        bool known = false, breaks = false;
    };
    std::array<BreakAnswer, 64> breakAnswers{};

    // Parser.
    State state = State::Ground;
    uint32_t utf8Cp = 0;
    int utf8Need = 0;
    uint8_t utf8Lower = 0x80, utf8Upper = 0xBF;
    std::array<int, maxParams> params{};
    std::array<bool, maxParams> sub{};
    int paramCount = 0;
    bool paramStarted = false;
    bool paramOverflow = false;
    char privateMarker = 0;
    std::array<char, maxIntermediates> inter{};
    int interCount = 0;
    bool interOverflow = false;
    std::string osc;
    bool oscOverflow = false;

    // --- rows ---
    // A screen row for any change: what the row knew of its blank tail is dropped.
    Row &screenRow(int row)
    {
        Row &r = liveRow(row);
        r.blankFrom = Row::unknownBlankFrom;
        return r;
    }
    // The same for the writers that keep the row's blank tail themselves (printing, erasing,
    // clearing).
    Row &liveRow(int row)
    {
        if (onAlt) return alt[size_t(row)];
        return ring[ringIndex(size_t(row))];
    }
    const Row &screenRow(int row) const
    {
        if (onAlt) return alt[size_t(row)];
        return ring[ringIndex(size_t(row))];
    }
    const Row &sbRow(int i) const
    {
        return ring[(screenTop + ring.size() - uint64_t(sbCount) + uint64_t(i)) % ring.size()];
    }
    // The ring index of the screen's row plus k, for k below the ring's size.
    size_t ringIndex(size_t k) const
    {
        const size_t i = screenBase + k;
        return i >= ring.size() ? i - ring.size() : i;
    }
    Cell blank() const
    {
        Cell c;
        c.style.bg = style.bg;
        return c;
    }
    // Blanks the whole row to the background bg; the cells already blank to it at the row's
    // end are left as they are.
    void clearRow(Row &r, Color bg)
    {
        Cell b;
        b.style.bg = bg;
        if (r.cells.size() == size_t(cols)) {
            const size_t n = bg == r.blankBg ? std::min(size_t(r.blankFrom), size_t(cols)) : size_t(cols);
            const Cell v = b; // a local the stores cannot alias, so it stays in registers
            const CellVec bits = cellVec(v);
            // A blank on the default background is all zero bytes, which memset writes widest.
            if ((bits[0] | bits[1]) == 0) std::memset(static_cast<void *>(r.cells.data()), 0, n * sizeof(Cell));
            else std::fill(r.cells.begin(), r.cells.begin() + ptrdiff_t(n), v);
            work += std::max(n, rowVisitWork());
        } else {
            r.cells.assign(size_t(cols), b);
            r.cells.shrink_to_fit();
            work += size_t(cols);
        }
        r.blankFrom = 0;
        r.blankBg = bg;
        r.clusters.clear();
        r.wrapped = false;
    }
    // The row's cells before column end may have been written.
    static void written(Row &r, int end)
    {
        if (r.blankFrom < end) r.blankFrom = uint16_t(end);
    }
    void mark(int row) { damage[size_t(row)] = 1; }
    void markAll() { std::fill(damage.begin(), damage.end(), 1); }

    void init(int c, int r, int lim)
    {
        cols = c;
        rows = r;
        limit = std::max(0, lim);
        // Ring rows get their cells when the screen first reaches them.
        ring.assign(size_t(limit + rows), Row());
        for (int r = 0; r < rows; ++r) ring[size_t(r)].cells.assign(size_t(cols), Cell());
        alt.assign(size_t(rows), Row());
        for (auto &row : alt) row.cells.assign(size_t(cols), Cell());
        screenTop = 0;
        screenBase = 0;
        sbCount = 0;
        sbBytes = 0;
        onAlt = false;
        damage.assign(size_t(rows), 1);
        sbChanged = true;
        resetState();
    }

    void resetState()
    {
        x = y = 0;
        wrapPending = false;
        style = Style();
        modes = Modes();
        top = 0;
        bottom = rows - 1;
        tabs.assign(size_t(cols), 0);
        for (int i = 8; i < cols; i += 8) tabs[size_t(i)] = 1;
        g0Graphics = g1Graphics = false;
        gl = 0;
        savedMain = savedAlt = SavedCursor();
        haveLast = false;
        links.assign(1, std::string());
        linkIds.clear();
        state = State::Ground;
        utf8Need = 0;
    }

    // In place: what is blank already costs nothing to clear again, and the scrollback's rows
    // are let go, so that a stream of resets is as cheap as the screen it clears.
    void fullReset()
    {
        dropScrollback();
        for (int r = 0; r < rows; ++r) clearRow(ring[ringIndex(size_t(r))], Color());
        for (auto &row : alt) clearRow(row, Color());
        onAlt = false;
        markAll();
        sbChanged = true;
        resetState();
    }

    // The bytes a row holds in memory.
    static size_t rowBytes(const Row &r)
    {
        size_t n = sizeof(Row) + r.cells.capacity() * sizeof(Cell);
        if (r.clusters.capacity() == 0) [[likely]]
            return n;
        n += r.clusters.capacity() * sizeof(std::u32string);
        for (const std::u32string &c : r.clusters)
            if (c.capacity() > 15 / sizeof(char32_t)) n += (c.capacity() + 1) * sizeof(char32_t);
        return n;
    }
    // The oldest scrollback row, let go of.
    void dropOldest()
    {
        Row &r = ring[(screenTop + ring.size() - uint64_t(sbCount)) % ring.size()];
        sbBytes -= std::min(sbBytes, rowBytes(r));
        r = Row();
        --sbCount;
        ++work;
    }
    void dropScrollback()
    {
        while (sbCount > 0) dropOldest();
        sbBytes = 0;
    }
    // The screen's first row went on into the scrollback (screenTop moved past it): counted,
    // and the oldest rows let go past the limits. The row the screen reuses at its bottom is
    // the oldest one when the scrollback was full.
    void scrolledIntoScrollback()
    {
        if (limit == 0) return;
        const Row &entered = ring[screenBase == 0 ? ring.size() - 1 : screenBase - 1];
        if (sbCount < limit) ++sbCount;
        else sbBytes -= std::min(sbBytes, rowBytes(liveRow(rows - 1)));
        sbBytes += rowBytes(entered);
        if (sbBytes > byteLimit) [[unlikely]]
            while (sbBytes > byteLimit && sbCount > 0) dropOldest();
    }

    // Cells [from, to) about to be written over: a wide cluster they cut in two goes whole, and
    // a right half they leave without its left one is blanked, as tmux does.
    void splitWide(Row &r, int from, int to /*exclusive*/)
    {
        if (from < 0) from = 0;
        if (to > cols) to = cols;
        if (from >= to) return;
        if (r.cells[size_t(from)].width() == 0 && from > 0 && r.cells[size_t(from - 1)].width() == 2)
            blankKeepingBackground(r.cells[size_t(from - 1)]);
        if (to < cols && r.cells[size_t(to)].width() == 0) blankKeepingBackground(r.cells[size_t(to)]);
    }

    // Deleting, inserting and erasing move and blank cells as they are, as tmux and libvterm
    // do: a wide cluster whose right half went keeps its text in a narrow cell, and
    // a right half whose left one went stays, drawn blank and giving no text.
    static void narrow(Cell &c) { c.wide = 0; }
    void narrowIfCut(Row &r, int x)
    {
        if (x >= 0 && x < cols && r.cells[size_t(x)].width() == 2 && (x + 1 == cols || r.cells[size_t(x + 1)].width() != 0))
            narrow(r.cells[size_t(x)]);
    }
    // n blank cells at x, the rest of the row moved right; what passes the last column goes.
    void insertCells(Row &r, int x, int n)
    {
        r.blankFrom = Row::unknownBlankFrom;
        work += size_t(cols - x);
        std::move_backward(r.cells.begin() + x, r.cells.end() - n, r.cells.end());
        std::fill(r.cells.begin() + x, r.cells.begin() + x + n, blank());
        narrowIfCut(r, x - 1);
        narrowIfCut(r, cols - 1);
    }

    // A cell's 16 bytes in a vector register, so that writing one is a single store: built
    // field by field in memory, the packed bits would each be read and written back, and a
    // whole cell loaded after them stalls on store forwarding.
    using CellVec = uint64_t __attribute__((vector_size(16)));
    static CellVec cellVec(const Cell &c)
    {
        CellVec v;
        std::memcpy(&v, &c, sizeof v);
        return v;
    }
    // The cells a glyph of the style st is written as: narrow, and the right half of a wide one
    // (its left half is that with the code point).
    struct GlyphCells {
        CellVec narrow, wideRight;
        // From the style's own bytes: a cell built on the stack would be read back whole right
        // after its bits were written. Read as 8 and 4 bytes into registers, since a copy on
        // the stack read back across its two stores stalls the same way.
        explicit GlyphCells(const Style &st)
        {
            uint64_t colours;
            uint32_t rest;
            std::memcpy(&colours, &st, sizeof colours);
            std::memcpy(&rest, reinterpret_cast<const char *>(&st) + sizeof colours, sizeof rest);
            narrow = CellVec{colours << 32, colours >> 32 | uint64_t(rest) << 32};
            wideRight = narrow | CellVec{wideBit, 0};
        }
    };
    // The code point goes in the low 21 bits of the first word (bit-fields fill a unit from its
    // lowest bit in the x86-64 and AArch64 ABIs); the templates hold 0 there.
    static CellVec withCp(CellVec t, char32_t cp) { return t | CellVec{uint64_t(cp), 0}; }
    static void storeCell(Cell *dst, CellVec v) { std::memcpy(static_cast<void *>(dst), &v, sizeof v); }

    // Writes one glyph of width w (1 or 2) at x in the current style; a wide glyph's right
    // half is a zero-width cell.
    void placeGlyph(Row &r, int x, char32_t cp, int w) { putGlyph(r.cells.data(), cols, x, cp, w, GlyphCells(style)); }

    static void blankKeepingBackground(Cell &c)
    {
        const Color bg = c.style.bg;
        c = Cell();
        c.style.bg = bg;
    }

    // The glyph goes in as after splitWide(x, x + w). Inlined where the runs call it, as they
    // do for every glyph on a row that is not blank.
    [[gnu::always_inline]] static void putGlyph(Cell *cells, int cols, int x, char32_t cp, int w, const GlyphCells &g)
    {
        if (cells[x].width() == 0 && x > 0 && cells[x - 1].width() == 2) blankKeepingBackground(cells[x - 1]);
        if (x + w < cols && cells[x + w].width() == 0) blankKeepingBackground(cells[x + w]);
        storeGlyph(cells, x, cp, w, g);
    }
    // The same on cells known to be blank, which leave no half of a wide glyph behind.
    static void storeGlyph(Cell *cells, int x, char32_t cp, int w, const GlyphCells &g)
    {
        if (w == 2) {
            storeCell(cells + x, withCp(g.wideRight, cp));
            storeCell(cells + x + 1, g.wideRight);
        } else {
            storeCell(cells + x, withCp(g.narrow, cp));
        }
    }

    void eraseCells(int row, int from, int to)
    {
        from = std::max(0, from);
        to = std::min(cols, to);
        if (from >= to) return;
        Row &r = liveRow(row);
        Cell b = blank();
        // Cells known blank to this background are left as they are.
        const int end = to == cols && b.style.bg == r.blankBg ? std::max(from, std::min(to, int(r.blankFrom))) : to;
        std::fill(r.cells.begin() + from, r.cells.begin() + end, b);
        work += std::max(size_t(end - from), rowVisitWork());
        narrowIfCut(r, from - 1);
        if (from == 0 && to == cols) {
            r.clusters.clear();
            r.wrapped = false;
        }
        if (to < cols) {
            written(r, to);
        } else if (b.style.bg == r.blankBg) {
            r.blankFrom = uint16_t(std::min(int(r.blankFrom), from));
        } else {
            r.blankFrom = uint16_t(from);
            r.blankBg = b.style.bg;
        }
        mark(row);
    }

    void eraseRows(int from, int to /*exclusive*/)
    {
        for (int r = std::max(0, from); r < std::min(rows, to); ++r) eraseCells(r, 0, cols);
    }

    // Scroll the region [t, b] up by n rows; rows leaving the top of the main screen go to the
    // scrollback when they are scrolled off by a line feed or SU, also from a region that ends
    // above the bottom (a status line kept there), as other terminals keep them.
    void scrollUp(int t, int b, int n, bool keep = true)
    {
        n = std::min(n, b - t + 1);
        if (n <= 0) return;
        if (keep && !onAlt && t == 0 && b < rows - 1) {
            scrollTopRegionUp(b, n);
            return;
        }
        if (keep && !onAlt && t == 0) {
            const Color bg = style.bg;
            for (int i = 0; i < n; ++i) {
                ++screenTop;
                if (++screenBase == ring.size()) screenBase = 0;
                scrolledIntoScrollback();
                clearRow(liveRow(rows - 1), bg);
            }
            // The rows the next scrolls clear were last written a whole ring ago: fetch them
            // while this line is printed, the row itself further ahead than the cells it holds
            // (those the clear will write).
            if (size_t(rows) + 6 < ring.size()) {
                __builtin_prefetch(&ring[ringIndex(size_t(rows) + 5)], 1);
                const Row &next = ring[ringIndex(size_t(rows) + 2)];
                const auto prefetch = [](const void *data, size_t bytes) {
                    for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(static_cast<const char *>(data) + k, 1);
                };
                prefetch(next.cells.data(), std::min(next.cells.size(), size_t(next.blankFrom)) * sizeof(Cell));
                prefetch(next.clusters.data(), next.clusters.size() * sizeof(std::u32string));
            }
            sbChanged = sbChanged || limit > 0;
            markAll();
            return;
        }
        for (int i = 0; i < n; ++i) {
            for (int r = t; r < b; ++r) std::swap(screenRow(r), screenRow(r + 1));
            clearRow(screenRow(b), style.bg);
            work += size_t(b - t);
        }
        for (int r = t; r <= b; ++r) mark(r);
    }

    // The region [0, b] up by n rows, b above the bottom: the screen moves on in the ring as in
    // a full scroll, and the rows below the region are put back where they were.
    void scrollTopRegionUp(int b, int n)
    {
        const Color bg = style.bg;
        for (int i = 0; i < n; ++i) {
            ++screenTop;
            if (++screenBase == ring.size()) screenBase = 0;
            scrolledIntoScrollback();
            clearRow(liveRow(rows - 1), bg);
            for (int r = rows - 1; r > b; --r) std::swap(liveRow(r), liveRow(r - 1));
            work += size_t(rows - 1 - b);
        }
        sbChanged = sbChanged || limit > 0;
        for (int r = 0; r <= b; ++r) mark(r);
    }

    void scrollDown(int t, int b, int n)
    {
        n = std::min(n, b - t + 1);
        if (n <= 0) return;
        for (int i = 0; i < n; ++i) {
            for (int r = b; r > t; --r) std::swap(screenRow(r), screenRow(r - 1));
            clearRow(screenRow(t), style.bg);
            work += size_t(b - t);
        }
        for (int r = t; r <= b; ++r) mark(r);
    }

    void index()
    {
        if (y == bottom) scrollUp(top, bottom, 1);
        else if (y < rows - 1) ++y;
    }
    void reverseIndex()
    {
        if (y == top) scrollDown(top, bottom, 1);
        else if (y > 0) --y;
    }

    void moveTo(int nx, int ny)
    {
        wrapPending = false;
        haveLast = false;
        x = std::clamp(nx, 0, cols - 1);
        if (modes.origin) y = std::clamp(ny + top, top, bottom);
        else y = std::clamp(ny, 0, rows - 1);
    }

    // utf8proc_grapheme_break_stateful(), remembered.
    bool graphemeBreak(char32_t a, char32_t b, utf8proc_int32_t &state)
    {
        BreakAnswer &m = breakAnswers[(a * 7 + b) & (breakAnswers.size() - 1)];
        if (!m.known || m.a != a || m.b != b || m.state != state) {
            utf8proc_int32_t next = state;
            m.breaks = utf8proc_grapheme_break_stateful(utf8proc_int32_t(a), utf8proc_int32_t(b), &next);
            m.a = a;
            m.b = b;
            m.state = state;
            m.next = next;
            m.known = true;
        }
        state = m.next;
        return m.breaks;
    }

    // --- printing ---
    void print(char32_t cp)
    {
        if (gl == 0 ? g0Graphics : g1Graphics) {
            if (cp >= 0x5F && cp <= 0x7E) cp = decGraphics[cp - 0x5F];
        }
        int w;
        int bc = UTF8PROC_BOUNDCLASS_OTHER;
        if (cp < 0x7F) {
            w = 1;
        } else {
            const uint8_t props = cp < 0x10000 ? bmpTable()[cp] : astralProperties(cp);
            bc = props >> 2;
            const utf8proc_int32_t stateBefore = graphemeState;
            if (haveLast) {
                // Most pairs break for certain; the library judges only those that may join.
                bool mayJoin = lastBc == UTF8PROC_BOUNDCLASS_PREPEND ||
                               !(bc == UTF8PROC_BOUNDCLASS_OTHER ||
                                 (bc == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC && lastBc != UTF8PROC_BOUNDCLASS_ZWJ));
                if (mayJoin && !graphemeBreak(lastCp, cp, graphemeState)) {
                    appendToLast(cp);
                    lastBc = bc;
                    return;
                }
            }
            w = props & 3;
            if (w <= 0) {
                // Zero width with nothing to join: a format character (U+200B and its kind) stays
                // in the text of the cell before it, as other terminals keep it; marks after it
                // still join that cell. Anything else is dropped.
                if (haveLast && utf8proc_category(utf8proc_int32_t(cp)) == UTF8PROC_CATEGORY_CF) {
                    graphemeState = stateBefore; // the cell goes on as if it were not there
                    if (joinCluster(liveRow(lastY), lastX, cp)) mark(lastY);
                }
                return;
            }
            w = std::min(w, 2);
        }
        if (wrapPending && modes.autowrap) {
            liveRow(y).wrapped = true;
            index();
            x = 0;
        }
        wrapPending = false;
        if (w == 2 && x == cols - 1) {
            if (cols < 2) return;
            if (modes.autowrap) {
                // The last column keeps what it holds.
                liveRow(y).wrapped = true;
                index();
                x = 0;
            } else {
                --x;
            }
        }
        Row &r = liveRow(y);
        if (modes.insert) {
            // Into the blanks made for it: a right half moved along with the rest stays.
            insertCells(r, x, w);
            storeGlyph(r.cells.data(), x, cp, w, GlyphCells(style));
        } else {
            placeGlyph(r, x, cp, w);
        }
        written(r, x + w);
        mark(y);
        haveLast = true;
        lastX = x;
        lastY = y;
        lastCp = cp;
        lastBc = bc;
        graphemeState = 0;
        if (x + w >= cols) {
            x = cols - 1;
            wrapPending = true;
        } else {
            x += w;
        }
    }

    void appendToLast(char32_t cp)
    {
        lastCp = cp;
        if (joinCluster(screenRow(lastY), lastX, cp)) mark(lastY);
    }

    // Adds cp to the cluster of the cell at x; false when there is none to add to.
    bool joinCluster(Row &r, int x, char32_t cp)
    {
        Cell &c = r.cells[size_t(x)];
        if (c.cp == 0 || c.width() == 0) return false;
        if (!c.extra) {
            // The index fits the cell's 10 bits: a row holds fewer live clusters than
            // maxSize, so a compacted table always has room.
            if (r.clusters.size() >= std::min(size_t(cols) * 2, maxClusterTable)) compactClusters(r);
            if (r.clusters.size() >= maxClusterTable) return false;
            r.clusters.emplace_back();
            c.extra = uint32_t(r.clusters.size());
        }
        auto &more = r.clusters[c.extra - 1];
        if (more.size() + 1 < maxClusterCodePoints) more.push_back(cp);
        return true;
    }

    void compactClusters(Row &r)
    {
        std::vector<std::u32string> kept;
        for (auto &c : r.cells) {
            if (!c.extra) continue;
            if (c.extra <= r.clusters.size() && c.cp && c.width()) {
                kept.push_back(std::move(r.clusters[c.extra - 1]));
                c.extra = uint32_t(kept.size());
            } else {
                c.extra = 0;
            }
        }
        r.clusters = std::move(kept);
    }

    // Printable ASCII without charset translation, the common case: inlined into feed(), its one
    // caller, where the run's bounds stay in registers.
    [[gnu::always_inline]] void printAscii(const char *p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (wrapPending || x >= cols - 1 || modes.insert) {
                print(char32_t(uint8_t(p[i])));
                continue;
            }
            Row &r = liveRow(y);
            // Run to the end of the row (the last column goes through print for its wrap).
            size_t room = size_t(cols - 1 - x);
            size_t run = std::min(room, n - i);
            if (x < r.blankFrom) splitWide(r, x, x + int(run)); // blank cells hold no wide halves
            Cell *c = r.cells.data() + x;
            const CellVec v = GlyphCells(style).narrow;
            for (size_t k = 0; k < run; ++k) storeCell(c + k, withCp(v, char32_t(uint8_t(p[i + k]))));
            x += int(run);
            written(r, x);
            i += run - 1;
            mark(y);
            haveLast = true;
            lastX = x - 1;
            lastY = y;
            lastCp = char32_t(uint8_t(p[i]));
            lastBc = UTF8PROC_BOUNDCLASS_OTHER;
            graphemeState = 0;
        }
    }

    // --- controls ---
    void execute(uint8_t b)
    {
        switch (b) {
        case 0x07:
            if (cb.bell) cb.bell();
            break;
        case 0x08:
            haveLast = false;
            wrapPending = false;
            if (x > 0) --x;
            break;
        case 0x09: {
            haveLast = false;
            // At the last column it stays, and a wrap waiting there still waits.
            if (x >= cols - 1) break;
            int nx = x + 1;
            while (nx < cols - 1 && !tabs[size_t(nx)]) ++nx;
            x = std::min(nx, cols - 1);
            wrapPending = false;
            break;
        }
        case 0x0A:
        case 0x0B:
        case 0x0C:
            haveLast = false;
            wrapPending = false;
            index();
            break;
        case 0x0D:
            haveLast = false;
            wrapPending = false;
            x = 0;
            break;
        case 0x0E: gl = 1; break;
        case 0x0F: gl = 0; break;
        default: break;
        }
    }

    void saveCursor()
    {
        SavedCursor &s = onAlt ? savedAlt : savedMain;
        s = {x, y, style, modes.origin, wrapPending, g0Graphics, g1Graphics, gl};
    }
    void restoreCursor()
    {
        const SavedCursor &s = onAlt ? savedAlt : savedMain;
        x = std::min(s.x, cols - 1);
        y = std::min(s.y, rows - 1);
        style = s.style;
        modes.origin = s.origin;
        wrapPending = s.wrapPending;
        g0Graphics = s.g0Graphics;
        g1Graphics = s.g1Graphics;
        gl = s.gl;
        haveLast = false;
    }

    void setAlt(bool on, bool clear)
    {
        if (on == onAlt) {
            if (on && clear) eraseRows(0, rows);
            return;
        }
        onAlt = on;
        modes.altScreen = on;
        haveLast = false;
        if (on && clear) {
            for (auto &r : alt) clearRow(r, style.bg);
        }
        markAll();
    }

    void escDispatch(uint8_t final)
    {
        haveLast = false;
        if (interCount == 1) {
            char i = inter[0];
            if (i == '(' || i == ')') {
                bool graphics = final == '0';
                (i == '(' ? g0Graphics : g1Graphics) = graphics;
            } else if (i == '#' && final == '8') {
                for (int r = 0; r < rows; ++r) {
                    Row &row = screenRow(r);
                    clearRow(row, Color());
                    for (auto &c : row.cells) c.cp = 'E';
                    work += size_t(cols);
                    row.blankFrom = Row::unknownBlankFrom;
                    mark(r);
                }
                top = 0;
                bottom = rows - 1;
                moveTo(0, 0);
            }
            return;
        }
        if (interCount > 1) return;
        switch (final) {
        case '7': saveCursor(); break;
        case '8': restoreCursor(); break;
        case 'c': fullReset(); break;
        case 'D': wrapPending = false; index(); break;
        case 'E': wrapPending = false; index(); x = 0; break;
        case 'M': wrapPending = false; reverseIndex(); break;
        case 'H': tabs[size_t(x)] = 1; break;
        case '=': modes.keypadApp = true; break;
        case '>': modes.keypadApp = false; break;
        default: break;
        }
    }

    int param(int i, int def) const
    {
        // The i-th top-level parameter (sub-parameters skipped).
        int k = -1;
        for (int j = 0; j < paramCount; ++j) {
            if (!sub[size_t(j)]) ++k;
            if (k == i) return params[size_t(j)] < 0 ? def : params[size_t(j)];
        }
        return def;
    }
    int count(int i) const { return std::max(1, param(i, 1)); }
    int topCount() const
    {
        int n = 0;
        for (int j = 0; j < paramCount; ++j) n += !sub[size_t(j)];
        return n;
    }

    void reply(const std::string &s)
    {
        if (cb.reply) cb.reply(s);
    }

    void setMode(int p, bool on, bool priv)
    {
        if (!priv) {
            if (p == 4) modes.insert = on;
            return;
        }
        switch (p) {
        case 1: modes.cursorKeysApp = on; break;
        case 5:
            if (modes.reverseVideo != on) markAll();
            modes.reverseVideo = on;
            break;
        case 6: modes.origin = on; moveTo(0, 0); break;
        case 7: modes.autowrap = on; if (!on) wrapPending = false; break;
        case 25: modes.cursorVisible = on; break;
        case 47: setAlt(on, false); break;
        case 1047:
            if (!on && onAlt) eraseRows(0, rows);
            setAlt(on, false);
            break;
        case 1048: on ? saveCursor() : restoreCursor(); break;
        case 1049:
            if (on) {
                if (!onAlt) saveCursor();
                setAlt(true, true);
            } else if (onAlt) {
                setAlt(false, false);
                restoreCursor();
            }
            break;
        case 1000: modes.mouse = on ? MouseMode::Click : MouseMode::Off; break;
        case 1002: modes.mouse = on ? MouseMode::Drag : MouseMode::Off; break;
        case 1003: modes.mouse = on ? MouseMode::Motion : MouseMode::Off; break;
        case 1006: modes.mouseSgr = on; break;
        case 1004: modes.focusEvents = on; break;
        case 2004: modes.bracketedPaste = on; break;
        default: break;
        }
    }

    // The parameters an SGR is applied from: the sequence's own, or a plain list of numbers
    // (Subs false: no sub-parameters) read by sgrFast().
    template <bool Subs>
    struct SgrParams {
        const int *values;
        const bool *subs;
        int count;
        int at(int k) const { return k < count ? values[k] : -1; }
        bool sub(int k) const
        {
            if constexpr (Subs) return k < count && subs[k];
            else return false;
        }
    };

    template <bool Subs>
    static Color sgrColor(const SgrParams<Subs> &ps, int &j, Color fallback)
    {
        // After 38/48: "5;n", "2;r;g;b", or the colon forms "5:n", "2::r:g:b", "2:r:g:b".
        const bool colon = ps.sub(j + 1);
        const int kind = ps.at(j + 1);
        if (kind == 5) {
            const int n = ps.at(j + 2);
            j += 2;
            if (n < 0 || n > 255) return fallback;
            return Color::indexed(uint32_t(n));
        }
        if (kind == 2) {
            int subs = 0;
            if (colon) {
                for (int k = j + 1; ps.sub(k); ++k) ++subs;
            }
            int first = j + 2;
            if (colon && subs >= 5) first = j + 3; // colour space id present
            const int r = ps.at(first), g = ps.at(first + 1), b = ps.at(first + 2);
            j = colon ? j + subs : first + 2;
            if (r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) return fallback;
            return Color::rgb(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
        if (colon) {
            while (ps.sub(j + 1)) ++j;
        } else {
            ++j;
        }
        return fallback;
    }

    void sgr()
    {
        if (paramCount == 0) {
            style = Style{Color(), Color(), 0, Underline::None, style.link};
            return;
        }
        applySgr(SgrParams<true>{params.data(), sub.data(), paramCount});
    }

    template <bool Subs>
    [[gnu::always_inline]] void applySgr(const SgrParams<Subs> &ps)
    {
        for (int j = 0; j < ps.count; ++j) {
            if (ps.sub(j)) continue;
            const int p = ps.values[j] < 0 ? 0 : ps.values[j];
            switch (p) {
            case 0: style = Style{Color(), Color(), 0, Underline::None, style.link}; break;
            case 1: style.attrs |= Bold; break;
            case 2: style.attrs |= Dim; break;
            case 3: style.attrs |= Italic; break;
            case 4: {
                Underline u = Underline::Single;
                if (ps.sub(j + 1)) {
                    const int k = ps.values[j + 1];
                    u = k >= 0 && k <= 5 ? Underline(k) : Underline::Single;
                    while (ps.sub(j + 1)) ++j;
                }
                style.underline = u;
                break;
            }
            case 5: case 6: style.attrs |= Blink; break;
            case 7: style.attrs |= Reverse; break;
            case 8: style.attrs |= Invisible; break;
            case 9: style.attrs |= Strike; break;
            case 21: style.underline = Underline::Double; break;
            case 22: style.attrs &= uint16_t(~(Bold | Dim)); break;
            case 23: style.attrs &= uint16_t(~Italic); break;
            case 24: style.underline = Underline::None; break;
            case 25: style.attrs &= uint16_t(~Blink); break;
            case 27: style.attrs &= uint16_t(~Reverse); break;
            case 28: style.attrs &= uint16_t(~Invisible); break;
            case 29: style.attrs &= uint16_t(~Strike); break;
            case 38: style.fg = sgrColor(ps, j, style.fg); break;
            case 39: style.fg = Color(); break;
            case 48: style.bg = sgrColor(ps, j, style.bg); break;
            case 49: style.bg = Color(); break;
            default:
                if (p >= 30 && p <= 37) style.fg = Color::indexed(uint32_t(p - 30));
                else if (p >= 40 && p <= 47) style.bg = Color::indexed(uint32_t(p - 40));
                else if (p >= 90 && p <= 97) style.fg = Color::indexed(uint32_t(p - 90 + 8));
                else if (p >= 100 && p <= 107) style.bg = Color::indexed(uint32_t(p - 100 + 8));
                break;
            }
        }
    }

    // An SGR of plain numbers and ';' (how programs set colours, often before every glyph) read
    // and applied in one go, as csiFast() and csiDispatch() would; 0 for any other sequence or
    // one cut short, which csiFast() then reads from the same byte. Not inlined: in feed() it
    // slows the plain text's loops.
    [[gnu::noinline]] size_t sgrFast(const char *data, size_t j, size_t n)
    {
        const auto *p = reinterpret_cast<const uint8_t *>(data);
        int values[maxParams];
        int count = 0;
        for (;;) {
            if (j >= n) return 0;
            uint32_t c = p[j];
            int v = -1;
            if (c - '0' < 10) {
                v = int(c - '0');
                while (++j < n && (c = p[j]) - '0' < 10) v = std::min(maxParamValue, v * 10 + int(c - '0'));
                if (j >= n) return 0;
            }
            if (count == maxParams) return 0; // too many: csiFast() ignores the whole sequence
            values[count++] = v;
            if (c == ';') {
                ++j;
                continue;
            }
            if (c != 'm') return 0;
            break;
        }
        applySgr(SgrParams<false>{values, nullptr, count});
        return j + 1;
    }

    void csiDispatch(uint8_t final)
    {
        if (paramOverflow || interOverflow) return;
        const bool priv = privateMarker == '?';
        if (privateMarker && privateMarker != '?' && !(privateMarker == '>' && final == 'c')) return;
        if (interCount > 0) {
            if (inter[0] == '!' && final == 'p') { // DECSTR
                modes.insert = false;
                modes.origin = false;
                modes.autowrap = true;
                modes.cursorVisible = true;
                modes.cursorKeysApp = false;
                modes.keypadApp = false;
                style = Style();
                top = 0;
                bottom = rows - 1;
                g0Graphics = g1Graphics = false;
                gl = 0;
                savedMain = savedAlt = SavedCursor();
            }
            return; // DECSCUSR and others change nothing here
        }
        if (final != 'b') haveLast = haveLast && final == 'm';
        switch (final) {
        case '@': {
            insertCells(screenRow(y), x, std::min(count(0), cols - x));
            wrapPending = false;
            mark(y);
            break;
        }
        case 'A': {
            int lo = y >= top ? top : 0;
            y = std::max(lo, y - count(0));
            wrapPending = false;
            break;
        }
        case 'B': case 'e': {
            int hi = y <= bottom ? bottom : rows - 1;
            y = std::min(hi, y + count(0));
            wrapPending = false;
            break;
        }
        case 'C': case 'a': x = std::min(cols - 1, x + count(0)); wrapPending = false; break;
        case 'D': x = std::max(0, x - count(0)); wrapPending = false; break;
        case 'E': {
            int hi = y <= bottom ? bottom : rows - 1;
            y = std::min(hi, y + count(0));
            x = 0;
            wrapPending = false;
            break;
        }
        case 'F': {
            int lo = y >= top ? top : 0;
            y = std::max(lo, y - count(0));
            x = 0;
            wrapPending = false;
            break;
        }
        case 'G': case '`': x = std::clamp(count(0) - 1, 0, cols - 1); wrapPending = false; break;
        case 'H': case 'f': moveTo(count(1) - 1, count(0) - 1); break;
        case 'I':
            if (x >= cols - 1) break; // as HT
            for (int n = count(0); n > 0 && x < cols - 1; --n) {
                int nx = x + 1;
                while (nx < cols - 1 && !tabs[size_t(nx)]) ++nx;
                x = nx;
            }
            wrapPending = false;
            break;
        case 'Z':
            for (int n = count(0); n > 0 && x > 0; --n) {
                int nx = x - 1;
                while (nx > 0 && !tabs[size_t(nx)]) --nx;
                x = nx;
            }
            wrapPending = false;
            break;
        case 'J': {
            if (priv) break;
            int p = param(0, 0);
            if (p == 0) {
                eraseCells(y, x, cols);
                eraseRows(y + 1, rows);
            } else if (p == 1) {
                eraseRows(0, y);
                eraseCells(y, 0, x + 1);
            } else if (p == 2) {
                eraseRows(0, rows);
            } else if (p == 3) {
                if (!onAlt) clearScrollbackRows();
            }
            break;
        }
        case 'K': {
            if (priv) break;
            int p = param(0, 0);
            if (p == 0) eraseCells(y, x, cols);
            else if (p == 1) eraseCells(y, 0, x + 1);
            else if (p == 2) eraseCells(y, 0, cols);
            break;
        }
        case 'L':
            if (y >= top && y <= bottom) {
                scrollDown(y, bottom, count(0));
                x = 0;
                wrapPending = false;
            }
            break;
        case 'M':
            if (y >= top && y <= bottom) {
                scrollUp(y, bottom, count(0), false);
                x = 0;
                wrapPending = false;
            }
            break;
        case 'P': {
            Row &r = screenRow(y);
            int n = std::min(count(0), cols - x);
            work += size_t(cols - x);
            std::move(r.cells.begin() + x + n, r.cells.end(), r.cells.begin() + x);
            std::fill(r.cells.end() - n, r.cells.end(), blank());
            narrowIfCut(r, x - 1);
            wrapPending = false;
            mark(y);
            break;
        }
        case 'S': if (!priv) scrollUp(top, bottom, count(0)); break;
        case 'T': if (!priv && topCount() <= 1) scrollDown(top, bottom, count(0)); break;
        case 'X': eraseCells(y, x, x + count(0)); wrapPending = false; break;
        case 'b': {
            if (!haveLast) break;
            const Row &from = screenRow(lastY);
            const Cell &c = from.cells[size_t(lastX)];
            if (!c.cp || !c.width()) break;
            char32_t base = c.cp;
            std::u32string more;
            if (c.extra && c.extra <= from.clusters.size()) more = from.clusters[c.extra - 1];
            // At most a screen of cells, and of a cluster with marks as many code points as two
            // screens.
            const int cells = cols * rows;
            const int n = std::min({count(0), cells, 2 * cells / int(1 + more.size())});
            bool g0 = g0Graphics, g1 = g1Graphics;
            g0Graphics = g1Graphics = false; // the cell already holds the translated character
            work += size_t(n) * (1 + more.size());
            for (int i = 0; i < n; ++i) {
                haveLast = false;
                print(base);
                if (haveLast)
                    for (char32_t cp : more) appendToLast(cp);
            }
            g0Graphics = g0;
            g1Graphics = g1;
            break;
        }
        case 'c':
            if (param(0, 0) != 0) break;
            if (privateMarker == '>') reply("\x1b[>1;10;0c");
            else reply("\x1b[?62;22c");
            break;
        case 'd': moveTo(x, count(0) - 1); break;
        case 'g': {
            int p = param(0, 0);
            if (p == 0) tabs[size_t(x)] = 0;
            else if (p == 3) std::fill(tabs.begin(), tabs.end(), 0);
            break;
        }
        case 'h': case 'l':
            for (int j = 0; j < paramCount; ++j)
                if (!sub[size_t(j)] && params[size_t(j)] >= 0) setMode(params[size_t(j)], final == 'h', priv);
            break;
        case 'm': if (!priv) sgr(); break;
        case 'n': {
            int p = param(0, 0);
            if (priv) {
                if (p == 6) reply("\x1b[?" + std::to_string((modes.origin ? y - top : y) + 1) + ";" + std::to_string(x + 1) + "R");
                break;
            }
            if (p == 5) reply("\x1b[0n");
            else if (p == 6) reply("\x1b[" + std::to_string((modes.origin ? y - top : y) + 1) + ";" + std::to_string(x + 1) + "R");
            break;
        }
        case 'r': {
            if (priv) break;
            int t = count(0) - 1;
            int b = param(1, rows);
            if (b <= 0 || b > rows) b = rows;
            b -= 1;
            if (t < b) {
                top = t;
                bottom = b;
                moveTo(0, 0);
            }
            break;
        }
        case 's': if (!priv && paramCount == 0) saveCursor(); break;
        case 'u': if (!priv && paramCount == 0) restoreCursor(); break;
        default: break;
        }
    }

    void clearScrollbackRows()
    {
        if (sbCount == 0) return;
        dropScrollback();
        sbChanged = true;
    }

    void addLink(std::string_view uri)
    {
        if (uri.empty() || uri.size() > maxUriBytes) {
            style.link = 0;
            return;
        }
        for (char c : uri)
            if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) {
                style.link = 0;
                return;
            }
        std::string key(uri);
        auto it = linkIds.find(key);
        if (it != linkIds.end()) {
            style.link = it->second;
            return;
        }
        if (links.size() > maxLinks) {
            style.link = 0;
            return;
        }
        links.push_back(key);
        style.link = uint32_t(links.size() - 1);
        linkIds.emplace(std::move(key), uint32_t(style.link));
    }

    void oscDispatch()
    {
        if (oscOverflow) return;
        std::string_view s(osc);
        size_t semi = s.find(';');
        std::string_view num = s.substr(0, semi);
        std::string_view rest = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
        if (num == "0" || num == "2") {
            title = cleanText(rest, maxTitleBytes);
            if (cb.title) cb.title(title);
        } else if (num == "8") {
            size_t semi2 = rest.find(';');
            if (semi2 == std::string_view::npos) return;
            addLink(rest.substr(semi2 + 1));
        } else if (num == "52") {
            size_t semi2 = rest.find(';');
            if (semi2 == std::string_view::npos) return;
            std::string_view data = rest.substr(semi2 + 1);
            if (data == "?") return; // reading the clipboard is never answered
            std::string decoded;
            if (!decodeBase64(data, decoded)) return;
            if (cb.copy) cb.copy(decoded);
        }
    }

    void clearSequence()
    {
        paramCount = 0;
        paramStarted = false;
        paramOverflow = false;
        privateMarker = 0;
        interCount = 0;
        interOverflow = false;
    }

    // One byte of parameters ('0' to '9', ';', ':') with the count, the open parameter's value
    // and the flags in the caller's locals, so that a whole sequence read in one go keeps them in
    // registers; false for any other byte.
    [[gnu::always_inline]] bool paramByte(uint8_t b, int &pc, int &cur, bool &started, bool &overflow)
    {
        if (b >= '0' && b <= '9') {
            if (!started) {
                if (pc >= maxParams) {
                    overflow = true;
                    return true;
                }
                sub[size_t(pc)] = false;
                ++pc;
                started = true;
                cur = 0;
            } else if (cur < 0) {
                cur = 0;
            }
            cur = std::min(maxParamValue, cur * 10 + (b - '0'));
            params[size_t(pc - 1)] = cur;
            return true;
        }
        if (b != ';' && b != ':') return false;
        // ';' or ':': close the current parameter (an empty one is "default").
        if (!started) {
            if (pc >= maxParams) {
                overflow = true;
                return true;
            }
            params[size_t(pc)] = -1;
            sub[size_t(pc)] = false;
            ++pc;
        }
        started = false;
        if (pc >= maxParams) {
            overflow = true;
            return true;
        }
        params[size_t(pc)] = -1;
        sub[size_t(pc)] = b == ':';
        ++pc;
        started = true;
        cur = -1; // the new parameter stays "default" until a digit comes
        return true;
    }

    void collectParam(uint8_t b)
    {
        int pc = paramCount, cur = paramStarted ? params[size_t(paramCount - 1)] : 0;
        bool started = paramStarted, overflow = paramOverflow;
        paramByte(b, pc, cur, started, overflow);
        paramCount = pc;
        paramStarted = started;
        paramOverflow = overflow;
    }

    void collectIntermediate(uint8_t b)
    {
        if (interCount >= maxIntermediates) {
            interOverflow = true;
            return;
        }
        inter[size_t(interCount++)] = char(b);
    }

    void badUtf8()
    {
        utf8Need = 0;
        utf8Lower = 0x80;
        utf8Upper = 0xBF;
        print(0xFFFD);
    }

    // One byte in the ground state above ASCII: UTF-8.
    void utf8Byte(uint8_t b)
    {
        if (utf8Need > 0) {
            if (b < utf8Lower || b > utf8Upper) {
                badUtf8();
                groundByte(b);
                return;
            }
            utf8Lower = 0x80;
            utf8Upper = 0xBF;
            utf8Cp = (utf8Cp << 6) | (b & 0x3F);
            if (--utf8Need == 0) {
                if (utf8Cp >= 0x80 && utf8Cp < 0xA0) return; // C1 controls are not shown
                print(utf8Cp);
            }
            return;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            utf8Need = 1;
            utf8Cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            utf8Need = 2;
            utf8Cp = b & 0x0F;
            if (b == 0xE0) utf8Lower = 0xA0;
            if (b == 0xED) utf8Upper = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8Need = 3;
            utf8Cp = b & 0x07;
            if (b == 0xF0) utf8Lower = 0x90;
            if (b == 0xF4) utf8Upper = 0x8F;
        } else {
            print(0xFFFD);
        }
    }

    void groundByte(uint8_t b)
    {
        if (utf8Need > 0 && (b < 0x80 || b > 0xBF)) {
            badUtf8();
        }
        if (b >= 0x80) {
            utf8Byte(b);
            return;
        }
        if (b == 0x1B) {
            state = State::Escape;
            clearSequence();
            return;
        }
        if (b < 0x20) {
            execute(b);
            return;
        }
        if (b == 0x7F) return;
        print(b);
    }

    void enterString(State s)
    {
        state = s;
        osc.clear();
        oscOverflow = false;
    }

    // Parses bytes until the work done (each byte read counts one, with the cells touched)
    // reaches workLimit; the answer is the bytes taken, at least one. What one byte can cause
    // is bounded by the screen (maxStepWork), so a feed ends within workLimit and that.
    size_t feed(const char *data, size_t n, size_t workLimit)
    {
        work = 0;
        size_t i = 0;
        while (i < n) {
            if (work + i >= workLimit && i > 0) break;
            uint8_t b = uint8_t(data[i]);
            if (state == State::Ground) {
                if (b >= 0x20 && b < 0x7F && utf8Need == 0 && !(gl == 0 ? g0Graphics : g1Graphics)) {
                    size_t j = i + 1;
                    while (j < n && uint8_t(data[j]) >= 0x20 && uint8_t(data[j]) < 0x7F) ++j;
                    printAscii(data + i, j - i);
                    i = j;
                    continue;
                }
                if (b >= 0xC2 && b <= 0xF4 && utf8Need == 0 && !(gl == 0 ? g0Graphics : g1Graphics)) {
                    size_t j = printUtf8Run(data, i, n);
                    if (j > i) {
                        i = j;
                        continue;
                    }
                }
                if (b == 0x0D && i + 1 < n && data[i + 1] == '\n' && utf8Need == 0) {
                    // CR LF, which ends most lines: as execute() does each.
                    haveLast = false;
                    wrapPending = false;
                    x = 0;
                    index();
                    i += 2;
                    continue;
                }
                if (b == 0x1B && i + 2 < n && data[i + 1] == '[' && utf8Need == 0) {
                    const size_t j = sgrFast(data, i + 2, n);
                    i = j ? j : csiFast(data, i + 2, n);
                    continue;
                }
                groundByte(b);
                ++i;
                continue;
            }
            step(b);
            ++i;
        }
        work += i;
        return i;
    }

    // Decodes one whole, valid UTF-8 sequence at data[i]; 0 when it is not one.
    [[gnu::always_inline]] static size_t decodeUtf8(const uint8_t *p, size_t avail, char32_t &cp)
    {
        const uint8_t b = p[0];
        if (b >= 0xC2 && b <= 0xDF) {
            if (avail < 2 || (p[1] & 0xC0) != 0x80) return 0;
            cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
            return 2;
        }
        if (b >= 0xE0 && b <= 0xEF) {
            if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
            if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return 0;
            cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            return 3;
        }
        if (b >= 0xF0 && b <= 0xF4) {
            if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
            if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return 0;
            cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            return 4;
        }
        return 0;
    }

    // Width and boundary class (charwidth | boundclass << 2) of the code points of the Basic
    // Multilingual Plane, looked up once. This table and the next are never destroyed: the
    // shared parser pool's threads may still be in a piece while the process exits.
    static const uint8_t *bmpTable()
    {
        static const std::array<uint8_t, 0x10000> table = [] {
            std::array<uint8_t, 0x10000> t {};
            for (uint32_t c = 0; c < 0x10000; ++c) {
                const utf8proc_property_t *p = utf8proc_get_property(utf8proc_int32_t(c));
                t[c] = uint8_t(p->charwidth | (p->boundclass << 2));
            }
            return t;
        }();
        return table.data();
    }

    // What the UTF-8 run makes of a code point, from its width and boundary class: a glyph of
    // width 1 or 2 that never joins what is before it (unless that is a joiner or a prepended
    // mark), a mark that may join the glyph before it, or 0 for anything else.
    static constexpr uint8_t kindMark = 3;
    static uint8_t runKind(uint8_t props)
    {
        const int w = props & 3, bc = props >> 2;
        if (bc == UTF8PROC_BOUNDCLASS_EXTEND) return kindMark;
        if (bc != UTF8PROC_BOUNDCLASS_OTHER && bc != UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC) return 0;
        return w == 1 || w == 2 ? uint8_t(w) : 0;
    }
    // runKind() of the Basic Multilingual Plane, looked up once.
    static const uint8_t *runKinds()
    {
        static const std::array<uint8_t, 0x10000> table = [] {
            const uint8_t *bmp = bmpTable();
            std::array<uint8_t, 0x10000> t {};
            for (uint32_t c = 0; c < 0x10000; ++c) t[c] = runKind(bmp[c]);
            // Never placed by the run, whatever the library says of them: controls (C1 among
            // them), and the surrogates, which UTF-8 cannot hold.
            std::fill(t.begin(), t.begin() + 0xA0, uint8_t(0));
            std::fill(t.begin() + 0xD800, t.begin() + 0xE000, uint8_t(0));
            return t;
        }();
        return table.data();
    }

    // The same for a code point above the BMP; text repeats its emoji, so the last is kept.
    uint8_t astralProperties(char32_t cp)
    {
        if (cp != astralCp) {
            const utf8proc_property_t *p = utf8proc_get_property(utf8proc_int32_t(cp));
            astralCp = cp;
            astralProps = uint8_t(p->charwidth | (p->boundclass << 2));
        }
        return astralProps;
    }

    // A run of UTF-8 text (and ASCII among it) written straight into the row while nothing
    // special happens: no joining, no wrap, no insert mode. Returns where it stopped. The cursor
    // and the last glyph stay in locals while the run goes on, stored once at its end.
    size_t printUtf8Run(const char *data, size_t i, size_t n)
    {
        const auto *p = reinterpret_cast<const uint8_t *>(data);
        const uint8_t *bmp = bmpTable();
        const uint8_t *const kinds = runKindTable;
        while (i < n) {
            const bool open = !wrapPending && !modes.insert;
            const GlyphCells st(style);
            const int width = cols;
            Row *row = nullptr; // the cursor's row, fetched at the first glyph
            Cell *cells = nullptr;
            int blankFrom = 0; // the row's cells from here on are blank: no wide halves to split
            int cx = x, lx = 0, lbc = lastBc, w = 1;
            utf8proc_int32_t gstate = graphemeState;
            char32_t cp = 0, lcp = 0;
            size_t len = 1;
            bool stop = false;
            // The cursor's row, at the first glyph.
            const auto fetchRow = [&] {
                row = &liveRow(y);
                cells = row->cells.data();
                blankFrom = std::min(int(row->blankFrom), width);
            };
            // Plain ASCII from i on blank cells, to end or the first byte that is not; returns
            // where it stopped.
            const auto asciiOnBlank = [&](size_t end) {
                size_t k = i;
                do {
                    storeCell(cells + cx, withCp(st.narrow, p[k]));
                    ++cx;
                } while (++k < end && p[k] - 0x20u < 0x5Fu);
                return k;
            };
            const auto afterAscii = [&](size_t k) {
                lx = cx - 1;
                lcp = p[k - 1];
                lbc = UTF8PROC_BOUNDCLASS_OTHER;
                gstate = 0;
                i = k;
            };
            const auto afterGlyph = [&](char32_t g, int gw, size_t glen) {
                lx = cx;
                cx += gw;
                lcp = g;
                lbc = UTF8PROC_BOUNDCLASS_OTHER;
                gstate = 0;
                i += glen;
            };
            // A mark joins the glyph before it unless the library breaks there.
            const auto joinMark = [&](char32_t g, size_t glen) {
                utf8proc_int32_t next = gstate;
                if (graphemeBreak(lcp, g, next)) return false;
                gstate = next;
                joinCluster(*row, lx, g);
                lcp = g;
                lbc = UTF8PROC_BOUNDCLASS_EXTEND;
                i += glen;
                return true;
            };
            for (; i < n; i += len) {
                if (row && open && lbc != UTF8PROC_BOUNDCLASS_PREPEND && lbc != UTF8PROC_BOUNDCLASS_ZWJ) {
                    // Most text, decoded and placed with no more questions: glyphs that never
                    // join what is before them, and marks that join the glyph before them.
                    // Anything else is left to the steps below, from the byte where this stopped.
                    // Only a prepended mark or a joiner before a glyph makes it join, and neither
                    // is placed here, so a glyph placed here is remembered as plain text.
                    while (i < n) {
                        if (cx >= blankFrom) {
                            // The cells from here on are blank, and while four bytes are left and
                            // any glyph fits before the last column, nothing needs bounds:
                            // ASCII runs, and two-, three- and four-byte code points of the kinds
                            // the table gives. Anything else goes to the steps below.
                            const size_t safeEnd = n - std::min(n, size_t(3)); // i + 4 <= n before it
                            const int lastWide = width - 2;                  // a glyph at cx < this fits
                            while (i < safeEnd && cx < lastWide) {
                                const uint32_t c = p[i];
                                if (c - 0x20 < 0x5F) {
                                    afterAscii(asciiOnBlank(std::min(n, i + size_t(width - 1 - cx))));
                                    continue;
                                }
                                char32_t g;
                                size_t glen;
                                uint8_t kind;
                                const uint32_t c1 = p[i + 1];
                                if (c - 0xC2 < 0x1E) {
                                    if ((c1 & 0xC0) != 0x80) break;
                                    g = (c & 0x1F) << 6 | (c1 & 0x3F);
                                    glen = 2;
                                    kind = kinds[g];
                                } else if (c - 0xE1 < 0x0F) {
                                    const uint32_t c2 = p[i + 2];
                                    if (((c1 | c2 << 8) & 0xC0C0) != 0x8080) break;
                                    g = (c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F);
                                    glen = 3;
                                    kind = kinds[g];
                                } else if (c >= 0xF0 && (glen = decodeUtf8(p + i, 4, g)) != 0 && g == astralCp) {
                                    kind = runKind(astralProps);
                                } else {
                                    break;
                                }
                                if (kind == kindMark) {
                                    if (!joinMark(g, glen)) break;
                                    continue;
                                }
                                if (kind == 0) break;
                                storeGlyph(cells, cx, g, kind, st);
                                afterGlyph(g, kind, glen);
                            }
                        }
                        if (i >= n) break;
                        const uint32_t c = p[i];
                        if (c - 0x20 < 0x5F) {
                            // A run of ASCII up to the column before the last, as plain glyphs.
                            if (cx + 1 >= width) break;
                            const size_t end = i + std::min(n - i, size_t(width - 1 - cx));
                            size_t k = i;
                            if (cx >= blankFrom) {
                                k = asciiOnBlank(end);
                            } else {
                                do {
                                    putGlyph(cells, width, cx, p[k], 1, st);
                                    ++cx;
                                } while (++k < end && p[k] - 0x20u < 0x5Fu);
                            }
                            afterAscii(k);
                            continue;
                        }
                        char32_t g;
                        size_t glen;
                        uint8_t kind;
                        if (c - 0xC2 < 0x1E && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                            g = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
                            if (g < 0xA0) break;
                            glen = 2;
                            kind = kinds[g];
                        } else if (c - 0xE1 < 0x0F && c != 0xED && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                                   (p[i + 2] & 0xC0) == 0x80) {
                            g = (c & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
                            glen = 3;
                            kind = kinds[g];
                        } else if (c >= 0xF0 && (glen = decodeUtf8(p + i, n - i, g)) != 0) {
                            kind = runKind(astralProperties(g));
                        } else {
                            break;
                        }
                        if (kind == kindMark) {
                            if (!joinMark(g, glen)) break;
                            continue;
                        }
                        const int gw = kind; // 0 for anything else, which stops here
                        if (gw == 0 || cx + gw >= width) break;
                        if (cx >= blankFrom) storeGlyph(cells, cx, g, gw, st);
                        else putGlyph(cells, width, cx, g, gw, st);
                        afterGlyph(g, gw, glen);
                    }
                    if (i >= n) break;
                }
                const uint8_t b = p[i];
                int bc = UTF8PROC_BOUNDCLASS_OTHER;
                if (b >= 0x20 && b < 0x7F) {
                    cp = b;
                    len = 1;
                    w = 1;
                    if (open && lbc != UTF8PROC_BOUNDCLASS_PREPEND && cx + 1 < width) {
                        // ASCII among the text: as plain glyphs, without the decoding.
                        if (!row) fetchRow();
                        size_t j = i;
                        do {
                            if (cx >= blankFrom) storeGlyph(cells, cx, char32_t(p[j]), 1, st);
                            else putGlyph(cells, width, cx, char32_t(p[j]), 1, st);
                            lx = cx++;
                            ++j;
                        } while (j < n && p[j] >= 0x20 && p[j] < 0x7F && cx + 1 < width);
                        lcp = p[j - 1];
                        lbc = UTF8PROC_BOUNDCLASS_OTHER;
                        gstate = 0;
                        len = j - i;
                        continue;
                    }
                } else {
                    len = b >= 0xC2 ? decodeUtf8(p + i, n - i, cp) : 0;
                    if (!len || cp < 0xA0) {
                        stop = true;
                        break;
                    }
                    const uint8_t props = cp < 0x10000 ? bmp[cp] : astralProperties(cp);
                    w = props & 3;
                    bc = props >> 2;
                }
                // A pictograph joins only after a joiner (or a prepended mark): elsewhere print()
                // places it as it does plain text.
                const bool plain = lbc != UTF8PROC_BOUNDCLASS_PREPEND &&
                                   (bc == UTF8PROC_BOUNDCLASS_OTHER ||
                                    (bc == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC && lbc != UTF8PROC_BOUNDCLASS_ZWJ));
                if (!plain && row && cp >= 0x80) {
                    // A mark after a glyph of this run joins as in print(), which asks the same
                    // of the library (never for ASCII); a copy of the state leaves print() to
                    // judge a break afresh.
                    utf8proc_int32_t next = gstate;
                    if (!graphemeBreak(lcp, cp, next)) {
                        gstate = next;
                        joinCluster(*row, lx, cp);
                        lcp = cp;
                        lbc = bc;
                        continue;
                    }
                }
                if (!plain || w == 0 || !open || cx + w >= width) break;
                if (!row) fetchRow();
                if (cx >= blankFrom) storeGlyph(cells, cx, cp, w, st);
                else putGlyph(cells, width, cx, cp, w, st);
                lcp = cp;
                lx = cx;
                lbc = bc;
                gstate = 0;
                cx += w;
            }
            if (row) {
                written(*row, cx);
                mark(y);
                haveLast = true;
                lastX = lx;
                lastY = y;
                lastCp = lcp;
                lastBc = lbc;
                graphemeState = gstate;
                x = cx;
            }
            if (stop || i >= n) break;
            print(cp);
            i += len;
        }
        return i;
    }

    // A control sequence read straight from the buffer; where it is cut short or unusual, the
    // state machine goes on from the same point with the same collected parameters.
    size_t csiFast(const char *data, size_t j, size_t n)
    {
        clearSequence();
        uint8_t c = uint8_t(data[j]);
        if (c >= 0x3C && c <= 0x3F) {
            privateMarker = char(c);
            ++j;
        }
        // As collectParam() byte by byte, with the count and the open parameter in locals.
        int pc = 0, cur = 0;
        bool started = false, overflow = false;
        for (; j < n; ++j) {
            c = uint8_t(data[j]);
            if (!paramByte(c, pc, cur, started, overflow)) break;
        }
        paramCount = pc;
        paramStarted = started;
        paramOverflow = overflow;
        if (j < n && c >= 0x40 && c <= 0x7E) {
            state = State::Ground;
            csiDispatch(c);
            return j + 1;
        }
        state = (privateMarker || paramCount > 0) ? State::CsiParam : State::CsiEntry;
        return j;
    }

    void step(uint8_t b)
    {
        // CAN and SUB abort any sequence; ESC starts a new one (ending a string).
        if (b == 0x18 || b == 0x1A) {
            state = State::Ground;
            return;
        }
        switch (state) {
        case State::Ground: groundByte(b); return;
        case State::Osc:
            if (b == 0x07) {
                oscDispatch();
                state = State::Ground;
            } else if (b == 0x1B) {
                oscDispatch();
                state = State::Escape;
                clearSequence();
            } else if (b >= 0x20 || b == 0x09) {
                if (osc.size() < maxOscBytes) osc += char(b);
                else oscOverflow = true;
            }
            return;
        case State::DcsPassthrough: case State::DcsIgnore: case State::String:
            if (b == 0x1B) {
                state = State::Escape;
                clearSequence();
            }
            return;
        case State::DcsEntry: case State::DcsParam: case State::DcsIntermediate:
            // No device control string is acted on; its body is skipped to the terminator.
            if (b == 0x1B) {
                state = State::Escape;
                clearSequence();
            } else if (b >= 0x40 && b <= 0x7E) {
                state = State::DcsIgnore;
            } else {
                state = State::DcsParam;
            }
            return;
        default: break;
        }
        if (b == 0x1B) {
            state = State::Escape;
            clearSequence();
            return;
        }
        if (b < 0x20) {
            execute(b);
            return;
        }
        if (b >= 0x80) {
            // A byte of UTF-8 text inside a sequence ends it; the byte is not shown.
            state = State::Ground;
            return;
        }
        switch (state) {
        case State::Escape:
            if (b >= 0x20 && b <= 0x2F) {
                collectIntermediate(b);
                state = State::EscapeIntermediate;
            } else if (b == '[') {
                state = State::CsiEntry;
            } else if (b == ']') {
                enterString(State::Osc);
            } else if (b == 'P') {
                state = State::DcsEntry;
            } else if (b == 'X' || b == '^' || b == '_') {
                enterString(State::String);
            } else if (b != 0x7F) {
                escDispatch(b);
                state = State::Ground;
            }
            return;
        case State::EscapeIntermediate:
            if (b >= 0x20 && b <= 0x2F) {
                collectIntermediate(b);
            } else if (b != 0x7F) {
                escDispatch(b);
                state = State::Ground;
            }
            return;
        case State::CsiEntry:
            if (b >= 0x3C && b <= 0x3F) {
                privateMarker = char(b);
                state = State::CsiParam;
                return;
            }
            [[fallthrough]];
        case State::CsiParam:
            if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
                collectParam(b);
                state = State::CsiParam;
            } else if (b >= 0x3C && b <= 0x3F) {
                state = State::CsiIgnore;
            } else if (b >= 0x20 && b <= 0x2F) {
                collectIntermediate(b);
                state = State::CsiIntermediate;
            } else if (b >= 0x40 && b <= 0x7E) {
                csiDispatch(b);
                state = State::Ground;
            }
            return;
        case State::CsiIntermediate:
            if (b >= 0x20 && b <= 0x2F) {
                collectIntermediate(b);
            } else if (b >= 0x30 && b <= 0x3F) {
                state = State::CsiIgnore;
            } else if (b >= 0x40 && b <= 0x7E) {
                csiDispatch(b);
                state = State::Ground;
            }
            return;
        case State::CsiIgnore:
            if (b >= 0x40 && b <= 0x7E) state = State::Ground;
            return;
        default:
            state = State::Ground;
            return;
        }
    }

    void resize(int nc, int nr)
    {
        if (nc == cols && nr == rows) return;
        // Main screen: linearise scrollback and screen, then rebuild the ring.
        std::vector<Row> sb;
        sb.reserve(size_t(sbCount));
        for (int i = 0; i < sbCount; ++i)
            sb.push_back(std::move(ring[(screenTop + ring.size() - uint64_t(sbCount) + uint64_t(i)) % ring.size()]));
        std::vector<Row> screen;
        for (int r = 0; r < rows; ++r) screen.push_back(std::move(ring[(screenTop + uint64_t(r)) % ring.size()]));
        int cursorY = y;
        if (nr < rows) {
            // Rows above the cursor go to the scrollback; rows below it are dropped.
            int push = onAlt ? 0 : std::max(0, y - (nr - 1));
            for (int i = 0; i < push; ++i) sb.push_back(std::move(screen[size_t(i)]));
            screen.erase(screen.begin(), screen.begin() + push);
            screen.resize(size_t(nr));
            cursorY -= push;
        } else {
            screen.resize(size_t(nr));
        }
        if (int(sb.size()) > limit) sb.erase(sb.begin(), sb.begin() + (int(sb.size()) - limit));
        // Cut to the new width in memory too: a narrower terminal holds no cells it cannot show.
        auto fit = [&](Row &r) {
            r.blankFrom = Row::unknownBlankFrom;
            if (r.cells.size() > size_t(nc)) {
                r.cells.resize(size_t(nc));
                if (nc > 0 && r.cells.back().width() == 2) r.cells.back() = Cell();
                r.wrapped = false;
            } else {
                r.cells.resize(size_t(nc), Cell());
            }
            if (r.cells.capacity() > size_t(nc)) r.cells.shrink_to_fit();
        };
        for (auto &r : sb) fit(r);
        for (auto &r : screen) fit(r);
        for (auto &r : alt) fit(r);
        alt.resize(size_t(nr));
        for (auto &r : alt)
            if (r.cells.size() != size_t(nc)) r.cells.resize(size_t(nc), Cell());

        cols = nc;
        rows = nr;
        ring.assign(size_t(limit + rows), Row());
        sbCount = int(sb.size());
        for (int i = 0; i < sbCount; ++i) ring[size_t(i)] = std::move(sb[size_t(i)]);
        for (int r = 0; r < rows; ++r) ring[size_t(sbCount + r)] = std::move(screen[size_t(r)]);
        screenTop = uint64_t(sbCount);
        screenBase = size_t(screenTop % ring.size());
        sbBytes = 0;
        for (int i = 0; i < sbCount; ++i) sbBytes += rowBytes(ring[size_t(i)]);
        while (sbBytes > byteLimit && sbCount > 0) dropOldest();

        y = std::clamp(cursorY, 0, rows - 1);
        x = std::min(x, cols - 1);
        savedMain.x = std::min(savedMain.x, cols - 1);
        savedMain.y = std::min(savedMain.y, rows - 1);
        savedAlt.x = std::min(savedAlt.x, cols - 1);
        savedAlt.y = std::min(savedAlt.y, rows - 1);
        wrapPending = false;
        haveLast = false;
        top = 0;
        bottom = rows - 1;
        size_t oldTabs = tabs.size();
        tabs.resize(size_t(cols), 0);
        for (size_t i = oldTabs; i < tabs.size(); ++i) tabs[i] = i % 8 == 0 && i > 0;
        damage.assign(size_t(rows), 1);
        sbChanged = true;
    }
};

TerminalCore::TerminalCore(int cols, int rows, int scrollbackLimit, size_t scrollbackBytes) : d(std::make_unique<Impl>())
{
    d->byteLimit = scrollbackBytes;
    d->init(std::clamp(cols, 1, maxSize), std::clamp(rows, 1, maxSize), std::clamp(scrollbackLimit, 0, 100000));
}
TerminalCore::~TerminalCore() = default;
void TerminalCore::setCallbacks(Callbacks c) { d->cb = std::move(c); }
void TerminalCore::feed(std::string_view bytes) { d->feed(bytes.data(), bytes.size(), SIZE_MAX); }
size_t TerminalCore::feed(std::string_view bytes, size_t workLimit) { return d->feed(bytes.data(), bytes.size(), workLimit); }
size_t TerminalCore::lastWork() const { return d->work; }
size_t TerminalCore::maxStepWork() const
{
    // A reset lets go of the scrollback and clears both screens; a repeat prints a screen of
    // cells and scrolls as many; lines inserted move the rows below for each.
    const size_t cells = size_t(d->cols) * size_t(d->rows);
    return 3 * cells + size_t(d->rows) * size_t(d->rows) + size_t(d->limit);
}
size_t TerminalCore::scrollbackBytes() const { return d->sbBytes; }
size_t TerminalCore::scrollbackByteLimit() const { return d->byteLimit; }
void TerminalCore::reset() { d->fullReset(); }
void TerminalCore::resize(int cols, int rows) { d->resize(std::clamp(cols, 1, maxSize), std::clamp(rows, 1, maxSize)); }
int TerminalCore::cols() const { return d->cols; }
int TerminalCore::rows() const { return d->rows; }
const Row &TerminalCore::row(int y) const { return std::as_const(*d).screenRow(std::clamp(y, 0, d->rows - 1)); }
int TerminalCore::scrollbackSize() const { return d->sbCount; }
const Row &TerminalCore::scrollbackRow(int i) const { return d->sbRow(std::clamp(i, 0, std::max(0, d->sbCount - 1))); }
int TerminalCore::scrollbackLimit() const { return d->limit; }
void TerminalCore::clearScrollback() { d->clearScrollbackRows(); }
Cursor TerminalCore::cursor() const { return {d->x, d->y, d->modes.cursorVisible}; }
const Modes &TerminalCore::modes() const { return d->modes; }
const std::string &TerminalCore::title() const { return d->title; }
const std::string &TerminalCore::linkUri(uint32_t id) const { return id < d->links.size() ? d->links[id] : d->empty; }
bool TerminalCore::rowDamaged(int y) const { return y >= 0 && y < d->rows && d->damage[size_t(y)]; }
bool TerminalCore::anyDamage() const { return std::find(d->damage.begin(), d->damage.end(), 1) != d->damage.end(); }
bool TerminalCore::scrollbackChanged() const { return d->sbChanged; }
void TerminalCore::damageAll() { d->markAll(); }
void TerminalCore::clearDamage()
{
    std::fill(d->damage.begin(), d->damage.end(), 0);
    d->sbChanged = false;
}

} // namespace quorvel::term
