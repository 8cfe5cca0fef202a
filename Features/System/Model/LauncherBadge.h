#pragma once

// The count on the launcher's icon (docks that follow com.canonical.Unity.LauncherEntry):
// the needs-you total, shown and urgent while at least one session needs the person. A state
// equal to the last one sent sends nothing.

#include "Features/System/Model/DockCounts.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace quorvel {

class LauncherBadge : public QObject {
    Q_OBJECT

public:
    explicit LauncherBadge(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void update(const DockCounts &counts);

private:
    QDBusConnection m_bus;
    std::optional<qint64> m_sent; // the count last shown; 0 once cleared
};

} // namespace quorvel
