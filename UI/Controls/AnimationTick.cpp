#include "UI/Controls/AnimationTick.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace quorvel::ui {

AnimationTick::AnimationTick() : QObject(QCoreApplication::instance())
{
    m_timer.setInterval(1000 / framesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &AnimationTick::tick);
}

AnimationTick *AnimationTick::instance()
{
    // Parented to the application, so it goes with it; a later application gets a new one.
    static QPointer<AnimationTick> tick;
    if (!tick)
        tick = new AnimationTick;
    return tick;
}

void AnimationTick::requestFrame(QWidget *widget, const QRect &rect)
{
    if (!widget)
        return;
    AnimationTick *self = instance();
    const auto known = std::find_if(self->m_waiting.begin(), self->m_waiting.end(),
                                    [widget](const Waiting &w) { return w.widget == widget; });
    if (known != self->m_waiting.end()) {
        known->rect = known->rect.isEmpty() || rect.isEmpty() ? QRect() : known->rect.united(rect);
        return;
    }
    self->m_waiting.push_back({widget, rect});
    if (!self->m_timer.isActive())
        self->m_timer.start();
}

bool AnimationTick::isWaiting(const QWidget *widget) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [widget](const Waiting &w) { return w.widget == widget; });
}

bool AnimationTick::isOnScreen(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    // The widget's rectangle clipped by each parent in turn, as a scroll view clips its rows.
    QRect shown = widget->rect();
    const QWidget *w = widget;
    while (!w->isWindow()) {
        shown.translate(w->pos());
        w = w->parentWidget();
        shown &= w->rect();
        if (shown.isEmpty())
            return false;
    }
    return !w->isMinimized();
}

void AnimationTick::tick()
{
    // Whoever is repainted now asks again from its paint, for the frame after this one.
    const std::vector<Waiting> due = std::exchange(m_waiting, {});
    for (const Waiting &w : due) {
        if (!w.widget || !isOnScreen(w.widget))
            continue;
        if (w.rect.isEmpty())
            w.widget->update();
        else
            w.widget->update(w.rect);
    }
    if (m_waiting.empty() && due.empty())
        m_timer.stop();
}

void Backdrop::set(QWidget *mark, std::optional<ThemedColor> color)
{
    m_color = std::move(color);
    mark->setAttribute(Qt::WA_OpaquePaintEvent, m_color.has_value());
    mark->update();
}

void Backdrop::paint(QPainter &p, const QWidget *mark) const
{
    if (m_color)
        p.fillRect(mark->rect(), m_color->current());
}

} // namespace quorvel::ui
