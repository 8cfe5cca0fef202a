/*
 * Checks the plain functions behind the typed conversation: building its lines from stored entries
 * and words still waiting, folding session events, cleaning and queueing what is typed, turning
 * markdown into speech, and splitting a reply at the share that was heard. The cases need no
 * service, widget or event loop; small builders make the input and the results are compared
 * directly. Most line cases compare only the list of ids, which covers order and membership at
 * once. Limits and cuts are counted in characters as a reader sees them, so several rows use flags
 * or combining marks, where one character spans several code units.
 */
#include "Features/CommandCenter/Model/CommandCenterLines.h"

#include <QtTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Fixed and in UTC, so no case depends on the clock or the time zone of the machine.
const QDateTime kT0 = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);

// All entries share one time, so the order expected in a result comes from the list and not from
// sorting by time.
CommandCenterEntry entry(const QString &id, const QString &kind, const QString &text = u"t"_s,
                         std::optional<QString> session = std::nullopt)
{
    CommandCenterEntry e;
    e.id = id;
    e.at = kT0;
    e.kind = kind;
    e.text = text;
    e.session = std::move(session);
    return e;
}

// A reel of a single tile. Its kind "screen" matters: showsHighlights() below expects false once
// it is changed to another kind.
Highlights reel(const QString &tile)
{
    Highlights h;
    HighlightTile t;
    t.id = tile;
    t.kind = u"screen"_s;
    t.at = kT0;
    h.tiles.push_back(t);
    return h;
}

// Uses the id as the text as well, and leaves the line not pending unless a case sets that itself.
CommandCenterLine line(const QString &id, const QString &kind, std::optional<QString> session = std::nullopt,
                       std::optional<Highlights> highlights = std::nullopt)
{
    CommandCenterLine l;
    l.id = id;
    l.at = kT0;
    l.kind = kind;
    l.text = id;
    l.session = std::move(session);
    l.highlights = std::move(highlights);
    l.macId = u"m"_s;
    return l;
}

QStringList ids(const std::vector<CommandCenterLine> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.id;
    return out;
}

} // namespace

class TestCommandCenterLines : public QObject {
    Q_OBJECT

private slots:
    void linesFromEntriesAndWaitingWords()
    {
        // A question with an empty list of choices gives no line, while the one below with a
        // single choice does.
        CommandCenterEntry which = entry(u"w0"_s, u"which"_s);
        which.choices = std::vector<CommandCenterChoice> {};
        CommandCenterEntry whichOne = entry(u"w1"_s, u"which"_s);
        whichOne.choices = std::vector {CommandCenterChoice {u"s1"_s, u"api"_s, std::nullopt}};
        // Given a reel on purpose: a working line must drop it, and only the finished one further
        // down keeps its own.
        CommandCenterEntry working = entry(u"k"_s, u"working"_s, u"t"_s, u"s1"_s);
        working.highlights = reel(u"x"_s);
        CommandCenterEntry finished = entry(u"f"_s, u"finished"_s, u"t"_s, u"s1"_s);
        finished.highlights = reel(u"y"_s);
        // The last entry has a kind the lines do not know; it is left out and does not fail the
        // whole list.
        const std::vector entries {entry(u"e1"_s, u"you"_s), entry(u"e2"_s, u"it"_s), which, whichOne, working, finished,
                                   entry(u"odd"_s, u"newKind"_s)};
        // The first two ids already have an entry, so their words no longer wait. That holds for
        // "odd" too, although its entry gives no line: the match is made against entries, not
        // lines. Only s3 remains.
        const std::vector<CommandCenterSays::Say> waiting {{u"e1"_s, u"hi"_s, kT0}, {u"odd"_s, u"x"_s, kT0}, {u"s3"_s, u"more"_s, kT0.addSecs(5)}};
        const auto lines = CommandCenterLines::lines(entries, waiting, u"m"_s);
        // Seven entries lose w0 and odd, which leaves five lines in their order; the one waiting
        // text, s3, is added at the end.
        QCOMPARE(ids(lines), (QStringList {u"e1"_s, u"e2"_s, u"w1"_s, u"k"_s, u"f"_s, u"s3"_s}));
        QCOMPARE(lines[2].choices.size(), size_t(1));
        QVERIFY(!lines[3].highlights);
        QVERIFY(lines[4].highlights);
        // The route joins the mac id passed to lines() with the session id of the entry.
        QCOMPARE(lines[4].route(), (std::optional<SessionRoute>(SessionRoute {u"m"_s, u"s1"_s})));
        // Waiting words appear as the person's own line, marked pending and carrying the time they
        // were said, five seconds after the entries.
        QVERIFY(lines[5].isPending);
        QCOMPARE(lines[5].kind, u"you"_s);
        QCOMPARE(lines[5].at, kT0.addSecs(5));
        QVERIFY(!lines[0].isPending);
    }

