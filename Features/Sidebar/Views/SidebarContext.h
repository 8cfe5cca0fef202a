#pragma once

// What the sidebar's widgets read from the application and ask of it. The application state
// lives above the feature views, so it hands the sidebar this interface (AppSidebarContext
// implements it over Application). changed() fires after any value read here changed; the views
// coalesce it into one update per event-loop turn.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolDrag.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QWidget;

namespace quorvel {

class ToolboxStore;
class GroupOrderStore;
class KeymapSettings;
class MacLink;

class SidebarContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- read ----------------------------------------------------------------------------------
    virtual MacLink *shownLink() const = 0;
    virtual MacLink *localLink() const = 0;
    virtual std::optional<QString> selection() const = 0;
    virtual std::optional<QString> previewing() const = 0;
    virtual std::optional<QString> selectedGroup() const = 0;
    // A tool of that group holds the keyboard in the main window.
    virtual bool isToolFocused(const QString &group) const = 0;
    virtual GroupOrderStore *groupOrders() const = 0;
    virtual KeymapSettings *keymap() const = 0;
    virtual std::vector<Session> withoutTerminalSessions(const std::vector<Session> &sessions) const = 0;
    virtual bool showsCommandCenter() const = 0;
    virtual VoicePhase commandCenterPhase() const = 0;
    virtual QString computerName(const QString &computerId) const = 0;
    virtual bool isReady() const = 0;
    virtual bool isSidebarShown() const = 0;
    virtual bool isCommandCenterMuted() const = 0;
    // What the command center has cost today, in dollars (its transcript's day of today).
    virtual double commandCenterCostToday() const = 0;
    // "Planning", "Designing" or "Building" while the session works on such a turn. The
    // definitions of this and the three below answer from the links alone, for a context with
    // no application behind it.
    virtual std::optional<QString> designWord(const Session &session) const = 0;

    // ---- the groups' toolboxes -------------------------------------------------------------------
    virtual ToolboxStore *browsers() const = 0;
    // The tab is the front tool of the group in focus while a tool holds the keyboard.
    virtual bool isToolRowSelected(const QString &group, const ToolTab &tab) const = 0;
    virtual std::optional<QString> livePageTitle(const QString &pageKey) const = 0;
    virtual QString canvasName(const QString &group, const ToolTab &tab) const = 0;
    virtual std::optional<int> canvasBoardCount(const QString &pageKey) const = 0;
    virtual bool isCanvasBusy(const QString &pageKey) const = 0;
    // The tab's canvas folder, once the group's canvas folder is known.
    virtual std::optional<QString> canvasFolder(const QString &group, const ToolTab &tab) const = 0;
    // The share link a canvas or plan tab is published to, and its unread comments.
    virtual std::optional<QUrl> publishedLink(const QString &group, const ToolTab &tab) const = 0;
    virtual int unreadCommentCount(const QString &group, const ToolTab &tab) const = 0;
    // The session of that id on whichever computer lists it.
    virtual std::optional<Session> sessionNamed(const QString &id) const = 0;
    virtual QString planTitle(const ToolTab &tab) const = 0;
    // The plan tab's file as its computer last sent it; none before it arrives.
    virtual std::optional<PlanFile> planFile(const ToolTab &tab) const = 0;
    // Why the tab may not leave its group, if it may not.
    virtual std::optional<QString> moveRefusal(const ToolTab &tab, const QString &from) const = 0;
    virtual bool canOpenToolWindows() const = 0;
    // The tool-tab drag under way while it hovers that group's block.
    virtual std::optional<ToolDrag> toolDragOver(const QString &group) const = 0;
    virtual QString homePath() const;

    // ---- act -----------------------------------------------------------------------------------
    virtual void setSelection(const std::optional<QString> &sessionId) = 0;
    virtual void setCreatingSession(bool creating) = 0;
    virtual void startNewGroup() = 0;
    virtual void setShowsCommandCenter(bool shows) = 0;
    virtual void setPairingPhone(bool pairing) = 0;
    virtual void setAddingComputer(bool adding) = 0;
    virtual void setRestylingComputer(const std::optional<QString> &computerId) = 0;
    virtual void showComputer(const std::optional<QString> &computerId) = 0;
    virtual void setSidebarCollapsed(bool collapse) = 0;
    virtual void toggleSearch() = 0;
    virtual void setCommandCenterSettingsOpen(bool open) = 0;
    virtual void endConversation() = 0;
    // Moves (or copies) a tool tab to another group; false when it did not move.
    virtual bool moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy) = 0;
    virtual void focusTool(const ToolTab &tab, const SessionGroup &group) = 0;
    virtual void closeTab(const ToolTab &tab, const QString &group) = 0;
    virtual void moveToolToNewWindow(const ToolTab &tab, const QString &group) = 0;
    virtual void moveToolToMainWindow(const ToolTab &tab, const QString &group) = 0;
    // A group's block, as the area where a dragged tool tab joins it; held weakly.
    virtual void registerToolDropZone(const QString &group, QWidget *block) = 0;

signals:
    void changed();
};

} // namespace quorvel
