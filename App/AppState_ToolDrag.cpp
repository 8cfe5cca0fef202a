// A tool tab's drag by hand, its drop, and the bookkeeping of tool windows. While the button
// is down, event filters installed for the whole application follow the pointer in global
// coordinates, end the drag where the button is let go, and cancel it on Escape. One list of
// them exists for every state, so a new drag always clears what an old one left.

#include "App/AppState.h"
#include "App/ScreenFrames.h"
#include "App/ToolboxController.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSessionManager>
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
    // Native windows are QWindow objects and pass here; a top-level QWidget is not one, so it
    // needs the cast below. Child widgets fail both tests, which keeps one event from being
    // handled again at every level it climbs.
    if (watched->isWindowType())
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->isWindow();
}

// One class serves three watches, each reacting to a single kind of event. The callback a watch
// has no use for is passed empty, so both are tested before they are called.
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
            if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            return false;
        case Watch::released:
            // A release no longer lists its own button in buttons(), so button(), the one that
            // changed, is tested here, while the move above asks which buttons are still held.
            // Letting go of another button does not end the drag.
            if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && m_point)
                m_point(static_cast<QMouseEvent *>(event)->globalPosition());
            return false;
        case Watch::keyDown:
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // The cancel removes this very filter from the application while it runs. The
                // object stays valid for the return below because its deletion is deferred.
                if (m_cancel)
                    m_cancel();
                // Escape is consumed, so it cancels the drag without also reaching the focused
                // widget. Mouse events are passed on by the other two watches.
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

std::vector<QPointer<QObject>> &monitors()
{
    // The QPointers do not own the filters; an entry turns null once its filter is deleted.
    static std::vector<QPointer<QObject>> list;
    return list;
}

} // namespace

void AppState::removeKeyMonitors()
{
    // Taken out first: a monitor's action may end the drag while this runs.
    std::vector<QPointer<QObject>> list;
    // The swap leaves the shared list empty at once, so a nested call finds nothing to remove and
    // keyMonitorCount() reports 0 even while the old filters still wait for deletion.
    list.swap(monitors());
    for (const QPointer<QObject> &monitor : list) {
        if (!monitor)
            continue;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(monitor);
        // Later: the drop or cancel that ends the drag may be running inside this filter.
        monitor->deleteLater();
    }
}

void AppState::installDragMonitors(std::function<void(QPointF)> move, std::function<void(QPointF)> drop,
                                   std::function<void()> cancel)
{
    // Runs before the application is looked up, so without one the old filters are still dropped
    // from the list and no new ones are made.
    removeKeyMonitors();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto add = [&](DragFilter *filter) {
        app->installEventFilter(filter);
        monitors().push_back(filter);
    };
    // The filters get no parent; removeKeyMonitors() is what deletes them.
    add(new DragFilter(DragFilter::Watch::dragged, std::move(move), {}));
    add(new DragFilter(DragFilter::Watch::released, std::move(drop), {}));
    add(new DragFilter(DragFilter::Watch::keyDown, {}, std::move(cancel)));
}

size_t AppState::keyMonitorCount()
{
    size_t count = 0;
    for (const QPointer<QObject> &monitor : monitors())
        if (monitor)
            ++count;
    return count;
}

// ---- the drag --------------------------------------------------------------------------------

