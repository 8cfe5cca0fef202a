/*
 * Checks how session records pass between JSON and C++ values, and the short texts built from
 * running times and background tasks. JSON goes in through decodeObject or decodeFailure and comes
 * out through encodeText or encodeObject, so both directions meet the same expected records. The
 * Session read and write tests share one starting point, held twice as kBaseSession and
 * baseSession(), and change only the fields they are about. Decoding follows two policies: some
 * optional fields swallow a bad value and read as absent, while a bad value elsewhere fails the
 * whole session. Separate tables cover each policy.
 */
#include "Protocol/Durations.h"
#include "Protocol/Session.h"
#include "RecordTestHelpers.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using wire::DecodeErrorKind;

// QTest stores table cells as QMetaType values, so the record types used as columns are declared
// here, outside any namespace. An optional record is a type of its own and needs its own line.
Q_DECLARE_METATYPE(quorvel::Session)
Q_DECLARE_METATYPE(quorvel::BackgroundTask)
Q_DECLARE_METATYPE(std::optional<quorvel::BackgroundTask>)
Q_DECLARE_METATYPE(std::optional<quorvel::SessionStep>)

namespace {

// The JSON twin of baseSession(). It holds only the eight required keys, so a field added by a
// patch is the only optional one in the result.
const char *kBaseSession = "{'id':'s1','name':'Fix login','agent':'claude','cwd':'/home/u/app','status':'working',"
                           "'statusSince':'2025-06-01T09:30:05.250Z','lastLine':'ok','createdAt':'2025-06-01T09:00:00Z'}";

// Must describe the same session as kBaseSession. If one is edited without the other, the "plain"
// row of sessionAbsorbs fails, and so do the other rows that start from this value.
Session baseSession()
{
    Session s;
    s.id = "s1";
    s.name = "Fix login";
    s.agent = AgentKind::claude();
    s.cwd = "/home/u/app";
    s.status = SessionStatus::working;
    // The last argument is milliseconds: 250 here matches the .250Z of the JSON text. createdAt
    // leaves it out and its JSON has no fraction.
    s.statusSince = utc(2025, 6, 1, 9, 30, 5, 250);
    s.lastLine = "ok";
    s.createdAt = utc(2025, 6, 1, 9, 0, 0);
    return s;
}

// Passing std::nullopt for title or command stands for a key that is absent from the JSON, which
// is not the same as an empty string.
BackgroundTask task(const QString &kind, std::optional<QString> title, std::optional<QString> command, const QDateTime &since)
{
    return BackgroundTask {kind, std::move(title), std::move(command), since};
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data runs first and fills
// the table, then its partner runs once for each row. The types and names in QFETCH must match the
// columns added there.
class TestSessionRecords : public QObject {
    Q_OBJECT
private slots:
    // Time is cut down, never rounded up: 59.99 stays "59 s" and 3599 stays "59 min". From one
    // hour on, minutes are added only when there is at least one, so 3659 reads "1 h" and 3660
    // reads "1 h 1 min".
    void elapsedTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 s";
        QTest::newRow("fraction dropped") << 42.9 << "42 s";
        QTest::newRow("59 s") << 59.0 << "59 s";
        QTest::newRow("59.99 s stays seconds") << 59.99 << "59 s";
        QTest::newRow("60 s") << 60.0 << "1 min";
        QTest::newRow("125 s") << 125.0 << "2 min";
        QTest::newRow("3599 s") << 3599.0 << "59 min";
        QTest::newRow("3600 s") << 3600.0 << "1 h";
        QTest::newRow("3659 s") << 3659.0 << "1 h";
        QTest::newRow("3660 s") << 3660.0 << "1 h 1 min";
        QTest::newRow("3700 s") << 3700.0 << "1 h 1 min";
        // Hours are the largest unit: 172800 / 3600 gives 48 h, not two days.
        QTest::newRow("two days") << 172800.0 << "48 h";
        // 7380 is 2 * 3600 + 3 * 60, hence 2 h 3 min.
        QTest::newRow("hours and minutes") << 7380.0 << "2 h 3 min";
    }
    void elapsedTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(elapsedText(seconds), text);
    }

