// The application state's terminal half without a service: names of new shell sessions,
// titles, which sessions the lists hide, the registry of pane views, the room a split needs,
// the reconcile as tables (also with a paired computer shown that lists the same session id),
// the terminal theme, and the link schemes a terminal opens.

#include "UrlsOpened.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "App/TerminalsController.h"
#include "Features/Terminal/Model/LinkFinder.h"
#include "Features/Terminal/Model/TerminalTheme.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Features/Terminal/Views/ToolboxTerminalViews.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "tests/support/TestApplication.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {


// A session whose name is its id. An empty group leaves the field unset instead of storing an
// empty string. The defaults matter to the tests: the folder /work/web decides the name a new
// terminal gets, and the agent is claude, so a session such as "t1" counts as a terminal through
// the layouts and not through its agent.
Session session(const QString &id, const QString &group, SessionStatus status = SessionStatus::idle,
                const QString &cwd = QStringLiteral("/work/web"), AgentKind agent = AgentKind::claude())
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = agent;
    s.cwd = cwd;
    s.status = status;
    if (!group.isEmpty())
        s.group = group;
    return s;
}

// "id:status" entries, status idle or gone; group g unless "id@group".
std::vector<Session> sessions(const QStringList &entries)
{
    std::vector<Session> out;
    // The text before the first colon is split at "@": "a@h:idle" gives id a in group h, "t1:gone"
    // gives t1 in g. Whatever does not end in ":gone" becomes idle, so a mistyped status passes
    // silently as a live session.
    for (const QString &e : entries) {
        const QString head = e.section(QLatin1Char(':'), 0, 0);
        const QString id = head.section(QLatin1Char('@'), 0, 0);
        const QString group = head.contains(QLatin1Char('@')) ? head.section(QLatin1Char('@'), 1) : QStringLiteral("g");
        out.push_back(session(id, group, e.endsWith(QLatin1String(":gone")) ? SessionStatus::gone : SessionStatus::idle));
    }
    return out;
}

// The tab's id is the session of its first pane; further panes are splits that the layout holds.
ToolTab terminal(const QString &id)
{
    return ToolTab {Tool::terminal, id};
}

} // namespace

// Each test pushes sessions and the connected state into a link by hand, acts through the state's
// controllers, and reads the outcome back from the layouts or from the link's pending create.
// Nothing answers a request, so what a test sees after one is the state while it is still pending.
class TestTerminalState : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so that even without cleanup the application would be destroyed before
    // the folder it was given.
    std::unique_ptr<Application> m_state;
    // Made anew by init for each test and not deleted by this class; the pointer is of use only
    // while m_state lives.
    MacLink *m_local = nullptr;
    Application &state() { return *m_state; }

    // A terminal tab with its splits in the main box of group g.
    void openTab(const QStringList &panes, const QString &group = QStringLiteral("g"))
    {
        // The panes must not be empty, since front() needs an element; callers with a possibly
        // empty list check it first. The first pane opens the tab and names it as the anchor for
        // the splits that follow.
        state().browsers()->show(terminal(panes.front()), group);
        QString after = panes.front();
        for (const QString &p : panes.mid(1)) {
            // The anchor stays the first pane while the pane to insert behind moves on. With t1,
            // t2, t3 the calls put t2 after t1 and t3 after t2, which tabsOf reads as "t1+t2+t3".
            state().browsers()->addSplit(p, panes.front(), after, group);
            after = p;
        }
    }
    // The group's terminal tabs as "t1+t2+t3" texts.
    QStringList tabsOf(const QString &group = QStringLiteral("g"))
    {
        // Tabs of other tools are skipped, so an empty list means that the group has no terminal
        // tab, whatever else its layout holds. One entry stands for one tab, its panes in order.
        QStringList out;
        for (const ToolTab &t : state().browsers()->state(group).layout().allTabs())
            if (t.tool == Tool::terminal)
                out << state().terminals()->terminalSessions(t, group).join(QLatin1Char('+'));
        return out;
    }

