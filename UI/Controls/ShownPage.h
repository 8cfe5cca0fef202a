#pragma once

// A stack of pages as tall as the page it shows, not as its tallest page, so that a sheet
// around it fits what it shows after each change of page: fitToShownPage keeps the hidden
// pages out of the stack's size hint and fits the window again at each change of page.

#include <QObject>
#include <QSizePolicy>
#include <QStackedWidget>

#include <algorithm>

namespace quorvel::ui {

// A page of such a stack. QStackedLayout asks every page for its height for a width, shown or
// not: a hidden page answers none.
class StackPage : public QWidget {
public:
    using QWidget::QWidget;

    int heightForWidth(int width) const override { return isHidden() ? 0 : QWidget::heightForWidth(width); }
};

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
