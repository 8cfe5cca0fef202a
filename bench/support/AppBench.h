#pragma once

// What the benchmarks that run the real application share: a free loopback port for the
// stand-in, the process's CPU time and PSS, and the state's environment as main() would have
// it once the person has consented, pointed at the stand-in's ports.

#include "App/Application.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Typography.h"
#include "bench/support/PrivateSessionBus.h"
#include "tests/support/Standin.h"
#include "tests/support/WindowManager.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace quorvel::bench {

using test::freePort;

// CPU seconds this process has used, user and system.
inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of the kernel's summary of this process's mappings ("Pss", "Rss"), in MiB.
inline double smapsMiB(const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Proportional set size in MiB: shared pages count in part, as other processes share them.
inline double pssMiB()
{
    return smapsMiB("Pss");
}

// Resident set size in MiB: shared pages count whole, whatever else maps them.
inline double rssMiB()
{
    return smapsMiB("Rss");
}

// Points this process at a private home folder under `home` and at the platform asked for: a
// real X server with a window manager for "xcb" (it lives as long as the returned object), else
// offscreen. False when the X server or its window manager did not start.
inline bool usePrivateDesktop(const QString &home, const QString &platform, std::unique_ptr<test::WindowManager> *desktop,
                              const QString &screen = QStringLiteral("1600x1000x24"))
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
    if (platform != QStringLiteral("xcb")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    *desktop = std::make_unique<test::WindowManager>();
    if (!(*desktop)->start(screen)) {
        std::fprintf(stderr, "Xvfb or openbox did not start\n");
        return false;
    }
    (*desktop)->useInThisProcess();
    return true;
}

// Runs the event loop for a while without waking up on its own (QTest::qWait polls).
inline void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The median of the values, 0 of none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The ports of a stand-in service this process started.
struct StandinPorts {
    quint16 ws = 0;
    quint16 control = 0;
};

// Writes the script into `folder` (sessions.json, with the state folder beside it) and starts the
// stand-in service (`program`) with it on two free ports, waiting for its ports line; a run that
// crashes takes it along rather than leaving it running. None, said on stderr, when it did not
// start.
inline std::optional<StandinPorts> startStandin(QProcess &service, const QString &program, const QByteArray &script,
                                                const QString &folder)
{
    const QString scriptPath = folder + QStringLiteral("/sessions.json");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) < 0) {
        std::fprintf(stderr, "cannot write the script\n");
        return std::nullopt;
    }
    f.close();
    const StandinPorts ports {freePort(), freePort()};
    service.setProgram(program);
    service.setArguments({QStringLiteral("--ws-port"), QString::number(ports.ws), QStringLiteral("--control-port"),
                          QString::number(ports.control), QStringLiteral("--script"), scriptPath, QStringLiteral("--state-dir"),
                          folder + QStringLiteral("/standin")});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    service.start();
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return std::nullopt;
    }
    return ports;
}

// Loads the fonts, marks this computer allowed and onboarded, and returns the environment.
inline Application::Environment consentedEnvironment(quint16 wsPort, quint16 controlPort)
{
    ui::loadFonts();
    SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.allowed"), true);
    SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
    Application::Environment environment = Application::Environment::standard();
    environment.daemon.port = wsPort;
    environment.daemon.controlPort = controlPort;
    environment.underTest = false;
    return environment;
}

} // namespace quorvel::bench
