#include "Features/Session/Views/Pane/GroupPanes.h"

#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>
#include <numeric>

namespace quorvel {

// ---- the edge --------------------------------------------------------------------------------

PaneEdgePress::PaneEdgePress(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void PaneEdgePress::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_start = event->scenePosition();
    m_moved = false;
    event->accept();
}

void PaneEdgePress::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_start.reset();
    Q_EMIT doubleClicked();
    event->accept();
}

void PaneEdgePress::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_start)
        return;
    m_moved = true;
    Q_EMIT dragged(event->scenePosition().x() - m_start->x());
}

void PaneEdgePress::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_start)
        return;
    m_start.reset();
    if (m_moved)
        Q_EMIT dragEnded();
}

void PaneEdgePress::enterEvent(QEnterEvent *)
{
    Q_EMIT hoverChanged(true);
}

void PaneEdgePress::leaveEvent(QEvent *)
{
    Q_EMIT hoverChanged(false);
}

void PaneEdgePress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A view removed under the pointer leaves no edge lit.
    Q_EMIT hoverChanged(false);
}

PaneEdge::PaneEdge(QWidget *parent) : QWidget(parent)
{
    ui::tagComponent(this, QStringLiteral("PaneEdge"));
    setObjectName(QStringLiteral("PaneEdge"));
    m_line = new ui::ResizeLine(Qt::Vertical, false, this);
    m_press = new PaneEdgePress(this);
    connect(m_press, &PaneEdgePress::hoverChanged, this, [this](bool h) {
        m_hovered = h;
        relight();
    });
    connect(m_press, &PaneEdgePress::dragged, this, [this](double d) {
        m_dragging = true;
        relight();
        Q_EMIT dragged(d);
    });
    connect(m_press, &PaneEdgePress::dragEnded, this, [this] {
        m_dragging = false;
        relight();
        Q_EMIT dragEnded();
    });
    connect(m_press, &PaneEdgePress::doubleClicked, this, &PaneEdge::doubleClicked);
}

void PaneEdge::relight()
{
    m_line->setLit(m_hovered || m_dragging);
}

void PaneEdge::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int mid = width() / 2;
    m_line->setGeometry(mid, 0, 1, height());
    m_press->setGeometry(mid - PaneEdgePress::width / 2, 0, PaneEdgePress::width, height());
    m_press->raise();
}

// ---- widths ----------------------------------------------------------------------------------

std::vector<double> GroupPanesView::fittedWidths(const std::vector<double> &weights, double room)
{
    const size_t n = weights.size();
    std::vector<bool> pinned(n, false);
    std::vector<double> widths(n, minimumWidth);
    for (size_t pass = 0; pass <= n; ++pass) {
        double sum = 0;
        size_t freeCount = 0;
        for (size_t i = 0; i < n; ++i)
            if (!pinned[i]) {
                sum += std::max(0.0, weights[i]);
                ++freeCount;
            }
        const double left = room - minimumWidth * double(n - freeCount);
        for (size_t i = 0; i < n; ++i) {
            if (pinned[i])
                widths[i] = minimumWidth;
            else if (sum > 0)
                widths[i] = left * std::max(0.0, weights[i]) / sum;
            else
                widths[i] = left / double(freeCount);
        }
        bool again = false;
        for (size_t i = 0; i < n; ++i)
            if (!pinned[i] && widths[i] < pinBelow) {
                pinned[i] = true;
                again = true;
            }
        if (!again)
            break;
    }
    for (double &w : widths)
        w = std::max(w, minimumWidth);
    return widths;
}

std::vector<double> GroupPanesView::draggedWidths(const std::vector<double> &widths, int edge, double by)
{
    std::vector<double> out = widths;
    if (edge < 0 || size_t(edge) + 1 >= widths.size())
        return out;
    const double pair = widths[size_t(edge)] + widths[size_t(edge) + 1];
    if (pair < pairMinimum)
        return out;
    const double left = std::min(std::max(widths[size_t(edge)] + by, minimumWidth), pair - minimumWidth);
    out[size_t(edge)] = left;
    out[size_t(edge) + 1] = pair - left;
    return out;
}

