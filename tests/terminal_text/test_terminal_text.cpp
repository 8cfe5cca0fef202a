// Terminal rows as read-only styled text: styled rows through the ANSI renderer, the light
// theme's readable colours, pages of older rows, links, and the bounds on what a peer's rows may
// make us draw.

#include "Features/Terminal/Model/TerminalText.h"
#include "Protocol/TerminalScreen.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace quorvel;

namespace {

QString esc(const char *rest)
{
    return QChar(27) + QString::fromUtf8(rest);
}

QRgb opaque(quint32 hex)
{
    return 0xFF000000u | hex;
}

// The format of the character at `column` of row `row`.
QTextCharFormat formatAt(const QTextDocument &doc, int row, int column)
{
    const QTextBlock block = doc.findBlockByNumber(row);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = f.position() - block.position();
        if (column >= start && column < start + f.length())
            return f.charFormat();
    }
    return {};
}

Screen screenOf(std::vector<QString> lines, std::optional<std::vector<QString>> styled = std::nullopt)
{
    Screen s;
    s.cols = 80;
    s.lines = std::move(lines);
    s.styled = std::move(styled);
    return s;
}

const TerminalTheme &dark = TerminalTheme::agentDark();
const TerminalTheme &light = TerminalTheme::agentLight();

} // namespace

class TestTerminalText : public QObject {
    Q_OBJECT

private slots:
    void styledRowsAreRendered();
    void plainRowsWithoutStyled();
    void blankAndEmptyRows();
    void pageStartsInItsContextsStyle();
    void colours_data();
    void colours();
    void colourHelpers_data();
    void colourHelpers();
    void linksJoinFullRows();
    void emojiInTheEmojiFace();
    void boundsOnAPeersScreen();
};