    // A running clock sleeps until its text changes: the moment given is the first at which
    // it reads differently, never earlier and never later.
    void elapsedTextChangesWhereItSays()
    {
        // The values sit on and around the unit changes, plus one negative time. From 3600 the
        // next change is at 3660, not 3601, because seconds no longer show.
        for (double seconds : {-5.0, 0.0, 0.4, 1.0, 42.9, 59.0, 59.99, 60.0, 61.5, 119.999, 125.0, 3599.0, 3600.0, 3659.0,
                               3660.0, 7380.0, 172800.0}) {
            const double at = elapsedTextChangesAt(seconds);
            QVERIFY2(at > seconds, qPrintable(QString::number(seconds)));
            // One millisecond before the given moment the text must still be the old one, and at
            // the moment itself it must differ. For 42.9 that fits 43 only: 42.999 reads "42 s"
            // and 43 reads "43 s".
            QVERIFY2(elapsedText(at - 0.001) == elapsedText(seconds), qPrintable(QString::number(seconds)));
            QVERIFY2(elapsedText(at) != elapsedText(seconds), qPrintable(QString::number(seconds)));
        }
    }

    // An empty expected value means that decoding must fail. A step is strict on its own: text and
    // at are required with the right types, and done may be missing or null but not of another
    // type.
    void readsSteps_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<SessionStep>>("expected");
        const QDateTime at = utc(2025, 6, 1, 9, 30, 5);
        QTest::newRow("all fields") << jq("{'text':'Running tests','at':'2025-06-01T09:30:05Z','done':true}")
                                    << std::optional(SessionStep {"Running tests", at, true});
        // Also shows that .000Z and a plain Z give the same moment. A missing done stays
        // std::nullopt and does not become false.
        QTest::newRow("without done") << jq("{'text':'Reading','at':'2025-06-01T09:30:05.000Z'}")
                                      << std::optional(SessionStep {"Reading", at, std::nullopt});
        QTest::newRow("null done") << jq("{'text':'Reading','at':'2025-06-01T09:30:05Z','done':null}")
                                   << std::optional(SessionStep {"Reading", at, std::nullopt});
        QTest::newRow("without at") << jq("{'text':'Reading'}") << std::optional<SessionStep>();
        QTest::newRow("done as text") << jq("{'text':'Reading','at':'2025-06-01T09:30:05Z','done':'yes'}") << std::optional<SessionStep>();
        QTest::newRow("bad date") << jq("{'text':'Reading','at':'yesterday'}") << std::optional<SessionStep>();
        QTest::newRow("text as number") << jq("{'text':3,'at':'2025-06-01T09:30:05Z'}") << std::optional<SessionStep>();
    }
    void readsSteps()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<SessionStep>, expected);
        // Malformed text would give an empty object here, which fails to decode for lack of
        // required keys. Rows that expect a failure therefore need well-formed JSON to test the
        // field they name.
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        if (expected) {
            QCOMPARE(decodeObject<SessionStep>(o), *expected);
        } else {
            QVERIFY(decodeFailure<SessionStep>(o));
        }
    }

    void writesStepsWithoutAbsentFields()
    {
        const SessionStep step {"Reading", utc(2025, 6, 1, 9, 30, 5, 250), std::nullopt};
        // Keys come out in alphabetical order because QJsonObject keeps them sorted, so the
        // expected text must list them that way too.
        QCOMPARE(encodeText(step), jq("{'at':'2025-06-01T09:30:05.250Z','text':'Reading'}"));
        SessionStep done = step;
        // False is a value and has to be written; only std::nullopt leaves the key out.
        done.done = false;
        QCOMPARE(encodeText(done), jq("{'at':'2025-06-01T09:30:05.250Z','done':false,'text':'Reading'}"));
    }

    // Kind and since are required and strict, while title and command are lenient: an unusable
    // value there reads as absent and the task survives.
    void readsBackgroundTasks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<BackgroundTask>>("expected");
        const QDateTime since = utc(2025, 6, 1, 9, 0, 0);
        QTest::newRow("all fields") << jq("{'kind':'shell','title':'Dev server','command':'npm run dev','since':'2025-06-01T09:00:00Z'}")
                                    << std::optional(task("shell", "Dev server", "npm run dev", since));
        // Trimming leaves nothing of the blank title, so it counts as no title. The number 7 is
        // not turned into the text "7".
        QTest::newRow("blank title, numeric command")
            << jq("{'kind':'shell','title':'   ','command':7,'since':'2025-06-01T09:00:00Z'}")
            << std::optional(task("shell", std::nullopt, std::nullopt, since));
        // The doubled backslash reaches the JSON parser as an escape, so the title really ends in
        // a line break, which is trimmed along with the spaces.
        QTest::newRow("title trimmed") << jq("{'kind':'agent','title':'  Build \\n','since':'2025-06-01T09:00:00Z'}")
                                       << std::optional(task("agent", "Build", std::nullopt, since));
        QTest::newRow("null title and command") << jq("{'kind':'agent','title':null,'command':null,'since':'2025-06-01T09:00:00Z'}")
                                                << std::optional(task("agent", std::nullopt, std::nullopt, since));
        // Unlike the title, kind keeps its leading space, and kindLabels has a row for how such a
        // kind is shown.
        QTest::newRow("kind kept untrimmed") << jq("{'kind':' Shell','since':'2025-06-01T09:00:00Z'}")
                                             << std::optional(task(" Shell", std::nullopt, std::nullopt, since));
        QTest::newRow("kind a number") << jq("{'kind':1,'since':'2025-06-01T09:00:00Z'}") << std::optional<BackgroundTask>();
        QTest::newRow("no kind") << jq("{'since':'2025-06-01T09:00:00Z'}") << std::optional<BackgroundTask>();
        QTest::newRow("no since") << jq("{'kind':'shell'}") << std::optional<BackgroundTask>();
        // A space in place of the T between date and time is refused.
        QTest::newRow("bad since") << jq("{'kind':'shell','since':'2025-06-01 09:00:00Z'}") << std::optional<BackgroundTask>();
    }
    void readsBackgroundTasks()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<BackgroundTask>, expected);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        if (expected)
            QCOMPARE(decodeObject<BackgroundTask>(o), *expected);
        else
            QVERIFY(decodeFailure<BackgroundTask>(o));
    }

    void writesTasksWithoutAbsentFields()
    {
        // Dates are written with three fraction digits even when they are zero, so 09:00:00
        // becomes 09:00:00.000Z.
        const BackgroundTask t = task("monitor", std::nullopt, "tail -f log", utc(2025, 6, 1, 9, 0, 0));
        QCOMPARE(encodeText(t), jq("{'command':'tail -f log','kind':'monitor','since':'2025-06-01T09:00:00.000Z'}"));
    }

    // Known kinds match in any letter case, so "SHELL" gives "Shell command". An unknown kind gets
    // a capital first letter and keeps the rest, as in "cronJob" to "CronJob", and an empty kind
    // becomes "Task".
    void kindLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("shell") << "shell" << "Shell command";
        QTest::newRow("SHELL") << "SHELL" << "Shell command";
        QTest::newRow("agent") << "agent" << "Subagent";
        QTest::newRow("Workflow") << "Workflow" << "Workflow";
        QTest::newRow("monitor") << "monitor" << "Monitor";
        QTest::newRow("empty") << "" << "Task";
        QTest::newRow("bash") << "bash" << "Bash";
        QTest::newRow("cronJob") << "cronJob" << "CronJob";
        // No trimming takes place, so this neither matches the known kind nor changes: its first
        // character is a space, which has no capital form.
        QTest::newRow("leading space") << " Shell" << " Shell";
        QTest::newRow("non-ascii") << QString::fromUtf8("éclair") << QString::fromUtf8("Éclair");
    }
    void kindLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QCOMPARE(task(kind, std::nullopt, std::nullopt, {}).kindLabel(), label);
    }

    // The summary starts with the title, or with the kind label if there is none. Next comes the
    // command; a titled task without a command shows its kind label in that place. The running
    // time comes last, in the wording of elapsedText, so 125000 ms reads 2 min.
    void summaries_data()
    {
        QTest::addColumn<BackgroundTask>("task");
        QTest::addColumn<qint64>("runningMs");
        QTest::addColumn<QString>("summary");
        const QDateTime since = utc(2025, 6, 1, 9, 0, 0);
        QTest::newRow("titled with command") << task("shell", "Dev server", "npm run dev", since) << qint64(125000)
                                             << "Dev server, npm run dev, running for 2 min";
        QTest::newRow("untitled with command") << task("shell", std::nullopt, "npm test", since) << qint64(42000)
                                               << "Shell command, npm test, running for 42 s";
        QTest::newRow("titled without command") << task("monitor", "Watch", std::nullopt, since) << qint64(3700000)
                                                << "Watch, Monitor, running for 1 h 1 min";
        // A start time later than the given moment counts as zero, so no negative time is ever
        // shown.
        QTest::newRow("future start, empty kind") << task("", std::nullopt, std::nullopt, since) << qint64(-5000)
                                                  << "Task, running for 0 s";
        QTest::newRow("sub-second") << task("agent", std::nullopt, std::nullopt, since) << qint64(999) << "Subagent, running for 0 s";
    }
    void summaries()
    {
        QFETCH(BackgroundTask, task);
        QFETCH(qint64, runningMs);
        QFETCH(QString, summary);
        // The current moment is passed in, which keeps the result independent of the real clock.
        // Inside this slot the fetched variable named task hides the helper function of that name.
        QCOMPARE(task.summary(task.since.addMSecs(runningMs)), summary);
    }

    // Only a count of exactly 1 takes the singular; zero takes the plural.
    void countLines_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QString::fromUtf8("In the background · 0 tasks");
        QTest::newRow("1") << qint64(1) << QString::fromUtf8("In the background · 1 task");
        QTest::newRow("3") << qint64(3) << QString::fromUtf8("In the background · 3 tasks");
    }
    void countLines()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(backgroundSummary(count), text);
    }

    // Fields that absorb a bad value: the rest of the session decodes as usual.
    void sessionAbsorbs_data()
    {
        // Each patch is laid over kBaseSession before decoding. No row here removes a key; the
        // column gives this table the same shape as sessionFails, where some rows do.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<Session>("expected");
        const QDateTime since = utc(2025, 6, 1, 9, 0, 0);

        Session s = baseSession();
        // This row and those down to the next reset of s expect the untouched base session, which
        // proves that the bad value left its field absent.
        QTest::newRow("plain") << QByteArray("{}") << QStringList() << s;
        QTest::newRow("waitingFor unknown text") << jq("{'waitingFor':'later'}") << QStringList() << s;
        QTest::newRow("waitingFor a number") << jq("{'waitingFor':3}") << QStringList() << s;
        QTest::newRow("waitingFor wrong case") << jq("{'waitingFor':'Answer'}") << QStringList() << s;
        QTest::newRow("stoppedBecause null") << jq("{'stoppedBecause':null}") << QStringList() << s;
        QTest::newRow("stoppedBecause object") << jq("{'stoppedBecause':{}}") << QStringList() << s;
        QTest::newRow("background object") << jq("{'background':{}}") << QStringList() << s;
        // An empty list reads as no list at all, and so does a list whose entries are all bad, as
        // in the row after next.
        QTest::newRow("background empty") << jq("{'background':[]}") << QStringList() << s;
        QTest::newRow("background text") << jq("{'background':'two'}") << QStringList() << s;
        QTest::newRow("background all bad") << jq("{'background':[null,{'kind':1,'since':'2025-06-01T09:00:00Z'}]}") << QStringList() << s;
        QTest::newRow("step a text") << jq("{'step':'Reading'}") << QStringList() << s;
        QTest::newRow("step without at") << jq("{'step':{'text':'Reading'}}") << QStringList() << s;
        QTest::newRow("step done as text") << jq("{'step':{'text':'Reading','at':'2025-06-01T09:00:00Z','done':'no'}}") << QStringList() << s;
        // Null counts as absent even for order and title, which otherwise fail the session when
        // they hold the wrong type.
        QTest::newRow("order null") << jq("{'order':null,'title':null}") << QStringList() << s;
        QTest::newRow("unknown keys ignored") << jq("{'colour':'red','extra':[1,2]}") << QStringList() << s;

        // Each variant starts again from the base, so a field set for one row cannot leak into the
        // next. Rows already added hold their own copy.
        s = baseSession();
        s.waitingFor = WaitingFor::stopped;
        s.stoppedBecause = StoppedBecause::sleep;
        QTest::newRow("enums read") << jq("{'waitingFor':'stopped','stoppedBecause':'sleep'}") << QStringList() << s;

        s = baseSession();
        // Bad entries are dropped one by one and the good ones keep their order. The middle entry
        // goes because it has no since.
        s.background = std::vector {task("shell", std::nullopt, "npm test", since), task("monitor", "Watch", std::nullopt, since)};
        QTest::newRow("bad middle task dropped")
            << jq("{'background':[{'kind':'shell','command':'npm test','since':'2025-06-01T09:00:00Z'},"
                  "{'kind':'agent'},"
                  "{'kind':'monitor','title':'Watch','since':'2025-06-01T09:00:00.000Z'}]}")
            << QStringList() << s;

        s = baseSession();
        s.background = std::vector {task("shell", std::nullopt, std::nullopt, since)};
        QTest::newRow("null, good, numeric kind")
            << jq("{'background':[null,{'kind':'shell','since':'2025-06-01T09:00:00Z'},{'kind':2,'since':'2025-06-01T09:00:00Z'}]}")
            << QStringList() << s;

        s = baseSession();
        // An empty lastLine is valid, but a missing one fails the session.
        s.lastLine = "";
        QTest::newRow("empty lastLine") << jq("{'lastLine':''}") << QStringList() << s;

        s = baseSession();
        // An agent name is open text and any string is kept as it is, whereas an unknown status
        // fails.
        s.agent = AgentKind {"gemini"};
        QTest::newRow("unknown agent kept") << jq("{'agent':'gemini'}") << QStringList() << s;

        s = baseSession();
        // Without a fraction the milliseconds are 0, so the expected value has to replace the
        // base's 250.
        s.statusSince = utc(2025, 6, 1, 9, 30, 5);
        QTest::newRow("date without fraction") << jq("{'statusSince':'2025-06-01T09:30:05Z'}") << QStringList() << s;
    }
    void sessionAbsorbs()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, remove);
        QFETCH(Session, expected);
        const Session decoded = decodeObject<Session>(patched(object(kBaseSession), patch, remove));
        QCOMPARE(decoded, expected);
    }

    // Every other bad or missing value fails the whole session.
    void sessionFails_data()
    {
        // The path column names the key that the error must point to. It is empty in the rows that
        // remove a required key, and then only the failure itself is checked.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown status") << jq("{'status':'busy'}") << QStringList() << "status";
        QTest::newRow("status wrong case") << jq("{'status':'Idle'}") << QStringList() << "status";
        QTest::newRow("no lastLine") << QByteArray("{}") << QStringList {"lastLine"} << "";
        QTest::newRow("order as text") << jq("{'order':'3'}") << QStringList() << "order";
        // A fractional number is neither rounded nor cut to fit the whole-number field.
        QTest::newRow("order fractional") << jq("{'order':1.5}") << QStringList() << "order";
        // A broken context or plan fails the session, in contrast to a broken step, which
        // sessionAbsorbs shows being dropped.
        QTest::newRow("context without size") << jq("{'context':{'used':1}}") << QStringList() << "context";
        QTest::newRow("title a number") << jq("{'title':5}") << QStringList() << "title";
        QTest::newRow("model a list") << jq("{'model':['opus']}") << QStringList() << "model";
        QTest::newRow("agent a number") << jq("{'agent':5}") << QStringList() << "agent";
        QTest::newRow("no agent") << QByteArray("{}") << QStringList {"agent"} << "";
        QTest::newRow("no id") << QByteArray("{}") << QStringList {"id"} << "";
        QTest::newRow("name null") << jq("{'name':null}") << QStringList() << "name";
        QTest::newRow("bad createdAt") << jq("{'createdAt':'2025-06-01'}") << QStringList() << "createdAt";
        QTest::newRow("no statusSince") << QByteArray("{}") << QStringList {"statusSince"} << "";
        QTest::newRow("bad resumedAt") << jq("{'resumedAt':'soon'}") << QStringList() << "resumedAt";
        QTest::newRow("plan without writing") << jq("{'plan':{'planning':true}}") << QStringList() << "plan";
        QTest::newRow("changes a text") << jq("{'changes':'none'}") << QStringList() << "changes";
        QTest::newRow("group a flag") << jq("{'group':true}") << QStringList() << "group";
    }
    void sessionFails()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, remove);
        QFETCH(QString, path);
        const auto failure = decodeFailure<Session>(patched(object(kBaseSession), patch, remove));
        // QVERIFY leaves the slot when it fails, so the lines below may read through failure.
        QVERIFY(failure);
        // Comparing only the start of the path lets an error inside a nested record carry further
        // parts after the key.
        if (!path.isEmpty())
            QVERIFY2(failure->codingPath().startsWith(path), qPrintable(failure->codingPath()));
    }

    void readsNestedRecords()
    {
        const Session s = decodeObject<Session>(patched(object(kBaseSession),
            jq("{'context':{'used':1200,'size':200000},'plan':{'file':'plan.md','planning':false,'writing':true},"
               "'changes':{'branch':'main','ahead':1,'behind':0,'commits':2,'files':3,'added':10,'removed':4},"
               "'order':2,'group':'g1','groupName':'Login','resumedFrom':'c9','resumedAt':'2025-06-01T08:00:00Z',"
               "'title':'Login','summary':'Fixing','model':'opus','effort':'high'}")));
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma inside them would split the macro's arguments.
        QCOMPARE(s.context, (SessionContext {1200, 200000}));
        // Checked before the arrow is used below, because reading through an empty optional is
        // undefined. The same goes for changes.
        QVERIFY(s.plan);
        QCOMPARE(s.plan->file, QString("plan.md"));
        QVERIFY(s.plan->writing);
        QVERIFY(s.changes);
        QCOMPARE(s.changes->branch, QString("main"));
        QCOMPARE(s.changes->removed, 4);
        QCOMPARE(s.order, 2);
        QCOMPARE(s.resumedAt, utc(2025, 6, 1, 8, 0, 0));
        QCOMPARE(s.effort, QString("high"));
    }

    void writesSessions()
    {
        Session s = baseSession();
        s.agent = AgentKind {"gemini"};
        s.waitingFor = WaitingFor::answer;
        // The one optional field that is set appears as waitingFor, and no other optional key is
        // written, not even as null. The unknown agent is written back unchanged.
        QCOMPARE(encodeText(s),
                 jq("{'agent':'gemini','createdAt':'2025-06-01T09:00:00.000Z','cwd':'/home/u/app','id':'s1','lastLine':'ok',"
                    "'name':'Fix login','status':'working','statusSince':'2025-06-01T09:30:05.250Z','waitingFor':'answer'}"));
        QCOMPARE(decodeObject<Session>(encodeObject(s)), s);
    }

    void roundTripsEveryField()
    {
        Session s = baseSession();
        s.waitingFor = WaitingFor::done;
        s.stoppedBecause = StoppedBecause::quiet;
        // A fraction of 5 ms shows whether leading zeros survive: it has to return as 5, not as
        // 500.
        s.background = std::vector {task("shell", "Dev", "npm run dev", utc(2025, 6, 1, 9, 0, 0, 5))};
        s.step = SessionStep {"Thinking", utc(2025, 6, 1, 9, 1, 0), true};
        s.title = "t";
        s.summary = "s";
        s.model = "m";
        s.effort = "e";
        s.context = SessionContext {1, 2};
        s.group = "g";
        // Zero is a real order and must not be taken for an absent one.
        s.order = 0;
        s.groupName = "n";
        s.resumedFrom = "c";
        s.resumedAt = utc(2025, 5, 1, 0, 0, 0);
        s.plan = SessionPlan {std::nullopt, true, false};
        SessionChanges changes;
        changes.pushing = true;
        s.changes = changes;
        const QJsonObject o = encodeObject(s);
        // Eight required keys plus the sixteen optional ones set above. A new Session field has to
        // be set here and the number raised, or the test no longer covers every field.
        QCOMPARE(o.size(), 24);
        QCOMPARE(decodeObject<Session>(o), s);
    }

    void emptyBackgroundDoesNotRoundTrip()
    {
        Session s = baseSession();
        // Present but empty differs from std::nullopt in memory. The encoder keeps the difference
        // by writing an empty array, but the decoder reads that array as absent.
        s.background = std::vector<BackgroundTask> {};
        const QJsonObject o = encodeObject(s);
        QVERIFY(o.value("background").isArray());
        QCOMPARE(o.value("background").toArray().size(), 0);
        const Session back = decodeObject<Session>(o);
        QVERIFY(!back.background);
        QVERIFY(!(back == s));
    }

    // Samples four kinds of difference: a plain text, a shift of 1 ms, an optional record that is
    // present but holds only defaults, and a value inside a nested record. b is set back to a each
    // time so that just one difference is under test.
    void everyFieldTakesPartInEquality()
    {
        const Session a = baseSession();
        Session b = a;
        b.lastLine = "other";
        QVERIFY(!(a == b));
        b = a;
        b.statusSince = a.statusSince.addMSecs(1);
        QVERIFY(!(a == b));
        b = a;
        b.changes = SessionChanges {};
        QVERIFY(!(a == b));
        b = a;
        b.step = SessionStep {"x", a.createdAt, std::nullopt};
        Session c = b;
        // An unknown done and a false one must count as different, or a change between them would
        // go unnoticed.
        c.step->done = false;
        QVERIFY(!(b == c));
    }

    void agentKindsAreCaseSensitive()
    {
        QVERIFY(!(AgentKind {"Claude"} == AgentKind::claude()));
        // Values that compare equal must hash equally, or lookups in a QHash would miss them.
        QCOMPARE(qHash(AgentKind {"codex"}), qHash(AgentKind::codex()));
        // An agent is written as a bare string, not as an object with a field, and its letter case
        // is kept.
        QCOMPARE(wire::wireEncoder.encode(std::vector {AgentKind {"Gemini"}}), QByteArray("[\"Gemini\"]"));
    }

    // Both parts decide equality, so the same session id on two machines gives two routes. Unequal
    // hashes are not demanded for unequal routes, since collisions are allowed.
    void sessionRoutes()
    {
        const SessionRoute a {"mac1", "s1"};
        QVERIFY(a == (SessionRoute {"mac1", "s1"}));
        QVERIFY(!(a == SessionRoute {"mac2", "s1"}));
        QVERIFY(!(a == SessionRoute {"mac1", "s2"}));
        QCOMPARE(qHash(a), qHash(SessionRoute {"mac1", "s1"}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSessionRecords)
#include "test_session_records.moc"
