#include "UI/Controls/LazyColumn.h"

#include "UI/Selection/SelectableText.h"
#include "UI/Selection/TextSelectionGroup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvel::ui {

namespace {

// How far a hidden column looks ahead: the first screen of it is made before it shows, so
// that it does not show empty for a turn of the event loop.
int unshownExtent()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? std::max(screen->availableGeometry().height(), 600) : 1200;
}

constexpr int kFar = 1 << 28;

// A widget the maker hid on purpose stays hidden; any other is shown when placed.
bool hiddenByMaker(const QWidget *w)
{
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

} // namespace

// Qt tells a widget's layout at once when a child asks to be measured again; the column's
// children are its blocks, placed by the column itself, so this layout only passes that on.
class LazyColumn::ChildWatch : public QLayout {
public:
    explicit ChildWatch(LazyColumn *column) : QLayout(column), m_column(column)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    // The column places its blocks itself; nothing adds items here.
    void addItem(QLayoutItem *item) override
    {
        qWarning("LazyColumn: an item given to its layout is not placed");
        delete item;
    }
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return m_column->sizeHint(); }
    QSize minimumSize() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_column->heightForWidth(width); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override { QLayout::setGeometry(rect); }
    void invalidate() override
    {
        m_column->childrenChanged();
        QLayout::invalidate();
    }

private:
    LazyColumn *m_column;
};

// ---- estimates ---------------------------------------------------------------------------

TextEstimate::TextEstimate(const QString &text) : characters(text.size())
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            longestLine = std::max(longestLine, i - start);
            start = i + 1;
            ++lines;
        }
    }
    longestLine = std::max(longestLine, text.size() - start);
}

int TextEstimate::height(const QFont &font, int width) const
{
    const QFontMetrics metrics(font);
    const qreal average = std::max(1, metrics.averageCharWidth());
    const qreal perLine = std::max<qreal>(1.0, std::floor(std::max(width, 1) / average));
    // Each line takes at least one row; long ones wrap by the characters they hold.
    const qreal rows = std::max<qreal>(lines, std::ceil(qreal(characters) / perLine));
    return int(std::ceil(rows * metrics.lineSpacing()));
}

int TextEstimate::width(const QFont &font) const
{
    const QFontMetrics metrics(font);
    return int(std::min<qreal>(qreal(longestLine) * std::max(1, metrics.averageCharWidth()), kFar));
}

// ---- the column --------------------------------------------------------------------------

LazyColumn::LazyColumn(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    new ChildWatch(this);
    watchAncestors();
    joinGroup();
}

void LazyColumn::childrenChanged()
{
    if (m_inLayout)
        return;
    for (Entry &e : m_entries)
        if (e.view) {
            e.measuredWidth = -1;
            e.naturalWidth = -1;
        }
    m_natural = -1;
    m_totals.clear();
    m_measureDirty = true;
    schedule();
}

LazyColumn::~LazyColumn()
{
    if (m_group)
        m_group->removeUnmadeSource(this);
}

void LazyColumn::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    m_totals.clear();
    m_measureDirty = true;
    updateGeometry();
    relayout();
}

void LazyColumn::setBlocks(QList<LazyBlock> blocks)
{
    for (Entry &e : m_entries)
        if (e.view) {
            e.item.reset();
            e.view->hide();
            e.view->deleteLater();
        }
    m_entries.clear();
    m_entries.reserve(size_t(blocks.size()));
    for (LazyBlock &b : blocks) {
        // A block the column could neither make nor guess at would lay out as nothing.
        Q_ASSERT(b.make && b.estimateHeight && b.estimateWidth);
        Entry e;
        e.block = std::move(b);
        m_entries.push_back(std::move(e));
    }
    m_placedWidth = -1;
    m_natural = -1;
    m_totals.clear();
    m_pendingShift = 0;
    relayout();
    updateGeometry();
}

QWidget *LazyColumn::view(int index) const
{
    return index >= 0 && index < count() ? m_entries[size_t(index)].view.data() : nullptr;
}

QList<int> LazyColumn::madeBlocks() const
{
    QList<int> out;
    for (int i = 0; i < count(); ++i)
        if (m_entries[size_t(i)].view)
            out.append(i);
    return out;
}

