// The toolbox's tab operations the other controllers share: bringing a tab forward, closing and
// adding tabs.
// Every layout change goes through the ToolboxStore, which stores and saves only real changes.

#include "App/ToolboxController.h"

#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolActions.h"
#include "Features/Toolbox/Model/ToolboxStore.h"

#include <QUuid>

#include <algorithm>

namespace quorvel {

// Brings tabs forward, adds them and closes them by changing the ToolboxStore's layout first and
// then bringing the selection, browser focus and design mode into line with it. A new browser goes
// through place, which either appends to a given box or lets the store show the tab. Closing
// compares the layout before and after, and hands over to mainToolboxEmptied when no open main
// toolbox with tabs remains.
void ToolboxController::focusTool(const ToolTab &tab, const SessionGroup &group)
{
    const auto &selection = m_selection.selection();
    const bool member = selection && std::any_of(group.members.begin(), group.members.end(),
                                                 [&](const Session &s) { return s.id == *selection; });
    if (!member)
        m_selection.setSelection(group.members.empty() ? std::nullopt : std::optional(group.members.front().id));
    m_toolboxStore.show(tab, group.id);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::closeTab(const ToolTab &tab, const QString &group)
{
    // Whether the tab was in front where the person worked last, before it goes.
    const ToolboxLayout before = m_toolboxStore.state(group).layout();
    const bool wasFront = before.activeTab(before.lastWindowId()) == tab;
    // The kind's own close action runs while the store still holds the tab.
    if (const ToolKindActions *actions = m_actions.of(tab.tool); actions && actions->close)
        actions->close(tab, group);
    m_toolboxStore.close(tab, group);
    const ToolboxStore::State after = m_toolboxStore.state(group);
    if (after.isOpen && !after.layout().mainTabs().empty()) {
        // Closing a background tab leaves design mode alone; only losing the front tab ends it for
        // this group.
        if (wasFront && m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
        return;
    }
    mainToolboxEmptied(group);
}

void ToolboxController::mainToolboxEmptied(const QString &group)
{
    // Full screen and focus belong to what is on screen, so they are reset only when the emptied
    // group is the selected one and no tool window has the keyboard.
    if (m_selection.selectedGroup() == group && !m_keyToolWindow) {
        m_presentation.setBrowserFullScreen(false);
        m_presentation.setBrowserFocused(false);
    }
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
}

ToolTab ToolboxController::newBrowser(const QString &group, const std::optional<BoxRef> &box, const std::optional<QUrl> &address)
{
    const ToolTab tab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    // The address is stored under the new id before the tab is placed, so it is there when the
    // layout first lists the tab.
    if (address)
        m_toolboxStore.setURL(address, tab.id, group);
    place(tab, group, box);
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFocused(true);
    m_presentation.bumpAddressBarRequest();
    return tab;
}

void ToolboxController::place(const ToolTab &tab, const QString &group, const std::optional<BoxRef> &box)
{
    if (box) {
        // The tab count is the index after the last tab: a box of three takes the new tab at 3. A
        // box no longer in the layout gives 0.
        const ToolBox *b = m_toolboxStore.state(group).layout().box(*box);
        m_toolboxStore.drop(tab, ToolDropTarget::strip(*box, b ? qsizetype(b->tabs.size()) : 0), group, QString());
    } else {
        m_toolboxStore.show(tab, group);
    }
}

} // namespace quorvel
