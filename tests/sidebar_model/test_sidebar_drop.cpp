/*
 * Follows a drag from the pointer to the request sent to the service. SessionDragState records
 * where a drag began and where it is now; SessionDrop::move() turns a position, the measured
 * layout and the sessions into an optional Move, and preview() turns a Move into what the sidebar
 * is to show. moveOnto() and moveIntoGroup() produce the same kind of Move for a drop on a row or
 * a header. An empty optional means that nothing is asked for, and a Move without a group means
 * leaving the group. The fixtures are built anew on each call, so the tests share no session list
 * or layout.
 */
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "Protocol/ClientFrame.h"
#include "SidebarFixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using SessionDrop::Move;

// Lets an optional move be a QTest column, with an empty optional as a real value for "no move".
Q_DECLARE_METATYPE(std::optional<quorvel::SessionDrop::Move>)

namespace {

// The frame the link sends for a move: what the service is asked to do.
QByteArray frameOf(const std::optional<Move> &move)
{
    // Not valid JSON, so it can't be mistaken for an encoded frame.
    if (!move)
        return QByteArrayLiteral("none");
    // Comparing encoded bytes also checks how empty fields are written: a missing group becomes
    // null, while a missing index leaves its key out.
    return ClientFrame(ClientFrame::SessionGroup {move->sessionId, move->group, move->index}).encode();
}

// a, b, c in g; d in h with e gone; z the only, gone, member of k; w and w2 in m; f alone;
// p1 the only member of p.
std::vector<Session> sidebarSessions()
{
    // Within a group the orders count up from 0 in list order, so an expected index can be read
    // straight from the position here.
    return list({
        S("a").group("g").order(0),
        S("b").group("g").order(1),
        S("c").group("g").order(2),
        S("d").group("h").order(0),
        S("e").group("h").order(1).gone(),
        S("z").group("k").order(0).gone(),
        S("w").group("m").order(0),
        S("w2").group("m").order(1),
        S("f"),
        S("p1").group("p").order(0),
    });
}

// Takes the top and bottom edges instead of a height: row("d", 120, 150) is 30 high, and its
// middle, which decides between before and after, is at 135.
SessionDrop::Layout::Row row(const char *id, double top, double bottom)
{
    return {QString::fromUtf8(id), QRectF(0, top, 300, bottom - top)};
}

// Rows are 300 wide; the area that takes a session out of its group covers x 0...150 from y 104.
SessionDrop::Layout sidebarLayout()
{
    // e has no row in h because it is gone, while k still shows the gone z. z's row at 170 to 200
    // overlaps w's at 180 to 210, so one position can fall on a dead group and a live one.
    SessionDrop::Layout layout;
    layout.groups = {
        {QStringLiteral("g"), 0, {row("a", 10, 40), row("b", 40, 70), row("c", 70, 100)}},
        {QStringLiteral("h"), 110, {row("d", 120, 150)}},
        {QStringLiteral("k"), 160, {row("z", 170, 200)}},
        {QStringLiteral("m"), 175, {row("w", 180, 210), row("w2", 210, 240)}},
    };
    layout.singles = {row("f", 250, 280), row("p1", 280, 310)};
    layout.zone = QRectF(0, 104, 150, 30);
    return layout;
}

} // namespace