private slots:
    // Qt Test runs this before each test function and again before each row of a table, so rows
    // share no layouts, sessions or connection state. The link starts without sessions and not
    // connected, because a test that needs either sets it itself.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path());
        m_local = makeLink(test::pairedRecord(QStringLiteral("here")), LinkClock::system(), m_state.get());
        state().links().setLocalLink(m_local);
    }
    void cleanup()
    {
        // The application ends before its folder is removed. A failed QVERIFY returns at once, and
        // the folder then stays until the next init replaces it.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_dir.reset();
    }

    // A name is the folder's last part and "-terminal", with a number from 2 upwards while the id
    // is taken. The taken entries are ids and carry the prefix "qv-", which the returned name
    // lacks.
    void names_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "/Users/me/code/web" << QStringList {} << "web-terminal";
        QTest::newRow("taken") << "/Users/me/code/web" << QStringList {"qv-web-terminal"} << "web-terminal-2";
        // The first number free is used: both the plain id and the one with -2 are taken, so the
        // answer ends in -3.
        QTest::newRow("taken twice") << "/Users/me/code/web" << QStringList {"qv-web-terminal", "qv-web-terminal-2"} << "web-terminal-3";
        // With no folder to take a name from, "home" stands in its place.
        QTest::newRow("empty folder") << "" << QStringList {} << "home-terminal";
        // The slash at the end must not make the last part empty; app is still found.
        QTest::newRow("trailing slash") << "/srv/app/" << QStringList {} << "app-terminal";
    }
    void names()
    {
        QFETCH(QString, cwd);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(TerminalsController::terminalName(cwd, QSet<QString>(taken.begin(), taken.end())), name);
    }

    // A gone session's id is free again: the taken ids are the live ones.
    void goneIdsAreNotTaken()
    {
        // This session has the very id a new terminal in /work/web would get. If gone sessions
        // counted as taken, the create would ask for qv-web-terminal-2.
        Session gone = session(QStringLiteral("qv-web-terminal"), QStringLiteral("g"), SessionStatus::gone);
        m_local->setSortedSessions({session(QStringLiteral("a"), QStringLiteral("g")), gone});
        // An empty DaemonInfo is enough to make the link count as connected; without it
        // newTerminal would have no service to ask.
        m_local->setConnectedTo(DaemonInfo {});
        state().terminals()->newTerminal(QStringLiteral("g"));
        QCOMPARE(m_local->pendingCreateId(), std::optional<QString>(QStringLiteral("qv-web-terminal")));
        // The create is still pending, and the layout gets no tab before it is answered.
        QVERIFY(tabsOf().isEmpty());
    }

    // The title is the last part of the session's folder. The home folder "~" and a session that
    // no link lists both fall back to "Terminal".
    void titles_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("title");
        QTest::newRow("folder") << "/Users/me/code/web" << true << "web";
        QTest::newRow("home") << "~" << true << "Terminal";
        QTest::newRow("unlisted") << "/Users/me/code/web" << false << "Terminal";
    }
    void titles()
    {
        QFETCH(QString, cwd);
        QFETCH(bool, listed);
        QFETCH(QString, title);
        // An unlisted row leaves the link's list empty, so the tab's id finds no session and no
        // folder.
        if (listed)
            m_local->setSortedSessions({session(QStringLiteral("t1"), QStringLiteral("g"), SessionStatus::idle, cwd, AgentKind::shell())});
        QCOMPARE(state().links().terminalTitle(terminal(QStringLiteral("t1"))), title);
    }

    // Sessions that are panes of a terminal tab drop out of the lists, unless that would leave
    // nothing to show.
    void hiddenFromLists_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two agents and a terminal") << QStringList {"a:idle", "b:idle", "t1:idle"} << QStringList {"t1"} << QStringList {"a", "b"};
        // Hiding both would empty the list, so both stay.
        QTest::newRow("only terminals stay") << QStringList {"t1:idle", "t2:idle"} << QStringList {"t1", "t2"} << QStringList {"t1", "t2"};
        // Without a tab t1 is listed like any other session: its id and its agent play no part.
        QTest::newRow("no terminal tab") << QStringList {"a:idle", "t1:idle"} << QStringList {} << QStringList {"a", "t1"};
        QTest::newRow("a split is hidden too") << QStringList {"a:idle", "t1:idle", "t2:idle"} << QStringList {"t1", "t2"} << QStringList {"a"};
    }
    void hiddenFromLists()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, tab);
        QFETCH(QStringList, shown);
        if (!tab.isEmpty())
            openTab(tab);
        QStringList ids;
        // The list is passed in as an argument, so the link needs no sessions for this test; the
        // layouts alone decide what drops out.
        for (const Session &s : state().links().withoutTerminalSessions(sessions(listed)))
            ids << s.id;
        QCOMPARE(ids, shown);
    }
    // The hidden set follows the layouts both ways, and a state reads it from the layouts an
    // earlier run stored before any of them changes.
    void hiddenFromListsFollowsLayouts()
    {
        const std::vector<Session> listed = sessions({QStringLiteral("a:idle"), QStringLiteral("t1:idle")});
        openTab({QStringLiteral("t1")});
        QCOMPARE(state().links().withoutTerminalSessions(listed).size(), size_t(1));
        {
            // A second application on the same environment opens no tab itself. That it hides t1
            // shows that it read the stored layout, and asking it before any change catches a
            // hidden set that is filled only on a change.
            Application later(state().environment());
            QCOMPARE(later.links().withoutTerminalSessions(listed).size(), size_t(1));
        }
        state().browsers()->close(terminal(QStringLiteral("t1")), QStringLiteral("g"));
        // Closing the tab gives t1 back to the list, so the count goes from one to two.
        QCOMPARE(state().links().withoutTerminalSessions(listed).size(), size_t(2));
    }

    void registry()
    {
        ToolboxTerminalViews views;
        QWidget a, b;
        a.resize(100, 150);
        b.resize(100, 250);
        views.registerView(&a, QStringLiteral("g"), QStringLiteral("s1"), nullptr);
        views.registerView(&b, QStringLiteral("g"), QStringLiteral("s2"), nullptr);
        // The heights add up over the sessions asked for: 150 for s1 and 250 for s2. The
        // unregistered s3 adds nothing and does not spoil the sum.
        QCOMPARE(views.height({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}), 400.0);
        // A new view for a session replaces its entry; the same view again for another session moves it.
        QWidget c;
        // The session s1 now belongs to c and the entry of a is replaced, so there are still two
        // entries.
        views.registerView(&c, QStringLiteral("g"), QStringLiteral("s1"), nullptr);
        QCOMPARE(views.entries.size(), size_t(2));
        // A view has one entry at a time: c leaves s1 when it takes s3, and the entries are then
        // s2 and s3.
        views.registerView(&c, QStringLiteral("g"), QStringLiteral("s3"), nullptr);
        QCOMPARE(views.entries.size(), size_t(2));
        QCOMPARE(views.entries.back().sessionId, QStringLiteral("s3"));
        {
            // Destroyed at the end of this block without being unregistered. Its entry must not
            // count afterwards: with b removed too, the one entry left is that of c.
            QWidget gone;
            views.registerView(&gone, QStringLiteral("g"), QStringLiteral("s4"), nullptr);
        }
        views.unregisterView(&b);
        QCOMPARE(views.entries.size(), size_t(1));
        // None of these widgets was shown or given the focus, so no view is reported as focused.
        QVERIFY(!views.focused());
    }

    // Three panes of 250 in all leave 62.5 each: refused with a beep; 400 leaves 100: it goes
    // ahead (and, not connected, fails with the link's sentence).
    void splitNeedsRoom_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("refused");
        QTest::newRow("too low") << 250 << true;
        QTest::newRow("room") << 400 << false;
        // With no registered view the height is unknown, and an unknown height does not refuse the
        // split.
        QTest::newRow("no view on screen") << 0 << false;
    }
    void splitNeedsRoom()
    {
        QFETCH(int, height);
        QFETCH(bool, refused);
        m_local->setSortedSessions(sessions({"t1:idle", "t2:idle", "t3:idle"}));
        openTab({"t1", "t2", "t3"});
        // Holds the widgets until the test ends, so that they are still there to be measured when
        // the split is asked for.
        std::vector<std::unique_ptr<QWidget>> views;
        if (height > 0)
            for (const char *id : {"t1", "t2", "t3"}) {
                views.push_back(std::make_unique<QWidget>());
                // Whole-number division would lose pixels, so the first pane takes the rest: 250
                // becomes 84, 83 and 83, and 400 becomes 134, 133 and 133. The sum is then exactly
                // the height of the row.
                views.back()->resize(100, height / 3 + (QLatin1String(id) == QLatin1String("t1") ? height % 3 : 0));
                state().terminals()->toolboxTerminals()->registerView(views.back().get(), QStringLiteral("g"), QString::fromLatin1(id), nullptr);
            }
        m_local->setConnectedTo(DaemonInfo {});
        // The spy has to exist before the split is asked for, since it records only signals sent
        // after it was made.
        QSignalSpy beeps(state().terminals(), &TerminalsController::splitRefused);
        state().terminals()->splitTerminal(terminal(QStringLiteral("t1")), QStringLiteral("g"), std::nullopt);
        QCOMPARE(beeps.size(), refused ? 1 : 0);
        // Going ahead asks the service for a shell session in the anchor's folder.
        QCOMPARE(m_local->pendingCreateId().has_value(), !refused);
        // The layout is the same in both cases: a refused split changes nothing, and one that goes
        // ahead adds its pane only after the create is answered.
        QCOMPARE(tabsOf(), QStringList {"t1+t2+t3"});
    }

    // A pane ends when its session is listed as gone, connected or not. A session merely missing
    // from the list ends its pane only if the link is connected and lists something of the same
    // group. The remaining panes keep their order, and a tab without panes is closed.
    void reconcile_data()
    {
        QTest::addColumn<QStringList>("panes");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("all live") << QStringList {"t1", "t2"} << QStringList {"a:idle", "t1:idle", "t2:idle"} << true << QStringList {"t1+t2"};
        QTest::newRow("both end: closed") << QStringList {"t1", "t2"} << QStringList {"a:idle", "t1:gone", "t2:gone"} << true << QStringList {};
        QTest::newRow("middle ends") << QStringList {"t1", "t2", "t3"} << QStringList {"a:idle", "t1:idle", "t2:gone", "t3:idle"} << false << QStringList {"t1+t3"};
        // The tab was known by t1, so t2 has to become its first pane for the tab to live on.
        QTest::newRow("first ends: next takes over") << QStringList {"t1", "t2", "t3"} << QStringList {"a:idle", "t1:gone", "t2:idle", "t3:idle"} << false << QStringList {"t2+t3"};
        // While disconnected the list may be out of date, so the missing t2 proves nothing.
        QTest::newRow("unlisted, disconnected: stays") << QStringList {"t1", "t2"} << QStringList {"a:idle", "t1:idle"} << false << QStringList {"t1+t2"};
        // Here a and t1 show that the list covers group g, so the missing t2 has really ended.
        QTest::newRow("unlisted, group listed: goes") << QStringList {"t1", "t2"} << QStringList {"a:idle", "t1:idle"} << true << QStringList {"t1"};
        // Connected, but the list names sessions of group h alone. It says nothing of g, so even
        // t1, listed under h, does not decide about the panes in g.
        QTest::newRow("unlisted, other group only: stays") << QStringList {"t1", "t2"} << QStringList {"a@h:idle", "t1@h:idle"} << true << QStringList {"t1+t2"};
    }
    void reconcile()
    {
        QFETCH(QStringList, panes);
        QFETCH(QStringList, listed);
        QFETCH(bool, connected);
        QFETCH(QStringList, tabs);
        m_local->setSortedSessions(sessions(listed));
        if (connected)
            m_local->setConnectedTo(DaemonInfo {});
        openTab(panes);
        state().terminals()->reconcileTerminals();
        QCOMPARE(tabsOf(), tabs);
    }

    // Session ids are unique per computer only: with a paired computer shown, its link is
    // asked first, and a gone session of that id elsewhere ends nothing.
    void pairedComputerShown()
    {
        // The id of the record, "far", is the one setShownComputer takes below to choose this
        // link.
        auto *remote = makeLink(test::pairedRecord(QStringLiteral("far")), LinkClock::system(), m_state.get());
        remote->setSortedSessions(sessions({"a:idle", "t1:idle"}));
        remote->setConnectedTo(DaemonInfo {});
        state().links().setRemoteLinks({remote});
        m_local->setSortedSessions(sessions({"a:idle", "t1:gone"}));
        m_local->setConnectedTo(DaemonInfo {});
        state().links().setShownComputer(QStringLiteral("far"));
        // Both links list t1 and both have sessions in group g, so these answers depend on the
        // shown computer alone.
        QCOMPARE(state().links().linkForSession(QStringLiteral("t1")), remote);
        QCOMPARE(state().links().linkForGroup(QStringLiteral("g")), remote);
        openTab({"t1"});
        state().terminals()->reconcileTerminals();
        QCOMPARE(tabsOf(), QStringList {"t1"});
        // Shown here, the session of that id here is gone; the one on the paired computer
        // still runs, so the pane stays.
        state().links().setShownComputer(std::nullopt);
        // The shown computer's link is asked first even where its own t1 is gone. The reconcile
        // must therefore look further than this one answer, or it would close a pane that still
        // runs elsewhere.
        QCOMPARE(state().links().linkForSession(QStringLiteral("t1")), m_local);
        state().terminals()->reconcileTerminals();
        QCOMPARE(tabsOf(), QStringList {"t1"});
        // Gone everywhere: closed.
        remote->setSortedSessions(sessions({"a:idle", "t1:gone"}));
        // The remote link's list was the last to hold t1 as live. With both listing it as gone the
        // pane ends, and its tab with it.
        state().terminals()->reconcileTerminals();
        QVERIFY(tabsOf().isEmpty());
    }

    // Three things are needed together: a service that offers terminals, a shell among its agents,
    // and a live session in the group. Each refused row takes away just one of them.
    void canOpen_data()
    {
        QTest::addColumn<bool>("streams");
        QTest::addColumn<bool>("shellAgent");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("can");
        QTest::newRow("live member") << true << true << QStringList {"a:idle"} << true;
        QTest::newRow("only gone members") << true << true << QStringList {"a:gone"} << false;
        QTest::newRow("no terminals") << false << true << QStringList {"a:idle"} << false;
        QTest::newRow("no shell agent") << true << false << QStringList {"a:idle"} << false;
    }
    void canOpen()
    {
        QFETCH(bool, streams);
        QFETCH(bool, shellAgent);
        QFETCH(QStringList, listed);
        QFETCH(bool, can);
        DaemonInfo info;
        // Left unset, the field says that the service has no terminals, even though the link is
        // connected.
        if (streams)
            info.term = 1;
        m_local->setSortedSessions(sessions(listed));
        m_local->setConnectedTo(info);
        AgentCapabilities caps = AgentCapabilities::standard();
        // Takes the shell out of the standard agents and leaves the others, so the row fails for
        // this reason alone.
        if (!shellAgent)
            std::erase_if(caps.agents, [](const AgentInfo &a) { return a.kind == AgentKind::shell(); });
        m_local->setAgents(caps);
        QCOMPARE(state().terminals()->canOpenTerminal(QStringLiteral("g")), can);
        // Without a terminal tab, showing the terminal in a group nobody can open one in does nothing.
        if (!can) {
            // Selecting a makes g the current group, so showTerminal has a group to act in and its
            // doing nothing comes from the refusal.
            state().selection().setSelection(QStringLiteral("a"));
            state().terminals()->showTerminal();
            QVERIFY(tabsOf().isEmpty());
        }
    }

    // The rows are the ends of the two computed ranges. In the colour cube an index is 16 + 36r +
    // 6g + b with steps from 0 to 5, so 21 is full blue and 231 is white. The greys start at 8 and
    // rise by 10: 255 is 8 + 23 * 10 = 238, or EE.
    void palette_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("hex");
        QTest::newRow("16") << 16 << 0x000000u;
        QTest::newRow("21") << 21 << 0x0000FFu;
        QTest::newRow("231") << 231 << 0xFFFFFFu;
        QTest::newRow("232") << 232 << 0x080808u;
        QTest::newRow("255") << 255 << 0xEEEEEEu;
    }
    void palette()
    {
        QFETCH(int, index);
        QFETCH(uint, hex);
        QCOMPARE(TerminalTheme::paletteHex(index), quint32(hex));
    }

    void themes()
    {
        const TerminalTheme &l = TerminalTheme::light();
        const TerminalTheme &al = TerminalTheme::agentLight();
        QCOMPARE(l.textHex, al.textHex);
        QCOMPARE(l.muted, al.muted);
        QCOMPARE(l.faint, al.faint);
        QCOMPARE(l.promptBlue, al.promptBlue);
        // The two light themes share the four colours above and must still differ in something.
        // Each of the six pairs is compared once, as j starts behind i.
        const std::vector<const TerminalTheme *> all {&TerminalTheme::dark(), &l, &TerminalTheme::agentDark(), &al};
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j)
                QVERIFY(!(*all[i] == *all[j]));
        QCOMPARE(TerminalTheme::dark().cursorHex, std::optional<quint32>(0xF0B341));
    }

    // Rows of a screen 20 columns wide: an address that fills a row goes on in the next.
    void wrappedAddresses_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QStringList>("pieces"); // row:start-end per piece, then the url
        // "go " and the 17 characters of the address fill all 20 columns, so it goes on in the
        // next row up to the space. The end of a piece is exclusive: 3-20 covers columns 3 to 19.
        QTest::newRow("full row joins") << QStringList {"go https://ab.cd/efg", "hij more"} << 20
                                        << QStringList {"0:3-20", "1:0-3", "https://ab.cd/efghij"};
        // The address stops at column 19 and leaves one column free, so the row did not wrap and
        // "hij" is text of its own.
        QTest::newRow("one short: first row only") << QStringList {"go https://ab.cd/ef", "hij more"} << 20
                                                   << QStringList {"0:3-19", "https://ab.cd/ef"};
        // A width of 0 means that the width is not known, so no row can count as full.
        QTest::newRow("width 0 never joins") << QStringList {"go https://ab.cd/efg", "hij more"} << 0
                                             << QStringList {"0:3-20", "https://ab.cd/efg"};
        QTest::newRow("next row starts with a space") << QStringList {"go https://ab.cd/efg", " hij"} << 20
                                                      << QStringList {"0:3-20", "https://ab.cd/efg"};
        // The border character touches the address and must not become part of it: the 12
        // characters from column 2 end at 14.
        QTest::newRow("box drawing ends it") << QStringList {QString::fromUtf8("\u2502 https://a.io\u2502")} << 0
                                             << QStringList {"0:2-14", "https://a.io"};
    }
    void wrappedAddresses()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, cols);
        QFETCH(QStringList, pieces);
        QStringList got;
        // One address gives one link, however many rows it covers: its pieces come first, then the
        // joined url once.
        for (const LinkFinder::TerminalLink &link : LinkFinder::terminalLinks(rows, cols)) {
            for (const LinkFinder::Piece &p : link.pieces)
                got << QStringLiteral("%1:%2-%3").arg(p.row).arg(p.start).arg(p.end);
            got << link.url.toString();
        }
        QCOMPARE(got, pieces);
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("capital scheme") << "HTTPS://example.com" << true;
        QTest::newRow("mailto") << "mailto:ada@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // The space in the host makes the url invalid, so an allowed scheme alone is not enough.
        QTest::newRow("not a url") << "http://exa mple.com" << false;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        UrlsOpened desktop;
        QCOMPARE(LiveTerminal::openLink(link), opens);
        // The answer and the effect are checked separately: a refused link must return false and
        // also hand nothing to the desktop.
        QCOMPARE(int(desktop.urls.size()), opens ? 1 : 0);
    }

    // A mailto link a program prints keeps its recipients, subject and body only: the mail
    // program is never asked to attach a file or to add recipients.
    void mailtoKeepsOnlySubjectAndBody_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("plain") << "mailto:ada@example.com" << "mailto:ada@example.com";
        QTest::newRow("subject and body") << "mailto:ada@example.com?subject=Hi%20there&body=See%20you"
                                          << "mailto:ada@example.com?subject=Hi%20there&body=See%20you";
        QTest::newRow("attach") << "mailto:ada@example.com?subject=Hi&attach=/etc/passwd" << "mailto:ada@example.com?subject=Hi";
        QTest::newRow("attachment first") << "mailto:ada@example.com?attachment=file:///home/ada/.ssh/id_ed25519&body=x"
                                          << "mailto:ada@example.com?body=x";
        // Field names are compared without regard to case, and a field that is kept keeps its own
        // spelling: "Subject" stays as written.
        QTest::newRow("capital field") << "mailto:ada@example.com?ATTACH=/etc/shadow&Subject=Hi" << "mailto:ada@example.com?Subject=Hi";
        // %61 is the letter a, so the name has to be decoded before it is compared. With no field
        // left the question mark goes too.
        QTest::newRow("encoded field name") << "mailto:ada@example.com?%61ttach=/etc/passwd" << "mailto:ada@example.com";
        // The recipient before the question mark stays, while those named in fields are dropped, a
        // plain "to" included.
        QTest::newRow("hidden recipients") << "mailto:ada@example.com?bcc=eve@example.org&cc=mal@example.org&to=x@example.org"
                                           << "mailto:ada@example.com";
        QTest::newRow("capital scheme") << "MAILTO:ada@example.com?attach=/etc/passwd" << "mailto:ada@example.com";
        QTest::newRow("only a question mark") << "mailto:ada@example.com?" << "mailto:ada@example.com";
        // The fragment is dropped whole, so a field written behind the "#" does not reach the mail
        // program either.
        QTest::newRow("fragment") << "mailto:ada@example.com?body=a#attach=/etc/passwd" << "mailto:ada@example.com?body=a";
        // The trimming is for mailto alone; a query field of the same name in a web address is
        // left as it is.
        QTest::newRow("https untouched") << "https://example.com/?attach=1" << "https://example.com/?attach=1";
    }
    void mailtoKeepsOnlySubjectAndBody()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        UrlsOpened desktop;
        // Unwanted fields do not refuse the link: it still opens, once, without them.
        QVERIFY(LiveTerminal::openLink(link));
        QCOMPARE(int(desktop.urls.size()), 1);
        // Compared in the fully encoded form, so that %20 in a subject has to come through as it
        // was and cannot hide behind a decoded space.
        QCOMPARE(desktop.urls.front().toString(QUrl::FullyEncoded), opened);
    }
};

// Makes the application object before the tests run, which the widgets in registry and
// splitNeedsRoom need.
QTEST_MAIN(TestTerminalState)
#include "test_terminal_state.moc"
