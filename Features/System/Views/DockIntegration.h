#pragma once

// The dock-badge layer: the icon's ring and the launcher's count show the counts the shelf's
// refresh hands over (all zero while the shelf is off or the start-up is not done). The ring is
// drawn again only when the counts change.

#include "Features/System/Model/DockCounts.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>

#include <optional>

namespace quorvel {

class LauncherBadge;

class DockIntegration : public QObject {
    Q_OBJECT

public:
    explicit DockIntegration(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The counts the ring shows; none while the plain icon shows.
    const std::optional<DockCounts> &shown() const { return m_shown; }

    void show(const DockCounts &counts);

signals:
    // The window icon changed: the ring was drawn anew or the plain icon came back.
    void iconChanged();

private:
    LauncherBadge *m_badge;
    QIcon m_base;
    std::optional<DockCounts> m_shown;
};

} // namespace quorvel
