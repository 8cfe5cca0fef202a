// The run log's records and next-launch rules, its store under concurrent writers, and the
// hang watch's decisions and freeze records in this process.

#include "Features/System/Model/HangWatch.h"
#include "Features/System/Model/LastRunNotice.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/RunLog.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using namespace quorvel;

namespace {

// 2001-01-01 00:00:00 UTC, the run log's reference date.
QDateTime reference(double seconds)
{
    // Milliseconds are the finest step kept; the cast drops the rest. 700000000.5 becomes
    // 978307200000 + 700000000500 ms, so the half second survives and dates can be compared
    // exactly.
    return QDateTime::fromMSecsSinceEpoch(978'307'200'000 + qint64(seconds * 1000), Qt::UTC);
}

// The folder must exist, since QFile does not create it. A failed QVERIFY marks the test as failed
// but returns only from this helper, so the caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests work at three levels. The log's rules and the hang watch's steps are fed made-up dates
// and need no waiting, the store is tested on files in temporary folders, and HangWatch and
// Recovery run as they do in a program, some with shortened timings. The tests share nothing but
// the helpers above.
class TestSystemRunLog : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the file left by earlier runs, the boot time and what begin() must make of
    // them. A running entry still in the file means that run did not end cleanly: unless a restart
    // explains it, it becomes the pending one, and the count goes up if it was unsettled or back
    // to 0 if it had settled.
    void nextLaunch_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("boot"); // seconds after the reference date; 0: unknown
        QTest::addColumn<QString>("pendingStartedAt"); // "none", or the pending run's start
        QTest::addColumn<qint64>("earlyFailures");

        const QByteArray unsettled = "{'version':'1.2','build':'7','startedAt':700000000.5,'settled':false,'frozenFor':0}";
        const QByteArray settled = "{'version':'1.2','build':'7','startedAt':700000000.5,'settled':true,'frozenFor':0}";
        const QByteArray frozen = "{'version':'1.2','build':'7','startedAt':700000000.5,'settled':false,"
                                  "'frozeAt':700000030,'frozenFor':15,'screen':'Setup'}";
        const QByteArray older = "{'version':'1.0','build':'3','startedAt':600000000,'settled':true,'frozenFor':0}";
        auto log = [](const QByteArray &body) { return test::jq(("{" + body + "}").constData()); };

        QTest::newRow("first launch, no file") << QByteArray() << 690000000.0 << "none" << qint64(0);
        // No running entry, so the last run ended cleanly: the count drops from 3 to 0, while the
        // incident still waiting from an older run stays.
        QTest::newRow("quit cleanly, older pending kept")
            << log("'earlyFailures':3,'pending':" + older) << 690000000.0 << "600000000" << qint64(0);
        QTest::newRow("killed before settling, once")
            << log("'running':" + unsettled + ",'earlyFailures':0") << 690000000.0 << "700000000.5" << qint64(1);
        // Only one pending run is kept: the newer one replaces the run from 600000000, and the
        // count goes from 1 to 2.
        QTest::newRow("killed before settling, twice")
            << log("'running':" + unsettled + ",'earlyFailures':1,'pending':" + older) << 690000000.0 << "700000000.5"
            << qint64(2);
        QTest::newRow("killed after settling")
            << log("'running':" + settled + ",'earlyFailures':1") << 690000000.0 << "700000000.5" << qint64(0);
        // The boot at 710000000 is later than the start at 700000000.5, so the restart explains
        // why the run never ended. It is dropped, the older pending run stays and the count
        // returns to 0.
        QTest::newRow("restart during a run that never froze")
            << log("'running':" + unsettled + ",'earlyFailures':1,'pending':" + older) << 710000000.0 << "600000000"
            << qint64(0);
        // The same boot time, but a recorded freeze outweighs the restart: the run becomes pending
        // and its failure is counted, 1 to 2.
        QTest::newRow("restart while frozen")
            << log("'running':" + frozen + ",'earlyFailures':1") << 710000000.0 << "700000000.5" << qint64(2);
        // Without a boot time a restart cannot be shown, so the run counts as killed.
        QTest::newRow("boot time unknown") << log("'running':" + unsettled + ",'earlyFailures':0") << 0.0 << "700000000.5"
                                           << qint64(1);
        // One more than this is past the end of qint64, where signed overflow is undefined, so the
        // count has to stay where it is.
        QTest::newRow("count at the largest value does not wrap")
            << log("'running':" + unsettled + ",'earlyFailures':9223372036854775807") << 0.0 << "700000000.5"
            << qint64(9223372036854775807);
        // One value of the wrong type voids the whole log, not just the run that holds it: nothing
        // becomes pending and the count of 1 is lost.
        QTest::newRow("a date as text is the empty log")
            << log("'running':{'version':'1','build':'1','startedAt':'2024-01-01T00:00:00Z','settled':false,'frozenFor':0},"
                   "'earlyFailures':1")
            << 0.0 << "none" << qint64(0);
        QTest::newRow("no earlyFailures is the empty log") << log("'running':" + unsettled) << 0.0 << "none" << qint64(0);
        // The pending run has no build. With no running entry the count would be 0 in any case, so
        // it is the missing pending run that shows the log was thrown away.
        QTest::newRow("a required key missing in pending")
            << log("'earlyFailures':1,'pending':{'version':'1','startedAt':1,'settled':true,'frozenFor':0}") << 0.0 << "none"
            << qint64(0);
        QTest::newRow("not JSON") << QByteArray("{\"earlyFailures\":") << 0.0 << "none" << qint64(0);
    }

