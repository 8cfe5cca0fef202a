#pragma once

// The diff of one file: a spinner while it is awaited, a note when there is nothing to draw,
// else every line as a row (number, sign, text) coloured by kind. One scroll area paints only
// the rows in view, so a diff of any length costs the same per page and builds no widget per
// line. Hovering a changed or context row offers "Ask about this"; the rows' text can be
// selected with the pointer and copied.

#include "Protocol/ChangesRecords.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel::ui {
class MiniSpinner;
}

namespace quorvel::views {

class DiffLinesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DiffLinesView(QWidget *parent = nullptr);

    void setDiff(const std::optional<FileDiff> &diff);
    const std::optional<FileDiff> &diff() const { return m_diff; }

    // The note shown instead of lines, or empty while lines (or the spinner) show.
    QString note() const;
    bool showsSpinner() const;
    // What a row shows in its number column and sign column.
    static QString numberText(const DiffLine &line);
    static QString signText(const DiffLine &line);

    int rowHeight() const { return m_rowHeight; }

signals:
    // The Ask button of a line was clicked.
    void asked(const DiffLine &line);

public:
    // The row under a point of the viewport, or none.
    std::optional<int> rowAt(const QPoint &viewportPoint) const;
    std::optional<int> hoveredRow() const { return m_hovered; }
    // The hovered row's button in viewport coordinates; none on a hunk row or without hover.
    std::optional<QRect> askButtonRect() const;
    // The left edge of a row's text in viewport coordinates.
    int textLeft() const;
    QString selectedText() const;
    void selectAll();

    static inline const QString askLabel = QStringLiteral("Ask about this");

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    struct Spot {
        int row = 0;
        int column = 0;
        auto operator<=>(const Spot &) const = default;
    };
    bool showsLines() const;
    void measure();
    void updateScrollBars();
    void setHovered(std::optional<int> row);
    Spot spotAt(const QPoint &viewportPoint) const;
    const QString &shownText(int row) const;
    int buttonWidth() const;

    std::optional<FileDiff> m_diff;
    std::vector<QString> m_texts; // each row's text as drawn (cut to a display limit)
    std::vector<qreal> m_widths;
    qreal m_widest = 0;
    int m_rowHeight = 16;
    std::optional<int> m_hovered;
    std::optional<Spot> m_anchor;
    std::optional<Spot> m_cursor;
    bool m_selecting = false;
    ui::MiniSpinner *m_spinner = nullptr;
};

} // namespace quorvel::views
