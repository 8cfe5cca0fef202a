// The application state's changes tabs: the session behind a tab, whether its changes show,
// toggling them from the pane, closing a tab's cache with it, and the once-a-second sweep that
// closes tabs whose session ended. Layouts are written in the toolbox tests' short form.

#include "App/ChangesController.h"
#include "ChangesFixtures.h"
#include "TestApplication.h"
#include "tests/toolbox_model/LayoutNotation.h"

#include "App/Application.h"
#include "App/Selection.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// The summary is empty but present, so the session counts as one that has changes to show, and the
// group decides which toolbox layout it belongs to.
Session member(const QString &id, const QString &group, SessionStatus status = SessionStatus::idle)
{
    Session s = test::changesSession(id, SessionChanges {});
    s.group = group;
    s.status = status;
    return s;
}

} // namespace

// Every test function, and every data row, starts from a new application with its own folder, so
// layouts and cached lists do not carry over from one to the next.
class ChangesAppTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_state;
    // Usable from init() to cleanup(); the next init() sets it to a new link.
    MacLink *m_local = nullptr;
    Application &state() { return *m_state; }

    // The open flag and the layout are set inside one update, so the store goes straight from the
    // old state to the wanted one.
    void setLayout(const QString &group, const QString &layout, bool open = true)
    {
        state().browsers()->update(group, [&](ToolboxStore::State &s) {
            s.isOpen = open;
            s.setLayout(test::layoutNamed(layout));
        });
    }
    // Reads the layout back as text, which lets the tests look for a tab with a plain search for
    // "changes:s1".
    QString layoutOf(const QString &group) { return test::layoutText(state().browsers()->state(group).layout()); }

