/*
 * Opens the run log at launch, decides whether the recovery screen is due, and keeps the log up to
 * date while the application runs. The constructor begins a new run and takes the previous one's
 * incident from the log; start() then adds the hang watch and the clean-quit mark. A run is
 * settled a while after start(), or after leaveScreen() if the recovery screen was up. The main
 * thread, the worker pool and the hang watch share one store, which each pending task keeps alive.
 */
#include "Features/System/Model/Recovery.h"

#include "Features/System/Model/HangWatch.h"
#include "Protocol/Observation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace quorvel {

Recovery *Recovery::make(const QString &folder, const QStringList &arguments, QObject *parent, DiagnosticsTimings timings)
{
    auto store = std::make_shared<RunLogStore>(folder + QStringLiteral("/run.json"));
    bool optionHeld = arguments.contains(QStringLiteral("--recovery"));
    // The keyboard can be asked only through a GUI application; without one, the argument alone
    // decides.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        optionHeld = optionHeld || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    return new Recovery(std::move(store), optionHeld, parent, timings);
}

Recovery::Recovery(std::shared_ptr<RunLogStore> store, bool optionHeld, QObject *parent, DiagnosticsTimings timings)
    : QObject(parent), m_store(std::move(store)), m_timings(timings)
{
    if (!m_store)
        return;
    // The new run is begun first, and the incident and failure count are read from the log that
    // results.
    const RunLog log = m_store->change([](RunLog &log) {
        log.begin(RunLog::Build::current(), QDateTime::currentDateTimeUtc(), bootTime());
    });
    m_incident = log.pending;
    // Two or more early failures open the screen, and this reason wins over a held key. With one
    // failure and the key held, the reason is `asked`.
    if (log.earlyFailures > 1)
        m_screen = Reason::failedToOpen;
    else if (optionHeld)
        m_screen = Reason::asked;
}

Recovery::~Recovery() = default;

void Recovery::setIncident(std::optional<RunLog::Run> incident)
{
    setIfChanged(m_incident, std::move(incident), this, &Recovery::incidentChanged);
}

void Recovery::setScreen(std::optional<Reason> screen) { setIfChanged(m_screen, screen, this, &Recovery::screenChanged); }

void Recovery::setReporting(bool reporting) { setIfChanged(m_isReporting, reporting, this, &Recovery::isReportingChanged); }

void Recovery::setResetting(bool resetting) { setIfChanged(m_isResetting, resetting, this, &Recovery::isResettingChanged); }

void Recovery::start(std::function<QString()> screenName)
{
    // An existing watch marks a start already made, so a second call adds neither another watch
    // nor another quit mark.
    if (!m_store || m_watch)
        return;
    m_watch = std::make_unique<HangWatch>(m_store, std::move(screenName), m_timings);
    if (auto *app = QCoreApplication::instance()) {
        // Bound to this recovery: a recovery that is gone (a state ended before the quit, and
        // its folder perhaps with it) marks nothing, and makes no folder again.
        connect(app, &QCoreApplication::aboutToQuit, this, [store = m_store] {
            // Done directly, not on the pool as the other log changes are, so the mark is made
            // before aboutToQuit returns.
            store->change([](RunLog &log) { log.markQuit(); });
        });
    }
    if (!m_screen)
        startSettleTimer();
}

void Recovery::startSettleTimer()
{
    // Bound to this recovery, not to the application: a state that is gone (and with it,
    // perhaps, its folder) settles nothing later.
    QTimer::singleShot(m_timings.settle, this, [store = m_store] {
        QThreadPool::globalInstance()->start([store] { store->change([](RunLog &log) { log.settle(); }); });
    });
}

void Recovery::leaveScreen()
{
    // Without this check a repeated call would start another settle timer.
    if (!m_screen)
        return;
    m_screen.reset();
    emit screenChanged();
    if (m_store)
        startSettleTimer();
}

// Clears the incident both here and in the log: the first changes what is shown now, the second
// what the log still holds as pending. The outcome is shown for the reportShown delay.
void Recovery::finishReport(Outcome outcome)
{
    setIncident(std::nullopt);
    forgetPending();
    setIfChanged(m_reported, std::optional<Outcome>(outcome), this, &Recovery::reportedChanged);
    // A second report within the delay is cleared by the first one's timer.
    QPointer<Recovery> self(this);
    // The timer belongs to the application and can outlive this recovery, so the pointer is
    // checked before use.
    QTimer::singleShot(m_timings.reportShown, QCoreApplication::instance(), [self] {
        if (self && self->m_reported)
            setIfChanged(self->m_reported, std::optional<Outcome>(), self.data(), &Recovery::reportedChanged);
    });
}

void Recovery::forgetPending()
{
    if (!m_store)
        return;
    QThreadPool::globalInstance()->start([store = m_store] { store->change([](RunLog &log) { log.clearPending(); }); });
}

} // namespace quorvel
