/*
 * Runs a dbus-daemon as a child process on a socket in the given folder and points this process's
 * session bus variable at it. One object holds at most one daemon: starting again stops the
 * earlier one first, and destruction stops the last.
 */
#include "PrivateBus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

// Constructor and destructor are defined here because the header only declares QProcess, and
// unique_ptr needs the whole type to delete it.
PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus() { stop(); }

bool PrivateBus::start(const QString &folder, bool activates)
{
    stop();
    QDir().mkpath(folder);
    m_address = QStringLiteral("unix:path=") + folder + QStringLiteral("/bus");
    m_process = std::make_unique<QProcess>();
    // Runs between fork and exec, and the setting outlasts the exec. Linux sends the signal when
    // the thread that forked ends, so call start() from a thread that outlives the bus's use.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList args {QStringLiteral("--nofork"), QStringLiteral("--print-pid"), QStringLiteral("--address=") + m_address};
    if (activates) {
        args.prepend(QStringLiteral("--session"));
    } else {
        // The session bus's rules without its service folders: nothing is started on demand
        // (an installed Secret Service would otherwise answer by being activated).
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>" + m_address.toUtf8() + "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        args.prepend(QStringLiteral("--config-file=") + config);
    }
    m_process->start(QStringLiteral("dbus-daemon"), args);
    // The pid is printed once the bus accepts connections.
    if (!m_process->waitForStarted(5000) || !m_process->waitForReadyRead(5000)) {
        stop();
        return false;
    }
    // Set only once the bus has answered, so a failed start leaves the variable as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
    return true;
}

void PrivateBus::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

// Also 0 when the daemon has exited by itself, as QProcess gives no id then.
qint64 PrivateBus::pid() const { return m_process ? m_process->processId() : 0; }

} // namespace quorvel::test
