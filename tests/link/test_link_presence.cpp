// A link's presence polling while its computer cannot be reached, against a loopback HTTP
// server playing the relay, with the link's clock driven by hand.

#include "LinkClients/FeatureClients.h"
#include "LinkPeers.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kAway = jq("{'id':'far-1','name':'Far','version':'0.1.10','online':false,'lastSeen':'2026-01-01T10:00:00.000Z','localIps':['192.0.2.7']}");
const QByteArray kBack = jq("{'id':'far-1','name':'Far','version':'0.1.10','online':true,'since':'2026-01-01T11:00:00.000Z','lastSeen':'2026-01-01T11:00:00.000Z','localIps':[]}");

} // namespace

class TestLinkPresence : public QObject {
    Q_OBJECT

private:
    ManualClock m_clock;
    std::unique_ptr<RelayPresenceServer> m_relay;
    std::unique_ptr<DroppingListener> m_nobody;

    PairedDaemon awayRecord(bool withKey = true)
    {
        PairedDaemon d;
        d.id = QStringLiteral("far");
        d.name = QStringLiteral("Far");
        d.host = QStringLiteral("127.0.0.1");
        d.port = m_nobody->port();
        d.token = QStringLiteral("pairing-secret");
        if (withKey)
            d.key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        d.relay = RelayInfo {m_relay->url(), QStringLiteral("far-1")};
        return d;
    }

private slots:
    void init()
    {
        m_relay = std::make_unique<RelayPresenceServer>();
        m_nobody = std::make_unique<DroppingListener>();
        m_relay->answer("200 OK", kAway);
    }

    void pollsEveryThirtySecondsWhileAway()
    {
        MacLink link(awayRecord(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        QSignalSpy changes(&link, &MacLink::presenceChanged);
        link.connect();
        // A fetch at once when the first attempt begins.
        QTRY_COMPARE(m_relay->presenceRequests(), 1);
        QTRY_VERIFY(link.presence());
        QVERIFY(link.isPollingPresence());
        QCOMPARE(link.presence()->localIps, std::vector<QString> {QStringLiteral("192.0.2.7")});
        // Further losses (the connection keeps retrying) start no second loop.
        QTest::qWait(400);
        QCOMPARE(m_relay->presenceRequests(), 1);
        // Then one fetch 30 s after the previous one finished; the same answer notifies nobody.
        m_clock.advance(29s);
        QTest::qWait(100);
        QCOMPARE(m_relay->presenceRequests(), 1);
        m_clock.advance(1s);
        QTRY_COMPARE(m_relay->presenceRequests(), 2);
        QTest::qWait(100);
        QCOMPARE(changes.count(), 1);
        m_relay->answer("200 OK", kBack);
        m_clock.advance(30s);
        QTRY_COMPARE(m_relay->presenceRequests(), 3);
        QTRY_VERIFY(link.presence()->online);
        QCOMPARE(changes.count(), 2);

        // A failing relay leaves the last presence; refusal and an unknown computer clear it.
        m_relay->answer("500 Internal Server Error", "{}");
        m_clock.advance(30s);
        QTRY_COMPARE(m_relay->presenceRequests(), 4);
        QTest::qWait(100);
        QVERIFY(link.presence());
        m_relay->answer("200 OK", "not json");
        m_clock.advance(30s);
        QTRY_COMPARE(m_relay->presenceRequests(), 5);
        QTest::qWait(100);
        QVERIFY(link.presence());
        m_relay->answer("401 Unauthorized", "{}");
        m_clock.advance(30s);
        QTRY_COMPARE(m_relay->presenceRequests(), 6);
        QTRY_VERIFY(!link.presence());

        // Disconnecting stops the loop in its sleep: no further fetch.
        link.disconnect();
        QVERIFY(!link.isPollingPresence());
        QVERIFY(!link.hasPresenceTask());
        m_clock.advance(120s);
        QTest::qWait(200);
        QCOMPARE(m_relay->presenceRequests(), 6);
    }

    void unknownComputerClearsPresence()
    {
        MacLink link(awayRecord(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QTRY_VERIFY(link.presence());
        m_relay->answer("404 Not Found", "{}");
        m_clock.advance(30s);
        QTRY_VERIFY(!link.presence());
        link.disconnect();
    }

    void noKeyNoPolling()
    {
        MacLink link(awayRecord(false), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QTest::qWait(400);
        QVERIFY(!link.isPollingPresence());
        QCOMPARE(m_relay->presenceRequests(), 0);
        link.disconnect();
    }

    // Reaching the computer through the relay stops the polling and fetches once.
    void connectingThroughTheRelayFetchesOnce()
    {
        LinkService service;
        QVERIFY(service.start(parse(jq("{'relay':{'url':'http://relay.invalid','id':'far-1'}}"))));
        m_relay->relayTo(service.standin().wsPort());
        PairedDaemon d = service.record();
        d.port = m_nobody->port(); // the local network route leads nowhere
        d.relay = RelayInfo {m_relay->url(), QStringLiteral("far-1")};
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect(ConnectionRoute::Kind::relay);
        QVERIFY(waitConnected(link));
        QCOMPARE(link.route(), std::optional<ConnectionRoute::Kind>(ConnectionRoute::Kind::relay));
        QVERIFY(link.isSealed());
        QCOMPARE(link.preferredRoute(), ConnectionRoute::Kind::relay);
        QVERIFY(m_relay->relayedConnections() >= 1);
        QVERIFY(!link.isPollingPresence());
        QVERIFY(link.hasPresenceTask());
        // The loss handling of the first attempt fetched once; the connect fetches once more.
        QTRY_COMPARE(m_relay->presenceRequests(), 2);
        m_clock.advance(90s);
        QTest::qWait(200);
        QCOMPARE(m_relay->presenceRequests(), 2);
        link.disconnect();
    }

    // Reaching the computer over the local network stops the polling without another fetch.
    void connectingOverTheNetworkStopsPolling()
    {
        LinkService service;
        QVERIFY(service.start());
        PairedDaemon d = service.record();
        d.relay = RelayInfo {m_relay->url(), QStringLiteral("far-1")};
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QVERIFY(waitConnected(link));
        QCOMPARE(link.route(), std::optional<ConnectionRoute::Kind>(ConnectionRoute::Kind::lan));
        QVERIFY(!link.isPollingPresence());
        QTest::qWait(200);
        const int before = m_relay->presenceRequests();
        QVERIFY(before <= 1);
        m_clock.advance(90s);
        QTest::qWait(200);
        QCOMPARE(m_relay->presenceRequests(), before);
        // The welcome's self-description has no relay: it is removed and presence cleared.
        QTRY_VERIFY(!link.daemon().relay);
        QVERIFY(!link.presence());
    }
};

QTEST_MAIN(TestLinkPresence)
#include "test_link_presence.moc"