namespace {

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The count doubles as the index that appends: a box with three tabs gives 3. A box the layout
// does not have gives 0.
qsizetype tabCount(const ToolboxLayout &layout, const BoxRef &ref)
{
    const ToolBox *box = layout.box(ref);
    return box ? qsizetype(box->tabs.size()) : 0;
}

bool holds(const std::vector<ToolTab> &tabs, const ToolTab &tab)
{
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

} // namespace

void AppState::startToolDrag(const QString &group, const ToolDragPayload &payload, const BoxRef &from,
                             const QString &title, Tool tool)
{
    // A drag already under way wins; the new request is ignored until endToolDrag() or
    // cancelToolDrag() has cleared it.
    if (m_toolDrag)
        return;
    // Set before the first moveToolDrag(), which returns at once when there is no drag.
    setToolDrag(ToolDrag {group, payload, from, title, tool, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    toolDragGhost = std::make_unique<ToolDragGhost>(title, tool);
    // The filters hang on the application, not on this state, so their callbacks hold a guarded
    // pointer and do nothing once the state is gone.
    QPointer<AppState> self(this);
    installDragMonitors(
        [self](QPointF p) {
            if (self)
                self->moveToolDrag(p);
        },
        [self](QPointF p) {
            if (!self)
                return;
            // The target is worked out again at the point of release, so the drop does not rely on
            // the last move event having arrived there.
            self->moveToolDrag(p);
            self->endToolDrag();
        },
        [self] {
            if (self)
                self->cancelToolDrag();
        });
    // Without a point the cursor's position is used, so target and ghost are right before the
    // mouse first moves.
    moveToolDrag();
}

// Works out from the pointer alone where a drop would land now. It changes a copy and publishes it
// once at the end, so observers never see a half-updated drag. Refusal and hovered group are
// cleared first, as not every branch sets them.
void AppState::moveToolDrag(const std::optional<QPointF> &point)
{
    if (!m_toolDrag)
        return;
    const QPointF p = point.value_or(QPointF(QCursor::pos()));
    ToolDrag d = *m_toolDrag;
    d.refused.reset();
    d.overGroup.reset();
    // Out from under the pointer first: a window system that does not pass the pointer
    // through the ghost would otherwise report it as the window there.
    if (toolDragGhost)
        toolDragGhost->place(p);
    const std::optional<ToolDropZones::Hit> hit = m_dropZones->hit(p);
    const bool isTab = d.payload.isTab();
    if (!hit) {
        // Outside every zone the drop means a new window in the dragged item's own group, placed
        // at the pointer in the stored coordinates.
        const QPointF stored = screenFrames::toStored(p);
        d.target = ToolDropTarget::newWindow(stored.x(), stored.y());
        d.targetGroup = d.group;
    } else {
        const QString &g = hit->key.group;
        const ToolboxLayout layout = m_browsers->state(g).layout();
        switch (hit->key.part) {
        case ToolDropZones::Part::group: {
            // Over a group the tab goes to the end of that group's active box, or of the box
            // "main" in the main toolbox when none is active.
            const BoxRef box = layout.activeRef().value_or(BoxRef {ToolPlace::main(), QStringLiteral("main")});
            d.target = ToolDropTarget::strip(box, tabCount(layout, box));
            d.targetGroup = g;
            d.overGroup = g;
            break;
        }
        case ToolDropZones::Part::strip: {
            // The dragged tab's own midpoint is left out within its group, so the index counts
            // only the tabs that stay. With midpoints 40, 120 and 200, dragging the middle tab
            // leaves 40 and 200.
            std::vector<qreal> mids;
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
            // The append index for this box. If the dragged tab is already in it, the tab leaves
            // before it is inserted again, so the index is one less: 2 for a box of three.
            qsizetype c = tabCount(layout, b);
            bool nothing = false;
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
                d.target.reset();
            } else {
                // The pointer's place as a fraction of the page; the lower bound of 1 avoids
                // dividing by zero on a page without size.
                const qreal fx = hit->point.x() / std::max<qreal>(hit->size.width(), 1);
                const qreal fy = hit->point.y() / std::max<qreal>(hit->size.height(), 1);
                // Three boxes in one place are the limit for splitting. Below that the bottom 30%
                // is tried before the right half, and a second box must follow the existing axis.
                // At (600, 600) on a 1000 by 800 page the fractions are 0.6 and 0.75: a lone box
                // splits as a column, one of two in a row splits as a row, and one of two in a
                // column again as a column.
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
        // Only an existing tab changing groups can be refused. The target is kept beside the
        // refusal, and endToolDrag() looks at the refusal first.
        if (g != d.group && isTab)
            d.refused = moveRefusal(d.payload.tab, d.group);
    }
    setToolDrag(d);
    if (toolDragGhost) {
        // Anything but a strip target makes the ghost grow: a split, a new window, or no target at
        // all.
        const bool grows = !d.target || d.target->kind != ToolDropTarget::Kind::strip;
        toolDragGhost->move(p, grows, d.refused.has_value());
    }
}

void AppState::endToolDrag()
{
    if (!m_toolDrag)
        return;
    // Copied because finishToolDrag() clears m_toolDrag. Ending the drag first also means the
    // filters and ghost are out of the way before the drop changes layouts or opens a window.
    const ToolDrag drag = *m_toolDrag;
    finishToolDrag();
    if (drag.refused) {
        setToolMoveProblem(drag.refused);
        return;
    }
    if (drag.target && drag.targetGroup)
        drop(drag.payload, drag.group, *drag.target, *drag.targetGroup);
}

void AppState::cancelToolDrag()
{
    if (m_toolDrag)
        finishToolDrag();
}

void AppState::finishToolDrag()
{
    if (toolDragGhost) {
        toolDragGhost->hide();
        // Later: this may run inside the ghost's own event handling.
        toolDragGhost.release()->deleteLater();
    }
    setToolDrag(std::nullopt);
    removeKeyMonitors();
}

// Carries out a drop for both hand drags and the move commands below. A payload that is not a tab
// becomes a new browser tab for its URL; a tab is moved within its group, or first across groups
// and then to its place.
void AppState::drop(const ToolDragPayload &payload, const QString &from, const ToolDropTarget &target, const QString &into)
{
    const QString windowId = freshId();
    if (!payload.isTab()) {
        const ToolTab tab {Tool::browser, freshId()};
        m_browsers->drop(tab, target, into, windowId);
        // The URL is set only if the tab really ended up in the layout.
        if (holds(m_browsers->state(into).layout().allTabs(), tab))
            m_browsers->setURL(payload.url, tab.id, into);
    } else {
        if (from == into) {
            // The tab may have been closed since the drag began; then there is nothing to move.
            if (m_browsers->state(into).layout().ref(payload.tab))
                m_browsers->dropMoved(payload.tab, target, into, windowId);
        } else {
            // A failed move ends the drop here, before the design group, the focus or any window
            // is touched.
            if (!moveTool(payload.tab, from, into, false))
                return;
            // The moved tab, which may carry a new id here, is the front of the main toolbox.
            const auto moved = m_browsers->state(into).layout().activeTab();
            if (!moved)
                return;
            if (holds(m_browsers->state(into).layout().allTabs(), *moved))
                m_browsers->dropMoved(*moved, target, into, windowId);
        }
        // Checked after the move, on the source group, since taking its last main tab may have
        // emptied the main toolbox.
        if (m_browsers->state(from).layout().mainTabs().empty())
            mainToolboxEmptied(from);
    }
    if (m_designGroup && (*m_designGroup == from || *m_designGroup == into))
        setDesignGroup(std::nullopt);
    setBrowserFocused(true);
    // Opened last, under the same id the layout was given, so the window finds its boxes there.
    if (target.kind == ToolDropTarget::Kind::newWindow)
        m_toolbox->openToolWindow(ToolWindowRef {into, windowId});
}

// ---- tool windows -------------------------------------------------------------------------------

namespace {

bool &terminating()
{
    // One flag for the whole process; once set it is never cleared.
    static bool flag = false;
    return flag;
}

void bringForward(QWidget *window)
{
    if (!window)
        return;
    // A minimised window is not mapped, and the window manager is never asked to activate it.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void AppState::showMainWindow()
{
    bringForward(mainWindow());
}

// Found by object name, which must begin with "main". The result may be null; bringForward()
// accepts that and moveToNewWindow() falls back.
QWidget *AppState::mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("main")))
            return w;
    return nullptr;
}

void AppState::reveal(const ToolTab &tab, const QString &group)
{
    const auto ref = m_browsers->state(group).layout().ref(tab);
    if (!ref || ref->place.isMain())
        return;
    const QString &window = *ref->place.window;
    const auto it = toolWindows.find(window);
    // An entry whose widget is gone counts as not open, so the window is opened again from the
    // layout.
    if (it != toolWindows.end() && it->second)
        bringForward(it->second);
    else
        m_toolbox->openToolWindow(ToolWindowRef {group, window});
}

void AppState::moveToNewWindow(const ToolTab &tab, const QString &group)
{
    QWidget *window = mainWindow();
    if (!window)
        window = QApplication::activeWindow();
    QPointF at;
    if (window) {
        const QRect frame = window->frameGeometry();
        // Top centre of the frame, 60 below its upper edge: a frame at (100, 50) that is 1200 wide
        // gives (700, 110).
        at = screenFrames::toStored(QPointF(frame.x() + frame.width() / 2.0, frame.y() + 60));
    } else {
        at = screenFrames::toStored(QPointF(QCursor::pos()));
    }
    drop(ToolDragPayload::ofTab(tab), group, ToolDropTarget::newWindow(at.x(), at.y()), group);
}

void AppState::moveToMainWindow(const ToolTab &tab, const QString &group)
{
    const ToolboxLayout layout = m_browsers->state(group).layout();
    const auto box = layout.activeRef();
    if (!box)
        return;
    // The index is the box's current tab count, so the tab goes to the end of the main toolbox's
    // active box.
    drop(ToolDragPayload::ofTab(tab), group, ToolDropTarget::strip(*box, tabCount(layout, *box)), group);
}

void AppState::backToMain(const ToolWindowRef &ref)
{
    m_browsers->closeWindow(ref.id, ref.group);
    // If another group is selected, the first session of this one is selected so that the main
    // window shows the toolbox the tabs belong to. Without a shown link the selection stays as it
    // is.
    if (selectedGroup() != ref.group) {
        if (MacLink *link = shownLink()) {
            for (const SessionGroup &g : SessionGroup::groups(link->sessions()))
                if (g.id == ref.group) {
                    setSelection(g.members.empty() ? std::nullopt : std::optional(g.members.front().id));
                    break;
                }
        }
    }
    bringForward(mainWindow());
    setBrowserFocused(true);
}

void AppState::toolWindowBecameKey(const ToolWindowRef &ref)
{
    setKeyToolWindow(ref);
    setBrowserFocused(true);
    const ToolboxLayout layout = m_browsers->state(ref.group).layout();
    const auto box = layout.activeRef(ref.id);
    // The box is its window's active one already; activating it only records the window as
    // used last, so when it is that already, nothing is written (a start that reopens it
    // writes nothing).
    if (box && layout.lastWindowId() != ref.id)
        m_browsers->activate(*box, ref.group);
}

void AppState::toolWindowResignedKey(const ToolWindowRef &ref)
{
    // Another tool window may have become key before this one reports its loss; that late report
    // must not clear the newer window's state.
    if (m_keyToolWindow != ref)
        return;
    setKeyToolWindow(std::nullopt);
    setBrowserFocused(false);
}

void AppState::toolWindowWillClose(const ToolWindowRef &ref)
{
    toolWindows.erase(ref.id);
    if (m_keyToolWindow == ref)
        setKeyToolWindow(std::nullopt);
    // While the application quits, the tabs stay in the layout; closing them here would lose the
    // window for the next start.
    if (isTerminating())
        return;
    const ToolboxLayout layout = m_browsers->state(ref.group).layout();
    // Collected from a snapshot before the first closeTab() changes the stored layout. If the
    // layout no longer lists this window, no tab is closed.
    std::vector<ToolTab> tabs;
    for (const ToolWindowState &window : layout.windows)
        if (window.id == ref.id) {
            for (const ToolBox &box : window.boxes)
                tabs.insert(tabs.end(), box.tabs.begin(), box.tabs.end());
            break;
        }
    for (const ToolTab &tab : tabs)
        closeTab(tab, ref.group);
}

void AppState::watchTermination()
{
    static bool installed = false;
    // Without an application the flag stays unset, so a later call can still connect; after that,
    // repeated calls add no second connection.
    if (installed || !qApp)
        return;
    installed = true;
    // A logout asks to commit first, and closes the windows after.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) { markTerminating(); });
}

void AppState::markTerminating()
{
    terminating() = true;
}

bool AppState::isTerminating()
{
    return terminating();
}

} // namespace quorvel
