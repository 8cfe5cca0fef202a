/*
 * Runs Qt Test cases over the sidebar's group order: how it is stored per computer, how it is
 * reconciled when the session list changes, and how groups and sessions are moved by hand. Session
 * lists come from the chained fixture and are passed to GroupOrderStore or to the free functions
 * orderGroups, moved and placing; results are flattened to string lists, so a failing row shows
 * readable text. Stores built without settings stay in memory, while those given a SettingsStore
 * write to a new file in a temporary directory. Much of the expected behaviour is in the data
 * rows, whose names state the rule being checked.
 */
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "SidebarFixtures.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

// Lets the type travel through QVariant, which addColumn and QFETCH rely on. The macro has to
// stand at global scope, ahead of the first use of the type as a test column.
Q_DECLARE_METATYPE(std::vector<quorvel::Session>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// What the store needs of a computer's link: its id and the service's order, if any.
struct LinkStandIn {
    QString macId;
    // Two kinds of "nothing" differ here: nullopt means the service sent no order, an empty vector
    // means it sent an order with no ids. The rows of orderForComputer depend on that difference.
    std::optional<std::vector<QString>> serviceOrder;
    const QString &id() const { return macId; }
    const std::optional<std::vector<QString>> &groupOrder() const { return serviceOrder; }
};

// Builds groups through SessionGroup::groups, with one session per name, so the groups first
// appear in the order of the names. The "-s" suffix keeps a session's id different from its
// group's key.
std::vector<SessionGroup> groupsNamed(const QStringList &names)
{
    std::vector<Session> sessions;
    for (const QString &n : names) {
        Session s = S("x");
        s.id = n + QStringLiteral("-s");
        s.group = n;
        sessions.push_back(s);
    }
    return SessionGroup::groups(sessions);
}

QStringList groupIds(const std::vector<SessionGroup> &groups)
{
    QStringList out;
    for (const SessionGroup &g : groups)
        out << g.id;
    return out;
}

// "id:group:order" per session, "-" for what is missing.
QStringList placed(const std::vector<Session> &sessions)
{
    // The output follows the list as given and is not sorted by order, so a comparison also
    // notices when sessions change their position in the vector.
    QStringList out;
    for (const Session &s : sessions)
        out << s.id + ':' + orDash(s.group) + ':' + (s.order ? QString::number(*s.order) : QStringLiteral("-"));
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions and pairs each slot with the one of the same
// name plus "_data", which supplies its rows. Renaming one of a pair without the other breaks the
// link.
class TestGroupOrder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts across the rows of a test too, because they share this object. Each call to freshPath
    // therefore names a different file, and no row reads settings left by an earlier one.
    int m_files = 0;

    QString freshPath() { return m_dir.filePath(QStringLiteral("settings-%1.conf").arg(++m_files)); }

private slots:
    void sortingGroups_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("shown");

        // g2 is missing from the order and goes ahead of the listed groups; g3 and g1 follow by
        // their positions 0 and 1.
        QTest::newRow("unknown groups first") << QStringList {"g1", "g2", "g3"} << QStringList {"g3", "g1"} << QStringList {"g2", "g3", "g1"};
        // g1 is listed at 0 and 2, g2 at 1. Taking the last position instead of the first would
        // give g2, g1.
        QTest::newRow("first position counts") << QStringList {"g2", "g1"} << QStringList {"g1", "g2", "g1"} << QStringList {"g1", "g2"};
        QTest::newRow("no order keeps first appearance") << QStringList {"g2", "g1"} << QStringList {} << QStringList {"g2", "g1"};
        QTest::newRow("ids of groups that are not there") << QStringList {"a", "b"} << QStringList {"z", "b", "y", "a"} << QStringList {"b", "a"};
        QTest::newRow("several unknown keep their order")
            << QStringList {"n2", "k", "n1"} << QStringList {"k"} << QStringList {"n2", "n1", "k"};
    }
    void sortingGroups()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, order);
        QFETCH(QStringList, shown);
        QCOMPARE(groupIds(orderGroups(groupsNamed(groups), vlist(order))), shown);
    }

    void orderForComputer_data()
    {
        QTest::addColumn<bool>("hasLink");
        QTest::addColumn<QString>("macId");
        QTest::addColumn<bool>("hasServiceOrder");
        QTest::addColumn<QStringList>("serviceOrder");
        QTest::addColumn<QStringList>("expected");

        // Stored: c1 -> g2, g1.
        QTest::newRow("no link") << false << "c1" << false << QStringList {} << QStringList {};
        QTest::newRow("stored order") << true << "c1" << false << QStringList {} << QStringList {"g2", "g1"};
        QTest::newRow("no stored entry") << true << "c9" << false << QStringList {} << QStringList {};
        QTest::newRow("service order wins") << true << "c1" << true << QStringList {"g1", "g3"} << QStringList {"g1", "g3"};
        // An empty service order is still a value, so it hides the stored g2, g1 instead of
        // falling back to it.
        QTest::newRow("empty service order wins too") << true << "c1" << true << QStringList {} << QStringList {};
    }
    void orderForComputer()
    {
        QFETCH(bool, hasLink);
        QFETCH(QString, macId);
        QFETCH(bool, hasServiceOrder);
        QFETCH(QStringList, serviceOrder);
        QFETCH(QStringList, expected);

        GroupOrderStore store;
        store.setOrder(QStringLiteral("c1"), GroupOrder {{"g2", "g1"}});
        LinkStandIn link {macId, hasServiceOrder ? std::optional(vlist(serviceOrder)) : std::nullopt};
        QCOMPARE(qlist(store.order(hasLink ? &link : static_cast<const LinkStandIn *>(nullptr))), expected);
    }

    // Joins the two halves: the empty service order hides the stored g3, g2, g1, and orderGroups
    // then treats every group as unknown and leaves them in order of appearance.
    void emptyServiceOrderShowsFirstAppearance()
    {
        GroupOrderStore store;
        store.setOrder(QStringLiteral("c1"), GroupOrder {{"g3", "g2", "g1"}});
        LinkStandIn link {QStringLiteral("c1"), std::vector<QString> {}};
        QCOMPARE(groupIds(orderGroups(groupsNamed({"g1", "g2", "g3"}), store.order(&link))), (QStringList {"g1", "g2", "g3"}));
    }

    void reconciling_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<std::vector<Session>>("previous");
        QTest::addColumn<std::vector<Session>>("sessions");
        QTest::addColumn<QStringList>("expected");

        // The starting point shared by several rows: s and t in g1, u in g2. A row then moves,
        // adds or removes sessions, and a new group's place follows from where its members were in
        // this earlier list.
        const auto before = list({S("s").group("g1"), S("t").group("g1"), S("u").group("g2")});
        QTest::newRow("split off below its group")
            << QStringList {"g1", "g2"} << before << list({S("s").group("g3"), S("t").group("g1"), S("u").group("g2")})
            << QStringList {"g1", "g3", "g2"};
        // s was alone in g1, so g1 disappears and g3 takes over its place ahead of g2. In the row
        // above, t keeps g1 alive and g3 lands right below it.
        QTest::newRow("the only member moved")
            << QStringList {"g1", "g2"} << list({S("s").group("g1"), S("u").group("g2")})
            << list({S("s").group("g3"), S("u").group("g2")}) << QStringList {"g3", "g2"};
        QTest::newRow("brand-new group on top")
            << QStringList {"g1", "g2"} << before << list({S("s").group("g1"), S("t").group("g1"), S("u").group("g2"), S("n").group("g9")})
            << QStringList {"g9", "g1", "g2"};
        // n has no group, so its own id serves as the group key and appears in the order.
        QTest::newRow("a new session alone on top")
            << QStringList {"g1"} << list({S("s").group("g1")}) << list({S("s").group("g1"), S("n")}) << QStringList {"n", "g1"};
        QTest::newRow("empty list empties it") << QStringList {"g1", "g2"} << before << std::vector<Session> {} << QStringList {};
        QTest::newRow("gone groups drop out, order kept")
            << QStringList {"g2", "g0", "g1"} << before << before << QStringList {"g2", "g1"};
        QTest::newRow("nothing stored yet: groups in key order")
            << QStringList {} << std::vector<Session> {} << before << QStringList {"g1", "g2"};
        // g3 and g4 both come from g1 and are each inserted directly below it. g3 goes first,
        // giving g1, g3, g2; g4 then pushes it down, giving g1, g4, g3, g2.
        QTest::newRow("two groups split from one, the later one nearer")
            << QStringList {"g1", "g2"} << before
            << list({S("s").group("g3"), S("t").group("g4"), S("u").group("g2"), S("v").group("g1")})
            << QStringList {"g1", "g4", "g3", "g2"};
        // g4 comes from c, which was in g3, and g3 is not in the stored list. It is found only
        // because g3 was inserted below g1 a step earlier, so sources must be looked up in the
        // list as it grows.
        QTest::newRow("split from a group that was placed just before")
            << QStringList {"g1", "g2"} << list({S("a").group("g1"), S("x").group("g1"), S("c").group("g3"), S("u").group("g2")})
            << list({S("a").group("g3"), S("c").group("g4"), S("x").group("g1"), S("u").group("g2")})
            << QStringList {"g1", "g3", "g4", "g2"};
        // Within g3, b has order 1 and a has order 5, so b decides although a is listed first. b
        // came from g2, which puts g3 below g2; going by a would give g1, g3, g2.
        QTest::newRow("first member in member order decides")
            << QStringList {"g1", "g2"} << list({S("a").group("g1"), S("b").group("g2"), S("x").group("g1"), S("y").group("g2")})
            << list({S("a").group("g3").order(5), S("b").group("g3").order(1), S("x").group("g1"), S("y").group("g2")})
            << QStringList {"g1", "g2", "g3"};
        // a is first in g3 but was in g3 before, so it says nothing about where the group came
        // from. The next member, b, came from g1, and g3 goes below that.
        QTest::newRow("a member that came from the same key is passed over")
            << QStringList {"g1", "g2"} << list({S("a").group("g3"), S("b").group("g1"), S("c").group("g1"), S("d").group("g2")})
            << list({S("a").group("g3").order(0), S("b").group("g3").order(1), S("c").group("g1"), S("d").group("g2")})
            << QStringList {"g1", "g3", "g2"};
    }
    void reconciling()
    {
        QFETCH(QStringList, stored);
        QFETCH(std::vector<Session>, previous);
        QFETCH(std::vector<Session>, sessions);
        QFETCH(QStringList, expected);
        // The argument order is stored, current sessions, previous sessions, while the columns
        // list previous first. Both lists have the same type, so swapping them would still
        // compile.
        QCOMPARE(qlist(GroupOrderStore::reconciled(vlist(stored), sessions, previous)), expected);
    }

    void reconcileStoresAndSavesOnlyChanges()
    {
        const QString path = freshPath();
        SettingsStore settings(path);
        GroupOrderStore store(&settings);
        // One spy counts changes in the store, the other counts writes to the settings, so the
        // test can tell a needless notification from a needless save.
        QSignalSpy changed(&store, &GroupOrderStore::byMacChanged);
        QSignalSpy written(&settings, &SettingsStore::valueChanged);

        const auto sessions = list({S("a").group("g1"), S("b").group("g2")});
        store.reconcile(QStringLiteral("c1"), sessions, {});
        QCOMPARE(qlist(store.byMac().at(QStringLiteral("c1")).ids), (QStringList {"g1", "g2"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(written.count(), 1);

        // The same list again changes nothing and writes nothing.
        store.reconcile(QStringLiteral("c1"), sessions, sessions);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(written.count(), 1);

        // The list becomes empty: the computer's order is emptied and saved.
        store.reconcile(QStringLiteral("c1"), {}, sessions);
        // at() throws when the key is missing, so this also checks that c1 keeps an entry with an
        // empty list and is not erased.
        QVERIFY(store.byMac().at(QStringLiteral("c1")).ids.empty());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(written.count(), 2);
        // Decodes what was actually written to the settings and compares it with memory. reconcile
        // has saved by itself here; the test never calls save().
        QCOMPARE(GroupOrderStore::decodeOrders(settings.value(settings::groupOrder.key()).toByteArray()),
                 std::optional(store.byMac()));

        // An empty list for a computer with no entry stores nothing.
        store.reconcile(QStringLiteral("c2"), {}, {});
        QVERIFY(!store.byMac().contains(QStringLiteral("c2")));
        QCOMPARE(written.count(), 2);
    }

    void equalWritesNotifyNobody()
    {
        GroupOrderStore store;
        QSignalSpy changed(&store, &GroupOrderStore::byMacChanged);
        store.setOrder(QStringLiteral("c1"), GroupOrder {{"g1"}});
        store.setOrder(QStringLiteral("c1"), GroupOrder {{"g1"}});
        store.setByMac(store.byMac());
        // Of the three writes only the first changes anything: the second sets the same list for
        // c1, and the third hands the store its own map back.
        QCOMPARE(changed.count(), 1);
        // Without defaults nothing is written, and saving is harmless.
        store.save();
    }

    void moving_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");

        // b is taken out first, leaving a, c; index 5 is then cut to the length 2 and b goes to
        // the end.
        QTest::newRow("past the end appends") << "b" << qint64(5) << QStringList {"a", "b", "c"} << QStringList {"a", "c", "b"};
        QTest::newRow("negative goes first") << "b" << qint64(-1) << QStringList {"a", "b", "c"} << QStringList {"b", "a", "c"};
        // The index counts positions after the removal: without a the list is b, c, and position 1
        // lies between them. Counting in the original list would put a back in front of b.
        QTest::newRow("index in the list without it") << "a" << qint64(1) << QStringList {"a", "b", "c"} << QStringList {"b", "a", "c"};
        QTest::newRow("every copy removed") << "a" << qint64(0) << QStringList {"a", "b", "a"} << QStringList {"a", "b"};
        QTest::newRow("a new id") << "z" << qint64(1) << QStringList {"a", "b"} << QStringList {"a", "z", "b"};
        QTest::newRow("into an empty list") << "z" << qint64(3) << QStringList {} << QStringList {"z"};
    }
    void moving()
    {
        QFETCH(QString, id);
        QFETCH(qint64, index);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        QCOMPARE(qlist(moved(id, index, vlist(ids))), expected);
    }

    // The target group's members are sorted by order, the session is inserted at the index, and
    // the group is renumbered from 0. In the first row g sorts to a, b, c; x at 1 gives a, x, b, c
    // with orders 0 to 3. Groups that are not the target keep their numbers.
    void placingSessions_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("group");
        QTest::addColumn<std::optional<qint64>>("index");
        QTest::addColumn<QStringList>("expected");

        // Sessions: a, b, c in g (orders 10, 20, 30, listed c, a, b), x in h (order 4), y alone.
        QTest::newRow("into a group of three at 1")
            << "x" << "g" << std::optional<qint64>(1) << QStringList {"c:g:3", "x:g:1", "a:g:0", "y:-:-", "b:g:2"};
        QTest::newRow("no index: at the end")
            << "x" << "g" << std::optional<qint64>() << QStringList {"c:g:2", "x:g:3", "a:g:0", "y:-:-", "b:g:1"};
        QTest::newRow("reorder inside the group")
            << "c" << "g" << std::optional<qint64>(0) << QStringList {"c:g:0", "x:h:4", "a:g:1", "y:-:-", "b:g:2"};
        // a is removed from its own group before being appended, so b, c, a become 0, 1, 2.
        QTest::newRow("own group, no index: last")
            << "a" << "g" << std::optional<qint64>() << QStringList {"c:g:1", "x:h:4", "a:g:2", "y:-:-", "b:g:0"};
        // Only h is renumbered, with y at 0 and x at 1; g keeps 10, 20, 30 with its gaps.
        QTest::newRow("a session alone joins by its group")
            << "y" << "h" << std::optional<qint64>(0) << QStringList {"c:g:30", "x:h:1", "a:g:10", "y:h:0", "b:g:20"};
        QTest::newRow("into a group nobody is in")
            << "y" << "new" << std::optional<qint64>(7) << QStringList {"c:g:30", "x:h:4", "a:g:10", "y:new:0", "b:g:20"};
        // The unknown id still takes position 0 in h, so x moves to 1, but no session is added to
        // the result.
        QTest::newRow("a session id that no one has joins only by name")
            << "q" << "h" << std::optional<qint64>(0) << QStringList {"c:g:30", "x:h:1", "a:g:10", "y:-:-", "b:g:20"};
    }
    void placingSessions()
    {
        QFETCH(QString, session);
        QFETCH(QString, group);
        QFETCH(std::optional<qint64>, index);
        QFETCH(QStringList, expected);
        // List position and order disagree on purpose: g is listed c, a, b but sorts to a, b, c.
        // Code that went by list position would fail the rows.
        const auto sessions = list({S("c").group("g").order(30), S("x").group("h").order(4), S("a").group("g").order(10), S("y"),
                                    S("b").group("g").order(20)});
        QCOMPARE(placed(placing(session, group, index, sessions)), expected);
    }

    void storedForm()
    {
        const std::map<QString, GroupOrder> orders {{QStringLiteral("c1"), GroupOrder {{"g-1", "g-2"}}}};
        // Compares the exact encoded bytes, so a change to the key names or layout of the saved
        // form shows up here. The next check reads the same text back.
        QCOMPARE(GroupOrderStore::encodeOrders(orders), jq("{'c1':{'ids':['g-1','g-2']}}"));
        QCOMPARE(GroupOrderStore::decodeOrders(jq("{'c1':{'ids':['g-1','g-2']}}")), std::optional(orders));
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no value
        QTest::addColumn<QStringList>("expected"); // "mac:id,id"

        QTest::newRow("no value") << QByteArray() << QStringList {};
        QTest::newRow("not JSON") << QByteArray("{nope") << QStringList {};
        QTest::newRow("not an object") << jq("['c1']") << QStringList {};
        QTest::newRow("two computers") << jq("{'c1':{'ids':['a','b']},'c2':{'ids':[]}}") << QStringList {"c1:a,b", "c2:"};
        QTest::newRow("extra keys are ignored") << jq("{'c1':{'ids':['a'],'more':1}}") << QStringList {"c1:a"};
        // Decoding is all or nothing: the number in c2's ids also discards the valid entry for c1.
        QTest::newRow("one bad entry spoils the whole") << jq("{'c1':{'ids':['a']},'c2':{'ids':[1]}}") << QStringList {};
        QTest::newRow("missing ids") << jq("{'c1':{}}") << QStringList {};
    }
    void loading()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, expected);
        SettingsStore settings(freshPath());
        if (!stored.isEmpty())
            settings.setValue(settings::groupOrder.key(), stored);
        GroupOrderStore store(&settings);
        QStringList got;
        // byMac is a std::map, so computers come out sorted by id and the expected strings can
        // rely on that order.
        for (const auto &[mac, order] : store.byMac())
            got << mac + ':' + qlist(order.ids).join(',');
        QCOMPARE(got, expected);

        // The next save overwrites whatever was there.
        store.setOrder(QStringLiteral("c3"), GroupOrder {{"z"}});
        store.save();
        // A second store on the same settings loads in its constructor, so this compares what was
        // saved with what the first store holds.
        GroupOrderStore reread(&settings);
        QCOMPARE(reread.byMac(), store.byMac());
    }

    void survivesRestart()
    {
        const QString path = freshPath();
        std::map<QString, GroupOrder> before;
        {
            // Declared before the store, so it is destroyed after it and the store's pointer stays
            // valid to the end of the block. Leaving the block ends both, which stands in for
            // quitting the program.
            auto settings = std::make_unique<SettingsStore>(path);
            GroupOrderStore store(settings.get());
            store.reconcile(QStringLiteral("c1"), list({S("a").group("g1"), S("b").group("g2")}), {});
            store.setOrder(QStringLiteral("c2"), GroupOrder {moved(QStringLiteral("h2"), 0, {"h1", "h2"})});
            store.save();
            before = store.byMac();
        }
        QVERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks for the key's literal text in the file instead of using the constant, so renaming
        // the key, which would orphan orders already saved, fails the test.
        QVERIFY(file.readAll().contains("quorvel.groupOrder"));

        SettingsStore settings(path);
        GroupOrderStore store(&settings);
        QCOMPARE(store.byMac(), before);
        QCOMPARE(qlist(store.byMac().at(QStringLiteral("c2")).ids), (QStringList {"h2", "h1"}));
    }

    void storedAsTextReadsToo()
    {
        SettingsStore settings(freshPath());
        // Stores the JSON as a QString where the other tests use a QByteArray; the loader has to
        // accept either type.
        settings.setValue(settings::groupOrder.key(), QString::fromUtf8(jq("{'c1':{'ids':['g']}}")));
        GroupOrderStore store(&settings);
        QCOMPARE(qlist(store.byMac().at(QStringLiteral("c1")).ids), QStringList {"g"});
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestGroupOrder)
#include "test_group_order.moc"
