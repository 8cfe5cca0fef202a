#include "UI/Controls/SegmentWell.h"

#include "UI/Palette.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace quorvel::ui {

QPainterPath segmentCapsule(const QRectF &r)
{
    const qreal radius = std::min(r.width(), r.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void paintSegmentWell(QPainter &p, const QRectF &r)
{
    p.fillPath(segmentCapsule(r), QColor(Palette::sunken));
    // Qt clips at the control's bounds, so the edge sits just inside it rather than across it,
    // where half of it would be cut away.
    p.setPen(QPen(QColor(Palette::well), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(segmentCapsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
}

int segmentArrowStep(const QKeyEvent *event, Qt::LayoutDirection direction)
{
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return 0;
    const bool mirrored = direction == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Up: return -1;
    case Qt::Key_Down: return 1;
    case Qt::Key_Left: return mirrored ? 1 : -1;
    case Qt::Key_Right: return mirrored ? -1 : 1;
    default: return 0;
    }
}

} // namespace quorvel::ui
