#pragma once

// The one conversion between Qt's global coordinates (origin at the top left of the virtual
// desktop, y down) and the stored form of tool-window frames and drop points (origin at the
// bottom left of the primary screen, y up). A stored frame is [min x, min y, width, height]
// of the whole window, title bar included.

#include <QPointF>
#include <QRect>

#include <optional>
#include <vector>

namespace quorvel::screenFrames {

QPointF toStored(const QPointF &global);
QPointF fromStored(const QPointF &stored);
std::vector<double> toStored(const QRect &frame);
// None unless there are exactly four numbers.
std::optional<QRect> fromStored(const std::vector<double> &frame);

} // namespace quorvel::screenFrames
