// Start-up: the state's watchers, the local service's health and version, consent, pairing
// with the local service, the local link, then the paired computers; and the one start-up
// loop that waits for the service or watches it while the local link is in use.

#include "App/AppState.h"
#include "App/ComputersController.h"
#include "App/ConnectionChange.h"
#include "App/PollTick.h"
#include "App/CanvasController.h"
#include "App/BrowserController.h"
#include "App/PlansController.h"
#include "App/TerminalsController.h"
#include "App/ChangesController.h"
#include "App/CommentsController.h"
#include "App/KeyboardController.h"
#include "App/ShelfCoordinator.h"

#include "App/MoveToApplications.h"

#include "Connection/HealthCheck.h"
#include "Connection/Pairing.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/System/Model/MacNotifier.h"
#include "App/AppViews.h"
#include "Features/System/Model/Recovery.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"
#include "Link/MacLink.h"
#include "LinkClients/FeatureClients.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QTimer>

#include <malloc.h>

namespace quorvel {

namespace {

// How long after the start the memory it freed is handed back to the system.
constexpr std::chrono::seconds startUpTrim {2};

// The sentence after "Quorvel could not start here. " for a failed local pairing.
QString pairingFailureText(const LocalDaemon::Problem &problem)
{
    switch (problem.kind()) {
    case LocalDaemon::Problem::Kind::paused: {
        // The time of day alone while the pause ends today; with its date otherwise.
        const QDateTime until = problem.until().toLocalTime();
        const QString when = until.date() == QDate::currentDate() ? QLocale().toString(until.time(), QLocale::ShortFormat)
                                                                  : QLocale().toString(until, QLocale::ShortFormat);
        return QStringLiteral("Pairing is paused until %1.").arg(when);
    }
    case LocalDaemon::Problem::Kind::notRunning:
        return QStringLiteral("The Quorvel service on this computer is not running.");
    case LocalDaemon::Problem::Kind::badAnswer:
        break;
    }
    return QStringLiteral("The Quorvel service on this computer gave an answer Quorvel could not read.");
}

bool keysAgree(const std::optional<QString> &a, const std::optional<QString> &b) { return a == b; }

} // namespace

bool AppState::isUsable(const PairedDaemon &record, const DaemonInfo &health)
{
    return record.id == health.id && keysAgree(record.key, health.key);
}

void AppState::start()
{
    if (MoveToApplications::offerIfNeeded())
        return; // moving and reopening: the new copy starts afresh
    observeActivation();
    canvases()->startDesignWatcher();
    m_plans->startPlanWatcher();
    m_terminals->startTerminalWatch();
    m_changes->startChangesSweep();
    m_comments->watchCommentNotifications();
    m_keyboard->installInterruptMonitor();
    QPointer<AppState> self(this);
    m_recovery->start([self] { return self ? self->currentScreenName() : QString(); });
    m_shelfApp->registerShelfHotKey();
    trackWaitingSessions();
    if (m_recovery->incident())
        setShowsEmptySidebar(true);
    if (isUnderTest())
        return;
    if (!m_recovery->screen())
        launch();
}

void AppState::observeActivation()
{
    if (!m_activeObservers.empty())
        return;
    auto *app = qGuiApp;
    if (!app)
        return;
    QPointer<AppState> self(this);
    std::vector<QMetaObject::Connection> tokens;
    tokens.push_back(QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (self && state == Qt::ApplicationActive)
            self->setActive(true);
    }));
    tokens.push_back(QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (self && state != Qt::ApplicationActive)
            self->setActive(false);
    }));
    m_activeObservers = std::move(tokens);
    Q_EMIT activeObserversChanged();
}

void AppState::launch()
{
    makeOnboarding();
    QPointer<AppState> self(this);
    m_notifier->onOpen = [self](const QString &sessionId) {
        if (self)
            self->openSession(sessionId);
    };
    m_notifier->onOpenComment = [self](const QString &token, const QString &thread) {
        if (self)
            self->comments()->openCommentThread(token, thread);
    };
    m_notifier->onBringForward = [] { showMainWindow(); };
    connectLocalDaemon();
}

QCoro::Task<> AppState::connectLocalDaemon()
{
    QPointer<AppState> self(this);
    const LocalDaemon daemon = m_daemon;
    const QString host = QString::fromLatin1(kServiceHost);
    const std::optional<DaemonInfo> health = co_await DaemonDiscovery::probeHealth(host, daemon.port, daemon.session);
    if (!self)
        co_return;
    if (!health) {
        self->setPhase(Phase::notRunning());
        self->restartWatcher(Loop::waitForLocalDaemon);
        co_return;
    }
    self->setDaemonVersion(health->version);
    if (!versionAtLeast(health->version, QString::fromLatin1(kMinimumVersion))) {
        self->setPhase(Phase::needsUpdate(health->version));
        self->restartWatcher(Loop::waitForLocalDaemon);
        co_return;
    }
    const auto record = co_await self->m_store.loadWithToken();
    if (!self)
        co_return;
    if (record && isUsable(*record, *health)) {
        self->openLocalLink(*record);
        co_return;
    }
    if (settings::computerAllowed.value())
        co_await self->pairLocalDaemon();
    else
        self->setPhase(Phase::needsConsent());
}

