// Desktop notices: their words as tables, and the real path through dunst, the notification
// server, on a private session bus under a private X server; dbus-monitor on that bus reads
// what was sent.

#include "Features/System/Model/DesktopNotifications.h"
#include "Features/System/Model/MacNotifier.h"
#include "tests/support/NotifyMonitor.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/Xvfb.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;
using quorvel::test::NotifyCall;
using quorvel::test::NotificationServer;
using quorvel::test::parseMonitor;

namespace {

// Table rows feed hand-built sessions to MacNotifier's static functions, checking wording and
// which changes notify without any server. One long scenario then drives a live notifier: each
// session list is compared with the one before, and the messages that reach the bus are counted
// and read back. That count only grows through the scenario, so its steps depend on their order
// and on the exact number of messages sent earlier. The entry point starts the display and the bus
// first and hands them to the test object, whose setup starts the notification server on both.
Session waiting(const QString &id, std::optional<WaitingFor> wait, const QString &lastLine = QStringLiteral("last line"))
{
    Session s;
    s.id = id;
    s.name = id + QStringLiteral("-name");
    s.agent = AgentKind::claude();
    s.status = SessionStatus::waiting;
    s.waitingFor = wait;
    s.lastLine = lastLine;
    return s;
}

} // namespace

class TestSystemNotices : public QObject {
    Q_OBJECT

public:
    // Both are borrowed: they live on main's stack, outlive the test object, and must be set
    // before qExec, since initTestCase stops the run when either is null.
    test::Xvfb *xvfb = nullptr;
    test::PrivateBus *bus = nullptr;

private:
    NotificationServer m_notify;

    // Asks the monitor anew each time, so the QTRY macros see messages that arrive while they
    // wait. An index such as calls()[2] is a position in everything sent since the server was
    // started.
    QList<NotifyCall> calls() { return m_notify.calls(); }
    QString dunstctl(const QStringList &arguments) const { return m_notify.dunstctl(arguments); }

private slots:
    void initTestCase()
    {
        QVERIFY(xvfb && bus);
        QVERIFY(m_notify.start(xvfb->display(), bus->address()));
    }

    void cleanupTestCase()
    {
        m_notify.stop();
    }

