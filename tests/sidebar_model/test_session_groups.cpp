/*
 * Pins down how a flat list of sessions becomes sidebar groups. groups() files each session under
 * its group id, or under its own id when it has none, keeps the groups in order of first
 * appearance and puts the members in the order memberOrder() defines; name() and folderName() then
 * read the result. membersOf(), otherGroups() and neighbor() answer questions about one session
 * from the same kind of list. Gone sessions still belong to their group, but otherGroups() and
 * neighbor() pass over them.
 */
#include "Features/Sidebar/Model/SessionGroups.h"
#include "SidebarFixtures.h"

#include <QTest>

#include <limits>

using namespace quorvel;
using namespace quorvel::test;

// QTest stores row values through the meta-type system, so types used as columns are declared to
// it. The macro has to stand at global scope, hence the full names.
Q_DECLARE_METATYPE(quorvel::Session)
Q_DECLARE_METATYPE(std::vector<quorvel::Session>)

class TestSessionGroups : public QObject {
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<std::vector<Session>>("sessions");
        // "id:lead:member,member" per group, in group order.
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty") << std::vector<Session> {} << QStringList {};
        QTest::newRow("two alone") << list({S("s1"), S("s2")}) << QStringList {"s1:s1:s1", "s2:s2:s2"};
        // The lead is the first one listed, b, even though a sorts before it. c has no order and
        // goes last.
        QTest::newRow("member order, lead first listed")
            << list({S("b").group("g1").order(2), S("a").group("g1").order(1), S("c").group("g1")})
            << QStringList {"g1:b:a,b,c"};
        // g2 comes first because x is listed first; w joins it later without moving it, yet sorts
        // ahead of x by its order.
        QTest::newRow("first appearance of keys")
            << list({S("x").group("g2"), S("y"), S("z").group("g1"), S("w").group("g2").order(0)})
            << QStringList {"g2:x:w,x", "y:y:y", "g1:z:z"};
        QTest::newRow("gone ones grouped too")
            << list({S("a").group("g").gone(), S("b").group("g")}) << QStringList {"g:a:a,b"};
        // s1 has no group, so its key is its own id, the same text as the group id of s2.
        QTest::newRow("a group id equal to another session's id joins them")
            << list({S("s1"), S("s2").group("s1")}) << QStringList {"s1:s1:s1,s2"};
    }
    void grouping()
    {
        QFETCH(std::vector<Session>, sessions);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const SessionGroup &g : SessionGroup::groups(sessions))
            got << g.id + ':' + g.lead.id + ':' + ids(g.members).join(',');
        QCOMPARE(got, expected);
    }

    // Compares by order, then creation, then id. Both directions are checked, since a sort needs a
    // strict ordering: two equal sessions must give false both ways.
    void memberOrder_data()
    {
        QTest::addColumn<Session>("a");
        QTest::addColumn<Session>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");

        QTest::newRow("smaller order") << Session(S("z").order(1)) << Session(S("a").order(2)) << true << false;
        QTest::newRow("missing order last") << Session(S("a")) << Session(S("z").order(5)) << false << true;
        QTest::newRow("missing order after the largest but one")
            << Session(S("a")) << Session(S("z").order(std::numeric_limits<qint64>::max() - 1)) << false << true;
        // A missing order counts as the largest qint64, so these two tie and the id decides: a
        // before b. One below the largest, as in the row above, already wins over a missing order.
        QTest::newRow("missing order equals the largest")
            << Session(S("a")) << Session(S("b").order(std::numeric_limits<qint64>::max())) << true << false;
        QTest::newRow("negative order first") << Session(S("z").order(-3)) << Session(S("a").order(0)) << true << false;
        QTest::newRow("equal order, earlier creation")
            << Session(S("z").order(1)) << Session(S("a").order(1).createdPlus(1)) << true << false;
        QTest::newRow("equal order and creation, by id") << Session(S("b")) << Session(S("a")) << false << true;
        // U+FFFD against U+1F600. By code point the first is smaller, but in UTF-16 the second
        // starts with the surrogate 0xD83D, which is below 0xFFFD, so a plain QString comparison
        // would turn the result around.
        QTest::newRow("ids by code point") << Session(S("\xef\xbf\xbd")) << Session(S("\xf0\x9f\x98\x80")) << true << false;
        QTest::newRow("equal ids") << Session(S("a").order(1)) << Session(S("a").order(1)) << false << false;
    }
    void memberOrder()
    {
        QFETCH(Session, a);
        QFETCH(Session, b);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        QCOMPARE(SessionGroup::memberOrder(a, b), aFirst);
        QCOMPARE(SessionGroup::memberOrder(b, a), bFirst);
    }

    // folderName() takes the last part of the deepest folder all members share and falls back step
    // by step when there is none. name() is the same unless a member carries a group name.
    void names_data()
    {
        QTest::addColumn<std::vector<Session>>("sessions");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folderName");

        QTest::newRow("nested folders")
            << list({S("a").group("g").cwd("/srv/code/app"), S("b").group("g").cwd("/srv/code/app/web")}) << "app" << "app";
        QTest::newRow("sibling folders")
            << list({S("a").group("g").cwd("/srv/code/app"), S("b").group("g").cwd("/srv/code/site")}) << "code" << "code";
        QTest::newRow("one member") << list({S("a").cwd("/srv/code/app")}) << "app" << "app";
        QTest::newRow("trailing and doubled slashes")
            << list({S("a").group("g").cwd("/srv//code/app/"), S("b").group("g").cwd("/srv/code/app")}) << "app" << "app";
        // The only common part is the root, which does not count as shared. The tie then goes to
        // the folder of the lead, "/", which has no last part to show, so the lead's own name is
        // used.
        QTest::newRow("root and srv share nothing")
            << list({S("a").group("g").cwd("/").named("first"), S("b").group("g").cwd("/srv")}) << "first" << "first";
        QTest::newRow("empty folder")
            << list({S("a").cwd("").named("solo")}) << "solo" << "solo";
        // No folder shared: the folder most members work in, the lead's (first listed) on a tie,
        // so that a session joining from elsewhere, first in member order, renames nothing.
        QTest::newRow("no folder shared: the lead's")
            << list({S("b").group("g").order(2).cwd("/x").named("second"), S("a").group("g").order(1).cwd("/y").named("first")})
            << "x" << "x";
        // logs comes first in member order, but /srv/shop has two members against one.
        QTest::newRow("no folder shared: the most members'")
            << list({S("w1").group("g").order(1).cwd("/srv/shop"), S("logs").group("g").order(0).cwd("/opt/logs"),
                     S("w2").group("g").order(2).cwd("/srv/shop")})
            << "shop" << "shop";
        // "~" and /home/ada have to be read as the same folder, or these two would share nothing.
        QTest::newRow("one folder written from the home and from /home")
            << list({S("a").group("g").cwd("/home/ada/src/infra"), S("b").group("g").cwd("~/src/infra/")}) << "infra" << "infra";
        // The home folder is common to all three but does not count as shared, or the group would
        // be called "Home". web then wins by two members to one.
        QTest::newRow("under one home, nothing shared below it")
            << list({S("a").group("g").cwd("/home/ada/web"), S("b").group("g").cwd("/home/ada/api"), S("c").group("g").cwd("/home/ada/web")})
            << "web" << "web";
        QTest::newRow("the home itself") << list({S("a").cwd("/home/ada")}) << "Home" << "Home";
        QTest::newRow("group name on the second member")
            << list({S("a").group("g").order(1), S("b").group("g").order(2).groupName("Web")}) << "Web" << "app";
        // A group name that is present but empty still counts as set: the first member in order
        // that has one decides, and "Web" is not reached.
        QTest::newRow("empty group name on the first member")
            << list({S("a").group("g").order(1).groupName(""), S("b").group("g").order(2).groupName("Web")}) << "" << "app";
    }
    void names()
    {
        QFETCH(std::vector<Session>, sessions);
        QFETCH(QString, name);
        QFETCH(QString, folderName);
        const auto groups = SessionGroup::groups(sessions);
        // QCOMPARE returns from the test on failure, so front() is not called on an empty list.
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups.front().name(), name);
        QCOMPARE(groups.front().folderName(), folderName);
    }

    // Filled in by hand to get a group with a lead but no members; with no folder to read from
    // them, both names fall back to the lead's.
    void folderNameWithoutMembers()
    {
        SessionGroup g;
        g.id = QStringLiteral("g");
        g.lead = S("a").named("lead name");
        QCOMPARE(g.folderName(), QStringLiteral("lead name"));
        QCOMPARE(g.name(), QStringLiteral("lead name"));
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("otherGroups");

        // The list is the same for every row (below).
        QTest::newRow("unknown id") << "nope" << QStringList {} << QStringList {};
        // a0 is gone, yet membersOf() returns it. otherGroups() leaves out a's own group, the
        // ungrouped solo, and d, whose one member is gone.
        QTest::newRow("grouped, gone member included")
            << "a1" << QStringList {"a0", "a1", "a2"} << QStringList {"b:b1", "c:c1", "x:dup"};
        QTest::newRow("alone") << "solo" << QStringList {"solo"} << QStringList {"a:a1,a2", "b:b1", "c:c1", "x:dup"};
        // Both sessions called dup are in x, so both come back as members and x is missing from
        // the other groups. In the other rows x shows just the live dup.
        QTest::newRow("first session with the id counts") << "dup" << QStringList {"dup", "dup"} << QStringList {"a:a1,a2", "b:b1", "c:c1"};
    }
    void lookups()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, members);
        QFETCH(QStringList, otherGroups);
        // Members of a are listed out of order and mixed with other groups, so the results show
        // that members are sorted while groups keep their order of appearance.
        const auto sessions = list({
            S("a2").group("a").order(2),
            S("b1").group("b"),
            S("solo"),
            S("a1").group("a").order(1),
            S("a0").group("a").order(0).gone(),
            S("c1").group("c"),
            S("d1").group("d").gone(),
            S("dup").group("x"),
            S("dup").group("x").gone(),
        });
        QCOMPARE(ids(SessionGroup::membersOf(id, sessions)), members);
        QStringList others;
        for (const SessionGroup &g : SessionGroup::otherGroups(id, sessions))
            others << g.id + ':' + ids(g.members).join(',');
        QCOMPARE(others, otherGroups);
    }

    // Looks for the session to go to once the departed one has left: the next live member after it
    // in member order, or else the last live one. The departed session need not be in the list.
    void neighbor_data()
    {
        QTest::addColumn<Session>("departed");
        QTest::addColumn<std::vector<Session>>("sessions");
        QTest::addColumn<QString>("neighbor"); // "-" for none

        QTest::newRow("empty list") << Session(S("s").group("g")) << std::vector<Session> {} << "-";
        QTest::newRow("only companion gone")
            << Session(S("s").group("g").order(1)) << list({S("t").group("g").order(2).gone()}) << "-";
        QTest::newRow("next one after it")
            << Session(S("s").group("g").order(2))
            << list({S("c").group("g").order(3), S("a").group("g").order(1), S("d").group("g").order(4)}) << "c";
        QTest::newRow("last one when it was last")
            << Session(S("s").group("g").order(9)) << list({S("b").group("g").order(2), S("a").group("g").order(1)}) << "b";
        QTest::newRow("other groups do not count")
            << Session(S("s").group("g").order(1)) << list({S("x").group("h").order(2), S("y")}) << "-";
        // The departed session had no group, so its key is its id, s, and y carries that as its
        // group id.
        QTest::newRow("a group keyed like the departed session") << Session(S("s")) << list({S("x"), S("y").group("s")}) << "y";
        // Nothing sorts after s, so the last member is taken. That would be s itself if its own id
        // were not skipped.
        QTest::newRow("same id still listed is skipped")
            << Session(S("s").group("g").order(1)) << list({S("s").group("g").order(1), S("t").group("g").order(0)}) << "t";
    }
    void neighbor()
    {
        QFETCH(Session, departed);
        QFETCH(std::vector<Session>, sessions);
        QFETCH(QString, neighbor);
        const auto n = SessionGroup::neighbor(departed, sessions);
        QCOMPARE(n ? n->id : QStringLiteral("-"), neighbor);
    }
};

QTEST_GUILESS_MAIN(TestSessionGroups)
#include "test_session_groups.moc"
