// The feed's rows from a session's entries and status, and the running times of its cards.

#include "Features/Session/Model/ActivityTimeline.h"
#include "Link/LinkBudget.h"
#include "Protocol/Durations.h"
#include "Protocol/WireCoding.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using Item = ActivityTimeline::Item;
using Now = ActivityTimeline::Now;
using Kind = ActivityEntry::Kind;

namespace {

// A fixed UTC base for the times in this suite. Entries are given as second offsets from it, so
// results don't depend on the machine's clock or time zone.
const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

// Builds an entry stamped that many seconds from the base time. The offset may be negative, as in
// the row with a push at -30, and several entries may share one.
ActivityEntry entry(Kind kind, int seconds, const QString &text = {})
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    e.at = t0.addSecs(seconds);
    return e;
}

// Items as short words, for readable comparisons: "asked", "past(12)", "now(text,working)".
QString describe(const std::vector<Item> &items)
{
    QStringList out;
    for (const Item &i : items) {
        switch (i.kind) {
        case Item::Case::asked: out << "asked@" + QString::number(t0.secsTo(i.entry->at)); break;
        case Item::Case::past:
            // The number in brackets is how long the step took, in seconds, so "past@5(265)" began
            // 5 s after the base time and lasted 265 s.
            out << QStringLiteral("past@%1(%2)").arg(t0.secsTo(i.entry->at)).arg(i.took);
            break;
        case Item::Case::stopped: out << "stopped@" + QString::number(t0.secsTo(i.entry->at)); break;
        case Item::Case::pushed: out << "pushed@" + QString::number(t0.secsTo(i.entry->at)); break;
        case Item::Case::resumed: out << QStringLiteral("resumed"); break;
        case Item::Case::now: {
            // Indexed by the numeric value of Now, so the words must stay in the order of its
            // enumerators. A state added there needs its word here too, because the lookup has no
            // bounds check.
            static const char *kinds[] = {"working", "asking", "finished", "error", "stopped", "background"};
            // Absent text prints as a bare dash and empty text as a pair of quotes. The table
            // below relies on telling the two apart.
            out << QStringLiteral("now@%1(%2,%3)")
                       .arg(t0.secsTo(i.since))
                       .arg(i.text ? '"' + *i.text + '"' : QStringLiteral("-"))
                       .arg(QLatin1String(kinds[int(i.now)]));
            break;
        }
        }
    }
    return out.join(u' ');
}

using Entries = std::vector<ActivityEntry>;

} // namespace

// Qt Test keeps table cells as QVariant, so each custom column type must be declared as a
// metatype, at global scope and before its first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(SessionStatus)
Q_DECLARE_METATYPE(std::optional<WaitingFor>)

class TestActivityTimeline : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data isn't a test itself: it
    // fills the table, and the slot of the same name without the suffix runs once per row.
    void items_data();
    void items();
    void ids();
    void fixtureSession();
    void elapsed_data();
    void elapsed();
    void stoppedTurn();
    void stoppedTurnResendsTheWholePrompt_data();
    void stoppedTurnResendsTheWholePrompt();
    void stoppedTurnNamesTheAgent_data();
    void stoppedTurnNamesTheAgent();
    void runningTimesAcrossClocks();
};

