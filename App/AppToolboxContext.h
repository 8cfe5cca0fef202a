#pragma once

// The toolbox views' context over the application state, and the makers of each tool kind's
// pane. Header-only: the application (and tests that link it) include this and compile it.
// One context serves every toolbox of one state (App/AppHosts.h).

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
#include "Features/Toolbox/Model/BrowserStore.h"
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
        : ToolboxContext(app), m_app(app)
    {
        for (auto signal : {&Presentation::isBrowserFocusedChanged, &Presentation::isBrowserFullScreenChanged})
            connect(&app->presentation(), signal, this, &ToolboxContext::changed);
        connect(&app->livePages(), &LivePages::livePagesChanged, this, &ToolboxContext::changed);
        for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&app->links(), signal, this, &ToolboxContext::changed);
        for (auto signal : {&ToolboxController::toolboxAddRequestChanged, &ToolboxController::keyToolWindowChanged})
            connect(app->toolbox(), signal, this, &ToolboxContext::changed);
        for (auto signal : {&CanvasController::canvasBusyChanged, &CanvasController::canvasBoardCountsChanged,
                            &CanvasController::canvasNamesChanged})
            connect(app->canvases(), signal, this, &ToolboxContext::changed);
        connect(app->toolbox(), &ToolboxController::toolDragChanged, this, &ToolboxContext::toolDragChanged);
        connect(new PublishedMarksWatch(app, this), &PublishedMarksWatch::changed, this, &ToolboxContext::changed);
        // Each tool kind's feature makes its panes.
        ToolMakers &tools = toolMakers();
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
        tools.add(Tool::canvas, [app, comments, browser](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
            return new CanvasPane(app, comments, browser, group, tab, parent);
        });
    }


    Application *app() const { return m_app; }

    BrowserStore *browsers() const override { return m_app->browsers(); }
    ToolDropZones *dropZones() const override { return m_app->dropZones(); }
    std::optional<ToolDrag> toolDrag() const override { return m_app->toolbox()->toolDrag(); }
    bool isBrowserFocused() const override { return m_app->presentation().isBrowserFocused(); }
    void setBrowserFocused(bool focused) override { m_app->presentation().setBrowserFocused(focused); }
    bool isBrowserFullScreen() const override { return m_app->presentation().isBrowserFullScreen(); }
    bool showsThisComputer() const override
    {
        return !m_app->links().shownComputer() || (m_app->links().localLink() && *m_app->links().shownComputer() == m_app->links().localLink()->id());
    }
    QString menuHint(const QString &action) const override { return m_app->keymap() ? m_app->keymap()->menuHint(action) : QString(); }

    std::optional<QString> livePageTitle(const QString &key) const override
    {
        const auto it = m_app->livePages().pages.find(key);
        if (it == m_app->livePages().pages.end() || !it->second)
            return std::nullopt;
        const QVariant title = it->second->property("title");
        return title.isValid() ? std::optional(title.toString()) : std::nullopt;
    }
    bool isPageLoading(const QString &key) const override
    {
        const auto it = m_app->livePages().pages.find(key);
        return it != m_app->livePages().pages.end() && it->second && it->second->property("isLoading").toBool();
    }
    QString canvasName(const QString &group, const ToolTab &tab) const override { return m_app->toolbox()->canvasName(group, tab); }
    std::optional<int> canvasBoardCount(const QString &key) const override
    {
        const auto it = m_app->canvases()->canvasBoardCounts().find(key);
        return it == m_app->canvases()->canvasBoardCounts().end() ? std::nullopt : std::optional(it->second);
    }
    bool isCanvasBusy(const QString &key) const override { return m_app->canvases()->canvasBusy().count(key) > 0; }
    std::optional<Session> tabSession(const ToolTab &tab) const override
    {
        if (tab.tool == Tool::terminal)
            return m_app->links().terminalSession(tab);
        if (!tab.id)
            return std::nullopt;
        if (MacLink *link = m_app->links().linkForSession(*tab.id))
            return link->session(*tab.id);
        return std::nullopt;
    }
    QString planTitle(const ToolTab &tab) const override { return m_app->plans()->planTitle(tab); }
    QString terminalTitle(const ToolTab &tab) const override { return m_app->links().terminalTitle(tab); }
    // This computer's published canvases and any computer's published plans.
    bool isPublished(const QString &group, const ToolTab &tab) const override { return m_app->comments()->publishedLink(tab, group).has_value(); }
    int commentCount(const QString &group, const ToolTab &tab) const override
    {
        return int(std::min<qint64>(m_app->comments()->commentCount(tab, group), std::numeric_limits<int>::max()));
    }

    std::vector<GroupChoice> toolMoveGroups(const QString &from) const override
    {
        std::vector<GroupChoice> out;
        for (const SessionGroup &g : m_app->toolbox()->toolMoveGroups(from))
            out.push_back({g.id, g.name()});
        return out;
    }
    std::optional<QString> moveRefusal(const ToolTab &tab, const QString &group) const override
    {
        return m_app->toolbox()->moveRefusal(tab, group);
    }
    std::vector<ClosedCanvas> closedCanvases(const QString &group) const override
    {
        std::vector<ClosedCanvas> out;
        for (const ToolboxController::ClosedCanvas &c : m_app->toolbox()->closedCanvases(group))
            out.push_back({c.tab, c.name, c.boards});
        return out;
    }
    bool canOpenTerminal(const QString &group) const override { return m_app->terminals()->canOpenTerminal(group); }
    std::optional<ToolboxAddRequest> toolboxAddRequest() const override { return m_app->toolbox()->toolboxAddRequest(); }
    void clearToolboxAddRequest() override { m_app->toolbox()->setToolboxAddRequest(std::nullopt); }

    void closeTab(const ToolTab &tab, const QString &group) override { m_app->toolbox()->closeTab(tab, group); }
    void moveToMainWindow(const ToolTab &tab, const QString &group) override { m_app->toolbox()->moveToMainWindow(tab, group); }
    void moveToNewWindow(const ToolTab &tab, const QString &group) override { m_app->toolbox()->moveToNewWindow(tab, group); }
    void moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy) override
    {
        m_app->toolbox()->moveTool(tab, from, to, copy);
    }
    void newBrowser(const QString &group, const BoxRef &box) override { m_app->toolbox()->newBrowser(group, box); }
    void addCanvas(const QString &group, const BoxRef &box) override { m_app->toolbox()->addCanvas(group, box); }
    void newTerminal(const QString &group, const BoxRef &box) override { m_app->terminals()->newTerminal(group, box); }
    void toggleToolboxAnimated() override
    {
        if (const auto key = m_app->toolbox()->keyToolWindow()) {
            toggleWindowFullScreen(key->id);
            return;
        }
        if (!m_app->presentation().isBrowserFullScreen() && !m_app->toolbox()->isMainToolboxOpen())
            m_app->toolbox()->toggleToolbox();
        if (!m_app->presentation().isBrowserFullScreen() && !m_app->toolbox()->isMainToolboxOpen())
            return;
        const bool on = !m_app->presentation().isBrowserFullScreen();
        m_app->presentation().setBrowserFullScreen(on);
        if (on)
            m_app->presentation().setSidebarCollapsed(true);
    }
    void toggleWindowFullScreen(const QString &windowId) override
    {
        const auto it = m_app->toolbox()->toolWindows.find(windowId);
        if (it == m_app->toolbox()->toolWindows.end() || !it->second)
            return;
        QWidget *w = it->second->window();
        w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
    }

    void beginTabDrag(const QString &group, const ToolTab &tab, const BoxRef &from, const QString &title) override
    {
        m_app->toolbox()->startToolDrag(group, ToolDragPayload::ofTab(tab), from, title, tab.tool);
    }
    void finishToolDrag() override { m_app->toolbox()->endToolDrag(); }

    QWidget *makeToolboxToggle(QWidget *parent) override { return new ToolboxToggleButton(m_app, parent); }
    QWidget *makeWindowDragArea(QWidget *parent) override { return new WindowDragArea(parent); }

private:
    QPointer<Application> m_app;
};

} // namespace quorvel
