#pragma once

// Small helpers shared by the tests.
//
// moc 6.4 misreads raw string literals, so JSON fixtures in files with Q_OBJECT classes are
// written with single quotes and turned into JSON by jq(): jq("{'type':'ping'}").
// A literal single quote inside a fixture is written as \\' (backslash, quote).

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>

namespace quorvel::test {

inline QByteArray jq(const char *text)
{
    QByteArray out;
    for (const char *p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == '\'') {
            out += '\'';
            ++p;
        } else if (*p == '\'') {
            out += '"';
        } else {
            out += *p;
        }
    }
    return out;
}

// Polls `condition` while the event loop runs (where the thread has one), until it holds or
// `ms` pass.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Runs the event loop until `condition` holds or `ms` pass, looking every few milliseconds.
// Unlike QTest::qWaitFor, which sleeps 10 ms between its turns of the loop, it never stops
// serving the thread's events: a peer that asks the application many questions in a row (an
// accessibility client, say) is answered at once, not once a sleep.
inline bool loopUntil(const std::function<bool()> &condition, int ms = 15000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    deadline.start(ms);
    loop.exec();
    return condition();
}

} // namespace quorvel::test
