// The reel, the block layout, stages and labels of a highlights record, and merged lines.

#include "Features/Highlights/Model/HighlightLayout.h"

#include <QTest>

using namespace quorvel;

namespace {

// A fixed UTC moment, so the minutes given in the tests order the items the same way on any
// machine and in any time zone.
const QDateTime kT0 = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

HighlightTile tile(const QString &id, const QString &kind, int minute)
{
    HighlightTile t;
    t.id = id;
    t.kind = kind;
    t.at = kT0.addSecs(60 * minute);
    t.caption = id;
    return t;
}

HighlightWord word(const QString &kind, int minute, const QString &text)
{
    return HighlightWord {.kind = kind, .at = kT0.addSecs(60 * minute), .text = text};
}

// "s1,b2,x3": kind letter (s screen, y yours, b board, p shipped, x unknown) and minute.
Highlights record(const QString &spec, std::vector<HighlightWord> words = {})
{
    Highlights h;
    int n = 0;
    // Empty parts are skipped, so an empty spec gives a record without tiles, and `part.at(0)`
    // below has a character to read.
    for (const QString &part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QChar k = part.at(0);
        const QString kind = k == QLatin1Char('s') ? QStringLiteral("screen")
            : k == QLatin1Char('y')                ? QStringLiteral("yours")
            : k == QLatin1Char('b')                ? QStringLiteral("board")
            : k == QLatin1Char('p')                ? QStringLiteral("shipped")
                                                   : QStringLiteral("other");
        // Ids follow the place in the spec, not the time: "p5,p1" makes t1 at minute 5 and t2 at
        // minute 1. Expected lists can thus show whether the code under test sorted the tiles.
        h.tiles.push_back(tile(QStringLiteral("t%1").arg(++n), kind, part.mid(1).toInt()));
    }
    h.words = std::move(words);
    return h;
}

QStringList ids(const std::vector<HighlightTile> &tiles)
{
    QStringList out;
    for (const auto &t : tiles)
        out << t.id;
    return out;
}

QStringList labels(const std::vector<HighlightFrame> &frames)
{
    QStringList out;
    // A frame carries either a tile or a word; without a tile the word is dereferenced unchecked.
    for (const auto &f : frames)
        out << (f.tile ? f.label + QLatin1Char(':') + f.tile->id : f.label + QLatin1Char(':') + f.word->text);
    return out;
}

} // namespace

