/*
 * Lays a see-through widget over feed content and turns mouse, shortcut, focus and menu events
 * into calls on a TextSelectionGroup, which holds the selection itself. Parts of the surface can
 * be cut out as holes, so that controls underneath keep their own mouse input. Widgets find each
 * other through dynamic properties: the content carries its surface, a control its hole mark, a
 * code block its text. Keeper objects watch the content with event filters and gather bursts of
 * changes into one deferred pass that recomputes holes or copy buttons. Stacking order matters
 * throughout: content lowest, then the surface, then the copy buttons.
 */
#include "UI/Selection/SelectionSurface.h"

#include "UI/Selection/SelectableText.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRegion>
#include <QScrollBar>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <cmath>

namespace quorvel::ui {

namespace {

void assertMainThread()
{
    // Without an application object there is no main thread to compare with, so the check passes.
    Q_ASSERT(!QCoreApplication::instance()
             || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// How far the surface reaches past the content on the left, top and right, so a drag can begin
// slightly outside the text.
constexpr int kMargin = 16;
constexpr const char *kHoleProperty = "quorvel.selectionSurfaceHole";
constexpr const char *kSurfaceProperty = "quorvel.selectionSurface";
constexpr const char *kCodeBlockProperty = "quorvel.codeCopyBlock";
constexpr const char *kCopyButtonsProperty = "quorvel.codeCopyButtons";

// The helper objects below carry no meta-object of their own, so qobject_cast (and with it
// findChild) cannot tell them apart from other children.
template <class T>
T *directChild(const QObject *parent)
{
    // Looks at direct children only and returns the first match, so a keeper that belongs to some
    // nested content is not picked up.
    for (QObject *child : parent->children())
        if (auto *found = dynamic_cast<T *>(child))
            return found;
    return nullptr;
}

} // namespace

// ---- the view --------------------------------------------------------------------------

SelectionSurfaceView::SelectionSurfaceView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // A click gives the surface the keyboard focus, which its shortcuts depend on; the Tab key
    // does not stop here.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);

    m_copyAction = new QAction(tr("Copy"), this);
    m_copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while the surface itself has focus, so text fields elsewhere in the
    // window keep their own Copy.
    m_copyAction->setShortcutContext(Qt::WidgetShortcut);
    m_copyAction->setEnabled(false);
    connect(m_copyAction, &QAction::triggered, this, &SelectionSurfaceView::copy);
    addAction(m_copyAction);

    m_selectAllAction = new QAction(tr("Select All"), this);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    m_selectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_selectAllAction, &QAction::triggered, this, &SelectionSurfaceView::selectAll);
    addAction(m_selectAllAction);

