#pragma once

// The selected group's sessions as panes side by side. Widths come from per-session weights
// with a minimum per pane; one pane can be expanded to take what the others leave; when the
// panes need more than the room, the row scrolls sideways and keeps the selected pane in
// view. Between two panes an edge moves width from one to the other; a double click on it
// gives the group equal widths again.

#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace quorvel {

class MacLink;
class PaneHost;
class PaneView;
class Watcher;
namespace ui {
class ResizeLine;
}

// The strip over the line between two panes that takes presses: drags, double clicks and
// hover, with the column-resize cursor.
class PaneEdgePress : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 9;
    explicit PaneEdgePress(QWidget *parent = nullptr);

Q_SIGNALS:
    // The pointer moved this far sideways since the press.
    void dragged(double distance);
    void dragEnded();
    void doubleClicked();
    void hoverChanged(bool inside);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<QPointF> m_start;
    bool m_moved = false;
};

class PaneEdge : public QWidget {
    Q_OBJECT
public:
    explicit PaneEdge(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    PaneEdgePress *press() const { return m_press; }

Q_SIGNALS:
    // The edge was dragged this far sideways since the press.
    void dragged(double distance);
    void dragEnded();
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relight();
    ui::ResizeLine *m_line;
    PaneEdgePress *m_press;
    bool m_hovered = false;
    bool m_dragging = false;
};

class GroupPanesView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumWidth = 360;
    static constexpr double pinBelow = 359.5;
    static constexpr double expandedWidth = 792;
    static constexpr double pairMinimum = 720;
    static constexpr double fitTolerance = 0.5;

    GroupPanesView(MacLink *link, std::vector<Session> members, PaneHost *host, QWidget *parent = nullptr);
    ~GroupPanesView() override;

    void setMembers(MacLink *link, std::vector<Session> members);
    const std::vector<Session> &members() const { return m_members; }

    static std::vector<double> fittedWidths(const std::vector<double> &weights, double room);
    static std::vector<double> draggedWidths(const std::vector<double> &widths, int edge, double by);
    // The widths of a layout: the expanded one when an expanded id is a member, else by weight.
    static std::vector<double> widthsFor(const std::vector<QString> &ids, const std::optional<QString> &expanded,
                                         const std::optional<std::vector<double>> &weights, double room);

    std::vector<double> currentWidths() const;
    void dragEdge(int edge, const std::vector<double> &widths, double by);
    void endDrag();
    void resetWidths();
    void revealSelection();
    bool scrollsSideways() const;
    // True when every member shows its activity feed, not a terminal: only then does a change
    // of the expanded pane spring.
    bool everyPaneShowsFeed() const;
    // The expanded member's index as of the last layout, none when no member is expanded.
    std::optional<int> expandedIndex() const { return m_expandedIndex; }
    // The widths on screen: the layout's, or on their way to them while the expansion springs.
    std::vector<double> shownWidths() const;
    QVariantAnimation *expansionSpring() const { return m_expansionSpring; }
    QVariantAnimation *scrollSpring() const { return m_scrollSpring; }

    QList<PaneView *> panes() const;
    QList<PaneEdge *> edges() const { return m_edges; }
    QScrollArea *scroller() const { return m_scroll; }
    const std::optional<std::vector<double>> &dragStart() const { return m_dragStart; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    void placePanes();
    void scrollTo(int value);
    std::vector<QString> ids() const;

    MacLink *m_link;
    std::vector<Session> m_members;
    PaneHost *m_host;
    QScrollArea *m_scroll;
    QWidget *m_row;
    std::map<QString, QPointer<PaneView>> m_panes;
    QList<PaneEdge *> m_edges;
    std::optional<std::vector<double>> m_dragStart;
    // The widths of the current layout; the drag base and the scroll rule use these.
    std::vector<double> m_widths;
    // Where each pane's width sprang from, by session id.
    std::map<QString, double> m_springFrom;
    std::map<QString, double> m_shown;
    std::optional<int> m_expandedIndex;
    bool m_laidOut = false;
    QVariantAnimation *m_expansionSpring;
    QVariantAnimation *m_scrollSpring;
    // Where the row is scrolling to, until it is there.
    std::optional<int> m_scrollTarget;
    std::optional<QString> m_lastTarget;
    Watcher *m_watcher;
};

} // namespace quorvel
