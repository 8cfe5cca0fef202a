// Pairing end to end, driving the real sheet with Qt Test against two stand-ins and a private
// avahi-daemon on the loopback: by the ten digits the other computer shows (found on the
// network, as avahi-publish advertises it with its key), by a pasted link whose local host is
// dead so that the relay wins, and by a QR code drawn by the project's own QR image, grabbed,
// and fed through the camera's reader. Each time the computer appears in the rail, its link
// connects sealed, and it comes back after a restart.

#include "PrivateAvahi.h"
#include "Standin.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "TestSupport.h"

#include "App/AppComputersContext.h"
#include "App/Application.h"
#include "App/ComputersController.h"
#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Features/Pairing/Views/CodeDigitsField.h"
#include "Features/Pairing/Views/ComputerStyleForm.h"
#include "Features/Pairing/Views/ComputerRail.h"
#include "Features/Pairing/Views/QRCameraView.h"
#include "Features/Pairing/Views/QRCode.h"
#include "Features/System/Model/SettingsStore.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace std::chrono_literals;

class TestPairingE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    test::PrivateAvahi m_avahi;
    // Empty when avahi started. Otherwise it holds the reason, which byTypedCode shows as its skip
    // message; the other tests go on without discovery.
    QString m_avahiProblem;
    std::unique_ptr<test::Standin> m_other;
    std::unique_ptr<Application> m_state;
    // Replaced by each startState, so a widget keeps the context of the application it was built
    // for.
    AppComputersContext *m_context = nullptr;
    QString m_folder;

    // Serves both init and the restart in checkPaired; m_folder is what carries a pairing from one
    // application to the next. The local computer gets a link to a port from freePort where the
    // test starts no service, so it is present without having to connect.
    void startState()
    {
        m_state = test::makeApplication(m_folder, 500ms);
        PairedDaemon here;
        here.id = QStringLiteral("here");
        here.name = QStringLiteral("Here");
        here.host = QStringLiteral("127.0.0.1");
        here.port = test::freePort();
        here.token = QStringLiteral("t");
        m_state->links().setLocalLink(makeLink(here));
        m_context = new AppComputersContext(m_state.get(), m_state.get());
    }
    QJsonObject mint() const { return m_other->control("POST", QStringLiteral("/pair-code")).body; }

    // The computer is in the rail, its link connects sealed, and after a restart it is back.
    void checkPaired(ComputerRail &rail, const QString &route)
    {
        // Tile 0 is this computer and tile 1 the paired one. remoteComputers() leaves this
        // computer out, so there the paired one is at index 0.
        QTRY_COMPARE(rail.tiles().size(), size_t(2));
        QCOMPARE(rail.tiles()[1]->name(), QStringLiteral("Other"));
        MacLink *link = m_state->computers()->remoteLink(QStringLiteral("other"));
        QVERIFY(link);
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
        QVERIFY(link->isSealed());
        // The route is compared for the relay only; with "lan" the link just has to be connected
        // and sealed.
        if (route == QStringLiteral("relay"))
            QCOMPARE(link->route(), std::optional(ConnectionRoute::Kind::relay));
        QCOMPARE(m_state->links().shownComputer(), std::optional<QString>(QStringLiteral("other")));

        // The pointer in link belongs to the application that ends here, so the checks after the
        // restart fetch their own. The rail is not read again either, as it was built on the
        // earlier context.
        QVERIFY(quorvel::test::endApplication(m_state));
        startState();
        m_state->computers()->loadComputers();
        MacLink *again = m_state->computers()->remoteLink(QStringLiteral("other"));
        QVERIFY(again);
        QTRY_VERIFY_WITH_TIMEOUT(again->isConnected(), 15000);
        QVERIFY(again->isSealed());
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        // A failure is kept instead of failing the run, because only one test needs discovery.
        m_avahiProblem = m_avahi.start();
        m_other = std::make_unique<test::Standin>(m_dir.path());
        test::Standin::Setup setup;
        setup.script = test::jq("{'daemon':{'id':'other','name':'Other'}}");
        setup.extraArgs = {QStringLiteral("--relay-port"), QStringLiteral("0")};
        QVERIFY2(m_other->start(setup), qPrintable(m_other->errors()));
    }
    void init()
    {
        // The test's name keeps the folders apart, for example "app-byQRCode", so no test starts
        // with a computer that another one paired.
        m_folder = m_dir.path() + QStringLiteral("/app-") + QString::fromLatin1(QTest::currentTestFunction());
        startState();
    }
    // Runs after skipped and failed tests too. After a pairing test, the application ended here is
    // the one checkPaired started.
    void cleanup()
    {
        QVERIFY(quorvel::test::endApplication(m_state));
        QCOMPARE(m_avahi.reset(), QString());
    }
    void cleanupTestCase() { m_avahi.stop(); }

    void byTypedCode()
    {
        if (!m_avahiProblem.isEmpty())
            QSKIP(qPrintable(m_avahiProblem));
        m_avahi.publish(QStringLiteral("Other Service"), m_other->wsPort(),
                        {QStringLiteral("id=other"), QStringLiteral("name=Other"), QStringLiteral("key=") + m_other->publicKeyBase64(),
                         QStringLiteral("e2e=1"), QStringLiteral("v=1")});
        ComputerRail rail(m_context);
        rail.show();
        AddComputerSheet sheet(m_context, false);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.connectButtons().isEmpty() && sheet.connectButtons()[0]->isEnabled(), 20000);
        QCOMPARE(sheet.lookingLine(), QStringLiteral("Looking for more\u2026"));
        test::saveArtifact(&sheet, QStringLiteral("add-computer-nearby"));
        // With a computer found, the sheet reads that it goes on looking.
        QVERIFY2(test::textInk(test::picture(&sheet), &sheet, QStringLiteral("Looking for more")) >= 40,
                 qPrintable(test::textInkSeen(test::picture(&sheet), &sheet, QStringLiteral("Looking for more"))));
        sheet.connectButtons()[0]->click();
        QCOMPARE(sheet.step().kind, AddComputerSheet::Step::Kind::code);
        const QString typed = mint().value(QLatin1String("typed")).toString();
        sheet.codeField()->input()->setFocus();
        // The digits are keyed with a space after the third, so 0123456789 goes in as "012
        // 3456789". The next check wants them back without the space.
        QTest::keyClicks(sheet.codeField()->input(), typed.left(3) + u' ' + typed.mid(3));
        QCOMPARE(sheet.typed(), typed);
        sheet.codeAddButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.step().kind, AddComputerSheet::Step::Kind::added, 15000);
        test::saveArtifact(&sheet, QStringLiteral("add-computer-added"));
        QCOMPARE(m_state->links().remoteComputers()[0].daemon.host, QStringLiteral("127.0.0.1"));
        checkPaired(rail, QStringLiteral("lan"));
    }

    void byPastedLinkOverTheRelay()
    {
        ComputerRail rail(m_context);
        rail.show();
        AddComputerSheet sheet(m_context, false);
        sheet.show();
        sheet.setWay(AddComputerSheet::Way::anywhere);
        QString link = mint().value(QLatin1String("offer")).toString();
        // Only the host changes; the offer's other parts stay as minted. If the offer did not
        // contain this text, nothing would be replaced and the check of the stored host below
        // would fail.
        link.replace(QStringLiteral("&h=127.0.0.1"), QStringLiteral("&h=127.0.0.3"));
        sheet.linkField()->setText(link);
        QVERIFY(sheet.linkAddButton()->isEnabled());
        sheet.linkAddButton()->click();
        QVERIFY(sheet.isPairing());
        QTRY_COMPARE_WITH_TIMEOUT(sheet.step().kind, AddComputerSheet::Step::Kind::added, 15000);
        const PairedDaemon stored = m_state->links().remoteComputers()[0].daemon;
        // The host from the link is stored even though it never answered; the relay stored beside
        // it is what lets the computer connect after the restart.
        QCOMPARE(stored.host, QStringLiteral("127.0.0.3"));
        QVERIFY(stored.relay);
        checkPaired(rail, QStringLiteral("relay"));

        // The watch: a relayed computer seen on the network is moved there at most once a
        // minute. These addresses are dead, so the link falls back to the relay each time.
        MacLink *relayed = m_state->computers()->remoteLink(QStringLiteral("other"));
        // This link comes from the application that checkPaired started, and it has to be on the
        // relay before the watch is tried.
        QCOMPARE(relayed->route(), std::optional(ConnectionRoute::Kind::relay));
        DiscoveredDaemon seen;
        seen.id = QStringLiteral("other");
        seen.name = QStringLiteral("Other");
        seen.key = m_other->publicKeyBase64();
        seen.e2e = true;
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        // Adding 1 and 2 makes the ports differ even if freePort gives the same number each time;
        // otherwise a move could not be told from staying put.
        const std::vector<quint16> ports {test::freePort(), quint16(test::freePort() + 1), quint16(test::freePort() + 2)};
        // Seconds after t0, handed to the watch so the test need not wait a minute. At 0 the
        // computer moves to ports[0]; at 30 the minute is not over, so ports[0] stays; at 61 it
        // moves to ports[2].
        const std::vector<int> at {0, 30, 61};
        const std::vector<quint16> expected {ports[0], ports[0], ports[2]};
        for (size_t i = 0; i < 3; ++i) {
            // A move points the link at a dead address, so each pass waits until it is back on the
            // relay.
            QTRY_VERIFY_WITH_TIMEOUT(relayed->isConnected() && relayed->route() == ConnectionRoute::Kind::relay, 20000);
            seen.endpoint = Endpoint {QStringLiteral("127.0.0.1"), ports[i]};
            m_state->computers()->computerWatchPass({seen}, t0.addSecs(at[i]));
            QCOMPARE(m_state->links().remoteComputers()[0].daemon.port, qint64(expected[i]));
        }
    }

    // The other computer has paused pairing: the pause line counts down and holds every way in
    // until its time runs out.
    void pausedByTheOtherComputer()
    {
        AddComputerSheet sheet(m_context, false);
        sheet.show();
        sheet.setWay(AddComputerSheet::Way::anywhere);
        const QString link = mint().value(QLatin1String("offer")).toString();
        m_other->control("POST", QStringLiteral("/test/pause"), {{QStringLiteral("seconds"), 30}, {QStringLiteral("strike"), true}});
        sheet.linkField()->setText(link);
        sheet.linkAddButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.pause().has_value(), 15000);
        m_other->control("POST", QStringLiteral("/test/pause"), {{QStringLiteral("seconds"), 0}});
        QCOMPARE(sheet.pause()->name, QStringLiteral("Other"));
        QVERIFY(!sheet.problem());
        QVERIFY(!sheet.linkAddButton()->isEnabled());
        // Copied out because the clocks below are set relative to it, and the pause is gone once
        // it has run out.
        const QDateTime until = sheet.pause()->until;
        // The sheet's clock is put 65 seconds before the end, whatever the real pause was, so the
        // line must read 1:05. The tick makes the sheet look at the new clock.
        sheet.now = [until] { return until.addSecs(-65); };
        sheet.tick();
        QCOMPARE(sheet.pauseLine(), QStringLiteral("Other has paused pairing after too many wrong codes. Try again in 1:05, with a new code."));
        // Held in: a QR code, Return, the code step's Add.
        m_other->control("POST", QStringLiteral("/test/forget"));
        sheet.addFromLink(link, true);
        sheet.addFromLink(link);
        QVERIFY(!sheet.isPairing());
        sheet.setWay(AddComputerSheet::Way::nearby);
        QVERIFY(sheet.pause());
        // Exactly at the end time no time is left, and the pause must already be over.
        sheet.now = [until] { return until; };
        sheet.tick();
        QVERIFY(!sheet.pause());
        QVERIFY(sheet.pauseLine().isEmpty());
        QCOMPARE(m_other->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray().size(), 0);
    }

    void byQRCode()
    {
        ComputerRail rail(m_context);
        rail.show();
        AddComputerSheet sheet(m_context, false);
        sheet.show();
        sheet.setWay(AddComputerSheet::Way::anywhere);
        // A stale code first: its pairing fails once, and holding it up again tries nothing.
        QString stale = mint().value(QLatin1String("offer")).toString();
        // Both offers are minted before either is tried, and only this later one pairs, so the
        // order of the two mint calls matters.
        const QString fresh = mint().value(QLatin1String("offer")).toString();
        QRCodeImage staleImage(stale);
        staleImage.resize(400, 400);
        m_other->control("POST", QStringLiteral("/test/forget"));
        sheet.camera()->feedFrame(staleImage.grab().toImage(), 0ms);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.problem(), std::optional<QString>(PairingClient::Failure::invalidCode().description()), 15000);
        QVERIFY(!sheet.isPairing());
        // The number of frames after the one failed try. It must be the same after the code is
        // held up again, which shows that nothing more was sent.
        const auto tried = m_other->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray().size();
        QTest::qWait(1200);
        sheet.camera()->feedFrame(staleImage.grab().toImage(), 5000ms);
        sheet.camera()->reader()->finish();
        // Keeps the event loop running, so a pairing set off by the second frame would show before
        // the checks that none began.
        QTest::qWait(300);
        QVERIFY(!sheet.isPairing());
        QCOMPARE(m_other->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray().size(), tried);
        // The fresh code pairs.
        QRCodeImage image(fresh);
        image.resize(300, 300);
        sheet.camera()->feedFrame(image.grab().toImage(), 6000ms);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.step().kind, AddComputerSheet::Step::Kind::added, 15000);
        checkPaired(rail, QStringLiteral("lan"));
    }
};

QTEST_MAIN(TestPairingE2E)
#include "test_pairing_e2e.moc"
