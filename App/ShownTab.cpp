/*
 * Gathers the session ids behind the front tabs on screen and hands each link the set of its own.
 * A change in the layouts, the key tool window, the selection or the links runs one full
 * recomputation, so nothing is patched step by step. m_told remembers which links were given a set
 * last time, which lets refresh() and the destructor empty this place on links that no longer show
 * a session.
 */
#include "App/ShownTab.h"

#include "App/Application.h"
#include "App/Links.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <map>
#include <set>

namespace quorvel {

ShownTab::ShownTab(Application *app, QObject *parent) : QObject(parent), m_app(app)
{
    m_watcher = new Watcher([this] { refresh(); }, this);
    m_watcher->watch(app->browsers(), &ToolboxStore::statesChanged);
    m_watcher->watch(app->toolbox(), &ToolboxController::keyToolWindowChanged);
    m_watcher->watch(&app->selection(), &Selection::selectionChanged);
    for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged})
        m_watcher->watch(&app->links(), signal);
    refresh();
}

ShownTab::~ShownTab()
{
    for (const QPointer<MacLink> &link : m_told)
        if (link)
            link->setShown(MacLink::ShownPlace::tab, {});
}

void ShownTab::refresh()
{
    ToolboxController &toolbox = *m_app->toolbox();
    ToolboxStore &store = *m_app->browsers();
    // The front tab of the tool window with the keyboard, and of the selected group's open
    // main toolbox: both are on screen.
    std::vector<std::pair<QString, ToolTab>> fronts;
    if (const auto key = toolbox.keyToolWindow())
        if (const auto tab = store.state(key->group).layout().activeTab(key->id))
            fronts.emplace_back(key->group, *tab);
    if (const auto group = m_app->selection().selectedGroup(); group && toolbox.isMainToolboxOpen())
        if (const auto tab = store.state(*group).layout().activeTab())
            fronts.emplace_back(*group, *tab);

    // Sets drop duplicates: when both front tabs belong to one session, its link is given that id
    // once.
    std::map<MacLink *, std::set<QString>> shown;
    const auto add = [&](const QString &sessionId) {
        if (MacLink *link = m_app->links().linkForSession(sessionId))
            shown[link].insert(sessionId);
    };
    for (const auto &[group, tab] : fronts) {
        if (!tab.id || (tab.tool != Tool::plan && tab.tool != Tool::changes && tab.tool != Tool::terminal))
            continue;
        add(*tab.id);
        // A terminal tab shows the sessions split beside it too.
        if (tab.tool == Tool::terminal)
            if (const auto &splits = store.state(group).terminalSplits)
                if (const auto it = splits->find(*tab.id); it != splits->end())
                    for (const QString &id : it->second)
                        add(id);
    }
    // Runs before m_told is cleared, as that is the record of links told earlier. If A and B were
    // told before and only B shows a session now, A gets an empty set here and B its new set
    // below. A deleted link reads as null and is skipped.
    for (const QPointer<MacLink> &link : m_told)
        if (link && !shown.count(link.data()))
            link->setShown(MacLink::ShownPlace::tab, {});
    m_told.clear();
    for (auto &[link, ids] : shown) {
        link->setShown(MacLink::ShownPlace::tab, std::move(ids));
        m_told.emplace_back(link);
    }
}

} // namespace quorvel
