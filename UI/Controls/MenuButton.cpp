/*
 * Gives MenuButton an accessibility interface that adds its open menu as one extra child after
 * those QAccessibleWidget reports. openMenu() looks at the menu afresh on each call, so child
 * count, lookup, index and expanded state follow it without stored state. Constructing the first
 * button installs the factory that makes these interfaces.
 */
#include "UI/Controls/MenuButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace quorvel::ui {

namespace {

class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(MenuButton *button) : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    MenuButton *button() const { return static_cast<MenuButton *>(widget()); }
    QMenu *openMenu() const
    {
        QMenu *menu = button()->menu();
        return menu && menu->isVisible() ? menu : nullptr;
    }

    // With two children of its own and the menu open, the count is 3 and the menu has index 2;
    // child() and indexOfChild() must keep to the same numbering.
    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        if (index == own)
            if (QMenu *menu = openMenu())
                return QAccessible::queryAccessibleInterface(menu);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (QMenu *menu = openMenu(); menu && child && child->object() == menu)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    QString text(QAccessible::Text t) const override
    {
        // A button showing no words would otherwise have no useful name, so an unset accessible
        // name falls back to the tooltip.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        // At the end of a pane the row cuts, nothing of it may be on screen.
        if (!s.invisible && button()->visibleRegion().isEmpty())
            s.offscreen = true;
        s.expanded = openMenu() != nullptr;
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override { return QStringList {showMenuAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        // Both actions end in showMenu(), which returns only once the menu has closed.
        if (action == showMenuAction() || action == pressAction())
            button()->showMenu();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *menuButtonFactory(const QString &, QObject *object)
{
    // Qt offers the factory other objects too; null leaves those to the remaining factories.
    if (auto *button = qobject_cast<MenuButton *>(object))
        return new MenuButtonAccessible(button);
    return nullptr;
}

} // namespace

MenuButton::MenuButton(QWidget *parent) : QToolButton(parent)
{
    // A static local is initialised once, so further buttons don't install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(menuButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setPopupMode(QToolButton::InstantPopup);
}

} // namespace quorvel::ui
