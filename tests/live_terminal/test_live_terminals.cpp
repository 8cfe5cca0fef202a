// Live terminals of the application against the stand-in's real shells: a toolbox terminal
// tab opens, typed keys and output round-trip, `stty size` follows the view, mouse reporting
// follows the program, a split adds a pane that takes the keyboard, Close ends that pane's
// session, a shell that exits is closed by the reconcile; output cut into random frames draws
// the same screen; typed input still goes out under a flood; the session pane's live terminal;
// screenshots in both themes, with CJK and colour emoji.

#include "LinkClients/FeatureClients.h"
#include "TestApplication.h"
#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "App/AppTerminalHost.h"
#include "App/TerminalsController.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Features/Terminal/Views/ToolboxTerminalViews.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "LinkPeers.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestArtifacts.h"
#include "TerminalPicture.h"

#include "App/ComputersController.h"
#include "Features/System/Model/SettingsStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The id doubles as the name. An empty group leaves the key out altogether, which makes a session
// that belongs to no group.
QJsonObject sessionRecord(const QString &id, const QString &agent, const QString &cwd, const QString &group = QStringLiteral("g"))
{
    QJsonObject s {{"id", id}, {"name", id}, {"agent", agent}, {"cwd", cwd}, {"status", "idle"},
                   {"statusSince", "2026-01-01T10:00:00.000Z"}, {"lastLine", ""}, {"createdAt", "2026-01-01T10:00:00.000Z"}};
    if (!group.isEmpty())
        s.insert("group", group);
    return s;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Sends the keys straight to the view, wherever the focus is, and ends the line with Return so
// that the shell runs it.
void type(TerminalView *view, const QString &text)
{
    QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
}

// Counts the term.open frames the service received for one session; each match adds 1. Tests use
// it to show that a terminal was opened once and not opened again by a split, a click or a theme
// change.
int opensOf(LinkService &service, const QString &sessionId)
{
    int n = 0;
    for (const QJsonValue &f : service.received(QStringLiteral("term.open")))
        n += f.toObject().value(QLatin1String("sessionId")).toString() == sessionId;
    return n;
}

} // namespace

class TestLiveTerminals : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // These are built from the service up to the window and torn down the other way round in
    // cleanup(), because each leans on those before it.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppHosts> m_hosts;
    // Not owned by the test; the pointer turns null when the link is deleted.
    QPointer<MacLink> m_link;
    // Owns the toolbox pane shown in it, so resetting the window also deletes the pane and its
    // views.
    std::unique_ptr<QWidget> m_window;

    // The application state on a link to a fresh stand-in holding an agent session "a" of
    // group g working in the test's folder.
    void connect_(const QJsonArray &extraSessions = {})
    {
        // The service starts first because the link is made from its record. The extra sessions
        // are scripted entries of the form {"session": ...}, and may carry more keys, such as
        // "terminal".
        m_service = std::make_unique<LinkService>();
        QJsonArray scripted {QJsonObject {{"session", sessionRecord("a", "claude", m_folder.path())}}};
        for (const QJsonValue &v : extraSessions)
            scripted.append(v);
        QVERIFY(m_service->start({}, {}, QJsonObject {{"sessions", scripted}}));
        m_state = makeApplication(m_folder.path() + QStringLiteral("/app"));
        m_hosts = std::make_unique<AppHosts>(m_state.get());
        m_link = makeLink(m_service->record(), LinkClock::system(), m_state.get());
        // The timings are set and the link is handed to the application before connect(), so the
        // first connection already runs with both.
        m_link->setConnectionTimings(fastTimings());
        m_state->links().setLocalLink(m_link);
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        // Being connected does not yet mean that the sessions are listed, so "a" is awaited before
        // it is selected.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->session(QStringLiteral("a")), 10000);
        m_state->selection().setSelection(QStringLiteral("a"));
    }

    // A new terminal of group g, shown in a window of its own.
    TerminalPane *openTerminal()
    {
        m_state->terminals()->newTerminal(QStringLiteral("g"));
        std::optional<ToolTab> tab;
        // The new tab appears in the group's layout some time after the request, so the layout is
        // polled. With several terminal tabs the last one wins; the wait's own result is not
        // needed, since an empty `tab` tells of the timeout.
        QTest::qWaitFor([&] {
            for (const ToolTab &t : m_state->browsers()->state(QStringLiteral("g")).layout().allTabs())
                if (t.tool == Tool::terminal)
                    tab = t;
            return tab.has_value();
        }, 10000);
        if (!tab)
            return nullptr;
        m_window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *pane = new TerminalPane(m_hosts->terminal, QStringLiteral("g"), *tab, m_window.get());
        column->addWidget(pane);
        m_window->resize(820, 560);
        m_window->show();
        // A widget holds the keyboard focus only in the active window, and the tests compare
        // QApplication::focusWidget() with the terminal's view.
        QApplication::setActiveWindow(m_window.get());
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return pane;
    }

    // Null while the pane at that index does not exist, is not a live terminal or has no view yet.
    // Callers therefore poll it before they use the result.
    TerminalView *viewOf(TerminalPane *pane, int index)
    {
        const auto panes = pane->panes();
        if (index >= int(panes.size()))
            return nullptr;
        auto *live = qobject_cast<ToolboxLiveTerminal *>(panes[index]);
        return live ? live->terminalView() : nullptr;
    }