class TestHighlightLayout : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a spec and a width and expects the shape, the tiles shown in order, the
    // number left over and what a click opens. Tiles of unknown kind count for nothing, so two of
    // them give the same result as an empty record.
    void layout_data()
    {
        QTest::addColumn<QString>("tiles");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("more");
        QTest::addColumn<int>("opens"); // -1: absent
        const int none = -1;
        QTest::newRow("empty") << "" << false << int(HighlightShape::line) << QStringList() << 0 << none;
        QTest::newRow("unknown kinds") << "x1,x2" << false << int(HighlightShape::line) << QStringList() << 0 << none;
        // Given as minutes 5 and 1 and shown as t2, t1: earliest first.
        QTest::newRow("shipped only") << "p5,p1" << false << int(HighlightShape::commits) << QStringList {"t2", "t1"} << 0 << int(HighlightOpens::changes);
        QTest::newRow("one picture") << "s1" << false << int(HighlightShape::carousel) << QStringList {"t1"} << 0 << int(HighlightOpens::viewer);
        QTest::newRow("screen and yours") << "s2,y1" << false << int(HighlightShape::carousel) << QStringList {"t2", "t1"} << 0 << int(HighlightOpens::viewer);
        QTest::newRow("three") << "s1,s2,s3" << false << int(HighlightShape::covers) << QStringList {"t1", "t2", "t3"} << 0 << int(HighlightOpens::reel);
        // A narrow mosaic shows three tiles and a wide one up to five; the rest is counted in
        // `more`. Nine tiles leave 9 - 3 = 6 when narrow and 9 - 5 = 4 when wide, while four fit a
        // wide one with none left.
        QTest::newRow("four narrow") << "s1,s2,s3,s4" << false << int(HighlightShape::mosaic) << QStringList {"t1", "t2", "t3"} << 1 << int(HighlightOpens::reel);
        QTest::newRow("four wide") << "s1,s2,s3,s4" << true << int(HighlightShape::mosaic) << QStringList {"t1", "t2", "t3", "t4"} << 0 << int(HighlightOpens::reel);
        QTest::newRow("nine narrow") << "s1,s2,s3,s4,s5,s6,s7,s8,s9" << false << int(HighlightShape::mosaic) << QStringList {"t1", "t2", "t3"} << 6 << int(HighlightOpens::reel);
        QTest::newRow("nine wide") << "s1,s2,s3,s4,s5,s6,s7,s8,s9" << true << int(HighlightShape::mosaic) << QStringList {"t1", "t2", "t3", "t4", "t5"} << 4 << int(HighlightOpens::reel);
        // Tiles from two different stages make a journey even when there are only two of them.
        // "screen and yours" above stays a carousel, since both kinds belong to the built stage.
        QTest::newRow("board and screen") << "b1,s2" << false << int(HighlightShape::journey) << QStringList {"t1", "t2"} << 0 << int(HighlightOpens::reel);
        // Stage order beats time here: the push at minute 0 is still shown after the screen of
        // minute 2.
        QTest::newRow("screen and shipped") << "p0,s2" << false << int(HighlightShape::journey) << QStringList {"t2", "t1"} << 0 << int(HighlightOpens::reel);
        // Same kind and same minute but different ids, so both tiles stay, in the order given.
        QTest::newRow("same tile twice") << "s1,s1" << false << int(HighlightShape::carousel) << QStringList {"t1", "t2"} << 0 << int(HighlightOpens::viewer);
    }
    void layout()
    {
        QFETCH(QString, tiles);
        QFETCH(bool, wide);
        QFETCH(int, shape);
        QFETCH(QStringList, shown);
        QFETCH(int, more);
        QFETCH(int, opens);
        const HighlightLayout l(record(tiles), false, wide);
        QCOMPARE(int(l.shape), shape);
        QCOMPARE(ids(l.shown), shown);
        QCOMPARE(l.more, more);
        // -1 stands for an absent value, as in the data column, so both cases compare as plain
        // integers.
        QCOMPARE(l.opens ? int(*l.opens) : -1, opens);
        QCOMPARE(l.stages.has_value(), l.shape == HighlightShape::journey);
    }

    // The ids are t1 and t2 for the boards, t3 to t5 for the built pictures and t6 for the push. A
    // stage's cover is its latest tile and `more` counts its others: designed has t2 and 1 more,
    // built has t5 and 2 more.
    void journeyStages()
    {
        const Highlights h = record("b1,b3,s2,y4,s5,p9", {word("asked", 0, "make it"), word("said", 1, "ok")});
        const HighlightLayout l(h, true, false);
        QCOMPARE(l.shape, HighlightShape::journey);
        QVERIFY(l.stages);
        const auto &s = *l.stages;
        // Asked, designed, built, shipped and still asking; the "said" word adds no stage.
        QCOMPARE(s.size(), size_t(5));
        // The asked stage rests on a word, so it has no cover and nothing left over. The outer
        // parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(s[0], (HighlightJourneyStage {HighlightStage::asked, std::nullopt, 0}));
        QCOMPARE(s[1].stage, HighlightStage::designed);
        QCOMPARE(s[1].cover->id, QStringLiteral("t2"));
        QCOMPARE(s[1].more, 1);
        QCOMPARE(s[2].stage, HighlightStage::built);
        QCOMPARE(s[2].cover->id, QStringLiteral("t5"));
        QCOMPARE(s[2].more, 2);
        QCOMPARE(s[3].stage, HighlightStage::shipped);
        QCOMPARE(s[4].stage, HighlightStage::stillAsking);
        // One cover for each stage that has tiles, in stage order.
        QCOMPARE(ids(l.shown), (QStringList {"t2", "t5", "t6"}));
        // Still asking changes only journeys; an asked word alone makes no journey.
        QCOMPARE(HighlightLayout(record("s1,s2"), true, false), HighlightLayout(record("s1,s2"), false, false));
        QCOMPARE(HighlightLayout(record("b1", {word("asked", 0, "x")}), false, false).shape, HighlightShape::carousel);
    }

    // Frames run by time, except that the push comes last although it is from minute 0. Within
    // minute 5 words go before tiles, and equals keep the order they were given in. The unknown
    // tile x6 and the "hum" word make no frame.
    void reel()
    {
        const Highlights h = record("p0,s5,b5,x6,y3", {word("said", 5, "same time"), word("hum", 4, "no frame"), word("asked", 1, "first"),
                                                      word("chose", 5, "chosen")});
        QCOMPARE(labels(HighlightFrame::frames(h)),
                 (QStringList {"Asked:first", "Built:t5", "Said:same time", "You chose:chosen", "Built:t2", "Designed:t3", "Shipped:t1"}));
        QCOMPARE(labels(HighlightFrame::frames(record("", {word("said", 2, "b"), word("asked", 1, "a")}))), (QStringList {"Asked:a", "Said:b"}));
    }

    void frameIdsAndStartIndex()
    {
        // The two words of minute 0 take places 0 and 1, so the tiles t1 to t3 stand at 2 to 4.
        const auto frames = HighlightFrame::frames(record("s1,s2,s3", {word("said", 0, "hi"), word("said", 0, "hi")}));
        // A word's id comes from its content, so equal words share one and a different text gets
        // another; a tile frame uses the tile's id.
        QCOMPARE(frames[0].id(), frames[1].id());
        QVERIFY(frames[0].id() != HighlightFrame::frames(record("", {word("said", 0, "ho")}))[0].id());
        QCOMPARE(frames[3].id(), QStringLiteral("t2"));
        QCOMPARE(HighlightFrame::index(QStringLiteral("t3"), frames), 4);
        // An unknown id, no id and an empty list all give 0, so a result of 0 does not prove that
        // a frame exists there.
        QCOMPARE(HighlightFrame::index(QStringLiteral("nope"), frames), 0);
        QCOMPARE(HighlightFrame::index(std::nullopt, frames), 0);
        QCOMPARE(HighlightFrame::index(QStringLiteral("t3"), {}), 0);
    }

    void stagesAndLabels()
    {
        QCOMPARE(highlightStageFromRaw(QStringLiteral("stillAsking")), HighlightStage::stillAsking);
        QCOMPARE(highlightStageLabel(HighlightStage::stillAsking), QStringLiteral("Still asking"));
        // Raw stage names match exactly: another case or an underscore gives no stage at all.
        QVERIFY(!highlightStageFromRaw(QStringLiteral("StillAsking")));
        QVERIFY(!highlightStageFromRaw(QStringLiteral("still_asking")));
        QCOMPARE(highlightKindLabel(QStringLiteral("yours")), QStringLiteral("Your picture"));
        QCOMPARE(highlightKindLabel(QStringLiteral("Board")), QStringLiteral("Board"));
        // A kind without a label of its own is shown as it came.
        QCOMPARE(highlightKindLabel(QStringLiteral("zeta")), QStringLiteral("zeta"));
        // The count names the kind when all tiles share one that has its own noun. Mixed kinds,
        // the user's own pictures and an empty list read "pictures", and a count of one takes the
        // singular.
        QCOMPARE(highlightCountLabel(record("b1,b2,b3").tiles), QStringLiteral("3 boards"));
        QCOMPARE(highlightCountLabel(record("s1").tiles), QStringLiteral("1 screen"));
        QCOMPARE(highlightCountLabel(record("b1,s2").tiles), QStringLiteral("2 pictures"));
        QCOMPARE(highlightCountLabel(record("y1,y2").tiles), QStringLiteral("2 pictures"));
        QCOMPARE(highlightCountLabel({}), QStringLiteral("0 pictures"));
    }

    void mergedLines()
    {
        CommandCenterLine a {.id = "a", .at = kT0, .kind = "finished", .text = "A", .session = "s", .title = std::nullopt, .highlights = std::nullopt};
        CommandCenterLine b = a, c = a;
        b.id = "b";
        c.id = "c";
        // Merging no lines gives no line, so a caller must test the result before reading it.
        QVERIFY(!CommandCenterLine::merged({}));
        // Without highlights the result is the last line unchanged.
        QCOMPARE(*CommandCenterLine::merged({a, b, c}), c);
        // Only the earlier line carries tiles: the merged line takes its id from the last one, b,
        // and still keeps the tiles of a.
        a.highlights = record("s1,s2");
        const auto joined = CommandCenterLine::merged({a, b});
        QCOMPARE(joined->id, QStringLiteral("b"));
        QCOMPARE(ids(joined->highlights->tiles), (QStringList {"t1", "t2"}));
        // Thirty tiles against a limit of 24: the six earliest, p0 to p5, are dropped and p6
        // becomes the first. The limit holds for a single line too.
        Highlights many;
        for (int i = 0; i < 30; ++i)
            many.tiles.push_back(tile(QStringLiteral("p%1").arg(i), QStringLiteral("screen"), i));
        c.highlights = many;
        const auto one = CommandCenterLine::merged({c});
        QCOMPARE(one->highlights->tiles.size(), size_t(24));
        QCOMPARE(one->highlights->tiles.front().id, QStringLiteral("p6"));
    }
};

// The model needs no window system, so the test runs on a plain QCoreApplication and without a
// display.
QTEST_GUILESS_MAIN(TestHighlightLayout)
#include "test_highlight_layout.moc"
