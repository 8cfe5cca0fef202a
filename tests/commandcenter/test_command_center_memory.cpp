/*
 * Checks how a day's spoken entries and typed lines become one ordered thread, and then the text
 * that recalls the conversation. Small builders place both kinds of line at minutes after one
 * fixed time, so a test reads as a list of minutes. The merge rows compare order alone; the memory
 * tests split the text at line breaks, so the place of the headings is checked along with the
 * words. The tests share nothing that changes and can run in any order.
 */
#include "Features/CommandCenter/Model/CommandCenterMemory.h"

#include <QtTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// A whole hour in UTC, so that a line n minutes later prints as minute n in kindsOf, for n below
// 60.
const QDateTime kT0 = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);

// The minute gives both the id and the time, so two entries of one minute also share an id.
VoiceEntry spoken(int minute, VoiceEntry::Kind kind = VoiceEntry::Kind::you, const QString &text = u"said"_s)
{
    VoiceEntry e;
    e.id = u"s"_s + QString::number(minute);
    e.kind = kind;
    e.at = kT0.addSecs(minute * 60);
    // Null and empty differ here: a null text gets a numbered one, an empty text is kept as it is.
    e.text = text.isNull() ? u"said %1"_s.arg(minute) : text;
    return e;
}

CommandCenterLine typed(int minute, const QString &kind = u"you"_s, std::optional<QString> session = std::nullopt, const QString &id = {})
{
    CommandCenterLine l;
    l.id = id.isEmpty() ? u"t"_s + QString::number(minute) : id;
    l.at = kT0.addSecs(minute * 60);
    l.kind = kind;
    l.text = u"typed %1"_s.arg(minute);
    l.session = std::move(session);
    // Copied from the line's own field, because the parameter was moved from just above. A line of
    // session "A" is therefore also titled "A", the name the memory text quotes.
    l.title = l.session;
    l.macId = u"m"_s;
    return l;
}

// Turns a merged thread into short marks, a letter for the source and the minute: a spoken entry
// at 10:05 becomes "s05", a typed line at 10:02 "t02".
QStringList kindsOf(const std::vector<CommandCenterThreadItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << (i.spoken() ? u"s"_s : u"t"_s) + i.at().toString(u"mm"_s);
    return out;
}

} // namespace

