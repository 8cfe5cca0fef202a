// The toolbox's commands as the menus, the top row, the palette and the sidebar run them.
// Every layout change goes through the BrowserStore, which stores and saves only real changes.

#include "App/ToolboxController.h"

#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/BrowserController.h"
#include "App/CanvasController.h"
#include "App/TerminalsController.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Browser/Model/PageScheme.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Browser/Views/WebPage.h"
#include "UI/Appearance.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// The front browser or canvas tab's page when it has one already; none is made for asking.
WebPage *madeFrontPage(const ToolboxController &toolbox, const LivePages &livePages, const CanvasController &canvases,
                       bool browsersOnly)
{
    const auto front = toolbox.frontToolTab();
    if (!front || (front->tab.tool != Tool::browser && (browsersOnly || front->tab.tool != Tool::canvas)))
        return nullptr;
    const auto &pages = front->tab.tool == Tool::browser ? livePages.pages : canvases.canvasPages;
    const auto it = pages.find(toolMoves::pageKey(front->group, front->tab));
    return it != pages.end() ? qobject_cast<WebPage *>(it->second.data()) : nullptr;
}

} // namespace

ToolboxController::ToolboxController(Links &links, Selection &selection, Presentation &presentation,
                                     LivePages &livePages, CommandFailures &failures, GroupOrderStore &groupOrders,
                                     BrowserStore &browsers, ToolDropZones &dropZones, TerminalsController &terminals,
                                     BrowserController &browser, CanvasController &canvases,
                                     std::function<QWidget *()> mainWindow, std::function<void(QWidget *)> bringForward,
                                     QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_presentation(presentation), m_livePages(livePages),
      m_failures(failures), m_groupOrders(groupOrders), m_browsers(browsers), m_dropZones(dropZones),
      m_terminals(terminals), m_browser(browser), m_canvases(canvases), m_mainWindow(std::move(mainWindow)),
      m_bringForward(std::move(bringForward))
{
}

ToolboxController::~ToolboxController() = default;

void ToolboxController::openToolWindow(const ToolWindowRef &ref)
{
    if (m_toolWindowsOpen)
        Q_EMIT toolWindowRequested(ref);
}

void ToolboxController::toggleToolbox()
{
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    BrowserStore *store = &m_browsers;
    if (isMainToolboxOpen()) {
        // Whichever command hides it, nothing of the toolbox stays in force behind it.
        store->setOpen(false, *group);
        mainToolboxEmptied(*group);
        return;
    }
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
    BrowserStore *store = &m_browsers;
    switch (tool) {
    case Tool::browser: {
        const auto tabs = store->state(*group).layout().allTabs();
        const auto first = std::find_if(tabs.begin(), tabs.end(), [](const ToolTab &t) { return t.tool == Tool::browser; });
        if (first != tabs.end()) {
            const ToolTab tab = *first;
            store->show(tab, *group);
            reveal(tab, *group);
        } else {
            store->show(ToolTab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)}, *group);
        }
        // Focus first: the bar that is on screen takes the request only while the toolbox has the keyboard.
        m_presentation.setBrowserFocused(true);
        m_presentation.bumpAddressBarRequest();
        return;
    }
    case Tool::canvas:
        if (const auto tab = m_canvases.canvasTab(*group)) {
            store->show(*tab, *group);
            reveal(*tab, *group);
        } else {
            addCanvas(*group);
        }
        break;
    case Tool::plan:
        if (const auto session = m_selection.selectedSession(); session && session->plan) {
            const ToolTab tab {Tool::plan, session->id};
            const QString home = session->group.value_or(session->id);
            store->show(tab, home);
            reveal(tab, home);
        }
        break;
    case Tool::terminal:
        m_terminals.showTerminal();
        break;
    case Tool::changes:
        if (const auto session = m_selection.selectedSession(); session && session->changes)
            store->show(ToolTab {Tool::changes, session->id}, *group);
        break;
    default: {
        // A kind a feature registered: its first tab in the group, or a new one.
        const auto tabs = store->state(*group).layout().allTabs();
        const auto first = std::find_if(tabs.begin(), tabs.end(), [tool](const ToolTab &t) { return t.tool == tool; });
        const ToolTab tab = first != tabs.end() ? *first : ToolTab {tool, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        store->show(tab, *group);
        reveal(tab, *group);
        break;
    }
    }
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::toggleTool(Tool tool)
{
    if (const auto front = frontToolTab(); front && front->tab.tool == tool) {
        closeTab(front->tab, front->group);
        return;
    }
    showTool(tool);
}

std::optional<ToolTab> ToolboxController::showBlankCanvas(const QString &group)
{
    CanvasController *canvases = &m_canvases;
    std::optional<ToolTab> tab = canvases->canvasTab(group);
    bool blank = false;
    if (tab && tab->id) {
        // A paired computer's canvas is judged by its service's listing; nothing of it is here.
        if (canvases->remoteCanvasLink(group))
            blank = canvases->canvasBoards(group, *tab).empty();
        else if (const auto folder = canvasFolder(*tab, group))
            blank = folder->isEmpty() || Canvas::boards(*folder).empty();
    }
    if (blank)
        m_browsers.show(*tab, group);
    else
        tab = addCanvas(group);
    if (tab)
        reveal(*tab, group);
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
    const auto window = key ? std::optional(key->id) : std::nullopt;
    if (const auto ref = m_browsers.state(*group).layout().activeRef(window))
        m_browsers.cycle(*ref, step, *group);
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::moveFrontTab(int offset)
{
    const auto front = frontToolTab();
    if (front && hasNeighbourTab(offset))
        m_browsers.moveTab(front->tab, offset, front->group);
}

void ToolboxController::mergeToolWindows()
{
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    m_browsers.gatherWindows(*group);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::addToToolbox()
{
    // The key tool window's active box, when it has one; else the main toolbox's.
    if (const auto key = keyToolWindow()) {
        if (const auto ref = m_browsers.state(key->group).layout().activeRef(key->id)) {
            setToolboxAddRequest(ToolboxAddRequest {key->group, ref->box, QUuid::createUuid()});
            return;
        }
    }
    const auto group = m_selection.selectedGroup();
    if (!group)
        return;
    const ToolboxLayout layout = m_browsers.state(*group).layout();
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
    m_browsers.setOpen(true, *group);
    QTimer::singleShot(150, this, [this, request] { setToolboxAddRequest(request); });
}

void ToolboxController::toggleFullScreen()
{
    Q_EMIT fullScreenToggleRequested();
}

void ToolboxController::closeFrontTab()
{
    if (m_terminals.closeFocusedTerminalPane())
        return;
    if (const auto front = frontToolTab())
        closeTab(front->tab, front->group);
}

bool ToolboxController::splitFocusedTerminal()
{
    return m_terminals.splitFocusedTerminal();
}

void ToolboxController::splitFrontTerminal()
{
    m_terminals.splitFrontTerminal();
}

void ToolboxController::newTerminal()
{
    if (const auto group = focusedGroup())
        m_terminals.newTerminal(*group);
}

bool ToolboxController::canNewTerminal() const
{
    const auto group = focusedGroup();
    return group && m_terminals.canOpenTerminal(*group);
}

void ToolboxController::showTerminal()
{
    m_terminals.showTerminal();
}

void ToolboxController::newBrowserTab()
{
    if (const auto group = focusedGroup())
        newBrowser(*group);
}

bool ToolboxController::hasToolWindows() const
{
    const auto group = m_selection.selectedGroup();
    return group && !m_browsers.state(*group).layout().windows.empty();
}

void ToolboxController::fitCanvas()
{
    if (const auto front = frontToolTab(); front && front->tab.tool == Tool::canvas)
        m_browsers.setCanvasZoom(std::nullopt, front->tab.id, front->group);
}

void ToolboxController::toggleDesign()
{
    const auto group = focusedGroup();
    m_selection.setDesignGroup(m_selection.designGroup() && m_selection.designGroup() == group ? std::nullopt : group);
}

bool ToolboxController::isFrontPageDark() const
{
    const auto front = frontToolTab();
    const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    if (!front)
        return appDark;
    const BrowserStore *store = &m_browsers;
    return pageScheme::shownDark(front->tab.tool == Tool::canvas ? store->canvasScheme(front->tab.id, front->group)
                                                                 : store->scheme(front->tab.id, front->group),
                                 appDark);
}

void ToolboxController::togglePageScheme()
{
    const auto front = frontToolTab();
    if (!front)
        return;
    const BrowserScheme next = pageScheme::next(isFrontPageDark());
    if (front->tab.tool == Tool::canvas)
        m_browsers.setCanvasScheme(next, front->tab.id, front->group);
    else
        m_browsers.setScheme(next, front->tab.id, front->group);
}

bool ToolboxController::canReloadPage() const
{
    // Only a page with an address has something to reload.
    const WebPage *page = madeFrontPage(*this, m_livePages, m_canvases, false);
    return page && !page->url().isEmpty();
}

bool ToolboxController::canGoBack() const
{
    const WebPage *page = madeFrontPage(*this, m_livePages, m_canvases, true);
    return page && page->canGoBack();
}

bool ToolboxController::canGoForward() const
{
    const WebPage *page = madeFrontPage(*this, m_livePages, m_canvases, true);
    return page && page->canGoForward();
}

void ToolboxController::reloadPage()
{
    if (WebPage *page = m_browser.frontPage())
        page->reload();
}

void ToolboxController::back()
{
    if (WebPage *page = madeFrontPage(*this, m_livePages, m_canvases, true))
        page->back();
}

void ToolboxController::forward()
{
    if (WebPage *page = madeFrontPage(*this, m_livePages, m_canvases, true))
        page->forward();
}

void ToolboxController::showWebInspector()
{
    m_browser.toggleWebInspector();
}

} // namespace quorvel
