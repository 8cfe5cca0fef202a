/*
 * Checks how records for plans, git changes, context use, models and limits are read from JSON and
 * written back. Short JSON texts go through the decode helpers, the fields are compared, and many
 * values then make a round trip through encode and decode to show that nothing is lost. The texts
 * use single quotes, which the helpers turn into JSON's double quotes. Tests share no state and
 * can run in any order; a test with rows takes them from the slot of the same name ending in
 * _data. Much of the checking concerns which bad input is forgiven and which fails the whole
 * record.
 */
#include "FeatureTestHelpers.h"
#include "Protocol/ChangesRecords.h"
#include "Protocol/LimitRecords.h"
#include "Protocol/ModelRecords.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Session.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

// Qt Test runs each private slot as one test, except the _data slots, which it calls first to
// build the rows for their partner.
class TestPlanChangesModels : public QObject {
    Q_OBJECT
private slots:
    // ---- plans ---------------------------------------------------------------------------

    void planFileReadsEveryField()
    {
        // Every key is present here and each value differs from what a missing key would give: the
        // author is user rather than the agent fallback, and writing is true.
        const auto p = decodeJson<PlanFile>("{'type':'plan','sessionId':'qv-a','id':'plan_3','file':'plan.md',"
                                            "'folder':'/home/ann/.plans','text':'# Plan','modified':'2025-06-01T09:30:05.250Z',"
                                            "'by':'user','writing':true}");
        QCOMPARE(p.sessionId, QStringLiteral("qv-a"));
        QCOMPARE(p.id, std::optional<QString>(QStringLiteral("plan_3")));
        QCOMPARE(p.file, QStringLiteral("plan.md"));
        // path() joins folder and file with a slash: "/home/ann/.plans" and "plan.md" give
        // "/home/ann/.plans/plan.md".
        QCOMPARE(p.path(), QStringLiteral("/home/ann/.plans/plan.md"));
        QCOMPARE(p.text, QStringLiteral("# Plan"));
        // The .250 fraction must survive as 250 ms, so the comparison is exact to the millisecond.
        QCOMPARE(p.modified, utc(2025, 6, 1, 9, 30, 5, 250));
        QVERIFY(p.by == PlanFile::Author::user);
        QVERIFY(p.writing);
    }

    // The author is the forgiving field of a plan: absent, null, of the wrong type or an unknown
    // word, it becomes agent and the rest of the plan still decodes.
    void planAuthorFallsBackToAgent_data()
    {
        // Each row holds a JSON fragment with its leading comma, or nothing. The explicit
        // QByteArray is needed because a bare literal would be stored as a QString and not match
        // the column type.
        QTest::addColumn<QByteArray>("by");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("unknown word") << QByteArray(",'by':'robot'");
        QTest::newRow("null") << QByteArray(",'by':null");
        QTest::newRow("number") << QByteArray(",'by':3");
        // Raw words are matched with their case, so 'User' is as unknown as 'robot' and does not
        // become user.
        QTest::newRow("capitalised") << QByteArray(",'by':'User'");
    }
    void planAuthorFallsBackToAgent()
    {
        QFETCH(QByteArray, by);
        // The fragment is spliced in before the closing brace, so the empty "missing" row still
        // leaves valid JSON.
        const QByteArray json = "{'sessionId':'s','file':'f','folder':'d','text':'','modified':'2025-06-01T09:30:05Z','writing':false" + by + "}";
        const auto p = decodeJson<PlanFile>(json.constData());
        QVERIFY(p.by == PlanFile::Author::agent);
    }

