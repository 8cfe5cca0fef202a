/*
 * Shows one box's tabs as a row of views and rebuilds that row from the toolbox store and the drag
 * in progress. Changes in the context or the store lead to refresh, which recomputes the shown
 * tabs, reuses or creates their views and calls layoutRow; layoutRow places everything and ends by
 * publishing the tabs' midpoints to the drop zones. A tab's drag runs from startDrag through the
 * context to endDrag, with m_leftStrip marking that one of this strip's tabs is out. The caret
 * animation also calls layoutRow on each of its frames, so layout must work between refreshes too.
 */
#include "Features/Toolbox/Views/ToolboxTabs.h"

#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/TabPlacement.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUuid>

#include <algorithm>

namespace quorvel {

using namespace ui;

namespace {
// The gap left after each tab, and beside an open caret.
constexpr qreal kSpacing = 4;
// Space between the lead and the first tab.
constexpr qreal kLeadPad = 10;
} // namespace

ToolboxTabs::ToolboxTabs(ToolboxContext *context, QString group, BoxRef ref, qreal lead, bool carriesFullScreen, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_ref(std::move(ref)), m_lead(lead),
      m_carriesFullScreen(carriesFullScreen)
{
    setObjectName(QStringLiteral("ToolboxTabs"));
    ui::tagComponent(this, QStringLiteral("ToolboxTabs"));
    setAcceptDrops(true);
    // A valid time far in the past, so that clicks count before the first drag. An invalid
    // QDateTime would make msecsTo return 0, and mayClick would stay false until a drag had ended.
    m_dragEnded = QDateTime::fromMSecsSinceEpoch(0);
    // The add button has to exist before setCarriesFullScreen and refresh run below, because
    // layoutRow uses it without a null check.
    m_add = new AddToolMenu(m_context, m_group, m_ref, this);
    if (ToolDropZones *zones = m_context->dropZones())
        new DropZoneMarker(this, zones, stripKey());
    if (m_ref.place.isMain())
        m_dragArea = m_context->makeWindowDragArea(this);
    Motion::quick.configure(m_caret);
    m_caret.setStartValue(0.0);
    m_caret.setEndValue(1.0);
    // The opening changes the row's width as well as the caret, so each frame lays the tabs out
    // again instead of only repainting.
    connect(&m_caret, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_caretOpen = v.toReal();
        layoutRow();
        update();
    });
    connect(m_context, &ToolboxContext::changed, this, &ToolboxTabs::refresh);
    connect(m_context, &ToolboxContext::toolDragChanged, this, &ToolboxTabs::refresh);
    if (ToolboxStore *store = m_context->browsers())
        connect(store, &ToolboxStore::statesChanged, this, &ToolboxTabs::refresh);
    setCarriesFullScreen(carriesFullScreen);
    refresh();
}

ToolboxTabs::~ToolboxTabs() = default;

void ToolboxTabs::setLead(qreal lead)
{
    if (lead == m_lead)
        return;
    m_lead = lead;
    layoutRow();
}

void ToolboxTabs::setCarriesFullScreen(bool carries)
{
    m_carriesFullScreen = carries;
    // The button's existence records the current state, so a repeated call with the same value
    // creates no second button and only lays the row out.
    if (carries && !m_fullScreen) {
        m_fullScreen = new ToolboxFullScreenButton(m_context, m_ref.place, this);
        m_fullScreen->show();
        emit stopsChanged();
    } else if (!carries && m_fullScreen) {
        delete m_fullScreen;
        m_fullScreen = nullptr;
    }
    layoutRow();
}

std::vector<ToolTabView *> ToolboxTabs::tabViews() const
{
    // During a drag this can include the folded view of the dragged tab, which shownTabs leaves
    // out.
    return m_tabs;
}

ToolTabView *ToolboxTabs::tabView(const ToolTab &tab) const
{
    for (ToolTabView *v : m_tabs)
        if (v->tab() == tab)
            return v;
    return nullptr;
}

bool ToolboxTabs::mayClick() const
{
    // False while a tab of this strip is out and for 300 ms after the drag ended, so that the
    // release that ends a drag is not also taken as a click.
    return !m_leftStrip && m_dragEnded.msecsTo(QDateTime::currentDateTimeUtc()) > clickPauseMs;
}

void ToolboxTabs::refresh()
{
    ToolboxStore *store = m_context->browsers();
    // The layout is held in a local because the box pointer taken from it is used further down.
    // Without a store the layout is a default one, and a box that is not found leaves the strip
    // without tabs.
    const ToolboxLayout layout = store ? store->state(m_group).layout() : ToolboxLayout {};
    const ToolBox *box = layout.box(m_ref);
    m_boxTabs = box ? box->tabs : std::vector<ToolTab> {};

    const std::optional<ToolDrag> drag = m_context->toolDrag();
    if (m_hadDrag && !drag && m_leftStrip) {
        // The dragged tab's view was out of the strip when the button came up, so its own
        // release never arrived: the drag's end is that release.
        m_leftStrip = false;
        m_dragEnded = QDateTime::currentDateTimeUtc();
    }
    m_hadDrag = drag.has_value();
    std::optional<ToolTab> dragged;
    // Only a tab dragged from this group is taken out of the row; tabs of other groups and
    // payloads that are no tab leave it whole.
    if (drag && drag->group == m_group && drag->payload.isTab())
        dragged = drag->payload.tab;
    m_shown.clear();
    for (const ToolTab &t : m_boxTabs)
        if (!dragged || !(t == *dragged))
            m_shown.push_back(t);
    m_front = toolboxRules::frontOf(box);

    const std::optional<qsizetype> index = drag ? drag->stripIndex(m_ref, m_group) : std::nullopt;
    m_refused = drag && drag->isRefused(m_ref, m_group);
    if (index != m_dropIndex) {
        const bool opening = index && !m_dropIndex;
        m_dropIndex = index;
        // The slot outlives the drop index: when the target goes away, the gap still has to close
        // at the place where it stood.
        if (index)
            m_caretSlot = index;
        m_caret.stop();
        if (opening || !index) {
            m_caret.setDirection(index ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
            // A backward run starts from the animation's end, so the time is set to the full
            // duration before closing and to 0 before opening.
            m_caret.setCurrentTime(index ? 0 : m_caret.duration());
            m_caret.start();
        }
    }

    // One view per shown tab, kept across refreshes.
    std::vector<ToolTabView *> views;
    for (const ToolTab &t : m_shown) {
        ToolTabView *view = tabView(t);
        if (!view) {
            view = new ToolTabView(m_context, m_group, t, this);
            view->mayClick = [this] { return mayClick(); };
            // The tab is captured by value, since m_shown is rebuilt on every refresh while the
            // view and its connections stay.
            connect(view, &ToolTabView::dragged, this, [this, t] { startDrag(t); });
            connect(view, &ToolTabView::dragEnded, this, [this] { endDrag(); });
            connect(view, &ToolTabView::stepRequested, this, [this, view](int by) { step(view, by); });
            view->show();
        }
        views.push_back(view);
    }
    for (ToolTabView *old : m_tabs)
        if (std::find(views.begin(), views.end(), old) == views.end()) {
            // A tab being dragged keeps its view while it is out of the strip, folded to no
            // size but not hidden: it keeps the press it tracks, so its release ends the drag
            // and, after Escape, pulling further starts a new one.
            if (dragged && old->tab() == *dragged && m_leftStrip) {
                views.push_back(old);
                continue;
            }
            // Deletion is deferred because refresh can be reached from a signal of this very view,
            // such as the end of its drag. Hiding it at once keeps it from being seen until then.
            old->deleteLater();
            old->hide();
        }
    // Compares order as well as membership, so tabs that only changed places also announce new
    // stops.
    const bool stopsMoved = views != m_tabs;
    m_tabs = views;
    for (ToolTabView *v : m_tabs)
        v->refresh();
    if (m_fullScreen)
        m_fullScreen->refresh();
    layoutRow();
    update();
    if (stopsMoved)
        emit stopsChanged();
}

QList<QWidget *> ToolboxTabs::tabStops() const
{
    QList<QWidget *> stops;
    // Goes through m_shown rather than m_tabs, so the folded view of a dragged tab is no stop.
    for (const ToolTab &t : m_shown)
        if (ToolTabView *v = tabView(t))
            stops << v << v->closeButton();
    stops << m_add;
    if (m_fullScreen)
        for (QWidget *w = m_fullScreen->nextInFocusChain(); w && w != m_fullScreen && m_fullScreen->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                stops << w;
    return stops;
}

void ToolboxTabs::step(ToolTabView *from, int by)
{
    const auto at = std::find(m_shown.begin(), m_shown.end(), from->tab());
    if (at == m_shown.end())
        return;
    const qsizetype to = (at - m_shown.begin()) + by;
    // Steps stop at the ends and do not wrap: going left from the first tab gives -1 and does
    // nothing.
    if (to < 0 || to >= qsizetype(m_shown.size()))
        return;
    if (ToolTabView *next = tabView(m_shown[size_t(to)])) {
        next->select();
        // Tab's reason: the keyboard moved, so the ring goes along.
        next->setFocus(Qt::TabFocusReason);
    }
}

qreal ToolboxTabs::rowWidth(bool compact) const
{
    qreal w = m_lead + kLeadPad;
    for (const ToolTab &t : m_shown)
        if (const ToolTabView *v = tabView(t)) {
            const bool isFront = m_front && t == *m_front;
            // The front tab is measured at full size even in the compact row, because only the
            // others are made compact.
            w += v->sizeFor(isFront, compact && !isFront).width() + kSpacing;
        }
    if (m_dropIndex)
        w += Caret::width * m_caretOpen;
    return w + AddToolMenu::side;
}

void ToolboxTabs::layoutRow()
{
    const qreal room = width() - toolboxRules::trailingRoom(m_carriesFullScreen, m_ref.place.isMain());
    // The choice rests on the width of the full row, not on the row as it now stands. A compact
    // row therefore does not turn full again merely because its compact form fits.
    const bool compact = rowWidth(false) > room;
    m_showsCompact = compact;
    // Compact and still too wide: the front tab gives up room, its title's head kept, so that
    // the add button stays clear of the full-screen button.
    const qreal lacking = compact ? rowWidth(true) - room : 0;
    qreal x = m_lead + kLeadPad;
    const qreal caretW = Caret::width * m_caretOpen;
    qsizetype i = 0;
    for (const ToolTab &t : m_shown) {
        ToolTabView *v = tabView(t);
        // A shown tab can lack a view for a moment: refresh may restart the caret, and so trigger
        // a layout, before it has built the new views.
        if (!v)
            continue;
        const bool isFront = m_front && t == *m_front;
        v->setState({m_shown.begin(), m_shown.end()}, isFront, compact && !isFront);
        // The gap grows with the animation: half open, it takes half of the caret's width and half
        // of the spacing.
        if (m_caretSlot && *m_caretSlot == i && m_caretOpen > 0)
            x += caretW + kSpacing * m_caretOpen;
        QSize s = v->sizeHint();
        // If the compact row lacks 30 points and the front tab wants 120, it gets 90, but not less
        // than its leastWidth.
        if (isFront && lacking > 0)
            s.setWidth(std::max(v->leastWidth(), int(std::ceil(s.width() - lacking))));
        v->setGeometry(int(x), (height() - s.height()) / 2, s.width(), s.height());
        x += s.width() + kSpacing;
        ++i;
    }
    // A slot past the last tab opens its gap in front of the add button.
    if (m_caretSlot && *m_caretSlot >= qsizetype(m_shown.size()) && m_caretOpen > 0)
        x += caretW + kSpacing * m_caretOpen;
    m_add->setGeometry(int(x), (height() - AddToolMenu::side) / 2, AddToolMenu::side, AddToolMenu::side);
    x += AddToolMenu::side;
    // The window's drag area takes what is left between the add button and the trailing room, and
    // shrinks to no width when the row fills it.
    if (m_dragArea)
        m_dragArea->setGeometry(int(x), 0, std::max(0, int(room - x)), height());
    if (m_fullScreen) {
        const QSize s = m_fullScreen->sizeHint();
        // It fills the strip's height, so that tabs running under it fade out whole.
        m_fullScreen->setGeometry(width() - s.width(), 0, s.width(), height());
        m_fullScreen->raise();
    }
    // Measured frames of this row: the dragged tab, folded away, keeps the frame it had.
    auto &frames = m_frames[compact];
    for (ToolTabView *v : m_tabs) {
        if (std::find(m_shown.begin(), m_shown.end(), v->tab()) == m_shown.end()) {
            // Only the size goes to zero. The entry in frames is left alone, so registerMids can
            // still find where the tab stood.
            v->setGeometry(QRect(v->geometry().topLeft(), QSize(0, 0)));
            continue;
        }
        frames[v->tab().text()] = QRectF(v->geometry());
    }
    registerMids();
}

std::optional<QRectF> ToolboxTabs::caretRect() const
{
    if (!m_dropIndex || !m_caretSlot)
        return std::nullopt;
    qreal x;
    if (*m_caretSlot < qsizetype(m_shown.size())) {
        const ToolTabView *v = tabView(m_shown[size_t(*m_caretSlot)]);
        if (!v)
            return std::nullopt;
        // Takes back the same spacing and width that layoutRow added, which gives the left edge of
        // the gap. caretRect needs m_dropIndex, so a closing gap shows no caret.
        x = v->geometry().left() - kSpacing * m_caretOpen - Caret::width * m_caretOpen;
    } else {
        x = m_add->geometry().left() - kSpacing * m_caretOpen - Caret::width * m_caretOpen;
    }
    return QRectF(x, (height() - Caret::barHeight) / 2, Caret::width * m_caretOpen, Caret::barHeight);
}

void ToolboxTabs::registerMids()
{
    const auto here = m_frames.find(m_showsCompact);
    const auto other = m_frames.find(!m_showsCompact);
    const std::map<QString, QRectF> *frames = here != m_frames.end() ? &here->second
        : other != m_frames.end()                                      ? &other->second
                                                                       : nullptr;
    std::map<QString, qreal> mids;
    if (frames)
        for (const ToolTab &t : m_boxTabs)
            if (const auto it = frames->find(t.text()); it != frames->end())
                mids[t.text()] = it->second.center().x();
    // Runs at the end of each layout, caret frames included, so unchanged midpoints are not sent
    // again. The flag lets the first set through even when it is empty and equals the initial
    // m_mids.
    if (mids == m_mids && m_midsPublished)
        return;
    m_mids = mids;
    m_midsPublished = true;
    if (ToolDropZones *zones = m_context->dropZones()) {
        ToolDropZones::Mids published;
        for (const ToolTab &t : m_boxTabs)
            if (const auto it = mids.find(t.text()); it != mids.end())
                published.emplace_back(t, it->second);
        zones->setMids(published, stripKey());
    }
}

ToolDropZones::Key ToolboxTabs::stripKey() const
{
    return ToolDropZones::Key::strip(m_group, m_ref);
}

QString ToolboxTabs::dragTitle(const ToolTab &tab) const
{
    // The tab's own title rule: every drag title is trimmed and shortened the same way.
    return ToolTabView::contentOf(*m_context, m_group, tab).title;
}

void ToolboxTabs::startDrag(const ToolTab &tab)
{
    // Once the tab is out, further dragged signals do nothing until endDrag, or a refresh that
    // finds the drag gone, clears the flag.
    if (m_leftStrip)
        return;
    // Set before beginTabDrag, because the refresh that the new drag causes must already see the
    // flag; otherwise it would delete the view that tracks the press.
    m_leftStrip = true;
    const QString title = dragTitle(tab);
    if (m_context->toolDrag())
        return;
    m_context->beginTabDrag(m_group, tab, m_ref, title);
}

void ToolboxTabs::endDrag()
{
    m_dragEnded = QDateTime::currentDateTimeUtc();
    if (m_leftStrip) {
        // Cleared before finishToolDrag, so that a refresh during that call does not take the
        // drag's end for a release that never arrived. After a drag that refresh already closed,
        // only the time is renewed.
        m_leftStrip = false;
        m_context->finishToolDrag();
    }
}

bool ToolboxTabs::dropURLs(const QList<QUrl> &urls)
{
    ToolboxStore *store = m_context->browsers();
    const QList<QUrl> kept = toolboxRules::webAddresses(urls);
    if (!store || kept.isEmpty())
        return false;
    // Every address of one drop goes to the place the box's end had when the strip was drawn.
    const qsizetype index = qsizetype(m_boxTabs.size());
    bool placed = false;
    for (const QUrl &url : kept) {
        const ToolTab tab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
        store->update(m_group, [&](ToolboxStore::State &state) {
            ToolboxLayout layout = state.layout();
            layout.place(tab, m_ref, index);
            state.setLayout(layout);
            // The toolbox is opened only when the tab landed in the main place; for another place
            // isOpen stays as it was.
            if (const auto ref = layout.ref(tab); ref && ref->place.isMain())
                state.isOpen = true;
        });
        const std::vector<ToolTab> all = store->state(m_group).layout().allTabs();
        // Placing may leave the tab out of the layout. The address is stored, and the drop
        // counted, only for a tab that is found there afterwards.
        if (std::find(all.begin(), all.end(), tab) != all.end()) {
            store->setURL(url, tab.id, m_group);
            placed = true;
        }
    }
    return placed;
}

void ToolboxTabs::dragEnterEvent(QDragEnterEvent *event)
{
    // Takes a drag with any kind of address, since Qt sends move and drop events only after the
    // enter event was accepted. The choice of http and https is made at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ToolboxTabs::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ToolboxTabs::dropEvent(QDropEvent *event)
{
    // A drop that placed no tab is refused, so that its source keeps what it offered.
    if (event->mimeData()->hasUrls() && dropURLs(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToolboxTabs::resizeEvent(QResizeEvent *)
{
    layoutRow();
}

void ToolboxTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A landing place wins over a refusal, so the two washes are never mixed. The caret comes
    // last, on top of the wash and the bottom line.
    if (m_dropIndex)
        p.fillRect(rect(), Palette::blue.opacity(0.12));
    else if (m_refused)
        p.fillRect(rect(), Palette::goldWash.current());
    if (m_dropIndex)
        p.fillRect(QRectF(0, height() - 2, width(), 2), Palette::blue.color());
    else if (m_refused)
        p.fillRect(QRectF(0, height() - 2, width(), 2), Palette::gold.color());
    if (const auto caret = caretRect())
        Caret::paint(p, *caret, m_caretOpen);
}

} // namespace quorvel
