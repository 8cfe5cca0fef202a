/*
 * Gives chosen widgets an accessibility interface that reports when nothing of them is on screen.
 * reportOffscreen() stores a role as a property on the widget, and the factory it installs builds
 * the custom interface for widgets carrying that property and declines the rest. The interface
 * holds no state of its own: it reads the button, label and open menus from the widget at each
 * question, so its answers follow the widget's present state.
 */
#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/ElidedLabel.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>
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
            // The base was given the caller's role, Grouping by default, so the button's own
            // states are filled in here.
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
        // The ampersand marking a shortcut is not part of the spoken name: "&Save" is read as
        // "Save".
        if (auto *b = button())
            return QString(b->text()).remove(QLatin1Char('&'));
        if (auto *elided = qobject_cast<const ElidedLabel *>(widget()))
            return elided->text();
        // Text that is not declared plain may hold markup, which is reduced to the words it shows.
        if (auto *label = qobject_cast<const QLabel *>(widget()))
            return label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return own;
    }
    // A menu opened from the widget is held under it while it is open: Qt's own interfaces leave
    // menus out of their children.
    int childCount() const override { return QAccessibleWidget::childCount() + int(openMenus().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // Open menus are numbered after the widget's own children. With two own children and one
        // open menu, index 2 is the menu and index 3 gives null.
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu *> menus = openMenus();
        return index - own < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - own)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The inverse of child(): it must use the same offset and menu order, or a menu's index
        // would not lead back to it.
        if (auto *menu = child ? qobject_cast<QMenu *>(child->object()) : nullptr)
            if (const qsizetype at = openMenus().indexOf(menu); at >= 0)
                return QAccessibleWidget::childCount() + int(at);
        return QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override
    {
        return button() ? QStringList {pressAction()} + QAccessibleWidget::actionNames() : QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        // A disabled button's press falls through to the base class and does not click.
        if (auto *b = button(); b && action == pressAction() && b->isEnabled())
            b->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
    QList<QMenu *> openMenus() const
    {
        QList<QMenu *> menus;
        // Only direct children count, so a menu with another parent is not listed.
        for (QObject *o : widget()->children())
            if (auto *menu = qobject_cast<QMenu *>(o); menu && menu->isVisible())
                menus << menu;
        return menus;
    }
};

QAccessibleInterface *offscreenFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    // Null tells Qt to go on to its other factories, so widgets without the property keep their
    // usual interface.
    return role.isValid() ? new OffscreenAccessible(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

QAccessible::State withOffscreen(const QWidget *widget, QAccessible::State state)
{
    // A hidden widget has an empty visible region too, so invisible is tested first and such a
    // widget is not also called offscreen.
    if (!state.invisible && widget->visibleRegion().isEmpty())
        state.offscreen = true;
    return state;
}

void reportOffscreen(QWidget *widget, QAccessible::Role role)
{
    // A static local runs its initialiser once, so later calls do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(offscreenFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The property has to be in place before the query below, which may already build the
    // interface through the factory.
    widget->setProperty(roleProperty, int(role));
    // An interface made before (a name set earlier tells a screen reader at once) is Qt's own:
    // dropped, the next question makes this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget); made && !dynamic_cast<OffscreenAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace quorvel::ui
