// Of the application it uses: `browsers()`, `links()`, `presentation()`, `selection()`,
// `toolbox()`.

#include "App/BrowserColumn.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/BrowserChat.h"
#include "App/ToolboxController.h"
#include "App/WindowTopRow.h"
#include "App/Links.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Controls/ResizeLine.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>

#include <QUuid>

#include <algorithm>

namespace quorvel {

BrowserColumn::BrowserColumn(Application *app, ToolboxContext *toolbox, views::ComposerHost *composer, SidebarContext *sidebar,
                             QWidget *content, QWidget *parent)
    : QWidget(parent), m_app(app), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
      m_toolboxStore(app->browsers()), m_toolboxController(*app->toolbox()), m_toolboxContext(toolbox), m_composer(composer), m_sidebar(sidebar), m_content(content)
{
    setObjectName(QStringLiteral("BrowserColumn"));
    // The toolbox's commands are enabled now that a toolbox view shows what they do; full
    // screen is the toolbox views' to switch.
    m_toolboxController.setReady();
    connect(&m_toolboxController, &ToolboxController::fullScreenToggleRequested, this,
            [toolbox] { toolbox->toggleToolboxAnimated(); });
    m_content->setParent(this);
    // The edge is the boxes' divider: a lit line reacting 4 points beyond it on either side.
    m_edge = new BoxDivider(true, this);
    m_edge->setObjectName(QStringLiteral("BrowserEdge"));
    connect(m_edge, &BoxDivider::moved, this, [this](qreal moved) { dragEdge(moved); });
    connect(m_edge, &BoxDivider::dragEnded, this, [this] { endEdgeDrag(); });
    m_watcher = new Watcher([this] { refresh(); }, this);
    m_watcher->watch(&m_selection, &Selection::selectionChanged);
    for (auto signal : {&Presentation::isBrowserFullScreenChanged, &Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged})
        m_watcher->watch(&m_presentation, signal);
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged})
        m_watcher->watch(&m_links, signal);
    m_watcher->watch(&m_links, &Links::remoteLinksChanged);
    if (m_toolboxStore)
        m_watcher->watch(m_toolboxStore, &ToolboxStore::statesChanged);
    refresh();
}

double BrowserColumn::maxBrowserWidth(double room)
{
    return std::max(minimumBoxWidth, std::min(room - roomForPanes - 1, maximumWidth));
}

double BrowserColumn::preferredWidth(const QString &group) const
{
    const ToolboxStore::State state = m_toolboxStore->state(group);
    const ToolboxLayout layout = state.layout();
    const size_t n = layout.axis(ToolPlace::main()) == BoxAxis::row ? layout.main.size() : 1;
    const double minimum = double(std::max<size_t>(n, 1)) * minimumBoxWidth + double(n > 0 ? n - 1 : 0);
    const double base = m_dragWidth ? *m_dragWidth : state.width.value_or(defaultWidth);
    return std::max(base, minimum);
}

int BrowserColumn::columnWidth() const
{
    return m_toolbox && m_toolbox->isVisible() ? m_toolbox->width() : 0;
}

