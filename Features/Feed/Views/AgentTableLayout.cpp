/*
 * Lays a markdown table out as a grid over one flat list of items and shows its body in pages of
 * 100 rows. AgentTableView makes the cells through the factory it is given and adds them in a
 * fixed order: header, divider, then the body row by row. AgentTableLayout finds cells by counting
 * in that order, so each row has to bring exactly one cell per column. Measuring runs from natural
 * column widths through fitted widths to row heights, and fit() keeps the result per width, so
 * heightForWidth() and setGeometry() work from the same numbers until invalidate() drops them.
 */
#include "Features/Feed/Views/AgentTableLayout.h"

#include "UI/Controls/ColumnFitting.h"
#include "UI/Selection/SelectableText.h"

#include "UI/Palette.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace quorvel {

Qt::AlignmentFlag horizontal(AgentText::Table::Align align)
{
    switch (align) {
    case AgentText::Table::Align::leading: return Qt::AlignLeft;
    case AgentText::Table::Align::center: return Qt::AlignHCenter;
    case AgentText::Table::Align::trailing: return Qt::AlignRight;
    }
    // Reached only for a value outside the three enumerators; such a column is set to the left.
    return Qt::AlignLeft;
}

QList<Qt::AlignmentFlag> horizontal(const QList<AgentText::Table::Align> &aligns)
{
    QList<Qt::AlignmentFlag> out;
    for (auto a : aligns)
        out.append(horizontal(a));
    return out;
}

AgentTableLayout::AgentTableLayout(QList<Qt::AlignmentFlag> aligns, QSizeF spacing, QWidget *parent)
    : QLayout(parent), m_aligns(std::move(aligns)), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
    // Without this QLayout would impose its own minimum size on the parent widget, which has to
    // stay free to become narrower than the table.
    setSizeConstraint(QLayout::SetNoConstraint);
}

// The layout owns its QLayoutItems, as QLayout expects of a subclass; the cell widgets belong to
// their parent widget and are not deleted here.
AgentTableLayout::~AgentTableLayout()
{
    qDeleteAll(m_items);
}

void AgentTableLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AgentTableLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Hands the item over to the caller, who then has to delete it. Later items move down by one, so
// taking a single cell shifts every cell after it to another place in the grid.
QLayoutItem *AgentTableLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Counts the rows from the number of items. With 3 columns and 2 body rows there are 3 + 1 + 6 =
// 10 items, so r is 9 / 3 = 3 and the positions are 0 to 3. The division rounds down, so a body
// row that is still being filled is not counted.
int AgentTableLayout::rowPositions() const
{
    const int n = columns();
    if (n == 0)
        return 0;
    // Positions 0 (header), 1 (divider), then one per body row: 0 to R.
    const int r = (int(m_items.size()) - 1) / n;
    return r + 1;
}

// The divider takes the single index after the header. With 3 columns the header is 0 to 2, the
// divider 3 and the first body row starts at 4, so row 3, column 1 is 4 + 3 + 1 = 8. Row 1 must
// not be passed: the formula would give the index of a header cell.
int AgentTableLayout::cellIndex(int row, int column) const
{
    return row == 0 ? column : columns() + 1 + (row - 2) * columns() + column;
}

QLayoutItem *AgentTableLayout::cell(int row, int column) const
{
    return itemAt(cellIndex(row, column));
}

QSizeF AgentTableLayout::naturalSize(QLayoutItem *item) const
{
    if (auto *piece = qobject_cast<ui::SelectablePieceView *>(item->widget()))
        return piece->size(ui::SelectablePieceView::unlimited);
    return item->sizeHint();
}

// The size of a cell once its column has the given width. The width is capped at the column's, but
// may be smaller, which leaves setGeometry() room to align the cell.
QSizeF AgentTableLayout::measured(QLayoutItem *item, qreal width) const
{
    if (auto *piece = qobject_cast<ui::SelectablePieceView *>(item->widget())) {
        const QSizeF s = piece->size(width);
        return {std::min(s.width(), width), s.height()};
    }
    const QSize hint = item->sizeHint();
    const int w = int(std::floor(std::min<qreal>(hint.width(), width)));
    // heightForWidth() takes whole pixels; rounding down measures the wrapping at no more than the
    // width the column really has.
    const int h = item->hasHeightForWidth() ? item->heightForWidth(int(std::floor(width))) : hint.height();
    return {qreal(w), qreal(h)};
}