    void foldEvents_data()
    {
        QTest::addColumn<std::vector<CommandCenterLine>>("lines");
        QTest::addColumn<bool>("stillWaiting");
        QTest::addColumn<QStringList>("expected");
        // A run is a stretch of event lines between spoken ones. Inside it the last line of each
        // session stands for the earlier ones, even with another session between: a1 gives way to
        // a2, which keeps its later place after b.
        QTest::newRow("runs fold per session") << std::vector {line(u"you"_s, u"you"_s), line(u"a1"_s, u"finished"_s, u"A"_s, reel(u"1"_s)),
                                                               line(u"b"_s, u"working"_s, u"B"_s), line(u"a2"_s, u"finished"_s, u"A"_s, reel(u"2"_s)),
                                                               line(u"it"_s, u"it"_s)}
                                               << false << QStringList {u"you"_s, u"b"_s, u"a2"_s, u"it"_s};
        // The needsYou line sits between two working lines of the same session, so plain folding
        // would leave w2 alone. It outlives the fold only while the session still waits for an
        // answer.
        const std::vector waits {line(u"w1"_s, u"working"_s, u"A"_s), line(u"n"_s, u"needsYou"_s, u"A"_s), line(u"w2"_s, u"working"_s, u"A"_s)};
        QTest::newRow("needs you kept while waiting") << waits << true << QStringList {u"n"_s, u"w2"_s};
        QTest::newRow("needs you dropped once answered") << waits << false << QStringList {u"w2"_s};
        // The person's line ends the run, so w1 is not folded into w2 although both belong to
        // session A.
        QTest::newRow("two runs") << std::vector {line(u"w1"_s, u"working"_s, u"A"_s), line(u"y"_s, u"you"_s), line(u"w2"_s, u"working"_s, u"A"_s)}
                                  << false << QStringList {u"w1"_s, u"y"_s, u"w2"_s};
        // Same kind and session as its neighbours, so only the pending mark can keep it from being
        // folded. It stays itself and also parts w1 from w2.
        CommandCenterLine pending = line(u"p"_s, u"working"_s, u"A"_s);
        pending.isPending = true;
        QTest::newRow("pending ends a run") << std::vector {line(u"w1"_s, u"working"_s, u"A"_s), pending, line(u"w2"_s, u"working"_s, u"A"_s)}
                                            << false << QStringList {u"w1"_s, u"p"_s, u"w2"_s};
        // Without a session there is nothing to fold by, so neither line replaces the other.
        QTest::newRow("no session stays") << std::vector {line(u"x1"_s, u"working"_s), line(u"x2"_s, u"finished"_s)} << false
                                          << QStringList {u"x1"_s, u"x2"_s};
    }
    void foldEvents()
    {
        QFETCH(std::vector<CommandCenterLine>, lines);
        QFETCH(bool, stillWaiting);
        QFETCH(QStringList, expected);
        // The answer is the same for every line, which is enough because a row has at most one
        // needsYou line.
        const auto folded = CommandCenterLines::foldEvents(lines, [&](const CommandCenterLine &) { return stillWaiting; });
        QCOMPARE(ids(folded), expected);
    }

    void foldedRunCarriesEveryReelOfTheSession()
    {
        // Folding a1 away must not lose its reel: a2, now at index 1 behind b, has to carry tile 1
        // as well as its own tile 2.
        const auto folded = CommandCenterLines::foldEvents({line(u"a1"_s, u"finished"_s, u"A"_s, reel(u"1"_s)), line(u"b"_s, u"working"_s, u"B"_s),
                                                            line(u"a2"_s, u"finished"_s, u"A"_s, reel(u"2"_s))},
                                                           {});
        QCOMPARE(folded.size(), size_t(2));
        QVERIFY(folded[1].highlights);
        QStringList tiles;
        for (const auto &t : folded[1].highlights->tiles)
            tiles << t.id;
        // Sorted because the case checks which tiles survive, not the order in which they are
        // merged.
        tiles.sort();
        QCOMPARE(tiles, (QStringList {u"1"_s, u"2"_s}));
    }

    void latestStatuses()
    {
        // Spoken lines are ignored and each session keeps its newest event: A moves from working
        // to finished, B has only needsYou.
        const auto latest = CommandCenterLines::latestStatuses({line(u"you"_s, u"you"_s), line(u"wa"_s, u"working"_s, u"A"_s), line(u"it"_s, u"it"_s),
                                                                line(u"fa"_s, u"finished"_s, u"A"_s), line(u"nb"_s, u"needsYou"_s, u"B"_s)});
        QCOMPARE(ids(latest), (QStringList {u"fa"_s, u"nb"_s}));
    }

