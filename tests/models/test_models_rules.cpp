// The rules of models and usage as tables (the context figure has its table with the
// records): the usage texts and tones,
// the grouping of limits, the reset texts in a 12-hour and a 24-hour locale, and the model
// picker's choices, preferred efforts, requests and blocked sentences.

#include "Link/ModelPicker.h"
#include "Features/Models/Model/UsageDisplay.h"
#include "Protocol/WireCoding.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvel;

// QTest::addColumn accepts a type only once it is declared to Qt's meta-type system, so a new
// column type in the tables below needs its own line here. The macro specializes a Qt template and
// must stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(UsageTone)
Q_DECLARE_METATYPE(std::optional<WaitingFor>)

namespace {

// Gives a limit a fixed report time and no reset time, so that two limits in a table differ only
// in agent, window length and share used.
PlanLimit limit(const char *agent, qint64 minutes, double used = 10)
{
    return PlanLimit {.agent = {QString::fromLatin1(agent)}, .minutes = minutes, .usedPercent = used, .resetsAt = std::nullopt,
                      .at = QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc())};
}

std::vector<QString> efforts(std::initializer_list<const char *> names)
{
    std::vector<QString> out;
    for (const char *n : names)
        out.push_back(QString::fromLatin1(n));
    return out;
}

// Claude offers A (low, medium, high), B (medium, max), C (no efforts), D (only max).
AgentCapabilities agents()
{
    // The kind and the name differ on purpose: sessions are matched to an agent by the kind
    // "claude", while pickerCurrent expects the name "Claude Code" in the picker.
    AgentInfo claude;
    claude.kind = AgentKind::claude();
    claude.name = QStringLiteral("Claude Code");
    // C has no effort list at all and E has an empty one. Both must behave as a model without a
    // choice of effort, so the tables below have a row for each.
    claude.models = std::vector<ModelChoice> {
        {QStringLiteral("A"), efforts({"low", "medium", "high"})},
        {QStringLiteral("B"), efforts({"medium", "max"})},
        {QStringLiteral("C"), std::nullopt},
        {QStringLiteral("D"), efforts({"max"})},
        {QStringLiteral("E"), std::vector<QString> {}},
    };
    // Codex leaves its models unset, which is what makes ModelPicker::make return nothing for it
    // in pickerExists.
    AgentInfo codex;
    codex.kind = AgentKind::codex();
    codex.name = QStringLiteral("Codex");
    AgentInfo robot;
    // An agent kind outside the built-in ones. Its shown name is not its kind, so a sentence that
    // says "Robo Agent" must have taken the name from this list.
    robot.kind = {QStringLiteral("robot")};
    robot.name = QStringLiteral("Robo Agent");
    robot.models = std::vector<ModelChoice> {{QStringLiteral("R1"), std::nullopt}};
    return AgentCapabilities {{claude, codex, robot}};
}

// The defaults describe an idle claude session that reports neither model nor effort. Tests pass
// only what they are about, and waitingFor has to be set on the result.
Session session(SessionStatus status = SessionStatus::idle, std::optional<QString> model = std::nullopt,
                std::optional<QString> effort = std::nullopt, const char *agent = "claude")
{
    Session s;
    s.id = QStringLiteral("s1");
    s.agent = {QString::fromLatin1(agent)};
    s.status = status;
    s.model = std::move(model);
    s.effort = std::move(effort);
    return s;
}