    void nextLaunch()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, boot);
        QFETCH(QString, pendingStartedAt);
        QFETCH(qint64, earlyFailures);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel/run.json"));
        // Only rows with a file get the folder; in the first-launch row the store has to create
        // Quorvel itself.
        if (!file.isEmpty()) {
            QDir().mkpath(dir.filePath(QStringLiteral("Quorvel")));
            writeFile(path, file);
        }
        RunLogStore store(path);
        const QDateTime now = reference(720000000.25);
        const std::optional<QDateTime> bootedAt = boot > 0 ? std::optional(reference(boot)) : std::nullopt;
        // The callback edits the log the store has read, and the store then writes it back. The
        // build number is absent, which the fresh run below must show as 0.
        store.change([&](RunLog &log) { log.begin(RunLog::Build {QStringLiteral("2.0"), std::nullopt}, now, bootedAt); });

        const std::optional<RunLog> written = RunLog::decode(readFile(path));
        QVERIFY(written);
        QCOMPARE(written->earlyFailures, earlyFailures);
        if (pendingStartedAt == QLatin1String("none"))
            QVERIFY(!written->pending);
        else {
            QVERIFY(written->pending);
            QCOMPARE(written->pending->startedAt, reference(pendingStartedAt.toDouble()));
        }
        const RunLog::Run fresh {QStringLiteral("2.0"), QStringLiteral("0"), now, false, std::nullopt, 0, std::nullopt};
        QCOMPARE(written->running, std::optional(fresh));
    }

    void frozenRunKeepsItsFields()
    {
        const auto log = RunLog::decode(test::jq("{'running':{'version':'1','build':'2','startedAt':10,'settled':false,"
                                                 "'frozeAt':12.5,'frozenFor':7.25,'screen':'Setup'},'earlyFailures':0}"));
        QVERIFY(log && log->running);
        QVERIFY(log->running->froze());
        QCOMPARE(*log->running->frozeAt, reference(12.5));
        QCOMPARE(log->running->frozenFor, 7.25);
        QCOMPARE(log->running->screen, std::optional(QStringLiteral("Setup")));
        // The round trip also compares the fields not checked one by one above.
        QCOMPARE(RunLog::decode(log->encode()), log);
    }

    // A missing key and a null must read alike, and neither may come back as a null when the log
    // is written again.
    void absentKeysAreNotWritten_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("missing") << test::jq("{'running':{'version':'1','build':'2','startedAt':10,'settled':true,'frozenFor':0},"
                                             "'earlyFailures':0}");
        QTest::newRow("null") << test::jq("{'running':{'version':'1','build':'2','startedAt':10,'settled':true,'frozenFor':0,"
                                          "'frozeAt':null,'screen':null},'earlyFailures':0,'pending':null}");
    }

    void absentKeysAreNotWritten()
    {
        QFETCH(QByteArray, file);
        const auto log = RunLog::decode(file);
        QVERIFY(log && log->running);
        QVERIFY(!log->running->frozeAt && !log->running->screen && !log->pending);
        const QByteArray encoded = log->encode();
        QVERIFY(!encoded.contains("frozeAt"));
        QVERIFY(!encoded.contains("screen"));
        QVERIFY(!encoded.contains("pending"));
        QVERIFY(!encoded.contains("null"));
    }

    // Neither folder a nor b exists, and there is no running entry to settle. The store must
    // create both and write the one member an empty log has; the exact bytes also fix the layout,
    // without spaces or a final newline.
    void settleWithoutFileWritesTheEmptyLog()
    {
        QTemporaryDir dir;
        RunLogStore store(dir.filePath(QStringLiteral("a/b/run.json")));
        store.change([](RunLog &log) { log.settle(); });
        QCOMPARE(readFile(store.path()), QByteArray("{\"earlyFailures\":0}"));
    }

    void bootTimeFromProcStat_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<qint64>("seconds"); // 0: none
        QTest::newRow("btime") << QByteArray("cpu  1 2 3\nintr 5\nbtime 1765000000\nprocesses 9\n") << qint64(1765000000);
        QTest::newRow("zero") << QByteArray("btime 0\n") << qint64(0);
        QTest::newRow("missing") << QByteArray("cpu 1 2 3\n") << qint64(0);
        QTest::newRow("not a number") << QByteArray("btime soon\n") << qint64(0);
    }

    void bootTimeFromProcStat()
    {
        QFETCH(QByteArray, stat);
        QFETCH(qint64, seconds);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("stat")), stat);
        const auto booted = bootTime(dir.filePath(QStringLiteral("stat")));
        QCOMPARE(booted.has_value(), seconds > 0);
        if (booted)
            QCOMPARE(booted->toSecsSinceEpoch(), seconds);
        QVERIFY(bootTime()); // this machine's own
    }

    void concurrentChangesLoseNothing()
    {
        QTemporaryDir dir;
        RunLogStore store(dir.filePath(QStringLiteral("run.json")));
        std::vector<std::thread> writers;
        // Reading, changing and writing have to be one step in the store. If two threads both read
        // 41 and both wrote 42, one change would be lost and the sum would stay below 3 x 1000.
        for (int i = 0; i < 3; ++i)
            writers.emplace_back([&store] {
                for (int n = 0; n < 1000; ++n)
                    store.change([](RunLog &log) { ++log.earlyFailures; });
            });
        for (auto &writer : writers)
            writer.join();
        QCOMPARE(store.read().earlyFailures, qint64(3000));
    }

    void hangWatchStep_data()
    {
        QTest::addColumn<QList<double>>("ticks"); // seconds after the question's tick
        QTest::addColumn<QStringList>("steps");
        // With the default timings the first write comes at 5 s and the next after 5 s more; the
        // ticks between only wait.
        QTest::newRow("blocked 12 s") << QList<double> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                      << QStringList {"ask", "wait", "wait", "wait", "wait", "write 5", "wait", "wait",
                                                      "wait", "wait", "write 10", "wait", "wait"};
        QTest::newRow("blocked 4.5 s") << QList<double> {0, 1, 2, 3, 4, 4.5} << QStringList {"ask", "wait", "wait", "wait", "wait", "wait"};
        // At 10.2 only 4.9 s have passed since the write at 5.3, so it waits; at 10.3 it is 5 s
        // and it writes. Counting from the question instead would already write at 10.2.
        QTest::newRow("late ticks count from the value written")
            << QList<double> {0, 5.3, 10.2, 10.3, 16} << QStringList {"ask", "write 5.3", "wait", "write 10.3", "write 16"};
    }

    void hangWatchStep()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(QStringList, steps);
        HangWatch::State state;
        state.screen = QStringLiteral("Setup");
        const QDateTime asked = reference(5000);
        QStringList seen;
        for (double tick : ticks) {
            // Two clocks go in: nanoseconds to measure the freeze and a date to report. Tick 5.3
            // is 1005.3 s on the first and 5005.3 s after the reference date on the second. The
            // state is carried from step to step, so the ticks must be in order.
            const auto step = HangWatch::step(state, qint64(tick * 1e9) + 1'000'000'000'000, reference(5000 + tick), DiagnosticsTimings {});
            if (step.kind == HangWatch::Step::Kind::ask)
                seen << QStringLiteral("ask");
            else if (step.kind == HangWatch::Step::Kind::wait)
                seen << QStringLiteral("wait");
            else {
                seen << QStringLiteral("write %1").arg(step.stuck);
                QCOMPARE(step.since, asked); // every write of one freeze carries the question's date
                QCOMPARE(step.screen, std::optional(QStringLiteral("Setup")));
            }
        }
        QCOMPARE(seen, steps);
    }

    // The main thread is blocked here, in the test itself, until the watch's thread has
    // written the freeze; the answer then clears it.
    void hangWatchRecordsAndClears()
    {
        QTemporaryDir dir;
        auto store = std::make_shared<RunLogStore>(dir.filePath(QStringLiteral("run.json")));
        // The watch writes a freeze into the running entry, so a run has to begin first;
        // blockUntilFrozen also reads that entry without a check.
        store->change([](RunLog &log) { log.begin({}, QDateTime::currentDateTimeUtc(), std::nullopt); });
        DiagnosticsTimings quick;
        quick.hangTick = std::chrono::milliseconds(20);
        quick.frozenAfter = 0.2;
        quick.rewriteEvery = 0.2;
        int answers = 0;
        HangWatch watch(store, [&answers] { ++answers; return QStringLiteral("1 pane, activity view"); }, quick);

        // Blocked before the first answer: written with no screen.
        auto blockUntilFrozen = [&] {
            // msleep handles no events, so the watch's question stays unanswered; QTest::qWait
            // would let the answer through. The loop gives up after 3000 x 10 ms, 30 s, and the
            // caller's froze() check then fails.
            for (int i = 0; i < 3000 && !store->read().running->froze(); ++i)
                QThread::msleep(10);
            return store->read();
        };
        RunLog frozen = blockUntilFrozen();
        QVERIFY(frozen.running->froze());
        QVERIFY(!frozen.running->screen);
        QVERIFY(frozen.running->frozenFor >= 0.2);
        // QTRY runs the event loop between tries, which lets the answer through. Waiting for
        // answers > 0 as well makes sure the next freeze has a screen to carry.
        QTRY_VERIFY_WITH_TIMEOUT(!store->read().running->froze() && answers > 0, 20000);

        // Blocked after an answer: the last answer's screen goes with it.
        frozen = blockUntilFrozen();
        QVERIFY(frozen.running->froze());
        QCOMPARE(frozen.running->screen, std::optional(QStringLiteral("1 pane, activity view")));
        QTRY_VERIFY_WITH_TIMEOUT(!store->read().running->froze(), 20000);
        const RunLog cleared = store->read();
        // Clearing takes back the whole freeze, its length and screen as well as its date.
        QCOMPARE(cleared.running->frozenFor, 0.0);
        QVERIFY(!cleared.running->screen);
    }

    void recoveryDecidesTheScreen_data()
    {
        QTest::addColumn<qint64>("failures"); // early failures before the begin; the run is unsettled
        QTest::addColumn<bool>("optionHeld");
        QTest::addColumn<int>("screen"); // -1 none
        QTest::newRow("no file") << qint64(-1) << false << -1;
        // The unsettled run in the file raises the count from 0 to 1 when Recovery begins its own
        // run. The screen needs 2, as in the row that starts from 1.
        QTest::newRow("one failure shows only the incident") << qint64(0) << false << -1;
        QTest::newRow("healthy, Alt held") << qint64(-1) << true << int(Recovery::Reason::asked);
        QTest::newRow("second failure") << qint64(1) << false << int(Recovery::Reason::failedToOpen);
        QTest::newRow("second failure, Alt held") << qint64(1) << true << int(Recovery::Reason::failedToOpen);
    }

    void recoveryDecidesTheScreen()
    {
        QFETCH(qint64, failures);
        QFETCH(bool, optionHeld);
        QFETCH(int, screen);
        QTemporaryDir dir;
        auto store = std::make_shared<RunLogStore>(dir.filePath(QStringLiteral("run.json")));
        if (failures >= 0)
            // Started in 2032, after this machine's boot, so that it is not dropped as a restart.
            writeFile(store->path(), test::jq(QStringLiteral("{'running':{'version':'1','build':'2','startedAt':1000000000,"
                                                             "'settled':false,'frozenFor':0},'earlyFailures':%1}")
                                                  .arg(failures).toUtf8().constData()));
        // The constructor already begins the new run in the log and decides, so what the file
        // holds must be written before it.
        Recovery recovery(store, optionHeld);
        QCOMPARE(recovery.screen() ? int(*recovery.screen()) : -1, screen);
        QCOMPARE(recovery.incident().has_value(), failures >= 0);
    }

    void lastRunNotice_data()
    {
        QTest::addColumn<bool>("incident");
        QTest::addColumn<bool>("froze");
        QTest::addColumn<int>("reported"); // -1 none
        QTest::addColumn<QString>("title"); // empty: no bar
        QTest::addColumn<QString>("detail");
        QTest::newRow("nothing") << false << false << -1 << "" << "";
        QTest::newRow("froze") << true << true << -1 << "Quorvel froze last time" << "Your sessions kept running";
        QTest::newRow("quit") << true << false << -1 << "Quorvel quit unexpectedly" << "Your sessions kept running";
        // The outcome of a report shows only when there is no incident waiting.
        QTest::newRow("incident wins over an outcome") << true << false << int(Recovery::Outcome::sent)
                                                       << "Quorvel quit unexpectedly" << "Your sessions kept running";
        QTest::newRow("sent") << false << false << int(Recovery::Outcome::sent) << "Report sent" << "Thank you";
        QTest::newRow("saved") << false << false << int(Recovery::Outcome::saved) << "Report saved" << "Thank you";
    }

    void lastRunNotice()
    {
        QFETCH(bool, incident);
        QFETCH(bool, froze);
        QFETCH(int, reported);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        std::optional<RunLog::Run> run;
        if (incident) {
            run = RunLog::Run {};
            if (froze)
                run->frozeAt = reference(3);
        }
        const auto notice = LastRunNotice::of(run, reported < 0 ? std::nullopt : std::optional(Recovery::Outcome(reported)));
        QCOMPARE(notice.has_value(), !title.isEmpty());
        if (notice) {
            QCOMPARE(notice->title, title);
            QCOMPARE(notice->detail, detail);
            QCOMPARE(notice->offersReport, incident);
        }
    }

    void recoveryFlagsWithoutStore()
    {
        // Without a store nothing can be recorded, so even the request passed as true gives no
        // screen and start() does nothing. The reporting flag needs no store.
        Recovery recovery(nullptr, true);
        QVERIFY(!recovery.screen());
        recovery.start([] { return QString(); });
        QVERIFY(!recovery.isStarted());
        recovery.setReporting(true);
        QVERIFY(recovery.isReporting());
    }

    void finishReportForgetsThePendingRun()
    {
        QTemporaryDir dir;
        auto store = std::make_shared<RunLogStore>(dir.filePath(QStringLiteral("run.json")));
        writeFile(store->path(), test::jq("{'running':{'version':'1','build':'2','startedAt':1000000000,'settled':true,"
                                          "'frozenFor':0},'earlyFailures':0}"));
        DiagnosticsTimings quick;
        // The outcome is shown for 50 ms instead of the default time, so that the last check need
        // not wait long.
        quick.reportShown = std::chrono::milliseconds(50);
        Recovery recovery(store, false, nullptr, quick);
        QVERIFY(recovery.incident());
        recovery.finishReport(Recovery::Outcome::saved);
        // The incident and the outcome change within the call. The pending run in the file and the
        // end of the outcome may come later, so those are polled.
        QVERIFY(!recovery.incident());
        QCOMPARE(recovery.reported(), std::optional(Recovery::Outcome::saved));
        QTRY_VERIFY(!store->read().pending);
        QTRY_VERIFY(!recovery.reported());
    }

    void startTwiceMakesOneWatch()
    {
        QTemporaryDir dir;
        auto store = std::make_shared<RunLogStore>(dir.filePath(QStringLiteral("run.json")));
        // The true asks for the recovery screen, which leaveScreen() needs to have something to
        // leave.
        Recovery recovery(store, true);
        recovery.start([] { return QStringLiteral("Recovery screen"); });
        QVERIFY(recovery.isStarted());
        recovery.start([] { return QString(); });
        recovery.leaveScreen();
        QVERIFY(!recovery.screen());
        recovery.leaveScreen(); // nothing to leave: no second settle timer
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestSystemRunLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_runlog.moc"
