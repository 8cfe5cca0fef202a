// The keyboard in terminal view, on the whole application against the stand-in: in a group of
// three panes shown as terminals, choosing a session in the sidebar or clicking into a terminal
// gives that terminal the keyboard, typed keys reach the stand-in's real shell as terminal
// input and its echo comes back, and nothing typed goes out as a prompt. Mouse and keys go to
// the real window, as a person's would.

#include "TerminalWindowTest.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/RootView.h"
#include "App/WorkspaceView.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Session/Views/Pane/ViewModeSwitch.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Typography.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>

#include <csignal>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"%3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                              w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
}

// The signals a process ignores, from the kernel's account of it.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

// While it lives, this process ignores SIGINT and SIGQUIT, as a job that a script starts in the
// background does (bash without job control starts it so), and so does every program it starts.
class AsABackgroundJob {
public:
    AsABackgroundJob()
    {
        m_int = std::signal(SIGINT, SIG_IGN);
        m_quit = std::signal(SIGQUIT, SIG_IGN);
    }
    ~AsABackgroundJob()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGQUIT, m_quit);
    }

private:
    void (*m_int)(int);
    void (*m_quit)(int);
};

} // namespace

class TestTerminalKeyboard : public TerminalWindowTest {
    Q_OBJECT

    int inputFrames() const
    {
        int n = 0;
        for (const QJsonValue &v : m_running->receivedFrames())
            n += v.toObject().value(QLatin1String("type")) == QLatin1String("input");
        return n;
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { freshFolder(); }
    void cleanup() { closeWindow(); }

    void typedKeysGoToTheClickedTerminal()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QJsonObject logs = standinSession(QStringLiteral("logs"), QStringLiteral("idle"), QStringLiteral("g"));
        logs.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        QVERIFY(m_running->start({logs, standinSession(QStringLiteral("deps"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("web"), QStringLiteral("idle"), QStringLiteral("g"))}));
        sessionViewMode::write(SessionViewMode::activity);
        window()->resize(1400, 800);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));

