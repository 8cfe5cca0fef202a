#pragma once

// An application state for a test: its folder in the test's temporary folder, the settings
// emptied first (the test's home outlives one run), started nothing.

#include "App/Application.h"
#include "App/ComputersController.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/System/Model/SettingsStore.h"
#include "Protocol/PairingRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quorvel::test {

// Every stored setting forgotten: the test's home outlives one run, and one case's hidden
// sidebar or open toolbox is no other's start.
inline void forgetSettings()
{
    SettingsStore *store = SettingsStore::standard();
    for (const QString &key : store->keys())
        store->remove(key);
}

inline std::unique_ptr<Application> makeApplication(const QString &folder,
                                              std::chrono::milliseconds watchPeriod = AppEnvironment::kWatchPeriod,
                                              const std::function<void(Application::Environment &)> &adjust = {})
{
    forgetSettings();
    Application::Environment environment = Application::Environment::standard();
    environment.folder = folder;
    environment.underTest = true;
    environment.watchPeriod = watchPeriod;
    if (adjust)
        adjust(environment);
    return std::make_unique<Application>(environment);
}

// Ends the state, then waits for the saves it started to end: pairing.json and computers.json
// are written once the keychain has answered, run.json from the thread pool, and a save that
// ends after the test took the state's folder away makes the folder again and leaves it
// behind. False when one did not end.
inline bool endApplication(std::unique_ptr<Application> &state, int ms = 10000)
{
    const std::shared_ptr<ComputerStore::Secrets> computers = state ? state->computers()->computerStore().secrets : nullptr;
    state.reset();
    // Waited for by hand: benchmarks use this too, without Qt Test.
    const auto ended = [&] { return PairingStore::pendingSaves() == 0 && (!computers || computers->isSettled()); };
    const QDeadlineTimer deadline(ms);
    while (!ended()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return QThreadPool::globalInstance()->waitForDone(std::max(1, int(deadline.remainingTime())));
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
