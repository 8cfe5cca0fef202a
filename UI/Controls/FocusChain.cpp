#include "UI/Controls/FocusChain.h"

#include <QApplication>
#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace quorvel::ui {

void followInFocusChain(QWidget *anchor, QWidget *added)
{
    if (!anchor || !added || anchor->window() != added->window())
        return;
    // The added widget's own chain order first, read before anything moves.
    QList<QWidget *> order;
    if (added->focusPolicy() & Qt::TabFocus)
        order << added;
    for (QWidget *w = added->nextInFocusChain(); w && w != added; w = w->nextInFocusChain())
        if (added->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !order.contains(w))
            order << w;
    QWidget *previous = anchor;
    for (QWidget *w : order) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void keepFocusInSight(QScrollArea *area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now, 8, 8);
    });
}

} // namespace quorvel::ui
