#include "UI/Controls/OffscreenReport.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace quorvel::ui {

namespace {

constexpr const char *roleProperty = "quorvel.offscreenRole";

class OffscreenAccessible : public QAccessibleWidget {
public:
    OffscreenAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = withOffscreen(widget(), QAccessibleWidget::state());
        if (auto *b = button()) {
            s.checkable = b->isCheckable();
            s.checked = b->isChecked();
            s.pressed = b->isDown();
        }
        return s;
    }

    // A button keeps what a screen reader asks of one: its words as its name, and a press.
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            if (auto *b = button())
                return QString(b->text()).remove(QLatin1Char('&'));
        return own;
    }
    QStringList actionNames() const override
    {
        return button() ? QStringList {pressAction()} + QAccessibleWidget::actionNames() : QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (auto *b = button(); b && action == pressAction() && b->isEnabled())
            b->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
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
