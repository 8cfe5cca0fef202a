// The event filters that a tool tab's drag installs for the whole application: they follow
// the pointer, end the drag where the button is let go, and cancel it on Escape. One list of
// them exists for every state, so a new drag always clears what an old one left.

#include "App/AppState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace quorvel {

namespace {

// An event reaches an application filter once per receiver on its way; the first receiver
// is the window, so only windows count.
bool isFirstReceiver(QObject *watched)
{
    if (watched->isWindowType())
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->isWindow();
}

class DragFilter : public QObject {
public:
    enum class Watch { dragged, released, keyDown };

    DragFilter(Watch watch, std::function<void(QPointF)> point, std::function<void()> cancel)
        : m_watch(watch), m_point(std::move(point)), m_cancel(std::move(cancel))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isFirstReceiver(watched))
            return false;
        switch (m_watch) {
        case Watch::dragged:
            if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            return false;
        case Watch::released:
            if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            return false;
        case Watch::keyDown:
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                if (m_cancel)
                    m_cancel();
                return true;
            }
            return false;
        }
        return false;
    }

private:
    Watch m_watch;
    std::function<void(QPointF)> m_point;
    std::function<void()> m_cancel;
};

std::vector<QPointer<QObject>> &monitors()
{
    static std::vector<QPointer<QObject>> list;
    return list;
}

} // namespace

void AppState::removeKeyMonitors()
{
    // Taken out first: a monitor's action may end the drag while this runs.
    std::vector<QPointer<QObject>> list;
    list.swap(monitors());
    for (const QPointer<QObject> &monitor : list) {
        if (!monitor)
            continue;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(monitor);
        // Later: the drop or cancel that ends the drag may be running inside this filter.
        monitor->deleteLater();
    }
}

void AppState::installToolDragMonitors(std::function<void(QPointF)> move, std::function<void(QPointF)> drop,
                                       std::function<void()> cancel)
{
    removeKeyMonitors();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto add = [&](DragFilter *filter) {
        app->installEventFilter(filter);
        monitors().push_back(filter);
    };
    add(new DragFilter(DragFilter::Watch::dragged, std::move(move), {}));
    add(new DragFilter(DragFilter::Watch::released, std::move(drop), {}));
    add(new DragFilter(DragFilter::Watch::keyDown, {}, std::move(cancel)));
}

size_t AppState::keyMonitorCount()
{
    size_t count = 0;
    for (const QPointer<QObject> &monitor : monitors())
        if (monitor)
            ++count;
    return count;
}

} // namespace quorvel
