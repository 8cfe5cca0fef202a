/*
 * Lays out one group's tool boxes in one place and keeps the widgets in step with the store.
 * ToolboxView::refresh() reads the layout, reuses or makes one ToolBoxView for each box, fits the
 * dividers between them and ends in layoutBoxes(), which sets the geometry. Each ToolBoxView
 * follows the store by itself and swaps its pane when its front tab changes. A divider reports its
 * drag through signals; the live shares stay in m_dragShares and go to the store when the drag
 * ends. Without a store both views work from a default layout.
 */
#include "Features/Toolbox/Views/ToolboxView.h"

#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Captions.h"
#include "UI/Controls/MouseDownTracker.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvel {

using namespace ui;

// ---- SplitHighlight -------------------------------------------------------------------------

SplitHighlight::SplitHighlight(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplitHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    Motion::quick.configure(m_fade);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
}

// The fade runs only from none to an axis or back to none. A change from row to column while the
// highlight shows just moves the zone.
void SplitHighlight::setAxis(std::optional<BoxAxis> axis)
{
    if (axis == m_axis)
        return;
    const bool appears = axis && !m_axis;
    m_axis = axis;
    if (axis)
        m_shownAxis = axis;
    if (appears || !axis) {
        m_fade.stop();
        m_fade.setDirection(axis ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        // A backward run counts down from the duration, so hiding starts at full opacity, wherever
        // an earlier fade was stopped.
        m_fade.setCurrentTime(axis ? 0 : m_fade.duration());
        m_fade.start();
    }
    update();
}

std::optional<QRectF> SplitHighlight::zone() const
{
    // m_shownAxis is not cleared after a fade out, so with no axis set the opacity decides whether
    // a zone still shows.
    if (!m_shownAxis || (!m_axis && m_opacity <= 0))
        return std::nullopt;
    const QRectF r(rect());
    // On a page of 400 by 300 a row split gives x from 200 to 400 at full height, a column split y
    // from 210 to 300 at full width.
    if (*m_shownAxis == BoxAxis::row)
        return QRectF(r.width() / 2, 0, r.width() / 2, r.height());
    return QRectF(0, r.height() * 0.7, r.width(), r.height() * 0.3);
}

QString SplitHighlight::label() const
{
    if (!m_shownAxis)
        return {};
    return *m_shownAxis == BoxAxis::row ? QStringLiteral("New box to the right") : QStringLiteral("New box below");
}

void SplitHighlight::paintEvent(QPaintEvent *)
{
    const auto z = zone();
    if (!z || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QPainterPath shape;
    shape.addRoundedRect(*z, 8, 8);
    p.fillPath(shape, Palette::blue.opacity(0.16));
    QPainterPath border;
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke inside
    // the zone; the radius drops from 8 to 7 to match.
    border.addRoundedRect(z->adjusted(1, 1, -1, -1), 7, 7);
    p.setPen(QPen(Palette::blue.color(), 2));
    p.drawPath(border);
    const QFont font = Typography::captionStrong.font();
    const QFontMetricsF fm(font);
    const QString text = label();
    const QSizeF pill(fm.horizontalAdvance(text) + 20, fm.height() + 12);
    const QRectF chip(z->center() - QPointF(pill.width() / 2, pill.height() / 2), pill);
    QPainterPath back;
    back.addRoundedRect(chip, 8, 8);
    p.fillPath(back, Palette::surface.current());
    p.setFont(font);
    p.setPen(Palette::ink.current());
    p.drawText(chip, Qt::AlignCenter, text);
}

// ---- ToolBoxView ----------------------------------------------------------------------------

namespace {

// A box's page: the background colour under the front tab's pane.
class Page : public QWidget {
public:
    explicit Page(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ToolBoxPage")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.current());
    }
};

} // namespace

ToolBoxView::ToolBoxView(ToolboxContext *context, QString group, BoxRef ref, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_ref(std::move(ref))
{
    setObjectName(QStringLiteral("ToolBoxView"));
    ui::tagComponent(this, QStringLiteral("ToolBoxView"));
    m_strip = new ToolboxTabs(m_context, m_group, m_ref, 0, false, this);
    m_page = new Page(this);
    // A child of the page, as the panes are. A pane made later would cover it, so refresh() raises
    // it after each new pane.
    m_highlight = new SplitHighlight(m_page);
    if (ToolDropZones *zones = m_context->dropZones())
        new DropZoneMarker(m_page, zones, ToolDropZones::Key::page(m_group, m_ref));
    m_tracker = MouseDownTracker {[ctx = m_context, owner = m_group, boxRef = m_ref] {
                    if (ToolboxStore *store = ctx->browsers())
                        store->activate(boxRef, owner);
                }}.install(this);
    connect(m_context, &ToolboxContext::changed, this, &ToolBoxView::refresh);
    connect(m_context, &ToolboxContext::toolDragChanged, this, &ToolBoxView::refresh);
    if (ToolboxStore *store = m_context->browsers())
        connect(store, &ToolboxStore::statesChanged, this, &ToolBoxView::refresh);
    connect(m_strip, &ToolboxTabs::stopsChanged, this, &ToolBoxView::threadTabOrderLater);
    refresh();
}

// Several requests before the event loop runs again end in one pass: the first sets m_threadAsked
// and queues the call, the others return. The flag is cleared before the threading, so a request
// made during it queues another pass.
void ToolBoxView::threadTabOrderLater()
{
    // Once what a refresh made (a tab, a pane and its header) is all there.
    if (std::exchange(m_threadAsked, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        m_threadAsked = false;
        threadTabOrder();
    }, Qt::QueuedConnection);
}

void ToolBoxView::threadTabOrder()
{
    // Qt appends a tab made later to the window's end of the Tab order, and the pane under the
    // row was made after it, so the row could be reached after the page. The row's stops go, as
    // it reads, just before where Tab enters the page; the page keeps its own order (a web
    // page's surface must stay beside the engine's view it stands in for).
    const QList<QWidget *> strip = m_strip->tabStops();
    if (strip.isEmpty())
        return;
    if (QWidget *entry = ui::entryInFocusChain(m_page)) {
        ui::precedeInFocusChain(entry, strip);
        return;
    }
    for (qsizetype i = 0; i + 1 < strip.size(); ++i)
        QWidget::setTabOrder(strip.at(i), strip.at(i + 1));
}

int ToolBoxView::stripHeight() const
{
    return m_ref.place.isMain() ? 44 : 54;
}

// ToolboxView::refresh() calls this for each box, as a box does not know its neighbours. BoxMarks
// reads the active flag when it paints; the other two values go on to the strip.
void ToolBoxView::setShape(bool isActive, qreal stripLead, bool carriesFullScreen)
{
    m_isActive = isActive;
    m_strip->setLead(stripLead);
    m_strip->setCarriesFullScreen(carriesFullScreen);
    update();
}

// Runs for changes of the context, of a drag and of the store alike, so the pane is left alone
// while the front tab stays the same and often only the highlight is brought up to date.
void ToolBoxView::refresh()
{
    ToolboxStore *store = m_context->browsers();
    const ToolboxLayout layout = store ? store->state(m_group).layout() : ToolboxLayout {};
    const std::optional<ToolTab> shown = toolboxRules::frontOf(layout.box(m_ref));
    if (shown != m_shownTab || (shown && !m_pane && !m_paneAsked)) {
        // Another tab builds a fresh pane with fresh view state.
        delete m_pane.data();
        // Stored before makePane(), because a refresh from inside compares against it; set
        // afterwards, that refresh would see a changed tab and make the same pane again.
        m_shownTab = shown;
        m_paneAsked = true;
        // Making a pane can change what this view follows (a browser pane makes its tab's
        // page), which refreshes it again from inside: that refresh finds the pane asked for,
        // or, when the front tab moved on meanwhile, has made the newer pane itself.
        QWidget *made = shown ? m_context->makePane(m_group, *shown, m_page) : nullptr;
        // Say this call asked for tab A and a refresh from inside found B in front: m_shownTab is
        // now B and m_pane holds B's pane. Only A's pane is deleted, and the inner call has
        // already seen to the highlight and the Tab order.
        if (m_shownTab != shown) {
            delete made;
            return;
        }
        m_pane = made;
        if (m_pane) {
            m_pane->setGeometry(m_page->rect());
            m_pane->show();
            m_highlight->raise();
        }
        threadTabOrderLater();
    }
    const std::optional<ToolDrag> drag = m_context->toolDrag();
    m_highlight->setAxis(drag ? drag->splitAxis(m_ref, m_group) : std::nullopt);
}

void ToolBoxView::resizeEvent(QResizeEvent *)
{
    const int strip = stripHeight();
    m_strip->setGeometry(0, 0, width(), strip);
    m_page->setGeometry(0, strip, width(), std::max(0, height() - strip));
    m_highlight->setGeometry(m_page->rect());
    if (m_pane)
        m_pane->setGeometry(m_page->rect());
}

void ToolBoxView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::background.current());
}

// The marks over the strip's edges: the hairline under it and the active bar over it. Laid
// over the strip so that the strip's own washes do not cover them.
class BoxMarks : public QWidget {
public:
    explicit BoxMarks(ToolBoxView *box) : QWidget(box), m_box(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::well.current());
        if (m_box->isActiveMarked())
            p.fillRect(QRectF(0, 0, width(), 2), Palette::blue.color());
    }

private:
    ToolBoxView *m_box;
};

