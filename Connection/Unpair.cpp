#include "Connection/Unpair.h"

#include "Connection/DaemonConnection.h"
#include "Connection/Pairing.h"

#include <QCoroSignal>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace quorvel {

namespace {

// Milliseconds on a clock that also counts the time the machine spends asleep.
qint64 bootClockMs()
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Qt's timers stand still while the machine sleeps, so the deadline is checked against the
// boot clock at least once a second, and acted on once it has passed.
class SleepCountingDeadline {
public:
    SleepCountingDeadline(std::chrono::milliseconds timeout, std::function<void()> expired)
        : m_deadline(bootClockMs() + timeout.count()), m_expired(std::move(expired))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { check(); });
        arm();
    }
    // Cancelling is destroying: a cancelled deadline does nothing.

private:
    void arm()
    {
        const qint64 left = m_deadline - bootClockMs();
        m_timer.start(int(std::clamp<qint64>(left, 0, 1000)));
    }
    void check()
    {
        if (bootClockMs() >= m_deadline)
            m_expired();
        else
            arm();
    }

    qint64 m_deadline;
    std::function<void()> m_expired;
    QTimer m_timer;
};

} // namespace

QCoro::Task<bool> unpairComputer(std::vector<ConnectionRoute> routes, QString token, ClientInfo client,
                                 std::chrono::milliseconds timeout, ConnectionTimings timings)
{
    auto connection = std::make_unique<DaemonConnection>(std::move(routes), std::move(token), std::move(client), timings);
    DaemonConnection *c = connection.get();
    auto stillPaired = std::make_shared<bool>(true);

    QObject::connect(c, &DaemonConnection::frameReceived, c, [c, stillPaired](const DaemonFrame &frame) {
        if (frame.is<DaemonFrame::Welcome>()) {
            c->send(ClientFrame::Unpair {});
        } else if (frame.is<DaemonFrame::Unpaired>()) {
            c->close();
            *stillPaired = false;
        } else if (const auto *error = frame.as<DaemonFrame::Error>()) {
            if (error->code == ErrorCode::unauthorized) {
                c->close();
                *stillPaired = false;
            } else if (error->code == ErrorCode::unsupportedProtocol) {
                c->close();
            }
        }
    });

    auto deadline = std::make_unique<SleepCountingDeadline>(timeout, [c] { c->close(); });
    c->start();
    co_await qCoro(c, &DaemonConnection::finished);
    deadline.reset();
    // Resumed from inside the connection's own signal: let it go once that has returned.
    connection.release()->deleteLater();
    co_return *stillPaired;
}

QCoro::Task<bool> unpairComputer(PairedDaemon daemon, ClientInfo client, std::chrono::milliseconds timeout)
{
    auto list = routes(daemon, ConnectionRoute::Kind::lan);
    co_return co_await unpairComputer(std::move(list), daemon.token, std::move(client), timeout);
}

} // namespace quorvel
