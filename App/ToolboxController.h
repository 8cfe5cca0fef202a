#pragma once

// The application side of the toolbox's commands: what the Toolbox menu, the Close command,
// the top row, the palette and the sidebar ask of it (showing and hiding it, bringing a tool
// forward, cycling and moving tabs, the front page's browser commands), the tab operations the
// other controllers share (closing and adding tabs), moving tabs between groups, the tool
// drags, and the tool windows: the one way they open and their bookkeeping.
// Owned by the composition root, which hands it the parts and stores it reads: the links, the
// selection, the layouts, the pages, and the tool kinds' actions (App/ToolActions.h), through
// which it reaches what a kind's own controller does; it holds none of them. The toolbox's
// own observed state (`toolDrag`, `keyToolWindow`, `toolMoveProblem`, `toolboxAddRequest`)
// is kept here, each with its change signal; a write of an equal value notifies nobody.
//
// Nothing is enabled before a toolbox view exists to show what a command does: the main
// window's toolbox column makes the controller ready once, and the first appearance of the
// main window lets tool windows open.

#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolDrag.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace quorvel {

class ToolboxStore;
class GroupOrderStore;
class Links;
class Presentation;
class Selection;
class ToolActions;
class ToolDragGhost;
class ToolDropZones;

class ToolboxController final : public QObject {
    Q_OBJECT

public:
    // `mainWindow` finds the main window and `bringForward` shows, raises and activates a
    // window (restoring it when minimised): the root's own ways with its windows.
    // `actions` is filled once the kinds' controllers are made, before anything runs.
    ToolboxController(Links &links, Selection &selection, Presentation &presentation,
                      GroupOrderStore &groupOrders, ToolboxStore &browsers, ToolDropZones &dropZones,
                      const ToolActions &actions, std::function<QWidget *()> mainWindow,
                      std::function<void(QWidget *)> bringForward, QObject *parent);
    ~ToolboxController() override;

    // ---- observed state -----------------------------------------------------------------------
    // The tool window that has the keyboard; none while the main window has it.
    const std::optional<ToolWindowRef> &keyToolWindow() const { return m_keyToolWindow; }
    void setKeyToolWindow(const std::optional<ToolWindowRef> &value);
    // The tab drag under way, and where it would drop now.
    const std::optional<ToolDrag> &toolDrag() const { return m_toolDrag; }
    void setToolDrag(const std::optional<ToolDrag> &value);
    // Why the last move or drop of a tab did not happen, in the person's words.
    const std::optional<QString> &toolMoveProblem() const { return m_toolMoveProblem; }
    void setToolMoveProblem(const std::optional<QString> &value);
    // A box asked to open its add-tool menu ("Add to Toolbox…").
    const std::optional<ToolboxAddRequest> &toolboxAddRequest() const { return m_toolboxAddRequest; }
    void setToolboxAddRequest(const std::optional<ToolboxAddRequest> &value);

    // ---- what the toolbox shows ----------------------------------------------------------------
    struct FrontToolTab {
        QString group;
        ToolTab tab;
        bool operator==(const FrontToolTab &) const = default;
    };
    // The group the toolbox commands act on: the key tool window's, else the selected one.
    std::optional<QString> focusedGroup() const;
    bool isToolboxShown() const;
    // The selected group's toolbox is open and has a tab in the main window.
    bool isMainToolboxOpen() const;
    bool isToolFocused(const QString &group) const;
    // The front tab of the key tool window, else of the selected group's open main toolbox.
    std::optional<FrontToolTab> frontToolTab() const;
    std::optional<Tool> frontTool() const;
    // The front tab's index plus the offset stays inside its box.
    bool hasNeighbourTab(int offset) const;
    // The shown computer's other groups that still have a member not gone, in sidebar order.
    std::vector<SessionGroup> toolMoveGroups(const QString &from) const;

    // Whether a toolbox view is there to show what the commands do.
    bool ready() const { return m_ready; }
    void setReady() { m_ready = true; }
    // Whether tool windows open now; false until the main window first shows.
    bool canOpenToolWindows() const { return m_toolWindowsOpen; }
    void allowToolWindows() { m_toolWindowsOpen = true; }
    // Asks for the tool window of the ref, opened or brought forward (toolWindowRequested);
    // nothing before tool windows open.
    void openToolWindow(const ToolWindowRef &ref);

