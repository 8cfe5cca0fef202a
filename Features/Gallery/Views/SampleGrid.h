#pragma once

// The grid a gallery section lays its samples out in: as many columns of 380 to 560 points as
// the width holds (one column of at most 560 when no width is offered), 24 points between
// columns and rows, each row as tall as its tallest cell. A column is never narrower than the
// widest sample's own minimum: the grid wraps to fewer columns for it, and one column that
// still does not fit makes the grid that wide, for the page to scroll sideways.

#include <QLayout>
#include <QList>

#include <optional>
#include <vector>

namespace quorvel {

class SampleGrid : public QLayout {
    Q_OBJECT
public:
    static constexpr double kGap = 24;
    static constexpr double kColumnStep = 404;
    static constexpr double kLargestColumn = 560;

    struct Columns {
        int count = 1;
        double width = kLargestColumn;
        bool operator==(const Columns &) const = default;
    };
    // No width, or one that is not finite: one column of 560 points. `narrowest`, the widest
    // cell's minimum width, is the least a column is given.
    static Columns columns(std::optional<double> width, double narrowest = 0);
    // The grid's own width for an offered one (one column never grows past 560 nor shrinks
    // under `narrowest`).
    static double fittedWidth(std::optional<double> width, double narrowest = 0);
    // Cell i is in row i / columns; each row is as tall as its tallest cell.
    static std::vector<double> rowHeights(const std::vector<double> &cellHeights, int columns);
    // Rows and the gaps between them; 0 for no rows.
    static double height(const std::vector<double> &rowHeights);

    explicit SampleGrid(QWidget *parent = nullptr);
    ~SampleGrid() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;

private:
    std::vector<double> cellHeights(double columnWidth) const;
    // The widest minimum width among the cells shown.
    double narrowestColumn() const;
    QList<QLayoutItem *> m_items;
};

} // namespace quorvel