    // The default for clicked links. mouseReleaseEvent tests the function before calling it, so an
    // empty one leaves links without effect.
    openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

void SelectionSurfaceView::setGroup(TextSelectionGroup *group)
{
    if (group == m_group)
        return;
    // Without this the previous group would go on switching the Copy action of a surface that no
    // longer shows it.
    disconnect(m_groupConnection);
    m_group = group;
    if (group)
        m_groupConnection = connect(group, &TextSelectionGroup::selectionChanged, this,
                                    &SelectionSurfaceView::updateActions);
    // The new group may already hold a selection, or be null, so Copy is brought up to date now
    // and not at the next signal.
    updateActions();
}

void SelectionSurfaceView::setSurfaceEnabled(bool enabled)
{
    assertMainThread();
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // A disabled surface can no longer be clicked to remove a highlight, so the highlight goes
        // now.
        if (m_group)
            m_group->clear();
        if (hasFocus())
            clearFocus();
    }
    // Drops a gesture in progress; a later move or release then falls through to QWidget.
    m_tracking = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    setFocusPolicy(enabled ? Qt::ClickFocus : Qt::NoFocus);
    updateHitArea();
}

void SelectionSurfaceView::setHoles(const QList<QRectF> &holes)
{
    // SurfaceKeeper passes a freshly built list after each collection, so an unchanged one must
    // not cost a new mask.
    if (holes == m_holes)
        return;
    m_holes = holes;
    updateHitArea();
}

// Returns what is left of r around the hole as up to four strips that do not overlap: full-width
// ones above and below, and left and right ones as high as the hole. For r at (0,0) sized 100x50
// and a hole at (20,10) sized 30x20, they are (0,0) 100x10, (0,30) 100x20, (0,10) 20x20 and
// (50,10) 50x20.
QList<QRectF> SelectionSurfaceView::cutHole(const QRectF &r, const QRectF &h)
{
    const QRectF i = r.intersected(h);
    // A hole that misses r, or touches it without sharing any area, leaves it whole.
    if (i.isNull() || i.isEmpty())
        return {r};
    QList<QRectF> out;
    const QRectF parts[] = {
        QRectF(r.left(), r.top(), r.width(), i.top() - r.top()),
        QRectF(r.left(), i.bottom(), r.width(), r.bottom() - i.bottom()),
        QRectF(r.left(), i.top(), i.left() - r.left(), i.height()),
        QRectF(i.right(), i.top(), r.right() - i.right(), i.height()),
    };
    // A hole that reaches an edge of r gives a strip of no size there, which is dropped; a hole
    // covering r gives an empty list.
    for (const QRectF &part : parts)
        if (part.width() > 0 && part.height() > 0)
            out.append(part);
    return out;
}

QList<QRectF> SelectionSurfaceView::cursorRects() const
{
    if (!m_enabled)
        return {};
    // Starts from the whole surface and cuts each hole out of the pieces the earlier holes left,
    // so holes may overlap or reach outside the surface.
    QList<QRectF> rects{QRectF(0, 0, width(), height())};
    for (const QRectF &hole : m_holes) {
        QList<QRectF> next;
        for (const QRectF &r : std::as_const(rects))
            next += cutHole(r, hole);
        rects = next;
    }
    return rects;
}

bool SelectionSurfaceView::takesPoint(QPointF local) const
{
    if (!m_enabled)
        return false;
    // QRectF::contains counts the edge as inside, so a point exactly on a hole's edge belongs to
    // the hole.
    for (const QRectF &hole : m_holes)
        if (hole.contains(local))
            return false;
    return QRectF(0, 0, width(), height()).contains(local);
}

void SelectionSurfaceView::updateHitArea()
{
    // The mask is what Qt hit-tests and where the I-beam shows: the cursor rectangles. The
    // surface paints nothing, but Qt repaints a see-through widget with whatever changes under
    // it; a surface that takes nothing is masked to nothing, so that the feed's moving marks
    // repaint alone.
    if (!m_enabled) {
        setMask(QRegion(-1, -1, 1, 1));
    } else if (m_holes.isEmpty()) {
        clearMask();
    } else {
        QRegion region;
        for (const QRectF &r : cursorRects()) {
            // Whole pixels that lie inside the rectangle, so a hole's edge stays the hole's.
            const QRect inner(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                              QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
            // A QRect built from two points includes its last pixel, hence the -1 above: a
            // rectangle from 10.3 to 20.7 gives pixels 11 to 19. A strip too thin to hold a whole
            // pixel comes out invalid and is skipped.
            if (inner.isValid())
                region += inner;
        }
        // An empty mask would mean "no mask"; a surface that is all holes takes nothing.
        if (region.isEmpty())
            region = QRegion(-1, -1, 1, 1);
        setMask(region);
    }
    if (m_enabled)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

void SelectionSurfaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is computed from the current width and height, so it goes stale with every resize.
    updateHitArea();
}

bool SelectionSurfaceView::canCopy() const
{
    return m_group && !m_group->selectedPieces().isEmpty();
}

void SelectionSurfaceView::updateActions()
{
    m_copyAction->setEnabled(canCopy());
}

void SelectionSurfaceView::copy()
{
    assertMainThread();
    // The action is disabled when nothing is selected, but copy() can also be called directly;
    // returning here keeps the clipboard's present content.
    if (!canCopy())
        return;
    QGuiApplication::clipboard()->setText(m_group->selectedText(), QClipboard::Clipboard);
}

void SelectionSurfaceView::selectAll()
{
    assertMainThread();
    if (m_group)
        m_group->selectAll();
}

QPointF SelectionSurfaceView::windowPoint(QMouseEvent *event) const
{
    // The group looks points up in window coordinates. Points kept in that form also stay
    // comparable when scrolling moves the surface during a drag.
    return TextSelectionGroup::windowFrame(this).topLeft() + event->position();
}

void SelectionSurfaceView::mousePressEvent(QMouseEvent *event)
{
    press(event, false);
}

void SelectionSurfaceView::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event, true);
}

