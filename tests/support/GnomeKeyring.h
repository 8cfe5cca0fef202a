#pragma once

// gnome-keyring's Secret Service as a child of the test, on the test's private session bus,
// keeping its keyrings under the test's own data folder: unlocked with a password on standard
// input (which makes the "login" collection the default one when there is none), or started
// without one (a fresh folder then has no default collection at all). Stopped by its process id.

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

class GnomeKeyring {
public:
    bool start(bool unlock)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList args {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        if (unlock)
            args.prepend(QStringLiteral("--unlock"));
        m_process->start(QStringLiteral("gnome-keyring-daemon"), args);
        if (!m_process->waitForStarted(5000))
            return false;
        if (unlock)
            m_process->write("test-password");
        m_process->closeWriteChannel();
        // Ready once it owns its name on the bus.
        for (int i = 0; i < 100; ++i) {
            if (busSend({QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                         QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")})
                    .contains("true"))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Locks the login collection, as the desktop does after a while or on the person's word.
    bool lock() const
    {
        return busSend({QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                        QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                        QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")})
            .contains("/org/freedesktop/secrets/collection/login");
    }
    // The login collection's Locked property as the keyring reports it.
    bool isLocked() const
    {
        return busSend({QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/collection/login"),
                        QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.freedesktop.Secret.Collection"),
                        QStringLiteral("string:Locked")})
            .contains("boolean true");
    }
    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    ~GnomeKeyring() { stop(); }

private:
    static QByteArray busSend(const QStringList &args)
    {
        QProcess probe;
        probe.start(QStringLiteral("dbus-send"), QStringList {QStringLiteral("--session"), QStringLiteral("--print-reply")} + args);
        probe.waitForFinished(5000);
        return probe.readAllStandardOutput();
    }

    std::unique_ptr<QProcess> m_process;
};

} // namespace quorvel::test
