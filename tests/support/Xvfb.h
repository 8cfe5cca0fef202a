#pragma once

// A private X server for tests that need real windows, pointer events from xdotool and other
// programs' windows. Start it before QApplication and point the test at it with `environment()`.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quorvel::test {

class Xvfb {
public:
    // The server tells on -displayfd which display it serves once it accepts clients.
    bool start(const QString &screen = QStringLiteral("1600x1000x24"));
    void stop();
    ~Xvfb() { stop(); }

    QString display() const { return m_display; }
    pid_t pid() const { return m_pid; }

    // Makes this process's Qt use the server: call before QApplication exists.
    void useInThisProcess() const;

    QProcessEnvironment environment() const;

    // One xdotool command against this display, waited for; true when it exited 0.
    bool xdotool(const QStringList &args, int timeoutMs = 10000) const;

private:
    // Every test process has a network namespace of its own, where each server would serve the
    // first display, 0; but the servers share the file system, and each compiles its keymap into
    // a file named after its display (server-0.xkm), where two starting at once spoil each
    // other's. So a display number is held for this computer, by a lock on a file of its own,
    // for as long as the server runs.
    int reserveDisplay();
    void release();

    static constexpr int kFirstDisplay = 100;
    static constexpr int kDisplays = 2000;
    pid_t m_pid = -1;
    int m_lock = -1;
    QString m_display;
};

} // namespace quorvel::test
