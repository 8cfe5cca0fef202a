#pragma once

// The application side of the toolbox's commands: what the Toolbox menu, the Close command,
// the top row, the palette and the sidebar ask of it (showing and hiding it, bringing a tool
// forward, cycling and moving tabs, the front page's browser commands) and the one way tool
// windows open. Owned by AppState, which it reads for the links, the layouts and the pages.
//
// Nothing is enabled before a toolbox view exists to show what a command does: the main
// window's toolbox column makes the controller ready once, and the first appearance of the
// main window lets tool windows open.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QObject>

#include <optional>

namespace quorvel {

class AppState;

class ToolboxController final : public QObject {
    Q_OBJECT

public:
    explicit ToolboxController(AppState &app);

    // Whether a toolbox view is there to show what the commands do.
    bool ready() const { return m_ready; }
    void setReady() { m_ready = true; }
    // Whether tool windows open now; false until the main window first shows.
    bool canOpenToolWindows() const { return m_toolWindowsOpen; }
    void allowToolWindows() { m_toolWindowsOpen = true; }
    // Opens the tool window of the ref, or brings it forward; nothing before tool windows open.
    void openToolWindow(const ToolWindowRef &ref);

    // ---- showing tools ------------------------------------------------------------------------
    // Opens or hides the selected group's main toolbox, with a browser tab when it is empty;
    // hiding it gives up full screen, the toolbox's focus and the group's design mode.
    void toggleToolbox();
    // Brings the tool of the focused group to the front (making a browser or canvas tab when
    // there is none) and gives the toolbox the keyboard; a browser's address bar takes it.
    void showTool(Tool tool);
    // Closes the front tab when it is of this tool, else shows the tool.
    void toggleTool(Tool tool);
    // A canvas to design on, brought forward: the group's canvas while its folder has no
    // boards yet, else a new one; none when no canvas could be made.
    std::optional<ToolTab> showBlankCanvas(const QString &group);
    void cycleFrontTab(int step);
    void moveFrontTab(int offset);
    // The menu's own words for the steps above.
    void toggleBrowser() { toggleTool(Tool::browser); }
    void toggleCanvas() { toggleTool(Tool::canvas); }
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
    void toggleFullScreen();

    // ---- what the menus read and run -------------------------------------------------------
    // With the keyboard in a pane of a split terminal only that pane closes, else the front tab.
    void closeFrontTab();
    // Splits the focused toolbox terminal; false when no toolbox terminal has the keyboard.
    bool splitFocusedTerminal();
    void splitFrontTerminal();
    void newTerminal();
    // Whether the focused group's computer can give it a terminal.
    bool canNewTerminal() const;
    // The group's first terminal tab brought forward, or a new one.
    void showTerminal();
    void newBrowserTab();
    // Whether Merge All Toolbox Windows has windows to merge in the selected group.
    bool hasToolWindows() const;
    // Forgets the front canvas's stored zoom.
    void fitCanvas();
    void toggleDesign();
    // Whether the front tab's page is drawn dark now (what Light / Dark Pages flips).
    bool isFrontPageDark() const;
    // Flips what the front page shows; never back to the application's own appearance.
    void togglePageScheme();
    // Whether the front tab's page has an address (Reload, Inspect, the web inspector).
    bool canReloadPage() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void reloadPage();
    void back();
    void forward();
    void showWebInspector();

private:
    AppState &m_app;
    bool m_ready = false;
    bool m_toolWindowsOpen = false;
};

} // namespace quorvel
