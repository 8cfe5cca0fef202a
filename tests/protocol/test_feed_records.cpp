/*
 * Checks how activity batches, prompts and terminal screens are read from JSON and written back,
 * and how the activity log merges batches up to its size limit. Most tests are pairs: the slot
 * ending in _data fills a table of named rows, and its partner runs once per row and fetches the
 * columns by name, so names and types must agree on both sides. Literals use single quotes, which
 * jq turns into real JSON before the shared helpers decode, encode or catch the decoding error.
 * Slots share nothing but the two constant texts.
 */
#include "Protocol/Activity.h"
#include "Protocol/Prompt.h"
#include "Protocol/TerminalScreen.h"
#include "RecordTestHelpers.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using wire::DecodeErrorKind;

// Test tables carry their values as Qt meta types, so these column types are declared to that
// system. The macro specialises a Qt template and has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(quorvel::PromptAnswer)

namespace {

// The time is fixed, so two entries built from the same text and kind compare equal, and only the
// text tells the entries of a log apart.
ActivityEntry entry(const QString &text, ActivityEntry::Kind kind = ActivityEntry::Kind::said)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    e.at = utc(2025, 6, 1, 9, 0, 0);
    return e;
}

// Numbers the entries by their text: entries(1000, 3) gives "1000", "1001" and "1002", and a count
// of 0 gives an empty list. The log tests read positions straight from these texts.
std::vector<ActivityEntry> entries(int first, int count)
{
    std::vector<ActivityEntry> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(entry(QString::number(i)));
    return out;
}

// A prompt that decodes as it stands. Tests patch its top-level keys, and a patch replaces the
// whole value of a key, so a changed question has to be given as a complete list. Option B has no
// description, which shows that field to be optional.
const char *kPrompt = "{'type':'prompt','sessionId':'s1','promptId':'p1','since':'2025-06-01T09:00:00Z','kind':'question',"
                      "'questions':[{'question':'Which?','header':'Pick','multiSelect':false,"
                      "'options':[{'label':'A','description':'first'},{'label':'B'}]}]}";

// A screen that decodes without styled, start and epoch, so a test can add those or spoil one of
// the others.
const char *kScreen = "{'type':'screen','sessionId':'s1','seq':7,'cols':80,'rows':2,'lines':['$ ls','a b'],"
                      "'cursor':{'row':1,'col':3}}";

} // namespace

// Qt finds the tests through the meta object: a test has to be a private slot in a class with
// Q_OBJECT. As the class lives in a .cpp file, the moc output is included at the end.
class TestFeedRecords : public QObject {
    Q_OBJECT
private slots:
    // ---- activity -----------------------------------------------------------------------

