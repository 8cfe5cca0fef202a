/*
 * Serves the sidebar as its point of contact with the application. Reads are answered by asking
 * the owning object at the time of the call, so nothing is cached here that could go stale; writes
 * are forwarded and emit nothing themselves. Signals from the links, selection, presentation,
 * runtime, toolbox, canvases and command center are folded into the one changed signal, which
 * tells a view to read again. A newly shown piece of state therefore needs its signal connected in
 * the constructor, or the view keeps the old value until something else changes.
 */
#pragma once

// The sidebar's context over the application state. Header-only on purpose: the feature views
// sit below the application layer, so only the application (and tests that link it) include
// this and compile it.
// Of the application it uses: `browsers()`, `canvases()`, `commandCenter()`, `comments()`,
// `computers()`, `dropZones()`, `groupOrders()`, `keymap()`, `links()`, `livePages()`, `plans()`,
// `presentation()`, `runtime()`, `selection()`, `toolbox()`.

#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ComputersController.h"
#include "App/CanvasController.h"
#include "App/PlansController.h"
#include "App/ToolboxController.h"
#include "App/CommentsController.h"
#include "App/PublishedMarksWatch.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace quorvel {

class AppSidebarContext final : public SidebarContext {
public:
    // Everything bound with a star must exist before this runs. The toolbox store, the drop zones
    // and the command center are kept as pointers and tested before they are used here, so a
    // context can be built over an application that lacks them.
    explicit AppSidebarContext(Application *app, QObject *parent = nullptr)
        : SidebarContext(parent), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
          m_livePages(app->livePages()), m_runtime(app->runtime()), m_groupOrders(app->groupOrders()), m_keymap(app->keymap()),
          m_toolboxStore(app->browsers()), m_dropZones(app->dropZones()), m_commandCenter(app->commandCenter()),
          m_comments(*app->comments()), m_plans(*app->plans()), m_computers(*app->computers()), m_canvases(*app->canvases()),
          m_toolbox(*app->toolbox())
    {
        for (auto signal : {&Selection::selectionChanged, &Selection::previewingChanged})
            connect(&m_selection, signal, this, &SidebarContext::changed);
        for (auto signal : {&Presentation::isBrowserFocusedChanged, &Presentation::showsCommandCenterChanged, &Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged})
            connect(&m_presentation, signal, this, &SidebarContext::changed);
        connect(&m_runtime, &Runtime::phaseChanged, this, &SidebarContext::changed);
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::remoteComputersChanged,
                            &Links::shownComputerChanged})
            connect(&m_links, signal, this, &SidebarContext::changed);
        for (auto signal : {&ToolboxController::keyToolWindowChanged, &ToolboxController::toolDragChanged})
            connect(&m_toolbox, signal, this, &SidebarContext::changed);
        for (auto signal : {&CanvasController::canvasBusyChanged, &CanvasController::canvasBoardCountsChanged,
                            &CanvasController::canvasNamesChanged, &CanvasController::canvasesDrawnOnChanged})
            connect(&m_canvases, signal, this, &SidebarContext::changed);
        // Without a command center there is nothing to listen to, and the getters below answer
        // with a default phase, not muted and no cost.
        if (m_commandCenter) {
            connect(m_commandCenter, &CommandCenterController::phaseChanged, this, &SidebarContext::changed);
            connect(m_commandCenter, &CommandCenterController::mutedChanged, this, &SidebarContext::changed);
        }
        if (m_toolboxStore)
            connect(m_toolboxStore, &ToolboxStore::statesChanged, this, &SidebarContext::changed);
        // The watch is a child of this context, which keeps it alive and removes it, so no member
        // is needed to hold it.
        connect(new PublishedMarksWatch(app->links(), this), &PublishedMarksWatch::changed, this, &SidebarContext::changed);
    }

    MacLink *shownLink() const override { return m_links.shownLink(); }
    MacLink *localLink() const override { return m_links.localLink(); }
    std::optional<QString> selection() const override { return m_selection.selection(); }
    std::optional<QString> previewing() const override { return m_selection.previewing(); }
    std::optional<QString> selectedGroup() const override { return m_selection.selectedGroup(); }
    bool isToolFocused(const QString &group) const override
    {
        // True for one group at most: the selected one, while the toolbox has the focus in the
        // main window. With a key tool window the answer is false for all groups, since the focus
        // is in that window.
        return m_presentation.isBrowserFocused() && !m_toolbox.keyToolWindow() && m_selection.selectedGroup() == group;
    }
    GroupOrderStore *groupOrders() const override { return m_groupOrders; }
    KeymapSettings *keymap() const override { return m_keymap; }
    std::vector<Session> withoutTerminalSessions(const std::vector<Session> &sessions) const override
    {
        return m_links.withoutTerminalSessions(sessions);
    }
    bool showsCommandCenter() const override { return m_presentation.showsCommandCenter(); }
    VoicePhase commandCenterPhase() const override
    {
        return m_commandCenter ? m_commandCenter->phase() : VoicePhase {};
    }
    QString computerName(const QString &computerId) const override
    {
        // A nickname wins over the computer's own name, and an empty nickname counts as none. A
        // computer nicknamed "Desk" reads Desk even with no link to it, as the list of remote
        // computers is searched first.
        for (const RemoteComputer &c : m_links.remoteComputers())
            if (c.daemon.id == computerId && c.nickname && !c.nickname->isEmpty())
                return *c.nickname;
        // Reached when there is no nickname, so the name comes from the link's daemon. An id that
        // has no link either ends at the fixed word below.
        for (MacLink *link : m_links.allLinks())
            if (link->id() == computerId)
                return link->daemon().name;
        return QStringLiteral("Computer");
    }
    std::optional<QString> designWord(const Session &session) const override { return m_canvases.designWord(session); }
    bool isReady() const override { return m_runtime.phase().isReady(); }
    bool isSidebarShown() const override { return !m_presentation.looksSidebarCollapsed(); }

    bool isCommandCenterMuted() const override { return m_commandCenter && m_commandCenter->isMuted(); }
    double commandCenterCostToday() const override
    {
        // Added up from the transcript on each call against the current time, so no running total
        // has to be reset when the day changes.
        return m_commandCenter ? CommandCenterPageWords::todayDollars(m_commandCenter->transcript(), QDateTime::currentDateTime())
                                      : 0;
    }

    // ---- toolboxes ----------------------------------------------------------------------------
    ToolboxStore *browsers() const override { return m_toolboxStore; }
    // Not part of the interface: it repacks the toolbox's answer as group and tab for
    // isToolRowSelected.
    std::optional<std::pair<QString, ToolTab>> frontToolTab() const
    {
        const auto front = m_toolbox.frontToolTab();
        return front ? std::optional(std::pair {front->group, front->tab}) : std::nullopt;
    }
    bool isToolRowSelected(const QString &group, const ToolTab &tab) const override
    {
        if (!m_presentation.isBrowserFocused())
            return false;
        // A key tool window outranks the main window's selection. With group a selected and a tool
        // window of group b in front, a row of b can be selected and no row of a can, unlike
        // isToolFocused, which then answers false for both.
        const auto inFocus = m_toolbox.keyToolWindow() ? std::optional(m_toolbox.keyToolWindow()->group) : m_selection.selectedGroup();
        const auto front = frontToolTab();
        return inFocus == group && front && front->second == tab;
    }
    std::optional<QString> livePageTitle(const QString &key) const override
    {
        // No live page under this key gives nullopt, which differs from a live page without a
        // title: that one gives an empty string.
        const QObject *page = m_livePages.page({Tool::browser, key});
        if (!page)
            return std::nullopt;
        // Read by property name through QObject, so this method needs no web view type. A page
        // without such a property yields an invalid QVariant, hence an empty string.
        return page->property("title").toString();
    }
    QString canvasName(const QString &group, const ToolTab &tab) const override { return m_canvases.canvasName(group, tab); }
    std::optional<int> canvasBoardCount(const QString &key) const override
    {
        // nullopt means that no count is known for this key, which is not the same as a canvas
        // with 0 boards.
        const auto it = m_canvases.canvasBoardCounts().find(key);
        return it == m_canvases.canvasBoardCounts().end() ? std::nullopt : std::optional(it->second);
    }
    bool isCanvasBusy(const QString &key) const override { return m_canvases.canvasBusy().count(key) > 0; }
    std::optional<QString> canvasFolder(const QString &group, const ToolTab &tab) const override
    {
        // This controller call takes the tab before the group, the reverse of this interface, as
        // do the two comment calls below.
        return m_canvases.canvasFolder(tab, group);
    }
    std::optional<QUrl> publishedLink(const QString &group, const ToolTab &tab) const override
    {
        const auto published = m_comments.publishedLink(tab, group);
        return published ? std::optional(published->second.url) : std::nullopt;
    }
    int unreadCommentCount(const QString &group, const ToolTab &tab) const override
    {
        // Capped before the cast, because the interface's count is an int: 3,000,000,000 becomes
        // 2,147,483,647 instead of a negative number.
        return int(std::min<qint64>(m_comments.commentCount(tab, group), std::numeric_limits<int>::max()));
    }
    std::optional<Session> sessionNamed(const QString &id) const override
    {
        // Searches the sessions of all links, not just the shown computer's, and the first match
        // in link order wins.
        for (MacLink *link : m_links.allLinks())
            if (auto s = link->session(id))
                return s;
        return std::nullopt;
    }
    // The plan's own heading where its file is known, as the tab and the plan bar say it.
    QString planTitle(const ToolTab &tab) const override { return m_plans.planTitle(tab); }
    std::optional<PlanFile> planFile(const ToolTab &tab) const override { return m_plans.planFile(tab); }
    std::optional<QString> moveRefusal(const ToolTab &tab, const QString &from) const override
    {
        return m_toolbox.moveRefusal(tab, from);
    }
    bool canOpenToolWindows() const override { return m_toolbox.canOpenToolWindows(); }
    std::optional<ToolDrag> toolDragOver(const QString &group) const override
    {
        const auto drag = m_toolbox.toolDrag();
        // A drag is reported to the group it is over and to no other, so a group learns that the
        // drag has left it by getting nullopt.
        return drag && drag->overGroup == group ? drag : std::nullopt;
    }

    bool moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy) override
    {
        return m_toolbox.moveTool(tab, from, to, copy);
    }
    void focusTool(const ToolTab &tab, const SessionGroup &group) override { m_toolbox.focusTool(tab, group); }
    void closeTab(const ToolTab &tab, const QString &group) override { m_toolbox.closeTab(tab, group); }
    void moveToolToNewWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToNewWindow(tab, group); }
    void moveToolToMainWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToMainWindow(tab, group); }
    void registerToolDropZone(const QString &group, QWidget *block) override
    {
        // The key ties the block to its group, so that a drop on it can be told from a drop on
        // another group's block.
        if (ToolDropZones *zones = m_dropZones)
            zones->registerZone(block, ToolDropZones::Key::sidebarGroup(group));
    }
    void setCommandCenterSettingsOpen(bool open) override { m_presentation.setCommandCenterSettingsOpen(open); }
    void endConversation() override
    {
        if (m_commandCenter)
            m_commandCenter->end();
    }

    void setSelection(const std::optional<QString> &sessionId) override { m_selection.setSelection(sessionId); }
    void setCreatingSession(bool creating) override { m_presentation.setCreatingSession(creating); }
    void startNewGroup() override { m_presentation.startNewGroup(); }
    void setShowsCommandCenter(bool shows) override { m_presentation.setShowsCommandCenter(shows); }
    void setPairingPhone(bool pairing) override { m_presentation.setPairingPhone(pairing); }
    void setAddingComputer(bool adding) override { m_presentation.setAddingComputer(adding); }
    void setRestylingComputer(const std::optional<QString> &computerId) override { m_presentation.setRestylingComputer(computerId); }
    void showComputer(const std::optional<QString> &computerId) override { m_computers.showComputer(computerId); }
    void setSidebarCollapsed(bool collapse) override { m_presentation.setSidebarCollapsedByPerson(collapse); }
    void toggleSearch() override
    {
        // Search stays shut until the runtime is ready; a call before that is dropped, not
        // remembered.
        if (isReady())
            m_presentation.toggleSearch();
    }

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    LivePages &m_livePages;
    Runtime &m_runtime;
    GroupOrderStore *m_groupOrders;
    KeymapSettings *m_keymap;
    ToolboxStore *m_toolboxStore;
    ToolDropZones *m_dropZones;
    CommandCenterController *m_commandCenter;
    CommentsController &m_comments;
    PlansController &m_plans;
    ComputersController &m_computers;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
};

} // namespace quorvel
