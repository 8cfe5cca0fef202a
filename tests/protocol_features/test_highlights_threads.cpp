/*
 * Checks how highlights and command center thread records decode and encode, and how highlights
 * are cut down to a short reel. Much of it pins down where decoding forgives and where it refuses:
 * lists of tiles, words and thread entries drop broken elements, while choices and image data
 * reject the record that holds them. The reel tests feed tiles or words with times in minutes
 * through reelTiles and reelWords, then check the limit, the order and which duplicate stays. The
 * slots share no state, so they can run alone or in any order.
 */
#include "FeatureTestHelpers.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/HighlightRecords.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// minute is an offset from one fixed date, so a smaller number means an older tile. Fields not set
// here, such as width and commits, stay unset.
HighlightTile tile(const QString &id, const QString &kind, qint64 minute)
{
    HighlightTile t;
    t.id = id;
    t.kind = kind;
    t.at = utc(2025, 6, 1).addSecs(minute * 60);
    return t;
}

// Aggregate initialization depends on the member order kind, at, text; reordering HighlightWord's
// members would break or change this.
HighlightWord word(const QString &kind, qint64 minute, const QString &text)
{
    return {kind, utc(2025, 6, 1).addSecs(minute * 60), text};
}

QStringList tileIds(const std::vector<HighlightTile> &tiles)
{
    QStringList out;
    for (const auto &t : tiles)
        out << t.id;
    return out;
}

} // namespace

class TestHighlightsThreads : public QObject {
    Q_OBJECT
private slots:
    // ---- highlights ------------------------------------------------------------------------