// Handles single, double and further presses. A single press places a caret and starts tracking; a
// repeated one selects a word or paragraph at once and does not track.
void SelectionSurfaceView::press(QMouseEvent *event, bool qtDoubleClick)
{
    assertMainThread();
    // Other buttons, and presses without a group, get QWidget's default handling, which ignores
    // the event so that the parent can have it.
    if (event->button() != Qt::LeftButton || !m_group || !isVisible()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const QPointF start = windowPoint(event);

    // Qt reports the second press of a double click as such; a third press soon after it,
    // close by, continues the count.
    int clickCount = 1;
    const qreal slop = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const bool near = QLineF(start, m_lastPressAt).length() <= slop;
    // Three quick presses count 1, 2, 3. The count goes past 2 only after a reported double click,
    // and another reported double click sets it back to 2. Anything above 2 selects a paragraph.
    if (qtDoubleClick)
        clickCount = 2;
    else if (m_lastClickCount >= 2 && near && m_sinceLastPress.isValid()
             && m_sinceLastPress.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval())
        clickCount = m_lastClickCount + 1;
    // Stored after the comparisons above, which need the previous press; restarting the timer
    // measures each interval from the latest press.
    m_lastClickCount = clickCount;
    m_lastPressAt = start;
    m_sinceLastPress.start();

    if (clickCount > 1) {
        // With tracking off, the release that follows neither clears this selection nor opens a
        // link, and a move does not extend it.
        m_tracking = false;
        m_group->select(start, clickCount == 2 ? SelectionGranularity::word
                                               : SelectionGranularity::paragraph);
        return;
    }

    m_shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    std::optional<SpanSelection::Point> p;
    // Pieces may have been added or moved since the selection was made, so their order is renewed
    // before its focus end moves.
    if (m_shiftHeld && m_group->selection())
        m_group->reorder();
    // Shift moves only the focus end of an existing selection. With no selection, or no text at
    // the point, the press is treated like a plain one. The selection is tested again because
    // reorder() has run in between.
    if (m_shiftHeld && m_group->selection() && (p = m_group->point(start))) {
        m_group->setFocus(*p);
        m_group->refresh();
    } else {
        // The reading order is taken from the present layout before a new selection is built on
        // it.
        m_group->setOrder(m_group->readingOrder());
        if (const auto caret = m_group->point(start)) {
            // Both ends sit on the same caret, an empty selection that a drag then stretches
            // through setFocus.
            m_group->setSelection(SpanSelection{*caret, *caret});
            m_group->refresh();
        } else {
            m_group->clear();
        }
    }
    // Tracking starts even when the press hit no text, so a click on empty space still reaches
    // onClick on release.
    m_start = start;
    m_tracking = true;
    m_dragging = false;
}

void SelectionSurfaceView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tracking || !m_group) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF at = windowPoint(event);
    // Small movements within the threshold still count as a click. Once it is passed, the gesture
    // stays a drag even if the pointer returns to its start.
    if (!m_dragging && QLineF(at, m_start).length() < dragThreshold)
        return;
    m_dragging = true;
    // Scrolling moves the pieces (and this surface) under a pointer that stays where it is
    // in the window, so `at` remains the point to look up.
    autoscroll(event);
    // A drag that began away from text has no selection; it still scrolls but selects nothing.
    if (m_group->selection()) {
        // Scrolling may have made pieces that were not laid out when the gesture began.
        m_group->reorder();
        // Where the group finds no text for the point, the focus end stays at its last place.
        if (const auto q = m_group->point(at)) {
            m_group->setFocus(*q);
            m_group->refresh();
        }
    }
}

void SelectionSurfaceView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_tracking = false;
    // After a drag or a Shift press the selection stays. Only a plain click goes on to clear the
    // caret and act as a click.
    if (m_dragging || m_shiftHeld || !m_group)
        return;
    // Keeps the steps below on one group, even if something that clear() sets off gives the
    // surface another.
    QPointer<TextSelectionGroup> group = m_group;
    group->clear();
    // The link is looked up where the press began, not where the button came up. A link takes the
    // click, so onClick does not run for it.
    if (const auto url = group->link(m_start)) {
        if (openLink)
            openLink(*url);
        return;
    }
    if (group && group->onClick)
        group->onClick();
}

