#pragma once

// What the segmented switch and the settings tab strip share: the capsule a segment is drawn
// and hit in, the sunken well the segments sit in, and the neighbour an arrow key asks for.

#include <QPainterPath>
#include <QRectF>

class QKeyEvent;
class QPainter;

namespace quorvel::ui {

QPainterPath segmentCapsule(const QRectF &r);
// The well's fill and its one-point edge, drawn inside `r`.
void paintSegmentWell(QPainter &p, const QRectF &r);
// -1 or 1 for an unmodified arrow key (Left and Right mirrored right to left), else 0.
int segmentArrowStep(const QKeyEvent *event, Qt::LayoutDirection direction);

} // namespace quorvel::ui