class TestCommandCenterMemory : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<std::vector<VoiceEntry>>("spokenLines");
        QTest::addColumn<std::vector<CommandCenterLine>>("typedLines");
        QTest::addColumn<QStringList>("order");
        // Both lists have a line at minute 5; the spoken one comes first.
        QTest::newRow("ties go to spoken") << std::vector {spoken(0), spoken(5)} << std::vector {typed(2), typed(5)}
                                           << QStringList {u"s00"_s, u"t02"_s, u"s05"_s, u"t05"_s};
        QTest::newRow("no spoken") << std::vector<VoiceEntry> {} << std::vector {typed(1), typed(2)} << QStringList {u"t01"_s, u"t02"_s};
        QTest::newRow("no typed") << std::vector {spoken(1), spoken(2)} << std::vector<CommandCenterLine> {} << QStringList {u"s01"_s, u"s02"_s};
        QTest::newRow("typed after all") << std::vector {spoken(1)} << std::vector {typed(3), typed(4)} << QStringList {u"s01"_s, u"t03"_s, u"t04"_s};
        // The merge compares the heads of the two lists and sorts neither: t05 waits behind s03,
        // and t01 stays behind t05 although its time is earlier.
        QTest::newRow("out of order kept") << std::vector {spoken(0), spoken(3)} << std::vector {typed(5), typed(1)}
                                           << QStringList {u"s00"_s, u"s03"_s, u"t05"_s, u"t01"_s};
    }
    void merge()
    {
        QFETCH(std::vector<VoiceEntry>, spokenLines);
        QFETCH(std::vector<CommandCenterLine>, typedLines);
        QFETCH(QStringList, order);
        QCOMPARE(kindsOf(CommandCenterThreadItem::merge(spokenLines, typedLines)), order);
    }

    // A line still pending is not remembered, and with nothing left the result is nullopt rather
    // than a heading with no lines under it.
    void nothingToTell()
    {
        CommandCenterLine pending = typed(1);
        pending.isPending = true;
        QCOMPARE(conversationMemory({spoken(0, VoiceEntry::Kind::you, u""_s), spoken(1, VoiceEntry::Kind::it, u""_s)}, {pending}), std::nullopt);
    }

    void threeItems()
    {
        const auto text = conversationMemory({spoken(0), spoken(2, VoiceEntry::Kind::needsYou, u""_s)}, {typed(1)});
        QVERIFY(text);
        const QStringList lines = text->split(u'\n');
        // Two heading lines, then the three items by minute: spoken 0, typed 1, spoken 2.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(u"Earlier today in this conversation with the owner"_s));
        QVERIFY(lines[1].startsWith(u"Lines marked (typed)"_s));
        QCOMPARE(lines[2], u"Owner: said"_s);
        QCOMPARE(lines[3], u"Owner (typed): typed 1"_s);
        // The entry was built without a title, so the text falls back to "a session".
        QCOMPARE(lines[4], u"\"a session\" started to need the owner."_s);
    }

    // The last eight items are given as turns and at most forty before them in short; anything
    // older is dropped.
    void nineAndSixtyItems()
    {
        std::vector<VoiceEntry> nine;
        for (int i = 0; i < 9; ++i)
            nine.push_back(spoken(i, VoiceEntry::Kind::you, u"n%1"_s.arg(i + 1)));
        QStringList lines = conversationMemory(nine, {})->split(u'\n');
        QCOMPARE(lines.size(), 1 + 1 + 1 + 1 + 8);
        QCOMPARE(lines[1], u"In short, oldest first:"_s);
        QCOMPARE(lines[2], u"Owner: n1"_s);
        QCOMPARE(lines[3], u"The last turns:"_s);
        QCOMPARE(lines[4], u"Owner: n2"_s);

        std::vector<VoiceEntry> sixty;
        for (int i = 0; i < 60; ++i)
            sixty.push_back(spoken(i, VoiceEntry::Kind::you, u"n%1"_s.arg(i + 1)));
        lines = conversationMemory(sixty, {})->split(u'\n');
        // Of sixty, n53 to n60 are the last turns. The 52 before them are cut to their latest
        // forty, n13 to n52, at indexes 2 to 41.
        QCOMPARE(lines.size(), 1 + 1 + 40 + 1 + 8);
        QCOMPARE(lines[2], u"Owner: n13"_s);
        QCOMPARE(lines[41], u"Owner: n52"_s);
        QCOMPARE(lines.last(), u"Owner: n60"_s);
        QVERIFY(!lines.contains(u"Owner: n12"_s));
    }

    // A has events at minutes 1, 2 and 4, and B at 3. Only A's latest stays, at its own place in
    // time, so B comes before A. The pending line at 9 is left out.
    void typedEventsKeepTheLatestPerSession()
    {
        CommandCenterLine pending = typed(9);
        pending.isPending = true;
        const auto text = conversationMemory({}, {typed(1, u"working"_s, u"A"_s), typed(2, u"working"_s, u"A"_s), typed(3, u"working"_s, u"B"_s),
                                                  typed(4, u"working"_s, u"A"_s), pending});
        const QStringList lines = text->split(u'\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[2], u"\"B\" was working on: typed 3"_s);
        QCOMPARE(lines[3], u"\"A\" was working on: typed 4"_s);
    }

    // Exactly eight items, so all of them are last turns and start at index 2, with no short part
    // before them.
    void linesOfEachKind()
    {
        VoiceEntry it = spoken(0, VoiceEntry::Kind::it, u"Two sessions\nneed you."_s);
        it.heard = 0.4;
        VoiceEntry whole = spoken(1, VoiceEntry::Kind::it, u"ok"_s);
        whole.heard = 1;
        VoiceEntry receipt = spoken(2, VoiceEntry::Kind::receipt, u"run it"_s);
        receipt.title = u"api"_s;
        receipt.delivery = VoiceEntry::Delivery::failed;
        VoiceEntry started = spoken(3, VoiceEntry::Kind::started, u"Fix links"_s);
        started.title = u"fix"_s;
        started.prompt = u"Fix the footer"_s;
        VoiceEntry listening = spoken(4, VoiceEntry::Kind::listening, u"Paused for 10 minutes"_s);
        // 700 characters are cut to 600 and an ellipsis.
        VoiceEntry longOne = spoken(5, VoiceEntry::Kind::you, QString(700, u'x'));
        CommandCenterLine which = typed(6, u"which"_s);
        which.choices = {CommandCenterChoice {u"s1"_s, u"api"_s, std::nullopt}, CommandCenterChoice {u"s2"_s, u"web"_s, std::nullopt}};
        CommandCenterLine finished = typed(7, u"finished"_s, u"api"_s);
        finished.text = u"**Done**"_s;
        const QStringList lines = conversationMemory({it, whole, receipt, started, listening, longOne}, {which, finished})->split(u'\n');
        QCOMPARE(lines[2], u"You: Two sessions need you. (the owner talked over this; they heard only the start)"_s);
        QCOMPARE(lines[3], u"You: ok"_s);
        QCOMPARE(lines[4], u"You tried to send to \"api\": run it"_s);
        QCOMPARE(lines[5], u"You started the session \"fix\" in a project, for: Fix links. Its first prompt: Fix the footer"_s);
        QCOMPARE(lines[6], u"Paused for 10 minutes, because the owner said so."_s);
        QCOMPARE(lines[7], u"Owner: "_s + QString(600, u'x') + u"…"_s);
        QCOMPARE(lines[8], u"(typed) The agent asked the owner which session they meant: api or web."_s);
        QCOMPARE(lines[9], u"\"api\" finished its turn: Done"_s);
    }

    void clip()
    {
        // A run of line breaks becomes one space, while the space already before "c" is kept,
        // hence two spaces there.
        QCOMPARE(memoryClip(u"a\r\nb\u2028\n c"_s, 10), u"a b  c"_s);
        // The limit counts the characters kept, not the ellipsis, so a clipped text is one longer
        // than the limit.
        QCOMPARE(memoryClip(u"abcdef"_s, 3), u"abc…"_s);
        QCOMPARE(memoryClip(u"abc"_s, 3), u"abc"_s);
    }
};

// No widgets are used, so the test needs no display.
QTEST_GUILESS_MAIN(TestCommandCenterMemory)
#include "test_command_center_memory.moc"
