// The notice of a pairing pause after wrong codes, through the real notifier to a notification
// server of the test's own on a private session bus: one notice per strike, across the
// answers that carry the same strike, across a restart of the application state, and across
// relaunches: this test run again as a process of its own (`--launch`), each one with a fresh
// settings store that reads what the one before left in the settings file.

#include "OnboardingPeers.h"
#include "App/Runtime.h"

#include "tests/support/PrivateBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct Posted {
    QString title;
    QString body;
};

// org.freedesktop.Notifications on its own connection and thread, so the notifier's blocking
// capability question is answered while the main thread waits for it.
class NoticeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Posted> posted() const
    {
        QMutexLocker lock(&m_mutex);
        return m_posted;
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body, const QStringList &, const QVariantMap &, int)
    {
        QMutexLocker lock(&m_mutex);
        m_posted.push_back({summary, body});
        return uint(m_posted.size());
    }
    void CloseNotification(uint) {}

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);

private:
    mutable QMutex m_mutex;
    QList<Posted> m_posted;
};

PausedPairing::Status strike(double at, const QString &route, qint64 tries)
{
    PausedPairing::Status status;
    status.strikes = 1;
    status.pausedUntil = at + 120000;
    status.lastStrike = PausedPairing::Strike {1, at, at + 120000, route, tries};
    return status;
}

// One launch: the application state of a new process is handed a status with this strike at
// this time; true once anything it posted has reached the notification server.
int launch(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double at = QString::fromLatin1(argv[2]).toDouble();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(QString::fromLatin1(argv[3]).toLongLong());
    Application::Environment environment = Application::Environment::standard();
    environment.folder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/app");
    environment.underTest = true;
    environment.daemon.port = freePort();
    environment.daemon.controlPort = freePort();
    Application state(environment);
    state.runtime().notifyPairingPause(strike(at, QStringLiteral("lan"), 5), now);
    // Answered only after the server took every message this connection sent before it.
    const QDBusMessage flushed = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities")));
    if (flushed.type() != QDBusMessage::ReplyMessage)
        return 2;
    // Quit the ordinary way, so the settings are written as at any quit.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class PairingPauseNoticeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    QThread m_serverThread;
    NoticeServer *m_server = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.start(m_dir.filePath(QStringLiteral("bus")), false));
        m_server = new NoticeServer;
        m_server->moveToThread(&m_serverThread);
        m_serverThread.start();
        bool registered = false;
        QMetaObject::invokeMethod(
            m_server,
            [this, &registered] {
                QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("server"));
                registered = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_server,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                    && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(registered);
    }

    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_serverThread.quit();
        m_serverThread.wait();
    }

    void oneNoticePerStrike()
    {
        // No service answers on these ports: the notice needs none.
        const Application::Environment environment = freshEnvironment(m_dir.filePath(QStringLiteral("app")), freePort(), freePort());
        auto app = std::make_unique<Application>(environment);
        const QDateTime now = QDateTime::currentDateTime();
        const double ms = double(now.toMSecsSinceEpoch());
        const QString key = QStringLiteral("quorvel.mac.pairingPause.notifiedAt");

        // No status, or one without a strike: nothing posted, nothing stored.
        app->runtime().notifyPairingPause(std::nullopt, now);
        PausedPairing::Status none;
        app->runtime().notifyPairingPause(none, now);
        QVERIFY(!SettingsStore::standard()->value(key).isValid());

        // A strike 599 seconds old with nothing stored: announced once, however many answers
        // carry it.
        const double first = ms - 599000;
        app->runtime().notifyPairingPause(strike(first, QStringLiteral("lan"), 5), now);
        app->runtime().notifyPairingPause(strike(first, QStringLiteral("lan"), 5), now);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->posted().size(), 1, 10000);
        QVERIFY(m_server->posted()[0].title.startsWith(QStringLiteral("Pairing paused for ")));
        QCOMPARE(m_server->posted()[0].body,
                 QStringLiteral("5 wrong codes were typed for this computer, on the Wi\u2011Fi. If that wasn\u2019t you, nothing has been paired."));
        QCOMPARE(SettingsStore::standard()->value(key).toDouble(), first);

        // The same strike after a restart stays silent; a newer one through the relay is told.
        app.reset();
        app = std::make_unique<Application>(environment);
        app->runtime().notifyPairingPause(strike(first, QStringLiteral("lan"), 5), now);
        app->runtime().notifyPairingPause(strike(first + 1000, QStringLiteral("relay"), 6), now);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->posted().size(), 2, 10000);
        QCOMPARE(m_server->posted()[1].body,
                 QStringLiteral("6 wrong codes were typed for this computer, through the relay. If that wasn\u2019t you, nothing has been paired."));

        // A first answer after a new installation whose strike is over ten minutes old: kept,
        // not told; a later strike is told whatever its age.
        SettingsStore::standard()->remove(key);
        const double old = ms - 601000;
        app->runtime().notifyPairingPause(strike(old, QString(), 2), now);
        QCOMPARE(SettingsStore::standard()->value(key).toDouble(), old);
        app->runtime().notifyPairingPause(strike(old + 1, QString(), 3), now);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->posted().size(), 3, 10000);
        QVERIFY(m_server->posted()[2].body.startsWith(QStringLiteral("3 wrong codes were typed for this computer, on the Wi\u2011Fi.")));
    }

    // The settings file keeps the strike's time as text; every launch reads it back as the
    // number it is.
    void oneNoticePerStrikeAcrossRelaunches()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const int before = int(m_server->posted().size());
        const qint64 t = QDateTime::currentMSecsSinceEpoch();
        auto run = [&](double at, qint64 now) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--launch"), QString::number(at, 'f', 0), QString::number(now)});
            return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        };
        auto told = [&] { return int(m_server->posted().size()) - before; };

        // A strike ten seconds old on a first launch is told.
        const double first = double(t - 10000);
        QVERIFY(run(first, t));
        QCOMPARE(told(), 1);
        // Launched again, the same strike stays silent.
        QVERIFY(run(first, t + 5000));
        QCOMPARE(told(), 1);
        // A strike made while the application was closed, found eleven minutes later, is told.
        const double second = first + 60000;
        QVERIFY(run(second, qint64(second) + 660000));
        QCOMPARE(told(), 2);
        QCOMPARE(SettingsStore(home.filePath(QStringLiteral("config/Quorvel/Quorvel.conf"))).numberValue(
                     QStringLiteral("quorvel.mac.pairingPause.notifiedAt")),
                 std::optional<double>(second));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--launch") == 0)
        return launch(argc, argv);
    QApplication app(argc, argv);
    PairingPauseNoticeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_pairing_pause_notice.moc"
