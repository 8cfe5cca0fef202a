#pragma once

// The menu bar, built from the application state: every item's title, check mark and enabled
// state are read from the state each time the menus are rebuilt, and every key comes from the
// person's keymap by action id. The Close command and the key that runs it live here too.
// Of the application it uses: `browser()`, `browsers()`, `commandCenter()`, `computers()`,
// `groupOrders()`, `keymap()`, `links()`, `livePages()`, `presentation()`, `runtime()`,
// `selection()`, `shelfApp()`, `shelfSettings()`, `talkTitle()`, `terminals()`, `toggleTalk()`,
// `toolbox()`.

#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/Session.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quorvel {

class AppCommands;
class Application;
class BrowserController;
class ToolboxStore;
class CommandCenterController;
class ComputersController;
class KeymapSettings;
class Links;
class LivePages;
class Presentation;
class AppWindows;
class Runtime;
class Selection;
class ShelfCoordinator;
class ShelfSettings;
class TerminalsController;
class ToolboxController;
class Watcher;

// What Close acts on.
struct CloseTarget {
    enum class Kind { tool, session, gallery, conversation, window };
    Kind kind = Kind::window;
    Tool tool = Tool::browser;   // kind tool
    std::optional<Session> session; // kind session

    static CloseTarget ofTool(Tool t) { return {Kind::tool, t, std::nullopt}; }
    static CloseTarget ofSession(Session s) { return {Kind::session, Tool::browser, std::move(s)}; }
    static CloseTarget gallery() { return {Kind::gallery, Tool::browser, std::nullopt}; }
    static CloseTarget conversation() { return {Kind::conversation, Tool::browser, std::nullopt}; }
    static CloseTarget window() { return {Kind::window, Tool::browser, std::nullopt}; }
};

namespace CloseCommand {
// Whether keyboard focus lies in the toolbox's web page: the browser flag, or a focused
// widget that is or lies inside a web view.
bool isWebPageFocused(const Application &app);
CloseTarget target(const Application &app);
QString title(const CloseTarget &target);
// The tool as the Close item names it.
QString toolTitle(Tool tool);
// The window that Close Window closes: the active window unless it is the main one, which
// stays open; nothing when there is none.
QWidget *closableWindow();
// Whether performing Close on the target would close something.
bool canPerform(const Application &app, const CloseTarget &target);
void perform(Application &app);
} // namespace CloseCommand

// The application-wide close key: before any view sees a key press in the main window or a
// tool window without a sheet, a press that matches the "close" binding runs Close.
class CloseKeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit CloseKeyMonitor(Application *app, QObject *parent = nullptr);
    // Whether a press with these keys, in this window, is the close key there.
    bool matches(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text, QWidget *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Handed to Close, which acts on the whole application.
    Application *m_app;
    KeymapSettings *m_keymap;
};

// A terminal with the keyboard keeps Ctrl with a key and without Shift for its shell, and every
// key without Ctrl or Super; there a menu item whose key it keeps is reached by the item's
// terminal key (`terminalKeys`: Ctrl+Shift+W for Close, Ctrl+Alt+Shift+L for Open Location,
// whose Ctrl+Shift+L is Published Links); an item whose key is no keymap action's (Quit) is
// reached with Shift added. A combo bound as it is (New Group's Ctrl+Shift+N) has taken its
// press before this sees it.
class TerminalKeyRoute : public QObject {
    Q_OBJECT
public:
    TerminalKeyRoute(AppCommands *commands, KeymapSettings *keymap);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppCommands *m_commands;
    KeymapSettings *m_keymap;
};

// The step of Next and Previous Session over the shown computer's sessions in sidebar order.
std::vector<QString> sessionsInSidebarOrder(const Application &app);
bool hasNextRecentSession(const Application &app);
void nextRecentSession(Application &app);

class AppCommands : public QObject {
    Q_OBJECT
public:
    AppCommands(AppWindows *application, QMenuBar *bar, QObject *parent = nullptr);
    ~AppCommands() override;

    // Builds every menu again from the current state.
    void rebuild();

    QMenu *applicationMenu() const { return m_appMenu; }
    QMenu *fileMenu() const { return m_file; }
    QMenu *viewMenu() const { return m_view; }
    QMenu *helpMenu() const { return m_help; }
    QMenu *toolboxMenu() const { return m_toolbox; }
    // The item with this title, searched through every menu and submenu.
    QAction *action(const QString &title) const;
    // The shown item whose key is this one, searched the same way.
    QAction *actionWithShortcut(const QKeySequence &keys) const;
    QMenuBar *menuBar() const { return m_bar; }

    static constexpr const char *guideAddress = "https://quorvel.dev/guide";

private:
    QAction *addItem(QMenu *menu, const QString &title, const QString &actionId, bool enabled,
                     std::function<void()> run);
    // The first item in every menu and submenu that is wanted.
    QAction *findAction(const std::function<bool(const QAction *)> &wanted) const;
    void buildApplication();
    void buildFile();
    void buildView();
    void buildHelp();
    void buildToolbox();

    AppWindows *m_application;
    // For the root's own talk item and for Close and the session steps, which read it whole.
    Application *m_app;
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    LivePages &m_livePages;
    Runtime &m_runtime;
    KeymapSettings *m_keymap;
    ShelfSettings *m_shelfSettings;
    ToolboxStore *m_toolboxStore;
    CommandCenterController *m_commandCenter;
    ComputersController &m_computers;
    ShelfCoordinator &m_shelfApp;
    ToolboxController &m_tools;
    TerminalsController &m_terminals;
    BrowserController &m_browser;
    QMenuBar *m_bar;
    QMenu *m_appMenu;
    QMenu *m_file;
    QMenu *m_view;
    QMenu *m_help;
    QMenu *m_toolbox;
    Watcher *m_watcher;
};

} // namespace quorvel