// Each row gives the four inputs of ActivityTimeline::items and the feed expected from them, in
// the notation of describe().
void TestActivityTimeline::items_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<SessionStatus>("status");
    QTest::addColumn<std::optional<WaitingFor>>("waitingFor");
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("expected");

    // Typed as the whole optional because a cell's type must match its column's type exactly. A
    // bare std::nullopt in a row would be rejected.
    const auto none = std::optional<WaitingFor>();
    const auto asked = entry(Kind::asked, 0, "go");
    const auto said = entry(Kind::said, 10, "done it");

    // The live row needs an entry to hang on: working status and a background task together still
    // give an empty feed.
    QTest::newRow("no entries") << Entries{} << SessionStatus::working << none << true << "";
    // Pushes are sorted by time, here 1 before 5 although given the other way round. They don't
    // call for a live row either, even while working.
    QTest::newRow("only pushes")
        << Entries{entry(Kind::push, 5), entry(Kind::push, 1)} << SessionStatus::working << none << false
        << "pushed@1 pushed@5";
    QTest::newRow("asked said working")
        << Entries{asked, said} << SessionStatus::working << none << false
        << "asked@0 now@10(\"done it\",working)";
    // A past step lasts until the next entry, here 25 - 10 = 15 s. The last said entry becomes the
    // live row instead of a past one.
    QTest::newRow("asked said said idle")
        << Entries{asked, said, entry(Kind::said, 25, "more")} << SessionStatus::idle << none << false
        << "asked@0 past@10(15) now@25(\"more\",finished)";
    // An idle session whose last entry is a prompt gets no live row. The next three rows show the
    // same for a session that is gone, or waiting for nothing or for done.
    QTest::newRow("asked idle") << Entries{asked} << SessionStatus::idle << none << false << "asked@0";
    QTest::newRow("asked gone") << Entries{asked} << SessionStatus::gone << none << false << "asked@0";
    QTest::newRow("asked waiting none")
        << Entries{asked} << SessionStatus::waiting << none << false << "asked@0";
    QTest::newRow("asked waiting done")
        << Entries{asked} << SessionStatus::waiting << std::optional(WaitingFor::done) << false << "asked@0";
    // Waiting for an answer does add a live row. It takes the time of the last entry and has no
    // text, since nothing was said.
    QTest::newRow("asked waiting answer")
        << Entries{asked} << SessionStatus::waiting << std::optional(WaitingFor::answer) << false
        << "asked@0 now@0(-,asking)";
    QTest::newRow("asked working background")
        << Entries{asked} << SessionStatus::working << none << true << "asked@0 now@0(-,background)";
    // A stopped entry at the end closes the feed, so no live row follows it even though the status
    // still says working.
    QTest::newRow("last stopped while working")
        << Entries{asked, entry(Kind::stopped, 4)} << SessionStatus::working << none << false
        << "asked@0 stopped@4";
    // Waiting because of a stop wins over the error entry: the live row keeps the error's time, 7,
    // but reads stopped and leaves out "boom".
    QTest::newRow("waiting stopped before error")
        << Entries{asked, entry(Kind::errored, 7, "boom")} << SessionStatus::waiting
        << std::optional(WaitingFor::stopped) << false << "asked@0 now@7(-,stopped)";
    QTest::newRow("waiting stopped keeps said text")
        << Entries{asked, said} << SessionStatus::waiting << std::optional(WaitingFor::stopped) << false
        << "asked@0 now@10(\"done it\",stopped)";
    // Empty error text counts as absent and prints as a dash, unlike the empty said text further
    // down, which is kept as an empty string.
    QTest::newRow("error with empty text")
        << Entries{asked, entry(Kind::errored, 7)} << SessionStatus::idle << none << false
        << "asked@0 now@7(-,error)";
    // An error shows up only as the last entry. Once another prompt follows, it leaves no row at
    // all.
    QTest::newRow("error not last gives nothing")
        << Entries{asked, entry(Kind::errored, 7, "boom"), entry(Kind::asked, 9)} << SessionStatus::idle
        << none << false << "asked@0 asked@9";
    // Entries other than pushes keep the order given, even when their times run backwards. The
    // step would last 5 - 20 = -15 s, which is held at 0.
    QTest::newRow("said stamped before the next: took 0")
        << Entries{entry(Kind::said, 20, "a"), entry(Kind::said, 5, "b")} << SessionStatus::working
        << none << false << "past@20(0) now@5(\"b\",working)";
    QTest::newRow("said empty text kept")
        << Entries{asked, entry(Kind::said, 3, "")} << SessionStatus::idle << none << false
        << "asked@0 now@3(\"\",finished)";
    // Pushes are placed by time against the live row as well, so one at 99 comes after the live
    // row that began at 10.
    QTest::newRow("push after all goes last")
        << Entries{asked, said, entry(Kind::push, 99)} << SessionStatus::working << none << false
        << "asked@0 now@10(\"done it\",working) pushed@99";
    // On equal times the push goes after the other row, so a push never stands above the prompt of
    // the same second.
    QTest::newRow("push at an asked time goes after it")
        << Entries{asked, entry(Kind::push, 0), said} << SessionStatus::working << none << false
        << "asked@0 pushed@0 now@10(\"done it\",working)";
    QTest::newRow("pushes with equal times keep order")
        << Entries{asked, entry(Kind::push, 5, "first"), entry(Kind::push, 5, "second"), said}
        << SessionStatus::idle << none << false << "asked@0 pushed@5 pushed@5 now@10(\"done it\",finished)";
    QTest::newRow("push before everything")
        << Entries{asked, said, entry(Kind::push, -30)} << SessionStatus::idle << none << false
        << "pushed@-30 asked@0 now@10(\"done it\",finished)";
}

