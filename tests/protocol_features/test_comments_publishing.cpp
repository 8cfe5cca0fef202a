/*
 * Tests the records for comments and published links: which JSON they accept, what they write
 * back, and the texts and positions worked out from them. Most JSON is written with single quotes
 * and goes through the shared helpers, which pass it to jq before decoding. Links all start from
 * one complete text that tests extend or alter by replacing an exact piece of it. The recurring
 * question is where reading is strict and where it is lenient, since one refused element makes a
 * whole list fail.
 */
#include "FeatureTestHelpers.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/PublishingRecords.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

CommentAuthor author(const QString &id, const QString &name, bool owner = false)
{
    return {id, name, owner};
}

// Fills in only the comments, with ids "1", "2" and so on in the given order and one fixed date.
// The thread's other fields keep their defaults, so it suits tests of names and not of encoding.
CommentThread threadOf(std::initializer_list<CommentAuthor> authors)
{
    CommentThread t;
    int n = 0;
    for (const CommentAuthor &a : authors)
        t.comments.push_back({QString::number(++n), a, QStringLiteral("text"), utc(2025, 1, 1)});
    return t;
}

// A link object with every required key; `extra` is spliced in before the closing brace.
QByteArray linkJson(const char *extra = "")
{
    // Other tests replace pieces such as 'state':'live' by their exact spelling, so a change here
    // must be carried over to them. A non-empty extra has to begin with a comma. To give a key a
    // second value, callers also remove the first, so that it doesn't appear twice.
    return QByteArray("{'token':'tk1','kind':'canvas','cwd':'/w','folder':'/w/.quorvel/canvas','title':'Ideas',"
                      "'url':'https://share.example/c/tk1','scope':'newest','expiry':'7d','boards':3,"
                      "'created':'2025-06-01T09:30:05Z','updated':'2025-06-02T09:30:05.500Z','state':'live'")
        + extra + "}";
}

} // namespace

class TestCommentsPublishing : public QObject {
    Q_OBJECT
private slots:
    // ---- anchors ---------------------------------------------------------------------------

