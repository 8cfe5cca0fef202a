/*
 * Checks the texts and yes-or-no questions that are worked out from a session, along with
 * shortened paths and ages. The state tests build sessions with the session() helper, varying only
 * status, waitingFor, the stop reason and the number of tasks, and compare the methods' answers
 * row by row. Status comes first throughout: waitingFor matters only while a session is waiting,
 * and background tasks only while it is working. Path and age tests pass in the home directory and
 * the moments, so nearly all results are independent of the machine and its clock.
 */
#include "Protocol/Session.h"
#include "Protocol/SessionTexts.h"
#include "RecordTestHelpers.h"

#include <QDir>
#include <QtTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

// Needed for the table columns of these types. QString is known to QMetaType already, but
// std::optional<QString> is a separate type.
Q_DECLARE_METATYPE(quorvel::Session)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A negative number of tasks leaves background unset, while 0 sets an empty list; the tests need
// both cases. Dates, cwd and lastLine stay at their defaults because no check here depends on
// them.
Session session(SessionStatus status, std::optional<WaitingFor> waitingFor = std::nullopt,
                std::optional<StoppedBecause> because = std::nullopt, int tasks = -1)
{
    Session s;
    s.id = "s1";
    s.name = "n";
    s.agent = AgentKind::claude();
    s.status = status;
    s.waitingFor = waitingFor;
    s.stoppedBecause = because;
    if (tasks >= 0) {
        std::vector<BackgroundTask> list;
        // The index serves as the command, so the tasks in one list differ from each other.
        for (int i = 0; i < tasks; ++i)
            list.push_back(BackgroundTask {"shell", std::nullopt, QString::number(i), utc(2025, 6, 1, 9, 0, 0)});
        s.background = list;
    }
    return s;
}

} // namespace

class TestSessionTexts : public QObject {
    Q_OBJECT
private slots:
    void shortPaths_data()
    {
        // A path under the given home has that part replaced by "~". Otherwise /Users/ or /home/
        // plus one name is replaced in the same way, whoever the user is: "/home/bob/src/x"
        // becomes "~/src/x".
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home itself") << "/Users/u1" << "/Users/u1" << "~";
        QTest::newRow("under home") << "/Users/u1" << "/Users/u1/src/app" << "~/src/app";
        QTest::newRow("no separator check") << "/Users/u1" << "/Users/u12/x" << "~2/x";
        QTest::newRow("another user") << "/Users/u1" << "/Users/u2/src" << "~/src";
        // With no name after the slash there is no home directory to shorten, so the path stays
        // whole.
        QTest::newRow("Users alone") << "/Users/u1" << "/Users/" << "/Users/";
        QTest::newRow("tmp") << "/Users/u1" << "/tmp/work" << "/tmp/work";
        QTest::newRow("lower-case users") << "/Users/u1" << "/users/u2/src" << "/users/u2/src";
        QTest::newRow("linux home") << "/home/ada" << "/home/ada/src" << "~/src";
        QTest::newRow("other linux home") << "/home/ada" << "/home/bob/src/x" << "~/src/x";
        QTest::newRow("other home itself") << "/home/ada" << "/home/bob" << "~";
        QTest::newRow("home alone") << "/home/ada" << "/home/" << "/home/";
        // /root lies outside both common parents and is shortened only because it is the home
        // passed in.
        QTest::newRow("root home") << "/root" << "/root/app" << "~/app";
        QTest::newRow("not at start") << "/home/ada" << "/srv/home/bob" << "/srv/home/bob";
        QTest::newRow("empty path") << "/home/ada" << "" << "";
    }
    void shortPaths()
    {
        QFETCH(QString, home);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The path goes first and the home second, the reverse of the columns. Both are QString,
        // so the compiler would not notice a swap.
        QCOMPARE(shortPath(path, home), expected);
    }

    void shortPathUsesTheRealHome()
    {
        // The call without a home must fall back to the home of the user running the test, so the
        // expected value cannot be a fixed path here.
        const QString home = QDir::homePath();
        QCOMPARE(shortPath(home + "/src"), QString("~/src"));
    }

