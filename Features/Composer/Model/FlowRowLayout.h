#pragma once

// Places items left to right and wraps them into further rows, 8 points apart both ways.
// Each item keeps its own size; one wider than the row gets a row of its own.

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace quorvel::FlowRowLayout {

inline constexpr double kSpacing = 8;

struct Row {
    std::vector<int> indices;
    double width = 0;
    double height = 0;
};

// `maxWidth` none: one row, never wrapped.
std::vector<Row> pack(const std::vector<QSizeF> &sizes, std::optional<double> maxWidth);
// The widest row by the sum of the rows' heights and the gaps between them.
QSizeF size(const std::vector<QSizeF> &sizes, std::optional<double> maxWidth);
// The top-left corner of each item inside bounds of the given width, starting at 0,0.
std::vector<QPointF> positions(const std::vector<QSizeF> &sizes, double width);

} // namespace quorvel::FlowRowLayout
