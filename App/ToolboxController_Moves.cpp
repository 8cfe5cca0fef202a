// Moving and copying tool tabs between groups; what a kind keeps of a tab (a browser's page, a
// canvas's folder) follows it through the kind's move action, and the toolbox names no kind.

#include "App/ToolboxController.h"

#include "App/Selection.h"
#include "App/ToolActions.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"


namespace quorvel {

std::optional<QString> ToolboxController::moveRefusal(const ToolTab &tab, const QString &from) const
{
    if (const ToolKindActions *actions = m_actions.of(tab.tool); actions && actions->move.refusal)
        return actions->move.refusal(tab, from);
    return toolMoves::refusal(tab, false);
}

bool ToolboxController::moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy)
{
    if (from == to)
        return false;
    if (!holds(m_toolboxStore.state(from).layout().allTabs(), tab))
        return false;
    if (const auto refusal = moveRefusal(tab, from)) {
        setToolMoveProblem(refusal);
        return false;
    }
    ToolTab arriving = tab;
    bool placed = false;
    const ToolKindActions *actions = m_actions.of(tab.tool);
    const bool kindCarries = actions && actions->move.carry;
    if (kindCarries) {
        const ToolKindActions::Move::Result carried = actions->move.carry(tab, from, to, copy);
        if (!carried.arriving) {
            setToolMoveProblem(carried.problem);
            return false;
        }
        arriving = *carried.arriving;
        placed = carried.placed;
    }
    if (!placed) {
        // Shown last in the target's main toolbox, in front of its active box.
        const ToolboxLayout target = m_toolboxStore.state(to).layout();
        if (const auto active = target.activeRef()) {
            const ToolBox *box = target.box(*active);
            m_toolboxStore.drop(arriving, ToolDropTarget::strip(*active, box ? qsizetype(box->tabs.size()) : 0), to, QString());
        }
    }
    if (!copy && kindCarries && actions->move.settled)
        actions->move.settled(tab, from, to, arriving);
    if (!copy && m_toolboxStore.state(from).layout().mainTabs().empty())
        mainToolboxEmptied(from);
    if (m_selection.designGroup() == from || m_selection.designGroup() == to)
        m_selection.setDesignGroup(std::nullopt);
    return true;
}

} // namespace quorvel