        // The group shown, then switched to terminals with the view-mode switch.
        QTRY_VERIFY_WITH_TIMEOUT(sidebarRow(QStringLiteral("deps")), 10000);
        click(sidebarRow(QStringLiteral("deps")), QPoint(30, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("deps")));
        ViewModeSwitch *modes = nullptr;
        QTRY_VERIFY((modes = window()->findChild<ViewModeSwitch *>()) && modes->isVisible());
        ui::SegmentButton *terminalSegment = nullptr;
        for (ui::SegmentButton *segment : modes->findChildren<ui::SegmentButton *>())
            if (segment->option().value.toString() == sessionViewMode::rawValue(SessionViewMode::terminal))
                terminalSegment = segment;
        QVERIFY(terminalSegment);
        click(terminalSegment, terminalSegment->rect().center());
        QTRY_COMPARE(sessionViewMode::read(), SessionViewMode::terminal);
        QTRY_VERIFY_WITH_TIMEOUT(terminalOf(QStringLiteral("logs")) && terminalOf(QStringLiteral("deps"))
                                     && terminalOf(QStringLiteral("web")), 10000);
        QPointer<TerminalView> shell = terminalOf(QStringLiteral("logs"))->terminalView();
        QPointer<TerminalView> deps = terminalOf(QStringLiteral("deps"))->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("$")), 15000);
        // The selected pane's terminal holds the keyboard.
        QTRY_VERIFY2(QApplication::focusWidget() == deps, qPrintable(describe(QApplication::focusWidget())));

        // Choosing the shell in the sidebar gives its terminal the keyboard.
        click(sidebarRow(QStringLiteral("logs")), QPoint(30, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));
        QTRY_VERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));
        QTest::qWait(100); // a late focus request would move it now
        QVERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));
        typeLine(QStringLiteral("echo hi-$((6*7))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("hi-42")), 10000);
        // The keys went out as terminal input, and the shell echoed the command itself.
        QVERIFY(screenText(shell).contains(QStringLiteral("echo hi-$((6*7))")));
        QVERIFY(m_running->framesFor(QStringLiteral("term.input"), QStringLiteral("logs")) > 0);

        // A click into another pane's terminal selects it and gives it the keyboard; a click
        // back into the shell's terminal gives the shell the keyboard again.
        click(deps, QPoint(40, 40));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("deps")));
        QTRY_VERIFY2(QApplication::focusWidget() == deps, qPrintable(describe(QApplication::focusWidget())));
        click(shell, QPoint(40, 40));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));
        QTRY_VERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));
        QTest::qWait(100);
        QVERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));
        typeLine(QStringLiteral("echo two-$((1+1))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("two-2")), 10000);

        // A focus request (as after sending from elsewhere) leaves the keyboard with the
        // terminal: the hidden reply field never takes it.
        m_running->state()->presentation().bumpComposerFocusRequest();
        QTest::qWait(100);
        QVERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));

        // Nothing typed went to a session as a prompt.
        QCOMPARE(inputFrames(), 0);
    }

    // The stand-in started as scripts/run.sh starts it, in the background of a script: Ctrl+C in
    // its shell's terminal interrupts the command that runs there.
    void ctrlCInterruptsTheShellsCommand()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QJsonObject logs = standinSession(QStringLiteral("logs"), QStringLiteral("idle"), QStringLiteral("g"));
        logs.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        {
            const AsABackgroundJob job;
            QVERIFY(m_running->start({logs}));
        }
        const quint64 interruptAndQuit = (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGQUIT - 1));
        QCOMPARE(ignoredSignals(m_running->service()->standin().pid()) & interruptAndQuit, interruptAndQuit);
        sessionViewMode::write(SessionViewMode::terminal);
        window()->resize(1200, 800);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY_WITH_TIMEOUT(sidebarRow(QStringLiteral("logs")), 10000);
        click(sidebarRow(QStringLiteral("logs")), QPoint(30, 12));
        QTRY_VERIFY_WITH_TIMEOUT(terminalOf(QStringLiteral("logs")), 10000);
        QPointer<TerminalView> shell = terminalOf(QStringLiteral("logs"))->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("$")), 15000);
        click(shell, QPoint(40, 40));
        QTRY_VERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));

        typeLine(QStringLiteral("sleep 30"));
        // The shell runs it: no prompt follows the command's line.
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("$ sleep 30")), 10000);
        QTest::qWait(500);
        QVERIFY(!screenText(shell).trimmed().endsWith(QLatin1Char('$')));
        QTest::keyClick(window()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        // The next line runs at once, not once the half minute is up.
        typeLine(QStringLiteral("echo after-$((3*4))"));
        QTRY_VERIFY2_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("after-12")), qPrintable(screenText(shell)), 10000);
        QVERIFY(screenText(shell).contains(QStringLiteral("^C")));
    }

    // Ctrl+W in a shell's terminal is the shell's rub-out of a word; the window's Close is
    // reached there as Ctrl+Shift+W. In the settings window Ctrl+W and Escape close it.
    void theCloseKeyInATerminalAndInSettings()
    {
        QPointer<TerminalView> shell = startInShellTerminal({standinSession(QStringLiteral("deps"), QStringLiteral("idle"), QStringLiteral("g"))});
        QVERIFY2(shell, qPrintable(describe(QApplication::focusWidget())));
        QCOMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));

        const auto sentToShell = [this] {
            QByteArray bytes;
            for (const QJsonValue &v : m_running->receivedFrames()) {
                const QJsonObject f = v.toObject();
                if (f.value(QLatin1String("type")) == QLatin1String("term.input") && f.value(QLatin1String("sessionId")) == QLatin1String("logs"))
                    bytes += QByteArray::fromBase64(f.value(QLatin1String("data")).toString().toLatin1());
            }
            return bytes;
        };
        const auto kills = [this] {
            return m_running->framesFor(QStringLiteral("session.kill"), QStringLiteral("logs"))
                + m_running->framesFor(QStringLiteral("session.kill"), QStringLiteral("deps"));
        };

        // A word typed, then rubbed out by the shell: only the rest of the line runs.
        m_running->forgetFrames();
        for (const QChar c : QStringLiteral("echo kept-$((2*3)) lost"))
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        QTest::keyClick(window()->windowHandle(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(sentToShell().contains('\x17'), 10000);
        QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("kept-6")), 10000);
        QVERIFY(!screenText(shell).contains(QStringLiteral("kept-6 lost")));
        QCOMPARE(kills(), 0);
        QVERIFY(m_running->state()->links().localLink()->session(QStringLiteral("logs")));

        // Settings: Ctrl+W closes it, and so does Escape; no session ends.
        for (const auto &[key, modifiers] : {std::pair {Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                              std::pair {Qt::Key_Escape, Qt::KeyboardModifiers()}}) {
            m_running->app()->showSettings();
            QWidget *settings = nullptr;
            QTRY_VERIFY((settings = QApplication::activeWindow()) && settings->objectName() == QLatin1String("settings"));
            QPointer<QWidget> guard(settings);
            QTest::keyClick(settings->windowHandle(), key, modifiers);
            QTRY_VERIFY(!guard || !guard->isVisible());
            QTest::qWait(200);
            QCOMPARE(kills(), 0);
        }
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        click(shell, QPoint(40, 40));
        QTRY_VERIFY2(QApplication::focusWidget() == shell, qPrintable(describe(QApplication::focusWidget())));

        // Ctrl+Shift+W in the terminal is the menu's Close: it ends the selected session.
        QAction *endItem = m_running->menuItem(QStringLiteral("End Session"));
        QVERIFY(endItem);
        QCOMPARE(endItem->objectName(), QStringLiteral("closeCommand"));
        QTest::keyClick(window()->windowHandle(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_running->framesFor(QStringLiteral("session.kill"), QStringLiteral("logs")), 1, 10000);
        QCOMPARE(m_running->framesFor(QStringLiteral("session.kill"), QStringLiteral("deps")), 0);
    }
};

QTEST_MAIN(TestTerminalKeyboard)
#include "test_terminal_keyboard.moc"
