// Terminal text with escape sequences into styled segments.

#include "Features/Terminal/Model/AnsiRenderer.h"

#include <QTest>

using namespace quorvel;
using Style = AnsiRenderer::Style;
using Color = AnsiRenderer::TermColor;
using Segments = QList<AnsiRenderer::Segment>;

// The data columns below store these types by meta-type. The macro specialises a template in the
// global namespace, so both declarations stand outside the anonymous one.
Q_DECLARE_METATYPE(AnsiRenderer::Style)
Q_DECLARE_METATYPE(Segments)

namespace {

// Starts from a default Style and lets the callback change it. Fields the callback leaves alone
// keep their defaults, so an expected value describes the whole style.
Style with(std::function<void(Style &)> set)
{
    Style s;
    set(s);
    return s;
}

// The default style is also what a reset must produce. Foreground 31 maps to palette index 31 - 30
// = 1, hence the red below.
const Style plain;
const Style red = with([](Style &s) { s.fg = Color::indexed(1); });
const Style bold = with([](Style &s) { s.bold = true; });

// Puts U+001B in front of the text; esc("") is a lone ESC. The result is a QString, which lets a
// plain literal be joined on either side.
QString esc(const char *rest)
{
    return QChar(27) + QString::fromUtf8(rest);
}

} // namespace

class TestAnsiRenderer : public QObject {
    Q_OBJECT

private slots:
    void render_data();
    void render();
    void apply_data();
    void apply();
    void styleCarriesAcrossLines();
    void segmentsNeverHoldEscapes();
};

// Each row gives a text, the style in force before it, the segments expected and the style left
// behind for the next text.
void TestAnsiRenderer::render_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Style>("start");
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<Style>("end");

    QTest::newRow("plain text") << QStringLiteral("hello\tworld") << plain
                                << Segments{{"hello\tworld", plain}} << plain;
    QTest::newRow("empty") << QString() << red << Segments{} << red;
    QTest::newRow("red then reset")
        << esc("[31mred ") + esc("[0mplain") << plain
        << Segments{{"red ", red}, {"plain", plain}} << plain;
    // A sequence with no parameter at all counts as a single 0, so the bold from before ends at B.
    QTest::newRow("empty parameter resets") << esc("[1mA") + esc("[mB") << plain
                                             << Segments{{"A", bold}, {"B", plain}} << plain;
    // The semicolon separates two empty values, and both read as 0.
    QTest::newRow("lone semicolon resets") << esc("[;mB") << red << Segments{{"B", plain}} << plain;
    // Read as 1, 0, 4 in order: bold goes on, the 0 clears it together with the starting red, and
    // underline alone remains.
    QTest::newRow("empty middle value is reset")
        << esc("[1;;4mX") << red
        << Segments{{"X", with([](Style &s) { s.underline = true; })}}
        << with([](Style &s) { s.underline = true; });
    // The bright ranges start at 90 and 100 and map to palette entries 8 and up: 91 - 90 + 8 = 9
    // and 104 - 100 + 8 = 12.
    QTest::newRow("bright foreground and background")
        << esc("[91;104mX") << plain
        << Segments{{"X", with([](Style &s) {
                         s.fg = Color::indexed(9);
                         s.bg = Color::indexed(12);
                     })}}
        << with([](Style &s) {
               s.fg = Color::indexed(9);
               s.bg = Color::indexed(12);
           });
    // Sequences that do not end in m are removed without closing the current segment, so the three
    // letters come out as one piece in the starting style.
    QTest::newRow("erase line joins text")
        << "a" + esc("[2K") + "b" + esc("[3A") + "c" << red << Segments{{"abc", red}} << red;
    // The b is a literal of its own because \x07b would be read as one hexadecimal escape.
    QTest::newRow("title ended by BEL") << "a" + esc("]0;title\x07") + "b" << plain
                                        << Segments{{"ab", plain}} << plain;
    QTest::newRow("hyperlink ended by ST")
        << "a" + esc("]8;;https://x.org") + esc("\\") + "b" << plain << Segments{{"ab", plain}} << plain;
    // Only BEL or ESC with a backslash closes an OSC. ESC x does neither, so the y is swallowed as
    // well.
    QTest::newRow("ESC inside OSC is part of it")
        << "a" + esc("]0;t") + esc("x") + "y\x07" + "b" << plain << Segments{{"ab", plain}} << plain;
    // The title text runs to the end of the input and none of it is shown.
    QTest::newRow("unterminated OSC drops the rest")
        << "a" + esc("]0;title and more") << plain << Segments{{"a", plain}} << plain;
    // Only ESC and the one character after it are removed, so the B stays as text.
    QTest::newRow("charset escape keeps following text")
        << esc("(B") + "x" << plain << Segments{{"Bx", plain}} << plain;
    QTest::newRow("trailing lone ESC") << "ab" + esc("") << plain << Segments{{"ab", plain}} << plain;
    QTest::newRow("unfinished CSI") << "ab" + esc("[12") << plain << Segments{{"ab", plain}} << plain;
    // The second ESC does not begin a new sequence. The bracket after it is taken as the final
    // byte of the first one, so no style is applied and 31m is left as text.
    QTest::newRow("CSI ended by bracket")
        << esc("[1;") + esc("[31m") << plain << Segments{{"31m", plain}} << plain;
    // A style change with no text waiting emits nothing, while both changes still add up for the
    // x.
    QTest::newRow("no empty segment between SGRs")
        << esc("[1m") + esc("[31m") + "x" << plain
        << Segments{{"x", with([](Style &s) {
                         s.bold = true;
                         s.fg = Color::indexed(1);
                     })}}
        << with([](Style &s) {
               s.bold = true;
               s.fg = Color::indexed(1);
           });
    // 39 restores the default foreground, so both styles are equal. The cut is made when a
    // sequence arrives with text waiting, not by comparing styles.
    QTest::newRow("equal styles not merged")
        << "a" + esc("[31m") + esc("[39m") + "b" << plain << Segments{{"a", plain}, {"b", plain}} << plain;
    // BEL has a meaning only inside an OSC; elsewhere it is text like any other character.
    QTest::newRow("control characters kept")
        << QStringLiteral("a\r\b\x07z") << plain << Segments{{QStringLiteral("a\r\b\x07z"), plain}} << plain;
    // A peer's sequences are bounded: one longer than 256 parameter bytes is dropped whole,
    // whatever its final byte, and none of it shows as text.
    QTest::newRow("overlong SGR dropped whole")
        << "a" + esc("[") + QStringLiteral("1;").repeated(200) + "31mb" << plain << Segments{{"ab", plain}} << plain;
    QTest::newRow("overlong cursor move dropped whole")
        << "a" + esc("[") + QString(100000, u'9') + "Hb" << plain << Segments{{"ab", plain}} << plain;
    // 253 zeros and the 1 make 254 parameter bytes, or 256 characters with ESC and the bracket.
    // Leading zeros do not change the value, which is 1.
    QTest::newRow("longest SGR still read")
        << esc("[") + QString(253, u'0') + "1mb" << plain << Segments{{"b", bold}} << bold;
    QTest::newRow("non-BMP text kept")
        << QString::fromUtf8("\xF0\x9F\x98\x80") + esc("[1m") + "x" << plain
        << Segments{{QString::fromUtf8("\xF0\x9F\x98\x80"), plain}, {"x", bold}} << bold;
}

