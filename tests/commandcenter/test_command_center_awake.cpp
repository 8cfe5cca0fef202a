// The keep-awake inhibitor of a live talk, read from the stand-in logind on a private system
// bus: held from start or resume to pause or end.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "tests/support/PrivateBus.h"
#include "tests/commandcenter/LinksHost.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

// Drives a demo talk through start, pause, resume and end, and checks from outside the controller
// that an inhibitor is taken and given back. A helper process, started once for the whole run,
// prints JSON lines; count and waitFor collect them into one growing list, so expected numbers are
// totals since the helper started. main sets up the buses before the application object exists,
// and the helper inherits the system bus address from the environment.
class TestCommandCenterAwake : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> m_inhibitor;
    QList<QJsonObject> m_events;

    int count(const QString &name)
    {
        // Takes only whole lines, so half-written JSON stays in the process buffer until the rest
        // arrives.
        while (m_inhibitor->canReadLine())
            m_events << QJsonDocument::fromJson(m_inhibitor->readLine()).object();
        return int(std::count_if(m_events.cbegin(), m_events.cend(), [&](const QJsonObject &e) { return e.value("event"_L1).toString() == name; }));
    }
    bool waitFor(const QString &name, int times)
    {
        // Each round blocks for up to 50 ms and recounts. Events read earlier stay in the list, so
        // one that came before the call still counts.
        return QTest::qWaitFor([&] {
            m_inhibitor->waitForReadyRead(50);
            return count(name) >= times;
        }, 20000);
    }

private slots:
    void initTestCase()
    {
        m_inhibitor = std::make_unique<QProcess>();
        // Runs in the child before exec: the kernel then kills the helper if the test dies without
        // reaching cleanupTestCase.
        m_inhibitor->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_inhibitor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_inhibitor->start(QStringLiteral(QUORVEL_INHIBITOR), {u"--system"_s});
        QVERIFY(m_inhibitor->waitForStarted(10000));
        QVERIFY(waitFor(u"ready"_s, 1));
    }
    void cleanupTestCase()
    {
        ::kill(pid_t(m_inhibitor->processId()), SIGKILL);
        m_inhibitor->waitForFinished(10000);
    }

    void heldWhileTheTalkRunsUnpaused()
    {
        PairedDaemon d;
        d.id = u"demo"_s;
        d.name = u"Demo Mac"_s;
        d.host = u"127.0.0.1"_s;
        std::unique_ptr<MacLink> demo(demoLink(d, {}, std::nullopt, LinkClock::system()));
        CommandCenterController::Environment env;
        // With an hourly tick the timer doesn't move the script on during the test.
        env.timings.tick = std::chrono::hours(1);
        LinksHost host({demo.get()});
        CommandCenterController c(env);
        c.setHost(&host, {});
        QVERIFY(!c.isKeepingAwake());
        c.start();
        QVERIFY(waitFor(u"login1.inhibit"_s, 1));
        QVERIFY(c.isKeepingAwake());
        c.pause(std::nullopt, 300);
        // The controller's own flag drops at once, while the release travels over the bus and has
        // to be waited for.
        QVERIFY(!c.isKeepingAwake());
        QVERIFY(waitFor(u"login1.released"_s, 1));
        c.resume();
        // Two in total, so the resume took a new inhibitor.
        QVERIFY(waitFor(u"login1.inhibit"_s, 2));
        c.end();
        QVERIFY(waitFor(u"login1.released"_s, 2));
        QVERIFY(!c.isKeepingAwake());
        QCOMPARE(count(u"login1.inhibit"_s), 2);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    test::PrivateBus system;
    test::PrivateBus session;
    // The system bus first: starting a bus names it the session bus of this process.
    if (!system.start(dir.filePath(u"system"_s)))
        return 1;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().toLatin1());
    if (!session.start(dir.filePath(u"session"_s)))
        return 1;
    QCoreApplication app(argc, argv);
    TestCommandCenterAwake test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_command_center_awake.moc"