void TestActivityTimeline::items()
{
    QFETCH(Entries, entries);
    QFETCH(SessionStatus, status);
    QFETCH(std::optional<WaitingFor>, waitingFor);
    QFETCH(bool, background);
    QFETCH(QString, expected);
    const auto items = ActivityTimeline::items(entries, status, waitingFor, background);
    // QCOMPARE leaves the test function when it fails, so the indexing below runs only on a list
    // of the expected shape.
    QCOMPARE(describe(items), expected);
    // Pushes with equal times keep their order.
    if (QByteArray(QTest::currentDataTag()) == "pushes with equal times keep order") {
        // describe() prints both rows as "pushed@5", so only their texts can show that the order
        // was kept.
        QCOMPARE(items[1].entry->text, QStringLiteral("first"));
        QCOMPARE(items[2].entry->text, QStringLiteral("second"));
    }
}

// An id is the row's kind and its time in seconds since the start of 2001 in UTC. The live and
// resumed rows use a fixed word instead.
void TestActivityTimeline::ids()
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    ActivityEntry e = entry(Kind::asked, 0);
    // 788918400.5 s after the reference. The id must carry every digit and the half second, where
    // default number formatting would shorten it to an exponent form. Whole seconds, as in
    // "past-12", get no decimal point.
    e.at = reference.addMSecs(788918400500);
    QCOMPARE(Item::asked(e).id(), QStringLiteral("asked-788918400.5"));
    e.at = reference.addSecs(12);
    // The duration, 3, isn't part of the id, so a row keeps its id when its length changes.
    QCOMPARE(Item::past(e, 3).id(), QStringLiteral("past-12"));
    QCOMPARE(Item::stoppedBy(e).id(), QStringLiteral("stopped-12"));
    QCOMPARE(Item::pushed(e).id(), QStringLiteral("pushed-12"));
    // The live row's id holds no time or text, so it stays the same row while its content changes.
    QCOMPARE(Item::live(std::nullopt, t0, Now::working).id(), QStringLiteral("now"));
    QCOMPARE(Item::resumed(t0).id(), QStringLiteral("resumed"));
    // Two entries of one kind and time share their id.
    QCOMPARE(Item::asked(entry(Kind::asked, 4, "a")).id(), Item::asked(entry(Kind::asked, 4, "b")).id());
    // Equality looks at content beyond the id, so a changed text is noticed although the id is the
    // same.
    QVERIFY(Item::asked(entry(Kind::asked, 4, "a")) != Item::asked(entry(Kind::asked, 4, "b")));
    QVERIFY(!Item::resumed(t0).placementTime());
}

