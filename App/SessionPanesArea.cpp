// Of the application it uses: `browsers()`, `canvases()`, `changes()`, `computers()`, `drafts()`,
// `feedCards()`, `links()`, `plans()`, `presentation()`, `promptHistory()`, `runtime()`,
// `selection()`, `toolbox()`.

#include "App/SessionPanesArea.h"

#include "Features/Composer/Views/ComposerHost.h"
#include "App/Application.h"
#include "App/Drafts.h"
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
#include "Features/Toolbox/Model/ToolboxStore.h"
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
    : PaneHost(parent), m_app(app), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
      m_runtime(app->runtime()), m_drafts(app->drafts()), m_toolboxStore(*app->browsers()), m_promptHistory(app->promptHistory()), m_changes(*app->changes()),
      m_plans(*app->plans()), m_computers(*app->computers()), m_canvases(*app->canvases()), m_toolbox(*app->toolbox()),
      m_composer(composer)
{
    connect(&m_selection, &Selection::selectionChanged, this, &PaneHost::selectionChanged);
    connect(&m_selection, &Selection::expandedPaneChanged, this, &PaneHost::expandedPaneChanged);
    connect(&m_selection, &Selection::paneWeightsChanged, this, &PaneHost::paneWeightsChanged);
    connect(&m_runtime, &Runtime::isActiveChanged, this, &PaneHost::changed);
    for (auto signal : {&Presentation::isBrowserFullScreenChanged, &Presentation::isSearchingChanged})
        connect(&m_presentation, signal, this, &PaneHost::changed);
    for (auto signal : {&Links::localLinkChanged, &Links::shownComputerChanged, &Links::remoteLinksChanged})
        connect(&m_links, signal, this, &PaneHost::changed);
    connect(&m_canvases, &CanvasController::canvasesDrawnOnChanged, this, &PaneHost::changed);
    connect(&m_presentation, &Presentation::composerFocusRequestChanged, this, &PaneHost::composerFocusRequested);
    // Whether a session's changes show follows the toolbox layouts and the focused group.
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, &PaneHost::changed);
    connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, this, &PaneHost::changed);
}

std::optional<QString> AppPaneHost::selection() const { return m_selection.selection(); }
void AppPaneHost::setSelection(const std::optional<QString> &id) { m_selection.setSelection(id); }
void AppPaneHost::select(const std::optional<QString> &id) { m_selection.select(id); }
std::optional<QString> AppPaneHost::expandedPane() const { return m_selection.expandedPane(); }
void AppPaneHost::setExpandedPane(const std::optional<QString> &id) { m_selection.setExpandedPane(id); }
const std::map<QString, double> &AppPaneHost::paneWeights() const { return m_selection.paneWeights(); }
void AppPaneHost::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) { m_selection.setPaneWeights(weights, ids); }
void AppPaneHost::resetPaneWeights(const std::vector<QString> &ids) { m_selection.resetPaneWeights(ids); }
bool AppPaneHost::isActive() const { return m_runtime.isActive(); }
bool AppPaneHost::isBrowserFullScreen() const { return m_presentation.isBrowserFullScreen(); }
bool AppPaneHost::isToolboxShown() const { return m_toolbox.isToolboxShown(); }
bool AppPaneHost::isSearching() const { return m_presentation.isSearching(); }
MacLink *AppPaneHost::localLink() const { return m_links.localLink(); }
QString AppPaneHost::computerName(const QString &computerId) const { return m_computers.computerName(computerId); }
MacLink *AppPaneHost::shownLink() const { return m_links.shownLink(); }
void AppPaneHost::openInClaudeDesktop(const Session &session, MacLink *link) { m_selection.openInClaudeDesktop(session, link); }
bool AppPaneHost::showsChanges(const Session &session) const { return m_changes.showsChanges(session); }
void AppPaneHost::toggleChanges(const Session &session) { m_changes.toggleChanges(session); }
TurnKind AppPaneHost::designState(const Session &session) const { return m_canvases.designState(session); }
const FeedCardMakers &AppPaneHost::feedCards() const { return m_app->feedCards(); }

