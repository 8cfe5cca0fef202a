/*
 * Draws the dots into an image, hands it to a tray icon, and turns clicks and menu entries into
 * verbs sent through one signal. `update` makes the icon when there is none and refreshes it after
 * that; `remove` drops it, and a later `update` starts afresh. The menu is built anew for each
 * showing and frees itself, so the item holds it only through a guarded pointer. Placement goes
 * through `anchor`, which works in y-up coordinates and is turned back to Qt's before the menu
 * pops up.
 */
#include "Features/Shelf/Views/ShelfMenuBarItem.h"

#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace quorvel {

namespace {

constexpr qreal kDot = 10;
constexpr qreal kSpacing = 7;
constexpr qreal kGroupSpacing = 4;
constexpr qreal kSideRoom = 8; // on each side of the dots
constexpr qreal kHeight = 22;

// Working and background share the blue; `drawDot` tells them apart by filling one and outlining
// the other.
QColor colourOf(const ShelfMenuBarItem::Dot &dot)
{
    if (!dot)
        return ui::Palette::menuBarIcon.current();
    switch (*dot) {
    case DockCounts::Kind::needsYou:
        return ui::Palette::gold.color();
    case DockCounts::Kind::finished:
        return ui::Palette::green.color();
    case DockCounts::Kind::working:
    case DockCounts::Kind::background:
        return ui::Palette::blue.color();
    }
    return ui::Palette::menuBarIcon.current();
}

void drawDot(QPainter &p, const ShelfMenuBarItem::Dot &dot, qreal x, qreal midY)
{
    const QColor colour = colourOf(dot);
    const QRectF r(x, midY - kDot / 2, kDot, kDot);
    if (dot == DockCounts::Kind::background) {
        p.setPen(QPen(colour, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen, so the ring's outer edge keeps the same 10-point width as
        // a filled dot.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(r);
    }
}

// One entry per kind that has any, in the list's own order (needs you, finished, working,
// background, idle).
std::vector<std::pair<ShelfMenuBarItem::Dot, int>> groupsOf(const std::vector<ShelfMenuBarItem::Dot> &dots)
{
    std::vector<std::pair<ShelfMenuBarItem::Dot, int>> groups;
    for (const auto &dot : dots) {
        // Only neighbours are merged, so the list has to arrive sorted by kind; a kind split in
        // two places would give two groups.
        if (!groups.empty() && groups.back().first == dot)
            ++groups.back().second;
        else
            groups.emplace_back(dot, 1);
    }
    return groups;
}

} // namespace

// The qualified name reaches the free function; plain `drawDot` here would find this member and
// call itself without end.
void ShelfMenuBarItem::drawDot(QPainter &p, const Dot &dot, qreal x, qreal midY) { quorvel::drawDot(p, dot, x, midY); }

QMenu *makeShelfMenu(const ShelfMenuHost *host, const QString &moveText, bool canMove)
{
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [menu](const QString &text, ShelfMenuVerb verb) {
        QAction *action = menu->addAction(text);
        // `shelfMenuVerb` casts this number back, so entries are told apart by verb and not by
        // their translated text.
        action->setData(int(verb));
        return action;
    };
    const bool open = host && host->shelfPanelIsOpen();
    QAction *first = add(open ? QObject::tr("Close Shelf") : QObject::tr("Open Shelf"), ShelfMenuVerb::toggle);
    if (const std::optional<QKeySequence> shortcut = host ? host->shelfToggleShortcut() : std::nullopt)
        first->setShortcut(*shortcut);
    menu->addSeparator();
    add(QObject::tr("Hide Until Something Needs You"), ShelfMenuVerb::hide);
    add(QObject::tr("Turn Off Session Shelf"), ShelfMenuVerb::turnOff);
    menu->addSeparator();
    add(moveText, ShelfMenuVerb::move)->setEnabled(canMove);
    add(QObject::tr("Session Shelf Settings…"), ShelfMenuVerb::settings);
    return menu;
}

ShelfMenuVerb shelfMenuVerb(const QAction *entry) { return ShelfMenuVerb(entry->data().toInt()); }

bool desktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

ShelfMenuBarItem::ShelfMenuBarItem(const ShelfMenuHost *host, QObject *parent) : QObject(parent), m_host(host) {}

QMenu *ShelfMenuBarItem::shownMenu() const { return m_menu.data(); }

ShelfMenuBarItem::~ShelfMenuBarItem()
{
    // The menu has no parent to delete it, so one still open is deleted here.
    if (m_menu)
        delete m_menu;
}

QImage ShelfMenuBarItem::picture(const std::vector<Dot> &dots, qreal scale)
{
    const QFont font = ui::Typography::captionStrong.font();
    const QFontMetricsF metrics(font);
    const bool compact = int(dots.size()) > kMaxDots;
    const auto groups = groupsOf(dots);
    qreal content = kDot; // the empty state's one dot
    if (compact) {
        content = 0;
        for (const auto &[dot, count] : groups)
            content += kDot + kGroupSpacing + metrics.horizontalAdvance(QString::number(count));
        // Compact means more than `kMaxDots` dots, so there is at least one group and the
        // subtraction cannot wrap round.
        content += kSpacing * qreal(groups.size() - 1);
    } else if (!dots.empty()) {
        // Three dots give 3 * 10 + 2 * 7 = 44, and with the side room a picture 60 by 22 points,
        // or 120 by 44 pixels at scale 2.
        content = kDot * qreal(dots.size()) + kSpacing * qreal(dots.size() - 1);
    }
    const QSizeF size(content + 2 * kSideRoom, kHeight);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in points, whatever the scale.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal midY = kHeight / 2;
    qreal x = kSideRoom;
    if (dots.empty()) {
        drawDot(p, std::nullopt, x, midY);
    } else if (!compact) {
        for (const auto &dot : dots) {
            drawDot(p, dot, x, midY);
            x += kDot + kSpacing;
        }
    } else {
        p.setFont(font);
        for (const auto &[dot, count] : groups) {
            drawDot(p, dot, x, midY);
            x += kDot + kGroupSpacing;
            const QString number = QString::number(count);
            // Set again for each group, because `drawDot` leaves its own pen behind.
            p.setPen(ui::Palette::inkSecondary.current());
            p.drawText(QRectF(x, 0, metrics.horizontalAdvance(number), kHeight), Qt::AlignVCenter | Qt::AlignLeft, number);
            x += metrics.horizontalAdvance(number) + kSpacing;
        }
    }
    return image;
}

void ShelfMenuBarItem::update(const std::vector<Dot> &dots, const QString &summary)
{
    if (!m_icon) {
        // The list must be taken before the new icon exists, or `embeddedWidget` would take our
        // own window for another's. Its guarded pointers turn null as those windows go, so a later
        // window at the same address is not mistaken for an old one.
        m_otherIcons.clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys"))
                m_otherIcons << w;
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &ShelfMenuBarItem::activated);
    }
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    m_icon->setIcon(QIcon(QPixmap::fromImage(picture(dots, scale))));
    m_icon->setToolTip(ui::plainTip(summary));
    if (!m_icon->isVisible())
        m_icon->show();
}

void ShelfMenuBarItem::remove()
{
    if (m_menu)
        m_menu->close();
    m_icon.reset();
}

// Qt's X11 tray draws the icon in a window of its own that the tray embeds; Qt does not always
// learn where the tray put it, the X server does.
QWidget *ShelfMenuBarItem::embeddedWidget() const
{
    if (!m_icon)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys") && !m_otherIcons.contains(w))
            return w;
    return nullptr;
}

QRectF ShelfMenuBarItem::anchor() const
{
    QRect geometry;
    // Three sources in turn: the window system's geometry of the embedded window, Qt's geometry of
    // the icon, then the pointer as a rectangle without size.
    if (QWidget *w = embeddedWidget(); w && w->isVisible())
        geometry = ShelfWindow::nativeGeometry(w);
    if (!geometry.isValid() || geometry.isEmpty())
        geometry = m_icon ? m_icon->geometry() : QRect();
    if (geometry.isValid() && !geometry.isEmpty())
        return ShelfWindow::fromQt(QRectF(geometry));
    return QRectF(ShelfWindow::pointFromQt(QPointF(QCursor::pos())), QSizeF(0, 0));
}

void ShelfMenuBarItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    // A click soon after another arrives as a double click alone: it is a click all the same.
    const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick;
    // Control is tested before the plain click, so a Ctrl-click does not also toggle the panel;
    // other reasons, such as a middle click, do nothing.
    if (reason == QSystemTrayIcon::Context || (click && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)))
        showMenu();
    else if (click)
        emit verbChosen(ShelfMenuVerb::toggle);
}

void ShelfMenuBarItem::showMenu()
{
    if (!m_icon)
        return;
    if (m_menu)
        m_menu->close();
    // Each entry does nothing once this item is gone.
    auto *menu = makeShelfMenu(m_host, tr("Move to Screen Edge"));
    connect(menu, &QMenu::triggered, this, [this](QAction *entry) { emit verbChosen(shelfMenuVerb(entry)); });
    m_menu = menu;
    // Under the icon when the tray tells where it is, else at the pointer.
    const QRectF under = ShelfWindow::toQt(anchor());
    // An empty anchor means the tray gave no place, so the pointer is used; otherwise the menu
    // opens just below the icon's lower left corner.
    menu->popup(under.isEmpty() ? QCursor::pos() : under.bottomLeft().toPoint() + QPoint(0, 1));
}

} // namespace quorvel
