/*
 * Tests DaemonDiscovery in two layers: first its static functions for reading, merging and sorting
 * on values made by hand, then a running object that browses a private avahi-daemon. The second
 * layer is asynchronous, so it waits with the QTRY macros, which turn the event loop until a
 * condition holds or the time is up. The bus and daemon are shared by the whole class and reset
 * after each test. Qt Test runs the slots in the order they are declared, and the last one stops
 * the daemon, so a new test that needs avahi belongs above it.
 */
#include "Connection/DaemonDiscovery.h"

#include "PrivateAvahi.h"
#include "ClosedPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace quorvel;
using Snapshot = DaemonDiscovery::ResultSnapshot;
using Txt = DaemonDiscovery::TxtRecord;
using test::PrivateAvahi;

// QFETCH and addColumn store values by their meta type, which these optional types need declared
// before they can be columns.
Q_DECLARE_METATYPE(std::optional<DaemonDiscovery::TxtRecord>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Type, domain and the last field are fixed, so endpoints made here differ by instance name alone.
DaemonDiscovery::ServiceEndpoint service(const QString &name)
{
    return {name, QStringLiteral("_quorvel._tcp"), QStringLiteral("local"), 1};
}

// Both results of a merge share the instance "inst" unless a test names another, so the id is what
// ties a result to an earlier entry. Version, key and e2e keep their defaults for the test to set.
Snapshot snap(const QString &id, const QString &name, const QString &instance = QStringLiteral("inst"))
{
    Snapshot s;
    s.id = id;
    s.name = name;
    s.endpoint = service(instance);
    return s;
}

// Stands for an entry left by an earlier merge. Without an endpoint it is one whose address is not
// known yet.
DiscoveredDaemon daemonEntry(const QString &id, const QString &name, std::optional<Endpoint> endpoint = std::nullopt)
{
    DiscoveredDaemon d;
    d.id = id;
    d.name = name;
    d.endpoint = std::move(endpoint);
    return d;
}

// Gives the first entry with the id, or null. The pointer refers into the list passed in, so use
// it within the same expression or copy the entry, as findsServicesOnAvahi does before it calls
// absorb.
const DiscoveredDaemon *findById(const QList<DiscoveredDaemon> &list, const QString &id)
{
    for (const DiscoveredDaemon &d : list)
        if (d.id == id)
            return &d;
    return nullptr;
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

    // libdbus reads the system bus address once per process, so every test shares one bus
    // and one avahi-daemon.
    PrivateAvahi m_avahi;
    // Empty when the private daemon runs, otherwise the reason the avahi tests show when they
    // skip.
    QString m_avahiProblem;

private slots:
    // A failed start is kept, not reported as a failure here, so that the tests on plain values
    // still run on a machine without avahi.
    void initTestCase() { m_avahiProblem = m_avahi.start(); }
    // Runs after each test and each data row, including those that skipped and the one that
    // stopped the daemon, so reset() has to return an empty string in those states too.
    void cleanup() { QCOMPARE(m_avahi.reset(), QString()); }
    void cleanupTestCase() { m_avahi.stop(); }

    // A row sets only the TXT keys it is about, and its other columns show the fallbacks: id and
    // name become the instance name "inst", version and key stay unset, and e2e is false.
    void readsTxt_data()
    {
        QTest::addColumn<std::optional<Txt>>("txt");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<qint64>>("version");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<bool>("e2e");

        const std::optional<qint64> none;
        const std::optional<QString> noKey;
        QTest::newRow("no TXT record") << std::optional<Txt>() << "inst" << "inst" << none << noKey << false;
        QTest::newRow("every key") << std::optional<Txt>(Txt {{"id", "a1"}, {"name", "Studio"}, {"v", "1"}, {"key", "K="}, {"e2e", "1"}})
                                   << "a1" << "Studio" << std::optional<qint64>(1) << std::optional<QString>("K=") << true;
        QTest::newRow("v with plus") << std::optional<Txt>(Txt {{"v", "+3"}}) << "inst" << "inst" << std::optional<qint64>(3) << noKey << false;
        QTest::newRow("v negative") << std::optional<Txt>(Txt {{"v", "-2"}}) << "inst" << "inst" << std::optional<qint64>(-2) << noKey << false;
        QTest::newRow("v empty") << std::optional<Txt>(Txt {{"v", ""}}) << "inst" << "inst" << none << noKey << false;
        QTest::newRow("v 2a") << std::optional<Txt>(Txt {{"v", "2a"}}) << "inst" << "inst" << none << noKey << false;
        QTest::newRow("v 1.0") << std::optional<Txt>(Txt {{"v", "1.0"}}) << "inst" << "inst" << none << noKey << false;
        // This is one more than the largest qint64, 9223372036854775807. The number must read as
        // absent, not wrap round to a negative version.
        QTest::newRow("v beyond 64 bits") << std::optional<Txt>(Txt {{"v", "9223372036854775808"}}) << "inst" << "inst" << none << noKey << false;
        // Of the e2e values tried here, "1" alone turns the flag on; other words for yes leave it
        // off.
        QTest::newRow("e2e true") << std::optional<Txt>(Txt {{"e2e", "true"}}) << "inst" << "inst" << none << noKey << false;
        QTest::newRow("e2e yes") << std::optional<Txt>(Txt {{"e2e", "yes"}}) << "inst" << "inst" << none << noKey << false;
        QTest::newRow("e2e empty") << std::optional<Txt>(Txt {{"e2e", ""}}) << "inst" << "inst" << none << noKey << false;
        // An empty id differs from a missing one: the key is there, so its value is kept and the
        // instance name does not replace it.
        QTest::newRow("empty id stays empty") << std::optional<Txt>(Txt {{"id", ""}}) << "" << "inst" << none << noKey << false;
        // The expected value is an optional holding an empty string, which does not compare equal
        // to an unset one.
        QTest::newRow("empty key is present") << std::optional<Txt>(Txt {{"key", ""}}) << "inst" << "inst" << none << std::optional<QString>("") << false;
        // A name turned around by direction controls reads as it is written, whichever names it.
        QTest::newRow("name without direction controls")
            << std::optional<Txt>(Txt {{"name", QString::fromUtf8("Stu\u202Eoidd\u202C \u2067x\u2069")}}) << "inst" << "Stuoidd x" << none << noKey << false;
        QTest::newRow("keys are case-sensitive") << std::optional<Txt>(Txt {{"ID", "x"}, {"Name", "y"}, {"E2E", "1"}})
                                                 << "inst" << "inst" << none << noKey << false;
    }
    void readsTxt()
    {
        QFETCH(std::optional<Txt>, txt);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(std::optional<qint64>, version);
        QFETCH(std::optional<QString>, key);
        QFETCH(bool, e2e);
        const Snapshot s = DaemonDiscovery::parseResult(service("inst"), txt);
        QCOMPARE(s.id, id);
        QCOMPARE(s.name, name);
        QCOMPARE(s.protocolVersion, version);
        QCOMPARE(s.key, key);
        QCOMPARE(s.e2e, e2e);
        // The endpoint must come through unchanged whatever the TXT record says, since it is what
        // a later resolution starts from.
        QCOMPARE(s.endpoint, service("inst"));
    }

    // The last two rows fix the edge cases of cutting at the percent sign: with nothing before it
    // the text after it is used, and with nothing on either side the host comes back as it was, so
    // the result is not empty.
    void hostText_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << "studio.local" << "studio.local";
        QTest::newRow("ipv4") << "192.0.2.10" << "192.0.2.10";
        QTest::newRow("link-local zone dropped") << "fe80::1%eth0" << "fe80::1";
        QTest::newRow("only a zone") << "%eth0" << "eth0";
        QTest::newRow("only a percent sign") << "%" << "%";
    }
    void hostText()
    {
        QFETCH(QString, host);
        QFETCH(QString, text);
        QCOMPARE(DaemonDiscovery::hostString(host), text);
    }

    // Checks hostString and Endpoint::url together. An IPv6 address needs brackets in a URL, as
    // its own colons would otherwise run into the one before the port.
    void zoneFreeHostMakesBracketedAddress()
    {
        const QString host = DaemonDiscovery::hostString("fe80::1%eth0");
        const auto url = Endpoint {host, 7788}.url("ws", "/ws");
        QVERIFY(url);
        QCOMPARE(url->toString(), QString("ws://[fe80::1]:7788/ws"));
    }

    void mergesResults()
    {
        const Endpoint there {"192.0.2.10", 7788};

        // A new id is resolved; an id whose entry has an endpoint keeps it and is not resolved
        // again, while its new TXT values replace the old ones.
        Snapshot known = snap("a", "Renamed");
        // The old entry is built with neither a version nor a key, so the values found after the
        // merge can have come from the new result alone.
        known.protocolVersion = 2;
        known.key = "NEW=";
        known.e2e = true;
        // The checks by index rely on the sort by name: "Renamed" comes before "beta" because
        // upper-case R (0x52) is below lower-case b (0x62).
        const auto merged = DaemonDiscovery::merge({known, snap("b", "beta")}, {daemonEntry("a", "Old", there)});
        QCOMPARE(merged.daemons.size(), 2);
        QCOMPARE(merged.daemons[0].id, QString("a"));
        QCOMPARE(merged.daemons[0].name, QString("Renamed"));
        QCOMPARE(merged.daemons[0].endpoint, std::optional<Endpoint>(there));
        QCOMPARE(merged.daemons[0].protocolVersion, std::optional<qint64>(2));
        QCOMPARE(merged.daemons[0].key, std::optional<QString>("NEW="));
        QVERIFY(merged.daemons[0].e2e);
        QCOMPARE(merged.toResolve.size(), 1);
        QCOMPARE(merged.toResolve[0].id, QString("b"));

        // An entry without an endpoint is resolved again.
        const auto again = DaemonDiscovery::merge({snap("a", "A")}, {daemonEntry("a", "A")});
        QCOMPARE(again.toResolve.size(), 1);

        // A service no longer in the results drops out.
        const auto gone = DaemonDiscovery::merge({snap("b", "B")}, {daemonEntry("a", "A", there), daemonEntry("b", "B")});
        // The dropped entry "a" had an address, and that does not keep it: the new results alone
        // decide who is listed.
        QCOMPARE(gone.daemons.size(), 1);
        QCOMPARE(gone.daemons[0].id, QString("b"));
    }

    void sameIdGivesTwoEntries()
    {
        const Endpoint there {"192.0.2.10", 7788};
        const auto first = DaemonDiscovery::merge({snap("x", "One", "i1"), snap("x", "Two", "i2")}, {});
        QCOMPARE(first.daemons.size(), 2);
        // Both are asked for; resolve() runs one resolution per id.
        QCOMPARE(first.toResolve.size(), 2);

        // Once the first entry has the address, the next change gives it to both.
        QList<DiscoveredDaemon> current = first.daemons;
        // The address goes to the entry "One" alone. The merge looks earlier entries up by id, so
        // "Two" picks it up as well and nothing is left to resolve.
        current[0].endpoint = there;
        const auto next = DaemonDiscovery::merge({snap("x", "One", "i1"), snap("x", "Two", "i2")}, current);
        QCOMPARE(next.daemons[0].endpoint, std::optional<Endpoint>(there));
        QCOMPARE(next.daemons[1].endpoint, std::optional<Endpoint>(there));
        QVERIFY(next.toResolve.isEmpty());
    }

    void sortsByCodePoints()
    {
        // A comparison by language rules would put "été" and "mini" ahead of "Studio", so the
        // expected order fails under one. The two entries called "same" also need a sort that
        // keeps equal names in their given order.
        const auto merged = DaemonDiscovery::merge(
            {snap("1", "mini"), snap("2", "Studio"), snap("3", "same"), snap("4", "same"), snap("5", "\u00e9t\u00e9"), snap("6", "zed")}, {});
        QStringList order;
        for (const auto &d : merged.daemons)
            order << d.id;
        // Upper case before lower case, equal names in result order, non-ASCII after ASCII.
        QCOMPARE(order, (QStringList {"2", "1", "3", "4", "6", "5"}));
    }

    // stop() and absorb() must be harmless on an object that was never started, and must not
    // announce a change where nothing changed. The spies are set up first so that they see signals
    // from the very first call.
    void idleBehaviour()
    {
        DaemonDiscovery discovery;
        QSignalSpy changed(&discovery, &DaemonDiscovery::daemonsChanged);
        QSignalSpy browsing(&discovery, &DaemonDiscovery::isBrowsingChanged);
        discovery.stop();
        QVERIFY(discovery.daemons().isEmpty());
        QVERIFY(!discovery.isBrowsing());
        QVERIFY(!discovery.hasBrowser());
        discovery.absorb("anything");
        QCOMPARE(changed.count(), 0);
        QCOMPARE(browsing.count(), 0);
    }

    void sameIdOnAvahi()
    {
        if (!m_avahiProblem.isEmpty())
            QSKIP(qPrintable(m_avahiProblem));
        PrivateAvahi &avahi = m_avahi;
        // An address is accepted only where something listens, so this socket has to stay open
        // until the test ends.
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listening.serverPort();
        avahi.publish("First Instance", port, {"id=twin", "name=Alpha"});
        avahi.publish("Second Instance", port, {"id=twin", "name=Beta"});

        DaemonDiscovery discovery;
        discovery.start();
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 2, 15000);
        QCOMPARE(discovery.daemons()[0].id, QString("twin"));
        QCOMPARE(discovery.daemons()[1].id, QString("twin"));
        // One resolution for the id; its address reaches an entry, and with the next change of
        // results both entries carry it.
        QVERIFY(discovery.resolvingIds().size() <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(discovery.daemons()[0].endpoint || discovery.daemons()[1].endpoint, 15000);
        // The third service is there to change the results. That runs the merge again, which hands
        // the address to the twin that lacks it.
        avahi.publish("Third Instance", port, {"id=other", "name=Gamma"});
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 3, 15000);
        // The entries sort as Alpha, Beta, Gamma, so positions 0 and 1 are still the twins after
        // the third arrives.
        QTRY_VERIFY_WITH_TIMEOUT(discovery.daemons()[0].endpoint && discovery.daemons()[1].endpoint, 15000);
        QCOMPARE(discovery.daemons()[0].endpoint, std::optional<Endpoint>(Endpoint {"127.0.0.1", port}));
        discovery.stop();
    }

    // Follows services through their whole life in one run: found, resolved, forgotten and learned
    // again, withdrawn, stopped, browsed again, and lost with the daemon. Each stage starts from
    // the state the one before it left, so the order matters.
    void findsServicesOnAvahi()
    {
        if (!m_avahiProblem.isEmpty())
            QSKIP(qPrintable(m_avahiProblem));
        PrivateAvahi &avahi = m_avahi;

        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listening.serverPort();
        // Held for the whole test, so no other process can come to listen there.
        const test::ClosedPort closed;
        const quint16 deadPort = closed.port();
        QVERIFY(deadPort != 0);

        // The value itself ends in an equals sign, so the entry must be split at its first one for
        // the key to come back whole.
        const QString key = QStringLiteral("q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80=");
        avahi.publish("Quorvel Test", port, {"id=svc-1", "name=Studio", "v=+3", "key=" + key, "e2e=1"});
        // The process is kept so that this one service can be withdrawn later while the other
        // stays.
        QProcess *bare = avahi.publish("bare-instance", deadPort, {});

        DaemonDiscovery discovery;
        discovery.start();
        discovery.start(); // a second start changes nothing
        QTRY_VERIFY_WITH_TIMEOUT(discovery.isBrowsing(), 10000);
        // Both entries must be present before the lines below read positions 0 and 1 and use
        // findById without a null check.
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 2, 15000);

        // Sorted by name: "Studio" before "bare-instance" (upper case first).
        QCOMPARE(discovery.daemons()[0].name, QString("Studio"));
        QCOMPARE(discovery.daemons()[1].name, QString("bare-instance"));

        QTRY_VERIFY_WITH_TIMEOUT(findById(discovery.daemons(), "svc-1")->endpoint.has_value(), 15000);
        // A copy, so that the checks below all look at one state of the entry.
        DiscoveredDaemon found = *findById(discovery.daemons(), "svc-1");
        QCOMPARE(found.endpoint, std::optional<Endpoint>(Endpoint {"127.0.0.1", port}));
        QCOMPARE(found.protocolVersion, std::optional<qint64>(3));
        QCOMPARE(found.key, std::optional<QString>(key));
        QVERIFY(found.e2e);

        // The bare service is read by its instance name; nothing answers on its port, so its
        // resolution fails and it stays without an address.
        QTRY_VERIFY_WITH_TIMEOUT(!discovery.resolvingIds().contains("bare-instance"), 15000);
        const DiscoveredDaemon bareEntry = *findById(discovery.daemons(), "bare-instance");
        QCOMPARE(bareEntry.endpoint, std::nullopt);
        QCOMPARE(bareEntry.protocolVersion, std::nullopt);
        QCOMPARE(bareEntry.key, std::nullopt);
        QVERIFY(!bareEntry.e2e);

        // absorb forgets the address and learns it again.
        discovery.absorb("svc-1");
        // Compared at once, without waiting: absorb() has to clear the address before it returns,
        // or the wait below could pass on the old one.
        QCOMPARE(findById(discovery.daemons(), "svc-1")->endpoint, std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(findById(discovery.daemons(), "svc-1")->endpoint,
                                  std::optional<Endpoint>(Endpoint {"127.0.0.1", port}), 15000);

        // A service that is withdrawn leaves the list.
        avahi.unpublish(bare);
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 1, 15000);
        QCOMPARE(discovery.daemons()[0].id, QString("svc-1"));

        discovery.stop();
        QVERIFY(discovery.daemons().isEmpty());
        QVERIFY(!discovery.isBrowsing());
        // stop() empties the entries but keeps the last results. The absorb() after it shows that
        // those results do not bring an entry back while browsing is stopped.
        QVERIFY(!discovery.lastResults().isEmpty());
        QVERIFY(discovery.resolvingIds().isEmpty());
        discovery.absorb("svc-1");
        QVERIFY(discovery.daemons().isEmpty());

        // Browsing again finds it again.
        discovery.start();
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 1, 15000);

        // The daemon restarts: what it reported goes, and comes back once the service is
        // published again, address included.
        avahi.unpublishAll();
        avahi.stopDaemon();
        // Neither stop() nor start() is called from here on: the running object has to notice by
        // itself that the daemon went away and came back.
        QTRY_VERIFY_WITH_TIMEOUT(!discovery.isBrowsing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(discovery.daemons().isEmpty(), 10000);
        QCOMPARE(avahi.startDaemon(), QString());
        // The service was withdrawn before the daemon stopped, so it has to be published afresh
        // for the new daemon to report it.
        avahi.publish("Quorvel Test", port, {"id=svc-1", "name=Studio"});
        QTRY_VERIFY_WITH_TIMEOUT(discovery.isBrowsing(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons().size(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(discovery.daemons()[0].endpoint, std::optional<Endpoint>(Endpoint {"127.0.0.1", port}), 15000);
        discovery.stop();
    }

    // The host name carries both 127.0.0.1 and ::1, and avahi hands out either first; a
    // service that listens on one family only is reached there, on every resolution.
    void reachesTheFamilyThatListens_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4 only") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6 only") << QStringLiteral("::1");
    }

    void reachesTheFamilyThatListens()
    {
        if (!m_avahiProblem.isEmpty())
            QSKIP(qPrintable(m_avahiProblem));
        QFETCH(QString, address);
        QTcpServer listening;
        // A machine with IPv6 turned off cannot bind ::1, which is a reason to skip that row, not
        // to fail it.
        if (!listening.listen(QHostAddress(address), 0))
            QSKIP(qPrintable(QStringLiteral("nothing can listen on %1 here").arg(address)));
        const Endpoint expected {address, listening.serverPort()};
        const QString id = QStringLiteral("family-") + address;
        // A name and id per row, so that one row's answers cannot pass for another's.
        m_avahi.publish(QStringLiteral("Listens on %1").arg(address), listening.serverPort(), {"id=" + id});

        DaemonDiscovery discovery;
        discovery.start();
        // The entry appears first and its address later, so the pointer is tested before the
        // endpoint is read.
        QTRY_VERIFY_WITH_TIMEOUT(findById(discovery.daemons(), id) && findById(discovery.daemons(), id)->endpoint, 15000);
        QCOMPARE(findById(discovery.daemons(), id)->endpoint, std::optional<Endpoint>(expected));
        // The order in which avahi gives the addresses varies, so one right answer could be luck.
        // Each round forgets the address with absorb() and resolves again.
        for (int again = 0; again < 5; ++again) {
            discovery.absorb(id);
            QTRY_VERIFY_WITH_TIMEOUT(findById(discovery.daemons(), id)->endpoint, 15000);
            QCOMPARE(findById(discovery.daemons(), id)->endpoint, std::optional<Endpoint>(expected));
        }
        discovery.stop();
    }

    // Last: with the daemon gone the browser waits (or fails) quietly until stop().
    void withoutAvahi()
    {
        m_avahi.stop();
        DaemonDiscovery discovery;
        QSignalSpy changed(&discovery, &DaemonDiscovery::daemonsChanged);
        discovery.start();
        // hasBrowser() and isBrowsing() differ here: the browser object exists from start() to
        // stop(), while browsing is reported only once a daemon is there.
        QVERIFY(discovery.hasBrowser());
        // A fixed wait, since there is no event to wait for. It turns the event loop so that a
        // late failure or state change would show in the checks below.
        QTest::qWait(300);
        QVERIFY(!discovery.isBrowsing());
        discovery.start();
        QVERIFY(discovery.hasBrowser());
        discovery.stop();
        QVERIFY(!discovery.hasBrowser());
        // The list was empty throughout, so neither starting nor stopping may announce a change.
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
