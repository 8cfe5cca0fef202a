/*
 * Gives toolbox views one interface to the application: getters read the controllers and stores,
 * and actions are passed to the controller that owns them. The constructor merges the parts'
 * change signals into `changed`, keeps drags on a signal of their own, and registers the pane
 * makers, so it has to run before a pane of those kinds is made. The context caches none of the
 * state it reports, so a view that hears `changed` asks again through the getters. Full screen is
 * the main exception to plain forwarding, as it is decided here between a tool window and the main
 * toolbox.
 */
#pragma once

// The toolbox views' context over the application state, and the makers of each tool kind's
// pane. Header-only: the application (and tests that link it) include this and compile it.
// One context serves every toolbox of one state (App/AppHosts.h).
// Of the application it uses: `browsers()`, `canvases()`, `comments()`, `dropZones()`, `keymap()`,
// `links()`, `livePages()`, `plans()`, `presentation()`, `terminals()`, `toolbox()`.

#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/CanvasController.h"
#include "App/PlansController.h"
#include "App/TerminalsController.h"
#include "App/ToolboxController.h"
#include "App/CommentsController.h"
#include "App/CanvasPane.h"
#include "App/PublishedMarksWatch.h"
#include "App/WindowTopRow.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Changes/Views/ChangesPane.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Link/MacLink.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace quorvel {