    // Sets the optional id against the required writing flag: an id that is missing or null reads
    // as empty, while a missing flag is an error.
    void planFileIdAndWriting()
    {
        QVERIFY(!decodeJson<PlanFile>("{'sessionId':'s','file':'f','folder':'d','text':'','modified':'2025-06-01T09:30:05Z','writing':false}").id);
        QVERIFY(!decodeJson<PlanFile>("{'sessionId':'s','id':null,'file':'f','folder':'d','text':'','modified':'2025-06-01T09:30:05Z','writing':false}").id);
        const auto e = decodeError<PlanFile>("{'sessionId':'s','file':'f','folder':'d','text':'','modified':'2025-06-01T09:30:05Z'}");
        QVERIFY(e);
        // The kind is checked as well as the failure, so a decoder that failed for another reason,
        // such as the date, would not pass.
        QCOMPARE(e->kind(), wire::DecodeErrorKind::keyNotFound);
        // text gets no fallback of the kind the author has: a number in its place fails the plan.
        QVERIFY(!decodes<PlanFile>("{'sessionId':'s','file':'f','folder':'d','text':3,'modified':'2025-06-01T09:30:05Z','writing':false}"));
    }

    // An absent id is left out of the JSON instead of being written as null.
    void planFileEncodesWithoutAbsentId()
    {
        PlanFile p {QStringLiteral("s"), std::nullopt, QStringLiteral("f.md"), QStringLiteral("/d"), QStringLiteral("t"),
            utc(2025, 6, 1, 9, 30, 5), PlanFile::Author::user, true};
        const QJsonObject o = encodeObject(p);
        QVERIFY(!o.contains(QStringLiteral("id")));
        QCOMPARE(o.value(QStringLiteral("by")).toString(), QStringLiteral("user"));
        // Dates are written with three fraction digits even when the milliseconds are zero, so
        // 09:30:05 goes out as 09:30:05.000Z.
        QCOMPARE(o.value(QStringLiteral("modified")).toString(), QStringLiteral("2025-06-01T09:30:05.000Z"));
        QCOMPARE(roundTrip(p), p);
        // The second round trip covers the other state of the optional; the first ran with no id.
        p.id = QStringLiteral("plan_1");
        QCOMPARE(roundTrip(p), p);
    }

    // file may be missing, but planning and writing are both required, so an object with only one
    // of the flags fails too.
    void sessionPlanForms()
    {
        const auto p = decodeJson<SessionPlan>("{'planning':true,'writing':false}");
        QVERIFY(!p.file);
        QVERIFY(p.planning);
        QVERIFY(!decodes<SessionPlan>("{'file':'plan.md'}"));
        QVERIFY(!decodes<SessionPlan>("{'file':'plan.md','planning':true}"));
        QVERIFY(!encodeObject(p).contains(QStringLiteral("file")));
        const SessionPlan withFile {QStringLiteral("plan.md"), true, true};
        QCOMPARE(roundTrip(withFile), withFile);
        // The two values differ only in file, which shows that it takes part in the comparison.
        QVERIFY(!(withFile == SessionPlan {std::nullopt, true, true}));
        // Equal values built separately must hash alike, or lookups in a hashed container would
        // miss them.
        QVERIFY(qHash(withFile) == qHash(SessionPlan {QStringLiteral("plan.md"), true, true}));
    }

    void planBuildRawValues()
    {
        QCOMPARE(wire::rawValue(PlanBuild::ask), QStringLiteral("ask"));
        QCOMPARE(wire::rawValue(PlanBuild::acceptEdits), QStringLiteral("acceptEdits"));
        QVERIFY(!wire::enumFromRaw<PlanBuild>(u"accept"));
    }

