/*
 * Adapts the application state to the interface that the sidebar's views work through. Reads and
 * requests pass straight to AppState and nothing is cached here, which makes one coarse changed
 * signal enough: a view that hears it asks again for what it shows. A few answers are worked out
 * on the way, such as whether a group's tool has focus, a computer's name with its fallbacks, and
 * search, which toggles only while the application is ready.
 */
#pragma once

// The sidebar's context over the application state. Header-only on purpose: the feature views
// sit below the application layer, so only the application (and tests that link it) include
// this and compile it.

#include "App/AppState.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Link/MacLink.h"

#include <QPointer>

namespace quorvel {

class AppSidebarContext final : public SidebarContext {
public:
    explicit AppSidebarContext(AppState *app, QObject *parent = nullptr) : SidebarContext(parent), m_app(app)
    {
        // A braced list in a range-for has one element type, so the signals named here must share
        // one signature and belong to AppState itself; one that differs needs its own connect, as
        // the command center's phase has below.
        for (auto signal : {&AppState::selectionChanged, &AppState::previewingChanged, &AppState::localLinkChanged,
                            &AppState::remoteLinksChanged, &AppState::remoteComputersChanged, &AppState::shownComputerChanged,
                            &AppState::isBrowserFocusedChanged, &AppState::keyToolWindowChanged,
                            &AppState::showsCommandCenterChanged, &AppState::phaseChanged,
                            &AppState::isSidebarCollapsedChanged, &AppState::showsEmptySidebarChanged})
            connect(app, signal, this, &SidebarContext::changed);
        if (app->commandCenter())
            connect(app->commandCenter(), &CommandCenterController::phaseChanged, this, &SidebarContext::changed);
    }

    AppState *app() const { return m_app; }

    MacLink *shownLink() const override { return m_app->shownLink(); }
    MacLink *localLink() const override { return m_app->localLink(); }
    std::optional<QString> selection() const override { return m_app->selection(); }
    std::optional<QString> previewing() const override { return m_app->previewing(); }
    std::optional<QString> selectedGroup() const override { return m_app->selectedGroup(); }
    bool isToolFocused(const QString &group) const override
    {
        // All three must hold: while a tool window is the key window, the selected group's tool is
        // not reported as focused even if the browser still counts as focused.
        return m_app->isBrowserFocused() && !m_app->keyToolWindow() && m_app->selectedGroup() == group;
    }
    GroupOrderStore *groupOrders() const override { return m_app->groupOrders(); }
    KeymapSettings *keymap() const override { return m_app->keymap(); }
    std::vector<Session> withoutTerminalSessions(const std::vector<Session> &sessions) const override
    {
        return m_app->withoutTerminalSessions(sessions);
    }
    bool showsCommandCenter() const override { return m_app->showsCommandCenter(); }
    VoicePhase commandCenterPhase() const override
    {
        return m_app->commandCenter() ? m_app->commandCenter()->phase() : VoicePhase {};
    }
    QString computerName(const QString &computerId) const override
    {
        // A nickname wins over the name the computer gives itself. An empty nickname counts as
        // none, so a computer with an empty nickname and the daemon name "studio" shows as
        // "studio"; an id found in neither list gets the plain word at the end.
        for (const RemoteComputer &c : m_app->remoteComputers())
            if (c.daemon.id == computerId && c.nickname && !c.nickname->isEmpty())
                return *c.nickname;
        for (MacLink *link : m_app->allLinks())
            if (link->id() == computerId)
                return link->daemon().name;
        return QStringLiteral("Computer");
    }
    bool isReady() const override { return m_app->phase().isReady(); }
    bool isSidebarShown() const override { return !m_app->looksSidebarCollapsed(); }

    void setSelection(const std::optional<QString> &sessionId) override { m_app->setSelection(sessionId); }
    void setCreatingSession(bool creating) override { m_app->setCreatingSession(creating); }
    void startNewGroup() override { m_app->startNewGroup(); }
    void setShowsCommandCenter(bool shows) override { m_app->setShowsCommandCenter(shows); }
    void setPairingPhone(bool pairing) override { m_app->setPairingPhone(pairing); }
    void setAddingComputer(bool adding) override { m_app->setAddingComputer(adding); }
    void setRestylingComputer(const std::optional<QString> &computerId) override { m_app->setRestylingComputer(computerId); }
    void showComputer(const std::optional<QString> &computerId) override { m_app->showComputer(computerId); }
    void setSidebarCollapsed(bool collapse) override { m_app->setSidebarCollapsedByPerson(collapse); }
    void toggleSearch() override
    {
        // Before the application is ready the request is dropped, not kept for later.
        if (m_app->phase().isReady())
            m_app->setSearching(!m_app->isSearching());
    }

private:
    QPointer<AppState> m_app;
};

} // namespace quorvel
