// The pair-phone steps against a real stand-in: a minted code is shown and watched until a
// device pairs with it; a code past its time reads expired; a pause is shown with the
// service's last strike or without one; no service gives the failed step.

#include "Standin.h"
#include "TestSupport.h"
#include "tests/localsvc/Await.h"

#include "Connection/Pairing.h"
#include "Features/Pairing/Model/PairPhoneFlow.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using Kind = PairPhoneStep::Kind;

class TestPairingPhone : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    // Declared after m_dir, so it is destroyed first and the directory outlives the service that
    // works in it.
    std::unique_ptr<test::Standin> m_service;

    // In a const method m_network is const too, while LocalDaemon takes a plain pointer, hence the
    // cast. The ports are read at each call, so this is of use only after initTestCase has started
    // the service.
    LocalDaemon daemon() const { return LocalDaemon(const_cast<QNetworkAccessManager *>(&m_network), m_service->wsPort(), m_service->controlPort()); }

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<test::Standin>(m_dir.path());
        test::Standin::Setup setup;
        setup.script = test::jq("{'daemon':{'id':'here','name':'Here'}}");
        setup.extraArgs = {QStringLiteral("--relay-port"), QStringLiteral("0")};
        QVERIFY2(m_service->start(setup), qPrintable(m_service->errors()));
    }
    // Runs after every test and every data row. Zero seconds lifts the pause set by paused();
    // without it the 60 seconds would still hold in the "while showing" row, which must first get
    // a code.
    void cleanup() { m_service->control("POST", QStringLiteral("/test/pause"), {{QStringLiteral("seconds"), 0}}); }

    void pairedOnTheWifi()
    {
        PairPhoneFlow flow(daemon(), std::nullopt);
        // No event loop has run since the constructor, so minting has to be the state a flow is
        // born in.
        QCOMPARE(flow.step().kind, Kind::minting);
        QTRY_COMPARE(flow.step().kind, Kind::showing);
        QVERIFY(flow.step().relayOnline);
        // Six digits of code and four check digits.
        QCOMPARE(flow.step().code.typed.size(), 10);
        QVERIFY(flow.step().code.offer.startsWith(QStringLiteral("quorvel://pair?")));
        // A device pairs with the typed code.
        DiscoveredDaemon found;
        found.id = QStringLiteral("here");
        found.name = QStringLiteral("Here");
        found.endpoint = Endpoint {QStringLiteral("127.0.0.1"), m_service->wsPort()};
        found.key = m_service->publicKeyBase64();
        found.e2e = true;
        ClientInfo phone = ClientInfo::current();
        phone.name = QStringLiteral("Pixel");
        // The device side runs apart from the flow, which has to notice the pairing by its own
        // watching.
        test::await(RemotePairing::pair(flow.step().code.typed, found, std::nullopt, phone));
        QTRY_COMPARE(flow.step(), PairPhoneStep::paired(QStringLiteral("Pixel"), false));
    }

    void expiredWhenItsTimeHasPassed()
    {
        PairPhoneFlow flow(daemon(), std::nullopt);
        // The clock is moved an hour ahead before the event loop runs, so the code is already past
        // its time when it arrives. The flow must still pass through showing before it turns to
        // expired.
        flow.now = [] { return QDateTime::currentDateTimeUtc().addSecs(3600); };
        QTRY_COMPARE(flow.step().kind, Kind::showing);
        QTRY_COMPARE(flow.step(), PairPhoneStep::expired());
        // New Code mints afresh.
        flow.setStep(PairPhoneStep::minting());
        // The clock is still an hour ahead, so showing lasts only until the flow next checks the
        // time.
        QTRY_COMPARE(flow.step().kind, Kind::showing);
    }

    void paused_data()
    {
        QTest::addColumn<bool>("strike");
        QTest::addColumn<bool>("whileShowing");
        QTest::newRow("refused, with a strike") << true << false;
        QTest::newRow("refused, without a strike") << false << false;
        QTest::newRow("while showing") << true << true;
    }
    // A flow created after the pause is refused when it asks for a code; one created before it
    // already shows a code and must find out while watching. Both have to end in the same paused
    // step.
    void paused()
    {
        QFETCH(bool, strike);
        QFETCH(bool, whileShowing);
        std::unique_ptr<PairPhoneFlow> flow;
        if (whileShowing) {
            flow = std::make_unique<PairPhoneFlow>(daemon(), std::nullopt);
            QTRY_COMPARE(flow->step().kind, Kind::showing);
        }
        // Taken before the pause is requested, so the 60 seconds count from this moment or later;
        // the check for more than 50 leaves ten seconds of slack.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        m_service->control("POST", QStringLiteral("/test/pause"), {{QStringLiteral("seconds"), 60}, {QStringLiteral("strike"), strike}});
        if (!whileShowing)
            flow = std::make_unique<PairPhoneFlow>(daemon(), std::nullopt);
        QTRY_COMPARE(flow->step().kind, Kind::paused);
        QVERIFY(flow->step().until > before.addSecs(50));
        QCOMPARE(flow->step().strike.has_value(), strike);
        if (strike) {
            QCOMPARE(flow->step().strike->route, QStringLiteral("relay"));
            QCOMPARE(flow->step().strike->tries, qint64(5));
        }
    }

    void noService()
    {
        // Nothing is expected to listen on ports fresh from freePort(). The wait is longer than
        // QTRY_COMPARE's usual five seconds, to give the flow time to give up.
        PairPhoneFlow flow(LocalDaemon(&m_network, test::freePort(), test::freePort()), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(flow.step(), PairPhoneStep::failed(), 8000);
    }

    void demoSendsNothing()
    {
        m_service->control("POST", QStringLiteral("/test/forget"));
        PairPhoneFlow flow(daemon(), PairPhoneSheetDemo::sample);
        QCOMPARE(flow.step().kind, Kind::showing);
        // Time for the event loop to run anything the flow might have started; the step must still
        // be the sample afterwards.
        QTest::qWait(1500);
        QCOMPARE(flow.step().kind, Kind::showing);
        QCOMPARE(flow.step().code.typed, PairPhoneFlow::sampleDigits());
    }
};

QTEST_GUILESS_MAIN(TestPairingPhone)
#include "test_pairing_phone.moc"
