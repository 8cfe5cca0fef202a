// The groups' tool rows: each tab's row in its group's block, its menu, and drops on it; the
// blocks as the zones where a dragged tool tab joins a group.

#include "Features/Sidebar/Views/SidebarView.h"

#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Views/SidebarViewParts.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/PlainText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace quorvel {

using namespace ui;
using sidebar_view::GroupStack;

// Creates and finds the tool rows inside group blocks, builds their menu and applies drops of tool
// tabs. A row is identified by its group's id and its tab, and every action passes that pair on to
// m_context or to the store behind it. Rows are created once and kept in the block's map, while
// the block's shown list decides which of them count as visible. The drag code calls
// registerToolZones each time it measures frames.
SidebarToolRow *SidebarView::toolRowFor(Block &block, const ToolTab &tab)
{
    // A reference into the map: a first lookup inserts a null entry, and the assignment below
    // fills it, so later calls return the same row.
    SidebarToolRow *&slot = block.tools[tab.text()];
    if (slot)
        return slot;
    slot = new SidebarToolRow(this, block.id, tab, block.stack);
    // The handler captures copies, since the block and tab references may not outlive this call.
    const QString group = block.id;
    connect(slot, &SidebarToolRow::selected, this, [this, group, tab] { selectTool(tab, group); });
    return slot;
}

QMenu *SidebarView::toolRowMenu(const SidebarToolRow *row, QWidget *parent) { return toolMenu(row->group(), row->tab(), parent); }

bool SidebarView::takeToolDrop(const SidebarToolRow *row, const std::vector<SessionDragItem> &items, bool after)
{
    return dropOnToolRow(items, after, row->group(), row->tab());
}

std::optional<std::pair<ToolTab, QString>> SidebarView::draggedTool(const SessionDragItem &item)
{
    // Both the tab's text and its source group are needed, and the text must parse. Otherwise the
    // item is not treated as a tool.
    if (!item.tool || !item.toolGroup)
        return std::nullopt;
    const auto tab = ToolTab::fromText(*item.tool);
    if (!tab)
        return std::nullopt;
    return std::pair {*tab, *item.toolGroup};
}

bool SidebarView::dropOnToolRow(const std::vector<SessionDragItem> &items, bool after, const QString &groupId,
                                const ToolTab &tab)
{
    // The result says whether the drop was taken, not whether anything moved. Only the first item
    // is looked at.
    if (items.empty())
        return false;
    // Taken whatever it carries; a dragged session changes nothing here.
    const auto tool = draggedTool(items.front());
    if (!tool)
        return true;
    if (tool->second != groupId) {
        // Coming from another group, the tab is moved there, or copied while Alt is held. The
        // position relative to this row plays no part in that case.
        m_context->moveTool(tool->first, tool->second, groupId, dropModifiers() & Qt::AltModifier);
        return true;
    }
    // Within the same group the tab is reordered, to just before or after this row's tab.
    if (ToolboxStore *store = m_context->browsers())
        store->move(tool->first, tab, after, groupId);
    return true;
}

void SidebarView::selectTool(const ToolTab &tab, const QString &groupId)
{
    // Focusing needs the whole group, so the id is looked up among the shown ones. An id that is
    // not there does nothing.
    for (const SessionGroup &g : m_shown)
        if (g.id == groupId)
            return m_context->focusTool(tab, g);
}

void SidebarView::closeTool(const ToolTab &tab, const QString &groupId)
{
    m_context->closeTab(tab, groupId);
}

bool SidebarView::showsTools()
{
    return settings::sidebarShowsTools.value();
}