    // A session whose plan object lacks a required flag fails as a whole.
    void sessionCarriesPlanAndChanges()
    {
        // The base text has no closing brace on purpose; the lambda below adds the extra keys and
        // then the brace.
        const char *base = "{'id':'qv-a','name':'a','agent':'claude','cwd':'/w','status':'idle','statusSince':'2025-06-01T09:30:05Z',"
                           "'lastLine':'','createdAt':'2025-06-01T09:00:00Z'";
        auto session = [&](const char *extra) { return QByteArray(base) + extra + "}"; };
        // The byte array returned by the lambda is a temporary, but it lives until the end of the
        // full expression, so the pointer is valid while jq reads it.
        const auto plain = wire::wireDecoder.decode<Session>(jq(session("").constData()));
        QVERIFY(!plain.plan);
        QVERIFY(!plain.changes);
        const auto planned = wire::wireDecoder.decode<Session>(jq(session(",'plan':{'planning':true,'writing':false}").constData()));
        QVERIFY(planned.plan);
        QVERIFY(!planned.plan->file);
        // This plan names a file but has neither flag. The optional plan is empty only when the
        // key is absent; a malformed object is not quietly turned into no plan.
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::wireDecoder.decode<Session>(jq(session(",'plan':{'file':'p.md'}").constData())));
        // The same holds for changes: 'added' is the one required count left out here, and the
        // session is refused for it.
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
            wire::wireDecoder.decode<Session>(
                jq(session(",'changes':{'ahead':0,'behind':0,'commits':0,'files':1,'removed':0}").constData())));
    }

    // ---- git changes -----------------------------------------------------------------------

    void sessionChangesForms()
    {
        // remote and pushing are left out so that the later checks can tell an absent optional
        // from one that is set.
        const auto c = decodeJson<SessionChanges>("{'branch':'main','upstream':'origin/main','ahead':2,'behind':1,'commits':5,"
                                                  "'files':3,'added':40,'removed':7}");
        QCOMPARE(c.branch, std::optional<QString>(QStringLiteral("main")));
        QVERIFY(!c.remote);
        QCOMPARE(c.ahead, 2);
        QCOMPARE(c.removed, 7);
        QVERIFY(!c.pushing);
        // behind is missing here. The counts have no default of 0, so a partial object is refused.
        QVERIFY(!decodes<SessionChanges>("{'ahead':2,'commits':5,'files':3,'added':40,'removed':7}"));
        // A number in quotes is not converted: '2' for ahead fails.
        QVERIFY(!decodes<SessionChanges>("{'ahead':'2','behind':1,'commits':5,'files':3,'added':40,'removed':7}"));

        // pushing has three states. Absent and false are different values, so they must compare
        // unequal, hash differently and both survive a round trip.
        SessionChanges pushingFalse = c;
        pushingFalse.pushing = false;
        QVERIFY(!(c == pushingFalse));
        QVERIFY(qHash(c) != qHash(pushingFalse));
        QCOMPARE(roundTrip(pushingFalse), pushingFalse);
        const QJsonObject o = encodeObject(c);
        QVERIFY(!o.contains(QStringLiteral("pushing")));
        QVERIFY(!o.contains(QStringLiteral("remote")));
        // Eight keys were read and eight are written: branch, upstream and the six counts. An
        // extra null for remote or pushing would make this nine or ten.
        QCOMPARE(o.size(), 8);
    }

    // Only the status of a changed file is forgiving. Each row keeps the same path, from and
    // counts, so the test can show that a bad status costs nothing but itself.
    void changedFileStatusIsLenient_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasStatus");
        QTest::newRow("known") << QByteArray("{'path':'a.txt','status':'renamed','from':'b.txt','added':1,'removed':2}") << true;
        // 'copied' is no known status, so the field is left empty instead of being mapped to some
        // other status.
        QTest::newRow("unknown word") << QByteArray("{'path':'a.txt','status':'copied','from':'b.txt','added':1,'removed':2}") << false;
        QTest::newRow("number") << QByteArray("{'path':'a.txt','status':4,'from':'b.txt','added':1,'removed':2}") << false;
        QTest::newRow("null") << QByteArray("{'path':'a.txt','status':null,'from':'b.txt','added':1,'removed':2}") << false;
    }
    void changedFileStatusIsLenient()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasStatus);
        const auto f = decodeJson<ChangedFile>(json.constData());
        QCOMPARE(f.status.has_value(), hasStatus);
        // The optional may be dereferenced only in the row that has a status; the others end with
        // it empty.
        if (hasStatus)
            QVERIFY(*f.status == ChangeStatus::renamed);
        QCOMPARE(f.from, std::optional<QString>(QStringLiteral("b.txt")));
        QCOMPARE(f.added, std::optional<qint64>(1));
        QCOMPARE(f.removed, std::optional<qint64>(2));
    }

    // A path is all that a changed file needs, and it doubles as the id.
    void changedFileWithOnlyPath()
    {
        const auto f = decodeJson<ChangedFile>("{'path':'src/x.cpp'}");
        QCOMPARE(f.id(), QStringLiteral("src/x.cpp"));
        QVERIFY(!f.status && !f.from && !f.added && !f.removed);
        // The exact text shows that the four empty optionals leave no trace, not even null.
        QCOMPARE(encodeText(f), QByteArray("{\"path\":\"src/x.cpp\"}"));
        QVERIFY(!decodes<ChangedFile>("{'status':'added'}"));
        // The counts are optional but strict: a missing 'added' is accepted, while a word in its
        // place fails the file, unlike a bad status.
        QVERIFY(!decodes<ChangedFile>("{'path':'a','added':'many'}"));
    }

    // files is required even if empty, whereas commits, commit and truncated may be missing.
    void changesListForms()
    {
        const auto l = decodeJson<ChangesList>("{'type':'changes','sessionId':'qv-a','files':[{'path':'a'},{'path':'b','status':'added'}]}");
        QCOMPARE(l.files.size(), size_t(2));
        // An absent commits key stays distinct from an empty list, which is why this checks the
        // optional itself and not a size.
        QVERIFY(!l.commits);
        QVERIFY(!l.commit);
        QVERIFY(!decodes<ChangesList>("{'sessionId':'qv-a','commits':[]}"));
        const auto withCommits = decodeJson<ChangesList>(
            "{'sessionId':'qv-a','commit':'abc','files':[],'truncated':true,'commits':[{'hash':'abc','subject':'Fix','at':'2025-06-01T09:30:05Z',"
            "'added':1,'removed':0,'pushed':false}]}");
        QVERIFY(withCommits.commits);
        QCOMPARE(withCommits.commits->size(), size_t(1));
        QCOMPARE(withCommits.commits->front().id(), QStringLiteral("abc"));
        QCOMPARE(withCommits.truncated, std::optional<bool>(true));
        QCOMPARE(roundTrip(withCommits), withCommits);
        // One broken commit fails the whole list.
        QVERIFY(!decodes<ChangesList>("{'sessionId':'qv-a','files':[],'commits':[{'hash':'abc','subject':'Fix','at':'2025-06-01T09:30:05Z',"
                                      "'added':1,'removed':0,'pushed':false},{'hash':'def'}]}"));
        // Lists here are all or nothing: the second file has no path, so the good first one is
        // lost with it. Compare the model list further down, which drops only the broken element.
        QVERIFY(!decodes<ChangesList>("{'sessionId':'qv-a','files':[{'path':'a'},{'status':'added'}]}"));
    }

    // Both date forms name the same instant and must give equal commits, though they are written
    // back in the form with a fraction.
    void commitDatesWithAndWithoutFraction()
    {
        const auto a = decodeJson<ChangeCommit>("{'hash':'h','subject':'s','at':'2025-06-01T09:30:05Z','added':0,'removed':0,'pushed':true}");
        const auto b = decodeJson<ChangeCommit>("{'hash':'h','subject':'s','at':'2025-06-01T09:30:05.000Z','added':0,'removed':0,'pushed':true}");
        QCOMPARE(a, b);
        // QDateTime compares instants, so two equal dates could still differ in time spec; this
        // catches a parser that returns local time for one form and UTC for the other.
        QCOMPARE(a.at.timeSpec(), b.at.timeSpec());
        QCOMPARE(encodeObject(a).value(QStringLiteral("at")).toString(), QStringLiteral("2025-06-01T09:30:05.000Z"));
        QVERIFY(!decodes<ChangeCommit>("{'hash':'h','subject':'s','at':'yesterday','added':0,'removed':0,'pushed':true}"));
    }

    // Covers a binary file with no lines and a text diff with each kind of line, then the inputs
    // that are refused.
    void fileDiffForms()
    {
        // An empty lines array is valid, but the key itself must be present, as the refusal of a
        // diff without it shows below.
        const auto binary = decodeJson<FileDiff>("{'type':'changes.diff','sessionId':'s','path':'logo.png','lines':[],'binary':true}");
        QVERIFY(binary.lines.empty());
        QCOMPARE(binary.binary, std::optional<bool>(true));
        QVERIFY(!binary.tooLong);

        const auto d = decodeJson<FileDiff>(
            "{'sessionId':'s','path':'a.txt','commit':'abc','lines':[{'kind':'hunk','text':'@@ -1,2 +1,2 @@ intro'},"
            "{'kind':'context','text':'  kept','old':1,'new':1},{'kind':'removed','text':'old','old':2},{'kind':'added','text':'new','new':2}]}");
        QCOMPARE(d.lines.size(), size_t(4));
        QVERIFY(d.lines[0].kind == DiffLine::Kind::hunk);
        QCOMPARE(d.lines[1].text, QStringLiteral("  kept"));
        QCOMPARE(d.lines[2].old, std::optional<qint64>(2));
        // A removed line has a number only on the old side and an added line only on the new side;
        // a context line has both, and a hunk line has neither.
        QVERIFY(!d.lines[2].newLine);
        QCOMPARE(d.lines[3].newLine, std::optional<qint64>(2));
        QCOMPARE(roundTrip(d), d);
        // The member is called newLine because new is a C++ keyword, but the JSON key remains
        // 'new'. Reading and writing must agree on that mapping.
        QCOMPARE(encodeObject(d.lines[3]).value(QStringLiteral("new")).toInt(), 2);

        // An unknown line kind fails the whole diff, unlike an unknown file status, which is
        // merely left empty.
        QVERIFY(!decodes<FileDiff>("{'sessionId':'s','path':'a','lines':[{'kind':'context','text':'x'},{'kind':'moved','text':'y'}]}"));
        QVERIFY(!decodes<FileDiff>("{'sessionId':'s','path':'a'}"));
        QVERIFY(!decodes<FileDiff>("{'sessionId':'s','path':'a','lines':[{'kind':'context'}]}"));
    }

    // ---- context, models and limits -------------------------------------------------------

    void percentLeft_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("left");
        QTest::newRow("empty") << qint64(0) << qint64(200) << 100;
        QTest::newRow("quarter") << qint64(50) << qint64(200) << 75;
        QTest::newRow("ninety") << qint64(180) << qint64(200) << 10;
        QTest::newRow("79") << qint64(158) << qint64(200) << 21;
        // 159 of 200 is 79.5 percent used, rounded to 80, which leaves 20. Rounding the remaining
        // 20.5 half up would give 21 instead.
        QTest::newRow("79.5 rounds up") << qint64(159) << qint64(200) << 20;
        QTest::newRow("99.5 rounds up") << qint64(199) << qint64(200) << 0;
        // Even a single unit counts: 0.5 percent used becomes 1, so 99 is left and not 100.
        QTest::newRow("0.5 rounds up") << qint64(1) << qint64(200) << 99;
        QTest::newRow("over") << qint64(300) << qint64(200) << 0;
        QTest::newRow("negative used") << qint64(-5) << qint64(100) << 100;
        // A size of zero or below gives 0 left, with no division by zero.
        QTest::newRow("size zero") << qint64(50) << qint64(0) << 0;
        QTest::newRow("negative size") << qint64(50) << qint64(-10) << 0;
        // The extremes of qint64 guard the arithmetic: multiplying such a value by 100 as an
        // integer would overflow before the result could be limited to the range.
        QTest::newRow("huge used") << std::numeric_limits<qint64>::max() << qint64(1) << 0;
        QTest::newRow("hugely negative used") << std::numeric_limits<qint64>::min() << qint64(1) << 100;
    }
    void percentLeft()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, size);
        QFETCH(int, left);
        // The extra parentheses keep the comma inside the braces from being read by the macro as
        // another argument.
        QCOMPARE((SessionContext {used, size}.percentLeft()), left);
    }

    // Both numbers are required, and null does not stand in for either.
    void sessionContextForms()
    {
        const auto c = decodeJson<SessionContext>("{'used':120,'size':200}");
        QCOMPARE(c, (SessionContext {120, 200}));
        QVERIFY(!decodes<SessionContext>("{'used':120}"));
        QVERIFY(!decodes<SessionContext>("{'used':120,'size':null}"));
        QCOMPARE(encodeText(c), QByteArray("{\"size\":200,\"used\":120}"));
    }

    // An effort list can be absent or empty, and the two are different values; null counts as
    // absent.
    void modelChoiceForms()
    {
        const auto plain = decodeJson<ModelChoice>("{'name':'opus','label':'Opus'}");
        QVERIFY(!plain.efforts);
        // plain was read with a label and this one without, yet they are equal: the label is not
        // part of the value, which is also why it is missing from the encoded text below.
        QCOMPARE(decodeJson<ModelChoice>("{'name':'opus','efforts':null}"), plain);
        const auto empty = decodeJson<ModelChoice>("{'name':'opus','efforts':[]}");
        QVERIFY(empty.efforts && empty.efforts->empty());
        QVERIFY(!(empty == plain));
        QVERIFY(qHash(empty) != qHash(plain));
        QCOMPARE(encodeText(plain), QByteArray("{\"name\":\"opus\"}"));
        QCOMPARE(roundTrip(plain), plain);
        const auto efforts = decodeJson<ModelChoice>("{'name':'gpt','efforts':['low','medium','xhigh']}");
        QCOMPARE(efforts.efforts->size(), size_t(3));
        QCOMPARE(efforts.id(), QStringLiteral("gpt"));
        QCOMPARE(roundTrip(efforts), efforts);
    }

    // Broken elements are dropped and the good ones keep their order. When none remain the result
    // is no list at all, not an empty one.
    void modelListDropsBrokenElements_data()
    {
        QTest::addColumn<QByteArray>("models");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("missing") << QByteArray("{}") << QStringList();
        QTest::newRow("null") << QByteArray("{'models':null}") << QStringList();
        QTest::newRow("string") << QByteArray("{'models':'opus'}") << QStringList();
        QTest::newRow("empty") << QByteArray("{'models':[]}") << QStringList();
        QTest::newRow("all invalid") << QByteArray("{'models':[{'label':'x'},7]}") << QStringList();
        QTest::newRow("number between") << QByteArray("{'models':[{'name':'a'},7,{'name':'b'}]}") << QStringList {"a", "b"};
        // Of six elements two survive. The first has no name, the third has a number for a name,
        // the fourth is a bare string, and 'b' goes entirely because one of its efforts is a
        // number.
        QTest::newRow("each kind of bad element")
            << QByteArray("{'models':[{'efforts':['low']},{'name':'a'},{'name':3},'bare',{'name':'b','efforts':['low',2]},{'name':'c'}]}")
            << QStringList {"a", "c"};
    }
    void modelListDropsBrokenElements()
    {
        QFETCH(QByteArray, models);
        QFETCH(QStringList, names);
        const QJsonObject o = wire::parseObject(jq(models.constData()));
        wire::Path root;
        // decodeList takes a reader on the parent object and a key, so the reader is set up by
        // hand here. That also lets the rows cover a missing key and a value that is no array.
        wire::ObjectReader r(o, root);
        const auto list = ModelChoice::decodeList(r, QLatin1StringView("models"));
        // An empty expectation means that the optional must be empty, which is stricter than
        // checking for a list with no elements.
        if (names.isEmpty()) {
            QVERIFY(!list);
            return;
        }
        QVERIFY(list);
        QStringList got;
        for (const auto &c : *list)
            got << c.name;
        QCOMPARE(got, names);
    }

    // The wrapper turns a failed element into an empty choice, so the array itself decodes and
    // keeps one entry for each input element: four in, four out, with only the first filled.
    void lenientWrapperNeverFails()
    {
        const auto wrapped = wire::wireDecoder.decode<std::vector<ModelChoice::Lenient>>(QJsonValue(QJsonDocument::fromJson(jq("[{'name':'a'},null,'x',{}]")).array()));
        QCOMPARE(wrapped.size(), size_t(4));
        QVERIFY(wrapped[0].choice);
        QVERIFY(!wrapped[1].choice && !wrapped[2].choice && !wrapped[3].choice);
    }

    // The first letter is raised and the rest is left alone, except that "xhigh" becomes "XHigh"
    // where the plain rule would give "Xhigh".
    void effortTitles_data()
    {
        QTest::addColumn<QString>("effort");
        QTest::addColumn<QString>("title");
        QTest::newRow("xhigh") << "xhigh" << "XHigh";
        QTest::newRow("medium") << "medium" << "Medium";
        QTest::newRow("low") << "low" << "Low";
        QTest::newRow("max") << "max" << "Max";
        QTest::newRow("capitals") << "HIGH" << "HIGH";
        QTest::newRow("xhigh in capitals") << "XHIGH" << "XHIGH";
        // "xHigh" needs no special case, since raising its first letter already gives "XHigh".
        QTest::newRow("xhigh mixed") << "xHigh" << "XHigh";
        QTest::newRow("empty") << "" << "";
        // The first letter may lie outside ASCII, so a conversion that handles only a to z would
        // fail this row.
        QTest::newRow("accented") << QString::fromUtf8("élevé") << QString::fromUtf8("Élevé");
    }
    void effortTitles()
    {
        QFETCH(QString, effort);
        QFETCH(QString, title);
        QCOMPARE(ModelChoice::effortTitle(effort), title);
    }

    // The agent, minutes, percentage and time of the reading are expected, and the reset time is
    // optional. The unknown key 'extra' is ignored.
    void planLimitForms()
    {
        const auto l = decodeJson<PlanLimit>("{'agent':'codex','minutes':300,'usedPercent':42.5,'resetsAt':'2025-06-01T12:00:00Z',"
                                             "'at':'2025-06-01T09:30:05.250Z','extra':1}");
        QCOMPARE(l.agent.rawValue, QStringLiteral("codex"));
        QCOMPARE(l.minutes, 300);
        QCOMPARE(l.usedPercent, 42.5);
        QCOMPARE(l.resetsAt, std::optional<QDateTime>(utc(2025, 6, 1, 12)));
        QCOMPARE(roundTrip(l), l);
        // A percentage of 120 is accepted as it stands, so callers must not rely on an upper bound
        // of 100.
        QVERIFY(!decodeJson<PlanLimit>("{'agent':'claude','minutes':10080,'usedPercent':120,'at':'2025-06-01T09:30:05Z'}").resetsAt);
        QVERIFY(!decodeJson<PlanLimit>("{'agent':'claude','minutes':10080,'usedPercent':1,'resetsAt':null,'at':'2025-06-01T09:30:05Z'}").resetsAt);
        // This text lacks 'at' and the next lacks 'minutes'; neither has a default.
        QVERIFY(!decodes<PlanLimit>("{'agent':'claude','minutes':10080,'usedPercent':1}"));
        QVERIFY(!decodes<PlanLimit>("{'agent':'claude','usedPercent':1,'at':'2025-06-01T09:30:05Z'}"));
        PlanLimit noReset = l;
        noReset.resetsAt.reset();
        QVERIFY(!encodeObject(noReset).contains(QStringLiteral("resetsAt")));
        QVERIFY(!(noReset == l));
    }
};

// Supplies a main function with a core application and no GUI, so the tests run without a display.
// The moc include after it is needed because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPlanChangesModels)
#include "test_plan_changes_models.moc"
