/*
 * Feeds one row from status answers through several coroutines: a lasting poll, single refreshes,
 * and the waits that follow an install or a restart. They watch the object through a QPointer,
 * since it can be destroyed while they are suspended. A restarting row belongs to restart(): the
 * others test for it again after each answer, so a late one cannot overwrite it.
 */
#include "Features/Onboarding/Model/CLIUpdater.h"

#include "Protocol/Observation.h"

#include <QPointer>

#include <QCoroTimer>

namespace quorvel {

using Kind = CLIUpdate::Row::Kind;

CLIUpdater::CLIUpdater(LocalDaemon daemon, QObject *parent) : QObject(parent), m_daemon(daemon) {}

void CLIUpdater::setRow(const CLIUpdate::Row &value) { setIfChanged(m_row, value, this, &CLIUpdater::rowChanged); }
void CLIUpdater::setConfirmingRestart(bool value) { setIfChanged(m_isConfirmingRestart, value, this, &CLIUpdater::isConfirmingRestartChanged); }

void CLIUpdater::apply(const CLIUpdate::Status &status)
{
    setRow(CLIUpdate::row(status));
    if (onPairingPause)
        onPairingPause(status.pairingPause);
}

QCoro::Task<std::optional<CLIUpdate::Status>> CLIUpdater::fetch() const
{
    // The copy lives in the coroutine's frame, so the request does not lean on this object while
    // it is suspended.
    const LocalDaemon daemon = m_daemon;
    co_return co_await daemon.status();
}

void CLIUpdater::start()
{
    if (m_started)
        return;
    m_started = true;
    poll();
}

QCoro::Task<> CLIUpdater::poll()
{
    QPointer<CLIUpdater> self(this);
    while (self) {
        if (self->m_row.kind != Kind::restarting) {
            const auto status = co_await self->fetch();
            if (!self)
                co_return;
            // A restart may have begun while the answer was on its way, so the row is tested a
            // second time.
            if (status && self->m_row.kind != Kind::restarting)
                self->apply(*status);
        }
        const auto pause = self->m_row.kind == Kind::installing ? self->timings.installingPoll : self->timings.idlePoll;
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<> CLIUpdater::refresh()
{
    if (m_row.kind == Kind::restarting)
        co_return;
    QPointer<CLIUpdater> self(this);
    const auto status = co_await fetch();
    if (self && status && self->m_row.kind != Kind::restarting)
        self->apply(*status);
}

void CLIUpdater::install()
{
    // Shows the installing row at once, before the service has answered, and keeps the version the
    // row already named.
    if (m_row.kind == Kind::available || m_row.kind == Kind::failed)
        setRow(CLIUpdate::Row::installing(m_row.version));
    installWait();
}

QCoro::Task<> CLIUpdater::installWait()
{
    QPointer<CLIUpdater> self(this);
    const LocalDaemon daemon = m_daemon;
    try {
        auto asked = daemon.request("POST", QStringLiteral("/update/install"), 5);
        co_await std::move(asked);
    } catch (const LocalDaemon::TransportError &) {
    }
    if (!self)
        co_return;
    co_await self->refresh();
    while (self && self->m_row.kind == Kind::installing) {
        co_await QCoro::sleepFor(self->timings.installingPoll);
        // Goes back to the loop's condition, which ends the wait in both cases.
        if (!self || self->m_row.kind == Kind::restarting)
            continue;
        const auto status = co_await self->fetch();
        if (self && status && self->m_row.kind != Kind::restarting)
            self->apply(*status);
    }
}

QCoro::Task<> CLIUpdater::restart(bool force, QString version)
{
    QPointer<CLIUpdater> self(this);
    const LocalDaemon daemon = m_daemon;
    const auto outcome = co_await daemon.restart(force);
    if (!self)
        co_return;
    switch (outcome) {
    case LocalDaemon::RestartOutcome::busy: setConfirmingRestart(true); co_return;
    case LocalDaemon::RestartOutcome::cannotRestart:
    case LocalDaemon::RestartOutcome::failed: co_await refresh(); co_return;
    case LocalDaemon::RestartOutcome::restarting: break;
    }
    setRow(CLIUpdate::Row::restarting(version));
    for (int checks = 0;;) {
        co_await QCoro::sleepFor(self->timings.restartCheck);
        if (!self)
            co_return;
        const auto status = co_await self->fetch();
        if (!self)
            co_return;
        // Done once the asked version is no longer newer than the answering one: waiting for
        // 1.5.0, an answer from 1.4.0 keeps waiting, while 1.5.0 or 1.5.1 ends it.
        if (status && !compareVersions(version, status->version)) {
            self->setRow(CLIUpdate::row(*status));
            co_return;
        }
        // Missing answers count as checks too. With the default timings this gives up after 30
        // pauses of 2 seconds, about a minute plus the time the requests take.
        if (++checks >= self->timings.restartChecks)
            break;
    }
    // The asked version never answered: the next status answer sets the row, so the poll
    // and the pause notices go on from there.
    while (self) {
        const auto status = co_await self->fetch();
        if (!self)
            co_return;
        if (status) {
            self->apply(*status);
            co_return;
        }
        co_await QCoro::sleepFor(self->timings.restartCheck);
    }
}

} // namespace quorvel