    void batchDropsBadEntries_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("empty") << jq("[]") << QStringList();
        // The batch decodes although two of its three entries are bad: "thought" is no known kind,
        // and the last entry has no time. Only "kept" is left.
        QTest::newRow("unknown kind and missing at")
            << jq("[{'kind':'said','text':'kept','at':'2025-06-01T09:00:00Z'},{'kind':'thought','text':'x','at':'2025-06-01T09:00:00Z'},"
                  "{'kind':'asked','text':'no time'}]")
            << QStringList {"kept"};
        // Leniency works on whole entries, not inside them. The second commit has no subject, so
        // the push entry goes as a whole instead of staying with one commit.
        QTest::newRow("one bad commit drops its entry")
            << jq("[{'kind':'push','text':'pushed','at':'2025-06-01T09:00:00Z','commits':[{'hash':'a1','subject':'s'},{'hash':'b2'}]},"
                  "{'kind':'stopped','text':'after','at':'2025-06-01T09:00:01Z'}]")
            << QStringList {"after"};
        // A field that may be absent must still have the right type when it is there: false is
        // refused for "failed", while null is read as unset in readsPushEntries.
        QTest::newRow("ill-typed optional drops the entry")
            << jq("[{'kind':'push','text':'p','at':'2025-06-01T09:00:00Z','failed':false},{'kind':'errored','text':'e','at':'2025-06-01T09:00:00Z'}]")
            << QStringList {"e"};
        // A number, a null and a text between the entries are skipped without stopping the read.
        // The second time also shows that a fraction of a second is accepted.
        QTest::newRow("non-objects dropped, order kept")
            << jq("[1,{'kind':'asked','text':'one','at':'2025-06-01T09:00:00Z'},null,'x',{'kind':'said','text':'two','at':'2025-06-01T09:00:00.5Z'}]")
            << QStringList {"one", "two"};
        QTest::newRow("kind wrong case") << jq("[{'kind':'Said','text':'x','at':'2025-06-01T09:00:00Z'}]") << QStringList();
    }
    void batchDropsBadEntries()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QStringList, texts);
        // The entries are spliced in as raw bytes so that a row can hold any JSON. The "type" key
        // is no field of the record: it is ignored here and not written when an Activity is
        // encoded.
        const QByteArray json = "{\"type\":\"activity\",\"sessionId\":\"s1\",\"entries\":" + entries + "}";
        const Activity a = wire::wireDecoder.decode<Activity>(json);
        QCOMPARE(a.sessionId, QString("s1"));
        QStringList got;
        for (const ActivityEntry &e : a.entries)
            got << e.text;
        // Comparing the whole list checks the order as well as which entries were kept.
        QCOMPARE(got, texts);
        QVERIFY(!a.full);
    }

    // Only the entries are read leniently. The batch around them is strict: sessionId and an array
    // of entries are required, and null does not stand in for an empty array.
    void batchFails_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no entries") << jq("{'sessionId':'s1'}");
        QTest::newRow("entries an object") << jq("{'sessionId':'s1','entries':{}}");
        QTest::newRow("entries null") << jq("{'sessionId':'s1','entries':null}");
        QTest::newRow("no sessionId") << jq("{'entries':[]}");
        QTest::newRow("sessionId a number") << jq("{'sessionId':1,'entries':[]}");
        // An optional key with a wrong type fails the whole batch and is not read as unset.
        QTest::newRow("full as text") << jq("{'sessionId':'s1','entries':[],'full':'yes'}");
    }
    void batchFails()
    {
        QFETCH(QByteArray, json);
        QVERIFY(decodeFailure<Activity>(QJsonDocument::fromJson(json).object()));
    }

    // A null "full" reads the same as a missing one. An unset value is left out when written, not
    // put as null, and the keys come out in alphabetical order.
    void batchFullFlag()
    {
        QCOMPARE(decodeObject<Activity>(object("{'sessionId':'s1','entries':[],'full':null}")).full, std::nullopt);
        QCOMPARE(decodeObject<Activity>(object("{'sessionId':'s1','entries':[],'full':true}")).full, true);
        QCOMPARE(encodeText(Activity {"s1", {}, std::nullopt}), jq("{'entries':[],'sessionId':'s1'}"));
    }

    void readsPushEntries()
    {
        const Activity a = decodeObject<Activity>(object(
            "{'sessionId':'s1','entries':[{'kind':'push','text':'Pushed 1 commit','at':'2025-06-01T09:00:00Z','upstream':'origin/main',"
            "'commits':[{'hash':'a1b2','subject':'Fix login','url':'https://git.example/c/a1b2'}],'failed':null}]}"));
        QCOMPARE(a.entries.size(), size_t(1));
        const ActivityEntry &e = a.entries.front();
        QCOMPARE(e.kind, ActivityEntry::Kind::push);
        QCOMPARE(e.upstream, QString("origin/main"));
        QVERIFY(!e.failed);
        QVERIFY(e.commits && e.commits->size() == 1);
        // The exact text pins the written form: the time gains milliseconds, slashes stay
        // unescaped, nested keys are sorted too, and the unset "failed" is left out.
        QCOMPARE(encodeText(e), jq("{'at':'2025-06-01T09:00:00.000Z','commits':[{'hash':'a1b2','subject':'Fix login',"
                                   "'url':'https://git.example/c/a1b2'}],'kind':'push','text':'Pushed 1 commit','upstream':'origin/main'}"));
        QCOMPARE(decodeObject<ActivityEntry>(encodeObject(e)), e);
    }

    // A commit gets a link only when its address is absolute, has a host and uses https.
    // Everything else still keeps its commit but yields no link.
    void commitLinks_data()
    {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("linked");
        using U = std::optional<QString>;
        QTest::newRow("https") << U("https://github.com/o/r/commit/a1") << true;
        // The scheme is matched without regard to case, and the link then reports it in lower
        // case, which the partner slot checks.
        QTest::newRow("HTTPS capitals") << U("HTTPS://github.com/o/r/commit/a1") << true;
        QTest::newRow("http") << U("http://github.com/o/r/commit/a1") << false;
        QTest::newRow("javascript") << U("javascript:alert(1)") << false;
        QTest::newRow("file") << U("file:///etc/passwd") << false;
        // The scheme is right here but the host is empty. The scheme-relative row below is the
        // reverse, with a host and no scheme.
        QTest::newRow("no host") << U("https:///path") << false;
        QTest::newRow("relative") << U("/o/r/commit/a1") << false;
        QTest::newRow("scheme-relative") << U("//github.com/o/r") << false;
        QTest::newRow("empty") << U("") << false;
        QTest::newRow("absent") << U() << false;
    }
    void commitLinks()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, linked);
        const ActivityEntry::PushedCommit c {"a1", "s", url};
        const auto link = c.link();
        QCOMPARE(link.has_value(), linked);
        if (link)
            QCOMPARE(link->scheme(), QString("https"));
    }

    // The log holds at most 200 entries and drops the oldest first. The "first" column is the text
    // expected at the front after the merge.
    void logMerges_data()
    {
        QTest::addColumn<int>("logSize");
        QTest::addColumn<int>("batchSize");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("first");
        QTest::newRow("append") << 3 << 2 << false << 5 << "0";
        // 100 and 150 make 250 entries, so the oldest 50, "0" to "49", are dropped and "50" comes
        // to the front.
        QTest::newRow("150 onto 100") << 100 << 150 << false << 200 << "50";
        QTest::newRow("1 onto 200") << 200 << 1 << false << 200 << "1";
        // The limit itself is allowed: 199 and 1 make exactly 200, so nothing is dropped.
        QTest::newRow("exactly 200 kept") << 199 << 1 << false << 200 << "0";
        QTest::newRow("full replaces") << 50 << 3 << true << 3 << "1000";
        // A full batch is cut to the limit as well: "1000" to "1249" lose their first 50, leaving
        // "1050" at the front.
        QTest::newRow("full of 250 keeps last 200") << 10 << 250 << true << 200 << "1050";
        // An empty batch clears the log when it is full and changes nothing when it is not. With
        // size 0 the "first" column is not looked at.
        QTest::newRow("empty full empties") << 10 << 0 << true << 0 << "";
        QTest::newRow("empty append changes nothing") << 10 << 0 << false << 10 << "0";
    }
    void logMerges()
    {
        QFETCH(int, logSize);
        QFETCH(int, batchSize);
        QFETCH(bool, full);
        QFETCH(int, size);
        QFETCH(QString, first);
        ActivityLog log;
        log.entries = entries(0, logSize);
        // Batch entries are numbered from 1000 when the batch replaces, else right after the log.
        const auto batch = entries(full ? 1000 : logSize, batchSize);
        log.apply(batch, full);
        QCOMPARE(int(log.entries.size()), size);
        // Calling front or back on an empty vector is undefined, so the ends are compared only
        // when entries are expected.
        if (size > 0) {
            QCOMPARE(log.entries.front().text, first);
            // The newest entry is the last of the batch. If the batch is empty, the log keeps its
            // own last one: 10 entries end with "9".
            QCOMPARE(log.entries.back().text, batch.empty() ? QString::number(logSize - 1) : batch.back().text);
        }
    }

    // Merging does not look for repeats. The same batch applied twice gives six entries, and index
    // 3 is the start of the second copy.
    void logAppendsDuplicates()
    {
        ActivityLog log;
        const auto batch = entries(0, 3);
        log.apply(batch, false);
        log.apply(batch, false);
        QCOMPARE(log.entries.size(), size_t(6));
        QCOMPARE(log.entries[3], batch[0]);
    }

    // ---- prompts ------------------------------------------------------------------------

    void readsPrompts()
    {
        const Prompt p = decodeObject<Prompt>(object(kPrompt));
        QCOMPARE(p.kind, Prompt::Kind::question);
        QCOMPARE(p.since, utc(2025, 6, 1, 9, 0, 0));
        QVERIFY(p.questions && p.questions->size() == 1);
        const Prompt::Question &q = p.questions->front();
        QCOMPARE(q.header, QString("Pick"));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE(q.options, (std::vector<Prompt::Option> {{"A", "first"}, {"B", std::nullopt}}));
        QCOMPARE(p.id(), QString("p1"));
        QCOMPARE(decodeObject<Prompt>(encodeObject(p)), p);
        QVERIFY(!encodeObject(p).contains("tool"));
    }

    // Each patch is laid over the valid prompt and must leave it readable.
    void promptReads_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("questions null") << jq("{'questions':null}");
        QTest::newRow("empty options") << jq("{'questions':[{'question':'Q','options':[],'multiSelect':true}]}");
        // The kind is not checked against the other fields: this prompt still carries the
        // questions of the base text and decodes all the same.
        QTest::newRow("permission with tool") << jq("{'kind':'permission','tool':'Bash','detail':'rm -rf build','note':null}");
        QTest::newRow("plan") << jq("{'kind':'plan','plan':'# Plan','questions':null}");
    }
    void promptReads()
    {
        QFETCH(QByteArray, patch);
        QVERIFY(!decodeFailure<Prompt>(patched(object(kPrompt), patch)));
    }

    // Prompts are strict throughout. One bad question or option fails the whole prompt, where a
    // bad activity entry would merely be dropped.
    void promptFails_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("remove");
        QTest::newRow("no multiSelect") << jq("{'questions':[{'question':'Q','options':[]}]}") << QStringList();
        QTest::newRow("option without label") << jq("{'questions':[{'question':'Q','options':[{'description':'d'}],'multiSelect':false}]}") << QStringList();
        QTest::newRow("unknown kind") << jq("{'kind':'choice'}") << QStringList();
        QTest::newRow("no options") << jq("{'questions':[{'question':'Q','multiSelect':false}]}") << QStringList();
        QTest::newRow("header a number") << jq("{'questions':[{'question':'Q','header':1,'options':[],'multiSelect':false}]}") << QStringList();
        // The type of "tool" is checked even though this prompt is a question.
        QTest::newRow("tool a number") << jq("{'tool':3}") << QStringList();
        QTest::newRow("questions an object") << jq("{'questions':{}}") << QStringList();
        QTest::newRow("bad since") << jq("{'since':'09:00'}") << QStringList();
        // A null in a patch writes null and does not delete the key, so a missing key needs the
        // separate remove column.
        QTest::newRow("no promptId") << QByteArray("{}") << QStringList {"promptId"};
    }
    void promptFails()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, remove);
        QVERIFY(decodeFailure<Prompt>(patched(object(kPrompt), patch, remove)));
    }

    void writesAnswers_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("allow only") << PromptAnswer {"s1", "p1", true} << jq("{'allow':true,'promptId':'p1','sessionId':'s1'}");
        // A refusal is written out as false. It must not be left out as if unset, because reading
        // an answer back requires "allow".
        QTest::newRow("deny written") << PromptAnswer {"s1", "p1", false} << jq("{'allow':false,'promptId':'p1','sessionId':'s1'}");
        // An empty list of answers differs from no list: the first is written as [], the second,
        // as in the rows above, has no key.
        QTest::newRow("empty answers kept")
            << PromptAnswer {"s1", "p1", true, std::vector<std::vector<QString>> {}} << jq("{'allow':true,'answers':[],'promptId':'p1','sessionId':'s1'}");
        // The empty inner list is kept, so the lists around it do not change position.
        QTest::newRow("everything")
            << PromptAnswer {"s1", "p1", true, std::vector<std::vector<QString>> {{"A", "B"}, {}}, "go/on", PlanBuild::acceptEdits, "n"}
            << jq("{'allow':true,'answers':[['A','B'],[]],'build':'acceptEdits','feedback':'go/on','note':'n','promptId':'p1','sessionId':'s1'}");
    }
    void writesAnswers()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QByteArray, json);
        QCOMPARE(encodeText(answer), json);
        // The text is also read back, so each row covers both directions.
        QCOMPARE(wire::wireDecoder.decode<PromptAnswer>(json), answer);
    }

    void answerReadBackIsStrict()
    {
        QVERIFY(decodeFailure<PromptAnswer>(object("{'sessionId':'s1','promptId':'p1'}")));
        QVERIFY(decodeFailure<PromptAnswer>(object("{'sessionId':'s1','promptId':'p1','allow':true,'build':'later'}")));
    }

    // The reason is kept as an int so that -1 can stand for "must not decode".
    void closings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("reason");
        QTest::newRow("answered") << jq("{'sessionId':'s1','promptId':'p1','reason':'answered'}") << int(PromptClosed::Reason::answered);
        QTest::newRow("expired") << jq("{'sessionId':'s1','promptId':'p1','reason':'expired'}") << int(PromptClosed::Reason::expired);
        QTest::newRow("elsewhere") << jq("{'sessionId':'s1','promptId':'p1','reason':'elsewhere'}") << int(PromptClosed::Reason::elsewhere);
        // A text that is not a known reason, including one in the wrong case, reads as
        // "elsewhere". Leniency ends there: a number or a missing reason fails.
        QTest::newRow("unknown reason") << jq("{'sessionId':'s1','promptId':'p1','reason':'cancelled'}") << int(PromptClosed::Reason::elsewhere);
        QTest::newRow("wrong case") << jq("{'sessionId':'s1','promptId':'p1','reason':'Answered'}") << int(PromptClosed::Reason::elsewhere);
        QTest::newRow("reason a number") << jq("{'sessionId':'s1','promptId':'p1','reason':1}") << -1;
        QTest::newRow("no reason") << jq("{'sessionId':'s1','promptId':'p1'}") << -1;
        QTest::newRow("promptId a number") << jq("{'sessionId':'s1','promptId':2,'reason':'answered'}") << -1;
    }
    void closings()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, reason);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        if (reason < 0) {
            QVERIFY(decodeFailure<PromptClosed>(o));
        } else {
            const PromptClosed c = decodeObject<PromptClosed>(o);
            QCOMPARE(int(c.reason), reason);
            QCOMPARE(c.promptId, QString("p1"));
        }
    }

    // ---- terminal screens ---------------------------------------------------------------

    void readsScreens()
    {
        const Screen s = decodeObject<Screen>(object(kScreen));
        QCOMPARE(s.seq, 7);
        QCOMPARE(s.lines, (std::vector<QString> {"$ ls", "a b"}));
        QCOMPARE(s.cursor, (Cursor {1, 3}));
        QVERIFY(!s.styled && !s.start && !s.epoch);

        // The doubled backslash passes the escape on to the JSON parser, which turns it into the
        // escape character. The comparison below writes that same character directly as \x1b.
        const Screen numbered = decodeObject<Screen>(patched(object(kScreen), jq("{'styled':['\\u001b[1m$ ls','a b'],'start':120,'epoch':2}")));
        QCOMPARE(numbered.start, 120);
        QCOMPARE(numbered.epoch, 2);
        QCOMPARE(numbered.styled->front(), QString::fromUtf8("\x1b[1m$ ls"));

        // The sequence number counts in equality: two screens with the same content but different
        // numbers are not equal.
        Screen other = s;
        other.seq = 8;
        QVERIFY(!(other == s));
        QCOMPARE(decodeObject<Screen>(encodeObject(numbered)), numbered);
    }

    // A screen is read whole or not at all. One line of the wrong type fails it, and the text '1'
    // is not converted to a number.
    void screenFails_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("remove");
        QTest::newRow("no cursor") << QByteArray("{}") << QStringList {"cursor"};
        QTest::newRow("cursor without col") << jq("{'cursor':{'row':1}}") << QStringList();
        QTest::newRow("styled a text") << jq("{'styled':'x'}") << QStringList();
        QTest::newRow("start a text") << jq("{'start':'1'}") << QStringList();
        QTest::newRow("line a number") << jq("{'lines':['a',1]}") << QStringList();
        QTest::newRow("no seq") << QByteArray("{}") << QStringList {"seq"};
    }
    void screenFails()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, remove);
        QVERIFY(decodeFailure<Screen>(patched(object(kScreen), patch, remove)));
    }

    void readsHistory()
    {
        const History h = decodeObject<History>(object("{'type':'history','sessionId':'s1','epoch':2,'start':0,'lines':[],'styled':[]}"));
        QCOMPARE(h, (History {"s1", 2, 0, {}, {}}));
        // Unlike in a screen, "styled" is required in a history, and so is the epoch in the next
        // check.
        QVERIFY(decodeFailure<History>(object("{'sessionId':'s1','epoch':2,'start':0,'lines':['a']}")));
        QVERIFY(decodeFailure<History>(object("{'sessionId':'s1','start':0,'lines':[],'styled':[]}")));
    }

    // The names in JSON differ from the enumerators, as in "ctrl-c" for ctrlC. Matching is exact,
    // so neither capitals nor the enumerator's own spelling is accepted, and -1 marks those rows.
    void keyNames_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << "enter" << int(KeyName::enter);
        QTest::newRow("ctrl-c") << "ctrl-c" << int(KeyName::ctrlC);
        QTest::newRow("ctrl-d") << "ctrl-d" << int(KeyName::ctrlD);
        QTest::newRow("escape") << "escape" << int(KeyName::escape);
        QTest::newRow("tab") << "tab" << int(KeyName::tab);
        QTest::newRow("up") << "up" << int(KeyName::up);
        QTest::newRow("down") << "down" << int(KeyName::down);
        QTest::newRow("backspace") << "backspace" << int(KeyName::backspace);
        QTest::newRow("CTRL-C") << "CTRL-C" << -1;
        QTest::newRow("ctrlC") << "ctrlC" << -1;
    }
    void keyNames()
    {
        QFETCH(QString, raw);
        QFETCH(int, key);
        const auto parsed = wire::enumFromRaw<KeyName>(raw);
        if (key < 0) {
            QVERIFY(!parsed);
        } else {
            QCOMPARE(parsed, KeyName(key));
            QCOMPARE(wire::rawValue(KeyName(key)), raw);
        }
    }

    // Pins the number of keys and both ends of the list, so adding a key or moving an end one
    // means changing this test.
    void allKeyNamesInOrder()
    {
        const auto keys = allKeyNames();
        QCOMPARE(keys.size(), size_t(8));
        QCOMPARE(keys.front(), KeyName::enter);
        QCOMPARE(keys.back(), KeyName::backspace);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestFeedRecords)
#include "test_feed_records.moc"
