/*
 * Checks how conversation, folder listing and canvas records are read from and written to JSON,
 * and how a conversation list is grouped, searched and dated for display. Qt Test runs each
 * private slot as a separate test; a slot ending in _data first fills a table, and its partner
 * then runs once per row. The record tests decode a literal, compare fields and pass the value
 * through roundTrip to see that it comes back equal. The list tests build their input with the
 * small builders below and hand in the query, time, zone and locale explicitly.
 */
#include "FeatureTestHelpers.h"
#include "Protocol/CanvasRecords.h"
#include "Protocol/ConversationRecords.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// An empty title falls back to the id, so the id then becomes searchable title text. lastPrompt
// and archived stay unset unless passed, and a caller that wants archived must fill the two
// positions before it, with QString() and std::nullopt.
Conversation conversation(const QString &id, const QString &cwd, const QDateTime &updated, const QString &title = QString(),
    std::optional<QString> lastPrompt = std::nullopt, std::optional<bool> archived = std::nullopt)
{
    Conversation c;
    c.id = id;
    c.cwd = cwd;
    c.updatedAt = updated;
    c.title = title.isEmpty() ? id : title;
    c.lastPrompt = std::move(lastPrompt);
    c.archived = archived;
    return c;
}

// Sets just the id and status, which is what the liveSessionId cases vary; other members keep
// their defaults.
Session session(const QString &id, SessionStatus status)
{
    Session s;
    s.id = id;
    s.status = status;
    return s;
}

// Keeps the section's own order, so one QCOMPARE against a list checks membership and sorting
// together.
QStringList ids(const ConversationList::Section &s)
{
    QStringList out;
    for (const auto &c : s.conversations)
        out << c.id;
    return out;
}

} // namespace

class TestConversationCanvas : public QObject {
    Q_OBJECT
private slots:
    // ---- conversation record ---------------------------------------------------------------

    void conversationReadsEveryField()
    {
        // No field is checked for the 'later' key: an unknown key with a nested object must be
        // passed over and must not make the decode fail.
        const auto c = decodeJson<Conversation>("{'id':'c1','agent':'codex','cwd':'/home/ann/app','title':'Fix the build',"
                                                "'lastPrompt':'run it','updatedAt':'2025-06-01T09:30:05Z','archived':false,"
                                                "'running':true,'sessionId':'qv-app','copyOf':'c0','later':{'x':1}}");
        QCOMPARE(c.agent->rawValue, QStringLiteral("codex"));
        QCOMPARE(c.updatedAt, utc(2025, 6, 1, 9, 30, 5));
        QVERIFY(c.isRunning());
        QVERIFY(!c.isArchived());
        QCOMPARE(c.copyOf, std::optional<QString>(QStringLiteral("c0")));
        QCOMPARE(roundTrip(c), c);
    }

    void conversationOptionalAndRequired()
    {
        // An explicit null counts the same as a missing key, here for agent and running, and a
        // fraction of a second in updatedAt is accepted.
        const auto c = decodeJson<Conversation>("{'id':'c1','cwd':'/w','title':'t','updatedAt':'2025-06-01T09:30:05.5Z','agent':null,'running':null}");
        QVERIFY(!c.agent && !c.lastPrompt && !c.archived && !c.running && !c.sessionId && !c.copyOf);
        QVERIFY(!c.isRunning());
        // Unset optionals are left out of the output and not written as null. QJsonObject::keys()
        // returns sorted keys, so the expected list has to be alphabetical, whatever order the
        // encoder inserts them in.
        const QJsonObject o = encodeObject(c);
        QCOMPARE(o.keys(), (QStringList {"cwd", "id", "title", "updatedAt"}));
        // The first input lacks the required title. The next two carry an optional key with the
        // wrong type, which rejects the whole conversation; only a missing key or null leaves an
        // optional unset.
        QVERIFY(!decodes<Conversation>("{'id':'c1','cwd':'/w','updatedAt':'2025-06-01T09:30:05Z'}"));
        QVERIFY(!decodes<Conversation>("{'id':'c1','cwd':'/w','title':'t','updatedAt':'2025-06-01T09:30:05Z','archived':'yes'}"));
        QVERIFY(!decodes<Conversation>("{'id':'c1','cwd':'/w','title':'t','updatedAt':'2025-06-01T09:30:05Z','agent':3}"));
        // Unset and false both mean "not archived" to a reader of the list, yet equality must tell
        // them apart, because they encode differently.
        Conversation other = c;
        other.archived = false;
        QVERIFY(!(other == c));
    }

