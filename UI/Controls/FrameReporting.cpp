/*
 * Turns geometry events on a view and its ancestors into calls of a store function. The
 * constructor puts an event filter on each widget from the view up to its window and reports once;
 * later events lead to a fresh frame, which is stored only when it differs from the last.
 */
#include "UI/Controls/FrameReporting.h"

#include <QEvent>

namespace quorvel::ui {

FrameReporter::FrameReporter(QWidget *view, QString key, Store store)
    : QObject(view), m_view(view), m_key(std::move(key)), m_store(std::move(store))
{
    watchAncestors();
    report();
}

QRectF FrameReporter::frameOf(const QWidget *view)
{
    const QWidget *top = view->window();
    const QPoint origin = top == view ? QPoint(0, 0) : view->mapTo(top, QPoint(0, 0));
    return QRectF(origin, QSizeF(view->size()));
}

void FrameReporter::watchAncestors()
{
    for (const auto &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *w = m_view; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        if (w->isWindow())
            break;
    }
}

void FrameReporter::report()
{
    if (!m_view || !m_store)
        return;
    const QRectF frame = frameOf(m_view);
    if (m_last && *m_last == frame)
        return;
    m_last = frame;
    m_store(m_key, frame);
}

bool FrameReporter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // The view now moves with other ancestors, so the filters change over before the new frame
        // is read.
        watchAncestors();
        report();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        report();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel::ui
