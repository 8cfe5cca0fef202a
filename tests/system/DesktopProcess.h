#pragma once

// The built application as a child process, in a home of the test's own, offscreen, without
// the machine's desktop services, and ended with the test.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/prctl.h>
#include <csignal>

namespace quorvel::test {

inline bool startDesktop(QProcess &app, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir dir(home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // no desktop services of the machine's
    app.setProcessEnvironment(env);
    app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(QUORVEL_DESKTOP), {});
    return app.waitForStarted(30000);
}

} // namespace quorvel::test
