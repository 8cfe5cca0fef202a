#include "Features/Session/Views/Pane/GroupPanes.h"

#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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
    m_scroll->setObjectName(QStringLiteral("SessionPanes"));
    m_scroll->setAccessibleName(QStringLiteral("Session panes"));
    ui::reportOffscreen(m_scroll, QAccessible::Pane);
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

    // Panes come as the row scrolls to them.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillView(false); });
    m_fillLater = new QTimer(this);
    m_fillLater->setSingleShot(true);
    m_fillLater->setInterval(0);
    connect(m_fillLater, &QTimer::timeout, this, [this] { fillView(true); });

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
    // Only what changed is touched: a pane whose session is the same keeps it, one whose
    // session changed is told, and the panes of members that left go.
    std::map<QString, const Session *> byId;
    for (const Session &s : members)
        byId.emplace(s.id, &s);
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        const auto found = byId.find(it->first);
        if (!it->second || found == byId.end() || it->second->link() != link) {
            // A pane of another link goes at once, so that none reads a link that is gone;
            // the others are hidden now and let go of a few a turn.
            if (it->second && it->second->link() == link && link) {
                it->second->hide();
                m_leaving.push_back(it->second);
                m_fillLater->start();
            } else {
                delete it->second.data();
            }
            it = m_panes.erase(it);
            continue;
        }
        if (!(it->second->session() == *found->second))
            it->second->setSession(*found->second);
        ++it;
    }
    const int edgeCount = members.empty() ? 0 : int(members.size()) - 1;
    for (auto it = m_edges.lower_bound(edgeCount); it != m_edges.end();) {
        delete it->second;
        it = m_edges.erase(it);
    }
    m_link = link;
    m_members = std::move(members);
    relayout();
}

PaneView *GroupPanesView::makePane(const Session &session)
{
    auto *pane = new PaneView(m_link, session, m_host, m_row);
    m_panes[session.id] = pane;
    if (m_host)
        m_host->paneMade(pane);
    return pane;
}

PaneEdge *GroupPanesView::makeEdge(int i)
{
    auto *edge = new PaneEdge(m_row);
    connect(edge, &PaneEdge::dragged, this, [this, i](double d) { dragEdge(i, m_widths, d); });
    connect(edge, &PaneEdge::dragEnded, this, [this] { endDrag(); });
    connect(edge, &PaneEdge::doubleClicked, this, [this] { resetWidths(); });
    m_edges[i] = edge;
    return edge;
}

