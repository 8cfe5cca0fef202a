#include "Features/System/Views/DockIntegration.h"

#include "Features/System/Model/LauncherBadge.h"
#include "Features/System/Views/DockTile.h"
#include "Link/MacLink.h"

#include <QGuiApplication>

namespace quorvel {

DockIntegration::DockIntegration(std::function<std::vector<MacLink *>()> links, std::function<void(Watcher *)> watchLinkList,
                                 QObject *parent)
    : QObject(parent), m_links(std::move(links)), m_watchLinkList(std::move(watchLinkList)),
      m_watcher(new Watcher([this] { refresh(); }, this)), m_badge(new LauncherBadge(QDBusConnection::sessionBus(), this))
{
    // Before the first ring replaces the window icon, so that the shared picture is the plain one.
    DockTile::prepareBaseIcon();
    refresh();
}

std::vector<DockComputer> DockIntegration::computers(const std::vector<MacLink *> &links)
{
    std::vector<DockComputer> out;
    for (MacLink *link : links) {
        DockComputer computer;
        computer.id = link->id();
        computer.name = link->daemon().name.isEmpty() ? QStringLiteral("Computer") : link->daemon().name;
        computer.sessions = link->sessions();
        for (const Session &session : computer.sessions)
            if (link->prompts().prompt(session.id))
                computer.asking.insert(session.id);
        computer.isConnected = link->isConnected();
        out.push_back(std::move(computer));
    }
    return out;
}

void DockIntegration::refresh()
{
    const std::vector<MacLink *> links = m_links ? m_links() : std::vector<MacLink *> {};
    m_watcher->stop();
    if (m_watchLinkList)
        m_watchLinkList(m_watcher);
    for (MacLink *link : links) {
        m_watcher->watch(link, &MacLink::sessionsChanged);
        m_watcher->watch(link, &MacLink::promptsChanged);
        m_watcher->watch(link, &MacLink::connectionStateChanged);
    }

    const DockCounts counts(computers(links));
    m_badge->update(counts);
    if (counts.isZero()) {
        if (m_shown) {
            m_shown.reset();
            QGuiApplication::setWindowIcon(m_base); // the plain icon
            emit iconChanged();
        }
        return;
    }
    if (!m_shown)
        m_base = QGuiApplication::windowIcon(); // taken before the first ring replaces it
    else if (*m_shown == counts)
        return;
    const QImage base = m_base.isNull() ? QImage() : m_base.pixmap(DockTile::kSide, DockTile::kSide).toImage();
    const QImage tile = DockTile::render(counts, base);
    if (tile.isNull())
        return;
    m_shown = counts;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(tile)));
    emit iconChanged();
}

} // namespace quorvel
