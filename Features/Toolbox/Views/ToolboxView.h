#pragma once

// One group's toolbox in one place (the main window or a tool window): its boxes side by side
// or stacked as the place's axis says, each a strip over a page that shows the front tab's
// pane, with one-point dividers between them that change the boxes' shares. It decides which
// box carries the full-screen controls and shows the active mark, shows a box's split
// highlight while a dragged tab would open a new box beside or below it, and makes a box the
// active one on every mouse-down inside it. It writes the store only at the end of a divider
// drag and on those mouse-downs.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

namespace quorvel {

class ToolboxContext;
class ToolboxTabs;

namespace ui {
class MouseDownTrackerView;
class ResizeLine;
}

// The highlight over a box's page: the zone that a drop would turn into a new box, with its
// label. It takes no input.
class SplitHighlight : public QWidget {
    Q_OBJECT
public:
    explicit SplitHighlight(QWidget *parent = nullptr);
    // row: a new box to the right; column: a new box below; none: nothing.
    void setAxis(std::optional<BoxAxis> axis);
    std::optional<BoxAxis> axis() const { return m_axis; }
    // The zone in this widget's coordinates while one shows.
    std::optional<QRectF> zone() const;
    QString label() const;
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<BoxAxis> m_axis;
    // What shows while the highlight fades out.
    std::optional<BoxAxis> m_shownAxis;
    qreal m_opacity = 0;
    QVariantAnimation m_fade;
};

// One box: its strip over its page.
class ToolBoxView : public QWidget {
    Q_OBJECT
public:
    ToolBoxView(ToolboxContext *context, QString group, BoxRef ref, QWidget *parent = nullptr);

    const BoxRef &ref() const { return m_ref; }
    void setShape(bool isActive, qreal stripLead, bool carriesFullScreen);
    bool isActiveMarked() const { return m_isActive; }
    ToolboxTabs *strip() const { return m_strip; }
    QWidget *page() const { return m_page; }
    SplitHighlight *highlight() const { return m_highlight; }
    // The pane the page shows, none for an empty page.
    QWidget *pane() const { return m_pane; }
    std::optional<ToolTab> shownTab() const { return m_shownTab; }
    void refresh();

    int stripHeight() const;

    // The box's Tab stops as it reads, where Tab enters it: the strip's, then the page's.
    void threadTabOrder();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void threadTabOrderLater();

    ToolboxContext *m_context;
    QString m_group;
    BoxRef m_ref;
    bool m_isActive = false;
    bool m_threadAsked = false;
    ToolboxTabs *m_strip;
    QWidget *m_page;
    SplitHighlight *m_highlight;
    QPointer<QWidget> m_pane;
    std::optional<ToolTab> m_shownTab;
    bool m_paneAsked = false;
    ui::MouseDownTrackerView *m_tracker;
};

// The handle between two boxes: a line that lights while hovered or dragged, with a hit area
// 4 points wider on each side than the line.
class BoxDivider : public QWidget {
    Q_OBJECT
public:
    BoxDivider(bool acrossRow, QWidget *parent = nullptr);
    void setDragging(bool on);
    bool isHovered() const { return m_hovered; }
    bool isLit() const;
    ui::ResizeLine *line() const { return m_line; }

    static constexpr int grip = 4;

signals:
    // A drag of the handle: moved by that many points along the line's axis since the press,
    // and its end.
    void moved(qreal along);
    void dragEnded();

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refreshLine();

    bool m_acrossRow;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_moving = false;
    std::optional<QPointF> m_pressAt;
    ui::ResizeLine *m_line;
};

class ToolboxView : public QWidget {
    Q_OBJECT
public:
    ToolboxView(ToolboxContext *context, QString group, ToolPlace place, qreal stripLead, QWidget *parent = nullptr);

    const QString &group() const { return m_group; }
    const ToolPlace &place() const { return m_place; }
    void setStripLead(qreal lead);
    std::vector<ToolBoxView *> boxViews() const { return m_boxes; }
    std::vector<BoxDivider *> dividers() const { return m_dividers; }
    // The shares the place is laid out with now (live during a divider drag).
    std::vector<double> shownShares() const;
    std::optional<size_t> draggedDivider() const { return m_draggedDivider; }

    // Divider k moved by `moved` points since its drag began; then its drag ended.
    void moveDivider(size_t k, qreal moved);
    void endDividerDrag();

    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutBoxes();

    ToolboxContext *m_context;
    QString m_group;
    ToolPlace m_place;
    qreal m_stripLead;
    std::vector<ToolBoxView *> m_boxes;
    std::vector<BoxDivider *> m_dividers;
    std::vector<ToolBox> m_shownBoxes;
    bool m_row = true;
    std::optional<std::vector<double>> m_dragShares;
    std::optional<size_t> m_draggedDivider;
    // The place's size as last measured; only a divider drag reads it.
    QSizeF m_room;
};

} // namespace quorvel
