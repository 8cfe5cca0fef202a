// The application binary itself, started with a home of its own: its start begins a run in
// run.json, and SIGTERM (as at logout) ends it as a clean quit, so the next start has no
// incident; SIGKILL leaves the run behind for the next start.

#include "DesktopProcess.h"
#include "Features/System/Model/RunLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

class TestSystemAppRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString runLog() const { return m_home.filePath(QStringLiteral("data/Quorvel/run.json")); }

    void start(QProcess &app)
    {
        QVERIFY(test::startDesktop(app, m_home.path()));
    }

    bool running() const
    {
        const RunLog log = RunLogStore(runLog()).read();
        return log.running.has_value();
    }

private slots:
    void sigtermQuitsCleanlyAndSigkillDoesNot()
    {
        QProcess first;
        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(running(), 60000);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY(!running());
        QVERIFY(!RunLogStore(runLog()).read().pending);

        QProcess second;
        start(second);
        QTRY_VERIFY_WITH_TIMEOUT(running(), 60000);
        const QDateTime started = RunLogStore(runLog()).read().running->startedAt;
        ::kill(pid_t(second.processId()), SIGKILL);
        QVERIFY(second.waitForFinished(60000));

        QProcess third;
        start(third);
        QTRY_VERIFY_WITH_TIMEOUT(running() && RunLogStore(runLog()).read().running->startedAt != started, 60000);
        const RunLog log = RunLogStore(runLog()).read();
        QVERIFY(log.pending);
        QCOMPARE(log.pending->startedAt, started);
        QCOMPARE(log.earlyFailures, qint64(1));
        ::kill(pid_t(third.processId()), SIGTERM);
        QVERIFY(third.waitForFinished(60000));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSystemAppRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_app_run.moc"
