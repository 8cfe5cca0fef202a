/*
 * Covers the model behind the rename alert of a sidebar group, and stepping from one session id to
 * the next. Typed text goes through cleanedName(), which yields a name or nothing; confirm()
 * passes that result, with the group given to begin(), to a callback, where the test encodes it as
 * a client frame and compares the bytes. A group has to be set with begin() first, or confirm()
 * has nothing to report. Stepping works on a plain list of ids and shares no state with the alert.
 */
#include "Features/Sidebar/Model/GroupRename.h"
#include "Features/Sidebar/Model/SessionStepping.h"
#include "Protocol/ClientFrame.h"
#include "SidebarFixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The deepest folder shared by both members is /srv/code/app, so the folder name is "app", while
// the group name "Web" comes from the second member. As the two differ, a test can tell which one
// the alert uses.
SessionGroup appGroup()
{
    return SessionGroup::groups(list({S("a").group("g1").cwd("/srv/code/app").order(0),
                                      S("b").group("g1").cwd("/srv/code/app/web").order(1).groupName("Web")}))
        .front();
}

} // namespace

class TestGroupRenameStepping : public QObject {
    Q_OBJECT

private slots:
    void cleanedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected"); // "<none>" for no name

        // The y marks the 60th place: a cut one character early loses it, a cut one late lets a z
        // through.
        const QString sixty = QString(59, 'x') + 'y';
        QTest::newRow("empty") << "" << "app" << "<none>";
        QTest::newRow("only spaces and line breaks") << " \n\t \r\n" << "app" << "<none>";
        QTest::newRow("trimmed") << "  Web site \n" << "app" << "Web site";
        QTest::newRow("the folder name") << "app" << "app" << "<none>";
        QTest::newRow("the folder name with a trailing space") << "app " << "app" << "<none>";
        QTest::newRow("folder name in other case is a name") << "App" << "app" << "App";
        QTest::newRow("70 characters cut to 60") << sixty + QString(10, 'z') << "app" << sixty;
        QTest::newRow("exactly 60") << sixty << "app" << sixty;
        // The cut leaves 59 x and a space, so trimming has to follow the cut, or the name would
        // end in that space.
        QTest::newRow("a space as the 60th character")
            << QString(59, 'x') + QStringLiteral(" tail of it") << "app" << QString(59, 'x');
        // Characters as the person sees them: an accent on its letter and a flag count once.
        QTest::newRow("combined characters count once")
            << QString(59, 'x') + QStringLiteral("e\u0301") + QStringLiteral("zzz") << "app"
            << QString(59, 'x') + QStringLiteral("e\u0301");
        // 58 x and two flags make 60 characters, so the "!" is dropped. In UTF-16 a flag takes
        // four code units, and a cut at 60 units would fall inside the first flag.
        QTest::newRow("flags count once")
            << QString(58, 'x') + QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA") + QStringLiteral("!") << "app"
            << QString(58, 'x') + QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA");
        QTest::newRow("cut, then trimmed, then the folder") << QStringLiteral("   app   ") << "app" << "<none>";
    }
    void cleanedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        const auto name = GroupRenameAlert::cleanedName(typed, folder);
        // The marker keeps an empty optional apart from a name that is present but empty.
        QCOMPARE(name ? *name : QStringLiteral("<none>"), expected);
    }

    void renameSendsTheFrame_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("a name") << " Front end " << jq("{'group':'g1','name':'Front end','type':'group.rename'}");
        // Clearing sends an explicit null, not an empty string or a missing key.
        QTest::newRow("cleared") << "   " << jq("{'group':'g1','name':null,'type':'group.rename'}");
        QTest::newRow("the folder's name") << "app" << jq("{'group':'g1','name':null,'type':'group.rename'}");
    }
    void renameSendsTheFrame()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, frame);

        QList<QByteArray> sent;
        GroupRenameAlert alert([&](const SessionGroup &g, const std::optional<QString> &name) {
            sent << ClientFrame(ClientFrame::GroupRename {g.id, name}).encode();
        });
        QSignalSpy shown(&alert, &GroupRenameAlert::groupChanged);

        alert.begin(appGroup());
        QVERIFY(alert.isShown());
        QCOMPARE(alert.name(), QStringLiteral("Web")); // the shown name to start from
        QCOMPARE(alert.message(), QStringLiteral("Clear it to go back to the folder's name, app."));

        alert.setName(typed);
        alert.confirm();
        QCOMPARE(sent, QList<QByteArray> {frame});
        QVERIFY(!alert.isShown());
        QCOMPARE(alert.name(), typed); // the field keeps its text
        // One signal for showing and one for hiding; setName() must not add a third.
        QCOMPARE(shown.count(), 2);
    }

    void cancelAndDismiss()
    {
        int calls = 0;
        GroupRenameAlert alert([&](const SessionGroup &, const std::optional<QString> &) { ++calls; });
        alert.begin(appGroup());
        alert.setName(QStringLiteral("Other"));
        alert.cancel();
        QVERIFY(!alert.isShown());
        QCOMPARE(alert.name(), QStringLiteral("Other"));
        QVERIFY(alert.message().isEmpty());

        alert.begin(appGroup());
        alert.dismiss();
        QVERIFY(!alert.isShown());

        // Nothing held: "Rename" has nothing to rename.
        alert.confirm();
        // Counts over the whole test: neither cancel(), dismiss() nor a confirm() without a group
        // may reach the callback.
        QCOMPARE(calls, 0);
    }

    void texts()
    {
        QCOMPARE(GroupRenameAlert::title(), QStringLiteral("Rename Group"));
        QCOMPARE(GroupRenameAlert::fieldTitle(), QStringLiteral("Name"));
        QCOMPARE(GroupRenameAlert::cancelTitle(), QStringLiteral("Cancel"));
        QCOMPARE(GroupRenameAlert::renameTitle(), QStringLiteral("Rename"));
        const auto alone = SessionGroup::groups(list({S("s").cwd("/srv/code/app")})).front();
        QCOMPARE(GroupRenameAlert::message(alone), QStringLiteral("Clear it to go back to the folder's name, app."));
    }

    // A known id moves by the step modulo the list length. Without a known current id, a forward
    // step lands on the first id and a backward one on the last. Steps are written as qint64
    // because QTest takes the type from the argument and rejects an int in this column.
    void stepping_data()
    {
        QTest::addColumn<QString>("current"); // "-" for none
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected"); // "-" for none

        const QStringList abc {"a", "b", "c"};
        QTest::newRow("empty list") << "a" << qint64(1) << QStringList {} << "-";
        QTest::newRow("empty list, no current") << "-" << qint64(-1) << QStringList {} << "-";
        QTest::newRow("last wraps to first") << "c" << qint64(1) << abc << "a";
        QTest::newRow("first wraps back to last") << "a" << qint64(-1) << abc << "c";
        QTest::newRow("next") << "a" << qint64(1) << abc << "b";
        QTest::newRow("previous") << "c" << qint64(-1) << abc << "b";
        QTest::newRow("no current, forward") << "-" << qint64(1) << abc << "a";
        QTest::newRow("no current, back") << "-" << qint64(-1) << abc << "c";
        QTest::newRow("no current, zero") << "-" << qint64(0) << abc << "a";
        QTest::newRow("unknown current, forward") << "x" << qint64(1) << abc << "a";
        QTest::newRow("unknown current, back") << "x" << qint64(-1) << abc << "c";
        QTest::newRow("zero stays") << "b" << qint64(0) << abc << "b";
        QTest::newRow("one id, forward") << "a" << qint64(1) << QStringList {"a"} << "a";
        QTest::newRow("one id, back") << "a" << qint64(-3) << QStringList {"a"} << "a";
        QTest::newRow("plus four on three") << "a" << qint64(4) << abc << "b";
        // -7 modulo 3 has to come out as 2, which is c; the C++ % operator gives -1 and needs
        // shifting into range.
        QTest::newRow("minus seven on three") << "a" << qint64(-7) << abc << "c";
        QTest::newRow("first occurrence counts") << "a" << qint64(1) << QStringList {"a", "b", "a", "c"} << "b";
        QTest::newRow("huge step") << "a" << std::numeric_limits<qint64>::max() << abc << "b";
        // -2^63 is congruent to 1 modulo 3, so c at index 2 moves to 3, which wraps to a. The
        // minimum has no positive counterpart in qint64, so the step can't simply be negated.
        QTest::newRow("huge negative step") << "c" << std::numeric_limits<qint64>::min() << abc << "a";
    }
    void stepping()
    {
        QFETCH(QString, current);
        QFETCH(qint64, step);
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        const auto got = steppedId(current == QLatin1String("-") ? std::nullopt : std::optional(current), step, vlist(ids));
        QCOMPARE(orDash(got), expected);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestGroupRenameStepping)
#include "test_group_rename_stepping.moc"