QMenu *SidebarView::toolMenu(const QString &groupId, const ToolTab &tab, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("SidebarToolMenu"));
    menu->setToolTipsVisible(true);
    const ToolRowContent content = ToolRowContent::of(*m_context, groupId, tab);
    if (tab.tool == Tool::canvas && content.published) {
        const QUrl link = *content.published;
        connect(menu->addAction(QStringLiteral("Copy Published Link")), &QAction::triggered, menu, [link] {
            if (QClipboard *board = QGuiApplication::clipboard()) {
                board->clear();
                // The fully encoded form keeps the copied link valid as plain text, with a space
                // written as %20 for instance.
                board->setText(link.toString(QUrl::FullyEncoded));
            }
        });
        menu->addSeparator();
    }
    // Where the tab lives.
    ToolboxStore *store = m_context->browsers();
    // Without a store or a known place for the tab there is no ref, and the entry for going back
    // to the main window is left out.
    const auto ref = store ? store->state(groupId).layout().ref(tab) : std::nullopt;
    if (ref && !ref->place.isMain())
        connect(menu->addAction(QStringLiteral("Move to Main Window")), &QAction::triggered, this,
                [this, tab, groupId] { m_context->moveToolToMainWindow(tab, groupId); });
    QAction *newWindow = menu->addAction(QStringLiteral("Move to New Window"));
    newWindow->setEnabled(m_context->canOpenToolWindows());
    connect(newWindow, &QAction::triggered, this, [this, tab, groupId] { m_context->moveToolToNewWindow(tab, groupId); });
    // The groups it may go to.
    if (tab.tool == Tool::browser || tab.tool == Tool::canvas) {
        std::vector<SessionGroup> others;
        for (const SessionGroup &g : m_shown)
            if (g.id != groupId)
                others.push_back(g);
        // A refusal disables moving and becomes that submenu's tooltip. Copying passes no reason,
        // so it stays available as long as there is another group.
        const auto refusal = m_context->moveRefusal(tab, groupId);
        auto groupsMenu = [&](const QString &title, bool copy, const std::optional<QString> &reason) {
            QMenu *sub = menu->addMenu(title);
            sub->setToolTipsVisible(true);
            for (const SessionGroup &g : others) {
                const QString target = g.id;
                connect(sub->addAction(g.name()), &QAction::triggered, this,
                        [this, tab, groupId, target, copy] { m_context->moveTool(tab, groupId, target, copy); });
            }
            // An unusable submenu is shown disabled instead of being left out.
            sub->menuAction()->setEnabled(!others.empty() && !reason);
            if (reason)
                sub->menuAction()->setToolTip(ui::plainTip(*reason));
        };
        groupsMenu(QStringLiteral("Move to Group"), false, refusal);
        if (tab.tool == Tool::canvas && tab.id)
            groupsMenu(QStringLiteral("Copy to Group"), true, std::nullopt);
    }
    menu->addSeparator();
    connect(menu->addAction(content.closeTitle()), &QAction::triggered, this,
            [this, tab, groupId] { closeTool(tab, groupId); });
    return menu;
}

std::vector<SidebarToolRow *> SidebarView::toolRows(const QString &groupId) const
{
    std::vector<SidebarToolRow *> out;
    const auto it = m_blocks.find(groupId);
    if (it == m_blocks.end())
        return out;
    // Walks the widgets in displayed order and picks out the tool rows. A row that is kept in the
    // map but not currently shown is not returned.
    for (QWidget *w : it->second->shown)
        if (auto *row = qobject_cast<SidebarToolRow *>(w))
            out.push_back(row);
    return out;
}

SidebarToolRow *SidebarView::toolRow(const QString &groupId, const ToolTab &tab) const
{
    for (SidebarToolRow *row : toolRows(groupId))
        if (row->tab() == tab)
            return row;
    return nullptr;
}

std::optional<bool> SidebarView::toolDropHighlight(const QString &groupId) const
{
    const auto it = m_blocks.find(groupId);
    // Empty means no such block or no tool hovering over it, false a drag that would be accepted,
    // and true one that is refused.
    return it == m_blocks.end() ? std::nullopt : static_cast<GroupStack *>(it->second->stack)->toolOver();
}

void SidebarView::registerToolZones()
{
    // Hidden blocks are not registered as zones.
    for (const auto &[id, block] : m_blocks)
        if (block->stack->isVisible())
            m_context->registerToolDropZone(id, block->stack);
}

} // namespace quorvel
