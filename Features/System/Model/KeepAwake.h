#pragma once

// Keeps the computer and its displays from sleeping for idle time while on. Two inhibitors
// are taken: the session's screen saver (org.freedesktop.ScreenSaver, a cookie) and logind's
// idle inhibitor on the system bus (a file descriptor held open). The switch reads on only
// while at least one is held; the stored setting brings it back at the next launch.

#include "Features/System/Model/Setting.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <optional>

namespace quorvel {

class SettingsStore;

// logind's idle inhibitor ("idle", "block") for `reason`: held while the descriptor stays open;
// invalid when logind does not answer.
QDBusUnixFileDescriptor takeIdleInhibitor(const QDBusConnection &system, const QString &reason);

namespace settings {
// Whether the computer is kept from sleeping while the application runs.
inline const Setting<bool> keepAwake {"quorvel.mac.keepAwake", false};
} // namespace settings

class KeepAwake : public QObject {
    Q_OBJECT

public:
    // Takes the inhibitors at once when the stored setting is on.
    explicit KeepAwake(SettingsStore *settings, QDBusConnection session = QDBusConnection::sessionBus(),
                       QDBusConnection system = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~KeepAwake() override;

    // The one the application made at launch, if any.
    static KeepAwake *instance();
    static void setInstance(KeepAwake *keepAwake);

    bool isOn() const { return m_isOn; }
    void toggle();

    std::optional<uint> screenSaverCookie() const { return m_cookie; }
    bool holdsIdleInhibitor() const { return m_idle.isValid(); }

    // "Keep Computer Awake" or "Let Computer Sleep".
    QString title() const;
    QString helpText() const;

signals:
    void isOnChanged();

private:
    void take();
    void release();

    SettingsStore *m_settings;
    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_isOn = false;
    std::optional<uint> m_cookie;
    QDBusUnixFileDescriptor m_idle;
};

} // namespace quorvel
