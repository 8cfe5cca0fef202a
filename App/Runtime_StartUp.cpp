// Start-up: the local service's health and version, consent, pairing with the local service,
// the local link; and the one start-up loop that waits for the service or watches it while the
// local link is in use.

#include "App/Runtime.h"

#include "App/ConnectionChange.h"
#include "App/Links.h"
#include "App/PollTick.h"
#include "App/Presentation.h"

#include "Connection/HealthCheck.h"
#include "Connection/Pairing.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/System/Model/Recovery.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/System/Model/SettingsStore.h"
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

bool Runtime::isUsable(const PairedDaemon &record, const DaemonInfo &health)
{
    return record.id == health.id && keysAgree(record.key, health.key);
}

void Runtime::observeActivation()
{
    if (!m_activeObservers.empty())
        return;
    auto *app = qGuiApp;
    if (!app)
        return;
    QPointer<Runtime> self(this);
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

void Runtime::launch()
{
    makeOnboarding();
    connectLocalDaemon();
}

QCoro::Task<> Runtime::connectLocalDaemon()
{
    QPointer<Runtime> self(this);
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

QCoro::Task<> Runtime::pairLocalDaemon()
{
    QPointer<Runtime> self(this);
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

void Runtime::openLocalLink(const PairedDaemon &record)
{
    MacLink *old = m_links.localLink();
    if (old) {
        old->disconnect();
        // Whatever the old link still reports is no longer this computer's: nothing of it
        // reaches the application any more (its other listeners let go at localLinkMade),
        // though the link lives a turn longer.
        QObject::disconnect(old, nullptr, this, nullptr);
    }
    auto *link = makeLink(record);
    link->setNetwork(&m_network);
    connect(link, &MacLink::unauthorized, this, [this] {
        m_store.remove();
        QMetaObject::invokeMethod(this, [this] { pairLocalDaemon(); }, Qt::QueuedConnection);
    });
    connect(link, &MacLink::daemonAdopted, this, [this, link] { m_store.save(link->daemon()); });
    // Its other listeners are wired before the link is this computer's.
    Q_EMIT localLinkMade(link, old);
    if (old)
        old->deleteLater();
    m_links.setLocalLink(link);
    Q_EMIT localLinkSet();
    link->connect();
    setPhase(Phase::ready());
    // What the start-up used and freed (resources read, the first layouts, pictures and frames)
    // stays resident in glibc's heap unless it is handed back: once the first frames are past.
    QTimer::singleShot(startUpTrim, this, [] { ::malloc_trim(0); });
    if (m_notifier.isLive && !m_notifier.asked)
        // Desktop notifications need no permission here; asking once is only remembered.
        m_notifier.asked = true;
    restartWatcher(Loop::watchLocalDaemon);
    Q_EMIT localLinkOpened();
}

void Runtime::restartWatcher(Loop loop)
{
    if (m_watcher)
        m_watcher->cancel();
    TaskHandle handle;
    setWatcher(handle);
    runLoop(loop, handle);
}

void Runtime::grantConsent()
{
    settings::computerAllowed.set(true);
    QPointer<Runtime> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->pairLocalDaemon();
    }, Qt::QueuedConnection);
}

QCoro::Task<> Runtime::runLoop(Loop loop, TaskHandle handle)
{
    QPointer<Runtime> self(this);
    const LocalDaemon daemon = m_daemon;
    const QString host = QString::fromLatin1(kServiceHost);
    while (self && !handle.isCancelled()) {
        // On the one tick of the loops that poll (App/PollTick.h).
        const QFuture<void> tick = self->m_pollTick.next();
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
        if (!self->m_phase.isReady() || !self->m_links.localLink())
            co_return;
        if (self->m_links.localLink()->isConnected()) {
            const QFuture<void> change = connectionChange(self->m_links, {self->m_links.localLink()});
            co_await change;
            continue;
        }
        const auto health = co_await DaemonDiscovery::probeHealth(host, daemon.port, daemon.session);
        if (!self || handle.isCancelled() || !self->m_links.localLink())
            co_return;
        if (!health)
            continue;
        self->setDaemonVersion(health->version);
        if (!isUsable(self->m_links.localLink()->daemon(), *health)) {
            self->m_store.remove();
            self->pairLocalDaemon();
            co_return;
        }
    }
}

} // namespace quorvel