void TestTerminalText::styledRowsAreRendered()
{
    Screen screen = screenOf({QStringLiteral("ok red"), QStringLiteral("still red"), QStringLiteral(""), QStringLiteral("  ")},
                             std::vector<QString> {esc("[1mok") + esc("[22m ") + esc("[31mred"), QStringLiteral("still red"), QString(),
                                                   QStringLiteral("  ")});
    screen.start = 40;
    screen.epoch = 3;
    const TerminalText text = TerminalText::make(screen, dark);
    const QTextDocument &doc = *text.document;
    QCOMPARE(text.top, std::optional<qint64>(40));
    QCOMPARE(text.epoch, std::optional<qint64>(3));
    // Escapes never show; trailing blank rows are not drawn.
    QCOMPARE(doc.toPlainText(), QStringLiteral("ok red\nstill red"));
    // Bold changes the face only, never the colour.
    QCOMPARE(formatAt(doc, 0, 0).font().weight(), QFont::Bold);
    QCOMPARE(formatAt(doc, 0, 0).foreground().color().rgb(), opaque(dark.textHex));
    QCOMPARE(formatAt(doc, 0, 3).font().weight(), QFont::Normal);
    QCOMPARE(formatAt(doc, 0, 3).foreground().color().rgb(), opaque(dark.ansiHex[1]));
    // A colour set on one row and not reset carries over to the next.
    QCOMPARE(formatAt(doc, 1, 0).foreground().color().rgb(), opaque(dark.ansiHex[1]));
    // Every row has the line spacing.
    QCOMPARE(doc.firstBlock().blockFormat().lineHeight(), TerminalText::kLineSpacing);
    QCOMPARE(doc.lastBlock().blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
}

void TestTerminalText::plainRowsWithoutStyled()
{
    const TerminalText text = TerminalText::make(screenOf({QStringLiteral("$ make"), QStringLiteral("a ") + esc("[31mb")}), light);
    const QTextDocument &doc = *text.document;
    // Plain rows are drawn as sent, in the text colour, with no background.
    QCOMPARE(doc.toPlainText(), QStringLiteral("$ make\na ") + esc("[31mb"));
    QCOMPARE(formatAt(doc, 1, 3).foreground().color().rgb(), opaque(light.textHex));
    QVERIFY(!formatAt(doc, 0, 0).hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!text.top && !text.epoch);
}

void TestTerminalText::blankAndEmptyRows()
{
    // Only spaces and tabs: an empty text.
    QVERIFY(TerminalText::make(screenOf({QStringLiteral("  "), QStringLiteral("\t"), QString()}), dark).document->isEmpty());
    // An empty row between others holds one space in the regular face; a row of spaces keeps them.
    const TerminalText text = TerminalText::make(
        screenOf({QStringLiteral("a"), QString(), QStringLiteral("   "), QStringLiteral("b")},
                 std::vector<QString> {esc("[1ma"), esc("[0m"), QStringLiteral("   "), QStringLiteral("b")}),
        dark);
    QCOMPARE(text.document->toPlainText(), QStringLiteral("a\n \n   \nb"));
    QCOMPARE(formatAt(*text.document, 1, 0).font().weight(), QFont::Normal);
    QCOMPARE(formatAt(*text.document, 1, 0).font().family(), TerminalText::font(false, false).family());
}

void TestTerminalText::pageStartsInItsContextsStyle()
{
    const TerminalText page = TerminalText::makePage(100, 2, {QStringLiteral("older"), QStringLiteral("row")},
                                                     {esc("[34mcontext"), QStringLiteral("more")}, dark);
    QCOMPARE(page.top, std::optional<qint64>(100));
    QCOMPARE(page.epoch, std::optional<qint64>(2));
    // It ends with a line break, so that it goes in front of the text below.
    QCOMPARE(page.document->toPlainText(), QStringLiteral("older\nrow\n"));
    QCOMPARE(formatAt(*page.document, 0, 0).foreground().color().rgb(), opaque(dark.ansiHex[4]));
    // Put in front of a text, the rows join without a gap.
    QTextDocument shown;
    QTextCursor c(&shown);
    c.insertText(QStringLiteral("newer"));
    c.movePosition(QTextCursor::Start);
    c.insertFragment(QTextDocumentFragment(page.document.get()));
    QCOMPARE(shown.toPlainText(), QStringLiteral("older\nrow\nnewer"));
}

void TestTerminalText::colours_data()
{
    QTest::addColumn<bool>("isLight");
    QTest::addColumn<QString>("sgr");
    QTest::addColumn<uint>("fg");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("hasBackground");
    QTest::addColumn<uint>("bg");

    const auto &t = dark;
    QTest::newRow("default") << false << "0" << uint(t.textHex) << 255 << false << 0u;
    QTest::newRow("bright") << false << "94" << uint(t.ansiHex[12]) << 255 << false << 0u;
    QTest::newRow("cube") << false << "38;5;196" << uint(TerminalTheme::paletteHex(196)) << 255 << false << 0u;
    QTest::newRow("grey ramp") << false << "38;5;232" << uint(TerminalTheme::paletteHex(232)) << 255 << false << 0u;
    QTest::newRow("direct") << false << "38;2;1;2;3" << 0x010203u << 255 << false << 0u;
    QTest::newRow("background") << false << "42" << uint(t.textHex) << 255 << true << uint(t.ansiHex[2]);
    QTest::newRow("inverse without colours, dark") << false << "7" << uint(t.backgroundHex) << 255 << true << uint(t.textHex);
    QTest::newRow("inverse with colours") << false << "31;44;7" << uint(t.ansiHex[4]) << 255 << true << uint(t.ansiHex[1]);
    QTest::newRow("dim keeps its colour") << false << "2;32" << uint(t.ansiHex[2]) << 153 << false << 0u;
    QTest::newRow("bold keeps its colour") << false << "1;32" << uint(t.ansiHex[2]) << 255 << false << 0u;
    // Light: the inverse's background is the text colour at lightness 0.86; the text on it, the
    // white background colour, falls back to the theme's text colour.
    const quint32 paleGrey = TerminalText::hexColor(TerminalText::hslComponents(light.textHex).hue,
                                                    TerminalText::hslComponents(light.textHex).saturation, 0.86);
    QTest::newRow("inverse without colours, light") << true << "7" << uint(light.textHex) << 255 << true << uint(paleGrey);
    // Pure blue behind: a pale blue; blue text on it darkened until it reads.
    const quint32 paleBlue = TerminalText::hexColor(2.0 / 3, 1, 0.86);
    QTest::newRow("blue cell, light") << true << "38;2;80;80;255;48;2;0;0;255" << uint(TerminalText::readableColor(0x5050FF, paleBlue, light.textHex))
                                      << 255 << true << uint(paleBlue);
    QTest::newRow("blue cell, dark") << false << "38;2;80;80;255;48;2;0;0;255" << 0x5050FFu << 255 << true << 0x0000FFu;
    QTest::newRow("light grey on white falls back") << true << "38;2;192;192;192" << uint(light.textHex) << 255 << false << 0u;
    QTest::newRow("light grey stays on dark") << false << "38;2;192;192;192" << 0xC0C0C0u << 255 << false << 0u;
    QTest::newRow("dim on light") << true << "2;38;2;0;0;0" << 0x000000u << 153 << false << 0u;
}

void TestTerminalText::colours()
{
    QFETCH(bool, isLight);
    QFETCH(QString, sgr);
    QFETCH(uint, fg);
    QFETCH(int, alpha);
    QFETCH(bool, hasBackground);
    QFETCH(uint, bg);
    const TerminalText text = TerminalText::make(screenOf({QStringLiteral("x")}, std::vector<QString> {QChar(27) + u'[' + sgr + u'm' + u'x'}),
                                                 isLight ? light : dark);
    const QTextCharFormat f = formatAt(*text.document, 0, 0);
    QCOMPARE(f.foreground().color().rgb(), opaque(fg));
    QCOMPARE(f.foreground().color().alpha(), alpha);
    QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush), hasBackground);
    if (hasBackground)
        QCOMPARE(f.background().color().rgb(), opaque(bg));
}