class TestSidebarDrop : public QObject {
    Q_OBJECT

private slots:
    void dropFrames_data()
    {
        QTest::addColumn<bool>("onHeader"); // else on a session's row or pane
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("target"); // a session id, or a group id for a header
        QTest::addColumn<QByteArray>("frame");

        // On a row, the dropped session takes the target's index: a dropped on c gets 2, the place
        // c had. The keys stand in the order in which the frame is encoded, as whole byte arrays
        // are compared.
        QTest::newRow("row: takes the place in its own group")
            << false << "a" << "c" << jq("{'group':'g','index':2,'sessionId':'a','type':'session.group'}");
        QTest::newRow("row: joins another group at that place")
            << false << "d" << "b" << jq("{'group':'g','index':1,'sessionId':'d','type':'session.group'}");
        QTest::newRow("row: a session alone joins")
            << false << "f" << "a" << jq("{'group':'g','index':0,'sessionId':'f','type':'session.group'}");
        QTest::newRow("row: into a group with a gone member")
            << false << "a" << "d" << jq("{'group':'h','index':0,'sessionId':'a','type':'session.group'}");
        // Written as a QByteArray because a bare literal would enter the row as a QString and not
        // match the column type.
        QTest::newRow("row: own row") << false << "a" << "a" << QByteArray("none");
        QTest::newRow("row: a gone session's row") << false << "a" << "e" << QByteArray("none");
        QTest::newRow("row: a gone session dropped") << false << "e" << "a" << QByteArray("none");
        QTest::newRow("row: a session without a group") << false << "a" << "f" << QByteArray("none");
        QTest::newRow("row: unknown target") << false << "a" << "nope" << QByteArray("none");
        QTest::newRow("row: unknown payload") << false << "nope" << "a" << QByteArray("none");

        // A header gives no position, so the frame carries no index and the session goes to the
        // end.
        QTest::newRow("header: at the end of the group")
            << true << "d" << "g" << jq("{'group':'g','sessionId':'d','type':'session.group'}");
        QTest::newRow("header: a session alone")
            << true << "f" << "m" << jq("{'group':'m','sessionId':'f','type':'session.group'}");
        QTest::newRow("header: its own group") << true << "a" << "g" << QByteArray("none");
        // f has no group, so its own id is its group key, and the drop would change nothing.
        QTest::newRow("header: its own stand-alone key") << true << "f" << "f" << QByteArray("none");
        // k has z as its one member, and z is gone; a group needs a live member to be joined.
        QTest::newRow("header: a group of gone sessions only") << true << "a" << "k" << QByteArray("none");
        QTest::newRow("header: no such group") << true << "a" << "nobody" << QByteArray("none");
        QTest::newRow("header: a gone session dropped") << true << "e" << "g" << QByteArray("none");
        QTest::newRow("header: unknown payload") << true << "nope" << "g" << QByteArray("none");
    }
    void dropFrames()
    {
        QFETCH(bool, onHeader);
        QFETCH(QString, dropped);
        QFETCH(QString, target);
        QFETCH(QByteArray, frame);
        const auto sessions = sidebarSessions();
        // The same text is read as a group id in one call and as a session id in the other.
        const auto move = onHeader ? SessionDrop::moveIntoGroup(dropped, target, sessions)
                                   : SessionDrop::moveOnto(dropped, target, sessions);
        QCOMPARE(frameOf(move), frame);
    }

    void leaveFrame()
    {
        // Pulled out of its group: the request asks for a group of its own with a null group.
        const auto move = SessionDrop::move(QStringLiteral("a"), sidebarLayout(), std::nullopt, sidebarSessions(),
                                            QPointF(291, 25), 200);
        QCOMPARE(frameOf(move), jq("{'group':null,'sessionId':'a','type':'session.group'}"));
    }

