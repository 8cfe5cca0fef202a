// The terminal core against a table of byte streams written by hand from ECMA-48, the DEC
// manuals and xterm's documented behaviour, and screens read off tmux for the same bytes; every
// case also cut into two writes at every byte and into seeded random writes must dump the same
// as one write.

#include "Features/Terminal/Core/TerminalCore.h"
#include "Features/Terminal/Core/TerminalDump.h"
#include "Features/Terminal/Core/TerminalInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace quorvel::term;

namespace {

// One run of a byte stream: the terminal after the last byte, and what it sent back through its
// callbacks.
struct Fed {
    std::unique_ptr<TerminalCore> core;
    std::string replies;
};

// Replies and bells in the order they came; bells as "<BEL>".
Fed feedAll(int cols, int rows, const QByteArray &bytes, const std::vector<size_t> &cuts = {})
{
    // Feeds the bytes to a new terminal in pieces. The cuts are offsets into the input, ascending
    // and not past its end: cuts 2 and 5 of an 8-byte input feed bytes 0-1, 2-4 and 5-7. Nothing
    // is reset between pieces, so the core must carry a half-read sequence or character over.
    Fed f{std::make_unique<TerminalCore>(cols, rows), {}};
    std::string *replies = &f.replies;
    // Replies and bells share one string, so a row can also check their order. The title and
    // clipboard callbacks stay empty; the title is read from the core afterwards.
    f.core->setCallbacks({[replies](std::string_view r) { replies->append(r); },
                          [replies] { replies->append("<BEL>"); }, {}, {}});
    size_t at = 0;
    std::string_view all(bytes.constData(), size_t(bytes.size()));
    for (size_t cut : cuts) {
        f.core->feed(all.substr(at, cut - at));
        at = cut;
    }
    // The tail after the last cut; with no cuts this is the whole input in one write.
    f.core->feed(all.substr(at));
    return f;
}

// The core speaks UTF-8 and the comparisons use QString, so text goes through this conversion.
QString qs(const std::string &s) { return QString::fromStdString(s); }

// Gives an indexed colour as its decimal number and a direct one as six hex digits. The zero
// padding matters: 1;2;3 is packed as 0x010203 and must read "#010203", not "#10203". The default
// colour has no text here, so callers test for it first.
QString colorText(Color c)
{
    if (c.kind == Color::Indexed) return QString::number(c.value);
    return QStringLiteral("#%1").arg(c.value, 6, 16, QChar('0'));
}

// "x,y:text:attributes" of one cell, attributes in a fixed order.
QString describe(const TerminalCore &t, int x, int y)
{
    const Row &r = t.row(y);
    const Cell &c = r.cells[size_t(x)];
    QStringList a;
    // Width 1 is the ordinary case and goes unsaid. A wide character shows as w2 in its left cell
    // and w0 in its right one, which has no text of its own.
    if (c.width() != 1) a << QStringLiteral("w%1").arg(c.width());
    if (c.style.attrs & Bold) a << "bold";
    if (c.style.attrs & Dim) a << "dim";
    if (c.style.attrs & Italic) a << "italic";
    if (c.style.attrs & Blink) a << "blink";
    if (c.style.attrs & Reverse) a << "reverse";
    if (c.style.attrs & Strike) a << "strike";
    // Indexed by the numeric value of Underline, so the order here must follow that enum;
    // reordering or extending it means changing this list too.
    static const char *under[] = {"", "ul", "ul2", "ulcurly", "uldotted", "uldashed"};
    if (c.style.underline != Underline::None) a << under[int(c.style.underline)];
    if (c.style.fg.kind != Color::Default) a << "fg=" + colorText(c.style.fg);
    if (c.style.bg.kind != Color::Default) a << "bg=" + colorText(c.style.bg);
    // The style holds just a number for the link, 0 meaning none; the address itself is looked up
    // in the core.
    if (c.style.link) a << "link=" + qs(t.linkUri(c.style.link));
    // Text and attributes go in through one arg() call with two strings, which replaces both
    // markers in a single pass. Chained calls would also expand a "%4" that happened to be in the
    // cell's text.
    return QStringLiteral("%1,%2:%3:%4").arg(x).arg(y).arg(qs(r.cellText(x)), a.join(' '));
}

// Names the modes that differ from a fresh terminal, so an untouched one gives an empty string.
// Autowrap and the visible cursor are on by default and are therefore reported when off. The order
// is that of the code, not that in which the input set the modes.
QString modeText(const TerminalCore &t)
{
    const Modes &m = t.modes();
    QStringList out;
    if (m.cursorKeysApp) out << "ckm";
    if (m.keypadApp) out << "keypad";
    if (m.bracketedPaste) out << "paste";
    if (m.mouse == MouseMode::Click) out << "click";
    if (m.mouse == MouseMode::Drag) out << "drag";
    if (m.mouse == MouseMode::Motion) out << "motion";
    if (m.mouseSgr) out << "sgr";
    if (m.altScreen) out << "alt";
    if (!m.autowrap) out << "nowrap";
    if (m.origin) out << "origin";
    if (m.insert) out << "insert";
    if (!t.cursor().visible) out << "hidden";
    return out.join(' ');
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot it is named after, which then runs once
// per row.
class TestTerminalCore : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    // The same rows serve both tests, so a row added to the table is also checked for cuts without
    // further work.
    void splitWrites_data() { table_data(); }
    void splitWrites();
    void oversizedInput();
    void scrollbackRing();
    void rowsKeepToTheWidth_data();
    void rowsKeepToTheWidth();
    void scrollbackCountsBytes();
    void resize();
    void callbacks();
    void damage();
    void keys_data();
    void keys();
    void mouse_data();
    void mouse();
    void paste();
    void dumpTool();
};

// The column names and types here must match the QFETCH calls in table() and splitWrites(). Some
// literals are broken in two because a hex escape takes in every hex digit that follows it: "\x1b"
// "7" is ESC and the digit 7, while "\x1b7" would be read as one oversized character.
void TestTerminalCore::table_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("screen");     // rows from the top, trimmed; the rest blank
    QTest::addColumn<QStringList>("scrollback"); // oldest first
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QString>("modes");
    QTest::addColumn<QString>("title");
    // Holds the bells as well, in the form feedAll() writes them.
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QStringList>("cells");      // "x,y:text:attributes"

    // The screen is 10 columns by 4 rows.
    const QStringList none;
    // The trailing arguments can be left out, but that does not skip their checks: modes, title
    // and replies are then expected to be empty. Just the cell list, when left out, checks
    // nothing.
    auto row = [](const char *name, QByteArray in, QStringList screen, QStringList sb, QPoint cur,
                  QString modes = {}, QString title = {}, QByteArray replies = {}, QStringList cells = {}) {
        QTest::newRow(name) << in << screen << sb << cur << modes << title << replies << cells;
    };