    void showsHighlights()
    {
        CommandCenterLine l = line(u"f"_s, u"finished"_s, u"A"_s, reel(u"1"_s));
        QVERIFY(CommandCenterLines::showsHighlights(l));
        // A reel that has tiles, but none of a kind that can be shown, counts like no reel.
        l.highlights->tiles[0].kind = u"other"_s;
        QVERIFY(!CommandCenterLines::showsHighlights(l));
        l.highlights.reset();
        QVERIFY(!CommandCenterLines::showsHighlights(l));
    }

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        // Text of nothing but whitespace gives no value, not an empty string, so a caller can tell
        // that there is nothing to say.
        QTest::newRow("blank") << u"  \n \t\n"_s << std::optional<QString>();
        QTest::newRow("trimmed") << u"  word  "_s << std::optional<QString>(u"word"_s);
        QTest::newRow("cut at 4000") << QString(5000, u'a') << std::optional<QString>(QString(4000, u'a'));
        // A flag is one character of two code points each of two units.
        QString flags;
        // One flag more than the limit of 4000 characters, which makes 16004 code units.
        for (int i = 0; i < 4001; ++i)
            flags += u"\U0001F1EB\U0001F1F7"_s;
        // left() counts code units, so 4000 flags are 16000 units. A limit counted in units would
        // keep only 1000 flags.
        QTest::newRow("graphemes") << flags << std::optional<QString>(flags.left(4000 * 4));
    }
    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(CommandCenterSays::cleanText(text), expected);
    }

    void saysQueue()
    {
        // The id "a" is there twice on purpose, to show how both calls below treat duplicates.
        CommandCenterSays says {{{u"a"_s, u"1"_s, kT0}, {u"b"_s, u"2"_s, kT0}, {u"a"_s, u"3"_s, kT0}, {u"c"_s, u"4"_s, kT0}}};
        // Only b has an entry, so a, a and c stay open in their order. The queue itself is not
        // changed by asking.
        const auto open = says.unanswered({entry(u"b"_s, u"you"_s)});
        QCOMPARE(open.size(), size_t(3));
        QCOMPARE(open[2].id, u"c"_s);
        // Takes out both texts with the id, leaving b and c. b is still there, which shows that
        // unanswered() did not remove it.
        says.remove(u"a"_s);
        QCOMPARE(says.waiting.size(), size_t(2));
        QCOMPARE(says.waiting[0].id, u"b"_s);
    }

    void speakableText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("spoken");
        // The marker goes and a colon ends the heading; the next row gets none because it already
        // ends in a mark.
        QTest::newRow("heading gets a colon") << u"## Plan"_s << u"Plan:"_s;
        QTest::newRow("heading ending in a mark") << u"# Done!"_s << u"Done!"_s;
        // Markdown has headings of one to six number signs, so this stays ordinary text, with its
        // signs and without a colon.
        QTest::newRow("seven number signs are no heading") << u"####### x"_s << u"####### x"_s;
        QTest::newRow("list line") << u"- **bold** and `code`"_s << u"bold and code"_s;
        QTest::newRow("numbered list") << u"  2) second"_s << u"second"_s;
        QTest::newRow("link") << u"See [the docs](https://x.test/a) now"_s << u"See the docs now"_s;
        QTest::newRow("image") << u"![shot](a.png)"_s << u"shot"_s;
        // Underscores inside a word are part of a name and stay, unlike the pair around a whole
        // word in the next row.
        QTest::newRow("snake case stays") << u"call my_func_name here"_s << u"call my_func_name here"_s;
        QTest::newRow("underscore italic") << u"an _italic_ word"_s << u"an italic word"_s;
        QTest::newRow("star italic") << u"an *italic* word"_s << u"an italic word"_s;
        QTest::newRow("star inside a word stays") << u"2*3*4"_s << u"2*3*4"_s;
        // The fence line goes together with its language name, and the line breaks left over
        // become single spaces.
        QTest::newRow("fence lines go, code stays") << u"Run:\n```sh\nmake all\n```\nthen"_s << u"Run: make all then"_s;
        QTest::newRow("quote loses marker and one space") << u">  quoted"_s << u"quoted"_s;
        QTest::newRow("bold with underscores") << u"__strong__ words"_s << u"strong words"_s;
        QTest::newRow("whitespace collapses") << u"a\t\tb\n\nc"_s << u"a b c"_s;
        // The carriage return and line feed together are not taken as the end of a line, so all of
        // it is one heading: the second number sign stays and the colon comes once, at the end.
        QTest::newRow("crlf does not split") << u"# a\r\n# b"_s << u"a # b:"_s;
        QTest::newRow("empty") << QString() << QString();
        // The first star directly follows a word character, so as in 2*3*4 the pair is not read as
        // italic.
        QTest::newRow("unicode word chars") << u"caf\u00e9_*x*"_s << u"caf\u00e9_*x*"_s;
    }
    void speakableText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, spoken);
        // Qualified because inside the class the plain name means this test slot, which hides the
        // function under test.
        QCOMPARE(quorvel::speakableText(markdown), spoken);
    }

    void splitHeard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("rest");
        // Half of 17 characters is 8.5, inside "fghij". The cut moves on to the end of that word,
        // and the space goes to the rest, so that both parts joined give the text back.
        QTest::newRow("half") << u"abcde fghij klmno"_s << 0.5 << u"abcde fghij"_s << u" klmno"_s;
        QTest::newRow("none") << u"abcde fghij klmno"_s << 0.0 << QString() << u"abcde fghij klmno"_s;
        QTest::newRow("all") << u"abcde fghij klmno"_s << 1.0 << u"abcde fghij klmno"_s << QString();
        // A share that is not a number counts as heard in full.
        QTest::newRow("not a number") << u"ab cd"_s << qQNaN() << u"ab cd"_s << QString();
        // Half of 7 characters falls inside the last word; with no space after it to stop at, the
        // whole text counts as heard.
        QTest::newRow("no space after") << u"ab cdef"_s << 0.5 << u"ab cdef"_s << QString();
        // Six flags (each one character of four code units) and a space: 13 characters, half is
        // the seventh, the space itself.
        const QString flag = u"\U0001F1EB\U0001F1F7"_s;
        QTest::newRow("graphemes") << flag.repeated(6) + u" "_s + flag.repeated(6) << 0.5 << flag.repeated(6) << u" "_s + flag.repeated(6);
        // Each accented letter is one character of two code units, so the text has 4 characters
        // and a quarter is 1. That is inside the first word, so the cut moves on to its end.
        QTest::newRow("combining marks") << u"e\u0301e\u0301 e\u0301"_s << 0.25 << u"e\u0301e\u0301"_s << u" e\u0301"_s;
    }
    void splitHeard()
    {
        QFETCH(QString, text);
        QFETCH(double, share);
        QFETCH(QString, heard);
        QFETCH(QString, rest);
        const auto [h, r] = CommandCenterTypedWords::splitHeard(text, share);
        QCOMPARE(h, heard);
        QCOMPARE(r, rest);
    }

    void fixedWords()
    {
        // An empty name leaves out the suggestion that has to name a place to start in.
        QCOMPARE(CommandCenterTypedWords::suggestions(u""_s).size(), size_t(2));
        const auto three = CommandCenterTypedWords::suggestions(u"website"_s);
        QCOMPARE(three.size(), size_t(3));
        // This sentence ends open, with a space for the words to follow, so picking it must not
        // send it; the first suggestion is complete and does send.
        QCOMPARE(three[2], (CommandCenterTypedWords::Suggestion {u"Start a session in website to "_s, false}));
        QVERIFY(three[0].sends);
        QCOMPARE(CommandCenterTypedWords::eventHeadline(u"working"_s, u"api"_s), u"api is working on"_s);
        // Without a session name the headline falls back to "A session".
        QCOMPARE(CommandCenterTypedWords::eventHeadline(u"needsYou"_s, std::nullopt), u"A session needs you"_s);
        QCOMPARE(CommandCenterTypedWords::eventHeadline(u"finished"_s, u"x"_s), u"x is done"_s);
        QCOMPARE(CommandCenterTypedWords::status(VoicePhase {VoicePhaseKind::listening}, true), u"Active, but muted"_s);
        // The failure's own text is not repeated in the status; a general sentence takes its
        // place.
        QCOMPARE(CommandCenterTypedWords::status(VoicePhase {VoicePhase::Failed {u"x"_s}}, false), u"Couldn't connect"_s);
        // A conversation that could not start for want of a microphone says so.
        QCOMPARE(CommandCenterTypedWords::status(VoicePhase {VoicePhase::Failed {noMicrophoneSentence()}}, false), u"No microphone"_s);
        // Muted is passed as true but has no effect here: outside a conversation the status only
        // offers to start one.
        QCOMPARE(CommandCenterTypedWords::status(VoicePhase {}, true), u"Tap to start"_s);
    }
};

// Runs with a core application only, which is enough as long as no case here creates a widget.
QTEST_GUILESS_MAIN(TestCommandCenterLines)
#include "test_command_center_lines.moc"
