#pragma once

// The selected group's sessions as panes side by side. Widths come from per-session weights
// with a minimum per pane; one pane can be expanded to take what the others leave; when the
// panes need more than the room, the row scrolls sideways and keeps the selected pane in
// view. Between two panes an edge moves width from one to the other; a double click on it
// gives the group equal widths again.
//
// The widths are worked out for every member, but a pane (and the edge after it) is made only
// while it meets the scrolled row, with one pane to spare on each side; panes far off are let
// go, except the selected one, one holding the keyboard focus and one holding typed text or
// attachments that live nowhere else.

#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class QScrollArea;
class QTimer;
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

    // The panes that exist, in member order: those that meet the row's view (with the ones
    // to spare) and those kept for what they hold.
    QList<PaneView *> panes() const;
    // The pane of that member while it exists.
    PaneView *pane(const QString &sessionId) const;
    // The edges that exist, in order: those after a pane that exists, but the last pane.
    QList<PaneEdge *> edges() const;
    // The members whose panes meet the row's view now, first and last index.
    std::optional<std::pair<int, int>> shownRange() const;
    // The sessions whose panes exist and meet the row's view: what the row has on screen.
    const std::set<QString> &shownSessions() const { return m_shownSessions; }
    QScrollArea *scroller() const { return m_scroll; }
    const std::optional<std::vector<double>> &dragStart() const { return m_dragStart; }

Q_SIGNALS:
    // shownSessions changed.
    void shownSessionsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    void placePanes();
    // Makes the panes (and edges) around the part of the row in view and lets go of those
    // far off.
    // `work`: this pass may make and let go of panes, as many as fit in its turn.
    void fillView(bool work);
    PaneView *makePane(const Session &session);
    bool keeps(const QString &id, PaneView *pane) const;
    PaneEdge *makeEdge(int index);
    void scrollTo(int value);
    std::vector<QString> ids() const;
    // The members whose panes meet [left, right) of the row, first and last index.
    std::optional<std::pair<int, int>> rangeIn(int left, int right) const;

    MacLink *m_link;
    std::vector<Session> m_members;
    PaneHost *m_host;
    QScrollArea *m_scroll;
    QWidget *m_row;
    std::map<QString, QPointer<PaneView>> m_panes;
    // The edge after member i, by i.
    std::map<int, PaneEdge *> m_edges;
    // Each member's left edge in the row, and where the row ends, as last placed.
    std::vector<int> m_lefts;
    int m_rowWidth = 0;
    int m_rowHeight = 0;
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
    // A pass over the panes that had more to do than fits in one turn goes on in the next.
    QTimer *m_fillLater;
    // Panes of members that left, hidden, on their way out.
    QList<QPointer<PaneView>> m_leaving;
    std::set<QString> m_shownSessions;
};

} // namespace quorvel
