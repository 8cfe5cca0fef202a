#pragma once

// avahi-daemon for a test, with a private system bus: see PrivateAvahi below.

#include "PrivateNetwork.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quorvel::test {

// A private system bus and an avahi-daemon of the test's own: in a network namespace of its
// own, so that no other avahi-daemon on this computer (another run of this test, in this
// build tree or another) hears its mDNS traffic on the loopback or answers for its services,
// and with a /run of its own, so that the machine-wide pid file is not shared either. Both
// are stopped by their process ids.
class PrivateAvahi {
public:
    ~PrivateAvahi() { stop(); }

    QString start()
    {
        if (::geteuid() != 0)
            return QStringLiteral("avahi-daemon needs root to run with its own configuration");
        for (const char *tool : {"dbus-daemon", "avahi-daemon", "avahi-publish"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"}).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");

        QProcess bus;
        bus.start("dbus-daemon", {"--config-file=/usr/share/dbus-1/system.conf",
                                  "--address=unix:path=" + m_dir.filePath("bus"), "--nopidfile", "--fork", "--print-pid"});
        if (!bus.waitForFinished(10000) || bus.exitCode() != 0)
            return QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(bus.readAllStandardError());
        m_busPid = bus.readAllStandardOutput().trimmed().toInt();
        m_address = "unix:path=" + m_dir.filePath("bus").toUtf8();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address);

        return startDaemon();
    }

    // Starts (or starts again) avahi-daemon on the private bus, in the foreground as a child of
    // this test, and waits until it has taken its host name.
    QString startDaemon()
    {
        QFile conf(m_dir.filePath("avahi.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write avahi.conf");
        conf.write("[server]\nallow-interfaces=lo\nuse-ipv6=no\nenable-dbus=yes\n"
                   "[wide-area]\nenable-wide-area=no\n"
                   "[publish]\npublish-workstation=no\n");
        conf.close();

        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessEnvironment(environment());
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->setChildProcessModifier([] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!enterPrivateNetworkAndRun()) {
                static const char why[] = "no network namespace for avahi-daemon\n";
                [[maybe_unused]] const auto written = ::write(STDERR_FILENO, why, sizeof why - 1);
                ::_exit(97);
            }
        });
        m_daemon->start(avahiDaemon(), {"-f", conf.fileName(), "--no-chroot", "--no-drop-root", "--no-rlimits"});
        if (!m_daemon->waitForStarted(10000))
            return QStringLiteral("avahi-daemon did not start");
        QByteArray output;
        while (!output.contains("Server startup complete") && m_daemon->state() == QProcess::Running
               && m_daemon->waitForReadyRead(10000))
            output += m_daemon->readAll();
        if (!output.contains("Server startup complete")) {
            stopDaemon();
            return QStringLiteral("avahi-daemon did not answer: ") + QString::fromLocal8Bit(output);
        }
        return {};
    }

    // Keeps a service published while the returned process runs.
    QProcess *publish(const QString &instance, quint16 port, const QStringList &txt)
    {
        auto *p = new QProcess;
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start("avahi-publish", QStringList {"-s", instance, "_quorvel._tcp", QString::number(port)} + txt);
        m_publishers.append(p);
        return p;
    }

    void unpublish(QProcess *p)
    {
        p->terminate();
        p->waitForFinished(5000);
    }

    // Between tests: nothing published, and a daemon that has never heard of what was. avahi
    // keeps reporting a withdrawn service for a while, so a daemon that published anything is
    // started afresh.
    QString reset()
    {
        const bool published = !m_publishers.isEmpty();
        unpublishAll();
        if (!published || !m_daemon)
            return {};
        stopDaemon();
        return startDaemon();
    }

    void unpublishAll()
    {
        for (QProcess *p : std::as_const(m_publishers)) {
            if (p->state() != QProcess::NotRunning)
                unpublish(p);
            delete p;
        }
        m_publishers.clear();
    }

    void stopDaemon()
    {
        if (!m_daemon)
            return;
        if (m_daemon->state() != QProcess::NotRunning) {
            m_daemon->terminate();
            if (!m_daemon->waitForFinished(5000)) {
                m_daemon->kill();
                m_daemon->waitForFinished(5000);
            }
        }
        m_daemon.reset();
    }

    void stop()
    {
        unpublishAll();
        stopDaemon();
        if (m_busPid > 0) {
            ::kill(m_busPid, SIGTERM);
            m_busPid = 0;
        }
    }

private:
    static QString avahiDaemon()
    {
        const QString found = QStandardPaths::findExecutable("avahi-daemon", {"/usr/sbin", "/sbin"});
        return found.isEmpty() ? QStringLiteral("avahi-daemon") : found;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", QString::fromUtf8(m_address));
        return env;
    }

    QTemporaryDir m_dir;
    QByteArray m_address;
    pid_t m_busPid = 0;
    std::unique_ptr<QProcess> m_daemon;
    QList<QProcess *> m_publishers;
};

} // namespace quorvel::test
