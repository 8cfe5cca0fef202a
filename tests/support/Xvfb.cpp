/*
 * Runs an X server as a child process and points Qt programs and xdotool at it. start() locks a
 * display number, forks the server and blocks until it reports its display through a pipe. stop()
 * ends the child and waits for it before giving up the lock, so the number isn't free while the
 * server still runs.
 */
#include "Xvfb.h"

#include <QByteArray>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test {

bool Xvfb::start(const QString &screen)
{
    const int number = reserveDisplay();
    if (number < 0)
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        release();
        return false;
    }
    // The copy gets the lowest free descriptor from 3 up and survives exec, so its number can go
    // to the server as text.
    const int writeEnd = ::fcntl(fds[1], F_DUPFD, 3); // without close-on-exec, for the child
    ::close(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const QByteArray fd = QByteArray::number(writeEnd), size = screen.toLatin1();
        const QByteArray display = ":" + QByteArray::number(number);
        ::execlp("Xvfb", "Xvfb", display.constData(), "-displayfd", fd.constData(), "-screen", "0", size.constData(), "-nolisten", "tcp",
                 "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(writeEnd);
    if (pid < 0) {
        ::close(fds[0]);
        release();
        return false;
    }
    m_pid = pid;
    QByteArray told;
    char c;
    // Reading ends at the newline, or at end of file if the child exits first, as when Xvfb can't
    // be executed. The parent must have closed its own write end, or that end of file would never
    // come.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        told.append(c);
    ::close(fds[0]);
    if (told.isEmpty()) {
        stop();
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(told);
    return true;
}

void Xvfb::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    release();
}

int Xvfb::reserveDisplay()
{
    release();
    // Starting from the process id spreads concurrent tests over the range: pid 4321 gives 321, so
    // 421 is tried first. After 2099 the search wraps to 100.
    const int first = int(::getpid() % kDisplays);
    for (int i = 0; i < kDisplays; ++i) {
        const int number = kFirstDisplay + (first + i) % kDisplays;
        const QByteArray path = "/tmp/quorvel-test-display-" + QByteArray::number(number) + ".lock";
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // The lock lasts as long as the descriptor stays open, so m_lock keeps it; the file itself
        // remains and is reused.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lock = fd;
            return number;
        }
        ::close(fd);
    }
    return -1;
}

void Xvfb::release()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

void Xvfb::useInThisProcess() const
{
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

QProcessEnvironment Xvfb::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

bool Xvfb::xdotool(const QStringList &args, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace quorvel::test
