// A tool tab's drag by hand and its drop. While the button is down, event filters installed for
// the whole application follow the pointer in global coordinates, end the drag where the button
// is let go, and cancel it on Escape. One list of them exists for every state, so a new drag
// always clears what an old one left.

#include "App/ToolboxController.h"

#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ScreenFrames.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quorvel {

namespace {

// An event reaches an application filter once per receiver on its way; the first receiver
// is the window, so only windows count.
bool isFirstReceiver(QObject *watched)
{
    if (watched->isWindowType())
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A top-level widget passes as well as a QWindow; child widgets are turned away, so an event
    // travelling up through them is not counted again.
    return widget && widget->isWindow();
}

// One filter class in three roles, chosen by Watch. The pointer roles use only `m_point` and the
// key role only `m_cancel`; the unused callback stays empty, which is why each is tested before it
// is called.
class DragFilter : public QObject {
public:
    enum class Watch { dragged, released, keyDown };

    DragFilter(Watch watch, std::function<void(QPointF)> point, std::function<void()> cancel)
        : m_watch(watch), m_point(std::move(point)), m_cancel(std::move(cancel))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isFirstReceiver(watched))
            return false;
        switch (m_watch) {
        case Watch::dragged:
            // A move reports the buttons held, so buttons() is asked here. A release no longer
            // lists its own button there, which is why the case below asks button() instead.
            if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            // Pointer events are only observed: returning false lets them go on to their
            // receivers.
            return false;
        case Watch::released:
            if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            return false;
        case Watch::keyDown:
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                if (m_cancel)
                    m_cancel();
                // Escape is consumed, so cancelling a drag does not also trigger what the focused
                // window does with that key.
                return true;
            }
            return false;
        }
        return false;
    }

private:
    Watch m_watch;
    std::function<void(QPointF)> m_point;
    std::function<void()> m_cancel;
};

// The list holds weak pointers: a filter destroyed elsewhere reads as null, and removal and
// counting both skip it.
std::vector<QPointer<QObject>> &monitors()
{
    static std::vector<QPointer<QObject>> list;
    return list;
}

} // namespace

void ToolboxController::removeKeyMonitors()
{
    // Taken out first: a monitor's action may end the drag while this runs.
    std::vector<QPointer<QObject>> list;
    list.swap(monitors());
    for (const QPointer<QObject> &monitor : list) {
        if (!monitor)
            continue;
        // At shutdown the application object may already be gone; then there is nothing to take
        // the filter off, but it is still scheduled for deletion.
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(monitor);
        // Later: the drop or cancel that ends the drag may be running inside this filter.
        monitor->deleteLater();
    }
}

void ToolboxController::installDragMonitors(std::function<void(QPointF)> move, std::function<void(QPointF)> drop,
                                   std::function<void()> cancel)
{
    // Runs before the application check, so old filters go even when no new ones can be installed.
    removeKeyMonitors();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The filters get no parent, and the list does not own them; removeKeyMonitors() is what
    // deletes them, so each new filter must be entered there.
    auto add = [&](DragFilter *filter) {
        app->installEventFilter(filter);
        monitors().push_back(filter);
    };
    add(new DragFilter(DragFilter::Watch::dragged, std::move(move), {}));
    add(new DragFilter(DragFilter::Watch::released, std::move(drop), {}));
    add(new DragFilter(DragFilter::Watch::keyDown, {}, std::move(cancel)));
}

size_t ToolboxController::keyMonitorCount()
{
    size_t count = 0;
    // Gives 3 during a drag, one filter for each role, and 0 once finishToolDrag() has run.
    for (const QPointer<QObject> &monitor : monitors())
        if (monitor)
            ++count;
    return count;
}

// ---- the drag --------------------------------------------------------------------------------

