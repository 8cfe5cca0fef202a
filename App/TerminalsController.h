#pragma once

// The application side of toolbox terminals: opening, naming, splitting and closing the shell
// sessions behind terminal tabs, the pane each tab last focused, the registry of live terminal
// views, and the reconcile with the sessions the computers report, run as they change. It reads
// the selection, the toolboxes' store and the toolbox; it asks the links for the computers and
// keeps their set of terminal sessions.

#include "App/ToolActions.h"
#include "App/Links.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace quorvel {

class ToolboxStore;
class CommandFailures;
class LinksWatch;
class MacLink;
class Presentation;
class Selection;
class ToolboxController;
class ToolboxTerminalViews;

class TerminalsController final : public QObject {
    Q_OBJECT

public:
    TerminalsController(Links &links, Selection &selection, Presentation &presentation, CommandFailures &failures,
                        ToolboxStore &browsers, ToolboxController &toolbox, QObject *parent);

    // The live terminal views, by group and session, and the one with the keyboard.
    ToolboxTerminalViews *toolboxTerminals() const { return m_toolboxTerminals; }
    // The pane each terminal tab last focused, by tab id.
    std::map<QString, QString> terminalFocus;

    // What the toolbox does with the terminal kind: show the group's terminal, add one, and
    // end a closing tab's shell sessions.
    ToolKindActions toolActions();

    bool canOpenTerminal(const QString &group) const;
    // The target group's first terminal tab, brought forward; a new one when it has none.
    void showTerminal();
    // A new shell session beside the group's selected (else first) live session, and its tab:
    // into the main box, or last into the given box.
    void newTerminal(const QString &group, const std::optional<BoxRef> &box = std::nullopt);
    // A shell session the computer did not make for a terminal: its link's last error, shown.
    void terminalRefused(MacLink *link, const QString &title, const QString &sentence);
    // A new pane below `beside` (else the last pane); refused with a beep when too low.
    void splitTerminal(const ToolTab &tab, const QString &group, const std::optional<QString> &beside);
    // Splits the pane that has the keyboard; false when none does.
    bool splitFocusedTerminal();
    void splitFrontTerminal();
    // Closes the focused pane of a tab of two panes or more; false otherwise.
    bool closeFocusedTerminalPane();
    void killTerminalSessions(const ToolTab &tab, const QString &group);
    // Closes the tab: the sessions it ends are nobody's failure to read.
    void closeTabQuietly(const ToolTab &tab, const QString &group);
    // The tab's panes, top to bottom: its id, then its splits.
    QStringList terminalSessions(const ToolTab &tab, const QString &group) const;
    std::optional<ToolTab> terminalTab(const QString &sessionId, const QString &group) const;
    std::set<QString> terminalSessionIds() const;
    // One pass: panes whose sessions ended leave their tabs, tabs without panes close.
    void reconcileTerminals();
    // Runs reconcileTerminals soon and whenever a computer's sessions or the toolboxes change,
    // until started again.
    void startTerminalWatch();
    // The shell session's name for a folder: its last piece and "-terminal", made unique.
    static QString terminalName(const QString &cwd, const QSet<QString> &taken);
    // The room a new pane needs, in pixels.
    static constexpr double kMinPaneHeight = 96;

signals:
    // A split refused for want of room: the desktop sounds its bell.
    void splitRefused();

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    CommandFailures &m_failures;
    ToolboxStore &m_toolboxStore;
    ToolboxController &m_toolbox;
    ToolboxTerminalViews *m_toolboxTerminals = nullptr;
    LinksWatch *m_watch = nullptr;
    // The shells of closed panes and tabs: left out of the session lists while they end, until
    // no computer lists them.
    mutable std::set<QString> m_ending;
};

} // namespace quorvel
