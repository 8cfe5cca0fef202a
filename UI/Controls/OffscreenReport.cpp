#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/ElidedLabel.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QVariant>
#include <QWidget>
#include <QWindow>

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

    // A button keeps what a screen reader asks of one: its words as its name, and a press; a
    // label its words.
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        if (auto *b = button())
            return QString(b->text()).remove(QLatin1Char('&'));
        if (auto *elided = qobject_cast<const ElidedLabel *>(widget()))
            return elided->text();
        if (auto *label = qobject_cast<const QLabel *>(widget()))
            return label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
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

// The application's root in the tree: its windows, as Qt's own root holds them, and every popup
// open now (a menu, a popover), which Qt's leaves out, unless the control it opened from holds it.
class ApplicationAccessible : public QAccessibleObject {
public:
    explicit ApplicationAccessible(QObject *app) : QAccessibleObject(app) {}

    QWindow *window() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return nullptr; }
    int childCount() const override { return int(held().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QObjectList list = held();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(held().indexOf(child->object())) : -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        QWindow *focused = QGuiApplication::focusWindow();
        return focused ? focused->accessibleRoot() : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QGuiApplication::applicationDisplayName();
        if (t == QAccessible::Description)
            return QCoreApplication::applicationFilePath();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    static QObjectList held()
    {
        QObjectList list;
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w->type() == Qt::Desktop || (w->type() == Qt::Popup && !w->isVisible()))
                continue;
            QAccessibleInterface *root = w->accessibleRoot();
            if (!root || !root->object())
                continue;
            if (w->type() == Qt::Popup)
                if (auto *popup = qobject_cast<QWidget *>(root->object()); popup && popup->parentWidget())
                    if (QAccessibleInterface *opener = QAccessible::queryAccessibleInterface(popup->parentWidget());
                        opener && opener->indexOfChild(root) >= 0)
                        continue;
            list << root->object();
        }
        return list;
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    return object && object == QCoreApplication::instance() && qobject_cast<QGuiApplication *>(object) ? new ApplicationAccessible(object)
                                                                                                         : nullptr;
}

void installApplicationFactory() { QAccessible::installFactory(applicationFactory); }

} // namespace

// Before anything asks for the application's interface, which is then kept.
Q_COREAPP_STARTUP_FUNCTION(installApplicationFactory)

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
