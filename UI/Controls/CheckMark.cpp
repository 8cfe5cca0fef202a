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

void CheckMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF box(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (isChecked()) {
        p.fillPath(shape, Palette::gold.color());
        QPainterPath tick;
        tick.moveTo(box.left() + 4, box.center().y());
        tick.lineTo(box.left() + 7, box.bottom() - 4.5);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        p.setPen(QPen(Palette::nearBlack.color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        // The edge of a control reads at 3:1: the muted ink, not a line colour.
        p.fillPath(shape, Palette::surface.current());
        p.setPen(QPen(Palette::inkMuted.current(), 1.2));
        p.drawPath(shape);
    }
}

} // namespace quorvel::ui