// ---- BoxDivider -----------------------------------------------------------------------------

BoxDivider::BoxDivider(bool acrossRow, QWidget *parent) : QWidget(parent), m_acrossRow(acrossRow)
{
    setObjectName(QStringLiteral("BoxDivider"));
    setAttribute(Qt::WA_Hover);
    setCursor(acrossRow ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAccessibleName(QString());
    // The line is a sibling of the handle, not its child, so it is placed in the parent's
    // coordinates and must be deleted separately when the handle goes.
    m_line = new ResizeLine(acrossRow ? Qt::Vertical : Qt::Horizontal, false, parent);
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool BoxDivider::isLit() const
{
    return m_line->isLit();
}

void BoxDivider::setDragging(bool on)
{
    m_dragging = on;
    refreshLine();
}

void BoxDivider::refreshLine()
{
    m_line->setLit(m_hovered || m_dragging);
}

void BoxDivider::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    refreshLine();
}

void BoxDivider::leaveEvent(QEvent *)
{
    m_hovered = false;
    refreshLine();
}

void BoxDivider::mousePressEvent(QMouseEvent *event)
{
    // Kept as a global position, since the handle moves under the pointer during the drag and
    // local positions would shift with it.
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->globalPosition();
}

void BoxDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    // Measured from the press, not from the last event: pressed at x 500, a pointer at 512 gives
    // 12 and then at 505 gives 5.
    const QPointF d = event->globalPosition() - *m_pressAt;
    const qreal along = m_acrossRow ? d.x() : d.y();
    // Less than one point in both directions still counts as a click. Once m_moving is set the
    // test no longer applies, so a drag back to the start reports 0.
    if (!m_moving && std::abs(d.x()) < 1 && std::abs(d.y()) < 1)
        return;
    m_moving = true;
    emit moved(along);
}

void BoxDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    m_pressAt.reset();
    if (m_moving) {
        m_moving = false;
        emit dragEnded();
    }
}

void BoxDivider::moveEvent(QMoveEvent *)
{
    // The line stands in the middle of the widened hit area.
    m_line->setGeometry(m_acrossRow ? QRect(x() + grip, y(), 1, height()) : QRect(x(), y() + grip, width(), 1));
}

void BoxDivider::resizeEvent(QResizeEvent *)
{
    // A handle can change its length without moving, so the line is placed from here too;
    // moveEvent() does not use its argument.
    moveEvent(nullptr);
}

// ---- ToolboxView ----------------------------------------------------------------------------

ToolboxView::ToolboxView(ToolboxContext *context, QString group, ToolPlace place, qreal stripLead, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_place(std::move(place)), m_stripLead(stripLead)
{
    setObjectName(QStringLiteral("ToolboxView"));
    ui::tagComponent(this, QStringLiteral("ToolboxView"));
    if (ToolboxStore *store = m_context->browsers())
        connect(store, &ToolboxStore::statesChanged, this, &ToolboxView::refresh);
    refresh();
}

void ToolboxView::setStripLead(qreal lead)
{
    if (lead == m_stripLead)
        return;
    m_stripLead = lead;
    refresh();
}

std::vector<double> ToolboxView::shownShares() const
{
    return m_dragShares ? *m_dragShares : toolboxRules::storedShares(m_shownBoxes);
}

void ToolboxView::refresh()
{
    ToolboxStore *store = m_context->browsers();
    const ToolboxLayout layout = store ? store->state(m_group).layout() : ToolboxLayout {};
    m_shownBoxes = layout.boxes(m_place);
    const BoxAxis axis = layout.axis(m_place);
    m_row = axis == BoxAxis::row;
    const std::optional<BoxRef> active = layout.activeRef(m_place.window);

    // One view per box id, kept across refreshes.
    std::vector<ToolBoxView *> views;
    for (const ToolBox &box : m_shownBoxes) {
        const BoxRef ref {m_place, box.id};
        // Matched by ref, so a box that changed its position in the row keeps its view, and with
        // it the pane and its state.
        auto it = std::find_if(m_boxes.begin(), m_boxes.end(), [&](ToolBoxView *v) { return v->ref() == ref; });
        ToolBoxView *view = it != m_boxes.end() ? *it : nullptr;
        if (!view) {
            view = new ToolBoxView(m_context, m_group, ref, this);
            new BoxMarks(view);
            view->show();
        }
        views.push_back(view);
    }
    // deleteLater() waits until control is back in the event loop, so a refresh reached from the
    // old view's own code does not destroy it in the middle of a call. hide() takes it off the
    // screen at once.
    for (ToolBoxView *old : m_boxes)
        if (std::find(views.begin(), views.end(), old) == views.end())
            old->deleteLater(), old->hide();
    m_boxes = views;
    // A box on its own gets no active mark, and only the first box leaves room for the strip lead.
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setShape(m_boxes.size() >= 2 && active && *active == m_boxes[i]->ref(), i == 0 ? m_stripLead : 0,
                             toolboxRules::carriesFullScreen(i, m_boxes.size(), axis));

    // Three boxes have two dividers. No boxes is a case of its own, because 0 - 1 in size_t wraps
    // round to a huge number.
    const size_t wanted = m_boxes.empty() ? 0 : m_boxes.size() - 1;
    // Taken from the back, so that each divider that stays keeps the index k its signal handlers
    // captured.
    while (m_dividers.size() > wanted) {
        BoxDivider *d = m_dividers.back();
        m_dividers.pop_back();
        delete d->line();
        delete d;
    }
    // The cursor shape tells which axis a divider was made for. After clear() the break is needed,
    // as the loop's iterators are no longer valid; the loop below then makes the full number
    // again.
    for (BoxDivider *d : m_dividers)
        if ((d->cursor().shape() == Qt::SplitHCursor) != m_row) {
            // The axis changed: dividers are made afresh.
            for (BoxDivider *old : m_dividers) {
                delete old->line();
                delete old;
            }
            m_dividers.clear();
            break;
        }
    while (m_dividers.size() < wanted) {
        const size_t k = m_dividers.size();
        auto *d = new BoxDivider(m_row, this);
        connect(d, &BoxDivider::moved, this, [this, k](qreal moved) { moveDivider(k, moved); });
        connect(d, &BoxDivider::dragEnded, this, [this] { endDividerDrag(); });
        d->line()->show();
        d->show();
        m_dividers.push_back(d);
    }
    layoutBoxes();
}

void ToolboxView::moveDivider(size_t k, qreal moved)
{
    // Starts from the stored shares each time, because moved is the total since the press. Applied
    // to m_dragShares, moves of 5 and then 8 would add up to 13.
    const std::vector<double> base = toolboxRules::storedShares(m_shownBoxes);
    const double length = m_row ? m_room.width() : m_room.height();
    m_dragShares = toolboxRules::draggedShares(base, k, moved, length);
    if (m_draggedDivider != k) {
        m_draggedDivider = k;
        for (size_t i = 0; i < m_dividers.size(); ++i)
            m_dividers[i]->setDragging(i == k);
    }
    layoutBoxes();
}

void ToolboxView::endDividerDrag()
{
    m_draggedDivider.reset();
    for (BoxDivider *d : m_dividers)
        d->setDragging(false);
    if (m_dragShares) {
        // Copied and cleared before the store is written, so that a refresh caused by the write
        // lays the boxes out by the stored shares.
        const std::vector<double> shares = *m_dragShares;
        m_dragShares.reset();
        if (ToolboxStore *store = m_context->browsers())
            store->setShares(shares, m_place.window, m_group);
    }
    layoutBoxes();
}

void ToolboxView::layoutBoxes()
{
    const double length = m_row ? width() : height();
    const std::vector<double> lengths = toolboxRules::boxLengths(length, m_boxes.size(), m_dividers.size(), shownShares());
    double at = 0;
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const double len = lengths[i];
        // Both edges are rounded from the fractional position, so rounding errors do not add up.
        // Three lengths of 333.33 with two lines between them give widths of 333, 334 and 333, in
        // all 1002.
        const QRect r = m_row ? QRect(int(std::round(at)), 0, int(std::round(at + len)) - int(std::round(at)), height())
                              : QRect(0, int(std::round(at)), width(), int(std::round(at + len)) - int(std::round(at)));
        m_boxes[i]->setGeometry(r);
        // BoxMarks has no Q_OBJECT macro, so qobject_cast cannot be used to find it.
        for (QObject *child : m_boxes[i]->children())
            if (auto *marks = dynamic_cast<BoxMarks *>(child)) {
                marks->setGeometry(0, 0, r.width(), m_boxes[i]->stripHeight());
                marks->raise();
                marks->update();
            }
        at += len;
        if (i < m_dividers.size()) {
            // The handle reaches 4 points into both neighbours: a line at 500 gives a handle 9
            // wide that starts at 496. It is raised above the boxes to get the mouse there, and
            // the line above the handle. The position then steps over the line's own point.
            const int g = BoxDivider::grip;
            m_dividers[i]->setGeometry(m_row ? QRect(int(std::round(at)) - g, 0, 1 + 2 * g, height())
                                             : QRect(0, int(std::round(at)) - g, width(), 1 + 2 * g));
            m_dividers[i]->raise();
            m_dividers[i]->line()->raise();
            at += 1;
        }
    }
}

void ToolboxView::resizeEvent(QResizeEvent *event)
{
    // Set before the layout, so that moveDivider() measures a drag against the current size.
    m_room = event->size();
    layoutBoxes();
}

void ToolboxView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::background.current());
}

} // namespace quorvel
