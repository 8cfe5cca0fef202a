#pragma once

// Runtime: what the application holds for its run. The start-up phase and the local service
// (its health, version, consent and pairing, the local link it opens and the loop that watches
// it), the first-run walk-through, the updaters, and whether the application is active.
//
// The local link is made here and handed on: `localLinkMade` comes before it is this
// computer's link (the application wires its other listeners then), `localLinkSet` right
// after, `localLinkOpened` once the watch runs.
//
// Observation: each observed property has its own change signal. A write of a value equal to
// the stored one stores it and notifies nobody; collections changed in place and counters
// always notify; `onboarding` notifies on every write. Everything runs on the main thread.

#include "App/AppEnvironment.h"
#include "Connection/DaemonDiscovery.h"
#include "Connection/LocalDaemon.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Protocol/Observation.h"
#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quorvel {

class AppUpdater;
class CLIUpdater;
class Links;
class MacLink;
class MacNotifier;
class OnboardingModel;
class PollTick;
class Presentation;
class Recovery;

class Runtime final : public QObject {
    Q_OBJECT
    // The walk-through signal carries the model; its meta-type needs the whole class.
    Q_MOC_INCLUDE("Features/Onboarding/Model/OnboardingModel.h")

public:
    // ---- start-up phase -------------------------------------------------------------------------
    struct Phase {
        enum class Kind { needsUpdate, failed, starting, needsConsent, notRunning, pairing, ready };
        Kind kind = Kind::starting;
        // The version the service reported (needsUpdate) or the message shown (failed).
        QString text;

        static Phase needsUpdate(QString version) { return {Kind::needsUpdate, std::move(version)}; }
        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Phase starting() { return {Kind::starting, {}}; }
        static Phase needsConsent() { return {Kind::needsConsent, {}}; }
        static Phase notRunning() { return {Kind::notRunning, {}}; }
        static Phase pairing() { return {Kind::pairing, {}}; }
        static Phase ready() { return {Kind::ready, {}}; }
        bool isReady() const { return kind == Kind::ready; }
        bool operator==(const Phase &) const = default;
    };

    // The handle of a running task: it only tells the task to stop. Compared by identity.
    class TaskHandle {
    public:
        TaskHandle() : m_cancelled(std::make_shared<bool>(false)) {}
        void cancel() const { *m_cancelled = true; }
        bool isCancelled() const { return *m_cancelled; }
        bool operator==(const TaskHandle &other) const { return m_cancelled == other.m_cancelled; }

    private:
        std::shared_ptr<bool> m_cancelled;
    };

    // The two start-up loops that `watcher` runs, one at a time.
    enum class Loop { waitForLocalDaemon, watchLocalDaemon };

    // Fixed facts of the start-up.
    static constexpr const char *kServiceHost = "127.0.0.1";
    static constexpr const char *kMinimumVersion = "0.1.10";
    static constexpr const char *kFailurePrefix = "Quorvel could not start here. ";

    Runtime(const AppEnvironment &environment, Links &links, Presentation &presentation, MacNotifier &notifier,
            PollTick &pollTick, QNetworkAccessManager &network, QObject *parent = nullptr);
    ~Runtime() override;

    // ---- observed properties ---------------------------------------------------------------------
    const Phase &phase() const { return m_phase; }
    void setPhase(const Phase &value) { setIfChanged(m_phase, value, this, &Runtime::phaseChanged); }
    const std::optional<QString> &daemonVersion() const { return m_daemonVersion; }
    void setDaemonVersion(const std::optional<QString> &value) { setIfChanged(m_daemonVersion, value, this, &Runtime::daemonVersionChanged); }
    const std::optional<TaskHandle> &watcher() const { return m_watcher; }
    const std::vector<QMetaObject::Connection> &activeObservers() const { return m_activeObservers; }
    bool isActive() const { return m_isActive; }
    void setActive(bool value) { setIfChanged(m_isActive, value, this, &Runtime::isActiveChanged); }
    OnboardingModel *onboarding() const { return m_onboarding; }
    void setOnboarding(OnboardingModel *value);

    // Set once at construction, never replaced.
    const LocalDaemon &daemon() const { return m_daemon; }
    const PairingStore &store() const { return m_store; }
    Recovery *recovery() const { return m_recovery; }
    // The two updaters the update bar reads, kept for the application's life.
    CLIUpdater *cliUpdater() const { return m_cliUpdater; }
    AppUpdater *appUpdater() const { return m_appUpdater; }

    // ---- the walk-through (App/Runtime_Onboarding.cpp) -------------------------------------------
    // Makes the walk-through when it is owed.
    void makeOnboarding();
    // The set-up step's main button, and "Start a Session".
    void setUpThisMac();
    void finishOnboarding();
    // One notice per new wrong-code strike of the local service's pairing pause.
    void notifyPairingPause(const std::optional<PausedPairing::Status> &pause, const QDateTime &now);

    // ---- start-up (App/Runtime_StartUp.cpp) ------------------------------------------------------
    void observeActivation();
    void launch();
    QCoro::Task<> connectLocalDaemon();
    QCoro::Task<> pairLocalDaemon();
    void openLocalLink(const PairedDaemon &record);
    void restartWatcher(Loop loop);
    void grantConsent();
    // A stored record is usable for a health answer with the same id and agreeing keys.
    static bool isUsable(const PairedDaemon &record, const DaemonInfo &health);
    bool isUnderTest() const;

Q_SIGNALS:
    // A new walk-through model, before it is shown: a test hands it the environment its
    // commands run in.
    void onboardingModelMade(OnboardingModel *model);
    // A new local link, before it is this computer's; `old` (if any) is let go of after.
    void localLinkMade(MacLink *link, MacLink *old);
    // The new local link is this computer's, not yet connected.
    void localLinkSet();
    // The local link is connected and watched.
    void localLinkOpened();
    void phaseChanged();
    void daemonVersionChanged();
    void watcherChanged();
    void activeObserversChanged();
    void isActiveChanged();
    void onboardingChanged();

private:
    void setWatcher(std::optional<TaskHandle> watcher);
    QCoro::Task<> runLoop(Loop loop, TaskHandle handle);

    const AppEnvironment &m_environment;
    Links &m_links;
    Presentation &m_presentation;
    MacNotifier &m_notifier;
    PollTick &m_pollTick;
    QNetworkAccessManager &m_network;

    Phase m_phase = Phase::starting();
    std::optional<QString> m_daemonVersion;
    std::optional<TaskHandle> m_watcher;
    std::vector<QMetaObject::Connection> m_activeObservers;
    bool m_isActive = true;
    OnboardingModel *m_onboarding = nullptr;
    LocalDaemon m_daemon;
    PairingStore m_store;
    Recovery *m_recovery = nullptr;
    CLIUpdater *m_cliUpdater = nullptr;
    AppUpdater *m_appUpdater = nullptr;
};

} // namespace quorvel