void TestActivityTimeline::fixtureSession()
{
    // A session's activity batch and background task as the service sends them, read by the
    // wire decoder; the rows are what its feed shows.
    const Activity batch = wire::wireDecoder.decode<Activity>(quorvel::test::jq(
        "{'type':'activity','sessionId':'s1','full':true,'entries':["
        "{'kind':'asked','text':'Start the dev server','at':'2026-03-01T10:00:00Z'},"
        "{'kind':'said','text':'Starting it.','at':'2026-03-01T10:00:05Z'},"
        "{'kind':'push','text':'','at':'2026-03-01T10:02:00Z','upstream':'origin/main',"
        "'commits':[{'hash':'abc1234','subject':'Add dev script'}]},"
        "{'kind':'said','text':'It runs on port 5173.','at':'2026-03-01T10:04:30Z'}]}"));
    QCOMPARE(batch.entries.size(), size_t(4));
    const BackgroundTask task = wire::wireDecoder.decode<BackgroundTask>(quorvel::test::jq(
        "{'kind':'shell','title':'Dev server','command':'npm run dev','since':'2026-03-01T10:04:00Z'}"));

    const auto items = ActivityTimeline::items(batch.entries, SessionStatus::working, std::nullopt, true);
    // The first reply lasts from 10:00:05 to the next one at 10:04:30, which is 265 s. The push at
    // 120 falls between them but doesn't end the step.
    QCOMPARE(describe(items), QStringLiteral("asked@0 past@5(265) pushed@120 now@270(\"It runs on port 5173.\",background)"));
    QCOMPARE(items[2].entry->commits->front().subject, QStringLiteral("Add dev script"));
    QCOMPARE(items.back().id(), QStringLiteral("now"));
    // The same session seen as a past conversation: idle, no live background row.
    const auto past = ActivityTimeline::items(batch.entries, SessionStatus::idle, std::nullopt, false);
    QCOMPARE(past.back().now, Now::finished);
    // The task began at 10:04:00 and is read at 10:05:00, so exactly 60 s show as 1 min.
    QCOMPARE(task.summary(t0.addSecs(300)), QStringLiteral("Dev server, npm run dev, running for 1 min"));
    QCOMPARE(ActivityTimeline::stepText({QStringLiteral("Running tests"), t0.addSecs(270), std::nullopt},
                                        t0.addSecs(300)),
             QStringLiteral("Running tests · 30 s"));
}

// Times are cut down to whole units, never rounded up: 59.9 gives 59 s and 3599 gives 59 min.
// Seconds vanish from one minute on, zero minutes are left out after hours, and hours don't roll
// over into days, so 90000 gives 25 h.
void TestActivityTimeline::elapsed_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0 s";
    QTest::newRow("59.9") << 59.9 << "59 s";
    QTest::newRow("60") << 60.0 << "1 min";
    QTest::newRow("3599") << 3599.0 << "59 min";
    QTest::newRow("3600") << 3600.0 << "1 h";
    QTest::newRow("3660") << 3660.0 << "1 h 1 min";
    QTest::newRow("7199") << 7199.0 << "1 h 59 min";
    QTest::newRow("90000") << 90000.0 << "25 h";
}

void TestActivityTimeline::elapsed()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(elapsedText(seconds), text);
}

