#pragma once

// A private X server for tests that need real windows, pointer events from xdotool and other
// programs' windows. Start it before QApplication and point the test at it with `environment()`.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test {

class Xvfb {
public:
    // The server tells on -displayfd which display it serves once it accepts clients.
    bool start(const QString &screen = QStringLiteral("1600x1000x24"))
    {
        const int number = reserveDisplay();
        if (number < 0)
            return false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            release();
            return false;
        }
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

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        release();
    }
    ~Xvfb() { stop(); }

    QString display() const { return m_display; }

    // Makes this process's Qt use the server: call before QApplication exists.
    void useInThisProcess() const
    {
        qputenv("DISPLAY", m_display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }

    // One xdotool command against this display, waited for; true when it exited 0.
    bool xdotool(const QStringList &args, int timeoutMs = 10000) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), args);
        return tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    // Every test process has a network namespace of its own, where each server would serve the
    // first display, 0; but the servers share the file system, and each compiles its keymap into
    // a file named after its display (server-0.xkm), where two starting at once spoil each
    // other's. So a display number is held for this computer, by a lock on a file of its own,
    // for as long as the server runs.
    int reserveDisplay()
    {
        release();
        const int first = int(::getpid() % kDisplays);
        for (int i = 0; i < kDisplays; ++i) {
            const int number = kFirstDisplay + (first + i) % kDisplays;
            const QByteArray path = "/tmp/quorvel-test-display-" + QByteArray::number(number) + ".lock";
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_lock = fd;
                return number;
            }
            ::close(fd);
        }
        return -1;
    }
    void release()
    {
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
    }

    static constexpr int kFirstDisplay = 100;
    static constexpr int kDisplays = 2000;
    pid_t m_pid = -1;
    int m_lock = -1;
    QString m_display;
};

} // namespace quorvel::test
