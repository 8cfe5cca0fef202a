/*
 * Builds an Application on emptied settings and takes it down again within one time limit, shared
 * by the pending saves and the global thread pool.
 */
#include "TestApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace quorvel::test {

void forgetSettings()
{
    SettingsStore *store = SettingsStore::standard();
    for (const QString &key : store->keys())
        store->remove(key);
}

std::unique_ptr<Application> makeApplication(const QString &folder, std::chrono::milliseconds watchPeriod,
                                             const std::function<void(Application::Environment &)> &adjust)
{
    // Emptied before the state exists, so nothing it reads while being built comes from an earlier
    // case.
    forgetSettings();
    Application::Environment environment = Application::Environment::standard();
    environment.folder = folder;
    environment.underTest = true;
    environment.watchPeriod = watchPeriod;
    // Called last, so it can override the values set above.
    if (adjust)
        adjust(environment);
    return std::make_unique<Application>(environment);
}

bool endApplication(std::unique_ptr<Application> &state, int ms)
{
    // Held past the reset below, so the secrets can still be asked whether they have settled; null
    // when there is no state.
    const std::shared_ptr<ComputerStore::Secrets> computers = state ? state->computers()->computerStore().secrets : nullptr;
    state.reset();
    // Waited for by hand: benchmarks use this too, without Qt Test.
    const auto ended = [&] { return PairingStore::pendingSaves() == 0 && (!computers || computers->isSettled()); };
    const QDeadlineTimer deadline(ms);
    while (!ended()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() by itself leaves deferred deletions waiting here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    // The pool gets the time left: 4000 of 10000 ms spent above leave it 6000, and never less than
    // 1.
    return QThreadPool::globalInstance()->waitForDone(std::max(1, int(deadline.remainingTime())));
}

PairedDaemon pairedRecord(const QString &id)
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
