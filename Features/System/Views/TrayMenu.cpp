/*
 * Fills a system tray icon's context menu from the hooks in Actions. The constructor ties
 * aboutToShow to rebuild, which discards the old entries, reads the hooks afresh and adds session
 * rows, fixed items and the shelf submenu in that order. Choosing an entry calls back into
 * m_actions, so the menu keeps no session state between openings.
 */
#include "Features/System/Views/TrayMenu.h"

#include "UI/Palette.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quorvel {

TrayMenu::TrayMenu(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setIcon(QGuiApplication::windowIcon());
    m_icon->setToolTip(QStringLiteral("Quorvel"));
    // The icon does not take ownership of the menu; m_menu does that, while the icon is a QObject
    // child of this.
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    rebuild();
    m_icon->show();
}

// Defined here, where QMenu is a complete type, as unique_ptr needs to delete it; the header only
// declares it.
TrayMenu::~TrayMenu() = default;

QIcon TrayMenu::dot(const std::optional<DockCounts::Kind> &kind, qreal scale)
{
    constexpr qreal side = 8;
    // At scale 2 this is 16 by 16 pixels, and the device pixel ratio lets the painting below still
    // use 0 to 8.
    QPixmap pixmap(QSize(int(side * scale), int(side * scale)));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, side, side);
    if (kind == DockCounts::Kind::background) {
        p.setPen(QPen(ui::Palette::blue.color(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset leaves room for the pen: an edge at 1 with a 1.5 wide stroke reaches out to
        // 0.25, so the ring is not clipped.
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    } else {
        // An empty kind equals none of the values compared below, so it keeps this colour.
        QColor colour = ui::Palette::inkFaint.current(); // idle
        if (kind == DockCounts::Kind::needsYou)
            colour = ui::Palette::gold.color();
        else if (kind == DockCounts::Kind::finished)
            colour = ui::Palette::green.color();
        else if (kind == DockCounts::Kind::working)
            colour = ui::Palette::blue.color();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(r);
    }
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

void TrayMenu::rebuild()
{
    // Clearing deletes the submenus' entries in the menu, not the submenus themselves.
    for (QMenu *sub : m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    // The deleted actions take their connections along, so handlers do not pile up over rebuilds.
    m_menu->clear();
    const bool ready = m_actions.isReady && m_actions.isReady();
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    auto sessionItem = [this, scale](QMenu *into, const DockMenuModel::Row &row) {
        QAction *a = into->addAction(dot(row.kind, scale), row.text());
        // The id is copied because the handler runs long after the row reference has gone.
        connect(a, &QAction::triggered, this, [this, id = row.sessionId] {
            if (m_actions.openSession)
                m_actions.openSession(id);
        });
    };
    if (ready && m_actions.computers) {
        for (const DockMenuModel::Entry &entry : DockMenuModel::items(m_actions.computers())) {
            switch (entry.kind) {
            case DockMenuModel::Entry::Kind::computer:
            case DockMenuModel::Entry::Kind::heading:
                m_menu->addSection(entry.title);
                break;
            case DockMenuModel::Entry::Kind::session:
                // A session entry must carry a row.
                sessionItem(m_menu.get(), *entry.row);
                break;
            case DockMenuModel::Entry::Kind::more: {
                QMenu *sub = m_menu->addMenu(entry.title);
                for (const DockMenuModel::Row &row : entry.rows)
                    sessionItem(sub, row);
                break;
            }
            case DockMenuModel::Entry::Kind::note:
                m_menu->addAction(entry.title)->setEnabled(false);
                break;
            }
        }
        if (!m_menu->actions().isEmpty())
            m_menu->addSeparator();
    }
    auto fixed = [this, ready](const QString &title, const std::function<void()> &run) {
        QAction *a = m_menu->addAction(title);
        // Before the app is ready the item stays visible but greyed out, even with its hook set.
        a->setEnabled(ready && bool(run));
        if (run)
            connect(a, &QAction::triggered, this, run);
    };
    fixed(QStringLiteral("New Session\u2026"), m_actions.newSession);
    fixed(QStringLiteral("Open Command Center"), m_actions.openCommandCenter);
    // Usable during start-up too: the shelf's verbs need no session.
    QMenu *shelf = m_menu->addMenu(QStringLiteral("Session Shelf"));
    for (const ShelfMenuVerbs::Item &item : m_actions.shelfVerbs()) {
        if (item.isSeparator) {
            shelf->addSeparator();
            continue;
        }
        connect(shelf->addAction(item.title), &QAction::triggered, this,
                [this, does = item.does] { m_actions.runShelfVerb(does); });
    }
    fixed(QStringLiteral("Pair a Phone or Computer\u2026"), m_actions.pairPhone);
}

} // namespace quorvel