// Scrolls the nearest enclosing scroll area by as much as the pointer lies outside its viewport,
// so the further out it is, the faster the feed moves.
void SelectionSurfaceView::autoscroll(QMouseEvent *event)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (!area)
            continue;
        QWidget *viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(event->globalPosition());
        const QRectF bounds = viewport->rect();
        // Rounds away from zero, so a fraction of a pixel still scrolls: 12.4 below the bottom
        // edge adds 13, and 12.4 above the top takes off 13. QScrollBar::setValue keeps the result
        // within its range.
        auto scroll = [](QScrollBar *bar, qreal before, qreal after) {
            if (before < 0)
                bar->setValue(bar->value() + int(std::floor(before)));
            else if (after > 0)
                bar->setValue(bar->value() + int(std::ceil(after)));
        };
        scroll(area->verticalScrollBar(), at.y() - bounds.top(), at.y() - bounds.bottom());
        scroll(area->horizontalScrollBar(), at.x() - bounds.left(), at.x() - bounds.right());
        return;
    }
}

void SelectionSurfaceView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Only the keyboard focus moving elsewhere removes the highlight; the window going to
    // the background or a menu opening does not.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_group)
        m_group->clear();
}

void SelectionSurfaceView::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a menu bar, the Copy and Select All commands are offered where the text is.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SelectionSurfaceMenu"));
    menu->setAccessibleName(tr("Selected text"));
    // Each request builds a new menu that deletes itself on closing. The two actions belong to the
    // surface, so they outlive it and show the current enabled state.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_copyAction);
    menu->addAction(m_selectAllAction);
    // popup() returns at once; the selection survives because focusOutEvent ignores focus lost to
    // a popup.
    menu->popup(event->globalPos());
    event->accept();
}

// ---- declarative form ------------------------------------------------------------------

SelectionSurfaceView *SelectionSurface::make(QWidget *parent) const
{
    auto *view = new SelectionSurfaceView(parent);
    update(view);
    return view;
}

void SelectionSurface::update(SelectionSurfaceView *view) const
{
    // The group comes first because disabling clears the selection of whichever group is set at
    // that moment.
    view->setGroup(group);
    view->setSurfaceEnabled(isEnabled);
    view->setHoles(holes);
}

// ---- placing the surface over a feed ---------------------------------------------------

namespace {

// Keeps a surface over its content and its holes current. Lives as a child of the
// surface, watching the content, the marked holes and the widgets between them.
class SurfaceKeeper : public QObject {
public:
    SurfaceKeeper(QWidget *content, SelectionSurfaceView *surface)
        : QObject(surface), m_content(content), m_surface(surface)
    {
        content->installEventFilter(this);
        // The position is set at once, while holes wait for the event loop, when pending layout
        // has had a chance to run.
        place();
        schedule();
    }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            // Reset before the work, so that events caused by the pass itself can ask for another
            // one.
            m_pending = false;
            place();
            collectHoles();
        });
    }

    void place()
    {
        if (!m_content || !m_surface)
            return;
        // As a sibling, the surface uses the parent's coordinates and adds the margin: content at
        // (20,30) sized 300x200 gives (4,14) sized 332x216. As a child of parentless content it
        // covers exactly the content.
        if (m_surface->parentWidget() == m_content->parentWidget() && m_content->parentWidget())
            m_surface->setGeometry(m_content->geometry().adjusted(-kMargin, -kMargin, kMargin, 0));
        else
            m_surface->setGeometry(m_content->rect());
        // isHidden() tells whether the content itself was hidden; isVisible() would also be false
        // while only a parent is not shown yet.
        m_surface->setVisible(!m_content->isHidden());
        // The surface must be above the content to get the mouse, and the copy buttons are raised
        // after it, or it would cover them and take their clicks.
        m_surface->raise();
        raiseCopyButtons();
    }

    // Defined after CopyButtonsKeeperImpl, whose complete type it needs.
    void raiseCopyButtons();

    void collectHoles()
    {
        if (!m_content || !m_surface)
            return;
        QList<QRectF> holes;
        const QList<QWidget *> all = m_content->findChildren<QWidget *>();
        for (QWidget *w : all) {
            // A hidden control makes no hole; HoleWatcher schedules a new pass when it is shown.
            if (!w->property(kHoleProperty).toBool() || !w->isVisibleTo(m_content))
                continue;
            // Moving any widget between the control and the content shifts the hole, so all of
            // them are watched. Installing the same filter again does not make it run twice.
            for (QWidget *a = w; a && a != m_content; a = a->parentWidget())
                a->installEventFilter(this);
            // The control is usually not a descendant of the surface, so its position goes through
            // the window they share.
            const QPoint inWindow = w->mapTo(w->window(), QPoint(0, 0));
            const QPoint inSurface = m_surface->window() == m_surface
                ? inWindow
                : m_surface->mapFrom(m_surface->window(), inWindow);
            holes.append(QRectF(inSurface, QSizeF(w->size())));
        }
        m_surface->setHoles(holes);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // The surface follows the content's own changes immediately and does not trail it
            // until the deferred pass.
            if (watched == m_content.data())
                place();
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The keeper belongs to the surface, not to the content, so the content may be destroyed
    // first.
    QPointer<QWidget> m_content;
    QPointer<SelectionSurfaceView> m_surface;
    bool m_pending = false;
};

