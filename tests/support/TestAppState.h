#pragma once

// An application state for a test: its folder in the test's temporary folder, the settings
// emptied first (the test's home outlives one run), started nothing.

#include "App/AppState.h"
#include "Features/System/Model/SettingsStore.h"
#include "Protocol/PairingRecords.h"

#include <chrono>
#include <memory>

namespace quorvel::test {

inline std::unique_ptr<AppState> makeAppState(const QString &folder,
                                              std::chrono::milliseconds watchPeriod = AppState::kWatchPeriod)
{
    for (const QString &key : SettingsStore::standard()->keys())
        SettingsStore::standard()->remove(key);
    AppState::Environment environment = AppState::Environment::standard();
    environment.folder = folder;
    environment.underTest = true;
    environment.watchPeriod = watchPeriod;
    return std::make_unique<AppState>(environment);
}

// A paired computer named by its id, on a loopback port nobody answers.
inline PairedDaemon pairedRecord(const QString &id)
{
    PairedDaemon d;
    d.id = id;
    d.name = id;
    d.host = QStringLiteral("127.0.0.1");
    d.port = 1;
    d.token = QStringLiteral("t");
    return d;
}

} // namespace quorvel::test
