#pragma once

// The application side of the git changes tabs: the session a changes tab shows, whether the
// person can see a session's changes, the header's toggle, and the sweep that closes the tabs
// of sessions that ended. It reads the links, the selection, the toolboxes' store and the
// toolbox controller.

#include "App/ToolActions.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/Session.h"

#include <QObject>

#include <optional>

namespace quorvel {

class ToolboxStore;
class Links;
class LinksWatch;
class Selection;
class ToolboxController;

class ChangesController final : public QObject {
    Q_OBJECT

public:
    ChangesController(Links &links, Selection &selection, ToolboxStore &browsers, ToolboxController &toolbox, QObject *parent);

    // What the toolbox does with the changes kind: show the selected session's changes in the group.
    ToolKindActions toolActions();

    // The session behind a changes tab; none for any other tab.
    std::optional<Session> changesSession(const ToolTab &tab) const;
    // The session's changes tab is in front of its box where the person can see it.
    bool showsChanges(const Session &session) const;
    // Selects the session, then closes its changes tab when shown, else brings it forward.
    void toggleChanges(const Session &session);
    // Closes changes tabs whose session ended or vanished while its group is still listed.
    void closeEndedChangesTabs();
    // Runs closeEndedChangesTabs soon and whenever a computer's sessions or the toolboxes
    // change, until the state goes.
    void startChangesSweep();

private:
    Links &m_links;
    Selection &m_selection;
    ToolboxStore &m_toolboxStore;
    ToolboxController &m_toolbox;
    LinksWatch *m_sweep = nullptr;
};

} // namespace quorvel
