#pragma once

// The tray icon and its menu, the desktop's stand-in for a dock menu: rebuilt each time it
// opens from the sessions of every computer, then the fixed items. Headers are sections; a
// session's row reads its title, two spaces, its detail, beside the dot of its kind. The
// "Session Shelf" submenu holds the shelf's verbs for the shelf's state as the menu opens.

#include "Features/Shelf/Model/ShelfMenuVerbs.h"
#include "Features/System/Model/DockMenuModel.h"
#include "Protocol/Required.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace quorvel {

class TrayMenu : public QObject {
    Q_OBJECT

public:
    // What the menu reads and does; every hook is required (an empty fixed item's hook leaves
    // that item disabled).
    struct Actions {
        Required<bool()> isReady;
        Required<std::vector<DockComputer>()> computers;
        Required<void(const QString &sessionId)> openSession;
        Required<void()> newSession, openCommandCenter, pairPhone;
        // The shelf's entries now, and what choosing one does.
        Required<std::vector<ShelfMenuVerbs::Item>()> shelfVerbs;
        Required<void(ShelfMenuVerbs::Does)> runShelfVerb;
    };

    explicit TrayMenu(Actions actions, QObject *parent = nullptr);
    ~TrayMenu() override;

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }
    void rebuild();

    // The 8-point dot of a session row's kind (none: idle); `scale` is device pixels per point.
    static QIcon dot(const std::optional<DockCounts::Kind> &kind, qreal scale = 1);

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon;
};

} // namespace quorvel
