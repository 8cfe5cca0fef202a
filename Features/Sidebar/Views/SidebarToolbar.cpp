/*
 * Builds the window's top-row buttons, its Add menu and the sidebar's settings page. A top-row
 * button holds no sidebar state of its own: it reads the shared context, repaints its texts
 * whenever the context reports a change, and sends clicks back to it. The Add menu is worked out
 * in stages: plain inputs become four items, the host's hooks then narrow which are enabled, and
 * the result becomes a QMenu whose actions call those hooks. Item position ties these stages
 * together. The settings page binds one switch to the stored setting that showsTools() reads.
 */
#include "Features/Sidebar/Views/SidebarToolbar.h"

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/MenuCommand.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/SettingRows.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace ui;

// ---- top-row buttons ---------------------------------------------------------------------------

SidebarToolbarButton::SidebarToolbarButton(Kind kind, SidebarContext *context, QWidget *parent)
    : QToolButton(parent), m_kind(kind), m_context(context)
{
    // The text that refresh() sets is not drawn in this style.
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    switch (kind) {
    case Kind::toggleSidebar:
        setObjectName(QStringLiteral("SidebarToggleButton"));
        setIcon(icons::icon(Iconoir::sidebarCollapse));
        // The tag takes objectName(), so the name has to be set before this call in each case.
        tagComponent(this, objectName(), ComponentTagPlace::below, Qt::LeftEdge);
        break;
    case Kind::search:
        setObjectName(QStringLiteral("SearchButton"));
        setIcon(icons::icon(Iconoir::search));
        tagComponent(this, objectName(), ComponentTagPlace::bottom, Qt::RightEdge);
        break;
    case Kind::newGroup:
        setObjectName(QStringLiteral("NewGroupButton"));
        setIcon(icons::icon(Iconoir::plus));
        tagComponent(this, objectName(), ComponentTagPlace::inside, Qt::RightEdge);
        break;
    }
    connect(this, &QToolButton::clicked, this, &SidebarToolbarButton::act);
    // The context is dereferenced here and in every refresh, so it must not be null and must
    // outlive the button's use of it.
    connect(context, &SidebarContext::changed, this, &SidebarToolbarButton::refresh);
    // No change signal has arrived yet, so the first texts are set by hand.
    refresh();
}

QString SidebarToolbarButton::title(Kind kind, bool shown)
{
    switch (kind) {
    case Kind::toggleSidebar: return shown ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar");
    case Kind::search: return QStringLiteral("Search");
    case Kind::newGroup: return QStringLiteral("New Group");
    }
    return {};
}

// The hint is appended with no separator, so it has to bring its own leading space or brackets; an
// empty hint leaves the bare sentence.
QString SidebarToolbarButton::help(Kind kind, bool shown, const QString &hint)
{
    switch (kind) {
    case Kind::toggleSidebar:
        return (shown ? QStringLiteral("Hide the sidebar") : QStringLiteral("Show the sidebar")) + hint;
    case Kind::search: return QStringLiteral("Search sessions, conversations, folders and actions") + hint;
    case Kind::newGroup: return QStringLiteral("Start a new group with a new session") + hint;
    }
    return {};
}

void SidebarToolbarButton::refresh()
{
    const bool shown = m_context->isSidebarShown();
    const MenuCommand command = m_kind == Kind::toggleSidebar ? MenuCommand::sidebarToggle
        : m_kind == Kind::search                              ? MenuCommand::search
                                                              : MenuCommand::groupNew;
    // Without a keymap the hint is empty and the tip simply ends after its sentence.
    const QString hint = m_context->keymap() ? m_context->keymap()->menuHint(command) : QString();
    setText(title(m_kind, shown));
    setAccessibleName(title(m_kind, shown));
    setToolTip(ui::plainTip(help(m_kind, shown, hint)));
}

void SidebarToolbarButton::act()
{
    switch (m_kind) {
    // The current shown state is passed as the new collapsed state, which flips it: shown (true)
    // becomes collapsed (true), hidden (false) becomes not collapsed.
    case Kind::toggleSidebar: m_context->setSidebarCollapsed(m_context->isSidebarShown()); break;
    case Kind::search: m_context->toggleSearch(); break;
    case Kind::newGroup: m_context->startNewGroup(); break;
    }
    refresh();
}

// ---- the Add menu ------------------------------------------------------------------------------

std::vector<AddMenu::Item> AddMenu::items(const Inputs &in)
{
    // Browser and Canvas need either a key tool window or a selected group with sessions; Terminal
    // does not use this flag and has its own condition below.
    const bool tools = in.hasKeyToolWindow || in.selectedGroupHasSessions;
    // With no current group this is empty, and an empty optional equals no tool, so nothing is
    // checked even if frontTool was filled in.
    const auto front = in.hasCurrentGroup ? in.frontTool : std::nullopt;
    // Canvas has one more condition than Browser. With sessions in the selected group but
    // showsThisComputer false, Browser is enabled while Canvas is disabled and its tip gives the
    // reason.
    Item canvas {QStringLiteral("Canvas"), Iconoir::viewGrid, tools && in.showsThisComputer, front == Tool::canvas,
                 in.showsThisComputer ? QString() : QStringLiteral("The canvas is for this computer's sessions")};
    // The order is a contract: offered() and the switch in build() address these items by index 0
    // to 3, so adding or moving one means changing all three places.
    return {
        {QStringLiteral("Session"), Iconoir::terminal, true, false, {}},
        {QStringLiteral("Browser"), Iconoir::globe, tools, front == Tool::browser, {}},
        canvas,
        {QStringLiteral("Terminal"), Iconoir::terminal, in.hasCurrentGroup && in.canOpenTerminal, front == Tool::terminal, {}},
    };
}

