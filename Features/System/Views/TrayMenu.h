#pragma once

// The tray icon and its menu, the desktop's stand-in for a dock menu: rebuilt each time it
// opens from the sessions of every computer, then the fixed items. Headers are sections; a
// session's row reads its title, two spaces, its detail.

#include "Features/System/Model/DockMenuModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quorvel {

class TrayMenu : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<bool()> isReady;
        std::function<std::vector<DockComputer>()> computers;
        std::function<void(const QString &sessionId)> openSession;
        std::function<void()> newSession, openCommandCenter, pairPhone;
    };

    explicit TrayMenu(Actions actions, QObject *parent = nullptr);
    ~TrayMenu() override;

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }
    void rebuild();

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon;
};

} // namespace quorvel
