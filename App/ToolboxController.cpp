// The toolbox's commands as the menus, the top row, the palette and the sidebar run them.
// Every layout change goes through the ToolboxStore, which stores and saves only real changes.

#include "App/ToolboxController.h"

#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolActions.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Browser/Model/PageScheme.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Appearance.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace quorvel {

// References are kept, not copies, so each of them has to outlive the controller. `m_actions` may
// still be empty here; the commands therefore look their kind up in it at each call and keep
// nothing from it.
ToolboxController::ToolboxController(Links &links, Selection &selection, Presentation &presentation,
                                     GroupOrderStore &groupOrders, ToolboxStore &browsers,
                                     ToolDropZones &dropZones, const ToolActions &actions,
                                     std::function<QWidget *()> mainWindow, std::function<void(QWidget *)> bringForward,
                                     QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_presentation(presentation),
      m_groupOrders(groupOrders), m_toolboxStore(browsers), m_dropZones(dropZones), m_actions(actions),
      m_mainWindow(std::move(mainWindow)), m_bringForward(std::move(bringForward))
{
}

// Defined here because the header only forward-declares ToolDragGhost, and the unique_ptr holding
// it needs the complete type to delete it.
ToolboxController::~ToolboxController() = default;

void ToolboxController::openToolWindow(const ToolWindowRef &ref)
{
    // A request made before allowToolWindows() is dropped, not queued, so the caller has to ask
    // again later.
    if (m_toolWindowsOpen)
        Q_EMIT toolWindowRequested(ref);
}

void ToolboxController::toggleToolbox()
{
    // Acts on the selected group even while a tool window of another group has the keyboard,
    // unlike the commands that go through focusedGroup().
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    ToolboxStore *store = &m_toolboxStore;
    if (isMainToolboxOpen()) {
        // Whichever command hides it, nothing of the toolbox stays in force behind it.
        store->setOpen(false, *group);
        mainToolboxEmptied(*group);
        return;
    }
    // The store may already count the toolbox as open here: isMainToolboxOpen() also asks for a
    // tab, so an open but empty toolbox gets its browser tab instead of being hidden.
    if (store->state(*group).layout().mainTabs().empty()) {
        // Opening an empty toolbox gives it a browser tab, in front, its address bar focused.
        store->show(ToolTab {Tool::browser, std::nullopt}, *group);
        store->setOpen(true, *group);
        m_presentation.setBrowserFocused(true);
        m_presentation.bumpAddressBarRequest();
        return;
    }
    store->setOpen(true, *group);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::showTool(Tool tool)
{
    const auto group = focusedGroup();
    if (!group)
        return;
    // A kind with its own `show` takes over completely: neither the tab search nor reveal() below
    // runs for it.
    if (const ToolKindActions *actions = m_actions.of(tool); actions && actions->show) {
        actions->show(*group);
    } else {
        // The toolbox's own way: the kind's first tab in the group, or a new one.
        const auto tabs = m_toolboxStore.state(*group).layout().allTabs();
        const auto first = std::find_if(tabs.begin(), tabs.end(), [tool](const ToolTab &t) { return t.tool == tool; });
        const ToolTab tab = first != tabs.end() ? *first : ToolTab {tool, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        // The store comes first: a tab just made is in no layout until show() puts it there, and
        // reveal() looks for the window that holds it.
        m_toolboxStore.show(tab, *group);
        reveal(tab, *group);
    }
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::toggleTool(Tool tool)
{
    // Only the front tab counts. A terminal lying behind a browser tab is brought forward by
    // showTool(), and it takes a second call to close it. The tab closes in the front tab's own
    // group.
    if (const auto front = frontToolTab(); front && front->tab.tool == tool) {
        closeTab(front->tab, front->group);
        return;
    }
    showTool(tool);
}

std::optional<ToolTab> ToolboxController::newTab(Tool tool, const std::optional<BoxRef> &box)
{
    const auto group = focusedGroup();
    if (!group)
        return std::nullopt;
    // The kind's answer is passed on as it is, so none here means that the kind made no tab; the
    // toolbox does not then try its own way.
    if (const ToolKindActions *actions = m_actions.of(tool); actions && actions->newTab)
        return actions->newTab(*group, box);
    const ToolTab tab {tool, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    place(tab, *group, box);
    return tab;
}

void ToolboxController::cycleFrontTab(int step)
{
    if (!isToolboxShown())
        return;
    const auto group = focusedGroup();
    if (!group)
        return;
    const auto key = keyToolWindow();
    // No window id stands for the main window, so the step stays inside the active box of
    // whichever window has the keyboard.
    const auto window = key ? std::optional(key->id) : std::nullopt;
    if (const auto ref = m_toolboxStore.state(*group).layout().activeRef(window))
        m_toolboxStore.cycle(*ref, step, *group);
    // `group` is set at this point, so an unset design group never matches. Design mode ends even
    // when there was no active box to cycle.
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::moveFrontTab(int offset)
{
    const auto front = frontToolTab();
    // The check keeps a move inside the box with no wrapping: the tab at index 0 with offset -1
    // would land at -1, so nothing happens.
    if (front && hasNeighbourTab(offset))
        m_toolboxStore.moveTab(front->tab, offset, front->group);
}

void ToolboxController::mergeToolWindows()
{
    // The same group hasToolWindows() reads, so the menu item's state and its effect concern the
    // same windows.
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    m_toolboxStore.gatherWindows(*group);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::addToToolbox()
{
    // The key tool window's active box, when it has one; else the main toolbox's.
    if (const auto key = keyToolWindow()) {
        // A key tool window without an active box falls through to the selected group's main
        // toolbox, which may belong to another group.
        if (const auto ref = m_toolboxStore.state(key->group).layout().activeRef(key->id)) {
            // The fresh id makes each request differ from the last. Without it, asking the same
            // box twice would write an equal value, and setToolboxAddRequest() would notify
            // nobody.
            setToolboxAddRequest(ToolboxAddRequest {key->group, ref->box, QUuid::createUuid()});
            return;
        }
    }
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    const ToolboxLayout layout = m_toolboxStore.state(*group).layout();
    const auto ref = layout.activeRef();
    // An empty toolbox has no box to ask: the window's Add menu offers every tool instead.
    if (layout.mainTabs().empty() || !ref) {
        m_presentation.bumpAddMenuRequest();
        return;
    }
    m_presentation.setBrowserFocused(true);
    const ToolboxAddRequest request {*group, ref->box, QUuid::createUuid()};
    if (isMainToolboxOpen()) {
        setToolboxAddRequest(request);
        return;
    }
    // The box's add button answers once its strip is on screen.
    m_toolboxStore.setOpen(true, *group);
    // The request is captured by value, so selecting another group during the 150 ms does not
    // redirect it. With `this` as context, the call is dropped if the controller is destroyed
    // first.
    QTimer::singleShot(150, this, [this, request] { setToolboxAddRequest(request); });
}

void ToolboxController::toggleFullScreen()
{
    Q_EMIT fullScreenToggleRequested();
}

void ToolboxController::closeFrontTab()
{
    if (const auto front = frontToolTab())
        closeTab(front->tab, front->group);
}

void ToolboxController::showTerminal()
{
    if (const ToolKindActions *actions = m_actions.of(Tool::terminal); actions && actions->show) {
        // With no focused group nothing happens; the return below keeps the kind's way from
        // falling back to showTool().
        if (const auto group = focusedGroup())
            actions->show(*group);
        return;
    }
    showTool(Tool::terminal);
}

bool ToolboxController::hasToolWindows() const
{
    const auto group = m_selection.selectedGroup();
    // Counts the windows listed in the stored layout, whether or not they are on screen.
    return group && !m_toolboxStore.state(*group).layout().windows.empty();
}

void ToolboxController::fitCanvas()
{
    // Storing no zoom is what forgets it; with a front tab of another kind nothing is written.
    if (const auto front = frontToolTab(); front && front->tab.tool == Tool::canvas)
        m_toolboxStore.setCanvasZoom(std::nullopt, front->tab.id, front->group);
}

void ToolboxController::toggleDesign()
{
    const auto group = focusedGroup();
    // Three outcomes: design mode on for the focused group goes off; on for another group it moves
    // to the focused one; off, it goes on. With no focused group the result is none in each case.
    m_selection.setDesignGroup(m_selection.designGroup() && m_selection.designGroup() == group ? std::nullopt : group);
}

bool ToolboxController::isFrontPageDark() const
{
    const auto front = frontToolTab();
    const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    if (!front)
        return appDark;
    const ToolboxStore *store = &m_toolboxStore;
    // Canvases and other tabs keep their schemes under separate store calls. togglePageScheme()
    // makes the same choice, and the two must agree or a flip would be written where this does not
    // read it.
    return pageScheme::shownDark(front->tab.tool == Tool::canvas ? store->canvasScheme(front->tab.id, front->group)
                                                                 : store->scheme(front->tab.id, front->group),
                                 appDark);
}

void ToolboxController::togglePageScheme()
{
    const auto front = frontToolTab();
    if (!front)
        return;
    // Starts from what is shown, not from the stored scheme, so a page that merely follows a dark
    // application still changes visibly on the first flip.
    const BrowserScheme next = pageScheme::next(isFrontPageDark());
    if (front->tab.tool == Tool::canvas)
        m_toolboxStore.setCanvasScheme(next, front->tab.id, front->group);
    else
        m_toolboxStore.setScheme(next, front->tab.id, front->group);
}

} // namespace quorvel
