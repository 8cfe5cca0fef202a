// Start-up against the stand-in service started by the test on ports of its own: the health
// and version check with its 3-second wait loop, consent, the stored pairing and when it is
// not usable, pairing with the local service, failures that end start-up, and the ready watch.

#include "ApplicationPeers.h"
#include "TestApplication.h"
#include "TestSupport.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Protocol/WireCoding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using Kind = Runtime::Phase::Kind;

namespace {

// Has to equal the daemon id in the default script of StandinProcess::start(). A stored record
// with this id names the right service, and the finished link is compared with it.
const QString kServiceId = QStringLiteral("standin-app");

// What lies in the pairing file before the start: no file, the right id without a key, the right
// key under another id, or bytes that are not JSON.
enum class Stored { nothing, keyless, otherId, garbage };
// What the test does once the first phase is checked. With "nothing", start-up has to reach ready
// by itself.
enum class Then { nothing, update, startService, grantConsent };

} // namespace

// Lets QFETCH and the table's columns carry these enums. The macro specialises a Qt template, so
// it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(Then)

class TestApplicationStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    // The phases reported since the last clear, in order. A short phase such as pairing can pass
    // between two polls of waitForPhase(), but it stays in this list for sawPhase().
    std::vector<Runtime::Phase> m_phases;
    // Both ports are chosen once per case in init(), so a restarted service or a second
    // application in the same case meets the other side at the same address.
    quint16 m_wsPort = 0;
    quint16 m_controlPort = 0;

    // Must stay in step with the folder that makeState() gives the environment, since tests write
    // and read this file behind the application's back.
    QString pairingPath() const { return m_dir->path() + QStringLiteral("/app/pairing.json"); }

    void makeState(std::optional<quint16> controlPort = std::nullopt, bool underTest = false)
    {
        // The old application ends before a second one uses the same folder. The list is cleared
        // after that, so nothing the old one reports while ending counts for the new one.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_phases.clear();
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path() + QStringLiteral("/app");
        environment.daemon.port = m_wsPort;
        environment.daemon.controlPort = controlPort.value_or(m_controlPort);
        environment.underTest = underTest;
        m_state = std::make_unique<Application>(environment);
        // Connected before any test calls start(), so the phases of start-up are recorded from its
        // first change.
        connect(&m_state->runtime(), &Runtime::phaseChanged, this, [this] { m_phases.push_back(m_state->runtime().phase()); });
    }

    // Keeps the event loop running while it polls, which the application needs to make progress.
    // It returns at once if the phase already holds, and false when the time runs out.
    bool waitForPhase(Kind kind, int ms = 8000)
    {
        return QTest::qWaitFor([&] { return m_state->runtime().phase().kind == kind; }, ms);
    }

    // The service running and consent given: the application started until it is ready.
    bool startReady()
    {
        if (!m_service->start(QStringLiteral("0.1.10")))
            return false;
        // Given before the start; without it, and with no usable record, start-up would stop at
        // needsConsent.
        allow(true);
        makeState();
        m_state->start();
        return waitForPhase(Kind::ready);
    }

    bool sawPhase(Kind kind) const
    {
        // Looks only at changes since the last clear. A phase that was already current at that
        // moment is not found unless it is reported again.
        for (const auto &phase : m_phases)
            if (phase.kind == kind)
                return true;
        return false;
    }

    static void allow(bool allowed)
    {
        // Consent is withdrawn by removing the key rather than storing false, which leaves the
        // settings as they are before anyone has answered.
        if (allowed)
            SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
        else
            SettingsStore::standard()->remove(settings::computerAllowed.key());
    }

    // Asks the running service for its key through the health check and blocks until the answer is
    // in. Without an answer or a key the result is an empty string, so the service has to be
    // started first.
    QString serviceKey()
    {
        QNetworkAccessManager manager;
        const auto health = QCoro::waitFor(probeHealth(QStringLiteral("127.0.0.1"), m_wsPort, &manager));
        return health && health->key ? *health->key : QString();
    }

    void writeStored(Stored stored)
    {
        PairedDaemon record;
        record.id = kServiceId;
        record.name = QStringLiteral("Desk");
        record.host = QStringLiteral("127.0.0.1");
        record.port = m_wsPort;
        // A marker: a later check that the stored token differs from it shows that pairing
        // replaced the record.
        record.token = QStringLiteral("stale-token");
        record.e2e = true;
        QByteArray bytes;
        switch (stored) {
        case Stored::nothing:
            // Leaves before the file is opened, so this case has no pairing file at all, not an
            // empty one.
            return;
        case Stored::keyless:
            bytes = wire::wireEncoder.encode(record);
            break;
        case Stored::otherId:
            record.id = QStringLiteral("someone-else");
            // The key is the real one, which leaves the id as the part that does not match. This
            // needs the service to be running already.
            record.key = serviceKey();
            bytes = wire::wireEncoder.encode(record);
            break;
        case Stored::garbage:
            bytes = "{ not json";
            break;
        }
        // The application has not run yet in this case, and QFile does not create missing folders.
        QDir().mkpath(QFileInfo(pairingPath()).absolutePath());
        QFile file(pairingPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The stored record once every save has written its file (the token tries the keychain first).
    std::optional<PairedDaemon> stored() const
    {
        if (!QTest::qWaitFor([] { return PairingStore::pendingSaves() == 0; }, 5000)) {
            // QVERIFY returns without a value and cannot be used in a function that returns one,
            // so the failure is recorded by hand.
            QTest::qFail("A save of the pairing record did not finish.", __FILE__, __LINE__);
            return std::nullopt;
        }
        // A fresh store on the same path gives what was saved, not what the running application
        // holds in memory.
        return PairingStore {pairingPath()}.load();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_wsPort = freePort();
        m_controlPort = freePort();
        m_service = std::make_unique<StandinProcess>(m_dir->path(), m_wsPort, m_controlPort);
        // Every case starts from empty settings: the test's home outlives one run.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        allow(false);
        // Comes after the loop above, which would otherwise remove it again.
        SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
    }
    void cleanup()
    {
        QVERIFY(endApplication(m_state));
        m_service.reset();
        m_dir.reset();
        // The settings outlive the case, so consent given here must not reach whatever runs next.
        allow(false);
    }

    void phases_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<Stored>("storedRecord");
        // Holds a Runtime phase kind as an int; phases() casts it back.
        QTest::addColumn<int>("firstPhase");
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("pairsAgain");

        // "0.1.9" comes before "0.1.10" only when the parts are compared as numbers; as text it
        // would be the later one.
        QTest::newRow("too old, then updated") << "0.1.9" << true << true << Stored::nothing << int(Kind::needsUpdate)
                                               << Then::update << true;
        QTest::newRow("not running, then started") << "0.1.10" << false << true << Stored::nothing << int(Kind::notRunning)
                                                   << Then::startService << true;
        QTest::newRow("no consent, then allowed") << "0.1.10" << true << false << Stored::nothing << int(Kind::needsConsent)
                                                  << Then::grantConsent << true;
        // The id matches and consent is there, so the missing key alone has to send start-up into
        // pairing.
        QTest::newRow("stored record without the service's key") << "0.2.0" << true << true << Stored::keyless << int(Kind::pairing)
                                                                 << Then::nothing << true;
        QTest::newRow("stored record of another service") << "0.1.10" << true << true << Stored::otherId << int(Kind::pairing)
                                                          << Then::nothing << true;
        // An unreadable record counts as no pairing, so consent is asked for as on a first start.
        QTest::newRow("damaged record, no consent") << "0.1.10" << true << false << Stored::garbage << int(Kind::needsConsent)
                                                    << Then::grantConsent << true;
    }

    // Walks each row through the same path: prepare the service, record and consent, check the
    // first phase, take the row's step, then expect a fresh pairing, a ready phase and a connected
    // link.
    void phases()
    {
        QFETCH(QString, version);
        QFETCH(bool, running);
        QFETCH(bool, allowed);
        QFETCH(Stored, storedRecord);
        QFETCH(int, firstPhase);
        QFETCH(Then, then);

        // The service starts before the record is written, because the otherId record takes its
        // key from the running service.
        if (running)
            QVERIFY(m_service->start(version));
        writeStored(storedRecord);
        allow(allowed);
        makeState();
        m_state->start();

        QVERIFY2(waitForPhase(Kind(firstPhase)), qPrintable(QString::number(int(m_state->runtime().phase().kind))));
        switch (Kind(firstPhase)) {
        case Kind::needsUpdate:
            QCOMPARE(m_state->runtime().phase(), Runtime::Phase::needsUpdate(version));
            QCOMPARE(m_state->runtime().daemonVersion(), std::optional<QString>(version));
            // A watcher is what notices the update later, without another call to start().
            QVERIFY(m_state->runtime().watcher().has_value());
            break;
        case Kind::notRunning:
            QVERIFY(m_state->runtime().watcher().has_value());
            break;
        case Kind::needsConsent: {
            // No loop waits for the person: the phase stays as it is.
            QVERIFY(!m_state->runtime().watcher().has_value());
            // Longer than one pass of the 3-second loop, so a loop that was running by mistake
            // would have had time to change the phase.
            QTest::qWait(3500);
            QCOMPARE(m_state->runtime().phase(), Runtime::Phase::needsConsent());
            QVERIFY(!m_state->links().localLink());
            // A damaged file is left where it is until a pairing replaces it.
            QCOMPARE(QFile::exists(pairingPath()), storedRecord != Stored::nothing);
            break;
        }
        default:
            break;
        }

        QElapsedTimer clock;
        switch (then) {
        case Then::nothing:
            break;
        case Then::update:
            // The same process goes on running and merely reports another version, so only a
            // repeated health check can notice it.
            QCOMPARE(m_service->post(QStringLiteral("/test/version"), jq("{'version':'0.1.10'}")), 200);
            break;
        case Then::startService:
            QVERIFY(m_service->start(version));
            break;
        case Then::grantConsent:
            m_state->runtime().grantConsent();
            // Consent is stored by the time the call returns, so it can be read without waiting.
            QVERIFY(SettingsStore::standard()->boolValue(settings::computerAllowed.key()));
            break;
        }
        // Started after the step, so it measures only the wait for the next pass and the pairing:
        // at most about 3 seconds plus a short exchange, under the limit of 5.
        clock.start();
        QVERIFY(waitForPhase(Kind::ready, 10000));
        if (then == Then::update || then == Then::startService)
            // One pass of the 3-second wait loop, then the pairing.
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(sawPhase(Kind::pairing));
        QVERIFY(m_state->links().localLink());
        QCOMPARE(m_state->links().localLink()->id(), kServiceId);
        // Being ready does not end the watching: a watcher is still there to notice a service that
        // is replaced later.
        QCOMPARE(m_state->runtime().watcher().has_value(), true);

        // The new pairing is stored, with the service's key, readable by this user only.
        const auto record = stored();
        QVERIFY(record);
        QCOMPARE(record->id, kServiceId);
        QCOMPARE(record->key, std::optional<QString>(serviceKey()));
        QVERIFY(record->token != QStringLiteral("stale-token"));
        // The permission bits that neither the file nor its folder may have.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const auto file = QFile::permissions(pairingPath());
        QVERIFY(file & QFileDevice::ReadOwner && file & QFileDevice::WriteOwner && !(file & QFileDevice::ExeOwner));
        QVERIFY(!(file & others));
        // The owner's execute bit is refused on the file but not checked here, since a folder
        // needs it to be entered.
        QVERIFY(!(QFile::permissions(QFileInfo(pairingPath()).absolutePath()) & others));

        // Ready does not yet mean connected, so the connection has a wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink()->isConnected(); }, 8000));
    }

    void aUsableStoredPairingIsUsedWithoutPairing()
    {
        // The first run leaves a record made by a real pairing, and stored() waits for its save
        // before the application is replaced.
        QVERIFY(startReady());
        const auto first = stored();
        QVERIFY(first);

        allow(false); // a usable record needs no consent
        makeState();
        m_state->start();
        QVERIFY(waitForPhase(Kind::ready));
        // makeState() cleared the list, so the pairing of the first run does not count here.
        QVERIFY(!sawPhase(Kind::pairing));
        QCOMPARE(stored(), first);
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink()->isConnected(); }, 8000));
    }

    void otherPairingErrorsFailWithoutRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The expected text stops before the time, which is why the test compares only the
        // beginning.
        QTest::newRow("pairing paused") << 409 << jq("{'error':'paused','pausedUntil':4102444800000}")
                                        << "Quorvel could not start here. Pairing is paused until ";
        // Has the same status as the pause above, so the error in the body has to tell the two
        // apart.
        QTest::newRow("a refusal that is not a pause") << 409 << jq("{'error':'busy'}")
                                                       << "Quorvel could not start here. The Quorvel service on this computer gave an answer Quorvel could not read.";
        QTest::newRow("an answer that is not an offer") << 500 << QByteArray("{}")
                                                        << "Quorvel could not start here. The Quorvel service on this computer gave an answer Quorvel could not read.";
        // A status of 200 is not enough: the offer itself has to parse.
        QTest::newRow("an offer that does not parse") << 200 << jq("{'offer':'https://example.invalid/'}")
                                                      << "Quorvel could not start here. The Quorvel service on this computer gave an answer Quorvel could not read.";
    }

    void otherPairingErrorsFailWithoutRetry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QVERIFY(m_service->start(QStringLiteral("0.1.10")));
        CannedHttp control(status, body);
        allow(true);
        makeState(control.port());
        m_state->start();
        QVERIFY(waitForPhase(Kind::failed));
        QVERIFY2(m_state->runtime().phase().text.startsWith(text), qPrintable(m_state->runtime().phase().text));
        QVERIFY(!m_state->runtime().watcher().has_value());
        // Outlasts one pass of the wait loop. The unchanged phase and the single request together
        // show that nothing tried again.
        QTest::qWait(3500);
        QCOMPARE(m_state->runtime().phase().kind, Kind::failed);
        QCOMPARE(control.requests(), 1);
        QVERIFY(!m_state->links().localLink());
    }

    void pairingWithAStoppedControlPortWaits()
    {
        // /health answers, the control port does not: the service is taken as not running yet.
        QVERIFY(m_service->start(QStringLiteral("0.1.10")));
        allow(true);
        makeState(freePort());
        m_state->start();
        QVERIFY(waitForPhase(Kind::notRunning));
        // Pairing was tried and then given up for notRunning, so the phase came from the control
        // port and not from the health check.
        QVERIFY(sawPhase(Kind::pairing));
        QVERIFY(m_state->runtime().watcher().has_value());
    }

    void aReplacedServiceIsPairedAgain()
    {
        QVERIFY(startReady());
        // A QPointer turns null when the link is deleted, so the check further down holds whether
        // the old link is gone or merely disconnected.
        QPointer<MacLink> oldLink = m_state->links().localLink();
        QVERIFY(QTest::qWaitFor([&] { return oldLink->isConnected(); }, 8000));
        const QString oldKey = *stored()->key;

        // The service comes back on the same ports with another identity while the link is down.
        m_service->stop();
        QFile::remove(m_dir->path() + QStringLiteral("/identity.key"));
        QVERIFY(m_service->start(QStringLiteral("0.1.11")));
        // Drops the pairing done by startReady(), so the one found below belongs to the replaced
        // service.
        m_phases.clear();
        // The phase can still be ready from before the service stopped, so ready counts only
        // together with a different link.
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink() != oldLink && m_state->runtime().phase().isReady(); }, 15000));
        QVERIFY(sawPhase(Kind::pairing));
        QVERIFY(!oldLink || !oldLink->isConnected());
        QCOMPARE(m_state->runtime().daemonVersion(), std::optional<QString>(QStringLiteral("0.1.11")));
        QVERIFY(*stored()->key != oldKey);
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink()->isConnected(); }, 8000));
    }

    void refusedCredentialsPairAgainWithoutConsent()
    {
        QVERIFY(m_service->start(QStringLiteral("0.1.10")));
        // The right service and key, but a token it does not know.
        PairedDaemon record;
        record.id = kServiceId;
        record.name = QStringLiteral("Desk");
        record.host = QStringLiteral("127.0.0.1");
        record.port = m_wsPort;
        record.token = QStringLiteral("stale-token");
        record.key = serviceKey();
        record.e2e = true;
        PairingStore {pairingPath()}.save(record);
        // The save may finish after the call returns, and an application started earlier would
        // find no record.
        QTRY_VERIFY(QFile::exists(pairingPath()));
        allow(false);
        makeState();
        m_state->start();
        QVERIFY(waitForPhase(Kind::ready));
        // The stored record looks usable, with the right id and key, so start-up is ready without
        // pairing. The bad token shows only when the link presents it.
        QVERIFY(!sawPhase(Kind::pairing));
        QPointer<MacLink> first = m_state->links().localLink();

        // Ready already held with the first link. Only a pairing, a ready phase and another link
        // together prove that the credentials were replaced.
        QVERIFY(QTest::qWaitFor([&] { return sawPhase(Kind::pairing) && m_state->runtime().phase().isReady() && m_state->links().localLink() != first; }, 10000));
        QVERIFY(!sawPhase(Kind::needsConsent));
        QVERIFY(stored()->token != QStringLiteral("stale-token"));
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink()->isConnected(); }, 8000));
    }

    void hidingTheSidebarOfAnEmptyComputer()
    {
        QVERIFY(startReady());
        // Whether the computer is empty is known only after the link has learned its sessions, so
        // the sidebar steps wait for that.
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().isShownComputerEmpty(); }, 8000));
        const QString key = settings::sidebarCollapsed.key();
        m_state->presentation().setSidebarCollapsed(true);
        QVERIFY(m_state->presentation().looksSidebarCollapsed());

        // Showing it on an empty computer also clears the stored choice.
        m_state->presentation().setSidebarCollapsedByPerson(false);
        QVERIFY(m_state->presentation().showsEmptySidebar());
        QVERIFY(!m_state->presentation().isSidebarCollapsed());
        QCOMPARE(SettingsStore::standard()->boolValue(key, true), false);
        // Hiding it again only hides the empty sidebar.
        m_state->presentation().setSidebarCollapsedByPerson(true);
        QVERIFY(!m_state->presentation().showsEmptySidebar());
        // The collapsed choice and the look part ways here: the choice stays off while the sidebar
        // looks collapsed, because only the empty sidebar was hidden.
        QVERIFY(!m_state->presentation().isSidebarCollapsed());
        QVERIFY(m_state->presentation().looksSidebarCollapsed());
    }

    void startTwiceObservesActivationOnce()
    {
        makeState(std::nullopt, true);
        m_state->start();
        m_state->start();
        // The count expected from a single start; a second registration would raise it.
        QCOMPARE(m_state->runtime().activeObservers().size(), size_t(2));
        // Under test nothing is launched.
        QTest::qWait(300);
        // No service runs in this case, so a launch would have moved the phase away from starting.
        QCOMPARE(m_state->runtime().phase(), Runtime::Phase::starting());
    }

    void aDueRecoveryScreenHoldsTheLaunch()
    {
        // The service and consent are both in place, so the recovery screen is the only thing left
        // that can hold the launch.
        QVERIFY(m_service->start(QStringLiteral("0.1.10")));
        allow(true);
        // A run log whose last run, started after this boot, never settled after an earlier
        // one that did not either: this start is a second failure to open.
        QDir().mkpath(m_dir->path() + QStringLiteral("/app"));
        QFile log(m_dir->path() + QStringLiteral("/app/run.json"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(test::jq("{'running':{'version':'1','build':'2','startedAt':1000000000,'settled':false,'frozenFor':0},"
                           "'earlyFailures':1}"));
        // Closing writes out the buffered bytes before the application reads the log.
        log.close();
        // The recovery screen holds the launch until the person goes on.
        makeState();
        // The reason is known before start() is called, so the log has to be complete before
        // makeState().
        QCOMPARE(m_state->runtime().recovery()->screen(), std::optional(Recovery::Reason::failedToOpen));
        m_state->start();
        QTest::qWait(1000);
        QCOMPARE(m_state->runtime().phase(), Runtime::Phase::starting());
        QVERIFY(!m_state->links().localLink());
        // Going on uses launch(), not a second start(), and from here start-up runs its usual
        // course to ready.
        m_state->runtime().launch();
        QVERIFY(waitForPhase(Kind::ready));
    }
};

QTEST_MAIN(TestApplicationStartup)
#include "test_application_startup.moc"
