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

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QWidget;

namespace quorvel {

// What the shelf's menu asks as it is built: whether the panel is open now (its first entry
// then closes it) and the shortcut shown beside that entry.
class ShelfMenuHost {
public:
    virtual bool shelfPanelIsOpen() const = 0;
    virtual std::optional<QKeySequence> shelfToggleShortcut() const = 0;

protected:
    ~ShelfMenuHost() = default;
};

// The entries of the shelf's menu.
enum class ShelfMenuVerb { toggle, hide, turnOff, move, settings };

// The shelf's menu, shared by the strip and the menu-bar item: open or close, hide, turn off,
// move (`moveText`: to the tray or back to the edge; greyed unless `canMove`) and the settings.
// Without a host the panel reads as closed and no shortcut is shown. Each entry's data is its
// verb (`shelfMenuVerb`), so the view showing it tells the verb on `QMenu::triggered`. Deletes
// itself on close.
QMenu *makeShelfMenu(const ShelfMenuHost *host, const QString &moveText, bool canMove = true);
ShelfMenuVerb shelfMenuVerb(const QAction *entry);

// Whether this desktop has a tray to hold the dots: the one rule for where they sit, for the
// strip's "Move to Tray" and for the settings page's "Tray". Without one the strip stands in.
bool desktopHasTray();

class ShelfMenuBarItem : public QObject {
    Q_OBJECT
public:
    // None stands for an idle session.
    using Dot = std::optional<DockCounts::Kind>;
    static constexpr int kMaxDots = 5;

    // The host outlives the item.
    explicit ShelfMenuBarItem(const ShelfMenuHost *host, QObject *parent = nullptr);
    ~ShelfMenuBarItem() override;

    // Installs the icon on the first call; brings its image and tooltip up to date on every call.
    void update(const std::vector<Dot> &dots, const QString &summary);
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

signals:
    // A plain click (toggle) or an entry of the menu.
    void verbChosen(ShelfMenuVerb verb);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    const ShelfMenuHost *m_host;
    QPointer<QMenu> m_menu;
    // The tray's windows of this application before ours was made: ours is the one added since.
    QList<QPointer<QWidget>> m_otherIcons;
};

} // namespace quorvel
