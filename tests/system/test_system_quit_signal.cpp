// The application binary, in a home of its own, against the stand-in service on the fixed
// ports, with a tool window open that holds a terminal tab: quit by each of the signals a
// desktop logout sends, it closes the window as quitting does, not as the person would. The
// stored toolbox still has the window with its tab, and the service was never asked to end the
// tab's terminal session.
//
// The application always looks on 127.0.0.1:7788, so the test runs in a network namespace of
// its own; where none can be made, runs of the tests on those ports take turns through a lock.

#include "Features/System/Model/SettingsStore.h"
#include "DesktopProcess.h"
#include "PrivateNetwork.h"
#include "Standin.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

bool g_privateNetwork = false;

const QString kToolboxKey = QStringLiteral("quorvel.mac.groupBrowsers");

QJsonObject session(const QString &id, const QString &agent)
{
    const QString since = QStringLiteral("2026-01-01T10:00:00.000Z");
    return {{QStringLiteral("id"), id},          {QStringLiteral("name"), id},         {QStringLiteral("agent"), agent},
            {QStringLiteral("cwd"), QStringLiteral("/tmp")}, {QStringLiteral("status"), QStringLiteral("idle")},
            {QStringLiteral("statusSince"), since}, {QStringLiteral("lastLine"), QString()}, {QStringLiteral("createdAt"), since},
            {QStringLiteral("group"), QStringLiteral("g")}};
}

// A Claude session and the shell session of the terminal tab, both in group g.
QJsonArray sessions() { return {session(QStringLiteral("a"), QStringLiteral("claude")), session(QStringLiteral("t"), QStringLiteral("shell"))}; }

// The group's toolbox as the settings file keeps it: an empty main toolbox, and tool window W1
// with the terminal tab of session t.
const char *kStoredToolbox = R"({"g":{"isOpen":false,"tools":[],"windows":[{"id":"W1","boxes":[{"id":"main","tabs":["terminal:t"]}]}]}})";

} // namespace

class TestSystemQuitSignal : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Standin> m_service;
    int m_lock = -1;

    QJsonArray received(const QString &type, const QString &sessionId) const
    {
        QJsonArray out;
        for (const QJsonValue &v : m_service->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")) == type && v.toObject().value(QLatin1String("sessionId")) == sessionId)
                out.append(v);
        return out;
    }

private slots:
    void initTestCase()
    {
        if (!g_privateNetwork) {
            qInfo("No private network here: waiting for other runs on the fixed ports to end.");
            m_lock = ::open("/tmp/quorvel-first-run.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            QVERIFY(m_lock >= 0);
            QCOMPARE(::flock(m_lock, LOCK_EX), 0);
        }
        m_service = std::make_unique<Standin>(m_dir.path());
        Standin::Setup setup;
        QJsonArray scripted;
        for (const QJsonValue &s : sessions())
            scripted.append(QJsonObject {{QStringLiteral("session"), s}});
        setup.script = QJsonDocument(QJsonObject {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("desk")},
                                                                                          {QStringLiteral("name"), QStringLiteral("Desk")}}},
                                                  {QStringLiteral("sessions"), scripted}})
                           .toJson(QJsonDocument::Compact);
        setup.extraArgs = {QStringLiteral("--version"), QStringLiteral("0.2.0")};
        setup.wsPort = 7788;
        setup.controlPort = 7789;
        QVERIFY2(m_service->start(setup), "The stand-in did not start on 7788 and 7789.");
    }

    void cleanupTestCase()
    {
        m_service.reset();
        if (m_lock >= 0)
            ::close(m_lock);
    }

    void aLogoutKeepsTheToolWindowsTabs_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aLogoutKeepsTheToolWindowsTabs()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString conf = home.filePath(QStringLiteral("config/Quorvel/Quorvel.conf"));
        {
            SettingsStore settings(conf);
            settings.setBool(QStringLiteral("quorvel.mac.allowed"), true);
            settings.setBool(QStringLiteral("quorvel.mac.onboarded"), true);
            settings.setValue(kToolboxKey, QString::fromUtf8(kStoredToolbox));
            settings.sync();
        }
        // Both sessions live, whatever an earlier case ended.
        m_service->control("POST", QStringLiteral("/test/state"), {{QStringLiteral("sessions"), sessions()}});
        m_service->control("POST", QStringLiteral("/test/forget"));

        QProcess app;
        QVERIFY(test::startDesktop(app, home.path()));

        // The launch opened W1 again, and its terminal tab shows the session's terminal.
        QTRY_VERIFY_WITH_TIMEOUT(!received(QStringLiteral("term.open"), QStringLiteral("t")).isEmpty(), 90000);
        ::kill(pid_t(app.processId()), signal);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);

        QCOMPARE(received(QStringLiteral("session.kill"), QStringLiteral("t")).size(), 0);
        const QVariant stored = SettingsStore(conf).value(kToolboxKey);
        const QByteArray text = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
        const QJsonObject group = QJsonDocument::fromJson(text).object().value(QLatin1String("g")).toObject();
        const QJsonArray windows = group.value(QLatin1String("windows")).toArray();
        QCOMPARE(windows.size(), 1);
        const QJsonObject window = windows.at(0).toObject();
        QCOMPARE(window.value(QLatin1String("id")).toString(), QStringLiteral("W1"));
        QCOMPARE(window.value(QLatin1String("boxes")).toArray().at(0).toObject().value(QLatin1String("tabs")).toArray(),
                 QJsonArray {QStringLiteral("terminal:t")});
    }
};

int main(int argc, char **argv)
{
    // Before any thread: the process's own loopback, where the fixed ports are free.
    g_privateNetwork = enterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestSystemQuitSignal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_quit_signal.moc"
