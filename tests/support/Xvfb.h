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
    // -displayfd lets the server pick a free display and tell us which once it accepts clients.
    bool start(const QString &screen = QStringLiteral("1600x1000x24"));
    void stop();
    ~Xvfb() { stop(); }

    QString display() const { return m_display; }

    // Makes this process's Qt use the server: call before QApplication exists.
    void useInThisProcess() const;

    QProcessEnvironment environment() const;

    // One xdotool command against this display, waited for; true when it exited 0.
    bool xdotool(const QStringList &args, int timeoutMs = 10000) const;

private:
    pid_t m_pid = -1;
    QString m_display;
};

} // namespace quorvel::test
