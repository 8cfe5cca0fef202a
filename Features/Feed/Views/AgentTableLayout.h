#pragma once

// The layout of one markdown table: the header cells, one divider, then the body cells row by
// row. Each column is as wide as its widest cell; when the table does not fit the width on
// offer, the wide columns give way (fitColumnWidths) and their cells wrap onto more lines.
// Cells are top-aligned in their row; the divider is a row of its own and spans the width.

#include "Features/Session/Model/AgentText.h"

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QPushButton;

namespace quorvel {

// A column's alignment as a horizontal alignment of the view system; shared by both tables of
// agent text.
Qt::AlignmentFlag horizontal(AgentText::Table::Align align);
QList<Qt::AlignmentFlag> horizontal(const QList<AgentText::Table::Align> &aligns);

class AgentTableLayout : public QLayout {
public:
    // One alignment per column (left, centre or right); their number is the column count.
    AgentTableLayout(QList<Qt::AlignmentFlag> aligns, QSizeF spacing, QWidget *parent = nullptr);
    ~AgentTableLayout() override;

    const QList<Qt::AlignmentFlag> &aligns() const { return m_aligns; }
    QSizeF tableSpacing() const { return m_spacing; }

    // The table's size for a proposed width; none (or an infinite one) means the natural
    // widths.
    QSizeF sizeThatFits(std::optional<qreal> proposedWidth) const;
    // Column widths and row heights (header, divider, body rows) for a width.
    QList<qreal> columnWidths(std::optional<qreal> width) const;
    QList<qreal> rowHeights(const QList<qreal> &widths) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    // What one width gives, kept until the layout is invalidated: Qt asks for the same
    // height-for-width many times in one layout pass, and each answer measures every cell.
    struct Fit {
        QList<qreal> widths;
        QList<qreal> heights;
        QList<QSizeF> cells; // each cell's measured size, by item index
        QSizeF size;
    };
    const Fit &fit(std::optional<qreal> width) const;
    QList<qreal> rowHeights(const QList<qreal> &widths, QList<QSizeF> *cellSizes) const;
    int cellIndex(int row, int column) const;

    int columns() const { return int(m_aligns.size()); }
    int rowPositions() const;
    QLayoutItem *cell(int row, int column) const;
    QSizeF naturalSize(QLayoutItem *item) const;
    QSizeF measured(QLayoutItem *item, qreal width) const;

    QList<Qt::AlignmentFlag> m_aligns;
    QSizeF m_spacing;
    QList<QLayoutItem *> m_items;
    mutable std::map<std::optional<qreal>, Fit> m_fits; // by width; none for the natural widths
    mutable std::optional<QList<qreal>> m_natural;      // each column's widest cell
};

// A markdown table whose body rows are laid out a page at a time: a table of any length costs
// one page of cells when it is shown, and a control under it adds the next page on demand. A
// table within one page shows no control.
class AgentTableView : public QWidget {
    Q_OBJECT
public:
    // Makes the view of one cell; `heading` for the header row.
    using CellFactory = std::function<QWidget *(const AttributedText &cell, bool heading, QWidget *parent)>;
    static constexpr int rowPage = 100;

    AgentTableView(AgentText::Table table, CellFactory cell, QWidget *parent = nullptr);

    const AgentText::Table &table() const { return m_table; }
    int shownRows() const { return m_shown; }
    // The control that shows more rows; null when every row is shown.
    QPushButton *moreButton() const { return m_more; }
    void showMoreRows();

    // "Show 100 more rows", or "Show the last 35 rows" when less than a page is left.
    static QString moreRowsText(qsizetype remaining);

private:
    AgentText::Table m_table;
    CellFactory m_cell;
    QWidget *m_cells;
    AgentTableLayout *m_layout;
    QPushButton *m_more = nullptr;
    int m_shown = 0;
};

} // namespace quorvel
