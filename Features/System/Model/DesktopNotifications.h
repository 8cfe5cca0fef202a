#pragma once

// The client of the desktop's notification server (org.freedesktop.Notifications on the
// session bus). It keeps each notice's identifier mapped to the server's id, so that a newer
// notice of the same identifier replaces the older one, routes a click back by identifier,
// and forgets the identifier once the server closes the notice.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // `body` is plain text; it is escaped when the server reads markup in bodies.
    void show(const QString &identifier, const QString &title, const QString &body);
    // The server's id for a notice still shown, or none.
    std::optional<uint> serverId(const QString &identifier) const;

signals:
    // The person clicked the notice (its default action).
    void activated(const QString &identifier);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    bool bodyMarkup();

    QDBusConnection m_bus;
    QHash<QString, uint> m_ids;
    std::optional<bool> m_bodyMarkup;
};

} // namespace quorvel