    void monitorOutputIsRead()
    {
        // Two messages as dbus-monitor prints them. The body spans two lines and has quotes inside
        // it, so a parser can neither take one line per string nor stop at the first quote. The
        // icon is an empty string that still takes its place between the replaced id and the
        // summary, and the desktop entry sits in a nested dict entry.
        const QString printed = QStringLiteral(
            "signal time=1.2 sender=org.freedesktop.DBus -> destination=:1.2 serial=2 path=/org/freedesktop/DBus; "
            "interface=org.freedesktop.DBus; member=NameAcquired\n   string \":1.2\"\n"
            "method call time=1.3 sender=:1.0 -> destination=org.freedesktop.Notifications serial=12 "
            "path=/org/freedesktop/Notifications; interface=org.freedesktop.Notifications; member=Notify\n"
            "   string \"Quorvel\"\n   uint32 7\n   string \"\"\n   string \"m-name is done\"\n"
            "   string \"studio\nsecond \"line\"\"\n   array [\n      string \"default\"\n      string \"Open\"\n   ]\n"
            "   array [\n      dict entry(\n         string \"desktop-entry\"\n         variant             string "
            "\"quorvel-desktop\"\n      )\n   ]\n   int32 -1\n");
        const QList<NotifyCall> read = parseMonitor(printed);
        // The NameAcquired signal before the call must not count as a notice.
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].replaces, 7u);
        QCOMPARE(read[0].summary, QStringLiteral("m-name is done"));
        QCOMPARE(read[0].body, QStringLiteral("studio\nsecond \"line\""));
        QCOMPARE(read[0].actions, (QStringList {"default", "Open"}));
        QCOMPARE(read[0].desktopEntry, QStringLiteral("quorvel-desktop"));
    }

    void words_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // Has a name and a last line as well, so this row shows that the title wins over the name
        // and the summary over the last line.
        Session titled = waiting(QStringLiteral("a"), WaitingFor::answer);
        titled.title = QStringLiteral("Fix login");
        titled.summary = QStringLiteral("Which branch?");
        QTest::newRow("title and summary") << titled << "Fix login needs an answer" << "Which branch?";
        QTest::newRow("name and last line, done") << waiting(QStringLiteral("b"), WaitingFor::done) << "b-name is done" << "last line";
        // A waiting session that gives no reason gets the same words as one that is done.
        QTest::newRow("no wait reads done") << waiting(QStringLiteral("c"), std::nullopt) << "c-name is done" << "last line";
        // Still carries "last line", yet the expected body is the stopped explanation: for this
        // wait the last line is not used. The rows below copy this session and change one field at
        // a time.
        Session quiet = waiting(QStringLiteral("d"), WaitingFor::stopped);
        QTest::newRow("stopped, no reason") << quiet << "d-name stopped partway"
                                            << "Stopped partway: nothing has happened for a while.";
        Session slept = quiet;
        slept.stoppedBecause = StoppedBecause::sleep;
        QTest::newRow("stopped by sleep") << slept << "d-name stopped partway"
                                          << "Stopped partway: your computer went to sleep during the reply.";
        Session claudeError = quiet;
        claudeError.stoppedBecause = StoppedBecause::error;
        QTest::newRow("Claude's error") << claudeError << "d-name stopped partway" << "Stopped partway: Claude Code hit an error.";
        // Differs from the row above only in its agent, so the agent's name in the body must come
        // from the session and not from fixed text.
        Session codexError = claudeError;
        codexError.agent = AgentKind::codex();
        QTest::newRow("Codex's error names Codex") << codexError << "d-name stopped partway"
                                                   << "Stopped partway: Codex hit an error.";
    }

    void words()
    {
        QFETCH(Session, session);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // Compares title and body together, straight from the static function; no notifier object
        // or bus takes part.
        QCOMPARE(MacNotifier::sessionNotice(session), (MacNotifier::Words {title, body}));
    }

    void whichChangesNotify_data()
    {
        QTest::addColumn<std::vector<Session>>("previous");
        QTest::addColumn<std::vector<Session>>("current");
        QTest::addColumn<QStringList>("notified");
        // Shares id "a" with the waiting sessions below, because a change is found by matching ids
        // between the two lists. The helper makes every session waiting, so the status is set back
        // to working here.
        Session working = waiting(QStringLiteral("a"), std::nullopt);
        working.status = SessionStatus::working;
        working.waitingFor.reset();
        // With nothing to compare against, each session already waiting is notified, while the
        // working one adds nothing.
        QTest::newRow("first list") << std::vector<Session> {}
                                    << std::vector<Session> {waiting("a", WaitingFor::done), working, waiting("b", WaitingFor::answer)}
                                    << QStringList {"session-a", "session-b"};
        QTest::newRow("turns to waiting") << std::vector<Session> {working} << std::vector<Session> {waiting("a", WaitingFor::answer)}
                                          << QStringList {"session-a"};
        // A missing reason counts as done, so gaining the explicit value is no change and must not
        // notify a second time.
        QTest::newRow("absent to done is the same wait")
            << std::vector<Session> {waiting("a", std::nullopt)} << std::vector<Session> {waiting("a", WaitingFor::done)} << QStringList {};
        // Still waiting, but for something else: the reason is compared, not only the status.
        QTest::newRow("done to answer") << std::vector<Session> {waiting("a", WaitingFor::done)}
                                        << std::vector<Session> {waiting("a", WaitingFor::answer)} << QStringList {"session-a"};
        QTest::newRow("only the last line changed")
            << std::vector<Session> {waiting("a", WaitingFor::answer)}
            << std::vector<Session> {waiting("a", WaitingFor::answer, QStringLiteral("other"))} << QStringList {};
    }

    void whichChangesNotify()
    {
        QFETCH(std::vector<Session>, previous);
        QFETCH(std::vector<Session>, current);
        QFETCH(QStringList, notified);
        QStringList seen;
        // Identifiers are "session-" plus the session id, collected in the order returned, so the
        // comparison below checks order as well as membership.
        for (const auto &notice : MacNotifier::notices(current, previous, std::nullopt))
            seen << notice.identifier;
        QCOMPARE(seen, notified);
    }

    void throughTheServer()
    {
        MacNotifier notifier;
        QString opened;
        notifier.onOpen = [&opened](const QString &id) { opened = id; };

        Session marked = waiting(QStringLiteral("m"), WaitingFor::done);
        // Notification bodies may carry markup, so text from a session has to arrive escaped; this
        // one has tags, an ampersand and quotes to prove it.
        marked.summary = QStringLiteral("<b>bold</b> & <img src=\"x.png\">");
        const std::vector<Session> first {marked, waiting(QStringLiteral("n"), WaitingFor::answer)};
        // The empty previous list makes both sessions new, and false says the application is not
        // active, so two notices are due.
        notifier.notifySessionChange(first, {}, false, QStringLiteral("studio"));
        // Messages reach the monitor some time after the call returns, so every count is polled,
        // here for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 20000);
        QList<NotifyCall> sent = calls();
        QCOMPARE(sent[0].summary, QStringLiteral("m-name is done"));
        // The device name goes on the first line and the escaped summary follows.
        QCOMPARE(sent[0].body, QStringLiteral("studio\n&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=&quot;x.png&quot;&gt;"));
        // Zero asks the server for a new notice rather than the replacement of an earlier one.
        QCOMPARE(sent[0].replaces, 0u);
        // "default" is the action key that servers invoke when the notice itself is clicked.
        QCOMPARE(sent[0].actions.value(0), QStringLiteral("default"));
        QCOMPARE(sent[0].desktopEntry, QStringLiteral("quorvel-desktop"));
        QCOMPARE(sent[1].summary, QStringLiteral("n-name needs an answer"));

        // A changed wait replaces the session's notice.
        auto *center = notifier.findChild<DesktopNotifications *>();
        QVERIFY(center);
        // The id is known only once the server has answered, so it must be awaited before it is
        // read; the replacement below is compared with it.
        QTRY_VERIFY(center->serverId(QStringLiteral("session-m")));
        const uint shownId = *center->serverId(QStringLiteral("session-m"));
        std::vector<Session> second = first;
        // Only session m changes, so exactly one more message is expected, the third. Session n is
        // the same in both lists and stays silent.
        second[0].waitingFor = WaitingFor::answer;
        notifier.notifySessionChange(second, first, false, QStringLiteral("studio"));
        QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 3, 20000);
        QCOMPARE(calls()[2].replaces, shownId);

        // Active: nothing but the pairing pause.
        std::vector<Session> third = second;
        // This change from answer to done would notify if the application were inactive; the true
        // passed below is what holds it back.
        third[1].waitingFor = WaitingFor::done;
        notifier.notifySessionChange(third, second, true, std::nullopt);
        notifier.postComment(QStringLiteral("comment-1"), QStringLiteral("Ann commented"), QStringLiteral("hi"),
                             QStringLiteral("tok"), QStringLiteral("th"), true);
        notifier.notifyPairingPaused(QStringLiteral("Pairing paused"), QStringLiteral("Open Quorvel to go on."));
        // The pairing notice was requested last, so finding it at index 3 shows that neither the
        // session change nor the comment was sent ahead of it.
        QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 4, 20000);
        QCOMPARE(calls()[3].summary, QStringLiteral("Pairing paused"));
        // Polling stops as soon as the count is right, so this pause gives an unwanted fifth
        // message time to show up.
        QTest::qWait(300);
        QCOMPARE(calls().size(), 4);

        // Closed notices are forgotten; a click on the one shown selects its session.
        dunstctl({QStringLiteral("close-all")});
        QTRY_VERIFY_WITH_TIMEOUT(!center->serverId(QStringLiteral("session-m")), 20000);
        notifier.notifySessionChange({waiting(QStringLiteral("z"), WaitingFor::answer)}, {}, false, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(center->serverId(QStringLiteral("session-z")), 20000);
        // Waits until exactly one notice is on screen, so that the action below can only reach
        // session z's.
        QTRY_COMPARE_WITH_TIMEOUT(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"), 20000);
        dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        // The callback receives the bare session id "z", not the notice identifier "session-z".
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringLiteral("z"), 20000);
    }

    void commentPairWinsOverSession()
    {
        MacNotifier notifier(nullptr, false);
        QString opened, comment;
        notifier.onOpen = [&opened](const QString &id) { opened = id; };
        notifier.onOpenComment = [&comment](const QString &token, const QString &thread) { comment = token + u'/' + thread; };
        // Carries a session id and a full token and thread pair; the pair decides, and onOpen must
        // stay uncalled.
        notifier.open(MacNotifier::Notice {"x", "t", {}, "b", QStringLiteral("s1"), QStringLiteral("tok"), QStringLiteral("th")});
        QCOMPARE(comment, QStringLiteral("tok/th"));
        QVERIFY(opened.isEmpty());
        // Without a token the thread alone is not enough, so opening falls back to session s1.
        notifier.open(MacNotifier::Notice {"x", "t", {}, "b", QStringLiteral("s1"), {}, QStringLiteral("th")});
        QCOMPARE(opened, QStringLiteral("s1"));
    }
};

int main(int argc, char **argv)
{
    test::Xvfb xvfb;
    test::PrivateBus bus;
    QTemporaryDir dir;
    // Both must be running before the application object exists, because QGuiApplication connects
    // to its display while it is constructed. If either fails, the program ends with 1 and no test
    // runs.
    if (!xvfb.start() || !bus.start(dir.filePath(QStringLiteral("bus"))))
        return 1;
    QGuiApplication app(argc, argv);
    // The same name is expected as the desktop entry of the notices sent in throughTheServer.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-desktop"));
    TestSystemNotices test;
    test.xvfb = &xvfb;
    test.bus = &bus;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_notices.moc"
