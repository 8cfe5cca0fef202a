// The settings reset: the keys it removes as a table, a requested reset on a real settings
// file beside a data file it must not touch, and the relauncher waiting for a sleeper.

#include "App/KeptOverReset.h"
#include "Features/System/Model/SettingsReset.h"
#include "Features/System/Model/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

// Three levels of the reset are covered: the choice of keys as a plain function, the reset on a
// real settings file, and the helper that starts a program once a given process is gone. The tests
// share no state; those that need files use a temporary folder of their own.
class TestSystemReset : public QObject {
    Q_OBJECT

private slots:
    void keysToRemove_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("none") << QStringList {} << QStringList {};
        QTest::newRow("kept five") << QStringList {"quorvel.mac.onboarded", "quorvel.mac.allowed", "quorvel.pinnedFolders",
                                                   "quorvel.recentFolders", "quorvel.removedFolders"}
                                   << QStringList {};
        // A shared beginning is not enough to keep a key: quorvel.talkative starts with the same
        // letters as quorvel.talk.voice but has no dot after talk, and it goes.
        QTest::newRow("voice and updater keys stay") << QStringList {"quorvel.talk.voice", "SUEnableAutomaticChecks", "quorvel.talkative"}
                                                     << QStringList {"quorvel.talkative"};
        // QCOMPARE on lists checks the order too. Capitals sort before small letters, so Su.lower
        // leads; it also shows that case counts, as SUEnableAutomaticChecks stays and Su.lower
        // does not.
        QTest::newRow("sorted, the request itself goes")
            << QStringList {"sessionViewMode", "quorvel.mac.resetRequested", "quorvel.mac.keepAwake", "Su.lower"}
            << QStringList {"Su.lower", "quorvel.mac.keepAwake", "quorvel.mac.resetRequested", "sessionViewMode"};
    }

    void keysToRemove()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, removed);
        QCOMPARE(SettingsReset::keysToRemove(keys, settings::keptOverReset()), removed);
    }

    void requestedResetKeepsDataFiles()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("run.json"));
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"earlyFailures\":0}");
        file.close();
        SettingsStore settings(dir.filePath(QStringLiteral("Quorvel.conf")));
        settings.setBool(QStringLiteral("quorvel.mac.keepAwake"), true);
        settings.setBool(QStringLiteral("quorvel.mac.onboarded"), true);
        SettingsReset::resetIfRequested(&settings, settings::keptOverReset()); // not asked for: nothing goes
        QVERIFY(settings.contains(QStringLiteral("quorvel.mac.keepAwake")));
        // The request is an ordinary key in the same store. It goes with the others, so that one
        // request causes one reset; of the three keys set here only the onboarded one is left.
        settings.setBool(settings::resetRequested.key(), true);
        SettingsReset::resetIfRequested(&settings, settings::keptOverReset());
        QCOMPARE(settings.keys(), QStringList {"quorvel.mac.onboarded"});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"earlyFailures\":0}"));
    }

    void relauncherWaitsForTheProcessToEnd()
    {
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        const QString program = dir.filePath(QStringLiteral("program"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8());
        // Linux refuses to run a file that is still open for writing, so the script is closed
        // before the relauncher can reach it.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess sleeper;
        sleeper.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(sleeper.waitForStarted(10000));
        QVERIFY(SettingsReset::startRelauncher(program, sleeper.processId()));
        // Gives a relauncher that does not wait the time to run the script, which would create the
        // file checked next.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(started)); // the watched process still runs
        ::kill(pid_t(sleeper.processId()), SIGKILL);
        // Also collects the killed child: until its parent does, it stays in the process table as
        // a zombie under the same id.
        QVERIFY(sleeper.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSystemReset test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_reset.moc"