void TestAnsiRenderer::render()
{
    QFETCH(QString, text);
    QFETCH(Style, start);
    QFETCH(Segments, segments);
    QFETCH(Style, end);
    // render() changes the style it is given, so the row's start value is copied first and the
    // copy is compared afterwards.
    Style style = start;
    QCOMPARE(AnsiRenderer::render(text, style), segments);
    QCOMPARE(style, end);
}

// The rows hold parameters only; apply() adds the ESC, the bracket and the final m.
void TestAnsiRenderer::apply_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<Style>("start");
    QTest::addColumn<Style>("end");

    auto fg = [](Color c) { return with([c](Style &s) { s.fg = c; }); };
    auto bg = [](Color c) { return with([c](Style &s) { s.bg = c; }); };

    QTest::newRow("16 colours") << "33" << plain << fg(Color::indexed(3));
    QTest::newRow("background") << "47" << plain << bg(Color::indexed(7));
    QTest::newRow("256 colours") << "38;5;208" << plain << fg(Color::indexed(208));
    QTest::newRow("256 clamped high") << "38;5;300" << plain << fg(Color::indexed(255));
    QTest::newRow("256 clamped low") << "38;5;-4" << plain << fg(Color::indexed(0));
    QTest::newRow("true colour") << "38;2;1;2;3" << plain << fg(Color::rgb(0x010203));
    // Each channel is held to 0..255 separately: 300 becomes FF, 128 is 80, -1 becomes 00.
    QTest::newRow("true colour clamped") << "48;2;300;128;-1" << plain << bg(Color::rgb(0xFF8000));
    QTest::newRow("colon forms") << "38:5:42" << plain << fg(Color::indexed(42));
    QTest::newRow("colon true colour") << "38:2:10:20:30" << plain << fg(Color::rgb(0x0A141E));
    // The empty field reads as red 0, so 10 and 20 become green and blue. The 1 is left over and
    // is read as a code of its own: bold.
    QTest::newRow("colon empty colour space shifts")
        << "38:2::10:20:1" << plain
        << with([](Style &s) {
               s.fg = Color::rgb(0x000A14);
               s.bold = true;
           });
    QTest::newRow("38;5 alone") << "38;5" << plain << plain;
    // Three channels are needed and only two follow. The 38 is skipped and reading goes on at the
    // 2, which is dim; 10 and 20 change nothing.
    QTest::newRow("38 with short rgb turns dim on")
        << "38;2;10;20" << plain << with([](Style &s) { s.dim = true; });
    QTest::newRow("38;1 is bold") << "38;1" << plain << bold;
    // The number does not fit in 64 bits, so it reads as 0, and 0 is a reset.
    QTest::newRow("out of range value reads 0")
        << "99999999999999999999999" << red << plain;
    QTest::newRow("not a number reads 0") << "1/" << red << plain;
    QTest::newRow("sign allowed") << "+1" << plain << bold;
    QTest::newRow("all flags")
        << "1;2;3;4;7;9" << plain << with([](Style &s) {
               s.bold = s.dim = s.italic = s.underline = s.inverse = s.strike = true;
           });
    // 22 clears bold and dim together, so five codes undo six flags; 39 and 49 restore the default
    // colours.
    QTest::newRow("flags off")
        << "22;23;24;27;29;39;49"
        << with([](Style &s) {
               s.bold = s.dim = s.italic = s.underline = s.inverse = s.strike = true;
               s.fg = Color::indexed(1);
               s.bg = Color::rgb(5);
           })
        << plain;
    QTest::newRow("21 underlines") << "21" << plain << with([](Style &s) { s.underline = true; });
    // The 31 zeros and the 1 fill the 32 places. The 4 is the 33rd, so no underline appears.
    QTest::newRow("first 32 parameters only")
        << QStringLiteral("0;").repeated(31) + "1;4" << plain << bold;
    // This value is beyond 32 bits but fits in 64, so it is clamped to 255 rather than read as 0
    // like the longer number above.
    QTest::newRow("huge values clamped") << "38;5;99999999999" << plain << fg(Color::indexed(255));
    QTest::newRow("huge negative values clamped") << "48;2;-99999999999;7;8" << plain << bg(Color::rgb(0x000708));
    // A readable but unknown number is skipped, unlike an unreadable one, which resets. The start
    // is red so that a reset would show.
    QTest::newRow("ignored codes") << "5;8;53;-3" << red << red;
}