void TestActivityTimeline::stoppedTurn()
{
    using R = StoppedBecause;
    const AgentKind claude = AgentKind::claude();
    const auto asked = entry(Kind::asked, 0, "Fix the build");
    // With no prompt among the entries there is nothing to resend, and with no known cause the
    // reason falls back to a general sentence.
    auto turn = ActivityTimeline::stoppedTurn({entry(Kind::said, 0, "x")}, std::nullopt, t0.addSecs(5), claude, {});
    QCOMPARE(turn, (ActivityTimeline::StoppedTurn{"Stopped", "It won't go on by itself.", std::nullopt}));

    // The stop is stamped 5 s before the prompt, as clocks that disagree can produce. The overline
    // then leaves the duration out instead of showing a negative one.
    turn = ActivityTimeline::stoppedTurn({asked}, R::quiet, t0.addSecs(-5), claude, {});
    QCOMPARE(turn.overline, QStringLiteral("Stopped"));
    QCOMPARE(turn.reason, QStringLiteral("Nothing has happened for a while."));
    QCOMPARE(turn.resend, std::optional<QString>("Fix the build"));

    turn = ActivityTimeline::stoppedTurn({asked}, R::sleep, t0.addSecs(125), claude, {});
    QCOMPARE(turn.overline, QStringLiteral("Stopped · after 2 min"));
    QCOMPARE(turn.reason, QStringLiteral("Your computer went to sleep, and the request didn't come back."));

    // A prompt of nothing but whitespace isn't offered for resending.
    turn = ActivityTimeline::stoppedTurn({entry(Kind::asked, 0, "   \n")}, std::nullopt, std::nullopt, claude, {});
    QVERIFY(!turn.resend);

    // When the last entry is an error, its own words become the reason, with the surrounding
    // whitespace trimmed.
    turn = ActivityTimeline::stoppedTurn({asked, entry(Kind::errored, 3, "  rate limited\n")}, R::error,
                                         std::nullopt, claude, {});
    QCOMPARE(turn.reason, QStringLiteral("rate limited"));
    // The resend text is the prompt as typed.
    turn = ActivityTimeline::stoppedTurn({entry(Kind::asked, 0, " again ")}, R::quiet, std::nullopt, claude, {});
    QCOMPARE(turn.resend, std::optional<QString>(" again "));
}

void TestActivityTimeline::stoppedTurnResendsTheWholePrompt_data()
{
    QTest::addColumn<QString>("whole");     // what the person sent
    QTest::addColumn<QStringList>("sent");  // what the application holds whole
    QTest::addColumn<bool>("resends");      // Resend takes the whole prompt, else it says why not
    // Twelve characters over the link's limit, so capText has to cut it.
    const QString longPrompt = QString(LinkBudget::kMaxTextChars, u'a') + QStringLiteral(" and the end");
    QString other = longPrompt;
    // Differs from the long prompt in its fourth character only, so neither the length nor the
    // ending can tell the two apart.
    other[3] = u'b';
    QTest::newRow("whole on the link") << QStringLiteral("Fix the build") << QStringList() << true;
    QTest::newRow("cut, sent from here") << longPrompt << QStringList {QStringLiteral("Older"), longPrompt} << true;
    QTest::newRow("cut, not sent from here") << longPrompt << QStringList {QStringLiteral("Older")} << false;
    // Same length and the same end, another beginning: not the prompt that was cut.
    QTest::newRow("cut, another prompt as long") << longPrompt << QStringList {other} << false;
    // Sharing the whole beginning isn't enough: a prompt one character longer must be refused, or
    // Resend would send something other than what was cut.
    QTest::newRow("cut, a longer one beginning alike") << longPrompt << QStringList {longPrompt + u'!'} << false;
}

void TestActivityTimeline::stoppedTurnResendsTheWholePrompt()
{
    QFETCH(QString, whole);
    QFETCH(QStringList, sent);
    QFETCH(bool, resends);
    // capText shortens its argument in place, so it works on a copy and the full prompt stays
    // available for the comparison.
    QString kept = whole;
    LinkBudget::capText(kept);
    const auto turn = ActivityTimeline::stoppedTurn({entry(Kind::asked, 0, kept)}, StoppedBecause::quiet, std::nullopt,
                                                    AgentKind::claude(), sent);
    if (resends) {
        QVERIFY(turn.resend);
        // Sizes are compared first so that a cut prompt fails with two short numbers. The text
        // check after it uses QVERIFY, which doesn't print the long strings.
        QCOMPARE(turn.resend->size(), whole.size());
        QVERIFY(*turn.resend == whole);
        QVERIFY(!turn.resendUnavailable);
    } else {
        QVERIFY(!turn.resend);
        QCOMPARE(turn.resendUnavailable, std::optional<QString>(QStringLiteral("This prompt was too long to keep here, so it can't be resent.")));
    }
}

