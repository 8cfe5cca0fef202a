#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel::ui;

// The desktop's settings portal as a peer on a private session bus: it answers Read with the
// value wrapped twice, as the portal does, and announces changes with SettingChanged.
class SettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // These answer the initial Read calls: they turn the look dark, the scale to 1.25 and motion
    // to reduced. The test emits SettingChanged without updating them, so a later Read would still
    // give these first values.
    uint colorScheme = 1;
    double textScale = 1.25;
    bool enableAnimations = false;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        QVariant inner;
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            inner = colorScheme;
        else if (group == QLatin1String("org.gnome.desktop.interface")
                 && key == QLatin1String("text-scaling-factor"))
            inner = textScale;
        else if (group == QLatin1String("org.gnome.desktop.interface")
                 && key == QLatin1String("enable-animations"))
            inner = enableAnimations;
        // fromValue stores the inner QDBusVariant as a value inside a new QVariant. Passing it
        // straight to the outer constructor would merely copy it and lose one of the two layers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // --nofork keeps the daemon as the direct child of m_bus, so terminate() reaches it, and
        // --print-address=1 writes its address to standard output, where readLine() picks it up.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon did not start");
        // Waits for a complete line, since a partial read would cut the address short.
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // The session bus is connected on first use, so it picks up the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // A connection of its own, named "portal", keeps the service side apart from the session
        // bus connection, so calls really travel through the daemon.
        m_portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal")));
        QVERIFY(m_portalBus->isConnected());
        QVERIFY(m_portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(m_portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                            &m_portal,
                                            QDBusConnection::ExportAllSlots
                                                | QDBusConnection::ExportAllSignals));
    }

    void cleanupTestCase()
    {
        // QDBusConnection is a counted handle: the connection closes once this copy and Qt's named
        // entry are both gone. The daemon is stopped after that.
        m_portalBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void followsTheDesktop()
    {
        auto &appearance = EffectiveAppearance::instance();
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);
        // The spies are attached before followDesktop(), so they count from the light, unscaled
        // start.
        QSignalSpy schemes(&appearance, &EffectiveAppearance::schemeChanged);
        QSignalSpy scales(&appearance, &EffectiveAppearance::textScaleChanged);
        QCOMPARE(EffectiveAppearance::reducesMotion(), false);

        appearance.followDesktop();
        QTRY_COMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        QTRY_COMPARE(EffectiveAppearance::currentTextScale(), 1.25);
        QTRY_COMPARE(EffectiveAppearance::reducesMotion(), true);
        // One signal each: light to dark, and the scale to 1.25.
        QCOMPARE(schemes.count(), 1);
        QCOMPARE(scales.count(), 1);
        QCOMPARE(Typography::caption.font().pixelSize(), 14); // 11 x 1.25, rounded
        // Unlike caption, this style keeps its 13 pixels while the scale is 1.25.
        QCOMPARE(Typography::bodyFixed.font().pixelSize(), 13);

        // A change on the desktop: prefer light.
        emit m_portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), QDBusVariant(uint(2)));
        QTRY_COMPARE(EffectiveAppearance::current(), ColorScheme::light);

        // The person's choice holds against the desktop.
        appearance.setChosenScheme(ColorScheme::light);
        emit m_portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), QDBusVariant(uint(1)));
        // Waiting for desktopScheme() proves that the signal has arrived. Without it, the check
        // that the look is still light could pass before anything was delivered.
        QTRY_COMPARE(appearance.desktopScheme(), ColorScheme::dark);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);

        // No preference is the light look; other settings and bad values change nothing.
        appearance.setChosenScheme(std::nullopt);
        // Clearing the choice uncovers the desktop's last value, dark, at once and without a new
        // signal.
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        emit m_portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("accent-color"), QDBusVariant(uint(0)));
        emit m_portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                     QStringLiteral("text-scaling-factor"),
                                     QDBusVariant(QStringLiteral("large")));
        emit m_portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), QDBusVariant(uint(0)));
        // Signals from one sender arrive in order, so when this last one has taken effect the two
        // before it have been handled too, and the text scale can be checked without waiting.
        QTRY_COMPARE(EffectiveAppearance::current(), ColorScheme::light);
        QCOMPARE(EffectiveAppearance::currentTextScale(), 1.25);

        // Animations back on: motion is no longer reduced; a value that is not a switch is ignored.
        QSignalSpy motion(&appearance, &EffectiveAppearance::reduceMotionChanged);
        emit m_portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                     QStringLiteral("enable-animations"), QDBusVariant(true));
        QTRY_COMPARE(EffectiveAppearance::reducesMotion(), false);
        emit m_portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                     QStringLiteral("enable-animations"), QDBusVariant(uint(0)));
        emit m_portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                     QStringLiteral("enable-animations"), QDBusVariant(false));
        QTRY_COMPARE(EffectiveAppearance::reducesMotion(), true);
        // Two changes: enabling animations made reducesMotion() false, disabling them made it true
        // again.
        QCOMPARE(motion.count(), 2);
    }

private:
    QProcess m_bus;
    // A pointer, because the connection can be made only once the daemon has printed its address.
    std::unique_ptr<QDBusConnection> m_portalBus;
    SettingsPortal m_portal;
};

QTEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