void BrowserColumn::refresh()
{
    const std::optional<QString> group = m_toolboxController.isMainToolboxOpen() ? m_selection.selectedGroup() : std::nullopt;
    m_full = group && m_presentation.isBrowserFullScreen();
    if (group != m_group || (group && !m_toolbox)) {
        // Another group gets a toolbox view of its own.
        delete m_toolbox.data();
        delete m_leadButtons.data();
        m_group = group;
        m_dragWidth.reset();
        m_dragStart.reset();
        if (group) {
            m_toolbox = new ToolboxView(m_toolboxContext, *group, ToolPlace::main(), 0, this);
            m_toolbox->show();
        }
    }
    m_edge->setVisible(bool(m_toolbox) && !m_full);
    if (const double reserve = reservedWidth(); reserve != m_reserved) {
        m_reserved = reserve;
        Q_EMIT reservedWidthChanged();
    }
    m_edge->line()->setVisible(m_edge->isVisible());

    // In full screen the window's buttons stand over the strip while the sidebar is hidden.
    const bool buttons = m_full
        && (m_presentation.isSidebarCollapsed() || (m_links.isShownComputerEmpty() && !m_presentation.showsEmptySidebar()));
    if (m_toolbox)
        m_toolbox->setStripLead(buttons ? windowButtonsInset : 0);
    if (buttons && !m_leadButtons && m_toolbox && m_sidebar) {
        m_leadButtons = new WindowLeadButtons(true, m_sidebar, m_toolbox);
        m_leadButtons->move(0, 0);
        m_leadButtons->show();
    } else if (!buttons && m_leadButtons) {
        delete m_leadButtons.data();
    }

    // In full screen the selected session's conversation docks over the toolbox; a strip for
    // another session (or computer) starts afresh.
    // The selected session's strip comes and goes with the session itself.
    if (m_sessionsLink != m_links.shownLink()) {
        disconnect(m_sessionsWatch);
        m_sessionsLink = m_links.shownLink();
        if (m_sessionsLink)
            m_sessionsWatch = connect(m_sessionsLink, &MacLink::sessionsChanged, this, &BrowserColumn::refresh, Qt::QueuedConnection);
    }
    MacLink *link = m_full ? m_links.shownLink() : nullptr;
    const std::optional<Session> session = link ? m_selection.selectedSession() : std::nullopt;
    if (m_chat && (!session || m_chat->sessionId() != session->id || m_chat->link() != link))
        delete m_chat.data();
    if (session && !m_chat && m_toolbox) {
        m_chat = new BrowserChat(m_app, m_composer, link, session->id, this);
        m_chat->show();
    }

    // The content stays in place under a full-screen toolbox, invisible and out of reach.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, m_full);
    if (m_full && !m_content->graphicsEffect()) {
        auto *clear = new QGraphicsOpacityEffect(m_content);
        clear->setOpacity(0);
        m_content->setGraphicsEffect(clear);
    } else if (!m_full && m_content->graphicsEffect()) {
        m_content->setGraphicsEffect(nullptr);
    }
    layoutChildren();
}

void BrowserColumn::dragEdge(double moved)
{
    if (!m_group)
        return;
    const double max = maxBrowserWidth(width());
    if (!m_dragStart)
        m_dragStart = std::min(std::max(preferredWidth(*m_group), minimumBoxWidth), max);
    m_dragWidth = std::min(std::max(*m_dragStart - moved, minimumBoxWidth), max);
    m_edge->setDragging(true);
    layoutChildren();
}

void BrowserColumn::endEdgeDrag()
{
    m_edge->setDragging(false);
    if (m_dragWidth && m_group)
        m_toolboxStore->setWidth(*m_dragWidth, *m_group);
    m_dragWidth.reset();
    m_dragStart.reset();
    layoutChildren();
}

namespace {
constexpr int kGiven = 8;
} // namespace

double BrowserColumn::reservedWidth() const
{
    return m_toolbox && !m_full ? minimumBoxWidth + 1 : 0;
}

void BrowserColumn::layoutChildren()
{
    const int W = width();
    const int H = height();
    if (!m_toolbox) {
        m_content->setGeometry(0, 0, W, H);
        return;
    }
    if (m_full) {
        m_content->setGeometry(0, 0, W, H);
        m_toolbox->setGeometry(0, 0, W, H);
        m_toolbox->raise();
        if (m_leadButtons)
            m_leadButtons->raise();
        if (m_chat) {
            m_chat->setGeometry(0, 0, W, H);
            m_chat->raise();
        }
        return;
    }
    const int wanted = int(std::round(std::min(std::max(preferredWidth(*m_group), minimumBoxWidth), maxBrowserWidth(W))));
    // At the smallest window the sidebar, the toolbox and one pane at their least widths need
    // a few points more than there are: the toolbox gives them up, so that the pane is never
    // narrower than its own least width and the panes never scroll sideways.
    const int w = std::max(int(minimumBoxWidth) - kGiven, std::min(wanted, W - 1 - int(roomForPanes)));
    const int c = std::max(0, W - 1 - w);
    m_content->setGeometry(0, 0, c, H);
    m_toolbox->setGeometry(W - w, 0, w, H);
    m_edge->setGeometry(c - BoxDivider::grip, 0, 1 + 2 * BoxDivider::grip, H);
    m_edge->raise();
    m_edge->line()->raise();
}

void BrowserColumn::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

} // namespace quorvel