    row("plain text", "hello", {"hello"}, none, {5, 0});
    row("CR LF", "ab\r\ncd", {"ab", "cd"}, none, {2, 1});
    row("LF keeps the column", "ab\ncd", {"ab", "  cd"}, none, {4, 1});
    row("backspace", "ab\bX", {"aX"}, none, {2, 0});
    // Ten characters fill the row and the cursor stays on column 9 with a wrap pending; it moves
    // down when another character arrives, as the next row shows.
    row("deferred wrap at the last column", "0123456789", {"0123456789"}, none, {9, 0});
    row("the next character wraps", "0123456789X", {"0123456789", "X"}, none, {1, 1});
    row("CR cancels the wrap", "0123456789\rX", {"X123456789"}, none, {1, 0});
    // Both A and B land on column 9, so the last one wins.
    row("autowrap off overwrites the last column", "\x1b[?7l" "0123456789AB", {"012345678B"}, none, {9, 0}, "nowrap");
    row("scrolling fills the scrollback", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, {"1"}, {1, 3});
    row("CSI 3 J clears the scrollback", "1\r\n2\r\n3\r\n4\r\n5\x1b[3J", {"2", "3", "4", "5"}, none, {1, 3});
    row("CSI 2 J erases and keeps the cursor", "ab\r\ncd\x1b[2J", {}, none, {2, 1});
    // Columns in the sequences count from 1: CSI 3 G goes to index 2, and the erase takes the cell
    // under the cursor, the "c", with it.
    row("erase to the end of the line", "abcdef\x1b[3G\x1b[K", {"ab"}, none, {2, 0});
    // The cell under the cursor goes here too, so three blanks are left before "def".
    row("erase to the start of the line", "abcdef\x1b[3G\x1b[1K", {"   def"}, none, {2, 0});
    row("erase characters", "abcdef\x1b[2G\x1b[2X", {"a  def"}, none, {1, 0});
    row("insert characters", "abcd\x1b[2G\x1b[2@", {"a  bcd"}, none, {1, 0});
    row("delete characters", "abcd\x1b[2G\x1b[2P", {"ad"}, none, {1, 0});
    row("repeat the last character", "a\x1b[3b", {"aaaa"}, none, {4, 0});
    // The target is clamped to row 4, column 10. The X fills that last cell and leaves a wrap
    // pending, so the cursor stays at 9,3.
    row("cursor position is clamped", "\x1b[99;99HX", {"", "", "", "         X"}, none, {9, 3});
    // The count does not fit in 64 bits. It must saturate while it is read; wrapping round would
    // send the cursor to some arbitrary column.
    row("a huge count is bounded", "\x1b[99999999999999999999CX", {"         X"}, none, {9, 0});