// A null pointer becomes "no value", whereas an empty string would become a value that is present
// but empty. The tables rely on this to say that no text is expected.
std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// Qt Test finds the private slots by name and calls a slot once for each row that its twin ending
// in _data adds. Rename the two together, or the test runs without its table and QFETCH fails.
class TestModelsRules : public QObject {
    Q_OBJECT

private slots:
    // Below 1000 the number shows as it is. Thousands round to a whole number, half up, so 1499
    // gives 1k and 1500 gives 2k. Millions keep one decimal and drop it when it is zero. Negative
    // counts show as 0.
    void compactCount_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // The unit must be chosen after rounding: 999499 is still 999k, but 999500 would round to
        // 1000k and has to read 1M. The expected text also serves as the row's name.
        for (auto [n, t] : std::initializer_list<std::pair<qint64, const char *>> {
                 {999, "999"}, {1000, "1k"}, {1499, "1k"}, {1500, "2k"}, {200000, "200k"}, {999499, "999k"}, {999500, "1M"},
                 {1000000, "1M"}, {1050000, "1.1M"}, {1250000, "1.3M"}, {2000000, "2M"}, {12340000, "12.3M"}, {-5, "0"}, {0, "0"}})
            QTest::newRow(t) << n << QString::fromLatin1(t);
    }
    void compactCount()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(UsageDisplay::compactCount(n), text);
    }

    // The share is rounded half up to a whole percent and held between 0 and 100, so 42.5 gives
    // 43% and 130 gives 100%. A value that is not a number reads as 0%.
    void usedText_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<QString>("text");
        QTest::newRow("42.4") << 42.4 << "42% used";
        QTest::newRow("42.5") << 42.5 << "43% used";
        QTest::newRow("99.6") << 99.6 << "100% used";
        QTest::newRow("130") << 130.0 << "100% used";
        QTest::newRow("-3") << -3.0 << "0% used";
        QTest::newRow("79.5") << 79.5 << "80% used";
        QTest::newRow("nan") << std::nan("") << "0% used";
    }
    void usedText()
    {
        QFETCH(double, used);
        QFETCH(QString, text);
        QCOMPARE(UsageDisplay::usedText(used), text);
    }

    // The largest unit that divides the window evenly names it: 2880 is 2 days, 300 is 5 hours and
    // 90 stays in minutes. Days have to be tried before hours, since 1440 is also 24 hours. Seven
    // days has words of its own, but 14 days does not become weeks.
    void limitLabel_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("week") << qint64(10080) << "This week";
        QTest::newRow("five hours") << qint64(300) << "5-hour limit";
        QTest::newRow("a day") << qint64(1440) << "1-day limit";
        QTest::newRow("two days") << qint64(2880) << "2-day limit";
        QTest::newRow("two weeks") << qint64(20160) << "14-day limit";
        QTest::newRow("90 minutes") << qint64(90) << "90-minute limit";
        // Zero divides evenly by a day as well, so it gets the day wording.
        QTest::newRow("zero") << qint64(0) << "0-day limit";
    }
    void limitLabel()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(UsageDisplay::limitLabel(minutes), text);
    }

    // The two scales run in opposite directions. Context counts the percent left, critical up to
    // 10 and warning up to 20; a limit counts the percent used, critical from 90 and warning from
    // 80. The rows sit on both sides of each border.
    void tones_data()
    {
        QTest::addColumn<bool>("isContext");
        QTest::addColumn<double>("value");
        QTest::addColumn<UsageTone>("tone");
        QTest::newRow("10 left") << true << 10.0 << UsageTone::critical;
        QTest::newRow("0 left") << true << 0.0 << UsageTone::critical;
        QTest::newRow("11 left") << true << 11.0 << UsageTone::warning;
        QTest::newRow("20 left") << true << 20.0 << UsageTone::warning;
        QTest::newRow("21 left") << true << 21.0 << UsageTone::normal;
        QTest::newRow("90 used") << false << 90.0 << UsageTone::critical;
        QTest::newRow("89.9 used") << false << 89.9 << UsageTone::warning;
        QTest::newRow("80 used") << false << 80.0 << UsageTone::warning;
        QTest::newRow("79.9 used") << false << 79.9 << UsageTone::normal;
        // The tone follows the exact value and not the rounded text: usedText shows 79.5 as "80%
        // used", yet the tone is still normal because 79.5 is below 80.
        QTest::newRow("79.5 used") << false << 79.5 << UsageTone::normal;
        // Comparisons with NaN are false, so it reaches neither border and stays normal, in line
        // with the 0% that usedText gives it.
        QTest::newRow("nan used") << false << std::nan("") << UsageTone::normal;
    }
    void tones()
    {
        QFETCH(bool, isContext);
        QFETCH(double, value);
        QFETCH(UsageTone, tone);
        // contextTone takes whole percents. The context rows hold whole numbers, so the cast loses
        // nothing.
        QCOMPARE(isContext ? contextTone(int(value)) : limitTone(value), tone);
    }

    void headingsAndLabels()
    {
        // The flag chooses between "this Mac" and "this computer".
        QCOMPARE(UsageDisplay::agentHeading(QStringLiteral("Claude Code"), false), QStringLiteral("Claude Code \u00B7 on this computer"));
        QCOMPARE(UsageDisplay::agentHeading(QStringLiteral("Codex"), true), QStringLiteral("Codex \u00B7 on this Mac"));
        // The pair is tokens used and window size: 126000 of 200000 is 63 percent used, so 37
        // percent is left.
        QCOMPARE(UsageDisplay::contextLabel({126000, 200000}), QStringLiteral("Context: 37 percent left. Shows usage"));
        QCOMPARE(UsageDisplay::contextLabel({0, 200000}), QStringLiteral("Context: 100 percent left. Shows usage"));
    }

    // Agents named in the order come first, in that order, and the others follow in the order
    // their limits were sent. Inside a group the shortest window comes first. An entry may carry a
    // third part, the percent used.
    void groups_data()
    {
        QTest::addColumn<QStringList>("sent");    // agent:minutes
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("grouped"); // agent:minutes,minutes
        // codex was sent first but the order puts claude ahead of it; shell is not in the order
        // and so comes last.
        QTest::newRow("listed first") << QStringList {"codex:300", "claude:300", "shell:60"} << QStringList {"claude", "codex"}
                                      << QStringList {"claude:300", "codex:300", "shell:60"};
        QTest::newRow("no order") << QStringList {"codex:300", "claude:300", "shell:60"} << QStringList {}
                                  << QStringList {"codex:300", "claude:300", "shell:60"};
        QTest::newRow("shortest first") << QStringList {"claude:10080", "claude:300"} << QStringList {"claude"} << QStringList {"claude:300,10080"};
        // The percents 1 and 2 serve only to tell the two 300-minute windows apart. Sorting by
        // length moves 60 to the front and must leave 1 before 2, which takes a stable sort.
        QTest::newRow("equal windows keep order") << QStringList {"claude:300:1", "claude:60", "claude:300:2"} << QStringList {}
                                                  << QStringList {"claude:60,300:1,300:2"};
        // claude is in the order but has no limit, and that must not produce an empty group.
        QTest::newRow("order without limits") << QStringList {"codex:300"} << QStringList {"claude", "codex"} << QStringList {"codex:300"};
        QTest::newRow("none") << QStringList {} << QStringList {"claude"} << QStringList {};
    }
    void groups()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, order);
        QFETCH(QStringList, grouped);
        std::vector<PlanLimit> limits;
        for (const QString &s : sent) {
            const QStringList parts = s.split(QLatin1Char(':'));
            // The byte array from toLatin1 is a temporary that lives until the end of this
            // statement. That is long enough, because limit() copies the text into a QString.
            PlanLimit l = limit(parts[0].toLatin1().constData(), parts[1].toLongLong(), parts.size() > 2 ? parts[2].toDouble() : 0);
            limits.push_back(l);
        }
        std::vector<AgentKind> kinds;
        for (const QString &k : order)
            kinds.push_back({k});
        QStringList out;
        for (const auto &g : UsageDisplay::groups(limits, kinds)) {
            QStringList windows;
            // Writes a limit back in the form of the table. The percent appears only above zero,
            // so an entry without a third part, read as 0, comes back without one.
            for (const PlanLimit &l : g.limits)
                windows << (l.usedPercent > 0 ? QStringLiteral("%1:%2").arg(l.minutes).arg(l.usedPercent) : QString::number(l.minutes));
            out << g.agent.rawValue + QLatin1Char(':') + windows.join(QLatin1Char(','));
        }
        QCOMPARE(out, grouped);
    }

    void resetText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("afterSeconds");
        QTest::addColumn<std::optional<QString>>("text");
        // Now is Monday 14 December 2026 at 10:00 in the zone of the test.
        const auto row = [](const char *name, const char *locale, qint64 after, const char *text) {
            // A null text passes through opt() and means that no reset line is expected.
            QTest::newRow(name) << QString::fromLatin1(locale) << after << opt(text);
        };
        // A reset time that has passed, or that is exactly now, gives no text; one second later is
        // enough to give one.
        row("passed", "en_US", -60, nullptr);
        row("now", "en_US", 0, nullptr);
        // Seconds are dropped and not rounded, so the text may name the current minute.
        row("a second later", "en_US", 1, "Resets at 10:00 am");
        row("same day", "en_US", 5 * 3600 + 15 * 60, "Resets at 3:15 pm");
        // 10:00 plus 14 hours less a minute is 23:59, the last minute that still counts as today
        // and needs no weekday.
        row("last minute of the day", "en_US", 14 * 3600 - 60, "Resets at 11:59 pm");
        // Two days less 55 minutes after Monday 10:00 is Wednesday 9:05.
        row("Wednesday", "en_US", 2 * 86400 - 3600 + 5 * 60 - 3600 * 0, "Resets Wednesday 9:05 am");
        // Six days ahead is the furthest a weekday name can go. Seven days ahead is a Monday
        // again, the same name as today, so the next row expects a date.
        row("six days", "en_US", 6 * 86400, "Resets Sunday 10:00 am");
        row("seven days", "en_US", 7 * 86400, "Resets Dec 21, 10:00 am");
        row("24-hour same day", "en_GB", 5 * 3600 + 15 * 60, "Resets at 15:15");
        // Sunday 00:05 is less than six full days away but six calendar days on. The weekday comes
        // from the locale, while the word "Resets" stays English.
        row("24-hour six days", "de_DE", 6 * 86400 - 10 * 3600 + 5 * 60, "Resets Sonntag 00:05");
        row("24-hour seven days", "en_GB", 7 * 86400, "Resets 21 Dec, 10:00");
    }
    void resetText()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, afterSeconds);
        QFETCH(std::optional<QString>, text);
        // Lisbon is on UTC in December and the rows cross no clock change, so adding seconds moves
        // the local time by exactly that much.
        const QTimeZone zone("Europe/Lisbon");
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), zone);
        const auto got = UsageDisplay::resetText(now.addSecs(afterSeconds), now, zone, QLocale(locale));
        QCOMPARE(got, text);
        // A limit without a reset time has no reset text in any of the locales.
        QVERIFY(!UsageDisplay::resetText(std::nullopt, now, zone, QLocale(locale)));
        // Newer locale data puts a narrow no-break space (U+202F) before am and pm. The text must
        // not carry it, or it would differ from one Qt build to the next.
        if (got)
            QVERIFY(!got->contains(QChar(0x202F)));
    }

    // ---- the picker ------------------------------------------------------------------------

    void pickerExists_data()
    {
        QTest::addColumn<QString>("agent");
        // The status is stored as an int because SessionStatus is not among the types declared at
        // the top; the test casts it back.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("exists");
        QTest::newRow("claude idle") << "claude" << int(SessionStatus::idle) << true;
        QTest::newRow("claude gone") << "claude" << int(SessionStatus::gone) << false;
        // Codex is offered but has no models, and shell in the next row is not offered at all.
        // Both end without a picker.
        QTest::newRow("codex without models") << "codex" << int(SessionStatus::idle) << false;
        QTest::newRow("agent not offered") << "shell" << int(SessionStatus::idle) << false;
        // A working session still gets a picker. Being busy only blocks the choice, as the blocked
        // table shows, whereas a gone session has none.
        QTest::newRow("other agent") << "robot" << int(SessionStatus::working) << true;
    }
    void pickerExists()
    {
        QFETCH(QString, agent);
        QFETCH(int, status);
        QFETCH(bool, exists);
        QCOMPARE(ModelPicker::make(session(SessionStatus(status), std::nullopt, std::nullopt, agent.toLatin1().constData()), agents()).has_value(), exists);
        // Before a welcome the standard agents carry no models.
        QVERIFY(!ModelPicker::make(session(), AgentCapabilities::standard()));
    }

    void pickerCurrent()
    {
        auto p = ModelPicker::make(session(SessionStatus::idle, opt("A"), opt("high")), agents());
        QVERIFY(p);
        QCOMPARE(p->agentName, QStringLiteral("Claude Code"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(p->current, (ModelPicker::Selection {opt("A"), opt("high")}));
        // An effort the model does not list: no current effort, but the session's stays.
        p = ModelPicker::make(session(SessionStatus::idle, opt("A"), opt("max")), agents());
        QCOMPARE(p->current, (ModelPicker::Selection {opt("A"), std::nullopt}));
        QCOMPARE(p->sessionEffort, opt("max"));
        // A model that is not offered: nothing current.
        p = ModelPicker::make(session(SessionStatus::idle, opt("Z"), opt("high")), agents());
        QCOMPARE(p->current, ModelPicker::Selection {});
        // An unknown current model clears the selection but leaves all five choices to pick from.
        QCOMPARE(p->choices.size(), size_t(5));
        // efforts() answers with an empty list for a model without efforts, for an unknown model
        // and for no model, so callers need no separate check.
        QCOMPARE(p->efforts(opt("C")), std::vector<QString> {});
        QCOMPARE(p->efforts(opt("Z")), std::vector<QString> {});
        QCOMPARE(p->efforts(std::nullopt), std::vector<QString> {});
    }

    // Moving to another model keeps the shown effort, else the session's, else medium, else
    // the model's first.
    void preferredEffort_data()
    {
        QTest::addColumn<std::optional<QString>>("sessionEffort");
        QTest::addColumn<QString>("model");
        QTest::addColumn<std::optional<QString>>("preferring");
        QTest::addColumn<std::optional<QString>>("effort");
        // B lists medium and max. The three rows for B take one fallback after another: the shown
        // max fits; high does not, but the session's max does; neither high nor low fits, so
        // medium is used.
        QTest::newRow("keeps the shown effort") << opt("max") << "B" << opt("max") << opt("max");
        QTest::newRow("then the session's") << opt("max") << "B" << opt("high") << opt("max");
        QTest::newRow("then medium") << opt("low") << "B" << opt("high") << opt("medium");
        // D lists only max, so even medium is missing and the first entry is taken.
        QTest::newRow("then the first") << opt("low") << "D" << opt("high") << opt("max");
        // A lists low first, yet medium wins, because medium is tried before the first entry.
        QTest::newRow("no preference") << std::optional<QString>() << "A" << std::optional<QString>() << opt("medium");
        QTest::newRow("no efforts") << opt("high") << "C" << opt("high") << std::optional<QString>();
        QTest::newRow("empty efforts") << opt("high") << "E" << opt("high") << std::optional<QString>();
    }
    void preferredEffort()
    {
        QFETCH(std::optional<QString>, sessionEffort);
        QFETCH(QString, model);
        QFETCH(std::optional<QString>, preferring);
        QFETCH(std::optional<QString>, effort);
        const auto p = ModelPicker::make(session(SessionStatus::idle, opt("A"), sessionEffort), agents());
        QCOMPARE(p->selection(model, preferring), (ModelPicker::Selection {model, effort}));
    }

    void switchRequest_data()
    {
        // A request is sent only for an offered model, only when it changes something, and only
        // with an effort that the model lists. A model without efforts is the exception: it is
        // sent with none.
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<std::optional<QString>>("effort");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<std::optional<QString>>("sentEffort");
        // The session runs A with high.
        QTest::newRow("no model") << std::optional<QString>() << opt("high") << false << std::optional<QString>();
        QTest::newRow("the current") << opt("A") << opt("high") << false << std::optional<QString>();
        QTest::newRow("another effort") << opt("A") << opt("low") << true << opt("low");
        QTest::newRow("unknown model") << opt("Z") << opt("high") << false << std::optional<QString>();
        // C takes no effort, so the chosen high is dropped and the request still goes out.
        QTest::newRow("no efforts drops the effort") << opt("C") << opt("high") << true << std::optional<QString>();
        QTest::newRow("empty efforts") << opt("E") << std::optional<QString>() << true << std::optional<QString>();
        QTest::newRow("listed effort") << opt("B") << opt("max") << true << opt("max");
        // B has efforts, so a choice without one is incomplete and is held back. The picker does
        // not fill in a default here; that is the work of selection().
        QTest::newRow("missing effort") << opt("B") << std::optional<QString>() << false << std::optional<QString>();
        QTest::newRow("unlisted effort") << opt("B") << opt("low") << false << std::optional<QString>();
    }
    void switchRequest()
    {
        QFETCH(std::optional<QString>, model);
        QFETCH(std::optional<QString>, effort);
        QFETCH(bool, sends);
        QFETCH(std::optional<QString>, sentEffort);
        const auto p = ModelPicker::make(session(SessionStatus::idle, opt("A"), opt("high")), agents());
        const auto request = p->switchRequest({model, effort});
        // The presence is compared first, so the request is read only in the rows that expect one.
        // Those rows all name a model, which makes reading *model valid.
        QCOMPARE(request.has_value(), sends);
        if (request)
            QCOMPARE(*request, (ModelPicker::Switch {*model, sentEffort}));
    }

    void blocked_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<WaitingFor>>("waitingFor");
        QTest::addColumn<std::optional<QString>>("sentence");
        const auto none = std::optional<WaitingFor>();
        // The sentence says "Claude" although agents() names it "Claude Code"; the robot row gets
        // the name from the list.
        QTest::newRow("working") << "claude" << int(SessionStatus::working) << none
                                 << opt("Claude is working. Choose a model when its turn is over.");
        QTest::newRow("waiting for an answer") << "claude" << int(SessionStatus::waiting) << std::optional(WaitingFor::answer)
                                               << opt("Claude is waiting for an answer. Answer it first.");
        // Waiting blocks the picker only while an answer is due. A session that waits because its
        // turn is done or was stopped is free to change its model.
        QTest::newRow("waiting, done") << "claude" << int(SessionStatus::waiting) << std::optional(WaitingFor::done) << std::optional<QString>();
        QTest::newRow("waiting, stopped") << "claude" << int(SessionStatus::waiting) << std::optional(WaitingFor::stopped) << std::optional<QString>();
        QTest::newRow("idle") << "claude" << int(SessionStatus::idle) << none << std::optional<QString>();
        QTest::newRow("other agent by its name") << "robot" << int(SessionStatus::working) << none
                                                 << opt("Robo Agent is working. Choose a model when its turn is over.");
    }
    void blocked()
    {
        QFETCH(QString, agent);
        QFETCH(int, status);
        QFETCH(std::optional<WaitingFor>, waitingFor);
        QFETCH(std::optional<QString>, sentence);
        Session s = session(SessionStatus(status), opt("A"), opt("high"), agent.toLatin1().constData());
        s.waitingFor = waitingFor;
        const auto p = ModelPicker::make(s, agents());
        // QVERIFY leaves the test when there is no picker, so the next line never reads an empty
        // optional.
        QVERIFY(p);
        QCOMPARE(p->blocked, sentence);
    }

    void running()
    {
        const Session s = session(SessionStatus::idle, opt("A"), opt("high"));
        QVERIFY(isRunning(s, QStringLiteral("A"), opt("high")));
        // Without an effort only the model is compared, so A matches although the session runs it
        // with high.
        QVERIFY(isRunning(s, QStringLiteral("A"), std::nullopt));
        QVERIFY(!isRunning(s, QStringLiteral("A"), opt("low")));
        QVERIFY(!isRunning(s, QStringLiteral("B"), std::nullopt));
        // A session that reports no model runs none of them.
        QVERIFY(!isRunning(session(), QStringLiteral("A"), std::nullopt));
    }
};

// Starts a QCoreApplication only, so the rules can be tested without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModelsRules)
#include "test_models_rules.moc"
