#include "UI/Controls/OffscreenReport.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace quorvel::ui {

namespace {

constexpr const char *roleProperty = "quorvel.offscreenRole";

class OffscreenAccessible : public QAccessibleWidget {
public:
    OffscreenAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QAccessible::State state() const override { return withOffscreen(widget(), QAccessibleWidget::state()); }
};

QAccessibleInterface *offscreenFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    return role.isValid() ? new OffscreenAccessible(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

QAccessible::State withOffscreen(const QWidget *widget, QAccessible::State state)
{
    if (!state.invisible && widget->visibleRegion().isEmpty())
        state.offscreen = true;
    return state;
}

void reportOffscreen(QWidget *widget, QAccessible::Role role)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(offscreenFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    widget->setProperty(roleProperty, int(role));
    // An interface made before (a name set earlier tells a screen reader at once) is Qt's own:
    // dropped, the next question makes this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget); made && !dynamic_cast<OffscreenAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace quorvel::ui
