#pragma once

// An application state for a test: its folder in the test's temporary folder, the settings
// emptied first (the test's home outlives one run), started nothing.

#include "App/Application.h"
#include "App/ComputersController.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/System/Model/SettingsStore.h"
#include "Protocol/PairingRecords.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel::test {

// Every stored setting forgotten: the test's home outlives one run, and one case's hidden
// sidebar or open toolbox is no other's start.
void forgetSettings();

std::unique_ptr<Application> makeApplication(const QString &folder,
                                             std::chrono::milliseconds watchPeriod = AppEnvironment::kWatchPeriod,
                                             const std::function<void(Application::Environment &)> &adjust = {});

// Ends the state, then waits for the saves it started to end: pairing.json and computers.json
// are written once the keychain has answered, run.json from the thread pool, and a save that
// ends after the test took the state's folder away makes the folder again and leaves it
// behind. False when one did not end.
bool endApplication(std::unique_ptr<Application> &state, int ms = 10000);

// A paired computer named by its id, on a loopback port nobody answers.
PairedDaemon pairedRecord(const QString &id);

} // namespace quorvel::test