    // ---- showing tools ------------------------------------------------------------------------
    // Opens or hides the selected group's main toolbox, with a browser tab when it is empty;
    // hiding it gives up full screen, the toolbox's focus and the group's design mode.
    void toggleToolbox();
    // Brings the tool of the focused group to the front by its kind's `show` (else its first
    // tab in the group, or a new one) and gives the toolbox the keyboard.
    void showTool(Tool tool);
    // Closes the front tab when it is of this tool, else shows the tool.
    void toggleTool(Tool tool);
    // A new tab of the kind in the focused group, by its kind's `newTab` (else the toolbox's
    // own: a tab with a fresh id, in front); none when it could not be made.
    std::optional<ToolTab> newTab(Tool tool, const std::optional<BoxRef> &box = std::nullopt);
    void cycleFrontTab(int step);
    void moveFrontTab(int offset);
    // The menu's own words for the steps above.
    void openLocation() { showTool(Tool::browser); }
    void nextTool() { cycleFrontTab(1); }
    void previousTool() { cycleFrontTab(-1); }
    void moveTabLeft() { moveFrontTab(-1); }
    void moveTabRight() { moveFrontTab(1); }
    // Every tool window's tabs of the selected group back into the main window.
    void mergeToolWindows();
    // "Add to Toolbox…": asks the focused toolbox's active box to open its add-tool menu,
    // opening the selected group's main toolbox first when it is closed.
    void addToToolbox();
    // Asks the toolbox views to switch full screen (fullScreenToggleRequested).
    void toggleFullScreen();

    // ---- what the menus read and run -------------------------------------------------------
    void closeFrontTab();
    void newTerminal() { newTab(Tool::terminal); }
    // The group's first terminal tab brought forward, or a new one (its kind's `show`).
    void showTerminal();
    void newBrowserTab() { newTab(Tool::browser); }
    // Whether Merge All Toolbox Windows has windows to merge in the selected group.
    bool hasToolWindows() const;
    // Forgets the front canvas's stored zoom.
    void fitCanvas();
    void toggleDesign();
    // Whether the front tab's page is drawn dark now (what Light / Dark Pages flips).
    bool isFrontPageDark() const;
    // Flips what the front page shows; never back to the application's own appearance.
    void togglePageScheme();

    // ---- tab operations (App/ToolboxController_Tabs.cpp) ----------------------------------------
    // Every layout change goes through the ToolboxStore, which stores and saves only real changes.
    // Brings the tab forward in the group, selecting a member when none of it is selected.
    void focusTool(const ToolTab &tab, const SessionGroup &group);
    // Takes the tab out of the group's toolbox wherever it lies, its kind's `close` first.
    void closeTab(const ToolTab &tab, const QString &group);
    // After a tab left a group whose main toolbox now has no tabs.
    void mainToolboxEmptied(const QString &group);
    // A browser tab with a fresh id, shown (or put last into the box), its address bar focused.
    ToolTab newBrowser(const QString &group, const std::optional<BoxRef> &box = std::nullopt,
                       const std::optional<QUrl> &address = std::nullopt);
    // Puts the tab last into the box when one is given, else shows it in front.
    void place(const ToolTab &tab, const QString &group, const std::optional<BoxRef> &box);

