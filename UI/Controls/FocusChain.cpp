/*
 * Moves widgets within a window's circular focus chain, and reads that chain. The two movers
 * settle on an anchor, then link widgets behind it one at a time with QWidget::setTabOrder. The
 * two queries walk nextInFocusChain once round, stopping when they are back where they began.
 * Apart from these, one connection scrolls an area to the widget that gains the focus.
 */
#include "UI/Controls/FocusChain.h"

#include <algorithm>

#include <QApplication>
#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace quorvel::ui {

void followInFocusChain(QWidget *anchor, QWidget *added)
{
    // Tab order exists only within one window, so a pair from two windows is left as it stands.
    if (!anchor || !added || anchor->window() != added->window())
        return;
    // The added widget's own chain order first, read before anything moves.
    QList<QWidget *> order;
    if (added->focusPolicy() & Qt::TabFocus)
        order << added;
    for (QWidget *w = added->nextInFocusChain(); w && w != added; w = w->nextInFocusChain())
        if (added->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !order.contains(w))
            order << w;
    // For A and B the calls are anchor to A, then A to B, giving anchor, A, B; linking both to the
    // anchor would put B first.
    QWidget *previous = anchor;
    for (QWidget *w : order) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void precedeInFocusChain(QWidget *next, const QList<QWidget *> &stops)
{
    if (!next || stops.isEmpty())
        return;
    auto moved = [&stops](const QWidget *w) {
        return std::any_of(stops.cbegin(), stops.cend(), [w](const QWidget *s) { return s == w || s->isAncestorOf(w); });
    };
    // Qt orders only widgets that take the focus: the stop before `next`, other than those moved.
    QWidget *anchor = next->previousInFocusChain();
    while (anchor && anchor != next && (anchor->focusPolicy() == Qt::NoFocus || moved(anchor)))
        anchor = anchor->previousInFocusChain();
    // Coming back round to `next` means that no other widget can serve as anchor, so nothing
    // moves.
    if (!anchor || anchor == next)
        return;
    QWidget *previous = anchor;
    for (QWidget *w : stops) {
        if (w->window() != next->window() || w->focusPolicy() == Qt::NoFocus)
            continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget *lastInFocusChain(QWidget *holder)
{
    if (!holder)
        return nullptr;
    QWidget *last = (holder->focusPolicy() & Qt::TabFocus) ? holder : nullptr;
    for (QWidget *w = holder->nextInFocusChain(); w && w != holder; w = w->nextInFocusChain())
        if (holder->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    return last;
}

QWidget *entryInFocusChain(QWidget *column, const QWidget *except)
{
    if (!column)
        return nullptr;
    QWidget *window = column->window();
    bool fromOutside = true;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // What is left out is passed over as if it stood elsewhere.
        if (!(w->focusPolicy() & Qt::TabFocus) || (except && (except == w || except->isAncestorOf(w))))
            continue;
        // isAncestorOf is false for the widget itself, so a column that takes Tab is not its own
        // entry.
        const bool inside = column->isAncestorOf(w);
        if (inside && fromOutside)
            return w;
        fromOutside = !inside;
    }
    return nullptr;
}

void keepFocusInSight(QScrollArea *area)
{
    // With `area` as the context object, the connection ends when the area is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now, 8, 8);
    });
}

} // namespace quorvel::ui
