#pragma once

// What the sidebar's widgets read from the application and ask of it. The application state
// lives above the feature views, so it hands the sidebar this interface (AppSidebarContext
// implements it over AppState). changed() fires after any value read here changed; the views
// coalesce it into one update per event-loop turn.

#include "Features/CommandCenter/Model/CommandCenterController.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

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

signals:
    void changed();
};

} // namespace quorvel
