#include "Features/System/Views/TrayMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvel {

TrayMenu::TrayMenu(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setIcon(QGuiApplication::windowIcon());
    m_icon->setToolTip(QStringLiteral("Quorvel"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    rebuild();
    m_icon->show();
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::rebuild()
{
    m_menu->clear();
    const bool ready = m_actions.isReady && m_actions.isReady();
    auto sessionItem = [this](QMenu *into, const DockMenuModel::Row &row) {
        QAction *a = into->addAction(row.text());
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
        a->setEnabled(ready && bool(run));
        if (run)
            connect(a, &QAction::triggered, this, run);
    };
    fixed(QStringLiteral("New Session\u2026"), m_actions.newSession);
    fixed(QStringLiteral("Open Command Center"), m_actions.openCommandCenter);
    // The shelf's verbs come with the shelf; until then its submenu is empty and off.
    m_menu->addMenu(QStringLiteral("Session Shelf"))->setEnabled(false);
    fixed(QStringLiteral("Pair a Phone or Computer\u2026"), m_actions.pairPhone);
}

} // namespace quorvel