    void liveSessionId()
    {
        Conversation c = conversation("c", "/w", utc(2025, 1, 1));
        // The four cases are no session id, an id whose session is working, one whose session is
        // gone, and one that is not in the list. Only the second yields an id, so a stored
        // sessionId alone never proves that the session is live.
        const std::vector<Session> sessions {session("qv-a", SessionStatus::working), session("qv-b", SessionStatus::gone)};
        QVERIFY(!c.liveSessionId(sessions));
        c.sessionId = QStringLiteral("qv-a");
        QCOMPARE(c.liveSessionId(sessions), std::optional<QString>(QStringLiteral("qv-a")));
        c.sessionId = QStringLiteral("qv-b");
        QVERIFY(!c.liveSessionId(sessions));
        c.sessionId = QStringLiteral("qv-c");
        QVERIFY(!c.liveSessionId(sessions));
    }

    // ---- sections --------------------------------------------------------------------------

    void sectionsGroupByFolderNewestFirst()
    {
        // Folders are ordered by their newest conversation: /a leads through new-a (3 January)
        // although old-a is older than b, then /b (2 January), then /d (2024). The archived entry
        // is the newest of them all but must not produce a section for /c, while an explicit
        // archived = false is kept like an unset one.
        const std::vector<Conversation> list {
            conversation("old-a", "/a", utc(2025, 1, 1)),
            conversation("b", "/b", utc(2025, 1, 2)),
            conversation("new-a", "/a", utc(2025, 1, 3)),
            conversation("hidden", "/c", utc(2025, 1, 4), QString(), std::nullopt, true),
            conversation("shown", "/d", utc(2024, 1, 4), QString(), std::nullopt, false),
        };
        const auto sections = ConversationList::sections(list, QString());
        QCOMPARE(sections.size(), size_t(3));
        QCOMPARE(sections[0].cwd, QStringLiteral("/a"));
        QCOMPARE(ids(sections[0]), (QStringList {"new-a", "old-a"}));
        QCOMPARE(sections[1].cwd, QStringLiteral("/b"));
        QCOMPARE(sections[2].cwd, QStringLiteral("/d"));
    }

    void sectionsOfNothing()
    {
        QVERIFY(ConversationList::sections({}, QString()).empty());
        // A folder whose conversations are all archived must vanish, not remain as an empty
        // section.
        const std::vector<Conversation> archived {conversation("x", "/a", utc(2025, 1, 1), QString(), std::nullopt, true)};
        QVERIFY(ConversationList::sections(archived, QString()).empty());
    }

    void sectionsMatchEveryWord_data()
    {
        // QFETCH looks columns up by name and type, so these names and template arguments must
        // match the fetches in the test below.
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        // The words may be found in different fields: "refactor" comes from the title and
        // "quorvel" from the folder. Case and the doubled space between the words must not matter.
        QTest::newRow("title and folder words") << "REFACTOR  quorvel" << true;
        QTest::newRow("word in last prompt") << "tests" << true;
        QTest::newRow("diacritics ignored") << "cafe" << true;
        QTest::newRow("query with accent") << QString::fromUtf8("Quörvel") << true;
        // One unmatched word is enough to drop the conversation, even though "refactor" is in its
        // title.
        QTest::newRow("a word found nowhere") << "refactor zebra" << false;
        QTest::newRow("blank query keeps all") << " \t " << true;
        // Some input methods and pasted text contain U+00A0 where a plain space is expected. If it
        // did not split words, "refactor" and "tests" would be sought as one string, which no
        // field holds.
        QTest::newRow("no-break space separates") << QString::fromUtf8("refactor\u00a0tests") << true;
        QTest::newRow("no-break space, one word missing") << QString::fromUtf8("refactor\u00a0zebra") << false;
    }
    void sectionsMatchEveryWord()
    {
        QFETCH(QString, query);
        QFETCH(bool, kept);
        const std::vector<Conversation> list {conversation("c", "/home/ann/quorvel", utc(2025, 1, 1),
            QString::fromUtf8("Refactor the Café module"), QStringLiteral("run the tests"))};
        // With a single conversation in the list, the number of sections is 1 if it matched and 0
        // if it did not.
        QCOMPARE(ConversationList::sections(list, query).size(), size_t(kept ? 1 : 0));
    }