void TestActivityTimeline::stoppedTurnNamesTheAgent_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("headline");
    // The two sentences use different names for this agent: the error says "Claude Code", the
    // headline only "Claude".
    QTest::newRow("claude") << "claude" << "Claude Code hit an error." << "Claude stopped partway through this reply.";
    QTest::newRow("codex") << "codex" << "Codex hit an error." << "Codex stopped partway through this reply.";
    QTest::newRow("shell") << "shell" << "Shell hit an error." << "Shell stopped partway through this reply.";
    // An agent this build does not know goes by its capitalised raw name.
    QTest::newRow("unknown") << "gemini" << "Gemini hit an error." << "Gemini stopped partway through this reply.";
}

void TestActivityTimeline::stoppedTurnNamesTheAgent()
{
    QFETCH(QString, agent);
    QFETCH(QString, error);
    QFETCH(QString, headline);
    const AgentKind kind{agent};
    const auto asked = entry(Kind::asked, 0, "Fix the build");
    // An error entry without words, and an error entry that is not the last: the agent's sentence.
    auto turn = ActivityTimeline::stoppedTurn({asked, entry(Kind::errored, 3, " \n")}, StoppedBecause::error,
                                              std::nullopt, kind, {});
    QCOMPARE(turn.reason, error);
    turn = ActivityTimeline::stoppedTurn({entry(Kind::errored, 3, "x"), asked}, StoppedBecause::error, std::nullopt, kind, {});
    QCOMPARE(turn.reason, error);
    // The error's own words win over the agent's sentence.
    turn = ActivityTimeline::stoppedTurn({asked, entry(Kind::errored, 3, " quota spent ")}, StoppedBecause::error,
                                         std::nullopt, kind, {});
    QCOMPARE(turn.reason, QStringLiteral("quota spent"));
    // Reasons that are not about the agent do not name it.
    turn = ActivityTimeline::stoppedTurn({asked}, StoppedBecause::quiet, std::nullopt, kind, {});
    QCOMPARE(turn.reason, QStringLiteral("Nothing has happened for a while."));
    QCOMPARE(ActivityTimeline::stoppedHeadline(kind), headline);
}

void TestActivityTimeline::runningTimesAcrossClocks()
{
    // A step or task stamped by a computer whose clock runs ahead reads 0 s, not a negative time.
    const SessionStep ahead{QStringLiteral("Thinking"), t0.addSecs(40), std::nullopt};
    QCOMPARE(ActivityTimeline::stepText(ahead, t0), QStringLiteral("Thinking · 0 s"));
    // The third field marks a finished step, which shows its text without a time. Both an absent
    // value and false count as still running.
    const SessionStep done{QStringLiteral("Thinking"), t0, true};
    QCOMPARE(ActivityTimeline::stepText(done, t0.addSecs(99)), QStringLiteral("Thinking"));
    const SessionStep notDone{QStringLiteral("Thinking"), t0, false};
    // 3725 s is 1 h 2 min 5 s, and the odd seconds are dropped.
    QCOMPARE(ActivityTimeline::stepText(notDone, t0.addSecs(3725)), QStringLiteral("Thinking · 1 h 2 min"));
    QCOMPARE(ActivityTimeline::runningSeconds(t0.addSecs(10), t0), 0.0);
    // Fractions survive here. Cutting to whole seconds happens only when the time is turned into
    // text.
    QCOMPARE(ActivityTimeline::runningSeconds(t0, t0.addMSecs(1500)), 1.5);
    // Times in other zones compare as instants.
    const QDateTime sameInstantElsewhere = t0.toOffsetFromUtc(-5 * 3600);
    QCOMPARE(ActivityTimeline::runningSeconds(sameInstantElsewhere, t0.addSecs(61)), 61.0);
    // Without a title the summary names the task by its kind, "Shell command". Its start lies 30 s
    // ahead of the reading clock, so the time is held at 0 s.
    BackgroundTask task{QStringLiteral("shell"), std::nullopt, QStringLiteral("make"), t0.addSecs(30)};
    QCOMPARE(task.summary(t0), QStringLiteral("Shell command, make, running for 0 s"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestActivityTimeline)
#include "test_activity_timeline.moc"