    // ---- tool windows (App/ToolboxController_Windows.cpp) -------------------------------------
    // The window showing each open tool window, by tool-window id; an entry may outlive it.
    std::map<QString, QPointer<QWidget>> toolWindows;
    // Brings the tool window holding the tab forward, opening it when it is not open.
    void reveal(const ToolTab &tab, const QString &group);
    // "Move to New Window": a new tool window 60 px below the top of the main window, centred.
    void moveToNewWindow(const ToolTab &tab, const QString &group);
    // "Move to Main Window": the end of the main toolbox's active box.
    void moveToMainWindow(const ToolTab &tab, const QString &group);
    // "Back to main window": every tab of the window into the main toolbox; the window closes.
    void backToMain(const ToolWindowRef &ref);
    void toolWindowBecameKey(const ToolWindowRef &ref);
    void toolWindowResignedKey(const ToolWindowRef &ref);
    // Forgets the window and, unless the application is terminating, closes its tabs.
    void toolWindowWillClose(const ToolWindowRef &ref);
    // Marks the application as terminating when the session manager asks it to commit its
    // data; installed once per process. The Quit command marks it itself, before Qt closes
    // any window.
    static void watchTermination();
    static void markTerminating();
    static bool isTerminating();

    // ---- moving tabs between groups (App/ToolboxController_Moves.cpp) --------------------------
    // Why the tab may not leave its group (its kind's move `refusal`); none when it may.
    std::optional<QString> moveRefusal(const ToolTab &tab, const QString &from) const;
    // Moves (or copies) the tab into the other group's toolbox, last in its active main box,
    // what its kind keeps of it following (its kind's move `carry`, as a canvas's folder);
    // false with `toolMoveProblem` set when it may not or could not move.
    bool moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy = false);

    // ---- tool drags (App/ToolboxController_Drag.cpp) ------------------------------------------
    // Starts a drag of a tab (or an address) of `group` held by `from`, unless one is under
    // way: the ghost shows at once at the pointer, and the drag monitors follow it.
    void startToolDrag(const QString &group, const ToolDragPayload &payload, const BoxRef &from, const QString &title,
                       Tool tool);
    // Recomputes the drag's target for a point in Qt's global coordinates (the pointer's
    // position when none) and moves the ghost there. Nothing without a drag.
    void moveToolDrag(const std::optional<QPointF> &point = std::nullopt);
    // Carries out the drag's drop, or reports its refusal in `toolMoveProblem`.
    void endToolDrag();
    // Ends the drag in progress, if any, dropping nothing.
    void cancelToolDrag();
    // Hides and forgets the ghost, clears `toolDrag` and removes the drag monitors.
    void finishToolDrag();
    // Carries out a drop of a payload from group `from` at the target in group `into`; also
    // the way the menus move a tab to a new window or back to the main window.
    void drop(const ToolDragPayload &payload, const QString &from, const ToolDropTarget &target, const QString &into);
    // The ghost of the drag in progress; none between drags.
    ToolDragGhost *dragGhost() const { return m_ghost.get(); }
    // Process-wide filters that hand the pointer's global position to `move` while the
    // left button is held and to `end` when it is let go, and call `cancel` on Escape (which
    // they consume). One list for every state; installing clears it first.
    static void installDragMonitors(std::function<void(QPointF)> move, std::function<void(QPointF)> end,
                                    std::function<void()> cancel);
    static void removeKeyMonitors();
    static size_t keyMonitorCount();

Q_SIGNALS:
    void keyToolWindowChanged();
    void toolDragChanged();
    void toolMoveProblemChanged();
    void toolboxAddRequestChanged();

    // What only the windows can do, asked of whoever shows them; each is answered before the
    // request returns. The tool window of the ref, opened or brought forward (ToolWindow
    // answers once the main window first shows).
    void toolWindowRequested(const ToolWindowRef &ref);
    // Full screen switched for the key tool window, else for the selected group's main
    // toolbox, opening it first (the main window's toolbox column answers).
    void fullScreenToggleRequested();

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    GroupOrderStore &m_groupOrders;
    ToolboxStore &m_toolboxStore;
    ToolDropZones &m_dropZones;
    const ToolActions &m_actions;
    std::function<QWidget *()> m_mainWindow;
    std::function<void(QWidget *)> m_bringForward;
    std::optional<ToolWindowRef> m_keyToolWindow;
    std::optional<ToolDrag> m_toolDrag;
    std::optional<QString> m_toolMoveProblem;
    std::optional<ToolboxAddRequest> m_toolboxAddRequest;
    std::unique_ptr<ToolDragGhost> m_ghost;
    bool m_ready = false;
    bool m_toolWindowsOpen = false;
};

} // namespace quorvel