    // Rows that lead to a place in a group count the middles above the pointer, leaving out the
    // dragged session. Leaving takes a live companion in the group; without one the position is
    // judged as if leaving did not exist.
    void landing_data()
    {
        QTest::addColumn<QString>("dragging");
        QTest::addColumn<QPointF>("location");
        QTest::addColumn<double>("startX");
        QTest::addColumn<std::optional<Move>>("expected");

        // A typed empty optional, since std::nullopt has a type of its own and would not match the
        // column.
        const auto none = std::optional<Move>();
        const auto leave = [](const char *id) { return std::optional(Move {QString::fromUtf8(id), std::nullopt, std::nullopt}); };
        const auto to = [](const char *id, const char *g, std::optional<qint64> i) {
            return std::optional(Move {QString::fromUtf8(id), QString::fromUtf8(g), i});
        };

        QTest::newRow("a session without a group") << "f" << QPointF(200, 50) << 200.0 << none;
        QTest::newRow("a gone session") << "z" << QPointF(200, 50) << 200.0 << none;
        // 291 - 200 = 91, one more than the 90 that is still tolerated. The distance counts in
        // both directions, as the next row shows with 109.
        QTest::newRow("91 sideways leaves") << "a" << QPointF(291, 25) << 200.0 << leave("a");
        QTest::newRow("91 the other way leaves") << "a" << QPointF(109, 25) << 200.0 << leave("a");
        QTest::newRow("90 sideways stays") << "a" << QPointF(290, 25) << 200.0 << none;
        // e, the other member of h, is gone, so d would be just as alone after leaving. Even 900
        // sideways gives no move.
        QTest::newRow("only companion gone: never leaves") << "d" << QPointF(900, 130) << 0.0 << none;
        // Without a, the middles are 55 for b and 85 for c. 80 is past the first one alone, which
        // gives index 1.
        QTest::newRow("between b and c: index 1") << "a" << QPointF(200, 80) << 200.0 << to("a", "g", 1);
        // 50 is above b's middle at 55, so the index is 0, where a already is, and no move
        // results.
        QTest::newRow("above b's middle: own place") << "a" << QPointF(200, 50) << 200.0 << none;
        // The last card of g ends at 100, and the group still takes drops down to 108. All three
        // middles are above, so d goes to index 3.
        QTest::newRow("8 below the last card counts") << "d" << QPointF(200, 108) << 200.0 << to("d", "g", 3);
        QTest::newRow("9 below does not") << "d" << QPointF(200, 109) << 200.0 << none;
        QTest::newRow("into another group") << "a" << QPointF(200, 130) << 200.0 << to("a", "h", 0);
        QTest::newRow("own group of one live member") << "d" << QPointF(200, 130) << 200.0 << none;
        QTest::newRow("gone group passed over") << "d" << QPointF(200, 172) << 200.0 << none;
        // At 196 the pointer is on z's row as well as w's. k has no live member and is skipped, so
        // m decides: 196 is past w's middle at 195 but not w2's at 225, hence index 1.
        QTest::newRow("gone group, next one decides") << "d" << QPointF(200, 196) << 200.0 << to("d", "m", 1);
        // The area starts at 104 but already takes effect at 99, and not yet at 97. It has to be
        // asked before the groups, because 99 is also within c's row, which ends at 100.
        QTest::newRow("in the leave area") << "a" << QPointF(100, 99) << 100.0 << leave("a");
        QTest::newRow("just above the leave area") << "a" << QPointF(100, 97) << 100.0 << to("a", "g", 2);
        QTest::newRow("beside the leave area") << "a" << QPointF(160, 99) << 160.0 << to("a", "g", 2);
        // Inside the area, but d has no live companion, so the position falls through to g, whose
        // reach of 8 below 100 includes 106.
        QTest::newRow("the leave area holds no one alone") << "d" << QPointF(100, 106) << 100.0 << to("d", "g", 3);
        // Outside the groups a session with a companion leaves, here over f and in the next row
        // over empty space. d has no companion and stays put in both places.
        QTest::newRow("shared over a single row") << "a" << QPointF(200, 260) << 200.0 << leave("a");
        QTest::newRow("shared over nothing") << "a" << QPointF(200, 400) << 200.0 << leave("a");
        QTest::newRow("over nothing") << "d" << QPointF(200, 400) << 200.0 << none;
        // A single row stands for a whole group, so there is no place to choose: the index stays
        // empty and d goes to the end of p.
        QTest::newRow("over a single with a group") << "d" << QPointF(200, 290) << 200.0 << to("d", "p", std::nullopt);
        QTest::newRow("over a single without a group") << "d" << QPointF(200, 260) << 200.0 << none;
    }
    void landing()
    {
        QFETCH(QString, dragging);
        QFETCH(QPointF, location);
        QFETCH(double, startX);
        QFETCH(std::optional<Move>, expected);
        QCOMPARE(SessionDrop::move(dragging, sidebarLayout(), std::nullopt, sidebarSessions(), location, startX), expected);
    }

    // Over its own single row a session neither gains nor loses a target: the move passed in comes
    // back as it was, whether set or empty.
    void ownSingleRowKeepsTheCurrentMove()
    {
        const std::optional<Move> current = Move {QStringLiteral("p1"), QStringLiteral("g"), 1};
        QCOMPARE(SessionDrop::move(QStringLiteral("p1"), sidebarLayout(), current, sidebarSessions(), QPointF(200, 290), 200),
                 current);
        QCOMPARE(SessionDrop::move(QStringLiteral("p1"), sidebarLayout(), std::nullopt, sidebarSessions(), QPointF(200, 290), 200),
                 std::optional<Move>());
    }

    void lookups()
    {
        const auto sessions = sidebarSessions();
        QVERIFY(SessionDrop::liveSession(QStringLiteral("a"), sessions));
        QVERIFY(!SessionDrop::liveSession(QStringLiteral("e"), sessions));
        // Companions have to be live: a has b and c, d has just the gone e, and f has no group.
        QVERIFY(SessionDrop::hasCompanion(QStringLiteral("a"), sessions));
        QVERIFY(!SessionDrop::hasCompanion(QStringLiteral("d"), sessions));
        QVERIFY(!SessionDrop::hasCompanion(QStringLiteral("f"), sessions));
        // Unlike the companion checks, members() returns gone sessions too. The extra parentheses
        // keep the comma inside the braces from splitting the macro arguments.
        QCOMPARE(ids(SessionDrop::members(QStringLiteral("h"), sessions)), (QStringList {"d", "e"}));
        // The question is whether h has a live member besides the given one. Besides d there is
        // just the gone e; besides a there is d.
        QVERIFY(!SessionDrop::groupHasOther(QStringLiteral("h"), QStringLiteral("d"), sessions));
        QVERIFY(SessionDrop::groupHasOther(QStringLiteral("h"), QStringLiteral("a"), sessions));
    }

