#pragma once

// The small buttons of the window's top row above the sidebar (show or hide the sidebar,
// search, new group), the window's "Add" menu, and the sidebar's page of the settings window.

#include "Protocol/Required.h"
#include "UI/Icons.h"

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace quorvel {

namespace ui {
class MacSwitchToggle;
}

class SidebarContext;
enum class Tool;

// A top-row button: an icon and a title, with help text that ends in a key hint.
class SidebarToolbarButton : public QToolButton {
    Q_OBJECT
public:
    enum class Kind { toggleSidebar, search, newGroup };
    SidebarToolbarButton(Kind kind, SidebarContext *context, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    void refresh();
    static QString help(Kind kind, bool sidebarShown, const QString &keyHint);
    static QString title(Kind kind, bool sidebarShown);

private:
    void act();
    Kind m_kind;
    SidebarContext *m_context;
};

// The window's "Add" menu: a new session, or a browser, a canvas or a terminal for the
// current group.
struct AddMenu {
    struct Inputs {
        bool hasKeyToolWindow = false;
        bool selectedGroupHasSessions = false;
        bool showsThisComputer = true;
        bool hasCurrentGroup = false;
        bool canOpenTerminal = false;
        // The tool of the front tab of the current group's shown toolbox.
        std::optional<Tool> frontTool;
    };
    struct Item {
        QString title;
        ui::Iconoir icon;
        bool enabled = false;
        bool checked = false;
        QString toolTip;
        bool operator==(const Item &) const = default;
    };
    // Always four items: Session, Browser, Canvas, Terminal.
    static std::vector<Item> items(const Inputs &inputs);

    // What choosing the items does, and what the menu is built from.
    // The hooks but the last are required; nullptr: that item's operation is not offered.
    struct Host {
        Required<bool()> isReady;
        Required<Inputs()> inputs;
        Required<void()> newSession;
        Required<void(Tool)> toggleTool;
        Required<void()> showTerminal;
        // Which tools this build can open; nullptr: every tool.
        Required<bool(Tool)> hasTool;
    };
    // The items as the host can act on them: an item whose operation is missing is disabled.
    static std::vector<Item> offered(const Host &host);
    static bool offersAny(const Host &host);
    static QMenu *build(const Host &host, QWidget *parent);
};

class AddMenuButton : public QToolButton {
    Q_OBJECT
public:
    AddMenuButton(AddMenu::Host host, QWidget *parent = nullptr);
    static QString helpFor(const QString &keyHint);
    void setKeyHint(const QString &hint);
    // Opens the menu 6 points under the button; nothing unless the application is ready.
    // Answers the menu it opened.
    QMenu *open();

private:
    AddMenu::Host m_host;
};

// The "Sidebar" page of the settings: whether each group's tool tabs are listed as rows.
class SidebarSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarSettingsView(QWidget *parent = nullptr);
    ui::MacSwitchToggle *toggle() const { return m_toggle; }
    static bool showsTools();

private:
    ui::MacSwitchToggle *m_toggle;
};

} // namespace quorvel