    // ---- age text --------------------------------------------------------------------------

    // Latin text folds through a table one character at a time; a character outside it sends
    // the whole text through the full fold. Both must give the same, for every character of the
    // table, alone and beside a combining mark.
    void foldingLatinTextEqualsTheFullFold()
    {
        const QString outside = QString(QChar(0x4E00)); // folds to itself, forces the full fold
        for (char16_t c = 0x80; c < 0x250; ++c) {
            for (const QString &text : {QString(QChar(c)), QStringLiteral("Ab") + QChar(c) + QStringLiteral("Z")}) {
                const QString viaTable = searchFolded(text);
                const QString viaFull = searchFolded(text + outside);
                // Confirms that the added character came through unchanged, since the next line
                // cuts off exactly that many characters before comparing.
                QVERIFY2(viaFull.endsWith(outside), qPrintable(text));
                QCOMPARE(viaTable, viaFull.chopped(outside.size()));
            }
        }
        QCOMPARE(searchFolded(QStringLiteral("Caf\u00E9 \u00C5NGSTR\u00D6M")), QStringLiteral("cafe angstrom"));
        // A decomposed accent is a combining mark (outside the table) and is dropped as well.
        QCOMPARE(searchFolded(QStringLiteral("Cafe\u0301")), QStringLiteral("cafe"));
    }