// A pane far off stays while letting it go would lose something: the selection must have its
// pane, the keyboard its widget, and typed text in a prompt card or attachments in the
// composer live only in the pane (the composer's own text is kept in the session's drafts, but
// a field that holds text is kept whatever it is).
bool GroupPanesView::keeps(const QString &id, PaneView *pane) const
{
    if (m_host && m_host->selection() == id)
        return true;
    if (QWidget *focus = QApplication::focusWidget(); focus && pane->isAncestorOf(focus))
        return true;
    if (pane->isAncestorOf(pane->window()->focusWidget()))
        return true;
    for (const QLineEdit *field : pane->findChildren<QLineEdit *>())
        if (!field->isReadOnly() && !field->text().isEmpty())
            return true;
    for (const QPlainTextEdit *field : pane->findChildren<QPlainTextEdit *>())
        if (!field->isReadOnly() && !field->document()->isEmpty())
            return true;
    for (const views::PaneComposer *composer : pane->findChildren<views::PaneComposer *>())
        if (!composer->attachments()->attachments().empty() || !composer->attachments()->elements().empty())
            return true;
    return false;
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

PaneView *GroupPanesView::pane(const QString &sessionId) const
{
    const auto it = m_panes.find(sessionId);
    return it == m_panes.end() ? nullptr : it->second.data();
}

QList<PaneEdge *> GroupPanesView::edges() const
{
    QList<PaneEdge *> out;
    for (const auto &[i, edge] : m_edges)
        out << edge;
    return out;
}

std::optional<std::pair<int, int>> GroupPanesView::rangeIn(int left, int right) const
{
    if (m_lefts.empty() || right <= left)
        return std::nullopt;
    // The last pane starting before `right`, and the first ending after `left`.
    const auto end = std::lower_bound(m_lefts.begin(), m_lefts.end(), right);
    const int last = int(end - m_lefts.begin()) - 1;
    const auto after = std::upper_bound(m_lefts.begin(), m_lefts.end(), left);
    const int first = std::max(0, int(after - m_lefts.begin()) - 1);
    if (last < first)
        return std::nullopt;
    return std::make_pair(first, last);
}

std::optional<std::pair<int, int>> GroupPanesView::shownRange() const
{
    const int from = m_scroll->horizontalScrollBar()->value();
    return rangeIn(from, from + width());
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
    std::vector<int> lefts;
    lefts.reserve(m_members.size());
    int x = 0;
    for (size_t i = 0; i < m_members.size() && i < m_widths.size(); ++i) {
        const QString &id = m_members[i].id;
        double w = m_widths[i];
        // A pane that joined during the change starts at its place in the new layout.
        if (springing)
            if (auto from = m_springFrom.find(id); from != m_springFrom.end())
                w = from->second + (w - from->second) * t;
        shown.emplace_hint(shown.end(), id, w);
        lefts.push_back(x);
        x += int(std::round(w));
    }
    m_shown = std::move(shown);
    m_lefts = std::move(lefts);
    m_rowWidth = std::max(x, 0);
    m_rowHeight = h;
    m_row->resize(m_rowWidth, h);
    // A scroll under way may have been cut short by a row that is still growing.
    if (m_scrollSpring->state() == QAbstractAnimation::Running)
        m_scroll->horizontalScrollBar()->setValue(int(std::lround(m_scrollSpring->currentValue().toDouble())));
    fillView(false);
}

void GroupPanesView::fillView(bool work)
{
    const size_t n = std::min(m_members.size(), m_lefts.size());
    const auto paneRight = [&](size_t i) { return i + 1 < m_lefts.size() ? m_lefts[i + 1] : m_rowWidth; };
    // What the row shows now, and while the row springs to a pane, where it lands: the panes
    // it passes on the way are not worth making.
    const int room = width();
    const int at = m_scrollSpring->state() == QAbstractAnimation::Running && m_scrollTarget ? *m_scrollTarget
                                                                                               : m_scroll->horizontalScrollBar()->value();
    const int now = m_scroll->horizontalScrollBar()->value();
    // One pane to spare on each side; those a little further off stay until they are two away,
    // and while the row springs the panes in view stay until it has passed them.
    std::vector<bool> make(n, false), stay(n, false);
    std::optional<std::pair<int, int>> target = rangeIn(at, at + std::max(room, 1));
    if (target) {
        for (int i = std::max(0, target->first - 1); i <= std::min(int(n) - 1, target->second + 1); ++i)
            make[size_t(i)] = true;
        for (int i = std::max(0, target->first - 2); i <= std::min(int(n) - 1, target->second + 2); ++i)
            stay[size_t(i)] = true;
    }
    if (at != now)
        if (const auto range = rangeIn(now, now + std::max(room, 1)))
            for (int i = range->first; i <= range->second; ++i)
                stay[size_t(i)] = true;
    // The selected pane always exists, wherever it is.
    std::optional<size_t> selected;
    if (m_host && m_host->selection())
        for (size_t i = 0; i < n; ++i)
            if (m_members[i].id == *m_host->selection()) {
                selected = i;
                break;
            }
    std::map<QString, size_t> index;
    for (size_t i = 0; i < n; ++i)
        if (stay[i] || (selected && *selected == i) || m_panes.count(m_members[i].id))
            index.emplace(m_members[i].id, i);

    // Making and letting go of panes costs a few milliseconds each: a pass does what fits in a
    // frame or two and leaves the rest to the next turn, the panes in view first.
    // Only the pass that runs on its own turn makes and lets go of panes (but the selected
    // one): a layout may place the row several times in one turn.
    QElapsedTimer spent;
    spent.start();
    constexpr qint64 kBudgetMs = 20;
    bool more = false;
    while (!m_leaving.empty() && work && spent.elapsed() <= kBudgetMs)
        delete m_leaving.takeFirst().data();
    if (!m_leaving.empty())
        more = true;
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        const auto found = index.find(it->first);
        if (it->second && found != index.end()
            && (stay[found->second] || (selected && *selected == found->second) || keeps(it->first, it->second))) {
            ++it;
            continue;
        }
        if (it->second && (!work || spent.elapsed() > kBudgetMs)) {
            more = true;
            ++it;
            continue;
        }
        delete it->second.data();
        it = m_panes.erase(it);
    }
    std::vector<size_t> wanted;
    for (size_t i = 0; i < n; ++i)
        if ((make[i] || (selected && *selected == i)) && !m_panes.count(m_members[i].id))
            wanted.push_back(i);
    // The selected pane first, then from the middle of the view outwards.
    const double middle = target ? (target->first + target->second) / 2.0 : 0.0;
    std::stable_sort(wanted.begin(), wanted.end(), [&](size_t a, size_t b) {
        const bool sa = selected && *selected == a, sb = selected && *selected == b;
        if (sa != sb)
            return sa;
        return std::abs(double(a) - middle) < std::abs(double(b) - middle);
    });
    int made = 0;
    for (size_t i : wanted) {
        // The selected pane and the first of a pass are made whatever the time.
        const bool must = (selected && *selected == i) || (work && made == 0);
        if (!must && (!work || spent.elapsed() > kBudgetMs)) {
            more = true;
            break;
        }
        makePane(m_members[i]);
        ++made;
    }
    for (size_t i = 0; i < n; ++i) {
        const auto it = m_panes.find(m_members[i].id);
        if (it == m_panes.end() || !it->second)
            continue;
        it->second->setGeometry(m_lefts[i], 0, paneRight(i) - m_lefts[i], m_rowHeight);
        it->second->show();
    }
    if (more)
        m_fillLater->start();
    // Each edge lies over the trailing edge of its pane, above both neighbours, and exists
    // only beside a pane that does.
    for (auto it = m_edges.begin(); it != m_edges.end();) {
        const size_t i = size_t(it->first);
        if (i + 1 < n && (pane(m_members[i].id) || pane(m_members[i + 1].id)) && (stay[i] || stay[i + 1])) {
            ++it;
            continue;
        }
        // An edge under a drag stays for the drag's end.
        if (it->second->isDragging()) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_edges.erase(it);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!(make[i] || make[i + 1]) && !m_edges.count(int(i)))
            continue;
        if (!pane(m_members[i].id) && !pane(m_members[i + 1].id))
            continue;
        auto found = m_edges.find(int(i));
        PaneEdge *edge = found != m_edges.end() ? found->second : makeEdge(int(i));
        const int edgeX = paneRight(i);
        edge->setGeometry(edgeX - PaneEdgePress::width / 2 - 1, 0, PaneEdgePress::width + 1, m_rowHeight);
        edge->show();
        edge->raise();
    }
    std::set<QString> shown;
    if (const auto range = rangeIn(now, now + std::max(room, 1)))
        for (int i = range->first; i <= range->second && size_t(i) < n; ++i)
            if (pane(m_members[size_t(i)].id))
                shown.insert(m_members[size_t(i)].id);
    if (shown != m_shownSessions) {
        m_shownSessions = std::move(shown);
        emit shownSessionsChanged();
    }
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
