#pragma once

// Keeps the computer from idle sleep while a Talk conversation is live: logind's idle
// inhibitor, the one the keep-awake switch also takes, with its own reason. The display may
// still sleep, so the screen saver is not inhibited.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace quorvel {

class VoiceAwake {
public:
    static inline const QString kReason = QStringLiteral("A Talk conversation is live");

    explicit VoiceAwake(QDBusConnection system = QDBusConnection::systemBus()) : m_system(std::move(system)) {}
    ~VoiceAwake() { end(); }
    VoiceAwake(const VoiceAwake &) = delete;
    VoiceAwake &operator=(const VoiceAwake &) = delete;

    // Holds one inhibitor at most: a second begin keeps the first.
    void begin();
    void end();
    bool isHeld() const { return m_activity.isValid(); }

private:
    QDBusConnection m_system;
    QDBusUnixFileDescriptor m_activity;
};

} // namespace quorvel