void TestTerminalText::colourHelpers_data()
{
    QTest::addColumn<uint>("color");
    QTest::addColumn<uint>("background");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<bool>("fallsBack");
    QTest::newRow("black on white reads") << 0x000000u << 0xFFFFFFu << true << false;
    QTest::newRow("light grey falls back") << 0xC0C0C0u << 0xFFFFFFu << false << true;
    QTest::newRow("saturated yellow darkens") << 0xFFFF00u << 0xFFFFFFu << false << false;
    QTest::newRow("saturated light green darkens") << 0x80FF80u << 0xFFFFFFu << false << false;
    QTest::newRow("blue on pale blue darkens") << 0x5050FFu << TerminalText::hexColor(2.0 / 3, 1, 0.86) << false << false;
}

void TestTerminalText::colourHelpers()
{
    QFETCH(uint, color);
    QFETCH(uint, background);
    QFETCH(bool, unchanged);
    QFETCH(bool, fallsBack);
    const quint32 fallback = 0x123456;
    const quint32 out = TerminalText::readableColor(color, background, fallback);
    if (unchanged)
        QCOMPARE(out, quint32(color));
    else if (fallsBack)
        QCOMPARE(out, fallback);
    else {
        // A darker shade of the same hue that reaches a ratio of 5, and only just.
        QVERIFY(TerminalText::contrastRatio(out, background) >= 5);
        QVERIFY(TerminalText::contrastRatio(out, background) < 5.2);
        QVERIFY(std::abs(TerminalText::hslComponents(out).hue - TerminalText::hslComponents(color).hue) < 0.02);
        QVERIFY(TerminalText::hslComponents(out).lightness < TerminalText::hslComponents(color).lightness);
    }
    // The round trip of HSL.
    const auto hsl = TerminalText::hslComponents(color);
    QCOMPARE(TerminalText::hexColor(hsl.hue, hsl.saturation, hsl.lightness), quint32(color));
    // The WCAG luminance of white and black.
    QCOMPARE(TerminalText::relativeLuminance(0xFFFFFF), 1.0);
    QCOMPARE(TerminalText::contrastRatio(0x000000, 0xFFFFFF), 21.0);
    // Cell backgrounds: dark ones become pale on the light theme only; light ones stay.
    QCOMPARE(TerminalText::cellBackground(0x0000FF, dark), 0x0000FFu);
    QCOMPARE(TerminalText::cellBackground(0x0000FF, light), TerminalText::hexColor(2.0 / 3, 1, 0.86));
    QCOMPARE(TerminalText::cellBackground(0xF0F0F0, light), 0xF0F0F0u);
}