    // Ages show one unit only and are cut down: 3599 s is 59m and 86399 s is 23h. Anything below 5
    // seconds, a moment in the future included, reads "now", and days are the largest unit.
    void ages_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "now";
        QTest::newRow("4.9 s") << qint64(4900) << "now";
        QTest::newRow("5 s") << qint64(5000) << "5s";
        QTest::newRow("59 s") << qint64(59000) << "59s";
        QTest::newRow("60 s") << qint64(60000) << "1m";
        QTest::newRow("3599 s") << qint64(3599000) << "59m";
        QTest::newRow("3600 s") << qint64(3600000) << "1h";
        QTest::newRow("86399 s") << qint64(86399000) << "23h";
        QTest::newRow("86400 s") << qint64(86400000) << "1d";
        QTest::newRow("ten days") << qint64(864000000) << "10d";
        QTest::newRow("future") << qint64(-60000) << "now";
    }
    void ages()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        const QDateTime at = utc(2025, 6, 1, 9, 0, 0);
        QCOMPARE(age(at, at.addMSecs(ms)), expected);
    }

    // A waiting card shows its age anew on a 5-second schedule from the prompt's moment under
    // a minute; after that exactly when what it shows turns, and never between.
    void agesAreShownAgainWhenTheyTurn()
    {
        const QDateTime at = utc(2025, 6, 1, 9, 0, 0);
        // Rounds to whole milliseconds before adding. A plain cast could drop one, as a product
        // such as 119.999 * 1000 may land just below the whole number.
        const auto shown = [&](double s) { return age(at, at.addMSecs(qint64(std::llround(s * 1000)))); };
        // Below a minute the next showing is the next multiple of 5, always later than s: 12.5
        // gives (2 + 1) * 5 = 15, and 55 gives 60. The text checks of the second loop would not
        // hold here, because "12s" already turns at 13.
        for (double s : {-30.0, 0.0, 3.0, 4.999, 12.5, 55.0, 59.0})
            QCOMPARE(ageShownAgainAt(s), (std::floor(std::max(s, 0.0) / 5) + 1) * 5);
        // From a minute on, the result must be the exact turn of the text. For 61.5 that is 120:
        // 119.999 still reads 1m and 120 reads 2m.
        for (double s : {60.0, 61.5, 119.0, 3599.0, 3600.0, 7199.0, 86399.0, 86400.0, 200000.0}) {
            const double again = ageShownAgainAt(s);
            QVERIFY2(again > s, qPrintable(QString::number(s)));
            QVERIFY2(shown(again - 0.001) == shown(s), qPrintable(QString::number(s)));
            QVERIFY2(shown(again) != shown(s), qPrintable(QString::number(s)));
        }
    }

    // Only the first letter is raised, so "openCode" becomes "OpenCode" and "SHELL" stays as it
    // is. An empty name stays empty, with no substitute word.
    void displayNames_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("claude") << "claude" << "Claude";
        QTest::newRow("codex") << "codex" << "Codex";
        QTest::newRow("shell") << "shell" << "Shell";
        QTest::newRow("Claude capital") << "Claude" << "Claude";
        QTest::newRow("gemini") << "gemini" << "Gemini";
        QTest::newRow("SHELL") << "SHELL" << "SHELL";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("rest unchanged") << "openCode" << "OpenCode";
    }
    void displayNames()
    {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QCOMPARE(AgentKind {raw}.displayName(), name);
    }

    void questions_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<bool>("needsAnswer");
        QTest::addColumn<bool>("needsYou");
        QTest::addColumn<bool>("stoppedPartway");
        QTest::addColumn<bool>("backgroundWork");
        QTest::addColumn<int>("backgroundTasks");
        // needsYou covers two cases, an open question and a stop partway. A session that waits
        // because it is done needs nothing.
        QTest::newRow("waiting for an answer") << session(SessionStatus::waiting, WaitingFor::answer) << true << true << false << false << 0;
        QTest::newRow("waiting, done") << session(SessionStatus::waiting, WaitingFor::done) << false << false << false << false << 0;
        QTest::newRow("waiting, stopped") << session(SessionStatus::waiting, WaitingFor::stopped) << false << true << true << false << 0;
        QTest::newRow("waiting, nothing said") << session(SessionStatus::waiting) << false << false << false << false << 0;
        QTest::newRow("working, stopped flag ignored") << session(SessionStatus::working, WaitingFor::stopped) << false << false << false << false << 0;
        QTest::newRow("working, two tasks") << session(SessionStatus::working, std::nullopt, std::nullopt, 2) << false << false << false << true << 2;
        // Tasks on a session that is not working are hidden: the list comes back empty even though
        // background holds two.
        QTest::newRow("idle with tasks") << session(SessionStatus::idle, std::nullopt, std::nullopt, 2) << false << false << false << false << 0;
        QTest::newRow("waiting with tasks") << session(SessionStatus::waiting, WaitingFor::answer, std::nullopt, 1) << true << true << false << false << 0;
        QTest::newRow("working, empty list") << session(SessionStatus::working, std::nullopt, std::nullopt, 0) << false << false << false << false << 0;
    }
    void questions()
    {
        // The fetched variable hides the helper function of the same name within this slot.
        QFETCH(Session, session);
        QFETCH(bool, needsAnswer);
        QFETCH(bool, needsYou);
        QFETCH(bool, stoppedPartway);
        QFETCH(bool, backgroundWork);
        QFETCH(int, backgroundTasks);
        QCOMPARE(session.needsAnswer(), needsAnswer);
        QCOMPARE(session.needsYou(), needsYou);
        QCOMPARE(session.stoppedPartway(), stoppedPartway);
        QCOMPARE(session.hasBackgroundWork(), backgroundWork);
        // The cast is there because QCOMPARE wants both sides of one type and size() is not an
        // int.
        QCOMPARE(int(session.backgroundTasks().size()), backgroundTasks);
    }

    // statusLabel gives a text in every row. The word and the long status are absent while a
    // session waits without having stopped partway; in the other rows the long status equals the
    // label.
    void statusTexts_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<bool>("isMac");
        QTest::addColumn<std::optional<QString>>("word");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<QString>>("longStatus");
        using S = std::optional<QString>;
        // Each cell must have exactly its column's type, so optional columns take S(...) or this
        // empty value, never a bare literal.
        const S none;
        const QString macSlept = QString::fromUtf8("Stopped partway · Mac slept");
        const QString computerSlept = QString::fromUtf8("Stopped partway · Computer slept");
        QTest::newRow("waiting for an answer") << session(SessionStatus::waiting, WaitingFor::answer) << true << none << "Waiting for you" << none;
        QTest::newRow("waiting, done") << session(SessionStatus::waiting, WaitingFor::done) << true << none << "Waiting for you" << none;
        QTest::newRow("waiting, nothing said") << session(SessionStatus::waiting) << true << none << "Waiting for you" << none;
        QTest::newRow("stopped by sleep") << session(SessionStatus::waiting, WaitingFor::stopped, StoppedBecause::sleep) << true
                                          << S("Stopped") << macSlept << S(macSlept);
        // Only the reason sleep adds a second half to the label, and isMac picks its wording. An
        // error reads the same as no reason at all.
        QTest::newRow("stopped by sleep, not a Mac") << session(SessionStatus::waiting, WaitingFor::stopped, StoppedBecause::sleep) << false
                                                     << S("Stopped") << computerSlept << S(computerSlept);
        QTest::newRow("stopped by error") << session(SessionStatus::waiting, WaitingFor::stopped, StoppedBecause::error) << true
                                          << S("Stopped") << "Stopped partway" << S("Stopped partway");
        QTest::newRow("stopped, no reason") << session(SessionStatus::waiting, WaitingFor::stopped) << true
                                            << S("Stopped") << "Stopped partway" << S("Stopped partway");
        // Running tasks take the place of "Working" in all three texts, with the count in the
        // label and the long status.
        QTest::newRow("working, two tasks") << session(SessionStatus::working, std::nullopt, std::nullopt, 2) << true << S("Background")
                                            << QString::fromUtf8("In the background · 2 tasks") << S(QString::fromUtf8("In the background · 2 tasks"));
        QTest::newRow("working, one task") << session(SessionStatus::working, std::nullopt, std::nullopt, 1) << true << S("Background")
                                           << QString::fromUtf8("In the background · 1 task") << S(QString::fromUtf8("In the background · 1 task"));
        QTest::newRow("working") << session(SessionStatus::working) << true << S("Working") << "Working" << S("Working");
        QTest::newRow("idle") << session(SessionStatus::idle) << true << S("Idle") << "Idle" << S("Idle");
        QTest::newRow("idle with tasks") << session(SessionStatus::idle, std::nullopt, std::nullopt, 3) << true << S("Idle") << "Idle" << S("Idle");
        QTest::newRow("gone") << session(SessionStatus::gone) << false << S("Gone") << "Gone" << S("Gone");
    }
    void statusTexts()
    {
        QFETCH(Session, session);
        QFETCH(bool, isMac);
        QFETCH(std::optional<QString>, word);
        QFETCH(QString, label);
        QFETCH(std::optional<QString>, longStatus);
        QCOMPARE(session.statusWord(), word);
        QCOMPARE(session.statusLabel(isMac), label);
        QCOMPARE(session.longStatus(isMac), longStatus);
    }
};

// Expands to a main function, so these tests must be linked as a program of their own, apart from
// any other source that defines one.
QTEST_GUILESS_MAIN(TestSessionTexts)
#include "test_session_texts.moc"