QRect LazyColumn::frame(int index) const
{
    if (index < 0 || index >= count())
        return {};
    Entry &e = m_entries[size_t(index)];
    const int w = m_placedWidth > 0 ? m_placedWidth : width();
    return QRect(0, e.placedTop, e.block.fillsWidth ? w : std::min(naturalOf(e), w), e.placedHeight);
}

void LazyColumn::blockChanged(int index)
{
    if (index < 0 || index >= count())
        return;
    Entry &e = m_entries[size_t(index)];
    e.measuredWidth = -1;
    e.naturalWidth = -1;
    m_natural = -1;
    m_totals.clear();
    relayout();
}

bool LazyColumn::isEmpty(const Entry &e) const
{
    return e.view ? e.view->isHidden() && hiddenByMaker(e.view) : e.empty;
}

int LazyColumn::naturalOf(Entry &e) const
{
    if (e.view) {
        if (e.naturalWidth < 0) {
            if (auto *piece = qobject_cast<SelectablePieceView *>(e.view.data()))
                e.naturalWidth = int(std::ceil(piece->size(SelectablePieceView::unlimited).width()));
            else
                e.naturalWidth = e.item->sizeHint().width();
        }
        return e.naturalWidth;
    }
    if (e.naturalWidth >= 0)
        return e.naturalWidth;
    if (e.estimatedNatural < 0)
        e.estimatedNatural = std::max(0, e.block.estimateWidth());
    return e.estimatedNatural;
}

int LazyColumn::heightOf(Entry &e, int width) const
{
    const int w = e.block.fillsWidth ? width : std::min(naturalOf(e), width);
    if (e.view) {
        if (e.measuredWidth == width)
            return e.measuredHeight;
        int h = 0;
        if (auto *piece = qobject_cast<SelectablePieceView *>(e.view.data()))
            h = int(std::ceil(piece->size(piece->wraps() ? qreal(w) : SelectablePieceView::unlimited).height()));
        else if (e.item->hasHeightForWidth())
            h = e.item->heightForWidth(w);
        else
            h = e.item->sizeHint().height();
        e.measuredWidth = width;
        e.measuredHeight = h;
        return h;
    }
    if (e.measuredWidth == width)
        return e.measuredHeight;
    if (e.estimatedAt != width) {
        e.estimatedAt = width;
        e.estimated = std::max(0, e.block.estimateHeight(w));
    }
    return e.estimated;
}

int LazyColumn::totalHeight(int width) const
{
    int y = 0;
    bool first = true;
    for (Entry &e : m_entries) {
        if (isEmpty(e))
            continue;
        if (!first)
            y += m_spacing + e.block.extraTop;
        first = false;
        y += heightOf(e, width);
    }
    return y;
}

QSize LazyColumn::sizeHint() const
{
    if (m_natural < 0) {
        int w = 0;
        for (Entry &e : m_entries)
            if (!isEmpty(e))
                w = std::max(w, naturalOf(e));
        m_natural = w;
    }
    return {m_natural, heightForWidth(m_natural)};
}

QSize LazyColumn::minimumSizeHint() const
{
    return {0, 0};
}

int LazyColumn::heightForWidth(int width) const
{
    if (width == m_placedWidth && !m_measureDirty)
        return m_placedTotal;
    for (const auto &[w, h] : m_totals)
        if (w == width)
            return h;
    const int h = totalHeight(width);
    if (m_totals.size() >= 4)
        m_totals.removeFirst();
    m_totals.append({width, h});
    return h;
}

bool LazyColumn::shownBand(int *top, int *bottom, int *viewport) const
{
    if (!isVisible()) {
        // Not shown (yet): the first screen of it, as it will be when it shows.
        *top = 0;
        *bottom = unshownExtent();
        *viewport = *bottom;
        return true;
    }
    int low = -kFar;
    int high = kFar;
    int innermost = -1;
    QPoint offset(0, 0);
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget *p = w->parentWidget();
        offset += w->pos();
        low = std::max(low, -offset.y());
        high = std::min(high, p->height() - offset.y());
        if (innermost < 0)
            if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
                innermost = p->height();
        if (low >= high)
            return false;
    }
    *top = low;
    *bottom = high;
    *viewport = innermost >= 0 ? innermost : window()->height();
    return true;
}