    void highlightsListsAreLenient()
    {
        const auto empty = decodeJson<Highlights>("{}");
        QVERIFY(empty.tiles.empty() && empty.words.empty());
        // Tile b has no time and 'nope' is not an object. Both are dropped, and a and c keep their
        // order. A words value that is not an array gives an empty list and leaves the tiles
        // untouched.
        const auto h = decodeJson<Highlights>("{'tiles':[{'id':'a','kind':'screen','at':'2025-06-01T09:00:00Z'},"
                                              "{'id':'b','kind':'screen'},'nope',{'id':'c','kind':'yours','at':'2025-06-01T09:01:00Z'}],"
                                              "'words':'hello'}");
        QCOMPARE(tileIds(h.tiles), (QStringList {"a", "c"}));
        QVERIFY(h.words.empty());
        const auto words = decodeJson<Highlights>("{'tiles':null,'words':[{'kind':'said','at':'2025-06-01T09:00:00Z','text':'Done'},"
                                                  "{'kind':'asked','text':'Why?'}]}");
        QCOMPARE(words.words.size(), size_t(1));
        QCOMPARE(words.words[0].text, QStringLiteral("Done"));
        // The leniency covers what is inside the object. A value that is not an object at all must
        // still throw.
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::wireDecoder.decode<Highlights>(QJsonValue(QStringLiteral("tiles"))));
    }

    void tileFieldsAreBestEffort()
    {
        // Optional fields of the wrong type, the text width and the numeric cwd, become unset and
        // do not fail the tile. caption is a plain string, so null turns into an empty one.
        const auto t = decodeJson<HighlightTile>("{'id':'a','kind':'board','at':'2025-06-01T09:00:00Z','caption':null,'width':'wide',"
                                                 "'height':600,'cwd':7,'group':'g','canvas':'canvas-1','file':'home.html','mime':'image/png'}");
        QCOMPARE(t.caption, QString());
        QVERIFY(!t.width);
        QCOMPARE(t.height, std::optional<qint64>(600));
        QVERIFY(!t.cwd);
        QCOMPARE(t.file, std::optional<QString>(QStringLiteral("home.html")));
        QVERIFY(t.isPicture());
        // id, kind and at are the exceptions to the leniency: a missing id, a null time or a
        // numeric kind rejects the tile.
        QVERIFY(!decodes<HighlightTile>("{'kind':'board','at':'2025-06-01T09:00:00Z'}"));
        QVERIFY(!decodes<HighlightTile>("{'id':'a','kind':'board','at':null}"));
        QVERIFY(!decodes<HighlightTile>("{'id':'a','kind':3,'at':'2025-06-01T09:00:00Z'}"));
    }

    void shippedCommitsAllOrNothing()
    {
        const auto whole = decodeJson<HighlightTile>("{'id':'s','kind':'shipped','at':'2025-06-01T09:00:00Z','upstream':'origin/main',"
                                                     "'commits':[{'hash':'abc','subject':'Fix'},{'hash':'def','subject':'Add','url':'https://x/def'}]}");
        QCOMPARE(whole.commits->size(), size_t(2));
        QVERIFY(!whole.isPicture());
        // The second commit has no subject, so the whole commits list is discarded and not
        // shortened to one, which would misstate what was pushed. The tile itself survives with
        // its upstream.
        const auto broken = decodeJson<HighlightTile>("{'id':'s','kind':'shipped','at':'2025-06-01T09:00:00Z','upstream':'origin/main',"
                                                      "'commits':[{'hash':'abc','subject':'Fix'},{'hash':'def'}]}");
        QVERIFY(!broken.commits);
        QCOMPARE(broken.upstream, std::optional<QString>(QStringLiteral("origin/main")));
        QVERIFY(!decodeJson<HighlightTile>("{'id':'s','kind':'shipped','at':'2025-06-01T09:00:00Z','commits':{}}").commits);
    }

    void tileEncodingAndEquality()
    {
        HighlightTile t = tile("a", "screen", 0);
        // caption is written even when empty, unlike the unset optionals.
        QCOMPARE(encodeObject(t).keys(), (QStringList {"at", "caption", "id", "kind"}));
        t.width = 800;
        // An empty commits list is not the same as none: it must return from the round trip still
        // present, and equality and hash must both see the difference from the reset copy.
        t.commits = std::vector<ActivityEntry::PushedCommit> {};
        QCOMPARE(roundTrip(t), t);
        HighlightTile other = t;
        other.commits.reset();
        QVERIFY(!(other == t));
        QVERIFY(qHash(other) != qHash(t));
        const Highlights h {{t}, {word("said", 1, "Done")}};
        QCOMPARE(roundTrip(h), h);
        // Both lists are written even when empty, although decoding would accept their absence.
        QCOMPARE(encodeObject(Highlights {}).keys(), (QStringList {"tiles", "words"}));
    }

    void pictureKinds()
    {
        QCOMPARE(HighlightTile::pictureKinds(), (QSet<QString> {"board", "screen", "yours"}));
        // Comparing addresses shows that the function returns a reference to one lasting set and
        // does not build a new one per call.
        QVERIFY(&HighlightTile::pictureKinds() == &HighlightTile::pictureKinds());
        QVERIFY(!tile("x", "later", 0).isPicture());
    }

    void highlightImage()
    {
        const auto i = decodeJson<HighlightImage>("{'type':'highlight.image','id':'h_1','highlight':'a','mime':'image/png','width':2,"
                                                  "'height':1,'data':'AAEC/w=='}");
        // The four characters AAEC give the bytes 00 01 02, and /w== gives the single byte ff.
        QCOMPARE(i.data, QByteArray::fromHex("000102ff"));
        QCOMPARE(i.width, 2);
        // The data here is valid base64; it is the missing height that rejects the image.
        QVERIFY(!decodes<HighlightImage>("{'id':'h_1','highlight':'a','mime':'image/png','width':2,'data':'AAEC'}"));
    }

    void highlightImageBadData_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The doubled backslash puts a JSON escape into the text, so the decoder sees a real line
        // break inside the string. Base64 readers often skip those, but this one must refuse.
        QTest::newRow("line break") << QByteArray("AAEC\\n/w==");
        QTest::newRow("outside alphabet") << QByteArray("AA*C");
        QTest::newRow("missing padding") << QByteArray("AAEC/w");
        // The underscore replaces the slash of the valid form AAEC/w==, so only the standard
        // alphabet may pass.
        QTest::newRow("url alphabet") << QByteArray("AAEC_w==");
    }
    void highlightImageBadData()
    {
        QFETCH(QByteArray, data);
        const QByteArray json = "{'id':'h_1','highlight':'a','mime':'image/png','width':2,'height':1,'data':'" + data + "'}";
        const auto e = decodeError<HighlightImage>(json.constData());
        // QVERIFY leaves the test when there is no error, which keeps the lines below from
        // dereferencing an empty result.
        QVERIFY(e);
        QCOMPARE(e->kind(), wire::DecodeErrorKind::dataCorrupted);
        QCOMPARE(e->description(), QStringLiteral("not base64"));
        QCOMPARE(e->codingPath(), QStringLiteral("data"));
    }

    // ---- reels -----------------------------------------------------------------------------

    void reelKeepsRecentOthersThenShipped()
    {
        std::vector<HighlightTile> tiles;
        for (int i = 0; i < 30; ++i)
            tiles.push_back(tile(QStringLiteral("s%1").arg(i), "screen", i));
        for (int i = 0; i < 3; ++i)
            tiles.push_back(tile(QStringLiteral("p%1").arg(i), "shipped", i));
        // The reel holds 24 tiles. The 3 shipped ones are seated first, leaving 21 places for the
        // newest of the 30 others: s9 to s29, oldest first. Shipped tiles close the reel even
        // though their times, minutes 0 to 2, are among the earliest.
        const auto reel = Highlights::reelTiles(tiles);
        QCOMPARE(reel.size(), size_t(24));
        QCOMPARE(reel.front().id, QStringLiteral("s9"));
        QCOMPARE(reel[20].id, QStringLiteral("s29"));
        QCOMPARE(tileIds({reel.begin() + 21, reel.end()}), (QStringList {"p0", "p1", "p2"}));
    }

    void reelOfManyShipped()
    {
        std::vector<HighlightTile> tiles;
        for (int i = 0; i < 5; ++i)
            tiles.push_back(tile(QStringLiteral("s%1").arg(i), "screen", 100 + i));
        // Added newest first, so the expected order can only come from sorting by time. The 30
        // shipped tiles fill all 24 places, no screen gets in, and the cut falls on the late end:
        // p0 to p23 remain.
        for (int i = 29; i >= 0; --i)
            tiles.push_back(tile(QStringLiteral("p%1").arg(i), "shipped", i));
        const auto reel = Highlights::reelTiles(tiles);
        QCOMPARE(reel.size(), size_t(24));
        QCOMPARE(reel.front().id, QStringLiteral("p0"));
        QCOMPARE(reel.back().id, QStringLiteral("p23"));
    }

    void reelDuplicatesAndTies()
    {
        // The first tile with a given id wins, whatever its time. Here a stays the screen at
        // minute 10 and sorts after b at minute 5; had the board at minute 1 won, a would come
        // first.
        const auto dup = Highlights::reelTiles({tile("a", "screen", 10), tile("a", "board", 1), tile("b", "screen", 5)});
        QCOMPARE(tileIds(dup), (QStringList {"b", "a"}));
        QCOMPARE(dup[1].kind, QStringLiteral("screen"));
        // Tiles with equal times keep their input order, so the sort must be stable.
        const auto ties = Highlights::reelTiles({tile("z", "screen", 3), tile("y", "screen", 3), tile("x", "screen", 3)});
        QCOMPARE(tileIds(ties), (QStringList {"z", "y", "x"}));
        QVERIFY(Highlights::reelTiles({}).empty());
    }

    void reelWords()
    {
        std::vector<HighlightWord> words;
        for (int i = 15; i > 0; --i)
            words.push_back(word("said", i, QStringLiteral("w%1").arg(i)));
        // Words are sorted by time and cut to 12 from the start, so of w1 to w15 the latest three
        // are lost. Screen tiles behave the other way and keep the newest.
        const auto reel = Highlights::reelWords(words);
        QCOMPARE(reel.size(), size_t(12));
        QCOMPARE(reel.front().text, QStringLiteral("w1"));
        QCOMPARE(reel.back().text, QStringLiteral("w12"));
        // A word has no id, so it is a duplicate only when kind, time and text all agree. The same
        // text with another kind stays.
        const auto dup = Highlights::reelWords({word("said", 1, "a"), word("said", 1, "a"), word("said", 1, "b"), word("asked", 1, "a")});
        QCOMPARE(dup.size(), size_t(3));
        QCOMPARE(dup[1].text, QStringLiteral("b"));
    }

    // ---- typed thread ----------------------------------------------------------------------

    void threadDropsBrokenEntries()
    {
        // Entry e2 lacks its time and kind, and 7 is not an object; both are skipped and the rest
        // keep their order. An absent busy reads as false.
        const auto t = decodeJson<CommandCenterThread>(
            "{'type':'talk.thread','date':'2025-06-01','entries':[{'id':'e1','at':'2025-06-01T09:00:00Z','kind':'you','text':'hi'},"
            "{'id':'e2'},{'id':'e3','at':'2025-06-01T09:01:00Z','kind':'it','text':'hello'},7]}");
        QCOMPARE(t.date, QStringLiteral("2025-06-01"));
        QCOMPARE(t.entries.size(), size_t(2));
        QCOMPARE(t.entries[0].id, QStringLiteral("e1"));
        QCOMPARE(t.entries[1].id, QStringLiteral("e3"));
        QVERIFY(!t.busy);
        QVERIFY(!t.agent);
        const auto busy = decodeJson<CommandCenterThread>("{'date':'d','entries':[],'busy':true,'agent':'codex'}");
        QVERIFY(busy.busy);
        QCOMPARE(busy.agent->rawValue, QStringLiteral("codex"));
        // Broken entries are forgiven, but the thread needs its date and an entries array. A
        // thread nested under a 'thread' key is not unwrapped.
        QVERIFY(!decodes<CommandCenterThread>("{'entries':[]}"));
        QVERIFY(!decodes<CommandCenterThread>("{'date':'d'}"));
        QVERIFY(!decodes<CommandCenterThread>("{'date':'d','entries':{}}"));
        QVERIFY(!decodes<CommandCenterThread>("{'thread':{'date':'d','entries':[]}}"));
    }

    void entryHighlightsAndChoices()
    {
        // Highlights are an extra: an unreadable value is dropped and the entry with its text
        // remains.
        const auto withStringHighlights = decodeJson<CommandCenterEntry>(
            "{'id':'e','at':'2025-06-01T09:00:00Z','kind':'finished','text':'Done','highlights':'reel'}");
        QVERIFY(!withStringHighlights.highlights);
        const auto withHighlights = decodeJson<CommandCenterEntry>(
            "{'id':'e','at':'2025-06-01T09:00:00Z','kind':'finished','text':'Done','session':'qv-a','title':'App',"
            "'highlights':{'tiles':[{'id':'t','kind':'screen','at':'2025-06-01T09:00:00Z'}]}}");
        QCOMPARE(withHighlights.highlights->tiles.size(), size_t(1));
        QCOMPARE(withHighlights.session, std::optional<QString>(QStringLiteral("qv-a")));
        QCOMPARE(roundTrip(withHighlights), withHighlights);

        // Choices are strict, in contrast to highlights. A value that is not a list, or one choice
        // without a title, rejects the entry, so a question never appears with some of its answers
        // missing.
        QVERIFY(!decodes<CommandCenterEntry>("{'id':'e','at':'2025-06-01T09:00:00Z','kind':'which','text':'Which?','choices':'a'}"));
        QVERIFY(!decodes<CommandCenterEntry>("{'id':'e','at':'2025-06-01T09:00:00Z','kind':'which','text':'Which?','choices':[{'session':'a'}]}"));
        const auto which = decodeJson<CommandCenterEntry>(
            "{'id':'e','at':'2025-06-01T09:00:00Z','kind':'which','text':'Which?','choices':[{'session':'a','title':'App','status':'Idle'},"
            "{'session':'b','title':'Site'}]}");
        QCOMPARE(which.choices->size(), size_t(2));
        QVERIFY(!(*which.choices)[1].status);
        QCOMPARE(roundTrip(which), which);

        // A kind with no special meaning here is kept as its raw text, and an empty text is valid
        // as long as the key is present.
        const auto unknownKind = decodeJson<CommandCenterEntry>("{'id':'e','at':'2025-06-01T09:00:00Z','kind':'pondering','text':''}");
        QCOMPARE(unknownKind.kind, QStringLiteral("pondering"));
        QCOMPARE(encodeObject(unknownKind).keys(), (QStringList {"at", "id", "kind", "text"}));
    }

    void choiceEncodesOnlyWhatItHas()
    {
        const CommandCenterChoice c {QStringLiteral("qv-a"), QStringLiteral("App"), std::nullopt};
        QCOMPARE(encodeText(c), QByteArray("{\"session\":\"qv-a\",\"title\":\"App\"}"));
        QVERIFY(!decodes<CommandCenterChoice>("{'title':'App'}"));
        // Equal choices must hash alike, or lookups in a QSet or QHash would miss them.
        QVERIFY(qHash(c) == qHash(CommandCenterChoice {QStringLiteral("qv-a"), QStringLiteral("App"), std::nullopt}));
    }
};

// This defines a main() of its own, so the file has to be built as a separate executable from
// other tests that do the same.
QTEST_GUILESS_MAIN(TestHighlightsThreads)
#include "test_highlights_threads.moc"
