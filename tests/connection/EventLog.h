#pragma once

// Collects a connection's events in the order they arrive, for the tests to read.

#include "Connection/DaemonConnection.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel::test {

struct ConnectionEvent {
    enum class Kind { state, frame, latency, route, finished };
    Kind kind;
    DaemonConnection::State state;
    std::optional<DaemonFrame> frame;
    double latency = 0;
    ConnectionRoute::Kind routeKind = ConnectionRoute::Kind::lan;
    bool sealed = false;
    qint64 atMs = 0;
};

class EventLog {
public:
    explicit EventLog(DaemonConnection *connection)
    {
        m_clock.start();
        auto at = [this] { return m_clock.elapsed(); };
        QObject::connect(connection, &DaemonConnection::stateChanged, connection, [this, at](const DaemonConnection::State &s) {
            events.push_back({ConnectionEvent::Kind::state, s, std::nullopt, 0, {}, false, at()});
        });
        QObject::connect(connection, &DaemonConnection::frameReceived, connection, [this, at](const DaemonFrame &f) {
            events.push_back({ConnectionEvent::Kind::frame, {}, f, 0, {}, false, at()});
        });
        QObject::connect(connection, &DaemonConnection::latencyMeasured, connection, [this, at](double seconds) {
            events.push_back({ConnectionEvent::Kind::latency, {}, std::nullopt, seconds, {}, false, at()});
        });
        QObject::connect(connection, &DaemonConnection::routeEstablished, connection, [this, at](ConnectionRoute::Kind k, bool sealed) {
            events.push_back({ConnectionEvent::Kind::route, {}, std::nullopt, 0, k, sealed, at()});
        });
        QObject::connect(connection, &DaemonConnection::finished, connection, [this, at] {
            events.push_back({ConnectionEvent::Kind::finished, {}, std::nullopt, 0, {}, false, at()});
        });
    }

    std::vector<ConnectionEvent> events;

    int count(const std::function<bool(const ConnectionEvent &)> &match) const
    {
        int n = 0;
        for (const auto &e : events)
            n += match(e) ? 1 : 0;
        return n;
    }
    template <class F>
    int frames() const
    {
        return count([](const ConnectionEvent &e) { return e.frame && e.frame->is<F>(); });
    }
    int states(DaemonConnection::State::Kind kind) const
    {
        return count([kind](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::state && e.state.kind == kind; });
    }
    std::vector<DaemonConnection::State> stateList() const
    {
        std::vector<DaemonConnection::State> out;
        for (const auto &e : events)
            if (e.kind == ConnectionEvent::Kind::state)
                out.push_back(e.state);
        return out;
    }
    // The sessions the service said were removed, in the order it said so.
    QStringList removedSessions() const
    {
        QStringList ids;
        for (const auto &e : events)
            if (e.frame)
                if (const auto *r = e.frame->as<DaemonFrame::SessionRemoved>())
                    ids << r->sessionId;
        return ids;
    }
    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
};

inline ClientInfo testClient()
{
    return ClientInfo {QStringLiteral("Quorvel for Linux"), QStringLiteral("linux"), QStringLiteral("0.0.0-test")};
}

// Short timings for tests: the same shape as the real ones, a tenth as long, except that a
// busy test machine still gets two seconds to welcome.
inline ConnectionTimings quickTimings()
{
    ConnectionTimings t = ConnectionTimings {}.scaled(0.1);
    t.welcome = std::chrono::milliseconds(2000);
    return t;
}

// quickTimings() for a test that only looks at the first attempt: a reconnection waits out the
// test.
inline ConnectionTimings firstAttemptTimings()
{
    ConnectionTimings t = quickTimings();
    t.backoffStep = std::chrono::milliseconds(60000);
    t.backoffCap = std::chrono::milliseconds(60000);
    return t;
}

} // namespace quorvel::test