bool LazyColumn::keeps(const Entry &e) const
{
    if (!e.view)
        return false;
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == e.view || e.view->isAncestorOf(focus)))
        return true;
    if (!m_group || !m_group->selection())
        return false;
    if (auto *piece = qobject_cast<SelectablePieceView *>(e.view.data()); piece && m_group->holds(piece))
        return true;
    for (SelectablePieceView *piece : e.view->findChildren<SelectablePieceView *>())
        if (m_group->holds(piece))
            return true;
    return false;
}

void LazyColumn::make(int index)
{
    Entry &e = m_entries[size_t(index)];
    QWidget *view = e.block.make(this);
    // Shown before it is measured: a hidden widget's layout item measures nothing. It is
    // placed in the same pass, before anything paints.
    if (!hiddenByMaker(view))
        view->show();
    e.view = view;
    e.item = std::make_unique<QWidgetItem>(view);
    e.measuredWidth = -1;
    e.naturalWidth = -1;
    m_natural = -1;
    Q_EMIT blockMade(index, view);
}

void LazyColumn::release(Entry &e)
{
    e.empty = isEmpty(e);
    e.item.reset();
    QWidget *view = e.view;
    e.view = nullptr;
    // Later, not now: the event being handled may have come through it.
    view->hide();
    view->deleteLater();
}

void LazyColumn::remakeMade()
{
    for (int i = 0; i < count(); ++i)
        if (m_entries[size_t(i)].view) {
            release(m_entries[size_t(i)]);
            make(i);
        }
    relayout();
}

void LazyColumn::relayout()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_pending = false;
    m_measureDirty = false;
    const int width = this->width() > 0 ? this->width() : (m_placedWidth > 0 ? m_placedWidth : 640);
    int top = 0;
    int bottom = 0;
    int viewport = 0;
    const bool shows = shownBand(&top, &bottom, &viewport);
    const int margin = std::max(viewport, 200);
    const bool sameWidth = m_placedWidth == width;
    // A short text is made whole at once: sparing a few blocks saves nothing, and made whole it
    // measures, paints and reads (assistive tools, pictures of it) exactly as it will show.
    const bool whole = count() <= kMadeWhole;
    int shift = 0;
    int y = 0;
    bool first = true;
    bool changed = !sameWidth;
    for (int i = 0; i < count(); ++i) {
        Entry &e = m_entries[size_t(i)];
        if (isEmpty(e)) {
            e.placedTop = y;
            e.placedHeight = 0;
            // A block its maker hid takes no room, but is let go like any other once far off:
            // a long answer's many hidden buttons would otherwise all stay made. It is made
            // again when near, as its maker may then decide otherwise.
            if (e.view && (!shows || y >= bottom + 3 * margin || y <= top - 3 * margin) && !keeps(e)) {
                release(e);
                e.empty = false;
                changed = true;
            }
            continue;
        }
        const int spacing = first ? 0 : m_spacing + e.block.extraTop;
        y += spacing;
        int h = heightOf(e, width);
        const bool near = whole || (shows && y < bottom + margin && y + h > top - margin);
        const bool far = !whole && (!shows || y >= bottom + 3 * margin || y + h <= top - 3 * margin);
        if (near && !e.view) {
            make(i);
            changed = true;
            if (isEmpty(e)) {
                y -= spacing;
                e.placedTop = y;
                e.placedHeight = 0;
                continue;
            }
            h = heightOf(e, width);
        } else if (far && e.view && !keeps(e)) {
            release(e);
            changed = true;
        }
        first = false;
        // A block wholly above the viewport that changed height moves what is on screen;
        // the scroll bar moves with it, and so does the band looked at below it.
        if (sameWidth && h != e.placedHeight) {
            changed = true;
            if (shows && y + e.placedHeight <= top) {
                const int d = h - e.placedHeight;
                shift += d;
                top += d;
                bottom += d;
            }
        }
        e.placedTop = y;
        e.placedHeight = h;
        y += h;
    }
    for (Entry &e : m_entries) {
        if (!e.view || isEmpty(e))
            continue;
        const int w = e.block.fillsWidth ? width : std::min(naturalOf(e), width);
        e.view->setGeometry(0, e.placedTop, w, e.placedHeight);
        if (e.view->isHidden())
            e.view->show();
    }
    const bool grew = y != m_placedTotal;
    m_placedWidth = width;
    m_placedTotal = y;
    if (changed) {
        m_totals.clear();
        m_natural = -1;
    }
    m_inLayout = false;
    if (grew || changed)
        updateGeometry();
    if (shift != 0)
        shiftBy(shift);
}

