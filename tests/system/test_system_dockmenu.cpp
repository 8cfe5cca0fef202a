// The tray menu's model: its edge cases as tables, each entry written as one line.

#include "Features/System/Model/DockMenuModel.h"

#include <QCoreApplication>
#include <QTest>

using namespace quorvel;

namespace {

// Builds lists of computers with sessions in various states, hands them to the menu model and
// compares the entries that come back. Each entry is flattened into one line of text, so a whole
// menu is compared as a string list and the order of entries counts as much as their words. The
// session and computer helpers fill in the input, and the data tables hold one menu per row. The
// row detail and the summary text are also checked directly, without going through a menu.
Session session(const QString &id, SessionStatus status, std::optional<WaitingFor> wait = std::nullopt)
{
    Session s;
    s.id = id;
    s.name = id;
    s.status = status;
    s.waitingFor = wait;
    // The padding and the newline are there to be trimmed: the expected text for d is "d  last of
    // d", with the same two-space separator as in "n  Stopped partway".
    s.lastLine = QStringLiteral("  last of ") + id + QStringLiteral("\n");
    return s;
}

// The fields are filled by position, so a change in the order of DockComputer's members has to be
// followed here.
DockComputer computer(const QString &name, std::vector<Session> sessions, bool connected = true)
{
    return DockComputer {name, name, std::move(sessions), {}, connected, {}};
}

// "heading Done", "session b  last of b", "more 2 idle [c, d]", ...
QStringList lines(const std::vector<DockMenuModel::Entry> &entries)
{
    using K = DockMenuModel::Entry::Kind;
    QStringList out;
    for (const auto &e : entries) {
        switch (e.kind) {
        case K::computer:
            out << QStringLiteral("computer ") + e.title;
            break;
        case K::heading:
            out << QStringLiteral("heading ") + e.title;
            break;
        case K::note:
            out << QStringLiteral("note ") + e.title;
            break;
        case K::session:
            // The row is dereferenced for session entries only; folded sessions are read from rows
            // instead.
            out << QStringLiteral("session ") + e.row->text();
            break;
        case K::more: {
            QStringList ids;
            for (const auto &r : e.rows)
                ids << r.sessionId;
            // Listing the ids pins which sessions were folded and in what order, which the title's
            // counts alone would not show.
            out << QStringLiteral("more %1 [%2]").arg(e.title, ids.join(QStringLiteral(", ")));
            break;
        }
        }
    }
    return out;
}

} // namespace

class TestSystemDockMenu : public QObject {
    Q_OBJECT

private slots:
    void items_data()
    {
        QTest::addColumn<std::vector<DockComputer>>("computers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << std::vector<DockComputer> {} << QStringList {"note No sessions running"};
        QTest::newRow("only gone sessions") << std::vector<DockComputer> {computer("a", {session("x", SessionStatus::gone)})}
                                            << QStringList {"note No sessions running"};
        // The session x is idle, yet only the note is expected: sessions of an unreachable
        // computer are not listed.
        QTest::newRow("unreachable, one computer") << std::vector<DockComputer> {computer("a", {session("x", SessionStatus::idle)}, false)}
                                                   << QStringList {"note Can\u2019t be reached"};
        // With no session waiting, working ones get no heading or row of their own; w is counted
        // in the summary with i and j.
        QTest::newRow("working and idle fold into one") << std::vector<DockComputer> {computer(
            "a", {session("w", SessionStatus::working), session("i", SessionStatus::idle), session("j", SessionStatus::idle)})}
                                                        << QStringList {"more 1 working \u00b7 2 idle [w, i, j]"};
        // The input order i, d, n, w differs from the expected one on purpose. A waiting session
        // without a reason comes under Done, while a stopped one needs an answer and shows that
        // reason instead of its last line.
        QTest::newRow("sections and idle")
            << std::vector<DockComputer> {computer("a", {session("i", SessionStatus::idle), session("d", SessionStatus::waiting),
                                                         session("n", SessionStatus::waiting, WaitingFor::stopped),
                                                         session("w", SessionStatus::working)})}
            << QStringList {"heading Needs an answer", "session n  Stopped partway", "heading Done", "session d  last of d",
                            "heading Working", "session w  last of w", "more 1 idle [i]"};
        QTest::newRow("two computers are named")
            << std::vector<DockComputer> {computer("studio", {session("d", SessionStatus::waiting)}),
                                          computer("attic", {}, false)}
            << QStringList {"computer studio", "heading Done", "session d  last of d", "computer attic", "note Can\u2019t be reached"};
        std::vector<Session> seven;
        for (int i = 1; i <= 7; ++i)
            seven.push_back(session(QStringLiteral("w%1").arg(i), SessionStatus::working));
        // Added last but expected first, as Done comes before Working. It does not use up a
        // working row: w1 to w5 still show, and 7 - 5 = 2 go under more.
        seven.push_back(session(QStringLiteral("d"), SessionStatus::waiting));
        QTest::newRow("a sixth row goes under more")
            << std::vector<DockComputer> {computer("a", seven)}
            << QStringList {"heading Done", "session d  last of d", "heading Working", "session w1  last of w1",
                            "session w2  last of w2", "session w3  last of w3", "session w4  last of w4",
                            "session w5  last of w5", "more 2 more working [w6, w7]"};
    }

    void items()
    {
        QFETCH(std::vector<DockComputer>, computers);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(DockMenuModel::items(computers)), expected);
    }

    void rowDetail_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("detail");
        QTest::newRow("group and status") << "Backend" << "Ran the tests" << false << "Backend \u00b7 Ran the tests";
        QTest::newRow("background wins") << "" << "Ran the tests" << true << "In the background";
        QTest::newRow("44 characters stay") << "" << QString(44, u'x') << false << QString(44, u'x');
        // The input is 42 x, two spaces and yz: 45 characters once the two spaces count as one.
        // The first 43 would end in a space, which the expected text lacks, so it is 42 x and the
        // ellipsis.
        QTest::newRow("45 are cut to 43 and an ellipsis") << "" << QString(42, u'x') + "  yz" << false
                                                          << QString(42, u'x') + QStringLiteral("\u2026");
    }

    void rowDetail()
    {
        QFETCH(QString, group);
        QFETCH(QString, summary);
        QFETCH(bool, background);
        QFETCH(QString, detail);
        Session s = session(QStringLiteral("s"), SessionStatus::working);
        s.summary = summary;
        // The table's column cannot hold an absent group, so an empty string stands for one and
        // becomes nullopt here.
        const auto r = DockMenuModel::row(s, background ? DockCounts::Kind::background : DockCounts::Kind::working,
                                          group.isEmpty() ? std::nullopt : std::optional(group));
        QCOMPARE(r.detail, detail);
    }

    void summaryTexts()
    {
        QCOMPARE(DockMenuModel::summary(3, 2), QStringLiteral("3 working \u00b7 2 idle"));
        // A count of zero drops its words and the dot between them.
        QCOMPARE(DockMenuModel::summary(3, 0), QStringLiteral("3 working"));
        QCOMPARE(DockMenuModel::summary(0, 1), QStringLiteral("1 idle"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSystemDockMenu test;
    // The exit code is the number of failed tests, so zero means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_dockmenu.moc"
