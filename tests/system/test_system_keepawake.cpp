// Keep-awake against the stand-in inhibitors (tools/inhibitor) on a private session bus and
// a private system bus: what is held, what is released, what one missing service leaves, and
// the window top row's button that flips it.

#include "App/WindowTopRow.h"
#include "Features/System/Model/KeepAwake.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceAwake.h"
#include "tests/support/PrivateBus.h"
#include "UI/Palette.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAccessible>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

class TestSystemKeepAwake : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_inhibitor;
    // Grows until the next startInhibitor clears it, so a search also finds events from earlier in
    // the same test.
    QList<QJsonObject> m_events;

    // The stand-in owns the names asked for; it returns once they are owned.
    bool startInhibitor(const QStringList &buses)
    {
        stopInhibitor();
        m_events.clear();
        m_inhibitor = std::make_unique<QProcess>();
        m_inhibitor->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Only the error output is passed through; standard output stays readable here, as it
        // carries the events.
        m_inhibitor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_inhibitor->start(QStringLiteral(QUORVEL_INHIBITOR), buses);
        // A started process may not own its bus names yet, so the ready event is awaited as well.
        return m_inhibitor->waitForStarted(10000) && waitFor(QStringLiteral("ready"));
    }
    void stopInhibitor()
    {
        // cleanup calls this after each test and startInhibitor before each start, so having no
        // process is normal.
        if (!m_inhibitor)
            return;
        ::kill(pid_t(m_inhibitor->processId()), SIGKILL);
        // Waits for the killed process to be gone before the QProcess is destroyed, as destroying
        // one that still runs is an error.
        m_inhibitor->waitForFinished(10000);
        m_inhibitor.reset();
    }
    std::optional<QJsonObject> event(const QString &name)
    {
        // Takes only complete lines, so half an event stays in the buffer until the rest arrives.
        if (m_inhibitor)
            while (m_inhibitor->canReadLine())
                m_events << QJsonDocument::fromJson(m_inhibitor->readLine()).object();
        // Returns the first event of that name. When one can occur twice, use count to tell the
        // second from the first.
        for (const QJsonObject &e : m_events)
            if (e.value(QStringLiteral("event")).toString() == name)
                return e;
        return std::nullopt;
    }
    int count(const QString &name)
    {
        // Called only to read in waiting output; its result is not needed.
        event(name);
        return int(std::count_if(m_events.cbegin(), m_events.cend(),
                                 [&](const QJsonObject &e) { return e.value(QStringLiteral("event")).toString() == name; }));
    }
    bool waitFor(const QString &name)
    {
        // Succeeds at once if the event came earlier in the test. Otherwise it alternates short
        // reads of the child with turns of the event loop, for up to 20 seconds.
        return QTest::qWaitFor([&] {
            if (m_inhibitor)
                m_inhibitor->waitForReadyRead(50);
            return event(name).has_value();
        }, 20000);
    }
    std::unique_ptr<SettingsStore> settings(std::optional<bool> on)
    {
        // A new file for each call, settings-1.conf, settings-2.conf and so on, so no test sees
        // what another stored.
        const QString path = m_dir.filePath(QStringLiteral("settings-%1.conf").arg(++m_files));
        auto store = std::make_unique<SettingsStore>(path);
        // Without a value the key stays unwritten, which lets a test begin from the default.
        if (on)
            store->setBool(settings::keepAwake.key(), *on);
        return store;
    }
    int m_files = 0;

