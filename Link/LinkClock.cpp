#include "Link/LinkClock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

SystemLinkClock::SystemLinkClock() : m_fd(timerfd_create(clockId, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd < 0)
        qWarning("link clock: no timer on the boot-time clock (errno %d); timers will not run", errno);
}

SystemLinkClock::~SystemLinkClock()
{
    delete m_notifier.data();
    if (m_fd >= 0)
        ::close(m_fd);
}

LinkTimerQueue::Time SystemLinkClock::read()
{
    timespec ts {};
    clock_gettime(clockId, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

LinkClock::Duration SystemLinkClock::now() const
{
    return std::chrono::duration_cast<Duration>(read());
}

void SystemLinkClock::singleShot(Duration delay, QObject *context, std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const LinkTimerQueue::Time due = read() + std::max(delay, Duration::zero());
    if (QThread::currentThread() != app->thread()) {
        // The queue and its notifier belong to the main thread; the due time is taken here.
        QMetaObject::invokeMethod(app, [this, due, context = QPointer<QObject>(context), fn = std::move(fn)]() mutable {
            if (!context)
                return;
            m_timers.add(due, context, std::move(fn));
            arm();
        }, Qt::QueuedConnection);
        return;
    }
    m_timers.add(due, context, std::move(fn));
    arm();
}

// The notifier lives with the application object, so that it goes before the event
// dispatcher it is registered with; a later application gets a new one.
bool SystemLinkClock::watch()
{
    if (m_notifier)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (m_fd < 0 || !app)
        return false;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, app);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { fire(); });
    return true;
}

void SystemLinkClock::arm()
{
    if (!watch())
        return;
    itimerspec spec {};
    if (const auto due = m_timers.nextDue()) {
        // An absolute expiry on the same clock; zero would disarm, so a due time already
        // passed is asked for as the earliest instant the clock can give.
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(*due);
        spec.it_value.tv_sec = whole.count();
        spec.it_value.tv_nsec = (*due - whole).count();
        if (spec.it_value.tv_sec <= 0 && spec.it_value.tv_nsec <= 0)
            spec.it_value.tv_nsec = 1;
    }
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void SystemLinkClock::fire()
{
    quint64 expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) > 0) {
    }
    // Timers that these timers schedule wait for the next turn of the event loop, as a
    // zero-delay timer of Qt's would.
    const quint64 before = m_timers.nextSequence();
    while (auto timer = m_timers.takeDue(read(), before))
        if (timer->context)
            timer->fn();
    arm();
}

} // namespace quorvel