void TestTerminalText::linksJoinFullRows()
{
    // An address cut at the screen's width goes on in the next row: one link over both.
    Screen screen = screenOf({QStringLiteral("see https://exa"), QStringLiteral("mple.com/a done")});
    screen.cols = 15;
    const TerminalText text = TerminalText::make(screen, dark);
    const QTextCharFormat first = formatAt(*text.document, 0, 6);
    const QTextCharFormat second = formatAt(*text.document, 1, 2);
    QVERIFY(first.isAnchor());
    QCOMPARE(first.anchorHref(), QStringLiteral("https://example.com/a"));
    QCOMPARE(second.anchorHref(), QStringLiteral("https://example.com/a"));
    QVERIFY(!formatAt(*text.document, 1, 12).isAnchor());
    // A page joins no rows.
    const TerminalText page = TerminalText::makePage(0, 1, {QStringLiteral("see https://exa"), QStringLiteral("mple.com/a")}, {}, dark);
    QCOMPARE(formatAt(*page.document, 0, 6).anchorHref(), QStringLiteral("https://exa"));
}

// What shows as an emoji takes the colour emoji face; text symbols that have an emoji form
// (a check mark, a heart without U+FE0F) and the text around keep the text face.
void TestTerminalText::emojiInTheEmojiFace()
{
    const QString row = QString::fromUtf8("ok \xe2\x9a\xa1 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xe2\x9c\x94 \xe2\x9d\xa4 "
                                          "\xe2\x9d\xa4\xef\xb8\x8f 1\xef\xb8\x8f\xe2\x83\xa3 \xe4\xb8\xad");
    const TerminalText text = TerminalText::make(screenOf({row}, std::vector<QString> {esc("[1m") + row}), dark);
    const QTextDocument &doc = *text.document;
    QCOMPARE(doc.toPlainText(), row);
    auto face = [&](int column) { return formatAt(doc, 0, column).font().families().value(0); };
    const QString emojiFace = QStringLiteral("Noto Color Emoji");
    const QString textFace = TerminalText::font(true, false).families().value(0);
    QCOMPARE(face(0), textFace);
    QCOMPARE(face(3), emojiFace);                         // the bolt
    QCOMPARE(face(5), emojiFace);                         // a thumb with its skin tone, one cluster
    QCOMPARE(face(8), emojiFace);
    QCOMPARE(formatAt(doc, 0, 3).font().weight(), QFont::Bold); // still in the row's style
    QCOMPARE(face(10), textFace); // the check mark
    QCOMPARE(face(12), textFace); // the heart as text
    QCOMPARE(face(14), emojiFace);                        // the heart as an emoji
    QCOMPARE(face(17), emojiFace);                        // a keycap
    QCOMPARE(face(21), textFace); // CJK
}

void TestTerminalText::boundsOnAPeersScreen()
{
    // A screen of 20,000 rows draws its last rows only, and a row of a million characters is
    // cut; a colour set in a row that is not drawn still reaches the rows that are.
    const qsizetype rows = 20000;
    Screen screen;
    screen.styled.emplace();
    for (qsizetype r = 0; r < rows; ++r) {
        screen.lines.push_back(QStringLiteral("row %1").arg(r));
        screen.styled->push_back(r == 0 ? esc("[32mrow 0") : QStringLiteral("row %1").arg(r));
    }
    screen.lines.back() = QString(1000000, u'x');
    screen.styled->back() = esc("[1m") + QString(1000000, u'x');
    const TerminalText text = TerminalText::make(screen, dark);
    const QTextDocument &doc = *text.document;
    QCOMPARE(doc.blockCount(), int(TerminalText::kMaxRows));
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("row %1").arg(rows - TerminalText::kMaxRows));
    QCOMPARE(doc.lastBlock().text(), QString(TerminalText::kMaxColumns, u'x'));
    QCOMPARE(formatAt(doc, 0, 0).foreground().color().rgb(), opaque(dark.ansiHex[2]));
    // A row cut inside a surrogate pair keeps no half of it.
    const TerminalText wide = TerminalText::make(screenOf({QString(TerminalText::kMaxColumns - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80")}), dark);
    QCOMPARE(wide.document->toPlainText(), QString(TerminalText::kMaxColumns - 1, u'a'));
}

QTEST_MAIN(TestTerminalText)
#include "test_terminal_text.moc"