std::vector<double> GroupPanesView::widthsFor(const std::vector<QString> &ids, const std::optional<QString> &expanded,
                                              const std::optional<std::vector<double>> &weights, double room)
{
    const size_t n = ids.size();
    if (n == 0)
        return {};
    if (expanded) {
        auto it = std::find(ids.begin(), ids.end(), *expanded);
        if (it != ids.end()) {
            const size_t k = size_t(it - ids.begin());
            std::vector<double> out(n, minimumWidth);
            out[k] = std::max({minimumWidth, std::min(room, expandedWidth), room - minimumWidth * double(n - 1)});
            return out;
        }
    }
    std::vector<double> w = weights && weights->size() == n ? *weights : std::vector<double>(n, 1.0);
    return fittedWidths(w, room);
}

// ---- the view --------------------------------------------------------------------------------

GroupPanesView::GroupPanesView(MacLink *link, std::vector<Session> members, PaneHost *host, QWidget *parent)
    : QWidget(parent), m_link(link), m_host(host)
{
    setObjectName(QStringLiteral("GroupPanesView"));
    m_scroll = new QScrollArea(this);
    // A screen reader names the row of panes as the window's main area.
    m_scroll->setAccessibleName(QStringLiteral("Session panes"));
    ui::keepFocusInSight(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("GroupPanesRow"));
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false);

    // Expanding and collapsing spring from the widths on screen to the layout's.
    m_expansionSpring = new QVariantAnimation(this);
    ui::Motion::standard.configure(*m_expansionSpring);
    m_expansionSpring->setStartValue(0.0);
    m_expansionSpring->setEndValue(1.0);
    connect(m_expansionSpring, &QVariantAnimation::valueChanged, this, [this] { placePanes(); });
    connect(m_expansionSpring, &QVariantAnimation::finished, this, [this] {
        m_springFrom.clear();
        placePanes();
        // The row has its final width now, so a scroll that was held back by it can land.
        if (m_scrollTarget && m_scrollSpring->state() != QAbstractAnimation::Running) {
            m_scroll->horizontalScrollBar()->setValue(*m_scrollTarget);
            m_scrollTarget.reset();
        }
    });
    m_scrollSpring = new QVariantAnimation(this);
    ui::Motion::standard.configure(*m_scrollSpring);
    connect(m_scrollSpring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_scroll->horizontalScrollBar()->setValue(int(std::lround(v.toDouble()))); });
    connect(m_scrollSpring, &QVariantAnimation::finished, this, [this] {
        if (!m_scrollTarget)
            return;
        m_scroll->horizontalScrollBar()->setValue(*m_scrollTarget);
        if (m_expansionSpring->state() != QAbstractAnimation::Running)
            m_scrollTarget.reset();
    });

    m_watcher = new Watcher([this] { relayout(); }, this);
    if (m_host) {
        m_watcher->watch(m_host, &PaneHost::expandedPaneChanged);
        m_watcher->watch(m_host, &PaneHost::paneWeightsChanged);
        m_watcher->watch(m_host, &PaneHost::selectionChanged);
    }
    setMembers(link, std::move(members));
}

GroupPanesView::~GroupPanesView() = default;

std::vector<QString> GroupPanesView::ids() const
{
    std::vector<QString> out;
    for (const Session &s : m_members)
        out.push_back(s.id);
    return out;
}