void LazyColumn::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_pending)
            relayout();
    }, Qt::QueuedConnection);
}

QScrollBar *LazyColumn::verticalBar() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->viewport()->isAncestorOf(this))
            return area->verticalScrollBar();
    return nullptr;
}

void LazyColumn::shiftBy(int dy)
{
    m_pendingShift += dy;
    applyShift();
}

void LazyColumn::applyShift()
{
    if (m_pendingShift == 0)
        return;
    QScrollBar *bar = verticalBar();
    if (!bar) {
        m_pendingShift = 0;
        return;
    }
    const int target = bar->value() + m_pendingShift;
    // The area learns of the new height on its next layout; until then a move past its end
    // waits for the range to grow.
    if (target < bar->minimum() || target > bar->maximum())
        return;
    m_pendingShift = 0;
    bar->setValue(target);
}

void LazyColumn::watchAncestors()
{
    for (const QPointer<QObject> &o : std::as_const(m_watched))
        if (o) {
            o->removeEventFilter(this);
            disconnect(o, nullptr, this, nullptr);
        }
    m_watched.clear();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->viewport()->isAncestorOf(this)) {
            QScrollBar *vertical = area->verticalScrollBar();
            connect(vertical, &QScrollBar::valueChanged, this, &LazyColumn::relayout);
            connect(vertical, &QScrollBar::rangeChanged, this, [this] {
                // A shift the range could not take yet goes in now, as far as it can; what it
                // cannot take is dropped (the area pinned itself to its end, say).
                if (m_pendingShift == 0)
                    return;
                QScrollBar *bar = verticalBar();
                const int shift = std::exchange(m_pendingShift, 0);
                if (bar)
                    bar->setValue(std::clamp(bar->value() + shift, bar->minimum(), bar->maximum()));
            });
            connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::schedule);
            m_watched.append(vertical);
            m_watched.append(area->horizontalScrollBar());
        }
        if (w->isWindow())
            break;
    }
}

void LazyColumn::joinGroup()
{
    TextSelectionGroup *group = textSelectionGroup(this);
    if (group == m_group)
        return;
    if (m_group)
        m_group->removeUnmadeSource(this);
    m_group = group;
    if (!group)
        return;
    group->addUnmadeSource(this, [this](const TextSelectionGroup &g) {
        QList<TextSelectionGroup::UnmadeText> out;
        if (!TextSelectionGroup::isInWindow(this))
            return out;
        const QList<SelectablePieceView *> ordered = g.order();
        const QRectF origin = TextSelectionGroup::windowFrame(this);
        for (int i = 0; i < count(); ++i) {
            const Entry &e = m_entries[size_t(i)];
            if (!e.block.plainText || e.placedHeight == 0)
                continue;
            if (e.view) {
                // A made block whose pieces the order holds copies through them.
                bool inOrder = false;
                if (auto *piece = qobject_cast<SelectablePieceView *>(e.view.data()))
                    inOrder = ordered.contains(piece);
                for (SelectablePieceView *piece : e.view->findChildren<SelectablePieceView *>())
                    inOrder = inOrder || ordered.contains(piece);
                if (inOrder)
                    continue;
            }
            out.append({QRectF(origin.left(), origin.top() + e.placedTop, origin.width(), e.placedHeight), e.block.plainText()});
        }
        return out;
    });
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        joinGroup();
        schedule();
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        schedule();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        joinGroup();
        schedule();
        break;
    default:
        break;
    }
    return false;
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LazyColumn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Blocks that take the column's font measure and estimate anew in the new one.
    if (event->type() == QEvent::FontChange) {
        for (Entry &e : m_entries) {
            e.measuredWidth = -1;
            e.naturalWidth = -1;
            e.estimatedAt = -1;
            e.estimatedNatural = -1;
        }
        m_natural = -1;
        m_totals.clear();
        m_placedWidth = -1;
        relayout();
        updateGeometry();
    }
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    joinGroup();
    schedule();
}

} // namespace quorvel::ui
