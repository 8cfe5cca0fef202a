#pragma once

// The shelf's strip: a capsule of status dots (a compact group per kind past ten) that tells a
// click from a drag by the 4-point rule and offers the shelf's menu. It knows no window
// placement: it reports a click (`toggle`), the pointer's y-up offset since the press (`move`)
// and the end of a drag (`drop`).

#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Shelf/Model/ShelfStripModel.h"
#include "Features/System/Model/DockCounts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMenu>

namespace quorvel {

class ShelfStripView : public QWidget {
    Q_OBJECT
public:
    // The menu's host outlives the strip; nullptr for a strip shown alone, whose panel is never
    // open.
    explicit ShelfStripView(const ShelfMenuHost *menuHost, QWidget *parent = nullptr);

    void set(const DockCounts &counts, bool isVertical);
    const DockCounts &counts() const { return m_counts; }
    bool isVertical() const { return m_vertical; }

    // The strip's fitting size for counts and an orientation, as this view draws it.
    static QSizeF fittingSize(const DockCounts &counts, bool isVertical);
    QSize sizeHint() const override;
    // As a window on a desktop without a compositor, the capsule's shape as its mask.
    void shapeWindow();

    // The context menu, built anew so its first entry matches the panel's state now; the move
    // entry reads "Move to Tray", disabled while there is no tray.
    QMenu *showMenu(const QPoint &globalPos);
    QMenu *shownMenu() const { return m_menu.data(); }

signals:
    // A click, or the menu's first entry: open or close the panel.
    void toggled();
    // Another entry of the menu.
    void menuVerbChosen(ShelfMenuVerb verb);
    // A drag moved the strip by an offset, y-up.
    void dragged(const QSizeF &offset);
    // A drag ended.
    void dropped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointerChanged(const QPointF &qtGlobal);
    // The pointer's global position as the window got it: the widget's own event carries it
    // rounded to whole points, which would make 3.6 points a drag.
    QPointF preciseGlobal(const QMouseEvent *event) const;

    const ShelfMenuHost *m_menuHost;
    DockCounts m_counts;
    bool m_vertical = true;
    std::optional<ShelfDrag> m_drag;
    QPointer<QMenu> m_menu;
    std::optional<QPointF> m_windowGlobal;
    bool m_watchesWindow = false;
};

} // namespace quorvel