private slots:
    void init()
    {
        // The folder comes first because the application is given its path. Both sessions sit in
        // group "g" and s1 is selected, which is the starting point the tests below rely on.
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path());
        m_local = makeLink(test::pairedRecord(QStringLiteral("here")), LinkClock::system(), m_state.get());
        m_local->setSortedSessions({member(QStringLiteral("s1"), QStringLiteral("g")), member(QStringLiteral("s2"), QStringLiteral("g"))});
        state().links().setLocalLink(m_local);
        state().selection().setSelection(QStringLiteral("s1"));
    }
    void cleanup()
    {
        // The application is ended before its folder is deleted, so it can still reach its files
        // while it shuts down.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_dir.reset();
    }

    void sessionBehindATab()
    {
        QCOMPARE(state().changes()->changesSession(ToolTab {Tool::changes, QStringLiteral("s1")})->id, QStringLiteral("s1"));
        // Same id, other tool: the id by itself does not make a changes tab.
        QVERIFY(!state().changes()->changesSession(ToolTab {Tool::plan, QStringLiteral("s1")}));
        QVERIFY(!state().changes()->changesSession(ToolTab {Tool::changes, std::nullopt}));
        // Two computers listing one id: this computer's link is found first.
        auto *remote = makeLink(test::pairedRecord(QStringLiteral("far")), LinkClock::system(), m_state.get());
        remote->setSortedSessions({member(QStringLiteral("s1"), QStringLiteral("g"))});
        state().links().setRemoteLinks({remote});
        QCOMPARE(state().links().linkForSession(QStringLiteral("s1")), m_local);
    }

    void showsChanges_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("shows");
        QTest::newRow("front of the main box") << QStringLiteral("main[*changes:s1,b]") << true << QStringLiteral("s1") << true;
        QTest::newRow("behind another tab") << QStringLiteral("main[changes:s1,*b]") << true << QStringLiteral("s1") << false;
        // The tab marked as front is not among the tabs, so the first one, changes:s1, counts as
        // the front.
        QTest::newRow("front gone, first tab is it") << QStringLiteral("main[changes:s1,b,!zz]") << true << QStringLiteral("s1") << true;
        QTest::newRow("toolbox closed") << QStringLiteral("main[*changes:s1]") << false << QStringLiteral("s1") << false;
        QTest::newRow("another group selected") << QStringLiteral("main[*changes:s1]") << true << QStringLiteral("other") << false;
        // The selected group matters for the main box but not for a tool window, which stays in
        // view whichever session is selected.
        QTest::newRow("in a tool window, any group") << QStringLiteral("main[b] w:W1 main2[*changes:s1]") << true << QStringLiteral("other") << true;
        QTest::newRow("not in the layout") << QStringLiteral("main[*b]") << true << QStringLiteral("s1") << false;
    }
    void showsChanges()
    {
        QFETCH(QString, layout);
        QFETCH(bool, open);
        QFETCH(QString, selected);
        QFETCH(bool, shows);
        // "other" is put in group "h", so that selecting it moves the selection away from "g", the
        // group that owns the layout.
        m_local->setSortedSessions({member(QStringLiteral("s1"), QStringLiteral("g")), member(QStringLiteral("other"), QStringLiteral("h"))});
        setLayout(QStringLiteral("g"), layout, open);
        state().selection().setSelection(selected);
        QCOMPARE(state().changes()->showsChanges(*m_local->session(QStringLiteral("s1"))), shows);
    }

    void toggleBringsForwardThenCloses()
    {
        // The tab starts behind b and another session is selected, so a single toggle has two
        // things to do: bring the tab forward and select s1.
        setLayout(QStringLiteral("g"), QStringLiteral("main[changes:s1,*b]"));
        state().selection().setSelection(QStringLiteral("s2"));
        // A copy, so the same session can be passed to both toggles whatever happens to the link's
        // list in between.
        const Session s1 = *m_local->session(QStringLiteral("s1"));
        state().changes()->toggleChanges(s1);
        QCOMPARE(state().selection().selection(), std::optional<QString>(QStringLiteral("s1")));
        QVERIFY(state().changes()->showsChanges(s1));
        // Closing drops the session's cached changes.
        m_local->client<MacChanges>()->received(ChangesList {QStringLiteral("s1"), {}, {}, {}, {}});
        // The tab is in front by now, so the same call takes the other branch and closes it.
        state().changes()->toggleChanges(s1);
        QVERIFY(!state().changes()->showsChanges(s1));
        QVERIFY(m_local->client<MacChanges>()->lists().empty());
        QVERIFY(!layoutOf(QStringLiteral("g")).contains(QStringLiteral("changes:s1")));
        // A session without a tab gets one in the main box.
        state().changes()->toggleChanges(*m_local->session(QStringLiteral("s2")));
        QVERIFY(layoutOf(QStringLiteral("g")).contains(QStringLiteral("changes:s2")));
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("sessions"); // id:status
        QTest::addColumn<bool>("closed");
        // A session listed as gone closes its tab even without a connection.
        QTest::newRow("ended") << QStringLiteral("main[*changes:s1]") << false << QStringList {QStringLiteral("s1:gone")} << true;
        QTest::newRow("still running") << QStringLiteral("main[*changes:s1]") << false << QStringList {QStringLiteral("s1:idle")} << false;
        // s1 is missing from the list. That counts as removed while the computer is connected; in
        // the next row the same list without a connection proves nothing, and the tab stays.
        QTest::newRow("removed, group listed") << QStringLiteral("main[*changes:s1]") << true << QStringList {QStringLiteral("s2:idle")} << true;
        QTest::newRow("removed, computer disconnected") << QStringLiteral("main[*changes:s1]") << false << QStringList {QStringLiteral("s2:idle")} << false;
        // A tab without an id has no session that could end, so it is judged by its group being
        // listed by a connected computer.
        QTest::newRow("no id, group listed") << QStringLiteral("main[*changes:]") << true << QStringList {QStringLiteral("s2:idle")} << true;
        QTest::newRow("in a tool window, ended") << QStringLiteral("main[b] w:W1 box[*changes:s1]") << false << QStringList {QStringLiteral("s1:gone")} << true;
    }
    void sweep()
    {
        QFETCH(QString, layout);
        QFETCH(bool, connected);
        QFETCH(QStringList, sessions);
        QFETCH(bool, closed);
        std::vector<Session> listed;
        // "s1:gone" becomes id s1 with status gone; an entry without the ":gone" ending is idle.
        for (const QString &s : sessions)
            listed.push_back(member(s.section(QLatin1Char(':'), 0, 0), QStringLiteral("g"),
                                    s.endsWith(QLatin1String(":gone")) ? SessionStatus::gone : SessionStatus::idle));
        m_local->setSortedSessions(listed);
        if (connected)
            m_local->setConnectedTo(DaemonInfo {});
        setLayout(QStringLiteral("g"), layout);
        // Makes sure the tab is there to begin with; otherwise a layout that failed to load would
        // pass as closed.
        QVERIFY(layoutOf(QStringLiteral("g")).contains(QStringLiteral("changes")));
        // The sweep closes it as soon as it looks, without waiting for a change.
        state().changes()->startChangesSweep();
        if (closed) {
            // Polls instead of checking once, because the closing may come from the event loop and
            // not from the call itself.
            QTRY_VERIFY_WITH_TIMEOUT(!layoutOf(QStringLiteral("g")).contains(QStringLiteral("changes")), 10000);
        } else {
            // Staying open cannot be waited for, so the sweep is run directly: the check after it
            // then follows at least one full look at the tabs.
            state().changes()->closeEndedChangesTabs();
            QVERIFY(layoutOf(QStringLiteral("g")).contains(QStringLiteral("changes")));
        }
    }
};

QTEST_MAIN(ChangesAppTest)
#include "test_changes_app.moc"