    void anchorKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::newRow("board") << QByteArray("{'kind':'board','file':'home.html','x':12.5,'y':40}") << "board";
        // Kinds are matched with case, so 'Board' is as unknown as 'pin' even though its other
        // keys would make a valid board.
        QTest::newRow("board with capital") << QByteArray("{'kind':'Board','file':'home.html','x':12.5,'y':40}") << "other";
        QTest::newRow("unknown kind") << QByteArray("{'kind':'pin','lat':3}") << "other";
        QTest::newRow("passage") << QByteArray("{'kind':'passage','quote':'cat','line':4}") << "passage";
        // For an unknown kind the remaining keys aren't checked: text under 'x' would fail a board
        // but passes here.
        QTest::newRow("unknown kind, broken keys") << QByteArray("{'kind':'pin','x':'far'}") << "other";
    }
    void anchorKinds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        const auto a = decodeJson<CommentAnchor>(json.constData());
        const QString got = a.board() ? QStringLiteral("board") : a.passage() ? QStringLiteral("passage") : QStringLiteral("other");
        QCOMPARE(got, kind);
        QCOMPARE(roundTrip(a), a);
        // An unknown kind isn't remembered: {'kind':'pin','lat':3} is written back with the kind
        // 'other'.
        QCOMPARE(encodeObject(a).value(QStringLiteral("kind")).toString(), kind);
    }

    void anchorRequiredKeys()
    {
        QVERIFY(!decodes<CommentAnchor>("{'file':'home.html','x':1,'y':2}"));
        QVERIFY(!decodes<CommentAnchor>("{'kind':'board','file':'home.html','y':2}"));
        // Numbers in quotes aren't converted, so '1' is refused for x.
        QVERIFY(!decodes<CommentAnchor>("{'kind':'board','file':'home.html','x':'1','y':2}"));
        QVERIFY(!decodes<CommentAnchor>("{'kind':'passage','line':2}"));
        QVERIFY(!decodeJson<CommentAnchor>("{'kind':'board','file':'h','x':1,'y':2}").board()->element);
        // A null element reads the same as a missing one. Neither is an error.
        QVERIFY(!decodeJson<CommentAnchor>("{'kind':'board','file':'h','x':1,'y':2,'element':null}").board()->element);
        const auto withElement = decodeJson<CommentAnchor>("{'kind':'board','file':'h','x':1,'y':2,'element':{'tag':'button','label':'Buy'}}");
        QCOMPARE(withElement.board()->element->tag, std::optional<QString>(QStringLiteral("button")));
        QVERIFY(!withElement.board()->element->selector);
        const QJsonObject o = encodeObject(decodeJson<CommentAnchor>("{'kind':'passage','quote':'q'}"));
        // The absent line is left out, not written as null. The inner parentheses are needed
        // because braces don't shield the comma from the QCOMPARE macro.
        QCOMPARE(o.keys(), (QStringList {"kind", "quote"}));
    }

    // ---- threads and lists -----------------------------------------------------------------

    void threadOptionalsAndStrictness()
    {
        const auto t = decodeJson<CommentThread>(
            "{'id':'t1','anchor':{'kind':'passage','quote':'q'},'comments':[{'id':'m1','author':{'id':'a','name':'Ann','owner':false},"
            "'text':'Hi','at':'2025-06-01T09:30:05Z'}],'resolved':false,'resolvedBy':null,'updated':'2025-06-01T09:30:05Z','unread':1}");
        // One of the two is null in the text and the other missing, and both end up empty.
        QVERIFY(!t.resolvedBy && !t.resolvedAt);
        QCOMPARE(t.unread, 1);
        QCOMPARE(roundTrip(t), t);
        QVERIFY(!decodes<CommentThread>("{'id':'t1','anchor':{'kind':'other'},'comments':[],'resolved':false,'updated':'2025-06-01T09:30:05Z'}"));
    }

    void commentsListForms()
    {
        const auto l = decodeJson<CommentsList>("{'type':'comments','token':'tk','threads':[],'error':'Link expired'}");
        QVERIFY(l.threads.empty());
        // An error can come along with a list of threads, here an empty one. The error doesn't
        // make decoding fail.
        QCOMPARE(l.error, std::optional<QString>(QStringLiteral("Link expired")));
        QVERIFY(!l.id);
        QVERIFY(!decodes<CommentsList>("{'type':'comments','token':'tk'}"));
        // One thread without "unread" fails the whole list.
        QVERIFY(!decodes<CommentsList>("{'token':'tk','threads':[{'id':'t1','anchor':{'kind':'other'},'comments':[],'resolved':false,"
                                       "'updated':'2025-06-01T09:30:05Z','unread':0},{'id':'t2','anchor':{'kind':'other'},'comments':[],"
                                       "'resolved':false,'updated':'2025-06-01T09:30:05Z'}]}"));
        // One comment with a bad date fails it too.
        QVERIFY(!decodes<CommentsList>("{'token':'tk','threads':[{'id':'t1','anchor':{'kind':'other'},'comments':[{'id':'m','author':"
                                       "{'id':'a','name':'A','owner':true},'text':'x','at':'noon'}],'resolved':false,"
                                       "'updated':'2025-06-01T09:30:05Z','unread':0}]}"));
    }

    // ---- derived texts ---------------------------------------------------------------------

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "ann lee" << false << "AL";
        // Blank names fall back on a letter by role, O for the owner and S for a reviewer. Spaces
        // and tabs count as blank.
        QTest::newRow("blank owner") << " \t " << true << "O";
        QTest::newRow("blank reviewer") << "" << false << "S";
        // Only the first two words count, and doubled spaces don't produce empty words between
        // them.
        QTest::newRow("three words, double spaces") << "ann  bo  cy" << false << "AB";
        QTest::newRow("accented") << QString::fromUtf8("élodie") << false << QString::fromUtf8("É");
        QTest::newRow("padded") << "  zoe  " << false << "Z";
        // A line break isn't trimmed like spaces and tabs, so it counts as the name's first
        // character.
        QTest::newRow("line break kept") << "\n" << false << "\n";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(bool, owner);
        QFETCH(QString, initials);
        // Needs the qualifier: inside this slot the plain name means the fetched text, and without
        // that it would mean the slot itself.
        QCOMPARE(quorvel::initials(name, owner), initials);
    }

    void reviewerNames_data()
    {
        QTest::addColumn<QString>("expected");
        // Index into the vector of threads built in reviewerNames. The two lists must keep the
        // same order, and the index isn't checked against the size.
        QTest::addColumn<int>("which");
        QTest::newRow("no comments") << "" << 0;
        QTest::newRow("owner only") << "Pat" << 1;
        QTest::newRow("blank owner only") << "Owner" << 2;
        // The owner is named only when nobody else has commented. Here the owner wrote first, yet
        // only Ann is listed, and once despite two comments.
        QTest::newRow("reviewer twice") << "Ann" << 3;
        QTest::newRow("two") << "Ann, Bo" << 4;
        QTest::newRow("three") << "Ann, Bo and 1 more" << 5;
        // At most two names are shown and the rest are counted: Ann, blank, Cy and Di give two
        // names and "2 more". A blank reviewer becomes Someone but still takes one of the two
        // places.
        QTest::newRow("four, one blank") << "Ann, Someone and 2 more" << 6;
    }
    void reviewerNames()
    {
        QFETCH(QString, expected);
        QFETCH(int, which);
        const CommentAuthor owner = author("o", " Pat ", true);
        const CommentAuthor blankOwner = author("o", "  ", true);
        const CommentAuthor ann = author("a", "Ann");
        const CommentAuthor bo = author("b", "Bo\t");
        const CommentAuthor cy = author("c", "Cy");
        const CommentAuthor blank = author("x", " ");
        const CommentAuthor di = author("d", "Di");
        const std::vector<CommentThread> threads {
            threadOf({}),
            threadOf({owner, owner}),
            threadOf({blankOwner}),
            threadOf({owner, ann, ann}),
            threadOf({ann, owner, bo, ann}),
            threadOf({ann, bo, cy}),
            threadOf({ann, blank, cy, di}),
        };
        QCOMPARE(threads[size_t(which)].reviewerNames(), expected);
    }

    void reviewersKeepFirstAppearance()
    {
        const auto t = threadOf({author("b", "Bo"), author("o", "Me", true), author("a", "Ann"), author("b", "Bo renamed")});
        const auto r = t.reviewers();
        QCOMPARE(r.size(), size_t(2));
        // Reviewers are told apart by id, not name. Both comments by "b" are one person, who keeps
        // the name from the first of them.
        QCOMPARE(r[0].name, QStringLiteral("Bo"));
        QCOMPARE(r[1].id, QStringLiteral("a"));
    }

    void passageRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qsizetype>("start");
        // Stands for "no line given" and is turned into an empty optional by the test, as are an
        // empty prefix and suffix. A start of -1 means that no passage may be found.
        const qint64 noLine = -1000;
        QTest::newRow("empty quote") << "cat" << "" << "" << "" << noLine << qsizetype(-1);
        // Without the prefix the match at 0 would do. Only the cat at 20 has "the " before it.
        QTest::newRow("prefix picks the later") << "cat alone, then the cat" << "cat" << "the " << "" << noLine << qsizetype(20);
        // No cat follows "the " here, so the prefix is ignored rather than making the search fail,
        // and the first match wins.
        QTest::newRow("prefix gone falls back") << "cat alone, then a cat" << "cat" << "the " << "" << noLine << qsizetype(0);
        QTest::newRow("suffix") << "cat, cat!" << "cat" << "" << "!" << noLine << qsizetype(5);
        QTest::newRow("not found") << "dog" << "cat" << "" << "" << noLine << qsizetype(-1);
        QTest::newRow("found once ignores line") << "a\nb\ncat" << "cat" << "" << "" << qint64(1) << qsizetype(4);
        QTest::newRow("nearest line") << "cat\nx\nx\ncat\nx\ncat" << "cat" << "" << "" << qint64(4) << qsizetype(8);
        QTest::newRow("tie goes to the earlier") << "cat\nx\ncat" << "cat" << "" << "" << qint64(2) << qsizetype(0);
        QTest::newRow("overlapping") << "aaa\naa" << "aa" << "" << "" << qint64(2) << qsizetype(4);
        QTest::newRow("huge line") << "cat\ncat" << "cat" << "" << "" << std::numeric_limits<qint64>::max() << qsizetype(4);
        // U+0301 is a combining accent that belongs to the e before it. A match at 0 would cut
        // that character in two, so the plain word at 6 is taken.
        QTest::newRow("no partial character") << QString::fromUtf8("cafe\u0301 cafe") << "cafe" << "" << "" << noLine << qsizetype(6);
    }
    void passageRange()
    {
        QFETCH(QString, text);
        QFETCH(QString, quote);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(qint64, line);
        QFETCH(qsizetype, start);
        const auto r = quorvel::passageRange(text, quote, prefix.isEmpty() ? std::nullopt : std::optional(prefix),
            suffix.isEmpty() ? std::nullopt : std::optional(suffix), line == -1000 ? std::nullopt : std::optional(line));
        if (start < 0) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QCOMPARE(r->start, start);
        // Both start and length count UTF-16 units, as QString does.
        QCOMPARE(r->length, quote.size());
    }

    // ---- published links -------------------------------------------------------------------

    void linkReadsEveryField()
    {
        const auto l = decodeJson<PublishedLink>(linkJson(",'group':'g','canvas':'canvas-1','sessionId':null,'expires':'2025-06-08T09:30:05Z',"
                                                          "'comments':{'open':2,'unread':5}")
                                                     .constData());
        QCOMPARE(l.id(), QStringLiteral("tk1"));
        QVERIFY(!l.isPlan());
        QCOMPARE(l.url, QUrl(QStringLiteral("https://share.example/c/tk1")));
        QVERIFY(l.scope == PublishScope::newest);
        QVERIFY(l.expiry == PublishExpiry::sevenDays);
        QVERIFY(l.state == PublishState::live);
        // Order matters in this initializer: open comes first, then unread.
        QCOMPARE(l.comments, std::optional<LinkComments>(LinkComments {2, 5}));
        QVERIFY(!l.sessionId && !l.file && !l.error);
        QCOMPARE(roundTrip(l), l);
        const QJsonObject o = encodeObject(l);
        QCOMPARE(o.value(QStringLiteral("url")).toString(), QStringLiteral("https://share.example/c/tk1"));
        QCOMPARE(o.value(QStringLiteral("expiry")).toString(), QStringLiteral("7d"));
        // A null that was read is left out when writing, so the key disappears instead of coming
        // back as null.
        QVERIFY(!o.contains(QStringLiteral("sessionId")));
    }

    void linkStateIsLenient_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("expected");
        QTest::newRow("failed") << QByteArray("failed") << int(PublishState::failed);
        QTest::newRow("expired") << QByteArray("expired") << int(PublishState::expired);
        // An unknown state reads as uploading, so a state name this program doesn't know can't
        // make a link or its list unreadable. Case counts too: 'LIVE' isn't live.
        QTest::newRow("unknown") << QByteArray("archived") << int(PublishState::uploading);
        QTest::newRow("capitals") << QByteArray("LIVE") << int(PublishState::uploading);
    }
    void linkStateIsLenient()
    {
        QFETCH(QByteArray, state);
        QFETCH(int, expected);
        QByteArray json = linkJson();
        json.replace("'state':'live'", "'state':'" + state + "'");
        QCOMPARE(int(decodeJson<PublishedLink>(json.constData()).state), expected);
    }

    void linkFailures_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Leniency covers unknown text only. A state that isn't text at all fails the link, and so
        // do unknown scopes and expiries.
        QTest::newRow("state not text") << QByteArray("'state':'live'") << QByteArray("'state':1");
        QTest::newRow("unknown scope") << QByteArray("'scope':'newest'") << QByteArray("'scope':'latest'");
        QTest::newRow("unknown expiry") << QByteArray("'expiry':'7d'") << QByteArray("'expiry':'7 days'");
        QTest::newRow("url no URL") << QByteArray("'url':'https://share.example/c/tk1'") << QByteArray("'url':'https://exa mple/%zz'");
        QTest::newRow("empty url") << QByteArray("'url':'https://share.example/c/tk1'") << QByteArray("'url':''");
        QTest::newRow("bad date") << QByteArray("'created':'2025-06-01T09:30:05Z'") << QByteArray("'created':'June'");
        // The piece includes its trailing comma, so the JSON stays valid and the missing key is
        // the only reason to fail.
        QTest::newRow("no title") << QByteArray("'title':'Ideas',") << QByteArray();
        QTest::newRow("boards as text") << QByteArray("'boards':3") << QByteArray("'boards':'3'");
    }
    void linkFailures()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray json = linkJson();
        // Catches a row whose piece no longer occurs in linkJson. The link would otherwise stay
        // intact and the test would fail further on with a misleading cause.
        QVERIFY(json.contains(from));
        json.replace(from, to);
        QVERIFY(!decodes<PublishedLink>(json.constData()));
    }

    void publishedListForms()
    {
        QVERIFY(!decodeJson<PublishedList>("{'type':'published','links':[]}").id);
        const auto nullId = decodeJson<PublishedList>("{'type':'published','id':null,'links':[]}");
        QVERIFY(!nullId.id);
        QVERIFY(nullId.links.empty());
        // The second link swaps its kind: extra adds 'plan' at the end and the replacement takes
        // out 'canvas'.
        const QByteArray two = "{'type':'published','id':'pub_2','links':[" + linkJson() + "," + linkJson(",'kind':'plan'").replace("'kind':'canvas',", "") + "]}";
        const auto list = decodeJson<PublishedList>(two.constData());
        QCOMPARE(list.id, std::optional<QString>(QStringLiteral("pub_2")));
        QCOMPARE(list.links.size(), size_t(2));
        QVERIFY(list.links[1].isPlan());
        const QByteArray broken = "{'type':'published','links':[" + linkJson() + "," + linkJson().replace("'scope':'newest'", "'scope':'some'") + "]}";
        // The first link is sound, but the unknown scope in the second fails the whole list. Bad
        // links aren't dropped one by one.
        QVERIFY(!decodes<PublishedList>(broken.constData()));
        QVERIFY(!decodes<PublishedList>("{'type':'published','id':'x'}"));
    }

    void linkEquality()
    {
        const auto a = decodeJson<PublishedLink>(linkJson(",'comments':{'open':1,'unread':1}").constData());
        auto b = a;
        b.comments->unread = 2;
        QVERIFY(!(a == b));
        auto c = a;
        c.updated = c.updated.toOffsetFromUtc(3600);
        // Dates compare as instants: moving updated to an offset of one hour changes how it reads
        // but not when it is.
        QVERIFY(a == c);
        auto d = decodeJson<PublishedLink>(linkJson(",'token':'tk2'").replace("'token':'tk1',", "").constData());
        const PublishedList one {std::nullopt, {a, d}};
        const PublishedList other {std::nullopt, {d, a}};
        // Links are compared in order, so the same two swapped make a different list.
        QVERIFY(!(one == other));
    }

    void enumRawValues()
    {
        QCOMPARE(wire::rawValue(PublishExpiry::never), QStringLiteral("never"));
        QCOMPARE(wire::rawValue(PublishExpiry::thirtyDays), QStringLiteral("30d"));
        QCOMPARE(wire::rawValue(PublishScope::all), QStringLiteral("all"));
        // Reads the wire text back to the enum value. The texts are part of the protocol, so
        // renaming an enumerator must not change them.
        QVERIFY(wire::enumFromRaw<PublishExpiry>(u"7d") == PublishExpiry::sevenDays);
    }
};

QTEST_GUILESS_MAIN(TestCommentsPublishing)
#include "test_comments_publishing.moc"
