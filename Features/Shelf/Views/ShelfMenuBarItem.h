#pragma once

// The shelf in the menu bar: a tray icon of its own whose image is the dots of the sessions,
// with the one-line summary as its tooltip; a plain click toggles the shelf panel, a right click
// or Ctrl-click shows the shelf's menu. The icon exists only between an update and `remove()`.

#include "Features/System/Model/DockCounts.h"

#include <QImage>
#include <QList>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPainter;
class QWidget;

namespace quorvel {

// What the shelf's menu does; the controller supplies every entry.
struct ShelfMenuBarActions {
    std::function<bool()> isOpen;
    std::optional<QKeySequence> shortcut; // shown beside the first entry
    std::function<void()> hide;
    std::function<void()> turnOff;
    std::function<void()> moveHome;
    std::function<void()> openSettings;
};

// The shelf's menu, shared by the strip and the menu-bar item: open or close, hide, turn off,
// move (`moveText`: to the tray or back to the edge; greyed unless `canMove`) and the settings.
// Deletes itself on close.
QMenu *makeShelfMenu(const ShelfMenuBarActions &actions, std::function<void()> toggle, const QString &moveText, bool canMove = true);

class ShelfMenuBarItem : public QObject {
    Q_OBJECT
public:
    // None stands for an idle session.
    using Dot = std::optional<DockCounts::Kind>;
    static constexpr int kMaxDots = 5;

    explicit ShelfMenuBarItem(QObject *parent = nullptr);
    ~ShelfMenuBarItem() override;

    // Installs the icon on the first call; brings its image, tooltip and actions up to date on every call.
    void update(const std::vector<Dot> &dots, const QString &summary, ShelfMenuBarActions menu,
                std::function<void()> toggle);
    void remove();
    bool isInstalled() const { return m_icon != nullptr; }
    QSystemTrayIcon *trayIcon() const { return m_icon.get(); }
    // The window Qt draws the icon in and the tray embeds; none without an icon.
    QWidget *embeddedWidget() const;

    // Where the panel opens, y-up: the icon's geometry, or the pointer (an empty rectangle)
    // when the tray tells none.
    QRectF anchor() const;
    // The menu, built anew so its first entry matches the panel's state now.
    void showMenu();
    QMenu *shownMenu() const;

    // The icon's picture: the dots in a row (compact groups past `kMaxDots`), or one grey dot
    // when there are none; `scale` is device pixels per point.
    static QImage picture(const std::vector<Dot> &dots, qreal scale = 1);
    // One 10-point dot of a kind, its left edge at `x`, centred on `midY`.
    static void drawDot(QPainter &p, const Dot &dot, qreal x, qreal midY);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void()> m_toggle = [] {};
    ShelfMenuBarActions m_actions;
    QPointer<QMenu> m_menu;
    // The tray's windows of this application before ours was made: ours is the one added since.
    QList<QPointer<QWidget>> m_otherIcons;
};

} // namespace quorvel
