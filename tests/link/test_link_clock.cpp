// The clock a link waits by: the real one reads the boot-time clock, which goes on through a
// suspend, and runs its timers by that clock's time, in order, skipping those whose owner is
// gone.

#include "Link/LinkClock.h"

#include <QTest>

#include <time.h>

#include <memory>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

LinkClock::Duration bootTime()
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::duration_cast<LinkClock::Duration>(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

} // namespace

class TestLinkClock : public QObject {
    Q_OBJECT

private slots:
    void readsBootTime()
    {
        QVERIFY(dynamic_cast<SystemLinkClock *>(LinkClock::system()));
        QCOMPARE(SystemLinkClock::clockId, CLOCK_BOOTTIME);
        for (int i = 0; i < 50; ++i) {
            const auto before = bootTime();
            const auto now = LinkClock::system()->now();
            const auto after = bootTime();
            QVERIFY(before <= now);
            QVERIFY(now <= after);
        }
    }

    // Each timer runs no earlier than its due time on the clock, in due order, ties in the
    // order they were scheduled; one whose context is gone never runs.
    void timersRunByItsTime()
    {
        SystemLinkClock clock;
        QObject owner;
        auto doomed = std::make_unique<QObject>();
        struct Shot {
            QString name;
            LinkClock::Duration due;
            LinkClock::Duration ran;
        };
        std::vector<Shot> shots;
        auto schedule = [&](const QString &name, LinkClock::Duration delay, QObject *context) {
            const auto due = clock.now() + delay;
            clock.singleShot(delay, context, [&, name, due] { shots.push_back({name, due, clock.now()}); });
        };
        schedule("late", 60ms, &owner);
        schedule("first", 15ms, &owner);
        schedule("second", 15ms, &owner);
        schedule("gone", 20ms, doomed.get());
        schedule("now", 0ms, &owner);
        QCOMPARE(clock.pending(), 5);
        doomed.reset();
        QCOMPARE(clock.pending(), 4);
        QVERIFY(shots.empty()); // nothing runs before the event loop turns

        QTRY_COMPARE(shots.size(), size_t(4));
        QStringList order;
        for (const Shot &s : shots) {
            order << s.name;
            QVERIFY2(s.ran >= s.due, qPrintable(s.name));
        }
        QCOMPARE(order, QStringList({"now", "first", "second", "late"}));
        QCOMPARE(clock.pending(), 0);
    }

    // A timer scheduled by a running timer, with no delay, waits for the next turn, and one
    // scheduled from another thread runs on the main thread.
    void timersFromTimersAndThreads()
    {
        SystemLinkClock clock;
        QObject owner;
        QStringList ran;
        QThread *mainThread = QThread::currentThread();
        clock.singleShot(0ms, &owner, [&] {
            ran << "outer";
            clock.singleShot(0ms, &owner, [&] { ran << "inner"; });
            ran << "outer done";
        });
        QTRY_COMPARE(ran, QStringList({"outer", "outer done", "inner"}));

        bool onMain = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            clock.singleShot(5ms, &owner, [&] { onMain = QThread::currentThread() == mainThread; ran << "posted"; });
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_VERIFY(ran.contains("posted"));
        QVERIFY(onMain);
    }
};

QTEST_MAIN(TestLinkClock)
#include "test_link_clock.moc"
