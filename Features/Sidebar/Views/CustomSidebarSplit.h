#pragma once

// The main window's split between the sidebar and everything right of it: the sidebar, a
// one-point edge the person drags to set the sidebar's width (kept as a setting), and the
// detail. A hidden sidebar slides out to the left and the detail takes the whole width.

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace quorvel {

class SidebarEdge;

// Where the three children go inside given bounds.
struct CustomSidebarLayout {
    static constexpr qreal minimum = 300;
    static constexpr qreal maximum = 840;
    static constexpr qreal detailRoom = 360;

    qreal preferred = 600;
    bool isHidden = false;
    qreal reserve = 0;

    // The largest sidebar width for a room: max(300, min(840, room - 360 - 1 - reserve)),
    // where `reserve` is what the detail shows beside its panes (an open toolbox).
    static qreal largest(qreal room, qreal reserve = 0);
    // 300 or less becomes 300; then no more than largest(room, reserve).
    static qreal clamp(qreal width, qreal room, qreal reserve = 0);
    // The frames of the children in order. Not exactly three: the first fills the bounds and
    // nothing else is placed. `hiddenShift` runs from 0 (shown) to 1 (hidden) while sliding.
    std::vector<QRectF> place(const QRectF &bounds, int children, qreal edgeWidth = 1, qreal hiddenShift = -1) const;
};

class CustomSidebarSplit : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal defaultWidth = 600; // as the stored width's default

    CustomSidebarSplit(QWidget *sidebar, QWidget *detail, QWidget *parent = nullptr);

    QWidget *sidebar() const { return m_sidebar; }
    QWidget *detail() const { return m_detail; }
    SidebarEdge *edge() const { return m_edge; }

    bool isSidebarHidden() const { return m_hidden; }
    // Animated with the shared spring (response 0.25, damping 0.85).
    void setSidebarHidden(bool hidden, bool animated = true);

    // The setting; a value that is not a number reads as the default.
    qreal storedWidth() const;
    std::optional<qreal> dragWidth() const { return m_dragWidth; }
    // The split's own width as last measured; it causes no redraw.
    qreal roomWidth() const { return m_room; }

    // The width the detail needs beside the room for its panes, such as an open toolbox:
    // the sidebar gives it up first, down to its own minimum.
    void setDetailReserve(qreal reserve);
    qreal detailReserve() const { return m_reserve; }

    // The edge's drag, by its horizontal translation since the press.
    void dragChanged(qreal translation);
    void dragEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *m_sidebar;
    QWidget *m_detail;
    SidebarEdge *m_edge;
    bool m_hidden = false;
    qreal m_shift = 0;
    QVariantAnimation *m_slide = nullptr;
    qreal m_room = 0;
    qreal m_reserve = 0;
    std::optional<qreal> m_dragWidth;
    std::optional<qreal> m_dragStart;
};

// The draggable edge: a one-point line whose hit area reaches 4 points to each side.
class SidebarEdge : public QWidget {
    Q_OBJECT
public:
    static constexpr int reach = 4;
    explicit SidebarEdge(CustomSidebarSplit *split);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    CustomSidebarSplit *m_split;
    std::optional<qreal> m_pressX;
};

} // namespace quorvel
