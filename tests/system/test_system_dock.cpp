// The dock's picture of the sessions: kinds, totals, the ring's arcs and group labels as
// tables, and the launcher's count as dbus-monitor on a private session bus reads it.

#include "Features/System/Model/DockCounts.h"
#include "Features/System/Model/LauncherBadge.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

namespace {

// The id doubles as the name. A negative `tasks` leaves `background` unset, while 0 sets an empty
// list; the "background work" row needs both forms.
Session session(const QString &id, SessionStatus status, std::optional<WaitingFor> wait = std::nullopt, int tasks = -1)
{
    Session s;
    s.id = id;
    s.name = id;
    s.status = status;
    s.waitingFor = wait;
    if (tasks >= 0)
        s.background = std::vector<BackgroundTask>(size_t(tasks));
    return s;
}

// `asking` holds ids of sessions in the same computer, so {"a"} marks the session made with id
// "a".
DockComputer computer(std::vector<Session> sessions, bool connected = true, QSet<QString> asking = {})
{
    return DockComputer {QStringLiteral("c"), QStringLiteral("Computer"), std::move(sessions), std::move(asking), connected, {}};
}

} // namespace

class TestSystemDock : public QObject {
    Q_OBJECT

public:
    // Owned by main(), which sets it before the tests run; launcherCount() reads its address.
    test::PrivateBus *bus = nullptr;

private slots:
    void totals_data()
    {
        QTest::addColumn<std::vector<DockComputer>>("computers");
        QTest::addColumn<QList<int>>("counts"); // needsYou, finished, working, background, idle
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("no computers") << std::vector<DockComputer> {} << QList<int> {0, 0, 0, 0, 0} << false;
        // Both sessions ask, so both count under needsYou, and neither is counted again under
        // working or idle.
        QTest::newRow("asking wins over working and idle")
            << std::vector<DockComputer> {computer({session("a", SessionStatus::working), session("b", SessionStatus::idle)}, true, {"a", "b"})}
            << QList<int> {2, 0, 0, 0, 0} << false;
        QTest::newRow("gone never counts, even asking")
            << std::vector<DockComputer> {computer({session("a", SessionStatus::gone)}, true, {"a"})} << QList<int> {0, 0, 0, 0, 0} << false;
        // An answer wait and a wait without a reason (a, d) count as needsYou; stopped and done
        // (b, c) count as finished.
        QTest::newRow("waits")
            << std::vector<DockComputer> {computer({session("a", SessionStatus::waiting, WaitingFor::answer),
                                                    session("b", SessionStatus::waiting, WaitingFor::stopped),
                                                    session("c", SessionStatus::waiting, WaitingFor::done),
                                                    session("d", SessionStatus::waiting)})}
            << QList<int> {2, 2, 0, 0, 0} << false;
        // Only b, with one task, counts as background. An empty list (a) and no list at all (c)
        // both leave the session under working.
        QTest::newRow("background work")
            << std::vector<DockComputer> {computer({session("a", SessionStatus::working, {}, 0), session("b", SessionStatus::working, {}, 1),
                                                    session("c", SessionStatus::working), session("d", SessionStatus::idle)})}
            << QList<int> {0, 0, 2, 1, 1} << false;
        QTest::newRow("a disconnected computer adds nothing")
            << std::vector<DockComputer> {computer({session("a", SessionStatus::working)}),
                                          computer({session("b", SessionStatus::waiting, WaitingFor::answer)}, false)}
            << QList<int> {0, 0, 1, 0, 0} << false;
        // Unreachable takes at least one computer and none connected: the empty list in the first
        // row gives false, and so does the row above, where one computer still answers.
        QTest::newRow("only disconnected computers")
            << std::vector<DockComputer> {computer({session("b", SessionStatus::waiting, WaitingFor::answer)}, false)}
            << QList<int> {0, 0, 0, 0, 0} << true;
    }

