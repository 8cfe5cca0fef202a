// Moving and copying tool tabs between groups; what a kind keeps of a tab (a canvas's folder)
// follows it through the kind's move action.

#include "App/ToolboxController.h"

#include "App/LivePages.h"
#include "App/Selection.h"
#include "App/ToolActions.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"

#include <QPointer>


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
    if (!holds(m_browsers.state(from).layout().allTabs(), tab))
        return false;
    if (const auto refusal = moveRefusal(tab, from)) {
        setToolMoveProblem(refusal);
        return false;
    }
    ToolTab arriving = tab;
    bool kindCarried = false;
    if (tab.tool == Tool::browser) {
        // Its own id unless the destination holds a tab of that id already (the sidebar and the
        // stored view settings know a browser tab by it).
        arriving = toolMoves::arriving(tab, m_browsers.state(to).layout());
        if (copy) {
            m_browsers.show(arriving, to);
            if (holds(m_browsers.state(to).layout().allTabs(), arriving)) {
                m_browsers.setURL(m_browsers.url(tab.id, from), arriving.id, to);
                const BrowserScheme look = m_browsers.scheme(tab.id, from);
                if (look != BrowserScheme::system)
                    m_browsers.setScheme(look, arriving.id, to);
            }
        } else {
            // The same page object, with its document and history, under the new key.
            const QString oldKey = toolMoves::pageKey(from, tab);
            if (const auto it = m_livePages.pages.find(oldKey); it != m_livePages.pages.end()) {
                QPointer<QObject> page = it->second;
                m_livePages.pages.erase(it);
                m_livePages.pages[toolMoves::pageKey(to, arriving)] = page;
                emit m_livePages.livePagesChanged();
            }
            m_browsers.transfer(tab, from, to, arriving);
        }
    } else if (const ToolKindActions *actions = m_actions.of(tab.tool); actions && actions->move.carry) {
        const ToolKindActions::Move::Result carried = actions->move.carry(tab, from, to, copy);
        if (!carried.arriving) {
            setToolMoveProblem(carried.problem);
            return false;
        }
        arriving = *carried.arriving;
        kindCarried = true;
    }
    // A copy the kind carried is shown where it landed.
    if (!copy || !kindCarried) {
        // Shown last in the target's main toolbox, in front of its active box.
        const ToolboxLayout target = m_browsers.state(to).layout();
        if (const auto active = target.activeRef()) {
            const ToolBox *box = target.box(*active);
            m_browsers.drop(arriving, ToolDropTarget::strip(*active, box ? qsizetype(box->tabs.size()) : 0), to, QString());
        }
    }
    if (!copy && kindCarried)
        if (const ToolKindActions *actions = m_actions.of(tab.tool); actions && actions->move.settled)
            actions->move.settled(tab, from, to, arriving);
    if (!copy && m_browsers.state(from).layout().mainTabs().empty())
        mainToolboxEmptied(from);
    if (m_selection.designGroup() == from || m_selection.designGroup() == to)
        m_selection.setDesignGroup(std::nullopt);
    return true;
}

} // namespace quorvel
