#include "UI/Controls/MouseDownTracker.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

namespace quorvel::ui {

namespace {

// One application event filter for all trackers: a filter of its own for each would put
// every event of the application (paints included) through each of them.
class WindowPressMonitor : public QObject {
public:
    static WindowPressMonitor *instance()
    {
        static QPointer<WindowPressMonitor> monitor;
        if (!monitor) {
            monitor = new WindowPressMonitor;
            monitor->setParent(qApp);
            qApp->installEventFilter(monitor);
        }
        return monitor;
    }

    void add(MouseDownTrackerView *view) { m_views.emplace_back(view); }
    void remove(MouseDownTrackerView *view)
    {
        std::erase_if(m_views, [view](const QPointer<MouseDownTrackerView> &v) { return !v || v == view; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType())
            return false;
        // Newest first, as separate filters would see the press; an action may remove trackers.
        const std::vector<QPointer<MouseDownTrackerView>> views = m_views;
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (*it)
                (*it)->windowPressed(watched, static_cast<QMouseEvent *>(event));
        return false;
    }

private:
    std::vector<QPointer<MouseDownTrackerView>> m_views;
};

} // namespace

MouseDownTrackerView::MouseDownTrackerView(QWidget *parent) : QWidget(parent)
{
    // It never takes a mouse event itself: hit testing passes through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // It draws nothing: spared the paint events that every repaint beneath it would send,
    // and masked to nothing, so that Qt does not count it as a see-through widget over what
    // it covers and send each frame of a mark under it through the whole window.
    setUpdatesEnabled(false);
    setMask(QRegion(-1, -1, 1, 1));
    setFocusPolicy(Qt::NoFocus);
    moveToWindow();
}

MouseDownTrackerView::~MouseDownTrackerView()
{
    if (m_monitoring && qApp)
        WindowPressMonitor::instance()->remove(this);
}

bool MouseDownTrackerView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        moveToWindow();
    return handled;
}

void MouseDownTrackerView::moveToWindow()
{
    if (m_monitoring) {
        WindowPressMonitor::instance()->remove(this);
        m_monitoring = false;
    }
    // In a window: part of some other widget's tree, so it has a window of its own.
    if (parentWidget() && qApp) {
        WindowPressMonitor::instance()->add(this);
        m_monitoring = true;
    }
}

void MouseDownTrackerView::windowPressed(QObject *window, QMouseEvent *mouse)
{
    if (mouse->button() != Qt::LeftButton)
        return;
    QWidget *top = this->window();
    if (!top || top == this || top->windowHandle() != window)
        return;
    if (isInside(mouse->position()) && action)
        action();
}

bool MouseDownTrackerView::isInside(QPointF windowPoint) const
{
    QWidget *top = window();
    if (!top || top == this || !isVisible())
        return false;
    const QPoint local = mapFrom(top, windowPoint.toPoint());
    const QRect visible = visibleRegion().boundingRect().intersected(rect());
    if (!visible.contains(local))
        return false;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if ((area = qobject_cast<QAbstractScrollArea *>(w)))
            break;
    if (!area)
        return true;
    // Inside a scroll area, the press counts only when what it lands on belongs to that
    // scroll area, not to something laid over it.
    QWidget *hit = top->childAt(windowPoint.toPoint());
    return hit && (hit == area || area->isAncestorOf(hit));
}

MouseDownTrackerView *MouseDownTracker::install(QWidget *area) const
{
    auto *view = new MouseDownTrackerView(area);
    view->action = action;
    view->setGeometry(area->rect());
    view->show();
    view->raise();
    // Follow the area's size.
    struct Follow : QObject {
        QPointer<MouseDownTrackerView> view;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (e->type() == QEvent::Resize && view)
                view->setGeometry(static_cast<QWidget *>(watched)->rect());
            return false;
        }
    };
    auto *follow = new Follow;
    follow->setParent(view);
    follow->view = view;
    area->installEventFilter(follow);
    return view;
}

void MouseDownTracker::dismantle(MouseDownTrackerView *view)
{
    delete view;
}

} // namespace quorvel::ui