private slots:
    // Runs after each test function, failed ones too. The window goes first because its panes work
    // with the hosts, then the hosts, which hold a bare pointer to the application, then the
    // application, and last the service its link talks to.
    void cleanup()
    {
        m_window.reset();
        m_hosts.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        // The chosen scheme belongs to the whole process, so a test that set dark or light must
        // not hand it on to the next.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // One shell serves the whole test, so each step has to recognise its own output among what
    // earlier steps left on the screen.
    void toolboxTerminalRoundTrips()
    {
        // The macros in connect_() return only from connect_() itself, so the test has to ask
        // whether it failed before it uses the link or the application.
        connect_();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_state->terminals()->canOpenTerminal(QStringLiteral("g")));
        TerminalPane *pane = openTerminal();
        QVERIFY(pane);
        // The tab's id is also the id of its shell session, which is why it can be looked up among
        // the term.open frames below.
        const ToolTab tab = pane->tab();
        QVERIFY(tab.id->startsWith(QStringLiteral("qv-")) && tab.id->endsWith(QStringLiteral("-terminal")));
        // The shell session is kept out of the session lists.
        QCOMPARE(m_state->links().withoutTerminalSessions(m_link->sessions()).size(), size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0), 10000);
        // A guarded pointer: should the pane replace or delete its view, this turns null instead
        // of dangling.
        QPointer<TerminalView> view = viewOf(pane, 0);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("$")), 10000);
        QCOMPARE(pane->title(), QDir(m_folder.path()).dirName());
        // The first pane takes the keyboard; typed keys reach the shell and its output comes back.
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(view), 5000);
        QVERIFY(m_state->presentation().isBrowserFocused());
        // The shell works out the sum, so "sum-42" can only come from its output. The typed line,
        // which the terminal echoes, shows "sum-$((40+2))" and does not satisfy the wait.
        type(view, QStringLiteral("echo sum-$((40+2))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("sum-42")), 10000);
        // The shell's size follows the view's.
        type(view, QStringLiteral("stty size"));
        // stty prints rows first, then columns: a view of 30 rows and 100 columns is looked for as
        // "30 100".
        const QString size = QStringLiteral("%1 %2").arg(view->rowCount()).arg(view->columns());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(size), 10000);
        m_window->resize(700, 420);
        // The resize counts only once the view's grid has changed. The short wait after it gives
        // the new size time to reach the shell before stty asks for it.
        QTRY_VERIFY_WITH_TIMEOUT(QStringLiteral("%1 %2").arg(view->rowCount()).arg(view->columns()) != size, 5000);
        QTest::qWait(200);
        // The screen is cleared first, so the size found next is the one printed after the resize.
        type(view, QStringLiteral("clear; stty size"));
        const QString resized = QStringLiteral("%1 %2").arg(view->rowCount()).arg(view->columns());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(resized), 10000);
        // Mouse reporting follows the program.
        QVERIFY(!view->mouseReporting());
        // Mode 1000 is the terminal's mouse button reporting; "h" turns it on and "l" off. The
        // doubled backslash leaves \033 for the shell's printf to turn into the escape character.
        type(view, QStringLiteral("printf '\\033[?1000h'"));
        QTRY_VERIFY_WITH_TIMEOUT(view->mouseReporting(), 10000);
        type(view, QStringLiteral("printf '\\033[?1000l'"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->mouseReporting(), 10000);
        // One open for the one terminal on screen.
        QCOMPARE(opensOf(*m_service, *tab.id), 1);
    }

    // Every thread the window starts for a live session (the connection's reader, the terminal's
    // parsers, the pools) says what it is, so a profile or a debugger tells them apart: none is
    // left with the process's own name, as a thread that never names itself is.
    void everyThreadItStartsHasAName()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        TerminalPane *pane = openTerminal();
        QVERIFY(pane);
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0), 10000);
        QPointer<TerminalView> view = viewOf(pane, 0);
        // A full round trip first, so that the threads that read the connection and parse the
        // output have run before the list is taken.
        type(view, QStringLiteral("echo named-$((6*7))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("named-42")), 10000);
        // On Linux a new thread starts with the name of the thread that made it, so one that never
        // names itself usually still shows the process's name. That is the name looked for here.
        QFile own(QStringLiteral("/proc/self/comm"));
        QVERIFY(own.open(QIODevice::ReadOnly));
        const QByteArray process = own.readAll().trimmed();
        // The main thread's task id equals the process id. It rightly bears the process's name, so
        // it is left out of the comparison below.
        const QString main = QStringLiteral("/proc/self/task/%1").arg(QCoreApplication::applicationPid());
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        // The directory holds one entry for each thread, named by its id. Threads may come and go
        // while it is read.
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly))
                continue; // ended since the listing
            const QByteArray name = comm.readAll().trimmed();
            names << QString::fromUtf8(name);
            if (tasks.filePath(task) == main)
                continue;
            QVERIFY2(name != process, qPrintable(names.join(u", ")));
        }
        // The loop alone would also pass if these threads had never started, so two of them are
        // asked for by name.
        QVERIFY2(names.contains(QStringLiteral("link reader")), qPrintable(names.join(u", ")));
        QVERIFY2(names.contains(QStringLiteral("term parser")), qPrintable(names.join(u", ")));
    }

    // Follows one tab from one pane to two, back to one and then to none, checking at each step
    // the panes, the sessions, and which view holds the keyboard.
    void splitCloseAndExit()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        TerminalPane *pane = openTerminal();
        QVERIFY(pane);
        // The tab keeps the id of its first session, so `first` names both the tab and the upper
        // pane's session throughout.
        const QString first = *pane->tab().id;
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0) && screenText(viewOf(pane, 0)).contains(QStringLiteral("$")), 10000);
        QPointer<TerminalView> top = viewOf(pane, 0);
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(top), 5000);
        // A split from the focused pane adds a pane below that takes the keyboard.
        QVERIFY(m_state->terminals()->splitFocusedTerminal());
        QTRY_COMPARE_WITH_TIMEOUT(int(pane->panes().size()), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 1), 10000);
        QPointer<TerminalView> bottom = viewOf(pane, 1);
        // The sessions are listed in the order of the panes, so index 1 is the one the split has
        // just added.
        const QString second = m_state->terminals()->terminalSessions(pane->tab(), QStringLiteral("g")).at(1);
        // The entry is keyed by the tab's id and holds the session of the pane with the keyboard.
        // It moves to `second` on the split and back to `first` when that pane closes.
        QCOMPARE(m_state->terminals()->terminalFocus[first], second);
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(bottom), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(bottom).contains(QStringLiteral("$")), 10000);
        // The first terminal must still count one open: splitting the tab may not reopen the shell
        // that was already there.
        QCOMPARE(opensOf(*m_service, first), 1);
        QCOMPARE(opensOf(*m_service, second), 1);
        // Close with the keyboard in the second pane ends its session only.
        QVERIFY(m_state->terminals()->closeFocusedTerminalPane());
        QTRY_COMPARE_WITH_TIMEOUT(int(pane->panes().size()), 1, 10000);
        // The pane leaves the view and the session leaves the link separately, so both are
        // awaited; the first session must survive.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->session(second), 10000);
        QVERIFY(m_link->session(first));
        QCOMPARE(m_state->terminals()->terminalFocus[first], first);
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(top), 5000);
        // With one pane, Close does not close a pane: the tab's Close does.
        QVERIFY(!m_state->terminals()->closeFocusedTerminalPane());
        // A shell that exits: its session is gone and the reconcile closes the tab.
        m_state->terminals()->startTerminalWatch();
        type(top, QStringLiteral("exit"));
        // Nothing in the test closes this tab. It goes because its session did, so the wait covers
        // the shell's exit, the news of it and the reconcile.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->browsers()->state(QStringLiteral("g")).layout().allTabs().empty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->session(first), 10000);
        // The pane still exists, since the test's window owns it and not the layout, and now has
        // no terminal to show.
        QVERIFY(pane->unavailable());
    }

    // The same command draws the same screen whether its output comes whole or cut into
    // frames of 1 to 12 bytes.
    void cutOutputDrawsTheSameScreen()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        // Each row mixes colour sequences with characters of two and three bytes, so a cut of a
        // few bytes can fall inside either. The typed line holds "row %s", so "row 6" appears only
        // once the loop has printed its last row.
        const QString command = QStringLiteral(
            "clear; for i in 1 2 3 4 5 6; do printf '\\033[1;3%sm\\xe7\\x95\\x8c\\xe7\\xab\\xaf row %s \\033[0m\\xc3\\xa9\\n' $i $i; done");
        QStringList screens;
        // The first round sends no control request and takes the output as it comes; the second
        // has the service cut it.
        for (int cut : {0, 5}) {
            if (cut)
                m_service->control("POST", QStringLiteral("/test/term"), {{"cut", cut}});
            TerminalPane *pane = openTerminal();
            QVERIFY(pane);
            QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0) && screenText(viewOf(pane, 0)).contains(QStringLiteral("$")), 10000);
            TerminalView *view = viewOf(pane, 0);
            type(view, command);
            QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("row 6")), 10000);
            // "row 6" may show before the rest of its line and the next prompt have arrived, so
            // the screen gets time to come to rest before it is read.
            QTest::qWait(300);
            screens << screenText(view);
            // Deletes the pane and `view` with it; the text was copied out before.
            m_window.reset();
        }
        // The two texts are compared as wholes; the check for "row 3" after it keeps two blank
        // screens from passing as equal.
        QCOMPARE(screens.at(1), screens.at(0));
        QVERIFY(screens.at(0).contains(QStringLiteral("row 3")));
    }

    // Shows that keys still reach the shell while the output comes faster than a person could
    // read: the flood must be well under way before Ctrl+C is sent.
    void inputGoesOutUnderAFlood()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        TerminalPane *pane = openTerminal();
        QVERIFY(pane);
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0) && screenText(viewOf(pane, 0)).contains(QStringLiteral("$")), 10000);
        TerminalView *view = viewOf(pane, 0);
        // The counter already includes the prompt and whatever was sent before, so only its growth
        // from here on is measured.
        const qint64 before = m_service->control("GET", QStringLiteral("/test/term")).value("sentBytes").toInteger();
        type(view, QStringLiteral("yes 0123456789abcdefghijklmnopqrstuvwxyz"));
        // Each line of the flood is 36 characters and a line end, so two million bytes are more
        // than fifty thousand lines.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->control("GET", QStringLiteral("/test/term")).value("sentBytes").toInteger() - before > 2000000, 30000);
        // Ctrl+C in the middle of the flood stops it, and the next command runs.
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // Typed without waiting for the prompt. "after-5" shows only when the interrupt got
        // through, the shell ran the sum, and the output still on its way ahead of it was drawn.
        type(view, QStringLiteral("echo after-$((2+3))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("after-5")), 30000);
    }

    // The same kind of terminal outside the toolbox: a PaneLiveTerminal on a session that belongs
    // to no group, with a sample host standing in for the application's pane.
    void sessionPaneLiveTerminal()
    {
        connect_(QJsonArray {QJsonObject {{"session", sessionRecord("sh", "shell", m_folder.path(), QString())}}});
        if (QTest::currentTestFailed())
            return;
        // Declared before the window, so that it is destroyed after it: the live terminal is a
        // child of the window and works with this host.
        SamplePaneHost host;
        host.setLocalLink(m_link);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *live = new PaneLiveTerminal(m_link, *m_link->session(QStringLiteral("sh")), &host, &window);
        column->addWidget(live);
        window.resize(700, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(live->terminalView() && screenText(live->terminalView()).contains(QStringLiteral("$")), 10000);
        QPointer<TerminalView> view = live->terminalView();
        // A shell session in the dark scheme uses the shell theme.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        // The cursor's colour tells the shell theme here. It is polled because the terminal may
        // take up the new scheme a little after it is set.
        QTRY_COMPARE(live->terminal()->applied()->cursorHex, std::optional<quint32>(0xF0B341));
        // Not selected: no keyboard; a click selects the session and still reaches the view.
        QVERIFY(QApplication::focusWidget() != view);
        // A single click must do two things: tell the host which session is selected, and give the
        // view the keyboard.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(host.selection(), std::optional<QString>(QStringLiteral("sh")));
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(view), 5000);
        type(view, QStringLiteral("exit"));
        QTRY_VERIFY_WITH_TIMEOUT(live->notice()->isVisible(), 10000);
        QCOMPARE(live->notice()->text(), QStringLiteral("This session has ended."));
        // Still one open after the change of scheme, the click and the end of the shell: an ended
        // session is not opened again.
        QCOMPARE(opensOf(*m_service, QStringLiteral("sh")), 1);
    }

private:
    // A paired computer of that name with a shell session, through the application's own
    // remote link, its live terminal shown in a window with the keyboard.
    struct PairedShell {
        // The order of the members matters, as they are destroyed from the last to the first: the
        // window with its live terminal goes before the host it uses, and the service goes last.
        LinkService service;
        MacLink *remote = nullptr;
        SamplePaneHost host;
        QWidget window;
        PaneLiveTerminal *live = nullptr;
        QPointer<TerminalView> view;
    };
    // Returns early from its own checks only, like connect_(), so its callers ask
    // currentTestFailed() before using the members.
    void openPairedShell(PairedShell &p, const QString &name)
    {
        QVERIFY(p.service.start(QJsonObject {{"id", "studio"}, {"name", name}}, {},
                                QJsonObject {{"sessions", QJsonArray {QJsonObject {{"session", sessionRecord("sh", "shell", m_folder.path(), QString())}}}}}));
        // The application makes this link itself, so the test does not call connect(); it only
        // waits for the connection.
        p.remote = m_state->computers()->makeRemoteLink(p.service.record());
        QVERIFY(waitConnected(*p.remote));
        QTRY_VERIFY_WITH_TIMEOUT(p.remote->session(QStringLiteral("sh")), 10000);
        QVERIFY(!p.remote->isThisComputer());
        // The host's local link stays the one to this computer, while the terminal below runs on
        // the remote one. The session is thus shown here but belongs to the paired computer.
        p.host.setLocalLink(m_link);
        auto *column = new QVBoxLayout(&p.window);
        p.live = new PaneLiveTerminal(p.remote, *p.remote->session(QStringLiteral("sh")), &p.host, &p.window);
        column->addWidget(p.live);
        p.window.resize(900, 400);
        p.window.show();
        QApplication::setActiveWindow(&p.window);
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        QTRY_VERIFY_WITH_TIMEOUT(p.live->terminalView() && screenText(p.live->terminalView()).contains(QStringLiteral("$")), 10000);
        p.view = p.live->terminalView();
        // The click gives the view the keyboard, which the tests later expect to return to it
        // after the question is answered.
        QTest::mouseClick(p.view, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE_WITH_TIMEOUT(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(p.view), 5000);
    }

private slots:
    // Runs the same copy three times: refused, allowed, and then without a question. The
    // clipboard's text and the stored setting are checked after each answer.
    void aPairedComputersProgramCopiesOnceAllowed()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        PairedShell paired;
        openPairedShell(paired, QStringLiteral("Studio"));
        if (QTest::currentTestFailed())
            return;
        MacLink *remote = paired.remote;
        PaneLiveTerminal *live = paired.live;
        QPointer<TerminalView> view = paired.view;
        // A known text to begin with, so that an unchanged clipboard can be told from one a
        // program wrote to.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The permission is stored per computer, under a key made from the link's id, so allowing
        // one computer says nothing about another.
        const QString key = settings::terminalClipboardAllowed[remote->id()].key();
        // Has the shell send OSC 52, the sequence by which a program sets the clipboard, with the
        // word in base64. The marker printed after it shows that the terminal has drawn past the
        // sequence. Marks 1, 3 and 5 give "mark-2", "mark-4" and "mark-6", so an earlier marker
        // still on screen cannot end a later wait.
        const auto copyFrom = [&](const char *word, int mark) {
            type(view, QStringLiteral("printf '\\e]52;c;%s\\a' $(printf %1 | base64); echo mark-$((%2+1))").arg(QLatin1String(word)).arg(mark));
            QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("mark-%1").arg(mark + 1)), 10000);
        };
        const auto button = [&](const char *name) { return live->clipboardQuestion()->findChild<QPushButton *>(QLatin1String(name)); };

        // The first copy asks, naming the program, the session and the computer.
        copyFrom("secret", 1);
        QTRY_VERIFY(live->clipboardQuestion()->isVisible());
        QVERIFY(live->rect().contains(live->clipboardQuestion()->geometry()));
        // A blank title falls back to "Shell". The title is read from the view, since the shell of
        // the machine running the test may set one of its own.
        const QString program = view->title().trimmed().isEmpty() ? QStringLiteral("Shell") : view->title().trimmed();
        const auto *question = live->clipboardQuestion()->findChild<QLabel *>();
        // The label holds a title that a program chose, so it must be plain text: markup in it is
        // then shown and not rendered.
        QCOMPARE(question->textFormat(), Qt::PlainText);
        // The count is of the decoded text: "secret" has 6 characters, though its base64 form has
        // 8.
        QCOMPARE(question->text(), program + QStringLiteral(" in sh on Studio wants to copy 6 characters to the clipboard. Allow programs on Studio to copy?"));
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        // Don't Allow: nothing copied, nothing remembered.
        QTest::mouseClick(button("terminalClipboardRefuse"), Qt::LeftButton);
        QTRY_VERIFY(!live->clipboardQuestion()->isVisible());
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        // The key must be absent, not merely false: a refusal answers this one request, so the
        // next copy asks again.
        QVERIFY(!SettingsStore::standard()->contains(key));
        // The buttons took the click, but typing has to go on in the terminal without another
        // click there.
        QTRY_COMPARE(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(view));

        // Asked again, and allowed: the text is copied and the computer remembered.
        copyFrom("secret", 3);
        QTRY_VERIFY(live->clipboardQuestion()->isVisible());
        QTest::mouseClick(button("terminalClipboardAllow"), Qt::LeftButton);
        QTRY_COMPARE(clipboardText(), QStringLiteral("secret"));
        QVERIFY(live->clipboardNotice()->isVisible());
        QCOMPARE(live->clipboardNotice()->text(), program + QStringLiteral(" in sh copied 6 characters"));
        QVERIFY(SettingsStore::standard()->boolValue(key));
        QTRY_COMPARE(QPointer<QWidget>(QApplication::focusWidget()), QPointer<QWidget>(view));

        // From then on that computer's programs copy without asking.
        copyFrom("again", 5);
        // Another word than before, so the clipboard can only match if this third copy went
        // through.
        QTRY_COMPARE(clipboardText(), QStringLiteral("again"));
        QVERIFY(!live->clipboardQuestion()->isVisible());
        // Takes the permission back, so that a later test using the same key is asked again.
        SettingsStore::standard()->remove(key);
    }

    // A program's title and a computer's name are shown as written: a "%1" in the title moves
    // nothing of the sentence, and direction controls in either turn none of it around.
    void aTitleReadsAsWrittenInTheQuestion()
    {
        connect_();
        if (QTest::currentTestFailed())
            return;
        PairedShell paired;
        // The name carries a right-to-left override, U+202E, in its middle. The question is
        // expected to read "Studio", with the control left out.
        openPairedShell(paired, QString::fromUtf8("Stu\u202Edio"));
        if (QTest::currentTestFailed())
            return;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The title "vim %1 of", a right-to-left override, " notes.txt", then a copy of "secret".
        type(paired.view, QStringLiteral("printf '\\e]0;vim %%1 of\\342\\200\\256 notes.txt\\a'; "
                                         "printf '\\e]52;c;%s\\a' $(printf secret | base64); echo mark-$((6+1))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(paired.view).contains(QStringLiteral("mark-7")), 10000);
        QTRY_VERIFY(paired.live->clipboardQuestion()->isVisible());
        const auto *question = paired.live->clipboardQuestion()->findChild<QLabel *>();
        // printf turns "%%1" into "%1", and that must survive as text. If the sentence were filled
        // by chained arg() calls, the computer's name or the count could land in the title's "%1".
        QCOMPARE(question->text(), QStringLiteral("vim %1 of notes.txt in sh on Studio wants to copy 6 characters to the clipboard. "
                                                  "Allow programs on Studio to copy?"));
        QTest::mouseClick(paired.live->clipboardQuestion()->findChild<QPushButton *>(QStringLiteral("terminalClipboardAllow")), Qt::LeftButton);
        QTRY_COMPARE(clipboardText(), QStringLiteral("secret"));
        // The notice shows the same title, so it has to keep the "%1" and leave out the direction
        // control just as the question does.
        QCOMPARE(paired.live->clipboardNotice()->text(), QStringLiteral("vim %1 of notes.txt in sh copied 6 characters"));
        SettingsStore::standard()->remove(settings::terminalClipboardAllowed[paired.remote->id()].key());
    }

    // Draws a toolbox shell and an agent's session in each scheme and measures the pictures before
    // saving them, so a blank or wrongly coloured terminal fails without anyone looking at the
    // images.
    void screenshots()
    {
        QByteArray agentBytes = "\x1b[1;38;5;209m\xe2\x9c\xbb Claude Code\x1b[0m  \x1b[2m~/web\x1b[0m\r\n\r\n"
                                "\x1b[32m\xe2\x97\x8f\x1b[0m Read \x1b[1msrc/login.ts\x1b[0m (120 lines)\r\n"
                                "\x1b[32m\xe2\x97\x8f\x1b[0m Update \x1b[4msrc/login.ts\x1b[0m  \x1b[31m-1\x1b[0m \x1b[32m+3\x1b[0m\r\n"
                                "  \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e wide text \xf0\x9f\x99\x82 done\r\n"
                                "  \xe2\x9c\x85 tests \xe2\x9a\xa1 fast \xf0\x9f\x9a\x80 shipped \xe4\xb8\xad\xe6\x96\x87 \xe3\x81\x8b\xe3\x81\xaa \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\r\n"
                                "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\r\n\x1b[1m>\x1b[0m ";
        const QString path = m_folder.filePath(QStringLiteral("agent.bytes"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(agentBytes);
        // Closing writes out what is still buffered, so the file is complete before the service is
        // given its path.
        file.close();
        QJsonObject agent = sessionRecord("ag", "claude", m_folder.path(), QString());
        // The "terminal" entry names the file whose bytes the agent's terminal shows, so its
        // screen is the same on each run.
        connect_(QJsonArray {QJsonObject {{"session", agent}, {"terminal", QJsonObject {{"file", path}}}}});
        if (QTest::currentTestFailed())
            return;
        for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
            TerminalPane *pane = openTerminal();
            QVERIFY(pane);
            QTRY_VERIFY_WITH_TIMEOUT(viewOf(pane, 0) && screenText(viewOf(pane, 0)).contains(QStringLiteral("$")), 10000);
            TerminalView *view = viewOf(pane, 0);
            type(view, QStringLiteral("printf '\\033[1;32mok\\033[0m \\xe6\\x97\\xa5\\xe6\\x9c\\xac\\xe8\\xaa\\x9e wide \\xe2\\x9a\\xa1\\xf0\\x9f\\x9a\\x80 \\033[4;34mhttps://example.com\\033[0m\\n'; ls -a"));
            QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("example.com")), 10000);
            // A selection of the second row.
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(4, view->cellSize().height() + 4));
            QTest::mouseMove(view, QPoint(view->cellSize().width() * 20, view->cellSize().height() + 4));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->cellSize().width() * 20, view->cellSize().height() + 4));
            QTest::qWait(100);
            {
                // The shell's ground in the appearance's colour, the green "ok" and the wide
                // glyphs drawn in their cells, and the selection's colour behind the second row.
                const TerminalTheme &shell = TerminalTheme::forShell(scheme == ui::ColorScheme::light);
                const QImage shot = picture(m_window.get());
                const QColor ground = TerminalTheme::color(shell.backgroundHex);
                // A pixel 3 in from the lower right corner, where no text is expected, so it shows
                // the bare ground. A distance below 8 allows for small rounding in the picture.
                const QColor blank = colourAt(shot, m_window.get(), view, QPointF(view->width() - 3, view->height() - 3));
                QVERIFY2(colourDistance(blank, ground) < 8, qPrintable(blank.name() + QStringLiteral(" where the ground is ") + ground.name()));
                // The wide character after "ok " keeps the typed command from matching: there "ok"
                // is followed by an escape written out as text.
                const QPoint ok = terminalFind(view, QStringLiteral("ok \u65e5"));
                QVERIFY(ok.x() >= 0);
                const QRect okCells = terminalCells(view, ok.y(), ok.x(), 2);
                // Bold green may be drawn in the normal green, index 2, or the bright one, index
                // 10, so the pixels of both are added up.
                const int green = inkedPixels(shot, m_window.get(), view, TerminalTheme::color(shell.ansiHex[2]), okCells)
                                  + inkedPixels(shot, m_window.get(), view, TerminalTheme::color(shell.ansiHex[10]), okCells);
                QVERIFY2(green >= 10, qPrintable(QString::number(green)));
                // Skips "ok" and the space, 3 cells, and looks at the next 6: three wide
                // characters of two cells each.
                QVERIFY(glyphPixels(shot, m_window.get(), view, terminalCells(view, ok.y(), ok.x() + 3, 6), ground) >= 30);
                QVERIFY(shell.selectionHex);
                const QColor chosen = TerminalTheme::color(*shell.selectionHex);
                // The most common colour in the first 20 cells of the selected row, so its glyphs
                // do not matter. The same stretch of the last row is checked below to still have
                // the plain ground.
                const QColor behind = cellGround(shot, m_window.get(), view, terminalCells(view, 1, 0, 20));
                QVERIFY2(colourDistance(behind, chosen) < 8, qPrintable(behind.name() + QStringLiteral(" behind the selection, not ") + chosen.name()));
                QVERIFY(colourDistance(cellGround(shot, m_window.get(), view, terminalCells(view, view->rowCount() - 1, 0, 20)), ground) < 8);
            }
            saveArtifact(m_window.get(), QStringLiteral("toolbox-terminal-") + suffix);

            // Host and window live for one round only, so each scheme gets a newly made agent
            // terminal.
            SamplePaneHost host;
            host.setLocalLink(m_link);
            QWidget window;
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto *live = new PaneLiveTerminal(m_link, *m_link->session(QStringLiteral("ag")), &host, &window);
            column->addWidget(live);
            window.resize(700, 300);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(live->terminalView() && screenText(live->terminalView()).contains(QStringLiteral("wide text")), 10000);
            QCOMPARE(*live->terminal()->applied(), TerminalTheme::forAgent(scheme == ui::ColorScheme::light));
            // A selection over the wide characters' row.
            TerminalView *agentView = live->terminalView();
            const QSize cell = agentView->cellSize();
            // Row index 4 is the fifth line of the agent's screen. After two spaces, three wide
            // characters fill cells 2 to 7, a space cell 8, and "wide text" cells 9 to 17, so the
            // drag from cell 2 to the start of cell 18 covers just that. Counting a wide character
            // as one cell would miss the words.
            QTest::mousePress(agentView, Qt::LeftButton, {}, QPoint(cell.width() * 2 + 2, cell.height() * 4 + 4));
            QTest::mouseMove(agentView, QPoint(cell.width() * 18, cell.height() * 4 + 4));
            QTest::mouseRelease(agentView, Qt::LeftButton, {}, QPoint(cell.width() * 18, cell.height() * 4 + 4));
            QVERIFY(agentView->selectedText().contains(QStringLiteral("wide text")));
            QTest::qWait(100);
            {
                // The agent's ground, its name in its own orange, and the wide glyphs drawn.
                const TerminalTheme &theme = TerminalTheme::forAgent(scheme == ui::ColorScheme::light);
                const QImage shot = picture(&window);
                const QColor ground = TerminalTheme::color(theme.backgroundHex);
                const QColor blank = colourAt(shot, &window, agentView, QPointF(agentView->width() - 3, agentView->height() - 3));
                QVERIFY2(colourDistance(blank, ground) < 8, qPrintable(blank.name() + QStringLiteral(" where the ground is ") + ground.name()));
                const QPoint name = terminalFind(agentView, QStringLiteral("Claude Code"));
                QVERIFY(name.x() >= 0);
                // The agent's name was written with palette colour 209, so its 11 cells must hold
                // ink of that very colour.
                QVERIFY(inkedPixels(shot, &window, agentView, TerminalTheme::color(TerminalTheme::paletteHex(209)), terminalCells(agentView, name.y(), name.x(), 11)) >= 40);
                const QPoint done = terminalFind(agentView, QStringLiteral("done"));
                QVERIFY(done.x() >= 0);
                const QPoint wide = terminalFind(agentView, QStringLiteral("\u4e2d\u6587"));
                QVERIFY(wide.x() >= 0);
                // Two wide characters take four cells; a missing glyph would leave too few pixels
                // that differ from the ground.
                QVERIFY(glyphPixels(shot, &window, agentView, terminalCells(agentView, wide.y(), wide.x(), 4), ground) >= 30);
                QVERIFY(glyphPixels(shot, &window, agentView, terminalCells(agentView, done.y(), done.x(), 4), ground) >= 20);
            }
            saveArtifact(&window, QStringLiteral("agent-terminal-") + suffix);
            // Copied before the window is reset, since the pane it comes from is deleted with it.
            const ToolTab done = pane->tab();
            m_window.reset();
            // Deleting the window leaves the tab in the layout. It is closed here so that the next
            // round's openTerminal() does not pick it up again.
            m_state->toolbox()->closeTab(done, QStringLiteral("g"));
        }
    }
};

QTEST_MAIN(TestLiveTerminals)
#include "test_live_terminals.moc"