private slots:
    void cleanup() { stopInhibitor(); }

    void onHoldsBothAndOffReleasesThem()
    {
        QVERIFY(startInhibitor({QStringLiteral("--session"), QStringLiteral("--system")}));
        // Declared before awake, so it is destroyed after it: KeepAwake is given a plain pointer
        // to the store.
        auto store = settings(std::nullopt);
        KeepAwake awake(store.get());
        QVERIFY(!awake.isOn());
        QCOMPARE(awake.title(), QStringLiteral("Keep Computer Awake"));
        QVERIFY(!event(QStringLiteral("inhibit")));

        awake.toggle();
        QVERIFY(awake.isOn());
        QCOMPARE(awake.title(), QStringLiteral("Let Computer Sleep"));
        QVERIFY(store->boolValue(settings::keepAwake.key()));
        QVERIFY(waitFor(QStringLiteral("inhibit")));
        QCOMPARE(awake.screenSaverCookie(), std::optional(uint(event(QStringLiteral("inhibit"))->value("cookie").toInt())));
        QVERIFY(waitFor(QStringLiteral("login1.inhibit")));
        const QJsonObject idle = *event(QStringLiteral("login1.inhibit"));
        QCOMPARE(idle.value("what").toString(), QStringLiteral("idle"));
        QCOMPARE(idle.value("mode").toString(), QStringLiteral("block"));
        QVERIFY(awake.holdsIdleInhibitor());
        QVERIFY(!event(QStringLiteral("login1.released")));

        awake.toggle();
        QVERIFY(!awake.isOn());
        QVERIFY(!store->boolValue(settings::keepAwake.key(), true));
        QVERIFY(waitFor(QStringLiteral("uninhibit")));
        // The screen saver knows a request only by its cookie, so another number would leave the
        // first request held.
        QCOMPARE(event(QStringLiteral("uninhibit"))->value("cookie"), event(QStringLiteral("inhibit"))->value("cookie"));
        // logind has no release call: the lock lasts as long as its file descriptor is open, and
        // this event shows that it was closed.
        QVERIFY(waitFor(QStringLiteral("login1.released")));
        QVERIFY(!awake.screenSaverCookie() && !awake.holdsIdleInhibitor());
    }

    // The top row's button: its words follow the switch, gold while on, and a click flips it.
    void theTopRowButtonFlipsIt()
    {
        QVERIFY(startInhibitor({QStringLiteral("--session"), QStringLiteral("--system")}));
        auto store = settings(std::nullopt);
        KeepAwake awake(store.get());
        KeepAwakeButton button(&awake);
        // The button is never shown, so no layout sizes it; the clicks below go to its centre.
        button.resize(button.sizeHint());
        QCOMPARE(button.accessibleName(), QStringLiteral("Keep Computer Awake"));
        QCOMPARE(button.toolTip(), QStringLiteral("Keep this computer and its displays awake"));
        // The icon's strokes (its mostly opaque pixels) are all of the gold, within rounding.
        const auto gold = [&button] {
            // ARGB32 is not premultiplied, so a partly transparent pixel still gives its true
            // colour.
            const QImage icon = button.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            const QColor want = ui::Palette::gold.color();
            int solid = 0, golden = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (const QColor c = QColor::fromRgba(icon.pixel(x, y)); c.alpha() > 160) {
                        ++solid;
                        // Adds one when the three channel differences sum to less than 12: 3 + 4 +
                        // 4 = 11 counts as gold, 4 + 4 + 4 = 12 does not.
                        golden += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 12;
                    }
            // Without the first condition an empty icon would pass as gold.
            return solid > 0 && golden == solid;
        };
        QVERIFY(!gold());
        // A screen reader reads a switch, and whether it is on.
        const auto read = [&button] {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&button);
            return a ? std::optional(std::pair(bool(a->state().checkable), bool(a->state().checked))) : std::nullopt;
        };
        QCOMPARE(read(), std::optional(std::pair(true, false)));
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(awake.isOn());
        QVERIFY(waitFor(QStringLiteral("inhibit")));
        QCOMPARE(read(), std::optional(std::pair(true, true)));
        QCOMPARE(button.accessibleName(), QStringLiteral("Let Computer Sleep"));
        QCOMPARE(button.toolTip(), QStringLiteral("Keeping this computer and its displays awake. Click to let them sleep."));
        QVERIFY(gold());
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(!awake.isOn());
        QVERIFY(waitFor(QStringLiteral("uninhibit")));
        QCOMPARE(button.accessibleName(), QStringLiteral("Keep Computer Awake"));
        QCOMPARE(read(), std::optional(std::pair(true, false)));
        // The menu's switch turns it on elsewhere: the button reads on too.
        awake.toggle();
        QCOMPARE(read(), std::optional(std::pair(true, true)));
        awake.toggle();
    }

    void startedWithTheSettingOnHoldsBoth()
    {
        QVERIFY(startInhibitor({QStringLiteral("--session"), QStringLiteral("--system")}));
        auto store = settings(true);
        KeepAwake awake(store.get());
        // Held by the time the constructor returns, before anything could be shown.
        QVERIFY(awake.isOn());
        QVERIFY(awake.screenSaverCookie());
        QVERIFY(awake.holdsIdleInhibitor());
    }

    void oneServiceMissing_data()
    {
        QTest::addColumn<QStringList>("buses");
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<bool>("idle");
        QTest::newRow("no logind") << QStringList {"--session"} << true << false;
        QTest::newRow("no screen saver") << QStringList {"--system"} << false << true;
        QTest::newRow("neither: stays off") << QStringList {} << false << false;
    }

    void oneServiceMissing()
    {
        QFETCH(QStringList, buses);
        QFETCH(bool, cookie);
        QFETCH(bool, idle);
        QVERIFY(startInhibitor(buses));
        auto store = settings(std::nullopt);
        KeepAwake awake(store.get());
        QSignalSpy changed(&awake, &KeepAwake::isOnChanged);
        awake.toggle();
        // Read straight after the toggle with no wait, so both requests must be settled by the
        // time toggle returns.
        QCOMPARE(awake.screenSaverCookie().has_value(), cookie);
        QCOMPARE(awake.holdsIdleInhibitor(), idle);
        // One of the two is enough to count as on. With neither, the switch stays off, no change
        // is signalled and the setting reads false.
        QCOMPARE(awake.isOn(), cookie || idle);
        QCOMPARE(changed.count(), (cookie || idle) ? 1 : 0);
        QCOMPARE(store->boolValue(settings::keepAwake.key(), true), cookie || idle);
    }

    // A live Talk conversation holds logind's idle inhibitor alone: the display may sleep.
    void voiceAwakeHoldsOneIdleInhibitor()
    {
        QVERIFY(startInhibitor({QStringLiteral("--session"), QStringLiteral("--system")}));
        {
            VoiceAwake awake;
            QVERIFY(!awake.isHeld());
            awake.begin();
            QVERIFY(awake.isHeld());
            QVERIFY(waitFor(QStringLiteral("login1.inhibit")));
            const QJsonObject idle = *event(QStringLiteral("login1.inhibit"));
            QCOMPARE(idle.value("what").toString(), QStringLiteral("idle"));
            QCOMPARE(idle.value("why").toString(), QStringLiteral("A Talk conversation is live"));
            QCOMPARE(idle.value("mode").toString(), QStringLiteral("block"));
            // A second begin keeps the first.
            awake.begin();
            // One end is enough after two begins: holds are not counted.
            awake.end();
            QVERIFY(!awake.isHeld());
            QVERIFY(waitFor(QStringLiteral("login1.released")));
            // An end with nothing held does no harm, and the begin after it takes a new inhibitor.
            awake.end();
            awake.begin();
            QVERIFY(awake.isHeld());
        }
        // The second hold ends with the object; the screen saver was never asked.
        QVERIFY(QTest::qWaitFor([&] {
            m_inhibitor->waitForReadyRead(50);
            // The first release is already in m_events, so waitFor would return at once; the count
            // has to reach two.
            return count(QStringLiteral("login1.released")) == 2;
        }, 20000));
        // Two, from the first begin and the last. The repeated begin would have made it three had
        // it asked again.
        QCOMPARE(count(QStringLiteral("login1.inhibit")), 2);
        QVERIFY(!event(QStringLiteral("inhibit")));
    }

    void voiceAwakeWithoutLogindHoldsNothing()
    {
        // Only the session bus is served, so nobody answers for logind and begin has to leave
        // nothing held.
        QVERIFY(startInhibitor({QStringLiteral("--session")}));
        VoiceAwake awake;
        awake.begin();
        QVERIFY(!awake.isHeld());
        awake.end();
    }
};

int main(int argc, char **argv)
{
    // Declared first so that it is removed last, after both buses that use folders in it are gone.
    QTemporaryDir dir;
    test::PrivateBus system;
    test::PrivateBus session;
    // The system bus first: starting a bus names it the session bus of this process.
    if (!system.start(dir.filePath(QStringLiteral("system"))))
        return 1;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().toLatin1());
    if (!session.start(dir.filePath(QStringLiteral("session"))))
        return 1;
    // Created after both buses, so whatever it connects to is private and not the desktop's own
    // bus.
    QApplication app(argc, argv);
    TestSystemKeepAwake test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_keepawake.moc"
