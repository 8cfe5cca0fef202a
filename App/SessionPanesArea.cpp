#include "App/SessionPanesArea.h"

#include "Features/Composer/Views/ComposerHost.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/CanvasController.h"
#include "App/PlansController.h"
#include "App/ChangesController.h"
#include "App/ComputersController.h"
#include "App/ToolboxController.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Session/Views/Pane/PaneFill.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <QScopedValueRollback>

#include <memory>

namespace quorvel {

namespace {

// Whether the composer's field is gaining the focus that comes with handed-over text.
struct FocusGate {
    bool handingOver = false;
};

} // namespace

AppPaneHost::AppPaneHost(Application *app, views::ComposerHost *composer, QObject *parent)
    : PaneHost(parent), m_app(app), m_composer(composer)
{
    connect(&app->selection(), &Selection::selectionChanged, this, &PaneHost::selectionChanged);
    connect(&app->selection(), &Selection::expandedPaneChanged, this, &PaneHost::expandedPaneChanged);
    connect(&app->selection(), &Selection::paneWeightsChanged, this, &PaneHost::paneWeightsChanged);
    connect(&app->runtime(), &Runtime::isActiveChanged, this, &PaneHost::changed);
    for (auto signal : {&Presentation::isBrowserFullScreenChanged, &Presentation::isSearchingChanged})
        connect(&app->presentation(), signal, this, &PaneHost::changed);
    for (auto signal : {&Links::localLinkChanged, &Links::shownComputerChanged, &Links::remoteLinksChanged})
        connect(&app->links(), signal, this, &PaneHost::changed);
    connect(app->canvases(), &CanvasController::canvasesDrawnOnChanged, this, &PaneHost::changed);
    connect(&app->presentation(), &Presentation::composerFocusRequestChanged, this, &PaneHost::composerFocusRequested);
    // Whether a session's changes show follows the toolbox layouts and the focused group.
    connect(app->browsers(), &BrowserStore::statesChanged, this, &PaneHost::changed);
    connect(app->toolbox(), &ToolboxController::keyToolWindowChanged, this, &PaneHost::changed);
}

std::optional<QString> AppPaneHost::selection() const { return m_app->selection().selection(); }
void AppPaneHost::setSelection(const std::optional<QString> &id) { m_app->selection().setSelection(id); }
void AppPaneHost::select(const std::optional<QString> &id) { m_app->selection().select(id); }
std::optional<QString> AppPaneHost::expandedPane() const { return m_app->selection().expandedPane(); }
void AppPaneHost::setExpandedPane(const std::optional<QString> &id) { m_app->selection().setExpandedPane(id); }
const std::map<QString, double> &AppPaneHost::paneWeights() const { return m_app->selection().paneWeights(); }
void AppPaneHost::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) { m_app->selection().setPaneWeights(weights, ids); }
void AppPaneHost::resetPaneWeights(const std::vector<QString> &ids) { m_app->selection().resetPaneWeights(ids); }
bool AppPaneHost::isActive() const { return m_app->runtime().isActive(); }
bool AppPaneHost::isBrowserFullScreen() const { return m_app->presentation().isBrowserFullScreen(); }
bool AppPaneHost::isToolboxShown() const { return m_app->toolbox()->isToolboxShown(); }
bool AppPaneHost::isSearching() const { return m_app->presentation().isSearching(); }
MacLink *AppPaneHost::localLink() const { return m_app->links().localLink(); }
QString AppPaneHost::computerName(const QString &computerId) const { return m_app->computers()->computerName(computerId); }
MacLink *AppPaneHost::shownLink() const { return m_app->links().shownLink(); }
void AppPaneHost::openInClaudeDesktop(const Session &session, MacLink *link) { m_app->selection().openInClaudeDesktop(session, link); }
bool AppPaneHost::showsChanges(const Session &session) const { return m_app->changes()->showsChanges(session); }
void AppPaneHost::toggleChanges(const Session &session) { m_app->changes()->toggleChanges(session); }
TurnKind AppPaneHost::designState(const Session &session) const { return m_app->canvases()->designState(session); }