void TestAnsiRenderer::apply()
{
    QFETCH(QString, sequence);
    QFETCH(Style, start);
    QFETCH(Style, end);
    Style style = start;
    const auto segments = AnsiRenderer::render(esc("[") + sequence + "m", style);
    // A sequence without text around it must change the style and yield no segment.
    QVERIFY(segments.isEmpty());
    QCOMPARE(style, end);
}

// One Style object goes through all three calls. The second line has no sequence and is green only
// because the first call left that style behind.
void TestAnsiRenderer::styleCarriesAcrossLines()
{
    Style style;
    const QStringList lines = {esc("[1;32mbuilding"), QStringLiteral("still green"),
                               esc("[0mdone")};
    const Style green = with([](Style &s) {
        s.bold = true;
        s.fg = Color::indexed(2);
    });
    QCOMPARE(AnsiRenderer::render(lines[0], style), (Segments{{"building", green}}));
    QCOMPARE(AnsiRenderer::render(lines[1], style), (Segments{{"still green", green}}));
    QCOMPARE(AnsiRenderer::render(lines[2], style), (Segments{{"done", plain}}));
    QCOMPARE(style, plain);
}

void TestAnsiRenderer::segmentsNeverHoldEscapes()
{
    // Every prefix of a text full of sequences, malformed ones among them.
    const QString text = "a" + esc("[1;3") + esc("[38;5;9mb") + esc("]0;t") + esc("\\c") + esc("(0d")
                         + esc("[?25le") + esc("]8;;u\x07") + "f" + esc("[") + esc("");
    // Cutting after each UTF-16 unit ends the text in the middle of every sequence once. The style
    // starts fresh for each cut, and the cut's length is printed when a check fails.
    for (qsizetype n = 0; n <= text.size(); ++n) {
        Style style;
        for (const auto &seg : AnsiRenderer::render(text.left(n), style)) {
            QVERIFY(!seg.text.isEmpty());
            QVERIFY2(!seg.text.contains(QChar(27)), qPrintable(QString::number(n)));
        }
    }
}

QTEST_GUILESS_MAIN(TestAnsiRenderer)
#include "test_ansi_renderer.moc"
