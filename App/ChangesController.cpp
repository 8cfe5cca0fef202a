/*
 * Works out where a session's git changes tab sits, whether it is in view, and from that opens,
 * raises or closes it. Placement is read from the toolbox store's layouts, and session records
 * come from the link that holds the session. The toggle rests on the visibility test, while the
 * sweep walks the stored layouts and closes tabs through the toolbox controller. No tab state is
 * kept here.
 */
#include "App/ChangesController.h"

#include "App/Selection.h"
#include "App/LinksWatch.h"
#include "App/ToolboxController.h"

#include "Features/Changes/Model/MacChanges.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"


namespace quorvel {

namespace {

ToolTab changesTab(const Session &session) { return ToolTab {Tool::changes, session.id}; }

// Null when the link doesn't list the id; callers copy or read the result at once and don't keep
// the pointer.
const Session *listed(MacLink *link, const QString &sessionId)
{
    for (const Session &s : link->sessions())
        if (s.id == sessionId)
            return &s;
    return nullptr;
}

} // namespace

ChangesController::ChangesController(Links &links, Selection &selection, ToolboxStore &browsers, ToolboxController &toolbox,
                                     QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_toolboxStore(browsers), m_toolbox(toolbox)
{
}

ToolKindActions ChangesController::toolActions()
{
    ToolKindActions actions;
    actions.show = [this](const QString &group) {
        if (const auto session = m_selection.selectedSession(); session && session->changes)
            m_toolboxStore.show(changesTab(*session), group);
    };
    // The session's changes as last read go with the tab: opened again, it reads them afresh.
    actions.close = [this](const ToolTab &tab, const QString &) {
        if (tab.id)
            if (MacLink *holder = m_links.linkForSession(*tab.id))
                holder->client<MacChanges>()->reset(*tab.id);
    };
    return actions;
}

std::optional<Session> ChangesController::changesSession(const ToolTab &tab) const
{
    if (tab.tool != Tool::changes || !tab.id)
        return std::nullopt;
    MacLink *holder = m_links.linkForSession(*tab.id);
    if (!holder)
        return std::nullopt;
    if (const Session *s = listed(holder, *tab.id))
        return *s;
    return std::nullopt;
}

bool ChangesController::showsChanges(const Session &session) const
{
    const QString group = groupKey(session);
    const ToolboxStore::State state = m_toolboxStore.state(group);
    const ToolboxLayout layout = state.layout();
    const ToolTab tab = changesTab(session);
    // Main boxes first, then each tool window's.
    std::optional<BoxRef> ref;
    // Testing `!ref` keeps the first match, so a tab in a main box wins over the same tab in a
    // window.
    for (const ToolBox &box : layout.main)
        for (const ToolTab &t : box.tabs)
            if (!ref && t == tab)
                ref = BoxRef {ToolPlace::main(), box.id};
    for (const ToolWindowState &window : layout.windows)
        for (const ToolBox &box : window.boxes)
            for (const ToolTab &t : box.tabs)
                if (!ref && t == tab)
                    ref = BoxRef {ToolPlace::inWindow(window.id), box.id};
    if (!ref)
        return false;
    // Being in the box isn't enough: with tabs A and B and B shown, A answers false.
    const ToolBox *box = layout.box(*ref);
    if (!box || box->shownTab() != tab)
        return false;
    // In a tool window, being in front of its box settles it; the focused group and `isOpen`
    // matter to the main place only.
    if (!ref->place.isMain())
        return true;
    // The key tool window's group takes precedence over the selected one. If that window belongs
    // to another group, a main tab counts as not shown, and the toggle raises it instead of
    // closing it.
    const std::optional<QString> focused = m_toolbox.keyToolWindow() ? std::optional<QString>(m_toolbox.keyToolWindow()->group) : m_selection.selectedGroup();
    if (!focused || *focused != group)
        return false;
    return state.isOpen;
}

void ChangesController::toggleChanges(const Session &session)
{
    // Selecting comes first because showsChanges may consult the selected group.
    m_selection.setSelection(session.id);
    const ToolTab tab = changesTab(session);
    const QString group = groupKey(session);
    if (showsChanges(session)) {
        m_toolbox.closeTab(tab, group);
        return;
    }
    m_toolboxStore.show(tab, group);
    m_toolbox.reveal(tab, group);
}

void ChangesController::closeEndedChangesTabs()
{
    // Tabs are gathered here and closed after the loops, so no layout changes while it is being
    // walked.
    std::vector<std::pair<ToolTab, QString>> closing;
    for (const auto &[group, stored] : m_toolboxStore.states()) {
        for (const ToolTab &tab : m_toolboxStore.state(group).layout().allTabs()) {
            if (tab.tool != Tool::changes)
                continue;
            if (tab.id) {
                if (MacLink *holder = m_links.linkForSession(*tab.id)) {
                    // A listed session settles the tab: gone closes it, any other status keeps it,
                    // and the group test below is skipped.
                    if (const Session *s = listed(holder, *tab.id)) {
                        if (s->status == SessionStatus::gone)
                            closing.emplace_back(tab, group);
                        continue;
                    }
                }
            }
            // Its session vanished: close it only while a connected computer still lists the group.
            bool groupListed = false;
            // With no computer connected, `groupListed` stays false and the tab remains, so a lost
            // connection isn't taken for an ended session.
            for (MacLink *link : m_links.allLinks()) {
                if (!link->isConnected())
                    continue;
                for (const Session &s : link->sessions())
                    groupListed = groupListed || groupKey(s) == group;
            }
            if (groupListed)
                closing.emplace_back(tab, group);
        }
    }
    for (const auto &[tab, group] : closing)
        m_toolbox.closeTab(tab, group);
}

void ChangesController::startChangesSweep()
{
    // Repeated calls keep the one existing watch.
    if (m_sweep)
        return;
    m_sweep = new LinksWatch(&m_links, [this] { closeEndedChangesTabs(); }, this);
    m_sweep->alsoWatch(&m_toolboxStore, &ToolboxStore::statesChanged);
}

} // namespace quorvel