void AppPaneHost::paneMade(PaneView *pane)
{
    const QString id = pane->session().id;
    QPointer<MacLink> link(pane->link());
    QPointer<Application> app(m_app);
    // The prompt card, the composer and the drop zone over the pane. A plan card's viewer is
    // the session's plan tab.
    auto openPlan = [app, link, id] {
        if (!app || !link)
            return;
        if (const std::optional<Session> session = link->session(id))
            app->plans()->openPlan(*session);
    };
    const views::PaneFill made = views::fillPane(pane, pane->link(), id, m_app->promptHistory(), m_composer, true);
    if (made.card)
        connect(made.card, &views::PanePromptSlot::openPlanRequested, made.card, openPlan);
    views::PaneComposer *composer = made.composer;
    if (!composer)
        return;

    // Focus in the composer selects its pane, and only when another pane was selected. Only
    // focus the person moved there with the pointer counts, or the focus that comes with
    // handed-over text: not a focus Tab moved there, nor a focus the composer asked for when
    // it was selected a moment ago, nor one that Qt hands on while panes are taken away.
    auto gate = std::make_shared<FocusGate>();
    QPointer<AppPaneHost> self(this);
    connect(composer, &views::PaneComposer::fieldFocused, composer, [self, app, id, gate](Qt::FocusReason reason) {
        if (!app || !self || self->m_reshaping || app->selection().selection() == id)
            return;
        if (reason == Qt::OtherFocusReason && !gate->handingOver)
            return;
        // Tab moves the keyboard from field to field; it never changes the selection.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            return;
        app->selection().setSelection(id);
    });

    // The composer of the selected pane looks selected and takes the keyboard focus when its
    // pane becomes the selected one, and again on each focus request.
    composer->setSelected(m_app->selection().selection() == id);
    connect(&m_app->selection(), &Selection::selectionChanged, composer, [app, composer, id] {
        if (!app)
            return;
        const bool selected = app->selection().selection() == id;
        composer->setSelected(selected);
        // The keyboard stays with the selected pane: a composer left holding it would take the
        // selection back when its window is next activated.
        QWidget *field = composer->textField();
        if (!selected && (field->hasFocus() || field->window()->focusWidget() == field))
            field->clearFocus();
    });
    connect(this, &PaneHost::composerFocusRequested, composer, &views::PaneComposer::focusRequested);
    // While the toolbox fills the window the pane's composer is out of sight: what is dropped
    // for the session waits in the inbox for a composer that is on screen.
    auto takes = [app, composer] {
        if (app)
            composer->setTakesAttachments(!(app->presentation().isBrowserFullScreen() && app->toolbox()->isToolboxShown()));
    };
    takes();
    connect(&m_app->presentation(), &Presentation::isBrowserFullScreenChanged, composer, takes);
    connect(&m_app->selection(), &Selection::selectionChanged, composer, takes);
    connect(m_app->toolbox(), &ToolboxController::keyToolWindowChanged, composer, takes);
    connect(m_app->browsers(), &BrowserStore::statesChanged, composer, takes);
    connect(&m_app->runtime(), &Runtime::attachmentInboxRevisionChanged, composer, &views::PaneComposer::takeInbox);
    connect(m_app->canvases(), &CanvasController::canvasMarksChanged, composer, &views::PaneComposer::refresh);
    // The plan chip shows while the session's plan tab is the focused group's front tab.
    connect(&m_app->selection(), &Selection::selectionChanged, composer, &views::PaneComposer::refresh);
    connect(m_app->toolbox(), &ToolboxController::keyToolWindowChanged, composer, &views::PaneComposer::refresh);
    connect(m_app->browsers(), &BrowserStore::statesChanged, composer, &views::PaneComposer::refresh);

    // Text that another view hands to the session's composer: the first composer to see it
    // takes it out of the hand-over.
    auto takeDraft = [app, composer, id, gate] {
        if (!app)
            return;
        const auto it = app->runtime().composerDrafts().find(id);
        if (it == app->runtime().composerDrafts().end())
            return;
        const QString handed = it->second;
        app->runtime().changeComposerDrafts([&](auto &drafts) { drafts.erase(id); });
        const QScopedValueRollback handing(gate->handingOver, true);
        composer->appendHandedDraft(handed);
    };
    connect(&m_app->runtime(), &Runtime::composerDraftsChanged, composer, takeDraft);
    takeDraft();
}

SessionPanesArea::SessionPanesArea(Application *app, views::ComposerHost *composer, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("GroupPanesView"));
    setAccessibleName(QStringLiteral("GroupPanesView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_host = new AppPaneHost(app, composer, this);
    m_watcher = new Watcher([this] { refresh(); }, this);
    m_watcher->watch(&app->selection(), &Selection::selectionChanged);
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
        m_watcher->watch(&app->links(), signal);
    // A replaced link is deleted later in this same turn: its panes go at once, not on the
    // next refresh, so that none of them reads a link that is gone.
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
        connect(&app->links(), signal, this, [this] {
            if (m_panes && m_panesLink != m_app->links().shownLink())
                dropPanes();
        });
}

void SessionPanesArea::dropPanes()
{
    const QScopedValueRollback reshaping(m_host->m_reshaping, true);
    delete m_panes;
    m_panes = nullptr;
    m_panesLink = nullptr;
}

void SessionPanesArea::refresh()
{
    MacLink *link = m_app->links().shownLink();
    if (link != m_watchedLink) {
        m_watchedLink = link;
        if (link)
            m_watcher->watch(link, &MacLink::sessionsChanged);
    }
    std::vector<Session> members = link ? m_app->selection().selectedGroupSessions() : std::vector<Session> {};
    const QScopedValueRollback reshaping(m_host->m_reshaping, true);
    if (!link || !isVisible()) {
        dropPanes();
        return;
    }
    m_panesLink = link;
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
