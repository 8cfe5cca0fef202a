// Remote pairing against real stand-in services: a found computer paired by the code it
// shows, the refusals that send nothing at all, a wrong code, and a pairing link whose local
// host is dead so that the relay route wins the race.

#include "Standin.h"
#include "TestSupport.h"
#include "tests/localsvc/Await.h"

#include "Connection/Pairing.h"
#include "Connection/RelayAccess.h"
#include "Protocol/PairingRecords.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using PairingClient::Failure;
using Problem = RemotePairing::Problem;

class TestPairingRemote : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<test::Standin> m_other;

    // Built anew at each call, so a test can spoil a field of its copy without touching the
    // others. Endpoint and key are read from the running service, which must have been started.
    DiscoveredDaemon found() const
    {
        DiscoveredDaemon d;
        d.id = QStringLiteral("standin-other");
        d.name = QStringLiteral("Other");
        d.endpoint = Endpoint {QStringLiteral("127.0.0.1"), m_other->wsPort()};
        d.key = m_other->publicKeyBase64();
        d.e2e = true;
        return d;
    }
    // Asks the service for a new code through its control port. This makes the new code the
    // current one, which wrongSixDigits relies on.
    QString mintTyped() const { return m_other->control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("typed")).toString(); }
    // Counts the frames the service has recorded. The count means something only after
    // /test/forget has cleared what earlier tests sent.
    int framesReceived() const
    {
        return int(m_other->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray().size());
    }

