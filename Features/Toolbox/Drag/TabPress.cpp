/*
 * Turns one tab's left-button events into a click or a drag. A press stores its start point, the
 * first move beyond the threshold makes it a drag, and the release reports which of the two it
 * was. The stored point doubles as the pressed flag, so move() and release() do nothing without a
 * press() before them.
 */
#include "Features/Toolbox/Drag/TabPress.h"

#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace quorvel {

TabPress::TabPress(QWidget *tab) : QObject(tab), m_tab(tab)
{
    tab->installEventFilter(this);
    tab->setAttribute(Qt::WA_Hover);
}

void TabPress::press(const QPointF &at)
{
    m_start = at;
    m_moved = false;
}

void TabPress::move(const QPointF &to)
{
    if (!m_start)
        return;
    const QSizeF delta(to.x() - m_start->x(), to.y() - m_start->y());
    if (!m_moved) {
        // Only tested until the drag starts: from (10, 10), (10, 14) is exactly 4 px away and is
        // ignored, (13, 14) is 5 px away and starts it. Later moves are reported even back near
        // the start.
        if (std::hypot(delta.width(), delta.height()) <= kDragDistance)
            return;
        m_moved = true;
    }
    Q_EMIT dragged(to + origin, delta);
}

void TabPress::release()
{
    if (!m_start)
        return;
    // Cleared before the signals, so a slot already sees isPressed() false; m_moved stays until
    // the next press.
    m_start.reset();
    if (m_moved)
        Q_EMIT dragEnded();
    else
        Q_EMIT clicked();
}

void TabPress::hover(bool inside)
{
    m_hover = inside;
    Q_EMIT hoverChanged(inside);
}

void TabPress::detach()
{
    m_start.reset();
    m_hover = false;
}

bool TabPress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tab)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click comes as its own event type; taken as a press, its
    // release clicks again.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        press(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        move(mouse->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        release();
        return true;
    }
    case QEvent::Enter:
        hover(true);
        return false;
    case QEvent::Leave:
        hover(false);
        return false;
    case QEvent::Hide:
    case QEvent::ParentChange:
        detach();
        return false;
    default:
        return false;
    }
}

} // namespace quorvel
