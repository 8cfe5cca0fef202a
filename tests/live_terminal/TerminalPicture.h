#pragma once

// What a terminal shows: its rows' text, and in a picture of it, the ground a cell is filled
// with and the ink of the glyphs drawn in a run of cells.

#include "Features/Terminal/Views/TerminalView.h"
#include "tests/support/PictureProbe.h"

#include <QImage>
#include <QRect>
#include <QStringList>

namespace quorvel::test {

// Cells `column`..`column + count - 1` of visible row `row`, in the view's coordinates.
inline QRect terminalCells(TerminalView *view, int row, int column, int count = 1)
{
    const QSize cell = view->cellSize();
    return QRect(column * cell.width(), row * cell.height(), count * cell.width(), cell.height());
}

// The visible rows' text, trimmed on the right, one line a row.
inline QString screenText(const TerminalView *view)
{
    QStringList rows;
    for (int y = 0; y < view->rowCount(); ++y)
        rows << view->rowText(y, true);
    return rows.join(QLatin1Char('\n'));
}

// The first visible row whose text holds `text`, and the cell it starts at; -1 where none does.
inline QPoint terminalFind(TerminalView *view, const QString &text)
{
    for (int y = 0; y < view->rowCount(); ++y) {
        const int x = int(view->rowText(y).indexOf(text));
        if (x >= 0)
            return QPoint(x, y);
    }
    return QPoint(-1, -1);
}

// How many pixels of the cells stand far out from `ground`: a drawn glyph gives tens of them,
// a blank cell or a glyph drawn in the ground's own colour none.
inline int glyphPixels(const QImage &shot, QWidget *whole, TerminalView *view, const QRect &cells, const QColor &ground)
{
    int far = 0;
    const QPoint topLeft = pictured(shot, whole, view, cells.topLeft());
    const QRect shown = QRect(topLeft, (QSizeF(cells.size()) * shot.devicePixelRatio()).toSize()).intersected(shot.rect());
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            if (colourDistance(shot.pixelColor(x, y), ground) > 150)
                ++far;
    return far;
}

// The colour most of the cells are filled with.
inline QColor cellGround(const QImage &shot, QWidget *whole, TerminalView *view, const QRect &cells)
{
    return detail::area(shot, whole, view, cells).ground;
}

} // namespace quorvel::test