namespace {

QString freshId()
{
    // Upper case, unlike the ids showTool() and newTab() make, which keep QUuid's lower case.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

void ToolboxController::startToolDrag(const QString &group, const ToolDragPayload &payload, const BoxRef &from,
                             const QString &title, Tool tool)
{
    if (toolDrag())
        return;
    // Set before the first moveToolDrag(), which returns at once without a drag. Target and
    // refusal start empty and are filled in there.
    setToolDrag(ToolDrag {group, payload, from, title, tool, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    m_ghost = std::make_unique<ToolDragGhost>(title, tool);
    // The filters belong to the process, not to this controller, and may still fire after it is
    // gone; the weak pointer turns such a call into nothing.
    QPointer<ToolboxController> self(this);
    installDragMonitors(
        [self](QPointF p) {
            if (self)
                self->moveToolDrag(p);
        },
        [self](QPointF p) {
            if (!self)
                return;
            // Recomputed at the release point, so the drop lands where the button was let go and
            // not at the last move reported.
            self->moveToolDrag(p);
            self->endToolDrag();
        },
        [self] {
            if (self)
                self->cancelToolDrag();
        });
    // Places the ghost and finds a first target from the cursor's position, before the pointer has
    // moved.
    moveToolDrag();
}

void ToolboxController::moveToolDrag(const std::optional<QPointF> &point)
{
    if (!toolDrag())
        return;
    const QPointF p = point.value_or(QPointF(QCursor::pos()));
    // The work is done on a copy that is written back once at the end, so observers never see a
    // half-computed target. Refusal and hovered group are cleared first, or they would linger
    // after the pointer left that group.
    ToolDrag d = *toolDrag();
    d.refused.reset();
    d.overGroup.reset();
    // Out from under the pointer first: a window system that does not pass the pointer
    // through the ghost would otherwise report it as the window there.
    if (m_ghost)
        m_ghost->place(p);
    const std::optional<ToolDropZones::Hit> hit = m_dropZones.hit(p);
    const bool isTab = d.payload.isTab();
    if (!hit) {
        // Over no drop zone the tab gets a window of its own in its own group, at a position
        // converted to the stored form of coordinates.
        const QPointF stored = screenFrames::toStored(p);
        d.target = ToolDropTarget::newWindow(stored.x(), stored.y());
        d.targetGroup = d.group;
    } else {
        const QString &g = hit->key.group;
        const ToolboxLayout layout = m_toolboxStore.state(g).layout();
        switch (hit->key.part) {
        case ToolDropZones::Part::group: {
            // A group without an active box falls back to the box named "main" in the main window.
            // The tab count as index means the end of the strip.
            const BoxRef box = layout.activeRef().value_or(BoxRef {ToolPlace::main(), QStringLiteral("main")});
            d.target = ToolDropTarget::strip(box, layout.tabCount(box));
            d.targetGroup = g;
            d.overGroup = g;
            break;
        }
        case ToolDropZones::Part::strip: {
            std::vector<qreal> mids;
            // The dragged tab's own midpoint is left out, since it will be lifted before it is put
            // back. Dragging A among A, B and C leaves two midpoints, so the index runs from 0 to
            // 2 among the others.
            for (const auto &[tab, x] : hit->zone.mids)
                if (!(g == d.group && isTab && tab == d.payload.tab))
                    mids.push_back(x);
            d.target = ToolDropTarget::strip(hit->key.ref, insertionIndex(mids, hit->point.x()));
            d.targetGroup = g;
            break;
        }
        case ToolDropZones::Part::page: {
            const BoxRef &b = hit->key.ref;
            const size_t n = layout.boxes(b.place).size();
            const BoxAxis axis = layout.axis(b.place);
            qsizetype c = layout.tabCount(b);
            bool nothing = false;
            // Only a tab already in this box shortens it by leaving: with three tabs the end is
            // index 2, not 3. A tab from another box, or an address, keeps the full count.
            if (g == d.group && isTab) {
                const ToolBox *box = layout.box(b);
                if (box && holds(box->tabs, d.payload.tab)) {
                    // A box's only tab dropped on its own page stays.
                    if (box->tabs.size() == 1)
                        nothing = true;
                    else
                        --c;
                }
            }
            if (nothing) {
                // With no target endToolDrag() drops nothing, even though the target group is
                // still set below.
                d.target.reset();
            } else {
                // The floor of 1 avoids dividing by zero. On an 800 by 600 page with one box,
                // (500, 450) gives 0.625 and 0.75 and splits as a column, which is tested first;
                // (500, 300) splits as a row; (300, 300) joins the strip. Two boxes split only
                // along their present axis, three or more not at all.
                const qreal fx = hit->point.x() / std::max<qreal>(hit->size.width(), 1);
                const qreal fy = hit->point.y() / std::max<qreal>(hit->size.height(), 1);
                if (n >= 3)
                    d.target = ToolDropTarget::strip(b, c);
                else if (fy > 0.7 && (n == 1 || axis == BoxAxis::column))
                    d.target = ToolDropTarget::split(b, BoxAxis::column);
                else if (fx > 0.5 && (n == 1 || axis == BoxAxis::row))
                    d.target = ToolDropTarget::split(b, BoxAxis::row);
                else
                    d.target = ToolDropTarget::strip(b, c);
            }
            d.targetGroup = g;
            break;
        }
        }
        // Only a tab changing groups can be refused; an address has no kind's state to carry. The
        // target stays set, so endToolDrag() must look at the refusal first.
        if (g != d.group && isTab)
            d.refused = moveRefusal(d.payload.tab, d.group);
    }
    setToolDrag(d);
    if (m_ghost) {
        // False only over a strip; a split, a new window and no target at all count as growing.
        const bool grows = !d.target || d.target->kind != ToolDropTarget::Kind::strip;
        m_ghost->move(p, grows, d.refused.has_value());
    }
}

void ToolboxController::endToolDrag()
{
    if (!toolDrag())
        return;
    // Copied because finishToolDrag() clears the drag. Finishing before dropping takes ghost and
    // filters away before the layout changes, and a repeated release finds no drag and does
    // nothing.
    const ToolDrag drag = *toolDrag();
    finishToolDrag();
    if (drag.refused) {
        setToolMoveProblem(drag.refused);
        return;
    }
    if (drag.target && drag.targetGroup)
        drop(drag.payload, drag.group, *drag.target, *drag.targetGroup);
}

void ToolboxController::cancelToolDrag()
{
    // Without this check a controller that has no drag would still clear the process-wide filters,
    // which may be serving another one's drag.
    if (toolDrag())
        finishToolDrag();
}

void ToolboxController::finishToolDrag()
{
    if (m_ghost) {
        m_ghost->hide();
        // Later: this may run inside the ghost's own event handling.
        m_ghost.release()->deleteLater();
    }
    setToolDrag(std::nullopt);
    removeKeyMonitors();
}

void ToolboxController::drop(const ToolDragPayload &payload, const QString &from, const ToolDropTarget &target, const QString &into)
{
    // Made up front because the store and openToolWindow() below must name the same window; for
    // other kinds of target no window is opened with it.
    const QString windowId = freshId();
    if (!payload.isTab()) {
        const ToolTab tab {Tool::browser, freshId()};
        m_toolboxStore.drop(tab, target, into, windowId);
        // The address is stored only if the tab really landed in the layout, so a drop that did
        // not happen leaves no address behind.
        if (holds(m_toolboxStore.state(into).layout().allTabs(), tab))
            m_toolboxStore.setURL(payload.url, tab.id, into);
    } else {
        if (from == into) {
            // The tab may have been closed while it was being dragged; then there is nothing to
            // move.
            if (m_toolboxStore.state(into).layout().ref(payload.tab))
                m_toolboxStore.dropMoved(payload.tab, target, into, windowId);
        } else {
            // Between groups the move takes two steps: moveTool() puts the tab into the other
            // group's main toolbox, then dropMoved() takes it to the actual target. On failure the
            // problem is already set, and neither focus nor design mode changes.
            if (!moveTool(payload.tab, from, into, false))
                return;
            // The moved tab, which may carry a new id here, is the front of the main toolbox.
            const auto moved = m_toolboxStore.state(into).layout().activeTab();
            if (!moved)
                return;
            if (holds(m_toolboxStore.state(into).layout().allTabs(), *moved))
                m_toolboxStore.dropMoved(*moved, target, into, windowId);
        }
        // Applies within one group too: dragging the only main tab out to a new window empties the
        // main toolbox.
        if (m_toolboxStore.state(from).layout().mainTabs().empty())
            mainToolboxEmptied(from);
    }
    if (m_selection.designGroup() && (*m_selection.designGroup() == from || *m_selection.designGroup() == into))
        m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFocused(true);
    // Comes last, once the layout has been given the window id, because a tool window whose id is
    // not in the layout closes itself.
    if (target.kind == ToolDropTarget::Kind::newWindow)
        openToolWindow(ToolWindowRef {into, windowId});
}

} // namespace quorvel