// Tells the surface above a marked hole that it moved, appeared or went away.
class HoleWatcher : public QObject {
public:
    static HoleWatcher *instance()
    {
        // One watcher serves all marked controls and belongs to the application object.
        static auto *watcher = new HoleWatcher(QCoreApplication::instance());
        return watcher;
    }

    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            // Climbs from the control to the nearest widget carrying a surface and asks its keeper
            // for a new pass. This also covers controls the keeper does not watch yet, such as
            // ones that were hidden at the last collection.
            for (QWidget *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget()) {
                const QVariant value = w->property(kSurfaceProperty);
                if (value.isValid()) {
                    if (auto *surface = value.value<QPointer<SelectionSurfaceView>>().data())
                        if (auto *keeper = directChild<SurfaceKeeper>(surface))
                            keeper->schedule();
                    break;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

SelectionSurfaceView *installSelectionSurface(QWidget *content, TextSelectionGroup *group,
                                              bool isEnabled)
{
    // A repeated call changes the present surface in place and hands its holes back unchanged; if
    // that surface was destroyed, the lookup gives null and a new one is made.
    if (auto *existing = selectionSurface(content)) {
        SelectionSurface{group, isEnabled, existing->holes()}.update(existing);
        return existing;
    }
    QWidget *host = content->parentWidget() ? content->parentWidget() : content;
    auto *surface = SelectionSurface{group, isEnabled, {}}.make(host);
    // The property holds a QPointer, so it does not own the surface and reads as null once the
    // surface is gone.
    content->setProperty(kSurfaceProperty, QVariant::fromValue(QPointer<SelectionSurfaceView>(surface)));
    new SurfaceKeeper(content, surface);
    surface->show();
    return surface;
}

SelectionSurfaceView *selectionSurface(const QWidget *content)
{
    const QVariant value = content->property(kSurfaceProperty);
    return value.isValid() ? value.value<QPointer<SelectionSurfaceView>>().data() : nullptr;
}

void markSelectionSurfaceHole(QWidget *control)
{
    // The mark is read at the next collection, which an event such as Show or Resize on the
    // control brings about.
    control->setProperty(kHoleProperty, true);
    control->installEventFilter(HoleWatcher::instance());
}

// ---- code copy buttons -----------------------------------------------------------------

namespace {

// Keeps one button per visible code block. The buttons are children of the content's parent,
// beside the surface, because inside the content they would lie beneath it.
class CopyButtonsKeeperImpl : public QObject {
public:
    CopyButtonsKeeperImpl(QWidget *content, CodeCopyButtonFactory makeButton)
        : QObject(content), m_content(content), m_make(std::move(makeButton))
    {
        content->installEventFilter(this);
        schedule();
    }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            rebuild();
        });
    }

    void raiseAll()
    {
        for (auto &b : m_buttons)
            if (b.button)
                b.button->raise();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // What a button was made from; a rebuild compares these values to decide whether the button
    // can be kept.
    struct Placed {
        QPointer<QWidget> block;
        QPointer<QWidget> button;
        QString code;
        bool compact = false;
    };

    void rebuild()
    {
        if (!m_content)
            return;
        QWidget *host = m_content->parentWidget() ? m_content->parentWidget() : m_content.data();
        QList<Placed> next;
        for (QWidget *block : m_content->findChildren<QWidget *>()) {
            const QVariant value = block->property(kCodeBlockProperty);
            if (!value.isValid() || !block->isVisibleTo(m_content))
                continue;
            for (QWidget *a = block; a && a != m_content; a = a->parentWidget())
                a->installEventFilter(this);
            const auto info = value.value<CodeCopyBlock>();
            // A single line such as "ls -la" with no language is compact; a language, or any line
            // break including a trailing one, makes it a full block.
            const bool compact = !info.language && !info.code.contains(QLatin1Char('\n'));
            Placed placed{block, nullptr, info.code, compact};
            for (auto &old : m_buttons)
                if (old.block == block && old.code == info.code && old.compact == compact && old.button) {
                    // Taking the button out of the old entry keeps it from being matched twice and
                    // from being deleted at the end.
                    placed.button = old.button;
                    old.button = nullptr;
                    break;
                }
            if (!placed.button)
                placed.button = m_make(info, compact, host);
            // The factory may return null, and the block then has no button.
            if (!placed.button)
                continue;
            // Covers a factory that ignored the host and content that has since changed parents.
            // setParent() hides a widget, so show() below is needed here too.
            if (placed.button->parentWidget() != host)
                placed.button->setParent(host);
            const QRect r(block->mapTo(host, QPoint(0, 0)), block->size());
            const QSize s = placed.button->sizeHint()
                                .expandedTo(placed.button->minimumSize())
                                .boundedTo(placed.button->maximumSize());
            // The button keeps 4 points from the trailing edge, and 4 from the top unless
            // the block is a single compact line, where it is centred.
            const int x = r.right() + 1 - 4 - s.width();
            // For a block at (10,50) sized 200x30 and a 24x20 button, x is 209 + 1 - 4 - 24 = 182,
            // and y is 55 when compact and 54 otherwise.
            const int y = compact ? r.top() + (r.height() - s.height()) / 2 : r.top() + 4;
            placed.button->setGeometry(QRect(QPoint(x, y), s));
            placed.button->show();
            placed.button->raise();
            next.append(placed);
        }
        // What remains belonged to blocks that are gone, hidden or changed. deleteLater() lets a
        // button that is still handling an event finish first.
        for (auto &old : m_buttons)
            if (old.button)
                old.button->deleteLater();
        m_buttons = next;
    }

    QPointer<QWidget> m_content;
    CodeCopyButtonFactory m_make;
    QList<Placed> m_buttons;
    bool m_pending = false;
};

} // namespace

void SurfaceKeeper::raiseCopyButtons()
{
    if (!m_content)
        return;
    // Content without copy buttons has no such keeper, and then there is nothing to raise.
    if (auto *keeper = directChild<CopyButtonsKeeperImpl>(m_content))
        keeper->raiseAll();
}

void publishCodeCopyBlock(QWidget *block, const CodeCopyBlock &info)
{
    // Publishing again replaces the stored text, and the next rebuild compares it with what each
    // button was made from. With no keeper above the block yet, the property simply waits for the
    // first rebuild after installation.
    block->setProperty(kCodeBlockProperty, QVariant::fromValue(info));
    for (QWidget *w = block->parentWidget(); w; w = w->parentWidget())
        if (auto *keeper = directChild<CopyButtonsKeeperImpl>(w)) {
            keeper->schedule();
            break;
        }
}

void installCodeCopyButtons(QWidget *content, CodeCopyButtonFactory makeButton)
{
    // A second call for the same content does nothing, and the factory passed to it is dropped.
    if (content->property(kCopyButtonsProperty).toBool())
        return;
    content->setProperty(kCopyButtonsProperty, true);
    new CopyButtonsKeeperImpl(content, std::move(makeButton));
}

} // namespace quorvel::ui