private slots:
    void initTestCase()
    {
        m_other = std::make_unique<test::Standin>(m_dir.path());
        test::Standin::Setup setup;
        setup.script = test::jq("{'daemon':{'id':'standin-other','name':'Other'}}");
        setup.extraArgs = {QStringLiteral("--relay-port"), QStringLiteral("0")};
        QVERIFY2(m_other->start(setup), qPrintable(m_other->errors()));
        // The relay was started with port 0, so the port it really got has to be read back;
        // relayWinsOverADeadHost builds the expected relay address from it.
        QVERIFY(m_other->relayPort() != 0);
    }
    // Ends the service while m_dir still exists.
    void cleanupTestCase() { m_other.reset(); }

    void pairsByTypedCode()
    {
        const QString typed = mintTyped();
        QCOMPARE(typed.size(), 10);
        DiscoveredDaemon computer = found();
        // "this-one" stands for the id of the computer doing the pairing. It differs from the
        // found id, so the check against pairing with oneself lets this attempt through.
        const PairedDaemon record = test::await(RemotePairing::pair(typed, computer, QStringLiteral("this-one"), ClientInfo::current()));
        QVERIFY(!record.token.isEmpty());
        QCOMPARE(record.host, QStringLiteral("127.0.0.1"));
        // QCOMPARE wants the same type on both sides, hence the cast here and the explicit
        // optional for e2e below.
        QCOMPARE(record.port, qint64(m_other->wsPort()));
        QCOMPARE(record.key, computer.key);
        QCOMPARE(record.e2e, std::optional<bool>(true));
        // The second attempt passes this id as its own, so it must be filled for that refusal to
        // come about.
        QVERIFY(!record.id.isEmpty());
        // The answering service is this computer's own after all: refused after the exchange.
        const QString again = mintTyped();
        try {
            // The refusal leaves await as an exception, so the QFAIL after it is reached only when
            // the pairing went through.
            test::await(RemotePairing::pair(again, computer, record.id, ClientInfo::current()));
            QFAIL("paired with this computer");
        } catch (const Problem &p) {
            // The found computer's advertised id differs, so the check comes from the answer.
            QCOMPARE(p, Problem(Problem::Kind::thisMac));
        }
    }

    // A computer that names itself with direction controls is stored without them, whether
    // it was paired by the code it shows or by its pairing link.
    void theAnswersNameIsStoredWithoutDirectionControls()
    {
        QTemporaryDir dir;
        test::Standin turned(dir.path());
        test::Standin::Setup setup;
        setup.script = test::jq("{'daemon':{'id':'standin-turned','name':'Stu\\u202eoidd\\u202c \\u2066x\\u2069'}}");
        QVERIFY2(turned.start(setup), qPrintable(turned.errors()));
        DiscoveredDaemon computer;
        computer.id = QStringLiteral("standin-turned");
        computer.name = QStringLiteral("Turned");
        computer.endpoint = Endpoint {QStringLiteral("127.0.0.1"), turned.wsPort()};
        computer.key = turned.publicKeyBase64();
        computer.e2e = true;
        const QString typed = turned.control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("typed")).toString();
        const PairedDaemon byCode = test::await(RemotePairing::pair(typed, computer, QStringLiteral("this-one"), ClientInfo::current()));
        QCOMPARE(byCode.name, QStringLiteral("Stuoidd x"));
        // parse returns either an offer or a problem, so the variant is checked before std::get.
        // The link comes from a second mint, so the two pairings do not share a code.
        const auto parsed = PairingOffer::parse(turned.control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("offer")).toString());
        QVERIFY(std::holds_alternative<PairingOffer>(parsed));
        const PairedDaemon byLink = test::await(RemotePairing::pair(std::get<PairingOffer>(parsed), QStringLiteral("this-one"), ClientInfo::current()));
        QCOMPARE(byLink.name, QStringLiteral("Stuoidd x"));
    }

    void refusalsSendNothing_data()
    {
        // "change" picks the case of the switch in refusalsSendNothing, and "problem" is the
        // expected kind, carried as an int so that the enum needs no metatype.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("problem");
        QTest::newRow("this computer") << 0 << int(Problem::Kind::thisMac);
        QTest::newRow("no endpoint") << 1 << int(Problem::Kind::notFound);
        QTest::newRow("no sealed channel") << 2 << int(Problem::Kind::olderComputer);
        QTest::newRow("no key") << 3 << int(Problem::Kind::olderComputer);
        QTest::newRow("nine digits") << 4 << int(Problem::Kind::incomplete);
        QTest::newRow("wrong check") << 5 << int(Problem::Kind::mismatch);
    }
    void refusalsSendNothing()
    {
        QFETCH(int, change);
        QFETCH(int, problem);
        // Clears the frames recorded for earlier tests, so that the final count belongs to this
        // attempt alone.
        m_other->control("POST", QStringLiteral("/test/forget"));
        DiscoveredDaemon computer = found();
        QString typed = mintTyped();
        std::optional<QString> thisOne = QStringLiteral("this-one");
        // Each case spoils one thing in an attempt that would otherwise succeed, so the refusal
        // can be traced to that change.
        switch (change) {
        case 0: thisOne = computer.id; break;
        case 1: computer.endpoint.reset(); break;
        case 2: computer.e2e = false; break;
        case 3: computer.key.reset(); break;
        case 4: typed.chop(1); break;
        // Moves the last check digit on by one, with 9 turning into 0. The code keeps its ten
        // digits, so it is refused for its check and not as incomplete.
        case 5: typed[9] = QChar(u'0' + (typed[9].unicode() - u'0' + 1) % 10); break;
        }
        try {
            test::await(RemotePairing::pair(typed, computer, thisOne, ClientInfo::current()));
            QFAIL("paired");
        } catch (const Problem &p) {
            QCOMPARE(int(p.kind()), problem);
        }
        // The right kind of problem is not enough: the refusal must also come before anything
        // reaches the other computer.
        QCOMPARE(framesReceived(), 0);
    }

    void wrongSixDigits()
    {
        // A well-formed code whose check fits the key, but whose six digits are not the
        // service's current ones.
        const QString current = mintTyped();
        // The next number, wrapped and padded back to six digits: 000041 gives 000042, and 999999
        // gives 000000. Without the padding, toInt would lose the leading zeros and the code would
        // be too short.
        QString six = QStringLiteral("%1").arg((current.left(6).toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        // The check is worked out again for the changed digits, so the local verification passes
        // and the service itself has to refuse. That is why a Failure is expected here and not a
        // Problem of kind mismatch.
        const QString typed = six + pairCheckCode(six, m_other->publicKey());
        try {
            test::await(RemotePairing::pair(typed, found(), std::nullopt, ClientInfo::current()));
            QFAIL("paired");
        } catch (const Failure &f) {
            QCOMPARE(f, Failure::invalidCode());
        }
    }

    void relayWinsOverADeadHost()
    {
        // Zero means no refusal: the relay answers normally.
        m_other->control("POST", QStringLiteral("/test/relay"), {{QStringLiteral("refuse"), 0}});
        QString link = m_other->control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("offer")).toString();
        // Nothing listens on 127.0.0.3: the local route fails at once.
        QVERIFY(link.contains(QStringLiteral("&h=127.0.0.1")));
        // The line above makes sure that there is something to replace. Were the link to name its
        // host differently, the replacement would do nothing and the local route could win.
        link.replace(QStringLiteral("&h=127.0.0.1"), QStringLiteral("&h=127.0.0.3"));
        const auto parsed = PairingOffer::parse(link);
        QVERIFY(std::holds_alternative<PairingOffer>(parsed));
        const PairingOffer offer = std::get<PairingOffer>(parsed);
        // With the only working host gone, the relay is the route that is left to win.
        QVERIFY(offer.relay);
        const PairedDaemon record = test::await(RemotePairing::pair(offer, QStringLiteral("this-one"), ClientInfo::current()));
        QCOMPARE(record.id, QStringLiteral("standin-other"));
        // The record keeps the host from the link although nothing answered there, and takes the
        // relay beside it.
        QCOMPARE(record.host, QStringLiteral("127.0.0.3"));
        QCOMPARE(record.port, offer.port);
        QCOMPARE(record.key, std::optional<QString>(offer.key));
        QVERIFY(record.relay);
        QCOMPARE(record.relay->url, QStringLiteral("http://127.0.0.1:%1").arg(m_other->relayPort()));
        // The record looks the same whichever route carried the pairing, so the service is asked
        // which one it saw.
        const auto state = m_other->control("GET", QStringLiteral("/pair-code")).body;
        QCOMPARE(state.value(QLatin1String("state")).toString(), QStringLiteral("paired"));
        QCOMPARE(state.value(QLatin1String("route")).toString(), QStringLiteral("relay"));
    }

    void relayRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        // An empty reason is not compared. "*" stands for some reason that is not empty and does
        // not speak of the relay, as for a status without a text of its own.
        QTest::addColumn<QString>("reason");
        QTest::newRow("401") << 401 << int(Failure::Kind::invalidCode) << QString();
        QTest::newRow("404") << 404 << int(Failure::Kind::unreachable) << QStringLiteral("the device is not connected to its relay");
        QTest::newRow("503") << 503 << int(Failure::Kind::unreachable) << QStringLiteral("the device is not connected to its relay");
        QTest::newRow("429") << 429 << int(Failure::Kind::unreachable) << QStringLiteral("the relay is busy; try again in a moment");
        QTest::newRow("500") << 500 << int(Failure::Kind::unreachable) << QStringLiteral("*");
    }
    void relayRefusals()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        // Set before the attempt; the code is minted over the control port, which this refusal
        // does not affect.
        m_other->control("POST", QStringLiteral("/test/relay"), {{QStringLiteral("refuse"), status}});
        const QString link = m_other->control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("offer")).toString();
        const PairingOffer offer = std::get<PairingOffer>(PairingOffer::parse(link));
        using namespace SealedPairingClient;
        try {
            // Calls the sealed client with the relay as its single route. Through RemotePairing
            // the local route would join the race and could succeed, hiding the relay's answer.
            test::await(SealedPairingClient::pair(Credential::secret(offer.secret), Route::relay(*offer.relay, relayAccessToken(offer.secret)),
                                                  offer.key, ClientInfo::current()));
            QFAIL("paired");
        } catch (const Failure &f) {
            QCOMPARE(int(f.kind()), kind);
            if (reason == QStringLiteral("*"))
                QVERIFY(!f.reason().isEmpty() && !f.reason().contains(QStringLiteral("relay")));
            else if (!reason.isEmpty())
                QCOMPARE(f.reason(), reason);
        }
        // Lifts the refusal, so that the next attempt is judged by its token and not by the status
        // set above.
        m_other->control("POST", QStringLiteral("/test/relay"), {{QStringLiteral("refuse"), 0}});
        // A wrong bearer token is the relay's own 401.
        try {
            // The secret and key are still right; only the token differs from
            // relayAccessToken(offer.secret). The outcome is the same as in the 401 row.
            test::await(SealedPairingClient::pair(Credential::secret(offer.secret), Route::relay(*offer.relay, QStringLiteral("nope")),
                                                  offer.key, ClientInfo::current()));
            QFAIL("paired");
        } catch (const Failure &f) {
            QCOMPARE(f, Failure::invalidCode());
        }
    }

    void linkWithoutRoutes()
    {
        // Neither hosts nor relay are filled in, so the offer yields no routes. Port 1 is never
        // tried.
        PairingOffer offer;
        offer.id = QStringLiteral("x");
        offer.key = m_other->publicKeyBase64();
        offer.secret = QStringLiteral("abcdefghijklmnopqrstuv");
        offer.port = 1;
        try {
            // Without an id of its own the caller cannot be taken for the offering computer, so
            // the missing routes are what gets reported.
            test::await(RemotePairing::pair(offer, std::nullopt, ClientInfo::current()));
            QFAIL("paired");
        } catch (const Failure &f) {
            QCOMPARE(f, Failure::unreachable(QStringLiteral("the code names no way to reach the device")));
        }
        offer.id = QStringLiteral("mine");
        try {
            // The offer still has no routes, yet the answer is now thisMac: the comparison of ids
            // comes before the routes are looked at.
            test::await(RemotePairing::pair(offer, QStringLiteral("mine"), ClientInfo::current()));
            QFAIL("paired");
        } catch (const Problem &p) {
            QCOMPARE(p, Problem(Problem::Kind::thisMac));
        }
    }
};

QTEST_GUILESS_MAIN(TestPairingRemote)
#include "test_pairing_remote.moc"