void AppPaneHost::paneMade(PaneView *pane)
{
    const QString id = pane->session().id;
    QPointer<MacLink> link(pane->link());
    QPointer<Application> app(m_app);
    // The prompt card, the composer and the drop zone over the pane. A plan card's viewer is
    // the session's plan tab.
    PlansController *plans = &m_plans;
    Selection *selection = &m_selection;
    auto openPlan = [app, plans, link, id] {
        if (!app || !link)
            return;
        if (const std::optional<Session> session = link->session(id))
            plans->openPlan(*session);
    };
    const views::PaneFill made = views::fillPane(pane, pane->link(), id, m_promptHistory, m_composer, true);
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
    connect(composer, &views::PaneComposer::fieldFocused, composer, [self, app, selection, id, gate](Qt::FocusReason reason) {
        if (!app || !self || self->m_reshaping || selection->selection() == id)
            return;
        if (reason == Qt::OtherFocusReason && !gate->handingOver)
            return;
        // Tab moves the keyboard from field to field; it never changes the selection.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            return;
        selection->setSelection(id);
    });

    // The composer of the selected pane looks selected and takes the keyboard focus when its
    // pane becomes the selected one, and again on each focus request.
    composer->setSelected(m_selection.selection() == id);
    connect(&m_selection, &Selection::selectionChanged, composer, [app, selection, composer, id] {
        if (!app)
            return;
        const bool selected = selection->selection() == id;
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
    auto takes = [app, presentation = &m_presentation, toolbox = &m_toolbox, composer] {
        if (app)
            composer->setTakesAttachments(!(presentation->isBrowserFullScreen() && toolbox->isToolboxShown()));
    };
    takes();
    connect(&m_presentation, &Presentation::isBrowserFullScreenChanged, composer, takes);
    connect(&m_selection, &Selection::selectionChanged, composer, takes);
    connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, composer, takes);
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, composer, takes);
    connect(&m_drafts, &Drafts::attachmentInboxRevisionChanged, composer, &views::PaneComposer::takeInbox);
    connect(&m_canvases, &CanvasController::canvasMarksChanged, composer, &views::PaneComposer::refresh);
    // The plan chip shows while the session's plan tab is the focused group's front tab.
    connect(&m_selection, &Selection::selectionChanged, composer, &views::PaneComposer::refresh);
    connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, composer, &views::PaneComposer::refresh);
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, composer, &views::PaneComposer::refresh);

    // Text that another view hands to the session's composer: the first composer to see it
    // takes it out of the hand-over.
    auto takeDraft = [app, drafts = &m_drafts, composer, id, gate] {
        if (!app)
            return;
        const auto it = drafts->composerDrafts().find(id);
        if (it == drafts->composerDrafts().end())
            return;
        const QString handed = it->second;
        drafts->changeComposerDrafts([&](auto &byId) { byId.erase(id); });
        const QScopedValueRollback handing(gate->handingOver, true);
        composer->appendHandedDraft(handed);
    };
    connect(&m_drafts, &Drafts::composerDraftsChanged, composer, takeDraft);
    takeDraft();
}

SessionPanesArea::SessionPanesArea(Application *app, views::ComposerHost *composer, QWidget *parent)
    : QWidget(parent), m_links(app->links()), m_selection(app->selection())
{
    setObjectName(QStringLiteral("GroupPanesView"));
    setAccessibleName(QStringLiteral("GroupPanesView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_host = new AppPaneHost(app, composer, this);
    m_watcher = new Watcher([this] { refresh(); }, this);
    m_watcher->watch(&m_selection, &Selection::selectionChanged);
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
        m_watcher->watch(&m_links, signal);
    // A replaced link is deleted later in this same turn: its panes go at once, not on the
    // next refresh, so that none of them reads a link that is gone.
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
        connect(&m_links, signal, this, [this] {
            if (m_panes && m_panesLink != m_links.shownLink())
                dropPanes();
        });
}

SessionPanesArea::~SessionPanesArea()
{
    dropPanes();
}

void SessionPanesArea::dropPanes()
{
    const QScopedValueRollback reshaping(m_host->m_reshaping, true);
    delete m_panes;
    m_panes = nullptr;
    m_panesLink = nullptr;
    m_shown.show(nullptr, {});
}

void SessionPanesArea::refresh()
{
    MacLink *link = m_links.shownLink();
    if (link != m_watchedLink) {
        m_watchedLink = link;
        if (link)
            m_watcher->watch(link, &MacLink::sessionsChanged);
    }
    std::vector<Session> members = link ? m_selection.selectedGroupSessions() : std::vector<Session> {};
    const QScopedValueRollback reshaping(m_host->m_reshaping, true);
    if (!link || !isVisible()) {
        dropPanes();
        return;
    }
    m_panesLink = link;
    if (!m_panes) {
        m_panes = new GroupPanesView(link, std::move(members), m_host, this);
        connect(m_panes, &GroupPanesView::shownSessionsChanged, this, [this] {
            if (m_panes)
                m_shown.show(m_panesLink, m_panes->shownSessions());
        });
        m_panes->setGeometry(rect());
        m_panes->show();
    } else {
        m_panes->setMembers(link, std::move(members));
    }
    m_shown.show(link, m_panes->shownSessions());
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
