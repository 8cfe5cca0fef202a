/*
 * Lays cells out row by row in equal columns whose number follows from the width. The static
 * functions hold the arithmetic and touch no widget; the layout's own methods measure the cells
 * and feed them. heightForWidth and setGeometry take the same steps, so the height promised for a
 * width is the height then used. Empty items, such as hidden widgets, must be skipped alike in
 * measuring and placing, or cells and row heights would no longer match.
 */
#include "Features/Gallery/Views/SampleGrid.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvel {

SampleGrid::Columns SampleGrid::columns(std::optional<double> width, double narrowest)
{
    narrowest = std::max(0.0, narrowest);
    if (!width || !std::isfinite(*width))
        return {1, std::max(kLargestColumn, narrowest)};
    const double step = std::max(kColumnStep, narrowest + kGap);
    // Adding one gap to the width makes every column cost the same step. With 1000 points, 1024 /
    // 404 gives 2 columns of (1000 - 24) / 2 = 488. A minimum of 500 raises the step to 524, which
    // leaves one.
    const int count = std::max(1, int(std::floor((*width + kGap) / step)));
    const double each = (*width - (count - 1) * kGap) / count;
    // The minimum is applied after the cap, so it wins over both 560 and the offered width.
    return {count, std::max(std::clamp(each, 0.0, kLargestColumn), narrowest)};
}

double SampleGrid::fittedWidth(std::optional<double> width, double narrowest)
{
    const Columns c = columns(width, narrowest);
    return c.count * c.width + (c.count - 1) * kGap;
}

// Heights 100, 150 and 80 in two columns give rows of 150 and 80. The first cell always opens a
// row, so back() has one to read.
std::vector<double> SampleGrid::rowHeights(const std::vector<double> &cellHeights, int columns)
{
    std::vector<double> rows;
    columns = std::max(1, columns);
    for (size_t i = 0; i < cellHeights.size(); ++i) {
        if (i % size_t(columns) == 0)
            rows.push_back(cellHeights[i]);
        else
            rows.back() = std::max(rows.back(), cellHeights[i]);
    }
    return rows;
}

double SampleGrid::height(const std::vector<double> &rowHeights)
{
    // Without this, size() - 1 would wrap round to a huge unsigned number.
    if (rowHeights.empty())
        return 0;
    double sum = 0;
    for (double h : rowHeights)
        sum += h;
    return sum + double(rowHeights.size() - 1) * kGap;
}

SampleGrid::SampleGrid(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns its items, and takeAt returns null once none are left.
SampleGrid::~SampleGrid()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void SampleGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *SampleGrid::itemAt(int index) const
{
    // Null when the index is out of range, which is how Qt's walks over a layout know to stop.
    return m_items.value(index);
}

QLayoutItem *SampleGrid::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int SampleGrid::count() const
{
    return int(m_items.size());
}

std::vector<double> SampleGrid::cellHeights(double columnWidth) const
{
    std::vector<double> heights;
    // Rounded as in setGeometry, so cells are measured at the width they get.
    const int w = int(std::lround(columnWidth));
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        heights.push_back(item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height());
    }
    return heights;
}

double SampleGrid::narrowestColumn() const
{
    int widest = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            widest = std::max(widest, item->minimumSize().width());
    return widest;
}

QSize SampleGrid::sizeHint() const
{
    // The ideal size: one column of the largest width.
    const double narrowest = narrowestColumn();
    const Columns c = columns(std::nullopt, narrowest);
    return QSize(int(std::lround(fittedWidth(std::nullopt, narrowest))),
                 int(std::lround(height(rowHeights(cellHeights(c.width), c.count)))));
}

QSize SampleGrid::minimumSize() const
{
    // One column as wide as the widest sample needs.
    return QSize(int(std::ceil(narrowestColumn())), 0);
}

int SampleGrid::heightForWidth(int width) const
{
    const Columns c = columns(double(width), narrowestColumn());
    return int(std::lround(height(rowHeights(cellHeights(c.width), c.count))));
}

void SampleGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const Columns c = columns(double(rect.width()), narrowestColumn());
    const std::vector<double> rows = rowHeights(cellHeights(c.width), c.count);
    double top = rect.top();
    int i = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int column = i % c.count;
        const size_t row = size_t(i / c.count);
        // A new row starts below the one before: after a row of 150, the next top is 174 further
        // down.
        if (i != 0 && column == 0)
            top += rows[row - 1] + kGap;
        const double left = rect.left() + column * (c.width + kGap);
        const int w = int(std::lround(c.width));
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        // A cell shorter than its row stays at the top of its slot.
        item->setGeometry(QRect(int(std::lround(left)), int(std::lround(top)), w, h));
        // Counts shown cells only, to keep step with the row heights.
        ++i;
    }
}

} // namespace quorvel
