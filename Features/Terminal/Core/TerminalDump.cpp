/*
 * Builds the JSON text by appending to one string that is passed down from dumpJson through
 * rowJson to quote and color, so members appear in a fixed order. Values that match the default,
 * such as a width of 1 or an unset colour, are left out of a cell. The core is read without taking
 * a lock, so a caller whose core is parsed on another thread must hold it for the whole call. Line
 * breaks inside strings are escaped, which leaves the final newline as the sole raw one.
 */
#include "Features/Terminal/Core/TerminalDump.h"

#include <cstdio>

namespace quorvel::term {

namespace {

void quote(std::string &out, const std::string &s)
{
    out += '"';
    // Read as unsigned: with a signed char, bytes from 0x80 up would be negative, pass the c <
    // 0x20 test and be escaped. As it is, UTF-8 sequences go through byte by byte unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void color(std::string &out, const char *name, Color c)
{
    // A default colour writes no member at all, so a reader takes absence as the default.
    if (c.kind == Color::Default) return;
    out += ",\"";
    out += name;
    out += "\":";
    // An indexed colour is a bare number, any other kind a quoted hex string padded to six digits:
    // 0xff gives "#0000ff".
    if (c.kind == Color::Indexed) {
        out += std::to_string(c.value);
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\"#%06x\"", unsigned(c.value));
        out += buf;
    }
}

const char *underlineName(Underline u)
{
    switch (u) {
    case Underline::None: return "none";
    case Underline::Single: return "single";
    case Underline::Double: return "double";
    case Underline::Curly: return "curly";
    case Underline::Dotted: return "dotted";
    case Underline::Dashed: return "dashed";
    }
    // Reached when u holds a value outside the enumerators.
    return "none";
}

void rowJson(std::string &out, const TerminalCore &core, const Row &row)
{
    // Text comes first and unconditionally, so each optional member after it can start with its
    // own comma.
    out += "{\"text\":";
    quote(out, row.text(true));
    if (row.wrapped) out += ",\"wrapped\":true";
    out += ",\"cells\":[";
    for (size_t x = 0; x < row.cells.size(); ++x) {
        const Cell &c = row.cells[x];
        if (x) out += ',';
        out += "{\"text\":";
        quote(out, row.cellText(int(x)));
        if (c.width() != 1) out += ",\"width\":" + std::to_string(c.width());
        color(out, "fg", c.style.fg);
        color(out, "bg", c.style.bg);
        const uint16_t a = c.style.attrs;
        if (a & Bold) out += ",\"bold\":true";
        if (a & Dim) out += ",\"dim\":true";
        if (a & Italic) out += ",\"italic\":true";
        if (c.style.underline != Underline::None) {
            out += ",\"underline\":\"";
            out += underlineName(c.style.underline);
            out += '"';
        }
        if (a & Blink) out += ",\"blink\":true";
        if (a & Reverse) out += ",\"reverse\":true";
        if (a & Invisible) out += ",\"invisible\":true";
        if (a & Strike) out += ",\"strike\":true";
        // Link 0 means the cell has no link; other values are looked up in the core and written as
        // the URI.
        if (c.style.link) {
            out += ",\"link\":";
            quote(out, core.linkUri(c.style.link));
        }
        out += '}';
    }
    out += "]}";
}

} // namespace

std::string dumpJson(const TerminalCore &core, const std::string &replies)
{
    std::string out;
    out += "{\"cols\":" + std::to_string(core.cols()) + ",\"rows\":" + std::to_string(core.rows());
    out += ",\"screen\":[";
    for (int y = 0; y < core.rows(); ++y) {
        if (y) out += ',';
        rowJson(out, core, core.row(y));
    }
    out += "],\"scrollback\":[";
    // Index 0 is the row furthest back; the last one sits directly above screen row 0.
    for (int i = 0; i < core.scrollbackSize(); ++i) {
        if (i) out += ',';
        rowJson(out, core, core.scrollbackRow(i));
    }
    const Cursor cur = core.cursor();
    out += "],\"cursor\":{\"x\":" + std::to_string(cur.x) + ",\"y\":" + std::to_string(cur.y) +
           ",\"visible\":" + (cur.visible ? "true" : "false") + "}";
    const Modes &m = core.modes();
    // The std::string wrapper is needed because two C string pointers cannot be joined with +.
    out += std::string(",\"altScreen\":") + (m.altScreen ? "true" : "false");
    out += ",\"title\":";
    quote(out, core.title());
    // Any mode other than Off, Click and Drag is written as "motion".
    const char *mouse = m.mouse == MouseMode::Off ? "off" : m.mouse == MouseMode::Click ? "click"
                        : m.mouse == MouseMode::Drag ? "drag" : "motion";
    out += std::string(",\"modes\":{\"cursorKeys\":") + (m.cursorKeysApp ? "\"application\"" : "\"normal\"") +
           ",\"keypad\":" + (m.keypadApp ? "\"application\"" : "\"normal\"") +
           ",\"bracketedPaste\":" + (m.bracketedPaste ? "true" : "false") +
           ",\"mouse\":\"" + mouse + "\"" +
           ",\"mouseSgr\":" + (m.mouseSgr ? "true" : "false") +
           ",\"autowrap\":" + (m.autowrap ? "true" : "false") +
           ",\"origin\":" + (m.origin ? "true" : "false") +
           ",\"insert\":" + (m.insert ? "true" : "false") +
           ",\"reverseVideo\":" + (m.reverseVideo ? "true" : "false") + "}";
    out += ",\"replies\":";
    quote(out, replies);
    out += "}\n";
    return out;
}

} // namespace quorvel::term