    void previews_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<std::optional<Move>>("move");
        QTest::addColumn<QString>("expected"); // placeholder|leaving|join|sessions

        const auto to = [](const char *id, const char *g, std::optional<qint64> i) {
            return std::optional(Move {QString::fromUtf8(id), QString::fromUtf8(g), i});
        };
        QTest::newRow("no drag") << false << std::optional<Move>() << "-|no|-|same";
        QTest::newRow("no move") << true << std::optional<Move>() << "a|no|-|same";
        QTest::newRow("leaving") << true << std::optional(Move {QStringLiteral("a"), std::nullopt, std::nullopt}) << "a|yes|-|same";
        // Within its own group the preview renumbers the members from 0, with a at the end: b0,
        // c1, a2. Without an index, as in the next row, the end is meant as well.
        QTest::newRow("own group reorders") << true << to("a", "g", 2) << "a|no|-|b0,c1,a2";
        QTest::newRow("own group, no index") << true << to("a", "g", std::nullopt) << "a|no|-|b0,c1,a2";
        // The session list stays as it is and the place is reported through joining. h holds d and
        // the gone e, and the end is 2, so gone members count.
        QTest::newRow("another group at its end") << true << to("a", "h", std::nullopt) << "a|no|h@2|same";
        QTest::newRow("another group at a place") << true << to("a", "m", 1) << "a|no|m@1|same";
        // 9 is beyond the two members of m and is cut back to 2, the place after the last.
        QTest::newRow("past another group's end") << true << to("a", "m", 9) << "a|no|m@2|same";
    }
    void previews()
    {
        QFETCH(bool, dragging);
        QFETCH(std::optional<Move>, move);
        QFETCH(QString, expected);
        const auto sessions = sidebarSessions();
        const auto p = SessionDrop::preview(dragging ? std::optional(QStringLiteral("a")) : std::nullopt, move, sessions);
        QString shown;
        // The unchanged list is reduced to one word, so the rows spell out the orders of g just
        // where the preview rewrites them.
        if (p.sessions == sessions) {
            shown = QStringLiteral("same");
        } else {
            QStringList g;
            for (const Session &s : SessionDrop::members(QStringLiteral("g"), p.sessions))
                g << s.id + QString::number(s.order.value_or(-1));
            shown = g.join(',');
        }
        const QString join = p.joining ? p.joining->group + '@' + QString::number(p.joining->index) : QStringLiteral("-");
        QCOMPARE(QStringList({orDash(p.placeholder), p.leaving ? "yes" : "no", join, shown}).join('|'), expected);
    }

    void dragState()
    {
        SessionDragState state;
        QSignalSpy start(&state, &SessionDragState::startChanged);
        QSignalSpy moves(&state, &SessionDragState::moveChanged);

        // Nothing is dragged: tracking does nothing.
        state.track(QPointF(5, 5));
        QVERIFY(!state.start());
        QVERIFY(!state.location());

        state.setDraggingId(QStringLiteral("a"));
        // The id is set before begin() and survives it; begin() supplies the row's frame, which
        // the first track() needs to work out the grab.
        state.begin(QRectF(10, 20, 100, 30));
        state.track(QPointF(40, 5)); // above the row: the grab is clamped to its top edge
        QCOMPARE(state.start(), std::optional(QPointF(40, 5)));
        // The grab is the offset in the row, then the row's size: 40 - 10 = 30 across, and 5 - 20
        // = -15 down, raised to 0. The start keeps the true point.
        QCOMPARE(state.grab(), std::optional(SessionDragState::Grab {QSizeF(30, 0), QSizeF(100, 30)}));
        state.track(QPointF(300, 90));
        // Later points change the location and leave the start alone, so startChanged comes once.
        QCOMPARE(state.start(), std::optional(QPointF(40, 5)));
        QCOMPARE(state.location(), std::optional(QPointF(300, 90)));
        QCOMPARE(start.count(), 1);

        const Move m {QStringLiteral("a"), QStringLiteral("g"), 1};
        state.setMove(m);
        state.setMove(m);
        // Setting an equal move again must not signal a change.
        QCOMPARE(moves.count(), 1);
        state.setGroupSlot(2);

        // The next drag starts afresh from a new row.
        state.begin(QRectF(0, 0, 50, 50));
        QVERIFY(!state.start() && !state.location() && !state.grab() && !state.move() && !state.groupSlot());
        QCOMPARE(state.draggingId(), std::optional(QStringLiteral("a")));
        state.track(QPointF(60, 25)); // right of the row
        // x is 60 in a row 50 wide and is held to 50; y is inside and stays 25.
        QCOMPARE(state.grab(), std::optional(SessionDragState::Grab {QSizeF(50, 25), QSizeF(50, 50)}));

        state.frames[QStringLiteral("row:a")] = QRectF(0, 0, 50, 50);
        state.end();
        QVERIFY(!state.draggingId() && !state.draggingGroupId() && !state.start() && !state.location() && !state.grab());
        // end() clears what belongs to the drag but keeps the measured frames, both the row's and
        // those in the map.
        QCOMPARE(state.rowFrame, QRectF(0, 0, 50, 50));
        QCOMPARE(state.frames.size(), size_t(1));

        // A header drag tracks the same way.
        state.setDraggingGroupId(QStringLiteral("g"));
        state.begin(QRectF(0, 100, 200, 20));
        state.track(QPointF(20, 110));
        // Offset from the header's corner at (0, 100): 20 across and 110 - 100 = 10 down.
        QCOMPARE(state.grab(), std::optional(SessionDragState::Grab {QSizeF(20, 10), QSizeF(200, 20)}));
    }

    // The centre follows the pointer but keeps half the badge plus 8 away from both edges. For a
    // badge of 100 in a width of 300 that is 58 to 242.
    void badge_data()
    {
        QTest::addColumn<double>("badgeWidth");
        QTest::addColumn<double>("finger");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("x");

        QTest::newRow("too wide: centred") << 100.0 << 10.0 << 100.0 << 50.0;
        QTest::newRow("kept from the left edge") << 100.0 << 10.0 << 300.0 << 58.0;
        QTest::newRow("kept from the right edge") << 100.0 << 290.0 << 300.0 << 242.0;
        QTest::newRow("follows the pointer") << 100.0 << 150.0 << 300.0 << 150.0;
        // 84 and two margins of 8 fill the width of 100 exactly: both limits meet at 50. Anything
        // wider has no valid range left and is centred.
        QTest::newRow("exactly fits") << 84.0 << 0.0 << 100.0 << 50.0;
        QTest::newRow("not measured yet") << 0.0 << 3.0 << 300.0 << 8.0;
    }
    void badge()
    {
        QFETCH(double, badgeWidth);
        QFETCH(double, finger);
        QFETCH(double, width);
        QFETCH(double, x);
        // The badge's centre is 16 above the pointer: 200 - 16 = 184, whatever the width.
        QCOMPARE(dragBadgeCenter(badgeWidth, finger, 200, width), QPointF(x, 184));
    }

    void dragItem_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("summary"); // sessionId|tool|toolGroup

        QTest::newRow("a session") << jq("{'sessionId':'s1'}") << true << "s1|-|-";
        QTest::newRow("a tool tab") << jq("{'tool':'canvas:c1','toolGroup':'g'}") << true << "-|canvas:c1|g";
        QTest::newRow("nulls") << jq("{'sessionId':null,'tool':'browser','toolGroup':null}") << true << "-|browser|-";
        // An object without known keys still reads, as an item with nothing set; a value of the
        // wrong type rejects the whole item.
        QTest::newRow("empty object") << jq("{}") << true << "-|-|-";
        QTest::newRow("wrong kind") << jq("{'sessionId':7}") << false << "";
        QTest::newRow("not JSON") << QByteArray("s1") << false << "";
    }
    void dragItem()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, summary);
        const auto item = SessionDragItem::fromJson(json);
        QCOMPARE(item.has_value(), reads);
        // For rejected input there is nothing to summarise, so the empty summary in those rows is
        // not compared.
        if (!item)
            return;
        QCOMPARE(QStringList({orDash(item->sessionId), orDash(item->tool), orDash(item->toolGroup)}).join('|'), summary);
        // Writing and reading again must give an equal item. In the row with nulls the text may
        // differ, as unset fields are not written.
        QCOMPARE(SessionDragItem::fromJson(item->toJson()), item);
    }

    void dragItemWritesOnlyWhatIsSet()
    {
        QCOMPARE(SessionDragItem {QStringLiteral("s1")}.toJson(), jq("{'sessionId':'s1'}"));
        // The inner parentheses are needed because the preprocessor would take the commas in the
        // braces as separators of QCOMPARE arguments.
        QCOMPARE((SessionDragItem {std::nullopt, QStringLiteral("plan:s2"), QStringLiteral("g")}.toJson()),
                 jq("{'tool':'plan:s2','toolGroup':'g'}"));
    }
};

// No GUI application is needed, as the points, sizes and rectangles used here belong to QtCore.
QTEST_GUILESS_MAIN(TestSidebarDrop)
#include "test_sidebar_drop.moc"
