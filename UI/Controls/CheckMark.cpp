/*
 * Draws a check box square, through a free function that other widgets can call with their own box
 * and edge colour, and a checkable button that centres that square in itself and fades it when
 * disabled.
 */
#include "UI/Controls/CheckMark.h"

#include "UI/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel::ui {

CheckMark::CheckMark(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void paintCheckSquare(QPainter &p, const QRectF &box, bool checked, const QColor &edge)
{
    QPainterPath square;
    // The inset is half the 1.6 pen, so the outline stays inside the box.
    square.addRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 3.5, 3.5);
    if (checked) {
        p.fillPath(square, Palette::gold.color());
        QPainterPath tick;
        // The points hang on the box's edges: a 16 wide box at the origin gives (4, 8), (6.6,
        // 11.8) and (12.4, 4.2).
        tick.moveTo(box.left() + 4, box.center().y());
        tick.lineTo(box.left() + 6.6, box.bottom() - 4.2);
        tick.lineTo(box.right() - 3.6, box.top() + 4.2);
        p.setPen(QPen(Palette::nearBlack.color(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        p.setPen(QPen(edge, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(square);
    }
}

void CheckMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // The edge of a control reads at 3:1: the muted ink, not a line colour.
    paintCheckSquare(p, QRectF(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side)), isChecked(),
                     Palette::inkMuted.current());
}

} // namespace quorvel::ui