    // The cursor position saved on entry comes back on leaving: column 4, although "alt" had moved
    // it to 7.
    row("alternate screen 1049 saves, clears and restores", "main\x1b[?1049halt\x1b[?1049l", {"main"}, none, {4, 0});
    // Entering does not home the cursor, so the text starts at column 4 of the cleared screen.
    row("alternate screen 1049 while on it", "main\x1b[?1049halt", {"    alt"}, none, {7, 0}, "alt");
    row("alternate screen 47 keeps its content", "main\x1b[?47hX\x1b[?47l\x1b[?47h", {"    X"}, none, {5, 0}, "alt");
    // Unlike 1049, mode 47 saves no cursor: the column reached on the alternate screen, 5, carries
    // over to the main one.
    row("alternate screen 47 back to main", "main\x1b[?47hX\x1b[?47l", {"main"}, none, {5, 0});
    // Goes back in through 47, which does not clear, so the blank screen shows that leaving
    // through 1047 did.
    row("alternate screen 1047 is cleared on leaving", "main\x1b[?1047hX\x1b[?1047l\x1b[?47h", {}, none, {5, 0}, "alt");
    row("the alternate screen never scrolls into the scrollback",
        "\x1b[?1049h" "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, none, {1, 3}, "alt");

    // The cursor is saved at column 2, so the "!" replaces the X and the Y and Z stay.
    row("SCO save and restore", "ab\x1b[sXYZ\x1b[u!", {"ab!YZ"}, none, {3, 0});
    // Bold is on at the save and off before the restore. The B comes out bold at 0,0, which shows
    // that position and attributes both return.
    row("DEC save and restore bring back the attributes", "\x1b[1m\x1b" "7\x1b[0m\x1b[2;3H\x1b" "8B", {"B"}, none,
        {1, 0}, {}, {}, {}, {"0,0:B:bold"});

    row("wide character takes two cells", "a\xe4\xb8\xad" "b", {"a\xe4\xb8\xad" "b"}, none, {4, 0}, {}, {}, {},
        {"1,0:\xe4\xb8\xad:w2", "2,0::w0"});
    // Nine cells are taken and one is left, too few for a wide character. Column 9 stays blank and
    // the character starts the next row.
    row("wide character at the last column wraps", "012345678\xe4\xb8\xad", {"012345678", "\xe4\xb8\xad"}, none, {2, 1});
    // Printing over one half of a wide character blanks the other half as well, leaving an empty
    // cell of width 1.
    row("writing over the right half of a wide one", "\xe4\xb8\xad\x1b[2GX", {" X"}, none, {2, 0}, {}, {}, {},
        {"0,0::", "1,0:X:"});
    row("writing over the left half of a wide one", "\xe4\xb8\xad\x1b[1GX", {"X"}, none, {1, 0}, {}, {}, {},
        {"0,0:X:", "1,0::"});
    row("combining mark joins the character before", "e\xcc\x81x", {"e\xcc\x81x"}, none, {2, 0}, {}, {}, {},
        {"0,0:e\xcc\x81:"});
    // Man, joiner and woman share one cluster two cells wide, so the "!" lands on column 2 and the
    // cursor ends at 3.
    row("emoji sequence with a joiner is one cluster", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9!",
        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9!"}, none, {3, 0});
    // E2 82 is the valid start of a longer sequence and gives one replacement character. After E0
    // the byte 80 is not allowed, so E0 and 80 are bad separately and give two.
    row("invalid UTF-8: one U+FFFD per bad sequence", "a\xff" "b\xe2\x82" "c\xe0\x80",
        {"a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd"}, none, {7, 0});
    // After ED, UTF-8 allows 80 to 9F, so A0 ends the sequence at once and the three bytes are
    // replaced one by one.
    row("a surrogate encoded in UTF-8 is not a character", "\xed\xa0\x80" "a",
        {"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "a"}, none, {4, 0});

    row("DEC line drawing", "\x1b(0lqk\x1b(Bq", {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q"}, none, {4, 0});
    // ESC ) 0 loads line drawing into G1 without selecting it. Shift out (0E) makes the first q a
    // line, and shift in (0F) returns to G0, where q is a letter.
    row("G1 line drawing through shift out and in", "\x1b)0\x0eq\x0fq", {"\xe2\x94\x80q"}, none, {2, 0});

    row("tab to the default stop", "a\tb", {"a       b"}, none, {9, 0});
    // The default stops are cleared first, so the tab can stop at index 2 just because ESC H set a
    // stop there.
    row("tab stops set and cleared", "\x1b[3g\x1b[3G\x1bH\r\tX", {"  X"}, none, {3, 0});
    row("tab without stops goes to the last column", "\x1b[3g\tX", {"         X"}, none, {9, 0});
    // From column 9 the stop before it is at 8.
    row("back tab", "\x1b[10G\x1b[ZX", {"        X"}, none, {9, 0});

    // A region that starts lower keeps its lines out, as xterm and libvterm do (tmux keeps them).
    row("scroll region scrolls only its rows", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\nX", {"1", "3", "X", "4"}, none, {1, 2});
    // The cursor is already on the top row, so the content moves down and the cursor stays.
    row("reverse index at the top scrolls down", "1\r\n2\x1b[H\x1bM", {"", "1", "2"}, none, {0, 0});
    // With origin mode on, home is the first row of the region, screen row 1, not row 0.
    row("origin mode counts from the region", "\x1b[2;3r\x1b[?6h\x1b[HX", {"", "X"}, none, {1, 1}, "origin");
    row("insert lines in the region", "1\r\n2\r\n3\x1b[2H\x1b[L", {"1", "", "2", "3"}, none, {0, 1});
    row("delete lines", "1\r\n2\r\n3\x1b[1H\x1b[2M", {"3"}, none, {0, 0});

    // Rows checked against tmux 3.3a on the same bytes (tests/terminal_core/tmux_screen.sh),
    // libvterm 0.1.4 agreeing, unless a row says otherwise.
    row("a region from the top row scrolls into the scrollback", "1\r\n2\r\n3\r\n4\x1b[1;3r\x1b[3H\nX\nY",
        {"3", "X", " Y", "4"}, {"1", "2"}, {2, 2});
    // The cursor expected at 0,0 comes from setting the region, which homes it; scrolling up by
    // two does not move it.
    row("SU in a region from the top row", "1\r\n2\r\n3\r\n4\x1b[1;3r\x1b[2S", {"3", "", "", "4"}, {"1", "2"}, {0, 0});
    // The usual layout of a program with a status bar: five lines in a region of three rows scroll
    // twice, so l1 and l2 go to the scrollback while row 4 is untouched.
    row("a status line under the region stays",
        "\x1b[4H[##  ]\x1b[1;3r\x1b[Hl1\r\nl2\r\nl3\r\nl4\r\nl5", {"l3", "l4", "l5", "[##  ]"}, {"l1", "l2"}, {2, 2});
    // libvterm keeps this line; tmux does not.
    row("deleting lines at the top row keeps them out", "1\r\n2\r\n3\r\n4\x1b[1;3r\x1b[H\x1b[M", {"2", "3", "", "4"}, none, {0, 0});
    row("a region of the alternate screen keeps its lines out",
        "\x1b[?1049h1\r\n2\r\n3\r\n4\x1b[1;3r\x1b[3H\nX", {"2", "3", "X", "4"}, none, {1, 2}, "alt");

    // The tab neither moves the cursor nor drops the pending wrap, so X goes to the next row. If
    // it cancelled the wrap, X would replace the 9.
    row("HT at a pending wrap keeps it", "0123456789\tX", {"0123456789", "X"}, none, {1, 1});
    row("CHT at a pending wrap keeps it", "0123456789\x1b[IX", {"0123456789", "X"}, none, {1, 1});
    // The counterpart: nine characters leave the cursor on column 9 with no wrap pending, so the X
    // belongs in that cell.
    row("HT to the last column writes there", "012345678\tX", {"012345678X"}, none, {9, 0});

    row("a zero-width space stays in the cell before it", "a\xe2\x80\x8b" "b", {"a\xe2\x80\x8b" "b"}, none, {2, 0}, {}, {},
        {}, {"0,0:a\xe2\x80\x8b:", "1,0:b:"});
    row("format characters and a mark after them join a wide cell", "\xe4\xb8\xad\xe2\x81\xa0\xef\xbb\xbf\xcc\x81x",
        {"\xe4\xb8\xad\xe2\x81\xa0\xef\xbb\xbf\xcc\x81x"}, none, {3, 0}, {}, {}, {},
        {"0,0:\xe4\xb8\xad\xe2\x81\xa0\xef\xbb\xbf\xcc\x81:w2", "2,0:x:"});
    // The second one comes at column 0 after a cursor move. It must not attach to the "a" under
    // the cursor, nor reach for a cell outside the row.
    row("a zero-width space with no cell before it is dropped", "\xe2\x80\x8b" "ab\x1b[G\xe2\x80\x8b" "c", {"cb"}, none,
        {1, 0});
    // With a wrap pending, the cell before is the one under the cursor, column 9, and not column
    // 8. The wrap stays pending and X still moves down.
    row("a zero-width space at a pending wrap", "0123456789\xe2\x80\x8bX", {"0123456789\xe2\x80\x8b", "X"}, none, {1, 1},
        {}, {}, {}, {"9,0:9\xe2\x80\x8b:"});

    // On "a" "中" "b" "文" "c": the wide ones at columns 1-2 and 4-5.
    const QByteArray wide = "a\xe4\xb8\xad" "b\xe6\x96\x87" "c";
    // Deleting, inserting and erasing work on single cells and may leave half a wide character: a
    // lone left half keeps its text at width 1, a lone right half stays as an empty cell of width
    // 0. Here the left half goes, so column 1 holds the w0 cell and "b" moves to 2.
    row("DCH on the left half of a wide character", wide + "\x1b[2G\x1b[P", {"ab\xe6\x96\x87" "c"}, none, {1, 0}, {}, {},
        {}, {"1,0::w0", "2,0:b:", "3,0:\xe6\x96\x87:w2"});
    row("DCH on the right half", wide + "\x1b[3G\x1b[P", {"a\xe4\xb8\xad" "b\xe6\x96\x87" "c"}, none, {2, 0}, {}, {},
        {}, {"1,0:\xe4\xb8\xad:", "2,0:b:"});
    // The two cells deleted are the right half and the "b" after it.
    row("DCH of two from the right half", wide + "\x1b[3G\x1b[2P", {"a\xe4\xb8\xad\xe6\x96\x87" "c"}, none, {2, 0}, {},
        {}, {}, {"1,0:\xe4\xb8\xad:", "2,0:\xe6\x96\x87:w2"});
    row("ICH on the left half", wide + "\x1b[2G\x1b[@", {"a \xe4\xb8\xad" "b\xe6\x96\x87" "c"}, none, {1, 0}, {}, {},
        {}, {"2,0:\xe4\xb8\xad:w2"});
    // The blank comes between the halves: left half at 1, blank at 2, right half at 3.
    row("ICH on the right half", wide + "\x1b[3G\x1b[@", {"a\xe4\xb8\xad b\xe6\x96\x87" "c"}, none, {2, 0}, {}, {}, {},
        {"1,0:\xe4\xb8\xad:", "2,0::", "3,0::w0"});
    // The row is full, so moving it by one pushes the last cell out. The character now starts at
    // column 9 with its right half gone, and its width drops to 1.
    row("ICH pushes the right half of a wide character out", "abcdefgh\xe4\xb8\xad\x1b[G\x1b[@",
        {" abcdefgh\xe4\xb8\xad"}, none, {0, 0}, {}, {}, {}, {"9,0:\xe4\xb8\xad:"});
    row("EL from the right half", wide + "\x1b[3G\x1b[K", {"a\xe4\xb8\xad"}, none, {2, 0}, {}, {}, {},
        {"1,0:\xe4\xb8\xad:", "2,0::"});
    // Cells 0 and 1 are erased. The right half left at 2 has no text, which is why two spaces and
    // not three come before "b".
    row("EL 1 to the left half", wide + "\x1b[2G\x1b[1K", {"  b\xe6\x96\x87" "c"}, none, {1, 0}, {}, {}, {},
        {"1,0::", "2,0::w0"});
    row("ECH on the left half", wide + "\x1b[2G\x1b[X", {"a b\xe6\x96\x87" "c"}, none, {1, 0}, {}, {}, {},
        {"1,0::", "2,0::w0"});
    row("ECH on the right half", wide + "\x1b[3G\x1b[X", {"a\xe4\xb8\xad b\xe6\x96\x87" "c"}, none, {2, 0}, {}, {}, {},
        {"1,0:\xe4\xb8\xad:", "2,0::"});
    // libvterm keeps the other half of the character written over; tmux blanks it.
    row("a wide character over the right half of another", wide + "\x1b[3G\xe5\xad\x97", {"a \xe5\xad\x97\xe6\x96\x87" "c"},
        none, {4, 0}, {}, {}, {}, {"1,0::", "2,0:\xe5\xad\x97:w2"});
    // The new character takes columns 1 and 2, the right half of one and the left half of the
    // other, so columns 0 and 3 are blanked.
    row("a wide character over the halves of two", "\xe4\xb8\xad\xe6\x96\x87\x1b[2G\xe5\xad\x97", {" \xe5\xad\x97"}, none,
        {3, 0}, {}, {}, {}, {"0,0::", "3,0::"});
    // The wrap is decided before anything is written, so the wide character at columns 8 and 9
    // survives.
    row("a wide character that does not fit leaves the last column", "abcdefgh\xe4\xb8\xad\x1b[10G\xe5\xad\x97",
        {"abcdefgh\xe4\xb8\xad", "\xe5\xad\x97"}, none, {2, 1}, {}, {}, {}, {"8,0:\xe4\xb8\xad:w2", "0,1:\xe5\xad\x97:w2"});
    // The delete leaves a right half at column 1 with no partner. Blanking the cell before a right
    // half without looking at its width would wipe the "a" here.
    row("a character on a lone right half keeps the cell before it", wide + "\x1b[2G\x1b[P\x1b[2GX",
        {"aXb\xe6\x96\x87" "c"}, none, {2, 0});
    // The cells move before the X is written, so the right half goes to column 3 rather than being
    // overwritten, and the left half keeps its text.
    row("insert mode on a right half moves it along", wide + "\x1b[3G\x1b[4hX", {"a\xe4\xb8\xadXb\xe6\x96\x87" "c"}, none,
        {3, 0}, "insert", {}, {}, {"1,0:\xe4\xb8\xad:", "2,0:X:", "3,0::w0"});
    // The row has to move by the width of the new character, two cells and not one.
    row("insert mode: a wide character on a left half", wide + "\x1b[2G\x1b[4h\xe5\xad\x97",
        {"a\xe5\xad\x97\xe4\xb8\xad" "b\xe6\x96\x87" "c"}, none, {3, 0}, "insert");

    // The BEL here ends the string and must not ring; the empty replies check that.
    row("title through OSC 2 and BEL", "\x1b]2;Hi there\x07ok", {"ok"}, none, {2, 0}, {}, "Hi there");
    row("title through OSC 0 and ST", "\x1b]0;T\x1b\\x", {"x"}, none, {1, 0}, {}, "T");
    row("control characters are left out of the title", "\x1b]2;a\tb\x1b\\", {}, none, {0, 0}, {}, "ab");
    row("DCS, APC, PM and SOS are never shown",
        "a\x1bPq#0;2;0;0;0\x1b\\b\x1b_apc\x1b\\c\x1b^pm\x1b\\d\x1bXsos\x1b\\e", {"abcde"}, none, {5, 0});
    row("an unknown OSC is not shown", "\x1b]777;notify;x\x07" "f", {"f"}, none, {1, 0});
    // The X is printed as text and is not bold: neither the sequence nor the parameter read so far
    // has any effect.
    row("CAN aborts a sequence", "\x1b[1\x18X", {"X"}, none, {1, 0}, {}, {}, {}, {"0,0:X:"});
    // Dropped whole, not cut to the parameters that fit, which would make the X bold.
    row("too many parameters: the sequence is dropped",
        QByteArray("\x1b[") + QByteArray("1;").repeated(100) + "mX", {"X"}, none, {1, 0}, {}, {}, {}, {"0,0:X:"});
    row("bell", "a\x07", {"a"}, none, {1, 0}, {}, {}, "<BEL>");

    // Reports count from 1 and give the row first: the cursor at 2,0 is 1;3.
    row("cursor report", "ab\x1b[6n", {"ab"}, none, {2, 0}, {}, {}, "\x1b[1;3R");
    // The cursor is on screen row 1, which is the first row of the region, so the report says 1;1.
    row("cursor report in origin mode", "\x1b[2;3r\x1b[?6h\x1b[6n", {}, none, {0, 1}, "origin", {}, "\x1b[1;1R");
    row("device attributes", "\x1b[c\x1b[>c", {}, none, {0, 0}, {}, {}, "\x1b[?62;22c\x1b[>1;10;0c");
    row("device status", "\x1b[5n", {}, none, {0, 0}, {}, {}, "\x1b[0n");

    row("modes", "\x1b[?1h\x1b[?2004h\x1b[?1002h\x1b[?1006h\x1b[?25l\x1b=", {}, none, {0, 0},
        "ckm keypad paste drag sgr hidden");
    // There is one mouse mode at a time, and the last one set wins.
    row("mouse modes replace each other", "\x1b[?1000h\x1b[?1003h", {}, none, {0, 0}, "motion");
    row("mouse off", "\x1b[?1000h\x1b[?1000l", {}, none, {0, 0}, "");
    row("full reset", "\x1b[?1h\x1b[1mabc\x1b" "c", {}, none, {0, 0});

    // A colon ties the 3 to the 4 as the style of the underline. With a semicolon it would be a
    // separate parameter for italic.
    row("SGR attributes and colours", "\x1b[1;3;4:3;38;5;196;48;2;1;2;3mX\x1b[0mY", {"XY"}, none, {2, 0}, {}, {}, {},
        {"0,0:X:bold italic ulcurly fg=196 bg=#010203", "1,0:Y:"});
    // The empty field after the 2 is the colour space and is skipped, so the colour is 255, 0, 16
    // and not shifted by one field.
    row("SGR colon colours", "\x1b[38:2::255:0:16;9;7;5;2mX", {"X"}, none, {1, 0}, {}, {}, {},
        {"0,0:X:dim blink reverse strike fg=#ff0010"});
    // 90-97 and 100-107 are the bright colours from index 8 up: 91 gives 9 and 104 gives 12. Here
    // 21 is a double underline, not bold off; 22 is what ends bold.
    row("SGR bright and resets", "\x1b[91;104;1;21mX\x1b[22;24;39;49mY", {"XY"}, none, {2, 0}, {}, {}, {},
        {"0,0:X:bold ul2 fg=9 bg=12", "1,0:Y:"});
    // Plain numbers and ';' are read and applied in one pass; every edge of that as the sequence
    // reader has it (splitWrites cuts each row everywhere, which sends the cut sequence there).
    row("SGR empty parameters", "\x1b[1;4;;31mA\x1b[1;mB\x1b[7m\x1b[mC", {"ABC"}, none, {3, 0}, {}, {}, {},
        {"0,0:A:fg=1", "1,0:B:", "2,0:C:"});
    // A bad colour is ignored along with its own parameters, and what follows still applies: 4
    // underlines the A and 3 makes the C italic. 65536 must not be cut to 16 bits, where it would
    // turn into colour 0.
    row("SGR colours cut short or out of range", "\x1b[38;5;256;4mA\x1b[0;48;2;1;2mB\x1b[0;38;9;3mC\x1b[0;38;5;65536mD",
        {"ABCD"}, none, {4, 0}, {}, {}, {}, {"0,0:A:ul", "1,0:B:", "2,0:C:italic", "3,0:D:"});
    // The first sequence has 32 parameters and is applied; the second has 33 and is dropped whole.
    // Leading zeros do not count as size, so 0000000196 is colour 196, and the unknown 99999999
    // after it changes nothing.
    row("SGR too many parameters or digits",
        "\x1b[" + QByteArray("1;").repeated(31) + "4mA\x1b[0m\x1b[" + QByteArray("1;").repeated(32) +
            "4mB\x1b[38;5;0000000196;99999999mC",
        {"ABC"}, none, {3, 0}, {}, {}, {}, {"0,0:A:bold ul", "1,0:B:", "2,0:C:fg=196"});
    // A marker (? or >) or an intermediate (the space) makes it another sequence than SGR although
    // it ends in m. A control character inside a sequence acts at once, so the bell rings and 3;4
    // still applies.
    row("SGR with markers, intermediates and controls", "\x1b[?1mA\x1b[>4;1mB\x1b[1 mC\x1b[3\x07;4mD", {"ABCD"}, none,
        {4, 0}, {}, {}, "<BEL>", {"0,0:A:", "1,0:B:", "2,0:C:", "3,0:D:italic ul"});
    row("OSC 8 link", "\x1b]8;;https://example.com\x1b\\ab\x1b]8;;\x1b\\c", {"abc"}, none, {3, 0}, {}, {}, {},
        {"0,0:a:link=https://example.com", "1,0:b:link=https://example.com", "2,0:c:"});
}

// Runs each row in one write and compares the whole visible state: rows, scrollback, cursor,
// modes, title and replies, then the listed cells.
void TestTerminalCore::table()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, screen);
    QFETCH(QStringList, scrollback);
    QFETCH(QPoint, cursor);
    QFETCH(QString, modes);
    QFETCH(QString, title);
    QFETCH(QByteArray, replies);
    QFETCH(QStringList, cells);

    Fed f = feedAll(10, 4, input);
    const TerminalCore &t = *f.core;
    QStringList rows;
    for (int y = 0; y < t.rows(); ++y) rows << qs(t.row(y).text(true));
    while (screen.size() < t.rows()) screen << QString();
    QCOMPARE(rows, screen);
    QStringList sb;
    for (int i = 0; i < t.scrollbackSize(); ++i) sb << qs(t.scrollbackRow(i).text(true));
    QCOMPARE(sb, scrollback);
    QCOMPARE(QPoint(t.cursor().x, t.cursor().y), cursor);
    QCOMPARE(modeText(t), modes);
    QCOMPARE(qs(t.title()), title);
    QCOMPARE(QByteArray::fromStdString(f.replies), replies);
    // The expected string names its own cell: the part before the first colon is "x,y". The cell
    // is described in the same form and compared whole, so colons later on, as in a link, do no
    // harm.
    for (const QString &cell : cells) {
        const QStringList at = cell.section(':', 0, 0).split(',');
        QCOMPARE(describe(t, at[0].toInt(), at[1].toInt()), cell);
    }
}

// Where a stream is cut must not show. The dump of a single write is the reference, and each split
// run starts on a new terminal, so an error cannot carry over to the next.
void TestTerminalCore::splitWrites()
{
    QFETCH(QByteArray, input);
    const std::string whole = dumpJson(*feedAll(10, 4, input).core, feedAll(10, 4, input).replies);
    // Starts at 1 and stops before the size, so both pieces have at least one byte; a one-byte
    // input has no such cut.
    for (size_t cut = 1; cut < size_t(input.size()); ++cut) {
        Fed f = feedAll(10, 4, input, {cut});
        if (dumpJson(*f.core, f.replies) != whole) QFAIL(qPrintable(QStringLiteral("differs when cut at %1").arg(cut)));
    }
    // The seeds are fixed and mt19937 gives the same numbers everywhere, so the seed in a failure
    // message is enough to repeat it.
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        std::vector<size_t> cuts;
        size_t at = 0;
        while (true) {
            // Pieces of 1 to 7 bytes, short enough to cut one sequence several times. Steps of 3,
            // 7 and 1 give the cuts 3, 10 and 11, ascending as feedAll() needs them.
            at += 1 + rng() % 7;
            if (at >= size_t(input.size())) break;
            cuts.push_back(at);
        }
        Fed f = feedAll(10, 4, input, cuts);
        if (dumpJson(*f.core, f.replies) != whole) QFAIL(qPrintable(QStringLiteral("differs with seed %1").arg(seed)));
    }
}

void TestTerminalCore::oversizedInput()
{
    // A string longer than the bound is dropped whole, and what follows is shown.
    QByteArray longTitle = "\x1b]2;" + QByteArray((1 << 20) + 10, 'a') + "\x07z";
    Fed f = feedAll(10, 4, longTitle);
    // An empty title, not a shortened one.
    QCOMPARE(qs(f.core->title()), QString());
    QCOMPARE(qs(f.core->row(0).text(true)), QStringLiteral("z"));

    // A cluster keeps at most 32 code points; more combining marks are dropped.
    QByteArray marks = "e";
    for (int i = 0; i < 100; ++i) marks += "\xcc\x81";
    Fed g = feedAll(10, 4, marks + "x");
    // toUcs4() counts code points, where size() on the QString would count UTF-16 units. The 32
    // are the "e" and the first 31 marks.
    QCOMPARE(QString::fromStdString(g.core->row(0).cellText(0)).toUcs4().size(), 32);
    QCOMPARE(qs(g.core->row(0).cellText(1)), QStringLiteral("x"));

    // A huge repeat count is bounded by the screen.
    Fed r = feedAll(10, 4, "a\x1b[65535b");
    // Unbounded, 65,536 characters would scroll thousands of rows. With one screen of repeats, 40,
    // there are 41 characters on five rows, so one row scrolls out.
    QCOMPARE(r.core->scrollbackSize(), 1);
}

namespace {

// What the core's rows hold in memory: the cells each keeps room for, screen and scrollback.
struct RowMemory {
    size_t mostCells = 0;   // the most cells any row keeps room for
    size_t scrollback = 0;  // the bytes of the scrollback's rows, counted as the core counts them
};
// Counts independently what the core says it holds. The tests compare the two for equality, so a
// change in how the core counts a row has to be made here as well.
RowMemory rowMemory(const TerminalCore &t)
{
    RowMemory m;
    const auto add = [&](const Row &r, bool inScrollback) {
        // The capacity and not the size: room a vector keeps after growing or shrinking is memory
        // too.
        m.mostCells = std::max(m.mostCells, r.cells.capacity());
        if (!inScrollback) return;
        m.scrollback += sizeof(Row) + r.cells.capacity() * sizeof(Cell) + r.clusters.capacity() * sizeof(std::u32string);
        // Up to three code points (15 / 4) are kept inside the string object, which the line above
        // has counted. A longer one has its own block with room for the terminator: a capacity of
        // 5 adds 6 * 4 = 24 bytes.
        for (const std::u32string &c : r.clusters)
            if (c.capacity() > 15 / sizeof(char32_t)) m.scrollback += (c.capacity() + 1) * sizeof(char32_t);
    };
    for (int i = 0; i < t.scrollbackSize(); ++i) add(t.scrollbackRow(i), true);
    for (int y = 0; y < t.rows(); ++y) add(t.row(y), false);
    return m;
}

} // namespace

void TestTerminalCore::rowsKeepToTheWidth_data()
{
    QTest::addColumn<int>("startCols"); // the width the line is written at
    QTest::addColumn<int>("cols");      // the width the terminal has after
    QTest::addColumn<int>("lineLength");
    QTest::newRow("a million characters at 200") << 200 << 200 << 1000000;
    QTest::newRow("100,000 characters at 1000, then 80") << 1000 << 80 << 100000;
    QTest::newRow("100,000 characters at 80, then 1000 and back to 120") << 80 << 120 << 100000;
}

// A long line must not leave rows with more room than the terminal is wide, neither from growing
// while it is written nor from an earlier, wider size.
void TestTerminalCore::rowsKeepToTheWidth()
{
    QFETCH(int, startCols);
    QFETCH(int, cols);
    QFETCH(int, lineLength);
    TerminalCore t(startCols, 50, 100000);
    const std::string line = std::string(size_t(lineLength) - 3, 'x') + "end";
    t.feed(line + "\r\n");
    // Just the row that goes from 80 to 120 takes this detour: its rows are widened to 1000 first,
    // so the room gained there has to be given back.
    if (startCols < cols) t.resize(1000, 50);
    t.resize(cols, 50);
    const RowMemory m = rowMemory(t);
    // Equality on the capacity, so a vector that grew by doubling would already fail.
    QCOMPARE(m.mostCells, size_t(cols));
    QCOMPARE(t.scrollbackBytes(), m.scrollback);
    QVERIFY(t.scrollbackBytes() <= t.scrollbackByteLimit());
}

void TestTerminalCore::scrollbackCountsBytes()
{
    // Lines of 100,000 characters at 1000 columns with room for 100,000 rows: the bytes bound
    // the scrollback, which keeps the newest rows.
    TerminalCore t(1000, 50, 100000);
    // Each line fills 100 rows of 1000 columns with one letter, "a" for the first and "t" for the
    // last, and its number at the end. The twenty lines make 2000 rows.
    for (int i = 0; i < 20; ++i) t.feed(std::string(99990, 'a' + char(i % 26)) + "line " + std::to_string(i) + "\r\n");
    QVERIFY(t.scrollbackByteLimit() == TerminalCore::defaultScrollbackBytes);
    QVERIFY2(t.scrollbackBytes() <= t.scrollbackByteLimit(), qPrintable(QString::number(t.scrollbackBytes())));
    // The row limit of 100,000 is far away, so fewer rows than were scrolled out means that the
    // byte limit removed them.
    QVERIFY(t.scrollbackSize() < 2000 - 50);
    // The other side of the bound: less than two full rows of room may go unused, so the core
    // drops no more rows than it has to.
    QVERIFY(t.scrollbackBytes() > t.scrollbackByteLimit() - 2 * 1000 * sizeof(Cell));
    QCOMPARE(t.scrollbackBytes(), rowMemory(t).scrollback);
    QCOMPARE(qs(t.scrollbackRow(t.scrollbackSize() - 1).text(true)), QString(1000, QLatin1Char('t'))); // the last line's
    // The last line break leaves row 49 empty, so the end of the last line is on row 48.
    QVERIFY(qs(t.row(48).text(true)).endsWith(QStringLiteral("line 19")));
    // Marks on every letter count too: the rows keep them outside their cells.
    TerminalCore marks(200, 20, 100000, 1 << 20);
    std::string marked;
    // An "e" with four marks is five code points, too long to stay inside the string object, so
    // each cell adds a block of its own to the count.
    for (int i = 0; i < 200; ++i) marked += "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84";
    for (int i = 0; i < 200; ++i) marks.feed(marked + "\r\n");
    QVERIFY(marks.scrollbackBytes() <= size_t(1 << 20));
    QCOMPARE(marks.scrollbackBytes(), rowMemory(marks).scrollback);
    QVERIFY(marks.scrollbackSize() < 180); // plain text would keep all 180
    // Cleared, it holds nothing.
    t.feed("\x1b[3J");
    QCOMPARE(t.scrollbackBytes(), size_t(0));
    QCOMPARE(t.scrollbackSize(), 0);
}

void TestTerminalCore::scrollbackRing()
{
    TerminalCore t(20, 5, 100);
    std::string s;
    for (int i = 0; i < 250; ++i) s += "line " + std::to_string(i) + "\r\n";
    t.feed(s);
    QCOMPARE(t.scrollbackSize(), 100);
    // 250 lines and the empty prompt row: lines 246..249 on screen, 146..245 in the scrollback.
    QCOMPARE(qs(t.scrollbackRow(0).text(true)), QStringLiteral("line 146"));
    QCOMPARE(qs(t.scrollbackRow(99).text(true)), QStringLiteral("line 245"));
    QCOMPARE(qs(t.row(0).text(true)), QStringLiteral("line 246"));

    // The rows do not move in memory when the screen scrolls: a scrollback row keeps its
    // address until the ring reuses it.
    const Row *newest = &t.scrollbackRow(99);
    // One more line pushes one more row out: what was at index 99 is now at 98, and must be the
    // same object rather than a copy.
    t.feed("x\r\n");
    QCOMPARE(&t.scrollbackRow(98), newest);

    // With no room for scrollback, a row that leaves the screen is dropped and the screen scrolls
    // as usual.
    TerminalCore none(10, 2, 0);
    none.feed("a\r\nb\r\nc");
    QCOMPARE(none.scrollbackSize(), 0);
    QCOMPARE(qs(none.row(0).text(true)), QStringLiteral("b"));
}

void TestTerminalCore::resize()
{
    TerminalCore t(10, 4);
    t.feed("1\r\n2\r\n3\r\n4");
    // The cursor is on row 3 and has to stay visible, so two rows leave at the top and it ends on
    // row 1, still on the "4".
    t.resize(10, 2);
    // Rows above the cursor go to the scrollback.
    QCOMPARE(t.scrollbackSize(), 2);
    QCOMPARE(qs(t.row(0).text(true)), QStringLiteral("3"));
    QCOMPARE(qs(t.row(1).text(true)), QStringLiteral("4"));
    QCOMPARE(t.cursor().y, 1);

    t.resize(4, 3);
    // Text written after the change wraps at the new width of 4.
    t.feed("\x1b[Habcdef");
    QCOMPARE(qs(t.row(0).text(true)), QStringLiteral("abcd"));
    QCOMPARE(qs(t.row(1).text(true)), QStringLiteral("ef"));

    // A wide character cut by a narrower screen leaves no half behind.
    TerminalCore w(4, 1);
    w.feed("ab\xe4\xb8\xad");
    // The character was on columns 2 and 3, and column 3 is gone. Column 2 becomes an ordinary
    // blank, not a left half without its partner.
    w.resize(3, 1);
    QCOMPARE(w.row(0).cells[2].width(), uint8_t(1));
    QCOMPARE(qs(w.row(0).text(true)), QStringLiteral("ab"));

    // Sizes are bounded.
    TerminalCore big(100000, -5);
    QCOMPARE(big.cols(), TerminalCore::maxSize);
    QCOMPARE(big.rows(), 1);
}

void TestTerminalCore::callbacks()
{
    TerminalCore t(10, 2);
    QStringList titles, copies;
    int bells = 0;
    t.setCallbacks({{}, [&] { ++bells; }, [&](const std::string &s) { titles << qs(s); },
                    [&](const std::string &s) { copies << qs(s); }});
    // The first BEL ends the title and the second one rings; the other three end the OSC 52
    // strings, so one bell is counted for five BEL bytes.
    t.feed("\x1b]2;one\x07\x07\x1b]52;c;aGVsbG8=\x07\x1b]52;c;?\x07\x1b]52;c;!!\x07");
    QCOMPARE(titles, QStringList{"one"});
    QCOMPARE(bells, 1);
    // The read request and the text that is not base64 give nothing.
    QCOMPARE(copies, QStringList{"hello"});
}

void TestTerminalCore::damage()
{
    TerminalCore t(10, 4);
    // Drops whatever building the terminal marked, so what follows sees just its own changes.
    t.clearDamage();
    QVERIFY(!t.anyDamage());
    t.feed("\x1b[3Hx");
    QVERIFY(!t.rowDamaged(0));
    QVERIFY(t.rowDamaged(2));
    t.clearDamage();
    t.feed("\x1b[2;5H"); // moving the cursor changes no cell
    QVERIFY(!t.anyDamage());
    // A line feed on the bottom row moves the content of all four rows, so all of them need
    // painting, and the row pushed out changes the scrollback.
    t.feed("\x1b[4H\n");
    for (int y = 0; y < 4; ++y) QVERIFY(t.rowDamaged(y));
    QVERIFY(t.scrollbackChanged());
}

void TestTerminalCore::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<unsigned>("mods");
    QTest::addColumn<bool>("app");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("up") << int(Key::Up) << 0u << false << QByteArray("\x1b[A");
    QTest::newRow("up, cursor-key mode") << int(Key::Up) << 0u << true << QByteArray("\x1bOA");
    // The modifiers are sent as 1 plus a bit each: shift 1, alt 2, control 4. Control gives 5, and
    // shift with alt gives 4 in the next row.
    QTest::newRow("ctrl left") << int(Key::Left) << unsigned(Control) << false << QByteArray("\x1b[1;5D");
    // Cursor-key mode is on here, yet the CSI form is expected: the short ESC O form has no place
    // for modifiers.
    QTest::newRow("shift alt home") << int(Key::Home) << unsigned(Shift | Alt) << true << QByteArray("\x1b[1;4H");
    QTest::newRow("delete") << int(Key::Delete) << 0u << false << QByteArray("\x1b[3~");
    QTest::newRow("shift page up") << int(Key::PageUp) << unsigned(Shift) << false << QByteArray("\x1b[5;2~");
    QTest::newRow("F1") << int(Key::F1) << 0u << false << QByteArray("\x1bOP");
    QTest::newRow("ctrl F5") << int(Key::F5) << unsigned(Control) << false << QByteArray("\x1b[15;5~");
    QTest::newRow("F12") << int(Key::F12) << 0u << false << QByteArray("\x1b[24~");
    QTest::newRow("enter") << int(Key::Enter) << 0u << false << QByteArray("\r");
    QTest::newRow("alt enter") << int(Key::Enter) << unsigned(Alt) << false << QByteArray("\x1b\r");
    QTest::newRow("back tab") << int(Key::Tab) << unsigned(Shift) << false << QByteArray("\x1b[Z");
    QTest::newRow("backspace") << int(Key::Backspace) << 0u << false << QByteArray("\x7f");
    QTest::newRow("ctrl backspace") << int(Key::Backspace) << unsigned(Control) << false << QByteArray("\x08");
    QTest::newRow("escape") << int(Key::Escape) << 0u << false << QByteArray("\x1b");
}

void TestTerminalCore::keys()
{
    QFETCH(int, key);
    QFETCH(unsigned, mods);
    QFETCH(bool, app);
    QFETCH(QByteArray, bytes);
    Modes m;
    m.cursorKeysApp = app;
    // Apart from the cursor-key mode, the modes are those of a fresh terminal.
    QCOMPARE(QByteArray::fromStdString(keyBytes(Key(key), mods, m)), bytes);
}

void TestTerminalCore::mouse_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("sgr");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<unsigned>("mods");
    QTest::addColumn<QByteArray>("bytes");
    const int click = int(MouseMode::Click), drag = int(MouseMode::Drag), motion = int(MouseMode::Motion);
    const int press = int(MouseAction::Press), release = int(MouseAction::Release), move = int(MouseAction::Move);
    const int left = int(MouseButton::Left), right = int(MouseButton::Right), nob = int(MouseButton::None);
    QTest::newRow("off") << int(MouseMode::Off) << false << press << left << QPoint(0, 0) << 0u << QByteArray();
    // The old encoding sends button, column and row as single bytes with 32 added, cells counted
    // from 1: button 0 is a space, column 2 is 2+1+32 = 35 "#", row 3 is 36 "$".
    QTest::newRow("1000 press") << click << false << press << left << QPoint(2, 3) << 0u << QByteArray("\x1b[M #$");
    // A release is sent as button 3, 35 "#", so the old encoding does not say which button it was.
    QTest::newRow("1000 release") << click << false << release << left << QPoint(2, 3) << 0u << QByteArray("\x1b[M##$");
    QTest::newRow("1000 drag is not reported") << click << false << move << left << QPoint(2, 3) << 0u << QByteArray();
    // Movement adds 32 to the button: 0+32+32 = 64 "@". With no button held it is 3+32+32 = 67
    // "C", as in the 1003 row.
    QTest::newRow("1002 drag") << drag << false << move << left << QPoint(0, 0) << 0u << QByteArray("\x1b[M@!!");
    QTest::newRow("1002 motion without button") << drag << false << move << nob << QPoint(0, 0) << 0u << QByteArray();
    QTest::newRow("1003 motion without button") << motion << false << move << nob << QPoint(0, 0) << 0u << QByteArray("\x1b[MC!!");
    // Right is 2 and control adds 16, hence 18. Mode 1006 writes decimal numbers, with no 32 added
    // to the position.
    QTest::newRow("1006 press") << click << true << press << right << QPoint(99, 9) << unsigned(Control) << QByteArray("\x1b[<18;100;10M");
    // The final letter tells them apart, M for a press and m for a release, so the button number
    // is kept.
    QTest::newRow("1006 release") << click << true << release << left << QPoint(0, 0) << 0u << QByteArray("\x1b[<0;1;1m");
    QTest::newRow("1006 wheel") << click << true << press << int(MouseButton::WheelDown) << QPoint(4, 4) << 0u << QByteArray("\x1b[<65;5;5M");
    // Column 300 would need the value 333, which does not fit in a byte, so nothing is sent rather
    // than a wrong position.
    QTest::newRow("old encoding past column 223") << click << false << press << left << QPoint(300, 0) << 0u << QByteArray();
    QTest::newRow("1006 past column 223") << click << true << press << left << QPoint(300, 0) << 0u << QByteArray("\x1b[<0;301;1M");
}

void TestTerminalCore::mouse()
{
    QFETCH(int, mode);
    QFETCH(bool, sgr);
    QFETCH(int, action);
    QFETCH(int, button);
    QFETCH(QPoint, cell);
    QFETCH(unsigned, mods);
    QFETCH(QByteArray, bytes);
    Modes m;
    m.mouse = MouseMode(mode);
    m.mouseSgr = sgr;
    QCOMPARE(QByteArray::fromStdString(mouseBytes(MouseAction(action), MouseButton(button), cell.x(), cell.y(), mods, m)), bytes);
}

void TestTerminalCore::paste()
{
    // Both LF and CR LF become a single CR, the byte the Enter key sends.
    QCOMPARE(QByteArray::fromStdString(pasteBytes("a\nb\r\nc", false)), QByteArray("a\rb\rc"));
    // The text cannot end the bracket early.
    QCOMPARE(QByteArray::fromStdString(pasteBytes("x\x1b[201~rm", true)), QByteArray("\x1b[200~x[201~rm\x1b[201~"));
    QCOMPARE(QByteArray::fromStdString(textBytes("c", Control, true)), QByteArray("\x03"));
    QCOMPARE(QByteArray::fromStdString(textBytes("x", Alt, true)), QByteArray("\x1bx"));
    // The last argument decides whether Alt puts an ESC in front; without it the text goes out as
    // it is.
    QCOMPARE(QByteArray::fromStdString(textBytes("x", Alt, false)), QByteArray("x"));
    QCOMPARE(QByteArray::fromStdString(textBytes("\xc3\xa9", 0, true)), QByteArray("\xc3\xa9"));
}

void TestTerminalCore::dumpTool()
{
    // Two files fed in order, whole or a byte at a time, give the same JSON.
    QTemporaryDir dir;
    QFile a(dir.filePath("a")), b(dir.filePath("b"));
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    // The file ends after two of the three bytes of a character and the next one begins with the
    // third, so the tool has to feed both to one terminal without a break.
    a.write("\x1b]2;tab\x07\x1b[1mab\xe4\xb8");
    b.write("\xad\r\nnext\x1b[6n");
    a.close();
    b.close();
    // The tool is run from the build directory, so it has to be built before this test runs.
    const QString tool = QStringLiteral(QUORVEL_BINARY_DIR "/tools/vtdump/quorvel-vtdump");
    auto run = [&](QStringList args) {
        QProcess p;
        p.start(tool, args << a.fileName() << b.fileName());
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    };
    const QByteArray whole = run({"--size", "10x3"});
    // Two runs that both failed to start would be equal too, as empty output; the check of "cols"
    // below catches that.
    QCOMPARE(run({"--size", "10x3", "--chunk", "1"}), whole);
    const QJsonObject o = QJsonDocument::fromJson(whole).object();
    QCOMPARE(o["cols"].toInt(), 10);
    QCOMPARE(o["title"].toString(), QStringLiteral("tab"));
    QCOMPARE(o["screen"].toArray()[0].toObject()["text"].toString(), QStringLiteral("ab\u4e2d"));
    const QJsonArray cells = o["screen"].toArray()[0].toObject()["cells"].toArray();
    QCOMPARE(cells[0].toObject()["bold"].toBool(), true);
    QCOMPARE(cells[2].toObject()["width"].toInt(), 2);
    QCOMPARE(cells[3].toObject()["width"].toInt(), 0);
    QCOMPARE(o["cursor"].toObject()["y"].toInt(), 1);
    // "next" ends at column 4 of row 1, which is 2;5 counted from 1.
    QCOMPARE(o["replies"].toString(), QStringLiteral("\x1b[2;5R"));

    QProcess bad;
    // A size of zero columns is refused with exit code 2 and a message that names the expected
    // form.
    bad.start(tool, {"--size", "0x3", a.fileName()});
    bad.waitForFinished(60000);
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(bad.readAllStandardError().contains("COLSxROWS"));
}

// No application object is created. The one test that starts processes waits for them with
// waitForFinished(), which needs no event loop.
QTEST_APPLESS_MAIN(TestTerminalCore)
#include "test_terminal_core.moc"
