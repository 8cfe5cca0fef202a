// What the toolbox shows and where the keyboard is in it: the front tab, the focused group,
// whether a toolbox is shown, and the observed state the toolbox's views follow.

#include "App/ToolboxController.h"

#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <algorithm>

namespace quorvel {

// Works out which toolbox and which tab the keyboard is on from two pieces of shared state, the
// key tool window and the selected group, and holds the observed values around them. A key tool
// window comes first: while one is set, the front tab is looked up in that window and its group,
// and otherwise in the main toolbox of the selected group. Layouts are asked of the ToolboxStore
// at each call, so an answer holds only until the next layout change. The setters pass the member
// and its changed signal to setIfChanged.
void ToolboxController::setKeyToolWindow(const std::optional<ToolWindowRef> &value)
{
    setIfChanged(m_keyToolWindow, value, this, &ToolboxController::keyToolWindowChanged);
}

void ToolboxController::setToolDrag(const std::optional<ToolDrag> &value)
{
    setIfChanged(m_toolDrag, value, this, &ToolboxController::toolDragChanged);
}

void ToolboxController::setToolMoveProblem(const std::optional<QString> &value)
{
    setIfChanged(m_toolMoveProblem, value, this, &ToolboxController::toolMoveProblemChanged);
}

void ToolboxController::setToolboxAddRequest(const std::optional<ToolboxAddRequest> &value)
{
    setIfChanged(m_toolboxAddRequest, value, this, &ToolboxController::toolboxAddRequestChanged);
}

// The window's own group wins, and it may differ from the group selected in the main window.
std::optional<QString> ToolboxController::focusedGroup() const
{
    if (m_keyToolWindow)
        return m_keyToolWindow->group;
    return m_selection.selectedGroup();
}

bool ToolboxController::isMainToolboxOpen() const
{
    const auto group = m_selection.selectedGroup();
    if (!group)
        return false;
    const ToolboxStore::State state = m_toolboxStore.state(*group);
    // A toolbox marked open but without a main tab counts as closed, so callers may rely on there
    // being a tab to show.
    return state.isOpen && !state.layout().mainTabs().empty();
}

bool ToolboxController::isToolboxShown() const
{
    // A key tool window counts only while its group's layout still lists it.
    if (m_keyToolWindow) {
        const auto windows = m_toolboxStore.state(m_keyToolWindow->group).layout().windows;
        return std::any_of(windows.begin(), windows.end(), [&](const ToolWindowState &w) { return w.id == m_keyToolWindow->id; });
    }
    return isMainToolboxOpen();
}

bool ToolboxController::isToolFocused(const QString &group) const
{
    return m_presentation.isBrowserFocused() && isMainToolboxOpen() && !m_keyToolWindow && m_selection.selectedGroup() == group;
}

std::optional<ToolboxController::FrontToolTab> ToolboxController::frontToolTab() const
{
    if (m_keyToolWindow) {
        const auto tab = m_toolboxStore.state(m_keyToolWindow->group).layout().activeTab(m_keyToolWindow->id);
        // When the key window has no active tab the answer is empty; it does not fall back to the
        // main toolbox.
        return tab ? std::optional(FrontToolTab {m_keyToolWindow->group, *tab}) : std::nullopt;
    }
    const auto group = m_selection.selectedGroup();
    if (!group || !isMainToolboxOpen())
        return std::nullopt;
    const auto tab = m_toolboxStore.state(*group).layout().activeTab();
    return tab ? std::optional(FrontToolTab {*group, *tab}) : std::nullopt;
}

std::optional<Tool> ToolboxController::frontTool() const
{
    const auto front = frontToolTab();
    return front ? std::optional(front->tab.tool) : std::nullopt;
}

bool ToolboxController::hasNeighbourTab(int offset) const
{
    const auto front = frontToolTab();
    if (!front)
        return false;
    const ToolboxLayout layout = m_toolboxStore.state(front->group).layout();
    const auto ref = layout.ref(front->tab);
    const ToolBox *box = ref ? layout.box(*ref) : nullptr;
    if (!box)
        return false;
    // There is no wrapping at the ends: with three tabs and the front one at index 1, offset 1
    // gives 2 and succeeds, while from index 2 it gives 3 and fails.
    const qsizetype at = std::find(box->tabs.begin(), box->tabs.end(), front->tab) - box->tabs.begin();
    return at + offset >= 0 && at + offset < qsizetype(box->tabs.size());
}

std::vector<SessionGroup> ToolboxController::toolMoveGroups(const QString &from) const
{
    MacLink *link = m_links.shownLink();
    if (!link)
        return {};
    std::vector<SessionGroup> out;
    // The person's own group order is kept; the source group and groups without a live session are
    // left out.
    for (const SessionGroup &g : orderGroups(SessionGroup::groups(link->sessions()), m_groupOrders.order(link)))
        if (g.id != from && std::any_of(g.members.begin(), g.members.end(), [](const Session &s) { return isLive(s); }))
            out.push_back(g);
    return out;
}

} // namespace quorvel