void GroupPanesView::setMembers(MacLink *link, std::vector<Session> members)
{
    m_link = link;
    m_members = std::move(members);
    std::map<QString, QPointer<PaneView>> kept;
    for (const Session &s : m_members) {
        auto it = m_panes.find(s.id);
        if (it != m_panes.end() && it->second && it->second->link() == link) {
            it->second->setSession(s);
            kept[s.id] = it->second;
            m_panes.erase(it);
        } else {
            auto *pane = new PaneView(link, s, m_host, m_row);
            kept[s.id] = pane;
            if (m_host)
                m_host->paneMade(pane);
        }
    }
    for (auto &[id, pane] : m_panes)
        delete pane.data();
    m_panes = std::move(kept);
    while (m_edges.size() > int(m_members.size() > 0 ? m_members.size() - 1 : 0))
        delete m_edges.takeLast();
    while (m_edges.size() < int(m_members.size() > 0 ? m_members.size() - 1 : 0)) {
        auto *edge = new PaneEdge(m_row);
        const int i = int(m_edges.size());
        connect(edge, &PaneEdge::dragged, this, [this, i](double d) { dragEdge(i, m_widths, d); });
        connect(edge, &PaneEdge::dragEnded, this, [this] { endDrag(); });
        connect(edge, &PaneEdge::doubleClicked, this, [this] { resetWidths(); });
        m_edges << edge;
    }
    relayout();
}

std::vector<double> GroupPanesView::currentWidths() const
{
    const auto list = ids();
    return widthsFor(list, m_host ? m_host->expandedPane() : std::nullopt, m_host ? m_host->weights(list) : std::nullopt,
                     double(width()));
}

void GroupPanesView::dragEdge(int edge, const std::vector<double> &widths, double by)
{
    const std::vector<double> base = m_dragStart ? *m_dragStart : widths;
    m_dragStart = base;
    if (m_host)
        m_host->setPaneWeights(draggedWidths(base, edge, by), ids());
}

void GroupPanesView::endDrag()
{
    m_dragStart.reset();
}

void GroupPanesView::resetWidths()
{
    if (m_host)
        m_host->resetPaneWeights(ids());
}

bool GroupPanesView::scrollsSideways() const
{
    const double sum = std::accumulate(m_widths.begin(), m_widths.end(), 0.0);
    return sum > double(width()) + fitTolerance;
}

QList<PaneView *> GroupPanesView::panes() const
{
    QList<PaneView *> out;
    for (const Session &s : m_members)
        if (auto it = m_panes.find(s.id); it != m_panes.end() && it->second)
            out << it->second.data();
    return out;
}

bool GroupPanesView::everyPaneShowsFeed() const
{
    if (!m_link)
        return false;
    const SessionViewMode mode = sessionViewMode::read();
    for (const Session &s : m_members)
        if (!PaneBodyChoice::agentCapability(*m_link, s, mode))
            return false;
    return true;
}

std::vector<double> GroupPanesView::shownWidths() const
{
    std::vector<double> out;
    for (const Session &s : m_members) {
        auto it = m_shown.find(s.id);
        out.push_back(it != m_shown.end() ? it->second : 0.0);
    }
    return out;
}