QList<qreal> AgentTableLayout::columnWidths(std::optional<qreal> width) const
{
    const int n = columns();
    if (n == 0)
        return {};
    if (!m_natural) {
        QList<qreal> natural(n, 0);
        const int rows = rowPositions();
        for (int r = 0; r < rows; ++r) {
            // The divider has no cells of its own and must not influence the column widths.
            if (r == 1)
                continue;
            for (int c = 0; c < n; ++c)
                if (QLayoutItem *item = cell(r, c))
                    natural[c] = std::max(natural[c], naturalSize(item).width());
        }
        m_natural = std::move(natural);
    }
    const QList<qreal> &natural = *m_natural;
    if (!width || !std::isfinite(*width))
        return natural;
    // The gaps are taken off first, since only the rest can be shared among columns: 300 wide with
    // 3 columns and a spacing of 12 leaves 276.
    return ui::fitColumnWidths(natural, *width - m_spacing.width() * (n - 1));
}

QList<qreal> AgentTableLayout::rowHeights(const QList<qreal> &widths) const
{
    return rowHeights(widths, nullptr);
}

QList<qreal> AgentTableLayout::rowHeights(const QList<qreal> &widths, QList<QSizeF> *cellSizes) const
{
    const int n = columns();
    QList<qreal> heights;
    if (n == 0)
        return heights;
    // Sized and indexed like m_items, so that setGeometry() can look a cell up by cellIndex(); the
    // divider's slot stays unset.
    if (cellSizes)
        *cellSizes = QList<QSizeF>(m_items.size());
    const int rows = rowPositions();
    for (int r = 0; r < rows; ++r) {
        qreal h = 0;
        if (r == 1) {
            if (QLayoutItem *divider = itemAt(n))
                h = divider->sizeHint().height();
        } else {
            for (int c = 0; c < n; ++c)
                if (QLayoutItem *item = cell(r, c)) {
                    const QSizeF size = measured(item, widths.value(c));
                    if (cellSizes)
                        (*cellSizes)[cellIndex(r, c)] = size;
                    h = std::max(h, size.height());
                }
        }
        heights.append(h);
    }
    return heights;
}

const AgentTableLayout::Fit &AgentTableLayout::fit(std::optional<qreal> proposedWidth) const
{
    const bool natural = !proposedWidth || !std::isfinite(*proposedWidth);
    // No width, an infinite one and NaN share one entry. This also keeps NaN out of the map, whose
    // ordering it would break.
    const std::optional<qreal> key = natural ? std::nullopt : proposedWidth;
    if (auto found = m_fits.find(key); found != m_fits.end())
        return found->second;
    Fit fit;
    fit.widths = columnWidths(key);
    fit.heights = rowHeights(fit.widths, &fit.cells);
    qreal w = 0;
    for (qreal x : fit.widths)
        w += x;
    // Gaps lie only between columns: widths of 40 and 60 with a spacing of 12 give 112. The rows
    // below are summed the same way, the divider counting as a row with a gap on both sides.
    if (!fit.widths.isEmpty())
        w += m_spacing.width() * (fit.widths.size() - 1);
    qreal h = 0;
    for (qreal y : fit.heights)
        h += y;
    if (!fit.heights.isEmpty())
        h += m_spacing.height() * (fit.heights.size() - 1);
    fit.size = {w, h};
    // A window being resized asks for many widths; only the latest few are worth keeping.
    if (m_fits.size() >= 8)
        m_fits.clear();
    // The reference holds only until the cache is next cleared, by invalidate() or by a new width
    // arriving when eight are kept.
    return m_fits.emplace(key, std::move(fit)).first->second;
}

// Natural widths go as well as the fits, because a changed cell can alter its column's widest
// entry.
void AgentTableLayout::invalidate()
{
    m_fits.clear();
    m_natural.reset();
    QLayout::invalidate();
}

QSizeF AgentTableLayout::sizeThatFits(std::optional<qreal> proposedWidth) const
{
    return fit(proposedWidth).size;
}

