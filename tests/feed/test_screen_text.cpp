// A session's screen as read-only terminal text: styled rows through the ANSI renderer, and
// the bounds on what a peer's screen may make us draw.

#include "Features/Session/Model/ScreenText.h"
#include "Protocol/TerminalScreen.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quorvel;

namespace {

QString esc(const char *rest)
{
    return QChar(27) + QString::fromUtf8(rest);
}

QRgb opaque(QRgb hex)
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

} // namespace

class TestScreenText : public QObject {
    Q_OBJECT

private slots:
    void styledRowsAreRendered();
    void plainRowsWithoutStyled();
    void colours_data();
    void colours();
    void boundsOnAPeersScreen();
};

void TestScreenText::styledRowsAreRendered()
{
    const auto &theme = ScreenText::Theme::agentDark();
    Screen screen;
    screen.lines = {QStringLiteral("ok red"), QStringLiteral("still red"), QStringLiteral(""), QStringLiteral("  ")};
    screen.styled = std::vector<QString> {esc("[1mok") + esc("[22m ") + esc("[31mred"), QStringLiteral("still red"),
                                          QString(), QStringLiteral("  ")};
    QTextDocument doc;
    ScreenText::render(screen, theme, doc);
    // Escapes never show; trailing blank rows are not drawn.
    QCOMPARE(doc.toPlainText(), QStringLiteral("ok red\nstill red"));
    QCOMPARE(formatAt(doc, 0, 0).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(doc, 0, 0).foreground().color().rgb(), opaque(theme.text));
    QVERIFY(formatAt(doc, 0, 3).fontWeight() != int(QFont::Bold));
    QCOMPARE(formatAt(doc, 0, 3).foreground().color().rgb(), opaque(theme.ansi[1]));
    // A colour set on one row carries over to the next.
    QCOMPARE(formatAt(doc, 1, 0).foreground().color().rgb(), opaque(theme.ansi[1]));
}

void TestScreenText::plainRowsWithoutStyled()
{
    Screen screen;
    screen.lines = {QStringLiteral("$ make"), QStringLiteral("a ") + esc("[31mb")};
    QTextDocument doc;
    ScreenText::render(screen, ScreenText::Theme::agentLight(), doc);
    // Plain rows are drawn as sent, in the text colour.
    QCOMPARE(doc.toPlainText(), QStringLiteral("$ make\na ") + esc("[31mb"));
    QCOMPARE(formatAt(doc, 1, 3).foreground().color().rgb(), opaque(ScreenText::Theme::agentLight().text));
}

void TestScreenText::colours_data()
{
    QTest::addColumn<QString>("sgr");
    QTest::addColumn<uint>("fg");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("hasBackground");
    QTest::addColumn<uint>("bg");

    const auto &t = ScreenText::Theme::agentDark();
    QTest::newRow("default") << "0" << uint(t.text) << 255 << false << 0u;
    QTest::newRow("bright") << "94" << uint(t.ansi[12]) << 255 << false << 0u;
    QTest::newRow("cube") << "38;5;196" << uint(qRgb(255, 0, 0)) << 255 << false << 0u;
    QTest::newRow("grey ramp") << "38;5;232" << uint(qRgb(8, 8, 8)) << 255 << false << 0u;
    QTest::newRow("direct") << "38;2;1;2;3" << uint(qRgb(1, 2, 3)) << 255 << false << 0u;
    QTest::newRow("background") << "42" << uint(t.text) << 255 << true << uint(t.ansi[2]);
    QTest::newRow("inverse without colours") << "7" << uint(t.background) << 255 << true << uint(t.text);
    QTest::newRow("inverse with colours") << "31;44;7" << uint(t.ansi[4]) << 255 << true << uint(t.ansi[1]);
    QTest::newRow("dim keeps its colour") << "2;32" << uint(t.ansi[2]) << 153 << false << 0u;
}

void TestScreenText::colours()
{
    QFETCH(QString, sgr);
    QFETCH(uint, fg);
    QFETCH(int, alpha);
    QFETCH(bool, hasBackground);
    QFETCH(uint, bg);
    Screen screen;
    screen.lines = {QStringLiteral("x")};
    screen.styled = std::vector<QString> {QChar(27) + u'[' + sgr + u'm' + u'x'};
    QTextDocument doc;
    ScreenText::render(screen, ScreenText::Theme::agentDark(), doc);
    const QTextCharFormat f = formatAt(doc, 0, 0);
    QCOMPARE(f.foreground().color().rgb(), opaque(fg));
    QCOMPARE(f.foreground().color().alpha(), alpha);
    QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush), hasBackground);
    if (hasBackground)
        QCOMPARE(f.background().color().rgb(), opaque(bg));
}

void TestScreenText::boundsOnAPeersScreen()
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
    QTextDocument doc;
    ScreenText::render(screen, ScreenText::Theme::agentDark(), doc);
    QCOMPARE(doc.blockCount(), int(ScreenText::kMaxRows));
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("row %1").arg(rows - ScreenText::kMaxRows));
    QCOMPARE(doc.lastBlock().text(), QString(ScreenText::kMaxColumns, u'x'));
    QCOMPARE(formatAt(doc, 0, 0).foreground().color().rgb(), opaque(ScreenText::Theme::agentDark().ansi[2]));
    // A row cut inside a surrogate pair keeps no half of it.
    Screen wide;
    wide.lines = {QString(ScreenText::kMaxColumns - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80")};
    ScreenText::render(wide, ScreenText::Theme::agentDark(), doc);
    QCOMPARE(doc.toPlainText(), QString(ScreenText::kMaxColumns - 1, u'a'));
}

QTEST_MAIN(TestScreenText)
#include "test_screen_text.moc"