    void ageText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime noon = utc(2025, 3, 10, 12);
        // Whole units are rounded down: 59 s is still "now", 60 s becomes "1 min", and 3599 s
        // gives "59 min", not an hour. A date ahead of now also reads "now", so clock differences
        // never show a negative age.
        QTest::newRow("59 s") << noon.addSecs(-59) << noon << "now";
        QTest::newRow("60 s") << noon.addSecs(-60) << noon << "1 min";
        QTest::newRow("3599 s") << noon.addSecs(-3599) << noon << "59 min";
        QTest::newRow("future") << noon.addSecs(60) << noon << "now";
        QTest::newRow("2 h same day") << noon.addSecs(-2 * 3600 - 5) << noon << "2 h";
        // Elapsed time under an hour wins over the calendar: 23:50 to 00:30 is 40 minutes,
        // although the day changed. In the next row 90 minutes have passed, so the day change
        // counts and the text is "Yesterday" and not "1 h".
        QTest::newRow("50 min across midnight") << utc(2025, 3, 9, 23, 50) << utc(2025, 3, 10, 0, 30) << "40 min";
        QTest::newRow("yesterday evening") << utc(2025, 3, 9, 23, 0) << utc(2025, 3, 10, 0, 30) << "Yesterday";
        // Only 35 hours lie between these times, but two midnights do too, so days must be counted
        // by calendar date and not by dividing hours by 24.
        QTest::newRow("two evenings before") << utc(2025, 3, 8, 23, 0) << utc(2025, 3, 10, 10, 0) << "Mar 8";
        // The year is not shown, even when it differs from the current one.
        QTest::newRow("earlier year") << utc(2023, 12, 4, 8, 0) << noon << "Dec 4";
    }
    void ageText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        // Zone and locale are passed in, so the expected English texts hold on a machine with
        // other settings.
        QCOMPARE(ConversationList::ageText(date, now, QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    // The calendar day is the person's own, not UTC's.
    void ageTextUsesTheGivenZone()
    {
        const QTimeZone tokyo("Asia/Tokyo");
        // The zone comes from the system's time zone data; without it the comparisons below would
        // mean nothing, so the test stops here.
        QVERIFY(tokyo.isValid());
        // 14:00 UTC is 23:00 in Tokyo; 16:00 UTC the next day 01:00: yesterday there, not in UTC.
        const QString text = ConversationList::ageText(utc(2025, 3, 9, 14), utc(2025, 3, 9, 16, 0), tokyo, QLocale(QLocale::English));
        QCOMPARE(text, QStringLiteral("Yesterday"));
        QCOMPARE(ConversationList::ageText(utc(2025, 3, 9, 14), utc(2025, 3, 9, 16, 0), QTimeZone::utc(), QLocale(QLocale::English)),
            QStringLiteral("2 h"));
    }

    // ---- folder listing --------------------------------------------------------------------

    void folderListingForms()
    {
        const auto l = decodeJson<FolderListing>("{'type':'folders','path':'~/code','folders':['app','site']}");
        QCOMPARE(l.path, QStringLiteral("~/code"));
        QCOMPARE(l.folders, (std::vector<QString> {"app", "site"}));
        QVERIFY(!l.missing && !l.truncated);
        QVERIFY(!decodes<FolderListing>("{'path':'~/code'}"));
        // One element that is not a string rejects the listing as a whole; it is not skipped.
        QVERIFY(!decodes<FolderListing>("{'path':'~/code','folders':['a',1]}"));
        // missing and truncated are optional flags, and isMissing() and isTruncated() read an
        // unset flag as false.
        const auto missing = decodeJson<FolderListing>("{'path':'/gone','folders':[],'missing':true}");
        QVERIFY(missing.isMissing());
        QVERIFY(!missing.isTruncated());
        // The 'type' key of the input is not part of the record, so it does not come back when
        // encoding, nor do the unset flags.
        QCOMPARE(encodeText(l), QByteArray("{\"folders\":[\"app\",\"site\"],\"path\":\"~/code\"}"));
        QCOMPARE(roundTrip(missing), missing);
        FolderListing falseFlag = l;
        // An explicit false is a different value from an unset flag, although isTruncated() would
        // answer the same for both.
        falseFlag.truncated = false;
        QVERIFY(!(falseFlag == l));
    }

    // ---- canvases --------------------------------------------------------------------------

    void canvasListWithOnlyRequiredKeys()
    {
        const auto l = decodeJson<CanvasList>("{'type':'canvas','cwd':'/w','folder':'/w/.quorvel/canvas','boards':[]}");
        QVERIFY(!l.id && !l.group && !l.canvas && !l.name && !l.missing && !l.truncated);
        // A null name must decode to a value equal to the one with no name key at all.
        QCOMPARE(decodeJson<CanvasList>("{'type':'canvas','cwd':'/w','name':null,'folder':'/w/.quorvel/canvas','boards':[]}"), l);
        const QJsonObject o = encodeObject(l);
        QVERIFY(!o.contains(QStringLiteral("group")));
        QVERIFY(!o.contains(QStringLiteral("canvas")));
        QCOMPARE(o.keys(), (QStringList {"boards", "cwd", "folder"}));
    }

    void canvasListRequiresFolderAndBoards()
    {
        QVERIFY(!decodes<CanvasList>("{'cwd':'/w','boards':[]}"));
        QVERIFY(!decodes<CanvasList>("{'cwd':'/w','folder':'/f'}"));
        // An object in place of the array is an error and is not taken as an empty list.
        QVERIFY(!decodes<CanvasList>("{'cwd':'/w','folder':'/f','boards':{}}"));
    }

    void canvasBoardsAreStrict()
    {
        const auto good = decodeJson<CanvasList>(
            "{'id':'c_1','cwd':'/w','group':'g','canvas':'canvas-2','name':'Ideas','folder':'/f','missing':false,'truncated':true,"
            "'boards':[{'file':'3b-home.html','name':'Home','revision':3,'letter':'b','width':1280,'height':800,"
            "'modified':'2025-06-01T09:30:05Z','bytes':4096},{'file':'about.html','name':'About','width':640,'height':480,"
            "'modified':'2025-06-01T09:30:05.125Z','bytes':12}]}");
        QCOMPARE(good.boards.size(), size_t(2));
        QCOMPARE(good.boards[0].revision, std::optional<int>(3));
        QCOMPARE(good.boards[0].letter, std::optional<QString>(QStringLiteral("b")));
        QVERIFY(!good.boards[1].revision && !good.boards[1].letter);
        // The milliseconds must survive decoding. Encoding writes three decimals even when they
        // are zero, so a time read as 09:30:05Z leaves as 09:30:05.000Z.
        QCOMPARE(good.boards[1].modified, utc(2025, 6, 1, 9, 30, 5, 125));
        QCOMPARE(roundTrip(good), good);
        QCOMPARE(encodeObject(good.boards[0]).value(QStringLiteral("modified")).toString(), QStringLiteral("2025-06-01T09:30:05.000Z"));

        // The second board has no bytes, and that alone rejects the list, including its valid
        // first board. A caller therefore never gets a silently shortened set of boards.
        QVERIFY(!decodes<CanvasList>("{'cwd':'/w','folder':'/f','boards':[{'file':'a.html','name':'A','width':1,'height':1,"
                                     "'modified':'2025-06-01T09:30:05Z','bytes':1},{'file':'b.html','name':'B','width':1,'height':1,"
                                     "'modified':'2025-06-01T09:30:05Z'}]}"));
        // revision is optional, but a string where a number belongs is still an error.
        QVERIFY(!decodes<CanvasBoardInfo>("{'file':'a.html','name':'A','revision':'3','width':1,'height':1,'modified':'2025-06-01T09:30:05Z','bytes':1}"));
        // truncated has three distinct states for equality: true, false and unset. Each of the two
        // checks compares the unset state with one of the others.
        CanvasList notTruncated = good;
        notTruncated.truncated.reset();
        QVERIFY(!(notTruncated == good));
        CanvasList falseTruncated = good;
        falseTruncated.truncated = false;
        notTruncated.truncated.reset();
        QVERIFY(!(notTruncated == falseTruncated));
    }

    void canvasesList()
    {
        const auto l = decodeJson<CanvasesList>("{'type':'canvases','id':'c_4','cwd':'/w','group':'g','folder':'/w/.quorvel/canvas/g',"
                                                "'canvases':[{'canvas':'canvas-1','name':'One','boards':2},"
                                                "{'canvas':'canvas-2','name':'Two','boards':0,'modified':'2025-06-01T09:30:05Z'}]}");
        QCOMPARE(l.canvases.size(), size_t(2));
        QVERIFY(!l.canvases[0].modified);
        QCOMPARE(l.canvases[1].modified, std::optional<QDateTime>(utc(2025, 6, 1, 9, 30, 5)));
        QCOMPARE(roundTrip(l), l);
        // Unlike CanvasList, where group may be absent, this listing requires it. In the next
        // input a canvas entry lacks its boards count, which rejects the listing too.
        QVERIFY(!decodes<CanvasesList>("{'id':'c_4','cwd':'/w','folder':'/f','canvases':[]}"));
        QVERIFY(!decodes<CanvasesList>("{'id':'c_4','cwd':'/w','group':'g','folder':'/f','canvases':[{'canvas':'canvas-1','name':'One'}]}"));
    }

    void canvasBoardFile()
    {
        // The markup has 32 characters while bytes says 33, and this decodes, so the size is
        // carried as sent and not compared with html.
        const auto f = decodeJson<CanvasBoardFile>("{'type':'canvas.board','id':'c_9','cwd':'/w','file':'home.html',"
                                                   "'html':'<html><title>Home</title></html>','modified':'2025-06-01T09:30:05Z','bytes':33}");
        QVERIFY(!f.group && !f.canvas);
        QCOMPARE(f.html, QStringLiteral("<html><title>Home</title></html>"));
        QCOMPARE(roundTrip(f), f);
        // The first input has no html key; the second gives modified as a date with no time.
        QVERIFY(!decodes<CanvasBoardFile>("{'id':'c_9','cwd':'/w','file':'home.html','modified':'2025-06-01T09:30:05Z','bytes':33}"));
        QVERIFY(!decodes<CanvasBoardFile>("{'id':'c_9','cwd':'/w','file':'home.html','html':'','modified':'2025-06-01','bytes':33}"));
    }
};

// Defines main() with a QCoreApplication, so the tests need no display. The .moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestConversationCanvas)
#include "test_conversation_canvas.moc"
