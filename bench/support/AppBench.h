#pragma once

// What the benchmarks that run the real application share: a free loopback port for the
// stand-in, and the state's environment as main() would have it once the person has
// consented, pointed at the stand-in's ports.

#include "App/AppState.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Typography.h"

#include <QHostAddress>
#include <QTcpServer>

namespace quorvel::bench {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
