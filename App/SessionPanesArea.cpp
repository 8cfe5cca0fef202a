#include "App/SessionPanesArea.h"

#include "App/AppState.h"
#include "Features/Composer/Views/PaneSlots.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

namespace quorvel {

AppPaneHost::AppPaneHost(AppState *app, QObject *parent) : PaneHost(parent), m_app(app)
{
    connect(app, &AppState::selectionChanged, this, &PaneHost::selectionChanged);
    connect(app, &AppState::expandedPaneChanged, this, &PaneHost::expandedPaneChanged);
    connect(app, &AppState::paneWeightsChanged, this, &PaneHost::paneWeightsChanged);
    for (auto signal : {&AppState::isActiveChanged, &AppState::isBrowserFullScreenChanged, &AppState::isSearchingChanged,
                        &AppState::localLinkChanged, &AppState::shownComputerChanged, &AppState::remoteLinksChanged,
                        &AppState::canvasesDrawnOnChanged})
        connect(app, signal, this, &PaneHost::changed);
    connect(app, &AppState::composerFocusRequestChanged, this, &PaneHost::composerFocusRequested);
}

std::optional<QString> AppPaneHost::selection() const { return m_app->selection(); }
void AppPaneHost::setSelection(const std::optional<QString> &id) { m_app->setSelection(id); }
void AppPaneHost::select(const std::optional<QString> &id) { m_app->select(id); }
std::optional<QString> AppPaneHost::expandedPane() const { return m_app->expandedPane(); }
void AppPaneHost::setExpandedPane(const std::optional<QString> &id) { m_app->setExpandedPane(id); }
const std::map<QString, double> &AppPaneHost::paneWeights() const { return m_app->paneWeights(); }
void AppPaneHost::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) { m_app->setPaneWeights(weights, ids); }
void AppPaneHost::resetPaneWeights(const std::vector<QString> &ids) { m_app->resetPaneWeights(ids); }
bool AppPaneHost::isActive() const { return m_app->isActive(); }
bool AppPaneHost::isBrowserFullScreen() const { return m_app->isBrowserFullScreen(); }
bool AppPaneHost::isSearching() const { return m_app->isSearching(); }
MacLink *AppPaneHost::localLink() const { return m_app->localLink(); }
MacLink *AppPaneHost::shownLink() const { return m_app->shownLink(); }
void AppPaneHost::openInClaudeDesktop(const Session &session, MacLink *link) { m_app->openInClaudeDesktop(session, link); }

void AppPaneHost::paneMade(PaneView *pane)
{
    const QString id = pane->session().id;
    QPointer<MacLink> link(pane->link());
    views::ComposerHooks hooks;
    hooks.select = [this, id] { select(id); };
    hooks.keymap = m_app->keymap();
    hooks.sessionIsLocal = [this, link] { return link && link == m_app->localLink(); };
    QPointer<PaneView> guarded(pane);
    views::fillPaneSlots(pane->promptCardSlot(), pane->composerSlot(), pane->link(), id, m_app->promptHistory(),
                         std::move(hooks), [this, guarded] {
                             if (guarded)
                                 openPlan(guarded->session());
                         });
}

SessionPanesArea::SessionPanesArea(AppState *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("GroupPanesView"));
    setAccessibleName(QStringLiteral("GroupPanesView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_host = new AppPaneHost(app, this);
    m_watcher = new Watcher([this] { refresh(); }, this);
    for (auto signal : {&AppState::selectionChanged, &AppState::shownComputerChanged, &AppState::localLinkChanged,
                        &AppState::remoteLinksChanged})
        m_watcher->watch(app, signal);
}

void SessionPanesArea::refresh()
{
    MacLink *link = m_app->shownLink();
    if (link != m_watchedLink) {
        m_watchedLink = link;
        if (link)
            m_watcher->watch(link, &MacLink::sessionsChanged);
    }
    std::vector<Session> members = link ? m_app->selectedGroupSessions() : std::vector<Session> {};
    if (!link || !isVisible()) {
        delete m_panes;
        m_panes = nullptr;
        return;
    }
    if (!m_panes) {
        m_panes = new GroupPanesView(link, std::move(members), m_host, this);
        m_panes->setGeometry(rect());
        m_panes->show();
    } else {
        m_panes->setMembers(link, std::move(members));
    }
}

void SessionPanesArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_panes)
        m_panes->setGeometry(rect());
}

void SessionPanesArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

} // namespace quorvel
