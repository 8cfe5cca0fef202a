/*
 * Builds what the application keeps for its run and swaps the two parts replaced along the way:
 * the walk-through model and the handle of the start-up loop. Construction leaves the phase at
 * `starting`; `launch()` begins the health check. Changes go out by signal, and `RootView` picks
 * its cover again on `onboardingChanged`.
 */
#include "App/Runtime.h"

#include "App/Presentation.h"
#include "Connection/HealthCheck.h"
#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Onboarding/Model/CLIUpdater.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/System/Model/Recovery.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace quorvel {

Runtime::Runtime(const AppEnvironment &environment, Links &links, Presentation &presentation, MacNotifier &notifier,
                 PollTick &pollTick, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), m_environment(environment), m_links(links), m_presentation(presentation), m_notifier(notifier),
      m_pollTick(pollTick), m_network(network)
{
    const QString folder = m_environment.folder;
    m_recovery = Recovery::make(folder, QCoreApplication::arguments(), this);
    m_daemon = m_environment.daemon;
    // Set before the updater receives `m_daemon`; the start-up probes hand this session to
    // `probeHealth`.
    m_daemon.session = &m_network;
    m_cliUpdater = new CLIUpdater(m_daemon, this);
    m_appUpdater = m_environment.updateFeed ? new AppUpdater(true, *m_environment.updateFeed, &m_network, this)
                                            : new AppUpdater(isUnstampedBuild(), QUrl(AppUpdater::builtFeed()), &m_network, this);
    m_store = PairingStore {folder + QStringLiteral("/pairing.json")};
}

Runtime::~Runtime()
{
    // `runLoop` holds a copy of the handle that shares this flag.
    if (m_watcher)
        m_watcher->cancel();
    for (const auto &token : m_activeObservers)
        QObject::disconnect(token);
}

void Runtime::setOnboarding(OnboardingModel *value)
{
    OnboardingModel *old = m_onboarding;
    m_onboarding = value;
    // Sent while the old model still exists, so listeners can let go of it first.
    Q_EMIT onboardingChanged();
    // Its views go with the walk-through; tasks still under way hold it by QPointer.
    if (old && old != value)
        old->deleteLater();
}

void Runtime::setWatcher(std::optional<TaskHandle> watcher)
{
    // Handles compare by identity, so a fresh one notifies. `restartWatcher` cancels the old one
    // beforehand.
    setIfChanged(m_watcher, std::move(watcher), this, &Runtime::watcherChanged);
}

bool Runtime::isUnderTest() const
{
    // A value set in the environment wins, even false.
    if (m_environment.underTest)
        return *m_environment.underTest;
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

} // namespace quorvel
