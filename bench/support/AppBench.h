#pragma once

// What the benchmarks that run the real application share: a free loopback port for the
// stand-in, the process's CPU time and PSS, and the state's environment as main() would have
// it once the person has consented, pointed at the stand-in's ports.

#include "App/AppState.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Typography.h"
#include "bench/support/PrivateSessionBus.h"
#include "tests/support/Standin.h"
#include "tests/support/WindowManager.h"

#include <QFile>

#include <cstdio>
#include <memory>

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
inline bool usePrivateDesktop(const QString &home, const QString &platform, std::unique_ptr<test::WindowManager> *desktop)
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
    if (!(*desktop)->start()) {
        std::fprintf(stderr, "Xvfb or openbox did not start\n");
        return false;
    }
    (*desktop)->useInThisProcess();
    return true;
}

// Loads the fonts, marks this computer allowed and onboarded, and returns the environment.
inline AppState::Environment consentedEnvironment(quint16 wsPort, quint16 controlPort)
{
    ui::loadFonts();
    SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.allowed"), true);
    SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
    AppState::Environment environment = AppState::Environment::standard();
    environment.daemon.port = wsPort;
    environment.daemon.controlPort = controlPort;
    environment.underTest = false;
    return environment;
}

} // namespace quorvel::bench
