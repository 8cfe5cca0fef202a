#pragma once

// The adapters the views meet the application through, one of each over one state. The
// application object makes them once, right after the state, and hands each to the windows and
// views that need it; a test that builds a view over a state alone makes them the same way.
// Each adapter is the state's child and lasts as long as the state: the tool windows, which the
// state itself takes away, read theirs to the end.
// Of the application it uses nothing itself: it hands it to the views it makes.

namespace quorvel {

class Application;
class BrowserContext;
class ChangesHost;
class ComputersContext;
class LauncherHost;
class PlanHost;
class TerminalHost;
class ToolboxContext;
namespace views {
class CommentsContext;
class ComposerHost;
} // namespace views

// Each is the feature's own interface, implemented in App/ over the state (AppToolboxContext,
// AppComposerHost, ...).
struct AppHosts {
    // In the order they need one another: the toolbox's makes every tool kind's pane.
    explicit AppHosts(Application *app);
    AppHosts(const AppHosts &) = delete;
    AppHosts &operator=(const AppHosts &) = delete;

    views::CommentsContext *const comments;
    BrowserContext *const browser;
    TerminalHost *const terminal;
    ChangesHost *const changes;
    PlanHost *const plan;
    views::ComposerHost *const composer;
    LauncherHost *const launcher;
    // The computer sheets' one context: a pairing still running when its sheet closes adds the
    // computer through it all the same, since the other computer has already issued this one
    // its token.
    ComputersContext *const computerSheets;
    ToolboxContext *const toolbox;
};

} // namespace quorvel
