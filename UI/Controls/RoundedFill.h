#pragma once

// Rounded cards and row highlights, painted the one way the views share.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace quorvel::ui {

// Fills the widget's rectangle with rounded corners; with a line, it is drawn 1 point wide
// inside the edge, and the fill follows the same inset shape so the two meet exactly.
inline void paintRounded(QWidget *widget, qreal radius, const QColor &fill, std::optional<QColor> line = std::nullopt)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF area = line ? QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(widget->rect());
    shape.addRoundedRect(area, radius, radius);
    p.fillPath(shape, fill);
    if (line) {
        p.setPen(QPen(*line, 1));
        p.drawPath(shape);
    }
}

} // namespace quorvel::ui
