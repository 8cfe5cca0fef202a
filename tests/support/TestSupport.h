#pragma once

// Small helpers shared by the tests.
//
// moc 6.4 misreads raw string literals, so JSON fixtures in files with Q_OBJECT classes are
// written with single quotes and turned into JSON by jq(): jq("{'type':'ping'}").
// A literal single quote inside a fixture is written as \\' (backslash, quote).

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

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

} // namespace quorvel::test