void GroupPanesView::relayout()
{
    m_scroll->setGeometry(rect());
    const auto list = ids();
    m_widths = currentWidths();
    std::optional<int> index;
    if (const auto expanded = m_host ? m_host->expandedPane() : std::nullopt) {
        if (auto it = std::find(list.begin(), list.end(), *expanded); it != list.end())
            index = int(it - list.begin());
    }
    if (m_laidOut && index != m_expandedIndex) {
        // Everything that changes with the expanded pane springs along with it, but a pane
        // showing a terminal would redraw its screen at every step, so then it jumps.
        m_expansionSpring->stop();
        m_springFrom.clear();
        if (isVisible() && everyPaneShowsFeed()) {
            m_springFrom = m_shown;
            m_expansionSpring->start();
        }
    }
    m_expandedIndex = index;
    m_laidOut = true;
    m_scroll->setHorizontalScrollBarPolicy(scrollsSideways() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    placePanes();
    const std::optional<QString> target = m_host ? m_host->selection() : std::nullopt;
    // The room counts too: a toolbox or a sidebar shown beside the row narrows it, and the
    // selected pane must stay whole in what is left.
    QString key = target.value_or(QString()) + u'|' + (m_host && m_host->expandedPane() ? *m_host->expandedPane() : QString())
        + u'|' + QString::number(width());
    for (const QString &id : list)
        key += u',' + id;
    if (key != m_lastTarget) {
        m_lastTarget = key;
        revealSelection();
    }
}

void GroupPanesView::placePanes()
{
    const bool springing = m_expansionSpring->state() == QAbstractAnimation::Running;
    const double t = springing ? m_expansionSpring->currentValue().toDouble() : 1.0;
    // Above the sideways scroll bar, which would otherwise lie over the panes' feet.
    const int h = height() - (scrollsSideways() ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0);
    std::map<QString, double> shown;
    std::vector<int> placed;
    int x = 0;
    for (size_t i = 0; i < m_members.size() && i < m_widths.size(); ++i) {
        const QString &id = m_members[i].id;
        double w = m_widths[i];
        // A pane that joined during the change starts at its place in the new layout.
        if (springing)
            if (auto from = m_springFrom.find(id); from != m_springFrom.end())
                w = from->second + (w - from->second) * t;
        shown[id] = w;
        const int wi = int(std::round(w));
        placed.push_back(wi);
        if (auto pane = m_panes.find(id); pane != m_panes.end() && pane->second) {
            pane->second->setGeometry(x, 0, wi, h);
            pane->second->show();
        }
        x += wi;
    }
    m_shown = std::move(shown);
    // Each edge lies over the trailing edge of its pane, above both neighbours.
    int edgeX = 0;
    for (int i = 0; i < m_edges.size() && size_t(i) < placed.size(); ++i) {
        edgeX += placed[size_t(i)];
        m_edges[i]->setGeometry(edgeX - PaneEdgePress::width / 2 - 1, 0, PaneEdgePress::width + 1, h);
        m_edges[i]->show();
        m_edges[i]->raise();
    }
    m_row->resize(std::max(x, 0), h);
    // A scroll under way may have been cut short by a row that is still growing.
    if (m_scrollSpring->state() == QAbstractAnimation::Running)
        m_scroll->horizontalScrollBar()->setValue(int(std::lround(m_scrollSpring->currentValue().toDouble())));
}

void GroupPanesView::revealSelection()
{
    if (!m_host || !m_host->selection())
        return;
    const auto list = ids();
    const std::vector<double> equal = widthsFor(list, m_host->expandedPane(), std::nullopt, double(width()));
    const double sum = std::accumulate(equal.begin(), equal.end(), 0.0);
    auto it = std::find(list.begin(), list.end(), *m_host->selection());
    if (sum <= double(width()) + fitTolerance || it == list.end())
        return;
    // The least scroll that shows the whole pane where the layout puts it, which is where a
    // springing row is heading.
    const size_t k = size_t(it - list.begin());
    int left = 0;
    int total = 0;
    for (size_t j = 0; j < m_widths.size(); ++j) {
        const int w = int(std::round(m_widths[j]));
        if (j < k)
            left += w;
        total += w;
    }
    const int right = k < m_widths.size() ? left + int(std::round(m_widths[k])) : left;
    const int room = width();
    const int from = m_scrollTarget ? *m_scrollTarget : m_scroll->horizontalScrollBar()->value();
    int to = from;
    if (left < from)
        to = left;
    else if (right > from + room)
        to = right - room;
    to = std::clamp(to, 0, std::max(0, total - room));
    if (to != from)
        scrollTo(to);
}

void GroupPanesView::scrollTo(int value)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    m_scrollSpring->stop();
    if (!isVisible()) {
        bar->setValue(value);
        m_scrollTarget.reset();
        return;
    }
    m_scrollTarget = value;
    m_scrollSpring->setStartValue(double(bar->value()));
    m_scrollSpring->setEndValue(double(value));
    m_scrollSpring->start();
}

void GroupPanesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    revealSelection();
}

void GroupPanesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void GroupPanesView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

} // namespace quorvel
