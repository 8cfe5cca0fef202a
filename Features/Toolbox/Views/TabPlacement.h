#pragma once

// The small pieces a strip and a tab's menu put together: the items that move a tab between
// the main window and tool windows, the submenus that move (or copy) it to another group, the
// full-screen button with the show/hide-toolbox button beside it, and the insertion caret.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QAbstractButton>
#include <QWidget>

class QMenu;

namespace quorvel {

class ToolboxContext;

// "Move to Main Window" (for a tab in a tool window) and "Move to New Window".
void addToolPlaceItems(QMenu *menu, ToolboxContext *context, const QString &group, const ToolTab &tab);
// "Move to Group" and, for a canvas with an id, "Copy to Group".
void addMoveToGroupItems(QMenu *menu, ToolboxContext *context, const QString &group, const ToolTab &tab);

// The button that lets the toolbox fill the main window (or a tool window fill the screen),
// with the show/hide-toolbox button beside it in the main window, on the background with a
// fade before it so that tabs running under it fade out.
class ToolboxFullScreenButton : public QWidget {
    Q_OBJECT
public:
    ToolboxFullScreenButton(ToolboxContext *context, ToolPlace place, QWidget *parent = nullptr);

    bool isOn() const;
    QAbstractButton *button() const { return m_button; }
    QWidget *toggle() const { return m_toggle; }
    QString helpText() const;
    void refresh();

    QSize sizeHint() const override;
    // The fade before the leading edge lies inside the widget.
    static constexpr int fade = 16;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    ToolboxContext *m_context;
    ToolPlace m_place;
    QAbstractButton *m_button;
    QWidget *m_toggle = nullptr;
};

// Where a dragged tab would land in a strip: a blue bar 2 by 24 points with 16 points either
// side, drawn at `opacity`.
class Caret {
public:
    static constexpr qreal barWidth = 2;
    static constexpr qreal barHeight = 24;
    static constexpr qreal room = 16;
    static constexpr qreal width = barWidth + 2 * room;
    static void paint(QPainter &painter, const QRectF &slot, qreal opacity);
};

} // namespace quorvel