std::vector<AddMenu::Item> AddMenu::offered(const Host &host)
{
    // Without an inputs hook the defaults apply, which leave only Session enabled at this stage.
    auto list = items(host.inputs ? host.inputs() : Inputs {});
    const auto tool = [&](Tool t) { return !host.hasTool || host.hasTool(t); };
    // One entry per item, in the order of items(). A missing toggleTool rules out both Browser and
    // Canvas, and a missing hasTool counts as every tool being available.
    const bool can[] = {bool(host.newSession), host.toggleTool && tool(Tool::browser), host.toggleTool && tool(Tool::canvas),
                        host.showTerminal && tool(Tool::terminal)};
    // Hooks can only take away: an item that items() disabled stays disabled even when its hook
    // exists.
    for (size_t i = 0; i < list.size(); ++i)
        list[i].enabled = list[i].enabled && can[i];
    return list;
}

// A host with newSession always gets true, since Session is enabled whatever the inputs say.
bool AddMenu::offersAny(const Host &host)
{
    const auto list = offered(host);
    return std::any_of(list.begin(), list.end(), [](const Item &item) { return item.enabled; });
}

QMenu *AddMenu::build(const Host &host, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("AddMenu"));
    // QMenu hides its actions' tips by default, and the reason for a disabled Canvas is shown only
    // there.
    menu->setToolTipsVisible(true);
    const auto list = offered(host);
    for (size_t i = 0; i < list.size(); ++i) {
        const Item &item = list[i];
        QAction *action = menu->addAction(icons::icon(item.icon, 16), item.title);
        action->setEnabled(item.enabled);
        // Only a checked item is made checkable. Triggering such an action flips its mark, which
        // does not last because each opening builds a new menu.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setToolTip(ui::plainTip(item.toolTip));
        // The host is captured by copy, so the actions do not depend on the caller's object still
        // existing; with the menu as context, the connection ends with it.
        QObject::connect(action, &QAction::triggered, menu, [host, i] {
            switch (i) {
            case 0: if (host.newSession) host.newSession(); break;
            case 1: if (host.toggleTool) host.toggleTool(Tool::browser); break;
            case 2: if (host.toggleTool) host.toggleTool(Tool::canvas); break;
            case 3: if (host.showTerminal) host.showTerminal(); break;
            }
        });
    }
    return menu;
}

AddMenuButton::AddMenuButton(AddMenu::Host host, QWidget *parent) : QToolButton(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("AddMenuButton"));
    setText(QStringLiteral("Add"));
    setIcon(icons::icon(Iconoir::plus));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // The tip has no key hint until setKeyHint() is called.
    setToolTip(ui::plainTip(helpFor({})));
    connect(this, &QToolButton::clicked, this, [this] { open(); });
    tagComponent(this, objectName(), ComponentTagPlace::below, Qt::RightEdge);
}

QString AddMenuButton::helpFor(const QString &hint)
{
    return QStringLiteral("Add a session, a browser or a terminal to this group") + hint;
}

void AddMenuButton::setKeyHint(const QString &hint)
{
    // The tip is rebuilt from the base sentence, so repeated calls replace the hint and do not
    // pile up.
    setToolTip(ui::plainTip(helpFor(hint)));
}

QMenu *AddMenuButton::open()
{
    // Answers nullptr when the button is hidden or disabled, or when the readiness hook is missing
    // or says no, so callers must check the result.
    if (!isVisible() || !isEnabled() || !m_host.isReady || !m_host.isReady())
        return nullptr;
    QMenu *menu = AddMenu::build(m_host, this);
    // The menu is a child of the button, so without this every opening would leave another one
    // behind until the button goes. The returned pointer is therefore valid only until the menu
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the caller gets the menu while it is still open.
    menu->popup(mapToGlobal(QPoint(0, height() + 6)));
    return menu;
}

// ---- settings page -----------------------------------------------------------------------------

bool SidebarSettingsView::showsTools()
{
    return settings::sidebarShowsTools.value();
}

SidebarSettingsView::SidebarSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SidebarSettingsView"));
    QVBoxLayout *layout = SettingRows::page(this);
    // In a section of rows, as every other settings page has its rows.
    QFrame *section = SettingRows::section(this);
    QVBoxLayout *rows = SettingRows::rowsOf(section);
    // Changed elsewhere (another settings window) too, the switch follows.
    m_toggle = SettingRows::switchRow(QStringLiteral("Show toolbox tabs in the sidebar"), settings::sidebarShowsTools,
                                      SettingsStore::standard(), section);
    rows->addWidget(m_toggle);
    rows->addWidget(SettingRows::note(QStringLiteral("Each group's browsers, canvases, plans and terminals as rows under its "
                                                     "sessions. Hidden, they are still in the toolbox."),
                                      section, std::nullopt, Typography::caption.font(), SettingRows::switchNoteIndent));
    layout->addWidget(section);
    // The stretch takes the spare height and keeps the section at the top of the page.
    layout->addStretch(1);
    tagComponent(this, objectName(), ComponentTagPlace::inside, Qt::LeftEdge);
}

} // namespace quorvel
