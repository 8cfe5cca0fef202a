/*
 * Drives RecentSessions directly, with no window or service: touch() orders the ids and step()
 * walks that order against a set of live ids, returning the next id or nothing. The cases also
 * read the ids, round and position fields, so a change in how a walk is stored shows up here, not
 * only a change in what it returns. Lists and sets are written as spaced strings that two helpers
 * split. Each case builds its own RecentSessions, so none depends on another.
 */
#include "App/RecentSessions.h"

#include <QTest>

using quorvel::RecentSessions;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Empty parts are skipped, so an empty string gives an empty set and not a set holding one empty
// id.
QSet<QString> setOf(const QString &spaced)
{
    QSet<QString> out;
    for (const QString &s : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(s);
    return out;
}

QStringList listOf(const QString &spaced) { return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

class TestRecentSessions : public QObject {
    Q_OBJECT

private slots:
    void touchKeepsOneEntryNewestFirst()
    {
        RecentSessions r;
        r.touch(QStringLiteral("a"));
        r.touch(QStringLiteral("b"));
        r.touch(QStringLiteral("a"));
        r.touch(QStringLiteral("a"));
        QCOMPARE(r.ids, listOf(QStringLiteral("a b")));
        // Ids 0 to 10 follow a and b, thirteen in all. With ten kept, the front is 10 and a has
        // dropped off the end.
        for (int i = 0; i < 11; ++i)
            r.touch(QString::number(i));
        QCOMPARE(r.ids.size(), 10);
        QCOMPARE(r.ids.first(), QStringLiteral("10"));
        QVERIFY(!r.ids.contains(QStringLiteral("a")));
    }

    // Each row: the ids touched (oldest first), the live set, the selection when the walk
    // starts, and the ids that successive steps select; "-" is a step that gives nothing.
    // Each step is handed the id it selected before as the current one.
    void walk_data()
    {
        QTest::addColumn<QString>("touched");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("steps");
        QTest::newRow("all live walks older then wraps") << "d c b a" << "a b c d" << "a" << "b c d a b";
        QTest::newRow("not live is passed over") << "c b a" << "a c" << "a" << "c a c";
        QTest::newRow("only the selected one") << "a" << "a" << "a" << "- - -";
        QTest::newRow("empty live set") << "c b a" << "" << "a" << "- -";
        QTest::newRow("no selection starts at the newest live") << "c b a" << "a b c" << "" << "a b c";
        QTest::newRow("nothing touched") << "" << "a b" << "a" << "- -";
        // x is live but was not touched, so the walk begins at the front of the list: a, b, then a
        // again.
        QTest::newRow("selection not in the list") << "b a" << "a b x" << "x" << "a b a";
    }

    void walk()
    {
        QFETCH(QString, touched);
        QFETCH(QString, live);
        QFETCH(QString, selected);
        QFETCH(QString, steps);
        RecentSessions r;
        for (const QString &id : listOf(touched))
            r.touch(id);
        std::optional<QString> current;
        if (!selected.isEmpty())
            current = selected;
        QStringList got;
        // A step that gives nothing leaves current alone, so the next step asks again from the
        // same id.
        for (qsizetype i = 0; i < listOf(steps).size(); ++i) {
            const auto next = r.step(current, setOf(live));
            got << next.value_or(QStringLiteral("-"));
            if (next)
                current = next;
        }
        QCOMPARE(got, listOf(steps));
    }

    void touchBetweenStepsStartsANewRound()
    {
        RecentSessions r;
        for (const char *id : {"d", "c", "b", "a"})
            r.touch(QString::fromLatin1(id));
        const QSet<QString> live = setOf(QStringLiteral("a b c d"));
        QCOMPARE(r.step(QStringLiteral("a"), live), std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(r.step(QStringLiteral("b"), live), std::optional<QString>(QStringLiteral("c")));
        QVERIFY(r.round.has_value());
        r.touch(QStringLiteral("d"));
        QVERIFY(!r.round.has_value());
        // The new round is d a b c with d selected: the walk starts again at a.
        QCOMPARE(r.step(QStringLiteral("d"), live), std::optional<QString>(QStringLiteral("a")));
        // Position 0 goes with the first id given in the new round, here a, although d stands
        // before it in ids.
        QCOMPARE(r.position, 0);
    }

    void emptyRoundStaysUntilATouch()
    {
        RecentSessions r;
        QCOMPARE(r.step(std::nullopt, setOf(QStringLiteral("a"))), std::optional<QString>());
        // A step over an empty list still stores a round, an empty one, which is distinct from
        // having none. The touch has to drop it, or the next step would have nothing to walk.
        QVERIFY(r.round.has_value());
        QVERIFY(r.round->isEmpty());
        r.touch(QStringLiteral("a"));
        QCOMPARE(r.step(std::nullopt, setOf(QStringLiteral("a"))), std::optional<QString>(QStringLiteral("a")));
    }

    void fullCircleLeavesThePositionWhereItWas()
    {
        RecentSessions r;
        for (const char *id : {"c", "b", "a"})
            r.touch(QString::fromLatin1(id));
        QCOMPARE(r.step(QStringLiteral("a"), setOf(QStringLiteral("a b"))), std::optional<QString>(QStringLiteral("b")));
        const int before = r.position;
        // Only the current id is live, so the search finds no other.
        QCOMPARE(r.step(QStringLiteral("b"), setOf(QStringLiteral("b"))), std::optional<QString>());
        QCOMPARE(r.position, before);
    }
};

QTEST_GUILESS_MAIN(TestRecentSessions)
#include "test_recent_sessions.moc"