class AppToolboxContext final : public ToolboxContext {
public:
    // The hosts it hands to each tool kind's panes, made before it (App/AppHosts.h).
    AppToolboxContext(Application *app, ChangesHost *changes, TerminalHost *terminal, BrowserContext *browser, PlanHost *plan,
                      views::CommentsContext *comments)
        : ToolboxContext(app), m_app(app), m_links(app->links()), m_presentation(app->presentation()),
          m_livePages(app->livePages()), m_keymap(app->keymap()), m_toolboxStore(app->browsers()), m_dropZones(app->dropZones()),
          m_comments(*app->comments()), m_terminals(*app->terminals()), m_plans(*app->plans()), m_canvases(*app->canvases()),
          m_toolbox(*app->toolbox())
    {
        // The signals in each of these lists share one signature, which lets a single loop
        // variable hold them; a signal with other parameters needs a connect of its own.
        for (auto signal : {&Presentation::isBrowserFocusedChanged, &Presentation::isBrowserFullScreenChanged})
            connect(&m_presentation, signal, this, &ToolboxContext::changed);
        connect(&m_livePages, &LivePages::livePagesChanged, this, &ToolboxContext::changed);
        for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&m_links, signal, this, &ToolboxContext::changed);
        for (auto signal : {&ToolboxController::toolboxAddRequestChanged, &ToolboxController::keyToolWindowChanged})
            connect(&m_toolbox, signal, this, &ToolboxContext::changed);
        for (auto signal : {&CanvasController::canvasBusyChanged, &CanvasController::canvasBoardCountsChanged,
                            &CanvasController::canvasNamesChanged})
            connect(&m_canvases, signal, this, &ToolboxContext::changed);
        // Drags bypass `changed`, so a drag update does not by itself make the views that listen
        // for `changed` read everything again.
        connect(&m_toolbox, &ToolboxController::toolDragChanged, this, &ToolboxContext::toolDragChanged);
        // The watch is a child of this context and goes away with it, so no member needs to hold
        // it.
        connect(new PublishedMarksWatch(app->links(), this), &PublishedMarksWatch::changed, this, &ToolboxContext::changed);
        // Each tool kind's feature makes its panes.
        ToolMakers &tools = toolMakers();
        // The makers capture the host pointers by value and use them later, whenever a pane is
        // made, so each host must still exist then and not just during construction.
        tools.add(Tool::changes, [changes](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new views::ChangesPane(group, tab, changes, parent);
        });
        tools.add(Tool::terminal, [terminal](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new TerminalPane(terminal, group, tab, parent);
        });
        tools.add(Tool::browser, [browser](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new BrowserPane(browser, group, tab, parent);
        });
        tools.add(Tool::plan, [plan](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new views::PlanPane(group, tab, plan, parent);
        });
        // A canvas pane takes the application itself along with the comments and browser contexts,
        // where the other kinds each need a single host.
        tools.add(Tool::canvas, [app, comments, browser](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new CanvasPane(app, comments, browser, group, tab, parent);
        });
    }


    ToolboxStore *browsers() const override { return m_toolboxStore; }
    ToolDropZones *dropZones() const override { return m_dropZones; }
    std::optional<ToolDrag> toolDrag() const override { return m_toolbox.toolDrag(); }
    bool isBrowserFocused() const override { return m_presentation.isBrowserFocused(); }
    void setBrowserFocused(bool focused) override { m_presentation.setBrowserFocused(focused); }
    bool isBrowserFullScreen() const override { return m_presentation.isBrowserFullScreen(); }
    bool showsThisComputer() const override
    {
        // With no computer chosen, the view counts as showing this one. With one chosen, its id
        // must equal the local link's, so the answer is false while there is no local link.
        return !m_links.shownComputer() || (m_links.localLink() && *m_links.shownComputer() == m_links.localLink()->id());
    }
    // The keymap is held as a pointer and may be null, in which case menus get an empty hint.
    QString menuHint(const QString &action) const override { return m_keymap ? m_keymap->menuHint(action) : QString(); }

    std::optional<QString> livePageTitle(const QString &key) const override
    {
        // Browser pages are stored under the tool kind and the key together, so the kind has to be
        // given as well as the key.
        const QObject *page = m_livePages.page({Tool::browser, key});
        if (!page)
            return std::nullopt;
        const QVariant title = page->property("title");
        // An invalid variant means the page has no such property and gives nullopt; a page whose
        // title is an empty string still returns that empty string.
        return title.isValid() ? std::optional(title.toString()) : std::nullopt;
    }
    bool isPageLoading(const QString &key) const override
    {
        const QObject *page = m_livePages.page({Tool::browser, key});
        // A key without a live page reads as not loading, as does a page that lacks the property,
        // since an invalid variant converts to false.
        return page && page->property("isLoading").toBool();
    }
    QString canvasName(const QString &group, const ToolTab &tab) const override { return m_canvases.canvasName(group, tab); }
    std::optional<int> canvasBoardCount(const QString &key) const override
    {
        const auto it = m_canvases.canvasBoardCounts().find(key);
        // Nullopt says that no count is recorded for the key, which a caller can tell apart from a
        // recorded count of 0.
        return it == m_canvases.canvasBoardCounts().end() ? std::nullopt : std::optional(it->second);
    }
    bool isCanvasBusy(const QString &key) const override { return m_canvases.canvasBusy().count(key) > 0; }
    std::optional<Session> tabSession(const ToolTab &tab) const override
    {
        // Terminal tabs go through the same lookup that their titles use; for the other kinds a
        // tab's id, when it has one, is tried directly as a session id.
        if (tab.tool == Tool::terminal)
            return m_links.terminalSession(tab);
        if (!tab.id)
            return std::nullopt;
        if (MacLink *link = m_links.linkForSession(*tab.id))
            return link->session(*tab.id);
        return std::nullopt;
    }
    QString planTitle(const ToolTab &tab) const override { return m_plans.planTitle(tab); }
    QString terminalTitle(const ToolTab &tab) const override { return m_links.terminalTitle(tab); }
    // This computer's published canvases and any computer's published plans.
    bool isPublished(const QString &group, const ToolTab &tab) const override { return m_comments.publishedLink(tab, group).has_value(); }
    int commentCount(const QString &group, const ToolTab &tab) const override
    {
        // The minimum is taken in 64 bits before narrowing: a count of 2147483648 becomes
        // 2147483647, where a bare cast to a 32-bit int would normally turn it negative. Casting
        // first would make the limit useless.
        return int(std::min<qint64>(m_comments.commentCount(tab, group), std::numeric_limits<int>::max()));
    }

    std::vector<GroupChoice> toolMoveGroups(const QString &from) const override
    {
        std::vector<GroupChoice> out;
        // Only the id and the display name are copied, in the controller's order, so the views do
        // not depend on the session group type.
        for (const SessionGroup &g : m_toolbox.toolMoveGroups(from))
            out.push_back({g.id, g.name()});
        return out;
    }
    std::optional<QString> moveRefusal(const ToolTab &tab, const QString &group) const override
    {
        return m_toolbox.moveRefusal(tab, group);
    }
    std::vector<ClosedCanvas> closedCanvases(const QString &group) const override
    {
        std::vector<ClosedCanvas> out;
        // The controller's nested type is copied field by field into the context's type of the
        // same name, keeping the order.
        for (const CanvasController::ClosedCanvas &c : m_canvases.closedCanvases(group))
            out.push_back({c.tab, c.name, c.boards});
        return out;
    }
    bool canOpenTerminal(const QString &group) const override { return m_terminals.canOpenTerminal(group); }
    std::optional<ToolboxAddRequest> toolboxAddRequest() const override { return m_toolbox.toolboxAddRequest(); }
    void clearToolboxAddRequest() override { m_toolbox.setToolboxAddRequest(std::nullopt); }

    void closeTab(const ToolTab &tab, const QString &group) override { m_toolbox.closeTab(tab, group); }
    void moveToMainWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToMainWindow(tab, group); }
    void moveToNewWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToNewWindow(tab, group); }
    void moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy) override
    {
        m_toolbox.moveTool(tab, from, to, copy);
    }
    void newBrowser(const QString &group, const BoxRef &box) override { m_toolbox.newBrowser(group, box); }
    void addCanvas(const QString &group, const BoxRef &box) override { m_canvases.addCanvas(group, box); }
    void newTerminal(const QString &group, const BoxRef &box) override { m_terminals.newTerminal(group, box); }
    void toggleToolboxAnimated() override
    {
        // A key tool window takes the command for itself, and the main toolbox and its full-screen
        // flag are left untouched.
        if (const auto key = m_toolbox.keyToolWindow()) {
            toggleWindowFullScreen(key->id);
            return;
        }
        // Going full screen from a closed toolbox opens it first. When full screen is already on,
        // this step and the next are skipped and the call just turns it off.
        if (!m_presentation.isBrowserFullScreen() && !m_toolbox.isMainToolboxOpen())
            m_toolbox.toggleToolbox();
        // The state is read again because the toggle may not have opened the toolbox; without this
        // return, full screen would be switched on with no toolbox to fill it.
        if (!m_presentation.isBrowserFullScreen() && !m_toolbox.isMainToolboxOpen())
            return;
        const bool on = !m_presentation.isBrowserFullScreen();
        m_presentation.setBrowserFullScreen(on);
        // The sidebar is collapsed on the way in only; leaving full screen does not expand it
        // again.
        if (on)
            m_presentation.setSidebarCollapsed(true);
    }
    void toggleWindowFullScreen(const QString &windowId) override
    {
        const auto it = m_toolbox.toolWindows.find(windowId);
        // The map holds guarded pointers, so an entry can outlast its widget and read as null; an
        // unknown id and a destroyed window both do nothing.
        if (it == m_toolbox.toolWindows.end() || !it->second)
            return;
        // Window state belongs to the top-level widget, which the stored widget need not be.
        QWidget *w = it->second->window();
        // The exclusive or flips the full-screen bit alone: a maximized window becomes maximized
        // and full screen, and the next call leaves it maximized again.
        w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
    }

    void beginTabDrag(const QString &group, const ToolTab &tab, const BoxRef &from, const QString &title) override
    {
        // The toolbox controller holds the drag, and toolDrag() reads it back from there;
        // finishToolDrag() is the matching end.
        m_toolbox.startToolDrag(group, ToolDragPayload::ofTab(tab), from, title, tab.tool);
    }
    void finishToolDrag() override { m_toolbox.endToolDrag(); }

    // The guarded pointer passes null to the button if the application has already been destroyed.
    QWidget *makeToolboxToggle(QWidget *parent) override { return new ToolboxToggleButton(m_app, parent); }
    QWidget *makeWindowDragArea(QWidget *parent) override { return new WindowDragArea(parent); }

private:
    // Handed on to the toolbox toggles it makes, which take the root.
    QPointer<Application> m_app;
    // References and pointers alike are borrowed from the application, which must have made all of
    // these parts before this context; nothing here deletes them.
    Links &m_links;
    Presentation &m_presentation;
    LivePages &m_livePages;
    KeymapSettings *m_keymap;
    ToolboxStore *m_toolboxStore;
    ToolDropZones *m_dropZones;
    CommentsController &m_comments;
    TerminalsController &m_terminals;
    PlansController &m_plans;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
};

} // namespace quorvel
