#pragma once

// The terminal core: a DEC/ECMA-48 parser driving a screen of cells, a scrollback ring and row
// damage. Plain C++ with libutf8proc for widths and grapheme clusters; no Qt, so that the fuzz
// target, the benchmark and the dump tool link only this. Every count a peer sends is bounded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::term {

// A colour as the program chose it: the terminal's default, a palette index or 24-bit RGB.
struct Color {
    enum Kind : uint8_t { Default, Indexed, Rgb };
    // Packed in 4 bytes: a full scrollback holds a million cells.
    uint32_t value : 24 = 0; // palette index 0..255, or 0xRRGGBB
    Kind kind : 8 = Default;
    static Color indexed(uint32_t i) { Color c; c.kind = Indexed; c.value = i & 0xFF; return c; }
    static Color rgb(uint32_t v) { Color c; c.kind = Rgb; c.value = v & 0xFFFFFF; return c; }
    bool operator==(const Color &o) const { return kind == o.kind && value == o.value; }
};

enum class Underline : uint8_t { None, Single, Double, Curly, Dotted, Dashed };

enum Attr : uint16_t {
    Bold = 1 << 0,
    Dim = 1 << 1,
    Italic = 1 << 2,
    Blink = 1 << 3,
    Reverse = 1 << 4,
    Invisible = 1 << 5,
    Strike = 1 << 6,
};

// Packed in 12 bytes, so that a cell takes 16.
struct Style {
    Color fg;
    Color bg;
    uint32_t attrs : 8 = 0; // Attr bits
    Underline underline : 3 = Underline::None;
    uint32_t link : 21 = 0; // OSC 8 link id, 0 for none (TerminalCore::linkUri)
    bool operator==(const Style &) const = default;
};

// One cell holds one grapheme cluster, and the zero-width format characters (U+200B and its
// kind) written after it. A wide cluster takes two cells: the first has width 2, the second
// width 0 and no text. A cell of width 2 is always followed by its right half; a right half
// can stand alone, where deleting or erasing took its left half away (it shows blank and gives
// no text), and a wide cluster that lost its right half that way stays as a cell of width 1.
// A blank cell has cp == 0. 16 bytes: a full scrollback holds a million cells, and a scroll
// clears a row of them.
struct Cell {
    char32_t cp : 21 = 0;   // first code point of the cluster, 0 when blank
    uint32_t wide : 1 = 0;  // a half of a wide cluster: the left one has cp, the right one none
    uint32_t extra : 10 = 0; // 1 + index into the row's cluster table when more code points follow
    Style style;

    // 1, 2 (left half of a wide cluster) or 0 (its right half).
    uint8_t width() const { return wide ? (cp ? 2 : 0) : 1; }
};
static_assert(sizeof(Cell) == 16);

struct Row {
    std::vector<Cell> cells;
    std::vector<std::u32string> clusters; // code points after the first, for cells with extra
    bool wrapped = false;                 // the line continues on the next row (soft wrap)
    // Kept by the core: every cell from column blankFrom on is a blank of background blankBg,
    // so that clearing the row again to that background rewrites only the cells before it.
    // unknownBlankFrom when nothing is known.
    static constexpr uint16_t unknownBlankFrom = 0xFFFF;
    uint16_t blankFrom = unknownBlankFrom;
    Color blankBg;

    // The cluster's code points, UTF-8 encoded; blanks give "".
    std::string cellText(int x) const;
    // The row as UTF-8, one cluster per cell (blank cells as spaces, right halves skipped).
    std::string text(bool trimRight = false) const;
};

enum class MouseMode : uint8_t { Off, Click /*1000*/, Drag /*1002*/, Motion /*1003*/ };

struct Modes {
    bool cursorKeysApp = false;  // DECCKM
    bool keypadApp = false;      // DECKPAM
    bool bracketedPaste = false; // 2004
    MouseMode mouse = MouseMode::Off;
    bool mouseSgr = false;       // 1006
    bool altScreen = false;      // 47 / 1047 / 1049
    bool autowrap = true;        // DECAWM
    bool origin = false;         // DECOM
    bool insert = false;         // IRM
    bool cursorVisible = true;   // DECTCEM
    bool reverseVideo = false;   // DECSCNM
    bool focusEvents = false;    // 1004
    bool operator==(const Modes &) const = default;
};

struct Cursor {
    int x = 0;
    int y = 0;
    bool visible = true;
};

// What the core tells its owner while it is fed. Each may be empty.
struct Callbacks {
    std::function<void(std::string_view)> reply;     // bytes the terminal owes the program
    std::function<void()> bell;
    std::function<void(const std::string &)> title;  // OSC 0 / 2, UTF-8
    std::function<void(const std::string &)> copy;   // OSC 52: the decoded bytes to copy
};

class TerminalCore {
public:
    static constexpr int defaultScrollback = 5000;
    // The most the scrollback's rows hold in memory: 5000 rows of 200 columns fit; a wider
    // terminal keeps fewer.
    static constexpr size_t defaultScrollbackBytes = 16u << 20;
    static constexpr int maxSize = 1000; // columns and rows are clamped to 1..maxSize

    TerminalCore(int cols, int rows, int scrollbackLimit = defaultScrollback,
                 size_t scrollbackBytes = defaultScrollbackBytes);
    ~TerminalCore();
    TerminalCore(const TerminalCore &) = delete;
    TerminalCore &operator=(const TerminalCore &) = delete;

    void setCallbacks(Callbacks callbacks);

    void feed(std::string_view bytes);
    void feed(const char *data, size_t size) { feed(std::string_view(data, size)); }
    // Parses until about `workLimit` units of work are done: a byte read is one, and so is a
    // cell written, cleared or moved, or a row let go. The answer: the bytes taken (at least
    // one); the rest is fed next. One byte never causes more than maxStepWork(), so a call
    // does at most workLimit + maxStepWork().
    size_t feed(std::string_view bytes, size_t workLimit);
    // The work the last feed did.
    size_t lastWork() const;
    // The most work one byte can cause at this size (a full reset, a repeat of a screen).
    size_t maxStepWork() const;
    // Full reset, as ESC c. Scrollback is cleared; callbacks, size and limit stay.
    void reset();
    void resize(int cols, int rows);

    int cols() const;
    int rows() const;
    // The active screen's rows, 0 at the top.
    const Row &row(int y) const;
    // The scrollback, 0 the oldest; only the main screen scrolls into it.
    int scrollbackSize() const;
    const Row &scrollbackRow(int i) const;
    int scrollbackLimit() const;
    // What the scrollback's rows hold in memory, and the most they may.
    size_t scrollbackBytes() const;
    size_t scrollbackByteLimit() const;
    void clearScrollback();

    Cursor cursor() const;
    const Modes &modes() const;
    const std::string &title() const;
    // The URI of an OSC 8 link id, "" for 0 or an unknown id.
    const std::string &linkUri(uint32_t id) const;

    // Rows of the screen changed since the last clearDamage(); any change to the scrollback
    // (rows pushed, cleared) sets scrollbackChanged.
    bool rowDamaged(int y) const;
    bool anyDamage() const;
    bool scrollbackChanged() const;
    void damageAll();
    void clearDamage();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quorvel::term