QCoro::Task<> AppState::pairLocalDaemon()
{
    QPointer<AppState> self(this);
    setPhase(Phase::pairing());
    const LocalDaemon daemon = m_daemon;
    std::optional<PairedDaemon> paired;
    std::optional<QString> failure;
    bool notRunning = false;
    ClientInfo client = ClientInfo::current();
    try {
        paired = co_await daemon.pairLocally(std::move(client));
    } catch (const LocalDaemon::Problem &problem) {
        if (problem.kind() == LocalDaemon::Problem::Kind::notRunning)
            notRunning = true;
        else
            failure = pairingFailureText(problem);
    } catch (const PairingClient::Failure &pairingFailure) {
        failure = pairingFailure.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (paired) {
        self->m_store.save(*paired);
        self->openLocalLink(*paired);
    } else if (notRunning) {
        self->setPhase(Phase::notRunning());
        self->restartWatcher(Loop::waitForLocalDaemon);
    } else {
        self->setPhase(Phase::failed(QString::fromLatin1(kFailurePrefix) + failure.value_or(QString())));
    }
}

void AppState::openLocalLink(const PairedDaemon &record)
{
    if (MacLink *old = m_links->localLink()) {
        old->disconnect();
        // Whatever the old link still reports is no longer this computer's: nothing of it
        // reaches this state or its browser any more, though the link lives a turn longer.
        QObject::disconnect(old, nullptr, this, nullptr);
        QObject::disconnect(old, nullptr, m_browser.get(), nullptr);
        old->deleteLater();
    }
    auto *link = makeLink(record);
    link->setNetwork(m_network);
    connect(link, &MacLink::sessionsChangedFrom, this, [this, link](const std::vector<Session> &before) {
        sessionsChanged(link, before);
    });
    connect(link, &MacLink::unauthorized, this, [this] {
        m_store.remove();
        QMetaObject::invokeMethod(this, [this] { pairLocalDaemon(); }, Qt::QueuedConnection);
    });
    connect(link, &MacLink::daemonAdopted, this, [this, link] { m_store.save(link->daemon()); });
    m_browser->wireAgentBrowser(link);
    wireCommandFailures(link);
    connect(link, &MacLink::voiceChanged, this, [this, link] { computers()->voiceKeysChanged(link); });
    m_links->setLocalLink(link);
    wireCommandCenter();
    link->connect();
    setPhase(Phase::ready());
    // What the start-up used and freed (resources read, the first layouts, pictures and frames)
    // stays resident in glibc's heap unless it is handed back: once the first frames are past.
    QTimer::singleShot(startUpTrim, this, [] { ::malloc_trim(0); });
    if (m_notifier->isLive && !m_notifier->asked)
        // Desktop notifications need no permission here; asking once is only remembered.
        m_notifier->asked = true;
    restartWatcher(Loop::watchLocalDaemon);
    m_computers->loadComputers();
}

void AppState::restartWatcher(Loop loop)
{
    if (m_watcher)
        m_watcher->cancel();
    TaskHandle handle;
    setWatcher(handle);
    runLoop(loop, handle);
}

void AppState::grantConsent()
{
    settings::computerAllowed.set(true);
    QPointer<AppState> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->pairLocalDaemon();
    }, Qt::QueuedConnection);
}

QCoro::Task<> AppState::runLoop(Loop loop, TaskHandle handle)
{
    QPointer<AppState> self(this);
    const LocalDaemon daemon = m_daemon;
    const QString host = QString::fromLatin1(kServiceHost);
    while (self && !handle.isCancelled()) {
        // On the one tick of the loops that poll (App/PollTick.h).
        const QFuture<void> tick = self->m_pollTick->next();
        co_await tick;
        // A loop replaced while it slept stops here, so that two loops never probe and act
        // at once.
        if (!self || handle.isCancelled())
            co_return;
        if (loop == Loop::waitForLocalDaemon) {
            const auto kind = self->m_phase.kind;
            if (kind != Phase::Kind::notRunning && kind != Phase::Kind::needsUpdate)
                co_return;
            const auto health = co_await DaemonDiscovery::probeHealth(host, daemon.port, daemon.session);
            if (!self || handle.isCancelled())
                co_return;
            if (health && versionAtLeast(health->version, QString::fromLatin1(kMinimumVersion))) {
                self->connectLocalDaemon();
                co_return;
            }
            continue;
        }
        // The ready watch. While the link is connected there is nothing to probe: it waits for
        // the connection to change, not a period at a time.
        if (!self->m_phase.isReady() || !self->m_links->localLink())
            co_return;
        if (self->m_links->localLink()->isConnected()) {
            const QFuture<void> change = connectionChange(self.data(), {self->m_links->localLink()});
            co_await change;
            continue;
        }
        const auto health = co_await DaemonDiscovery::probeHealth(host, daemon.port, daemon.session);
        if (!self || handle.isCancelled() || !self->m_links->localLink())
            co_return;
        if (!health)
            continue;
        self->setDaemonVersion(health->version);
        if (!isUsable(self->m_links->localLink()->daemon(), *health)) {
            self->m_store.remove();
            self->pairLocalDaemon();
            co_return;
        }
    }
}

} // namespace quorvel