QSize AgentTableLayout::sizeHint() const
{
    const QSizeF s = sizeThatFits(std::nullopt);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSize AgentTableLayout::minimumSize() const
{
    // Wide columns can shrink a long way; the height follows heightForWidth.
    return {0, 0};
}

int AgentTableLayout::heightForWidth(int width) const
{
    // Rounded up, so that a fraction of a pixel does not cut off the last row.
    return int(std::ceil(sizeThatFits(qreal(width)).height()));
}

namespace {

// Widgets get exactly the frame the table gives them, whatever their size policy says.
void place(QLayoutItem *item, const QRect &frame)
{
    if (QWidget *w = item->widget())
        w->setGeometry(frame);
    else
        item->setGeometry(frame);
}

} // namespace

void AgentTableLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int n = columns();
    if (n == 0)
        return;
    const Fit &laid = fit(qreal(rect.width()));
    // Copies, not references: if placing a cell leads to invalidate(), or to a request for another
    // width, m_fits may be cleared and laid with it.
    const QList<qreal> widths = laid.widths;
    const QList<qreal> heights = laid.heights;
    const QList<QSizeF> sizes = laid.cells;
    // The position is summed in fractions and rounded only for each frame, so rounding errors do
    // not add up down a long table.
    qreal y = rect.top();
    for (int r = 0; r < heights.size(); ++r) {
        if (r == 1) {
            if (QLayoutItem *divider = itemAt(n))
                place(divider, QRect(QPoint(rect.left(), int(std::round(y))),
                                     QSize(rect.width(), int(std::ceil(heights[r])))));
        } else {
            qreal x = rect.left();
            for (int c = 0; c < n; ++c) {
                if (QLayoutItem *item = cell(r, c)) {
                    const QSizeF s = sizes.value(cellIndex(r, c));
                    // In a column 80 wide, a cell 50 wide moves by 30 when right-aligned and by 15
                    // when centred.
                    qreal offset = 0;
                    if (m_aligns[c] == Qt::AlignRight)
                        offset = widths[c] - s.width();
                    else if (m_aligns[c] == Qt::AlignHCenter)
                        offset = (widths[c] - s.width()) * 0.5;
                    // A narrower cell is moved within its column, not stretched: text draws
                    // from its own left edge.
                    place(item, QRect(QPoint(int(std::round(x + offset)), int(std::round(y))),
                                      QSize(int(std::ceil(s.width())), int(std::ceil(s.height())))));
                }
                x += widths[c] + m_spacing.width();
            }
        }
        y += heights[r] + m_spacing.height();
    }
}

// ---- the paged view -------------------------------------------------------------------

namespace {

// The line under the header. Its hint supplies the height of row position 1; the width comes from
// setGeometry(), which stretches it across the table. The colour is looked up at each paint.
class Divider : public QWidget {
public:
    Divider() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ui::Palette::lineStrong.current()); }
};

// The height is not negotiable but depends on the width, so enclosing layouts have to ask
// heightForWidth().
QSizePolicy tablePolicy()
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    return policy;
}

} // namespace

// The initialisers rely on the members' declaration order: m_table is filled before its aligns are
// read, and m_cells exists before the layout is installed on it.
AgentTableView::AgentTableView(AgentText::Table table, CellFactory cell, QWidget *parent)
    : QWidget(parent), m_table(std::move(table)), m_cell(std::move(cell)), m_cells(new QWidget(this)),
      m_layout(new AgentTableLayout(horizontal(m_table.aligns), QSizeF(12, 6), m_cells))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_cells);
    for (const auto &c : m_table.header)
        m_layout->addWidget(m_cell(c, true, m_cells));
    m_layout->addWidget(new Divider);
    m_cells->setSizePolicy(tablePolicy());
    setSizePolicy(tablePolicy());
    // Created only when there is more than one page, so showMoreRows() has to test m_more for
    // null.
    if (m_table.rows.size() > rowPage) {
        m_more = new QPushButton(this);
        m_more->setFlat(true);
        m_more->setCursor(Qt::PointingHandCursor);
        connect(m_more, &QPushButton::clicked, this, &AgentTableView::showMoreRows);
        column->addWidget(m_more, 0, Qt::AlignLeft);
    }
    showMoreRows();
}

// Adds the next page and updates the button. With 235 rows the constructor's call shows 100 and
// offers 100 more, the next press shows 200 and offers the last 35, and the one after that hides
// the button. Once all rows are shown, a further call adds nothing.
void AgentTableView::showMoreRows()
{
    const int total = int(m_table.rows.size());
    const int until = std::min(total, m_shown + rowPage);
    for (; m_shown < until; ++m_shown)
        for (const auto &c : m_table.rows.at(m_shown))
            m_layout->addWidget(m_cell(c, false, m_cells));
    if (m_more) {
        m_more->setVisible(m_shown < total);
        m_more->setText(moreRowsText(total - m_shown));
    }
    updateGeometry();
}

QString AgentTableView::moreRowsText(qsizetype remaining)
{
    // Exactly one page left counts as the last rows, so 100 remaining gives "Show the last 100
    // rows".
    if (remaining > rowPage)
        return QStringLiteral("Show %1 more rows").arg(rowPage);
    return remaining == 1 ? QStringLiteral("Show the last row") : QStringLiteral("Show the last %1 rows").arg(remaining);
}

} // namespace quorvel
