#pragma once

// A private D-Bus session bus for one test: the test's own services on it, nothing of the desktop's.
// Started without forking so the daemon is our child and dies with a test that crashes.

#include <QString>

#include <memory>

class QProcess;

namespace quorvel::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    // Also sets DBUS_SESSION_BUS_ADDRESS for this process: call before the first QDBusConnection.
    // Without `activates`, the bus starts no service on demand: only the test's own answer.
    bool start(const QString &folder, bool activates = true);
    void stop();

    QString address() const { return m_address; }
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_address;
};

} // namespace quorvel::test
