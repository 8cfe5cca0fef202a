/*
 * Broadcasts the needs-you count to the launcher as a D-Bus signal, and remembers the last count
 * sent so that repeats stay silent. Counts of 0, 2, 2, 0 send twice: the 2, then the 0 that hides
 * the badge.
 */
#include "Features/System/Model/LauncherBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace quorvel {

LauncherBadge::LauncherBadge(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void LauncherBadge::update(const DockCounts &counts)
{
    const qint64 count = counts.needsYou;
    // Nothing was shown yet and nothing is to show: the plain icon is already there.
    if (m_sent == count || (!m_sent && count == 0) || !m_bus.isConnected())
        return;
    // Set only past the connection check, so a count that came while the bus was down can still be
    // sent by a later update.
    m_sent = count;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/quorvel/desktop/launcherentry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), count);
    properties.insert(QStringLiteral("count-visible"), count >= 1);
    properties.insert(QStringLiteral("urgent"), count >= 1);
    update << QStringLiteral("application://quorvel-desktop.desktop") << properties;
    m_bus.send(update);
}

} // namespace quorvel