    void totals()
    {
        QFETCH(std::vector<DockComputer>, computers);
        QFETCH(QList<int>, counts);
        QFETCH(bool, unreachable);
        const DockCounts totals(computers);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int> {totals.needsYou, totals.finished, totals.working, totals.background, totals.idle}), counts);
        QCOMPARE(totals.unreachable, unreachable);
    }

    void segments_data()
    {
        QTest::addColumn<QList<int>>("counts");
        // Starts and lengths are fractions of the whole ring, laid end to end in one flat list.
        QTest::addColumn<QList<double>>("arcs"); // kind, start, length for each
        using K = DockCounts::Kind;
        QTest::newRow("nothing") << QList<int> {0, 0, 0, 0} << QList<double> {};
        // A single kind has no neighbour to be set apart from, so its arc runs from 0 for the full
        // length 1, without the gap taken from arcs in the rows below.
        QTest::newRow("one kind closes the ring") << QList<int> {0, 0, 5, 0} << QList<double> {double(K::working), 0, 1};
        // The shares are 0.1 and 0.9. Each arc gives up 0.011 at both ends: 0.1 - 0.022 = 0.078,
        // and the second starts at 0.1 + 0.011 = 0.111.
        QTest::newRow("1, 0, 9, 0") << QList<int> {1, 0, 9, 0}
                                    << QList<double> {double(K::needsYou), 0.011, 0.078, double(K::working), 0.111, 0.878};
        // 1 of 31 is about 0.032, which is raised to 0.08, so its arc is 0.08 - 0.022 = 0.058.
        // Working gets the remaining 0.92, less the gap: 0.898.
        QTest::newRow("1, 0, 30, 0") << QList<int> {1, 0, 30, 0}
                                     << QList<double> {double(K::needsYou), 0.011, 0.058, double(K::working), 0.091, 0.898};
        // Three kinds fall below 0.08 and are raised to it, leaving working 1 - 0.24 = 0.76, drawn
        // as 0.738. Background then starts at 0.16 + 0.76 + 0.011 = 0.931.
        QTest::newRow("2, 1, 40, 3") << QList<int> {2, 1, 40, 3}
                                     << QList<double> {double(K::needsYou), 0.011, 0.058, double(K::finished), 0.091, 0.058,
                                                       double(K::working), 0.171, 0.738, double(K::background), 0.931, 0.058};
    }

    void segments()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, arcs);
        // The arguments go in the order needsYou, finished, working, background; idle sessions
        // have no place in the ring.
        const auto got = DockRing::segments(counts[0], counts[1], counts[2], counts[3]);
        // A mismatch returns from the test here, which keeps the indexes into `arcs` below within
        // range.
        QCOMPARE(qsizetype(got.size() * 3), arcs.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(double(got[i].kind), arcs[i * 3]);
            // The fractions are computed, so they may differ from the decimals in the table by
            // rounding; an absolute tolerance also works for a start of 0.
            QVERIFY2(qAbs(got[i].start - arcs[i * 3 + 1]) < 1e-9, qPrintable(QString::number(got[i].start)));
            QVERIFY2(qAbs(got[i].length - arcs[i * 3 + 2]) < 1e-9, qPrintable(QString::number(got[i].length)));
        }
    }

    void groupName_data()
    {
        QTest::addColumn<QString>("entry"); // empty: none
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("label");
        QTest::newRow("no entry") << "" << false << "";
        // An entry that only repeats the session's title or its name gives no label. The name is
        // checked even when a title is set, as the next row shows.
        QTest::newRow("equal to the title") << "Fix login" << true << "";
        QTest::newRow("equal to the name, titled") << "a" << true << "";
        QTest::newRow("equal to the name") << "a" << false << "";
        QTest::newRow("another name") << "Backend" << true << "Backend";
    }

    void groupName()
    {
        QFETCH(QString, entry);
        QFETCH(bool, titled);
        QFETCH(QString, label);
        // The id "a" is also the name, which is what the rows with entry "a" compare against, and
        // it is the key under which the entry is stored below.
        Session s = session(QStringLiteral("a"), SessionStatus::idle);
        if (titled)
            s.title = QStringLiteral("Fix login");
        DockComputer c = computer({s});
        if (!entry.isEmpty())
            c.groups.insert(QStringLiteral("a"), entry);
        // No label and an empty label both compare equal to "" here.
        QCOMPARE(c.groupName(s).value_or(QString()), label);
    }

    // Follows the badge from outside: dbus-monitor prints the signals on the private bus, and the
    // test counts and searches that text.
    void launcherCount()
    {
        QProcess monitor;
        monitor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--address"), bus->address(), QStringLiteral("interface='com.canonical.Unity.LauncherEntry'")});
        QVERIFY(monitor.waitForStarted(10000));
        // The bus doesn't keep signals for late listeners, so the monitor must have shown output
        // before the badge sends anything.
        QVERIFY(monitor.waitForReadyRead(10000));
        QString seen;
        // Each call adds the new output to `seen` and counts over all of it, so the result is a
        // running total and a message arriving in pieces is still found.
        auto updates = [&] {
            seen += QString::fromUtf8(monitor.readAllStandardOutput());
            return seen.count(QStringLiteral("member=Update"));
        };
        LauncherBadge badge;
        DockCounts counts;
        badge.update(counts); // the plain icon is already shown
        counts.needsYou = 3;
        badge.update(counts);
        QTRY_COMPARE_WITH_TIMEOUT(updates(), 1, 20000);
        QVERIFY(seen.contains(QStringLiteral("string \"application://quorvel-desktop.desktop\"")));
        QVERIFY(seen.contains(QStringLiteral("int64 3")));
        // The line break and spaces follow dbus-monitor's own layout, tying the value to its key.
        QVERIFY(seen.contains(QStringLiteral("string \"urgent\"\n         variant             boolean true")));
        counts.working = 4; // the count shown is the same: nothing is sent
        badge.update(counts);
        // Going back to zero must send a second signal that hides the count and clears the urgent
        // mark.
        counts = DockCounts {};
        badge.update(counts);
        QTRY_COMPARE_WITH_TIMEOUT(updates(), 2, 20000);
        // `seen` still holds the first signal, with urgent true, so only the text from the last
        // one on is searched.
        const QString last = seen.mid(seen.lastIndexOf(QStringLiteral("member=Update")));
        QVERIFY(last.contains(QStringLiteral("int64 0")));
        QVERIFY(last.contains(QStringLiteral("string \"count-visible\"\n         variant             boolean false")));
        QVERIFY(last.contains(QStringLiteral("string \"urgent\"\n         variant             boolean false")));
        // The wait above ends as soon as the total reaches 2; this pause gives a surplus signal
        // time to arrive and fail the comparison.
        QTest::qWait(200);
        QCOMPARE(updates(), 2);
        ::kill(pid_t(monitor.processId()), SIGKILL);
        // Collects the killed process, so `monitor` isn't destroyed while its child still runs.
        monitor.waitForFinished(5000);
    }
};

// Locals are destroyed in reverse order: the application goes before the bus, and the bus before
// the directory given to it. Without a bus the program exits with 1 and runs no test.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    test::PrivateBus bus;
    if (!bus.start(dir.filePath(QStringLiteral("bus"))))
        return 1;
    QCoreApplication app(argc, argv);
    TestSystemDock test;
    test.bus = &bus;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_dock.moc"
