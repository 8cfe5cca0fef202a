// Real runs of a host process that does the application's start-up recovery, each test
// with a data folder of its own: killed, frozen and then killed, and ended by signals.

#include "Features/System/Model/RunLog.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

// The tests drive a host process through its pipes: it prints one JSON line with what it decided
// at start, then takes commands such as freeze and quit on its input. What a run leaves behind is
// judged from the run log on disk and from the decision line of the next run, so the order of runs
// within a test matters.
class TestSystemRuns : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // Has to match the XDG_DATA_HOME set in startRun(), or the tests would look at a file the host
    // never writes.
    QString runLogPath() const { return m_home.filePath(QStringLiteral("data/Quorvel/run.json")); }

    // Starts a run, waits for its decision line and returns it; the process stays running.
    QJsonObject startRun(QProcess &process, const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // If the test program dies, the kernel kills the host too, so no stray run goes on writing
        // the log.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SYSTEM_RUN_HOST), arguments);
        if (!process.waitForStarted(30000))
            return {};
        // One read may bring only part of a line, so this waits until a line is complete. It ends
        // early when the host exits or sends nothing for 30 s.
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        return QJsonDocument::fromJson(process.readLine()).object();
    }

    static void kill(QProcess &process, int signal)
    {
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
    }

private slots:
    // QTest calls this before every test function and every data row, so each starts as a first
    // launch, with no log from the one before.
    void init() { QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively(); }

    void killedTwiceBeforeSettlingOpensRecovery()
    {
        // The first run finds no log. The second finds the first one unsettled: count 1, an
        // incident and a bar, but no screen. Only the third, with count 2, opens the recovery
        // screen. SIGKILL cannot be caught, so each run killed here leaves its running entry
        // behind.
        for (int run = 0; run < 2; ++run) {
            QProcess process;
            const QJsonObject decided = startRun(process);
            QCOMPARE(decided.value(QStringLiteral("incident")).toBool(), run > 0);
            if (run > 0)
                QCOMPARE(decided.value(QStringLiteral("bar")).toString(), QStringLiteral("Quorvel quit unexpectedly"));
            QVERIFY(!decided.contains(QStringLiteral("screen")));
            kill(process, SIGKILL);
        }
        QProcess third;
        QCOMPARE(startRun(third).value(QStringLiteral("screen")).toString(), QStringLiteral("failedToOpen"));
        QCOMPARE(RunLogStore(runLogPath()).read().earlyFailures, qint64(2));
        kill(third, SIGTERM);
        QCOMPARE(RunLogStore(runLogPath()).read().running, std::nullopt);
    }

    void frozenAndKilledIsRememberedAsAFreeze()
    {
        QProcess process;
        startRun(process, {QStringLiteral("--quick")});
        // Let the main thread answer once, so the freeze carries a screen.
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        QCOMPARE(process.readLine().trimmed(), QByteArray("answered"));
        process.write("freeze\n");
        process.waitForBytesWritten();
        QTRY_VERIFY_WITH_TIMEOUT(RunLogStore(runLogPath()).read().running && RunLogStore(runLogPath()).read().running->froze(), 30000);
        const RunLog frozen = RunLogStore(runLogPath()).read();
        QCOMPARE(frozen.running->screen, std::optional(QStringLiteral("1 pane, terminal view")));
        QVERIFY(frozen.running->frozenFor > 0);
        // Killed while still frozen, so no answer can clear the freeze from the log.
        kill(process, SIGKILL);

        QProcess next;
        const QJsonObject decided = startRun(next);
        QVERIFY(decided.value(QStringLiteral("incident")).toBool());
        QVERIFY(decided.value(QStringLiteral("froze")).toBool());
        QCOMPARE(decided.value(QStringLiteral("incidentScreen")).toString(), QStringLiteral("1 pane, terminal view"));
        QCOMPARE(decided.value(QStringLiteral("bar")).toString(), QStringLiteral("Quorvel froze last time"));
        kill(next, SIGTERM);
    }

    void signalsQuitCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP (logout)") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalsQuitCleanly()
    {
        QFETCH(int, signal);
        QProcess process;
        startRun(process);
        kill(process, signal);
        // A signal left to its default action would give CrashExit; a normal exit shows that the
        // host caught it and quit by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!RunLogStore(runLogPath()).read().running);

        QProcess next;
        const QJsonObject decided = startRun(next);
        QVERIFY(!decided.value(QStringLiteral("incident")).toBool());
        QVERIFY(!decided.contains(QStringLiteral("screen")));
        kill(next, SIGTERM);
    }

    void recoveryArgumentAsks()
    {
        QProcess process;
        QCOMPARE(startRun(process, {QStringLiteral("--recovery")}).value(QStringLiteral("screen")).toString(),
                 QStringLiteral("asked"));
        // The quit command is the clean end without a signal, and it too must take the running
        // entry out of the log.
        process.write("quit\n");
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!RunLogStore(runLogPath()).read().running);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestSystemRuns test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_runs.moc"
