/*
 * Wraps items greedily into rows. The packing step alone decides where rows break, and both the
 * total size and the corner positions are computed from it, so they agree only when given the same
 * sizes and width.
 */
#include "Features/Composer/Model/FlowRowLayout.h"

#include <algorithm>

namespace quorvel::FlowRowLayout {

std::vector<Row> pack(const std::vector<QSizeF> &sizes, std::optional<double> maxWidth)
{
    std::vector<Row> rows(1);
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF s = sizes[size_t(i)];
        // The empty check keeps an item wider than the row in a fresh row instead of opening
        // another. With a width of 100, items 50, 40 and 30 wide give 50+8+40=98, which fits, then
        // 98+8+30=136, which wraps.
        if (maxWidth && !rows.back().indices.empty() && rows.back().width + kSpacing + s.width() > *maxWidth)
            rows.emplace_back();
        Row &row = rows.back();
        row.width += s.width() + (row.indices.empty() ? 0 : kSpacing);
        row.height = std::max(row.height, s.height());
        row.indices.push_back(i);
    }
    return rows;
}

QSizeF size(const std::vector<QSizeF> &sizes, std::optional<double> maxWidth)
{
    if (sizes.empty())
        return {0, 0};
    const std::vector<Row> rows = pack(sizes, maxWidth);
    double width = 0, height = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        width = std::max(width, rows[r].width);
        height += rows[r].height + (r == 0 ? 0 : kSpacing);
    }
    return {width, height};
}

std::vector<QPointF> positions(const std::vector<QSizeF> &sizes, double width)
{
    std::vector<QPointF> out(sizes.size());
    double top = 0;
    for (const Row &row : pack(sizes, width)) {
        double left = 0;
        for (int i : row.indices) {
            // Items of one row share its top edge; shorter ones are not centred.
            out[size_t(i)] = QPointF(left, top);
            left += sizes[size_t(i)].width() + kSpacing;
        }
        top += row.height + kSpacing;
    }
    return out;
}

} // namespace quorvel::FlowRowLayout
