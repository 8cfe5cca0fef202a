#pragma once

// A stack of pages as tall as the page it shows, not as its tallest page, so that a sheet
// around it fits what it shows after each change of page.

#include <QObject>
#include <QSizePolicy>
#include <QStackedWidget>

namespace quorvel::ui {

inline void fitToShownPage(QStackedWidget *stack)
{
    const auto fit = [stack] {
        for (int i = 0; i < stack->count(); ++i) {
            const QSizePolicy::Policy policy = i == stack->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            stack->widget(i)->setSizePolicy(policy, policy);
        }
        stack->updateGeometry();
        if (QWidget *window = stack->window(); window && window->isVisible())
            window->adjustSize();
    };
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, fit);
    fit();
}

} // namespace quorvel::ui
