// The bookkeeping of tool windows: bringing one forward, moving tabs into and out of them, which
// one has the keyboard, and what closing one takes with it.

#include "App/ToolboxController.h"

#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ScreenFrames.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

namespace quorvel {

namespace {

// Keeps tool windows, the store's layout and the keyboard's whereabouts in step as windows open,
// gain or lose the keyboard and close. Moves in and out of windows are expressed as drops, the
// same path a drag takes. Closing a window closes its tabs too, unless the application is
// terminating, which is told by one flag shared by the static methods at the end. That flag goes
// from false to true and is not reset here.
bool &terminating()
{
    static bool flag = false;
    return flag;
}

} // namespace

void ToolboxController::reveal(const ToolTab &tab, const QString &group)
{
    const auto ref = m_toolboxStore.state(group).layout().ref(tab);
    // A tab in the main toolbox, or one the layout does not list, has no window to bring forward.
    if (!ref || ref->place.isMain())
        return;
    const QString &window = *ref->place.window;
    const auto it = toolWindows.find(window);
    // An entry with a null pointer counts as no window, so the window is opened again from its
    // ref.
    if (it != toolWindows.end() && it->second)
        m_bringForward(it->second);
    else
        openToolWindow(ToolWindowRef {group, window});
}

void ToolboxController::moveToNewWindow(const ToolTab &tab, const QString &group)
{
    QWidget *window = m_mainWindow();
    if (!window)
        window = QApplication::activeWindow();
    QPointF at;
    if (window) {
        const QRect frame = window->frameGeometry();
        // The new window is aimed at the middle of the frame's width, 60 below its top: a frame at
        // (100, 50) that is 800 wide gives (500, 110). The point is converted to stored
        // coordinates before it goes into the drop target.
        at = screenFrames::toStored(QPointF(frame.x() + frame.width() / 2.0, frame.y() + 60));
    } else {
        at = screenFrames::toStored(QPointF(QCursor::pos()));
    }
    drop(ToolDragPayload::ofTab(tab), group, ToolDropTarget::newWindow(at.x(), at.y()), group);
}

void ToolboxController::moveToMainWindow(const ToolTab &tab, const QString &group)
{
    const ToolboxLayout layout = m_toolboxStore.state(group).layout();
    const auto box = layout.activeRef();
    if (!box)
        return;
    // The tab count as index puts the tab behind the last one in the active box.
    drop(ToolDragPayload::ofTab(tab), group, ToolDropTarget::strip(*box, layout.tabCount(*box)), group);
}

void ToolboxController::backToMain(const ToolWindowRef &ref)
{
    m_toolboxStore.closeWindow(ref.id, ref.group);
    // The selection moves only when another group is selected, so a chosen session within this
    // group stays chosen.
    if (m_selection.selectedGroup() != ref.group) {
        if (MacLink *link = m_links.shownLink()) {
            for (const SessionGroup &g : SessionGroup::groups(link->sessions()))
                if (g.id == ref.group) {
                    m_selection.setSelection(g.members.empty() ? std::nullopt : std::optional(g.members.front().id));
                    break;
                }
        }
    }
    m_bringForward(m_mainWindow());
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::toolWindowBecameKey(const ToolWindowRef &ref)
{
    setKeyToolWindow(ref);
    m_presentation.setBrowserFocused(true);
    const ToolboxLayout layout = m_toolboxStore.state(ref.group).layout();
    const auto box = layout.activeRef(ref.id);
    // The box is its window's active one already; activating it only records the window as
    // used last, so when it is that already, nothing is written (a start that reopens it
    // writes nothing).
    if (box && layout.lastWindowId() != ref.id)
        m_toolboxStore.activate(*box, ref.group);
}

void ToolboxController::toolWindowResignedKey(const ToolWindowRef &ref)
{
    // Another window may have become key already; a late resign from the old one must not clear
    // the new one's state.
    if (keyToolWindow() != ref)
        return;
    setKeyToolWindow(std::nullopt);
    m_presentation.setBrowserFocused(false);
}

void ToolboxController::toolWindowWillClose(const ToolWindowRef &ref)
{
    toolWindows.erase(ref.id);
    if (keyToolWindow() == ref)
        setKeyToolWindow(std::nullopt);
    // At termination the tabs stay in the layout, so the store still lists this window and what it
    // held.
    if (isTerminating())
        return;
    const ToolboxLayout layout = m_toolboxStore.state(ref.group).layout();
    // The tabs are gathered before any is closed, because each closeTab changes the stored layout.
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

void ToolboxController::watchTermination()
{
    static bool installed = false;
    // Without an application object the call leaves the flag unset, so a later call can still
    // connect. Once connected, further calls do nothing, which keeps the handler single.
    if (installed || !qApp)
        return;
    installed = true;
    // A logout asks to commit first, and closes the windows after.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) { markTerminating(); });
}

void ToolboxController::markTerminating()
{
    terminating() = true;
}

bool ToolboxController::isTerminating()
{
    return terminating();
}

} // namespace quorvel
