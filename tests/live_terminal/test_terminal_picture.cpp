// What a shell's terminal shows in the whole application after a flood of colourful output,
// against the stand-in's real shell: `cat` of a file whose every few characters change colour,
// with bold, underline and grounds of their own, streams through the window; then each cell of
// the last rows, in the window's picture, is the one its terminal core holds: the cell's
// ground, its character in its colour and face (against the character drawn on its own as text,
// which tells bold from regular and one colour from the next), and its underline.

#include "TerminalWindowTest.h"

#include "Features/Terminal/Model/TerminalTheme.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Lines of text that change colour every character or two: a 256-colour letter, every third
// one followed by a bold, underlined capital on a 24-bit ground, every fifth by a reset and a
// space; 20 of those a line.
QByteArray sgrDenseLines(int lines)
{
    QByteArray s;
    for (int i = 0, line = 0; line < lines;) {
        s += "\x1b[38;5;" + QByteArray::number(i % 256) + "m" + char('a' + i % 26);
        if (i % 3 == 0)
            s += "\x1b[1;4;48;2;" + QByteArray::number(i * 7 % 256) + ";20;30m" + char('A' + i % 26);
        if (i % 5 == 0)
            s += "\x1b[0m ";
        if (++i % 20 == 0) {
            s += "\x1b[0m\r\n";
            ++line;
        }
    }
    return s;
}

// A colour of the core as the view's colours show it.
QColor shown(const TerminalView *view, term::Color c, bool foreground)
{
    const TerminalColors &colors = view->colors();
    switch (c.kind) {
    case term::Color::Default: return foreground ? colors.foreground : colors.background;
    case term::Color::Rgb: return QColor(QRgb(c.value));
    case term::Color::Indexed: break;
    }
    if (c.value < 16)
        return colors.ansi[c.value];
    return QColor(QRgb(TerminalTheme::paletteHex(int(c.value))));
}

// A cell as the character alone draws on its ground: the text in its colour and face, on
// nothing first, then over the ground.
QImage drawnAlone(const TerminalView *view, const QString &text, const QColor &ink, const QColor &ground, bool bold)
{
    QFont font = view->terminalFont();
    font.setBold(bold);
    const QSize cell = view->cellSize();
    QImage glyph(cell.width() + 2, cell.height(), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPointF(0, QFontMetricsF(view->terminalFont()).ascent()), text);
    }
    QImage out(cell, QImage::Format_RGB32);
    out.fill(ground);
    QPainter(&out).drawImage(0, 0, glyph);
    return out;
}

struct Compared {
    int differing = 0; // pixels far from the character drawn alone, outside the lines below
    int lineRows = 0;  // rows of pixels all in the ink, where the character alone has none
};

Compared compare(const QImage &shot, QWidget *whole, TerminalView *view, int x, int y, const QImage &alone, const QColor &ink)
{
    Compared c;
    const QRect cell = terminalCells(view, y, x);
    const QPoint at = pictured(shot, whole, view, cell.topLeft());
    for (int row = 0; row < cell.height(); ++row) {
        int inked = 0, aloneInked = 0, far = 0;
        for (int col = 0; col < cell.width(); ++col) {
            const QColor px = shot.pixelColor(at + QPoint(col, row));
            const QColor ref = alone.pixelColor(col, row);
            inked += colourDistance(px, ink) < 40;
            aloneInked += colourDistance(ref, ink) < 40;
            far += colourDistance(px, ref) > 30;
        }
        if (inked == cell.width() && aloneInked < cell.width())
            ++c.lineRows;
        else
            c.differing += far;
    }
    return c;
}

} // namespace

class TestTerminalPicture : public TerminalWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { freshFolder(); }
    void cleanup() { closeWindow(); }

    void colourfulOutputShowsWhatTheCoreHolds()
    {
        QPointer<TerminalView> view = startInShellTerminal();
        QVERIFY(view);

        // Three thousand lines, about 300 KB, in whatever pieces the shell and the service cut.
        const QString file = m_dir->filePath(QStringLiteral("colours.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(sgrDenseLines(3000) + "colours-end\r\n");
        }
        typeLine(QStringLiteral("clear; cat ") + file);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("colours-end\n")) && view->cursorPosition().x() > 0,
                                 30000);
        QTest::qWait(300); // the prompt's frame painted

        // The rows of colours above the end's line.
        const int end = terminalFind(view, QStringLiteral("colours-end")).y();
        QVERIFY(end >= 4);
        const QImage shot = picture(window());
        int glyphs = 0, bold = 0, underlined = 0, faint = 0;
        for (int y = end - 4; y < end; ++y) {
            const term::Row row = view->lockedCore()->row(y);
            QVERIFY(view->rowText(y, true).size() > 20);
            for (int x = 0; x < view->columns(); ++x) {
                const term::Cell &c = row.cells[size_t(x)];
                const QString where = QStringLiteral("cell %1,%2 '%3'").arg(x).arg(y).arg(QChar(char16_t(c.cp ? c.cp : ' ')));
                const QColor ground = shown(view, c.style.bg, false);
                const QColor ink = shown(view, c.style.fg, true);
                QVERIFY2(colourDistance(cellGround(shot, window(), view, terminalCells(view, y, x)), ground) < 8, qPrintable(where));
                // A letter too near its ground to tell its pixels from it is judged by its ground.
                if (colourDistance(ink, ground) < 150) {
                    ++faint;
                    continue;
                }
                const QString text = c.cp ? QString::fromStdString(row.cellText(x)) : QString();
                const bool isBold = c.style.attrs & term::Bold;
                const Compared drawn = compare(shot, window(), view, x, y, drawnAlone(view, text, ink, ground, isBold), ink);
                const int cellPixels = view->cellSize().width() * view->cellSize().height();
                QVERIFY2(drawn.differing <= cellPixels / 50,
                         qPrintable(where + QStringLiteral(": %1 pixels unlike the character alone").arg(drawn.differing)));
                const bool underline = c.style.underline != term::Underline::None;
                QVERIFY2((drawn.lineRows > 0) == underline, qPrintable(where + QStringLiteral(": %1 lines").arg(drawn.lineRows)));
                if (text.isEmpty() || text == QStringLiteral(" "))
                    continue;
                ++glyphs;
                underlined += underline;
                if (isBold) {
                    ++bold;
                    // The comparison tells the faces apart.
                    const Compared regular = compare(shot, window(), view, x, y, drawnAlone(view, text, ink, ground, false), ink);
                    QVERIFY2(regular.differing > cellPixels / 50, qPrintable(where + QStringLiteral(" drawn bold")));
                }
            }
        }
        // The rows held what the stream has: many letters, a third of them bold and underlined.
        qInfo("%d letters, %d bold, %d underlined, %d near their ground", glyphs, bold, underlined, faint);
        QVERIFY(glyphs > 60);
        QVERIFY(bold > 15);
        QCOMPARE(underlined, bold);
    }
};

QTEST_MAIN(TestTerminalPicture)
#include "test_terminal_picture.moc"
