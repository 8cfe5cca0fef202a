// Of the application it uses: `canvases()`, `links()`, `selection()`.

#include "App/CanvasBuildButton.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/CanvasController.h"

#include "Features/Toolbox/Views/ToolComboButton.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QHBoxLayout>
#include <QMenu>

namespace quorvel {

// Keeps a split button in step with the session that would build the group's canvas and with the
// canvas's board count. Changes in the board counts, the selection, the links or a link's sessions
// all lead to refresh(), which works out the enabled parts and the tooltip anew. The lead part
// builds at once, while fillMenu() gives the menu part its choices. The canvases and links come
// from the application, so the callbacks look at the m_app guard before they touch them.
CanvasBuildButton::CanvasBuildButton(Application *app, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_app(app), m_canvases(*app->canvases()), m_links(app->links()), m_group(std::move(group)), m_tab(std::move(tab))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QPointer<CanvasBuildButton> self(this);
    m_button = new ToolComboButton(
        QStringLiteral("Build"), {}, false, false, QStringLiteral("Other ways to build or carry on"),
        [self] {
            if (self && self->m_app)
                self->m_canvases.buildCanvas(self->m_tab, self->m_group);
        },
        [self](QMenu *menu) {
            if (self)
                self->fillMenu(menu);
        },
        this);
    m_button->setObjectName(QStringLiteral("CanvasBuildButton"));
    ui::tagComponent(m_button, QStringLiteral("CanvasBuildButton"), ui::ComponentTagPlace::below, Qt::RightEdge);
    row->addWidget(m_button);
    connect(&m_canvases, &CanvasController::canvasBoardCountsChanged, this, &CanvasBuildButton::refresh);
    connect(&app->selection(), &Selection::selectionChanged, this, &CanvasBuildButton::refresh);
    auto follow = [this](MacLink *link) {
        // Relinking walks all links again, known ones included; the unique connection keeps one
        // change from refreshing several times. Qt can tell such duplicates apart for a member
        // function, not for a lambda.
        if (link)
            connect(link, &MacLink::sessionsChanged, this, &CanvasBuildButton::refresh, Qt::UniqueConnection);
    };
    for (MacLink *link : m_links.allLinks())
        follow(link);
    auto relink = [this, follow] {
        if (m_app)
            for (MacLink *link : m_links.allLinks())
                follow(link);
        refresh();
    };
    connect(&m_links, &Links::localLinkChanged, this, relink);
    connect(&m_links, &Links::remoteLinksChanged, this, relink);
    // Last, since refresh() writes to m_button, and no signal brings the first state.
    refresh();
}

void CanvasBuildButton::refresh()
{
    if (!m_app)
        return;
    const std::optional<Session> target = m_canvases.canvasBuildSession(m_group);
    const auto &counts = m_canvases.canvasBoardCounts();
    const auto it = counts.find(toolMoves::pageKey(m_group, m_tab));
    // A canvas with no entry yet counts as empty, just like one with a count of 0.
    const bool hasBoards = it != counts.end() && it->second >= 1;
    // False with no session as well as with a working one.
    m_idle = target && target->status != SessionStatus::working;
    const bool enabled = target && hasBoards;
    const QString label = target ? target->title.value_or(target->name) : QString();
    if (!target)
        m_help = QStringLiteral("No agent in this group to build it");
    else if (!hasBoards)
        m_help = QStringLiteral("Nothing on the canvas to build yet");
    else if (!m_idle)
        m_help = label + QStringLiteral(" is still working");
    else
        m_help = QStringLiteral("Build the newest revision with ") + label;
    // With 3 boards and a working session the control stays enabled while its lead part is off, so
    // the menu's new-session choices can still be reached.
    m_button->setLeadEnabled(m_idle);
    m_button->setControlEnabled(enabled);
    m_button->leadPart()->setToolTip(ui::plainTip(m_help));
    m_button->setToolTip(ui::plainTip(m_help));
}

void CanvasBuildButton::fillMenu(QMenu *menu)
{
    // The Build entry below takes its state from m_idle, which must be that of the moment the menu
    // is filled.
    refresh();
    QPointer<Application> app = m_app;
    CanvasController *canvases = &m_canvases;
    const QString group = m_group;
    const ToolTab tab = m_tab;
    menu->addAction(QStringLiteral("Continue in a New Session"), this, [app, canvases, tab, group] {
        if (app)
            canvases->continueCanvasInNewSession(tab, group);
    });
    menu->addSeparator();
    addPrototypeMenuItems(menu);
    menu->addSeparator();
    QAction *build = menu->addAction(QStringLiteral("Build"), this, [app, canvases, tab, group] {
        if (app)
            canvases->buildCanvas(tab, group);
    });
    // Only this entry waits for the session to be idle; the new-session ones do not depend on it.
    build->setEnabled(m_idle);
    menu->addAction(QStringLiteral("Build in a New Session"), this, [app, canvases, tab, group] {
        if (app)
            canvases->buildCanvasInNewSession(tab, group);
    });
}

} // namespace quorvel
