// A program's copy to the clipboard (OSC 52), on the whole application against the stand-in's
// real shells: in a group of two shell sessions shown as terminals, a shell in the background
// leaves the clipboard as it was; the terminal the person types into copies and its pane says
// so at its foot; more than 64 KiB is refused, and said so; with another window active even
// the focused terminal copies nothing. Keys and clicks go to the real window.

#include "TerminalWindowTest.h"
#include "App/Selection.h"

#include "App/WorkspaceView.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// The OSC 52 copy of `command`'s output, as a shell line.
QString copyLine(const QString &command)
{
    return QStringLiteral("printf '\\e]52;c;%s\\a' $(") + command + QStringLiteral(" | base64 -w0)");
}

} // namespace

class TestTerminalClipboard : public TerminalWindowTest {
    Q_OBJECT

    // The notice is on screen at the foot of its pane, inside it.
    static bool noticeShown(PaneLiveTerminal *live)
    {
        QLabel *notice = live->clipboardNotice();
        return notice->isVisible() && live->rect().contains(notice->geometry())
            && notice->geometry().bottom() > live->height() / 2 && notice->width() > 20;
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { freshFolder(); }
    void cleanup() { closeWindow(); }

    void onlyTheTerminalWithTheKeyboardCopies()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QJsonObject logs = standinSession(QStringLiteral("logs"), QStringLiteral("idle"), QStringLiteral("g"));
        logs.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        logs.insert(QStringLiteral("title"), QStringLiteral("Server logs"));
        QJsonObject other = standinSession(QStringLiteral("other"), QStringLiteral("idle"), QStringLiteral("g"));
        other.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        QVERIFY(m_running->start({logs, other}));
        window()->resize(1400, 800);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));

        // A group of shells offers no activity: its panes show their terminals.
        QTRY_VERIFY_WITH_TIMEOUT(sidebarRow(QStringLiteral("logs")), 10000);
        click(sidebarRow(QStringLiteral("logs")), QPoint(30, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));
        QTRY_VERIFY_WITH_TIMEOUT(terminalOf(QStringLiteral("logs")) && terminalOf(QStringLiteral("other")), 15000);
        PaneLiveTerminal *mine = terminalOf(QStringLiteral("logs"));
        PaneLiveTerminal *background = terminalOf(QStringLiteral("other"));
        QPointer<TerminalView> shell = mine->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("$")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(background->terminalView()).contains(QStringLiteral("$")), 15000);
        click(shell, QPoint(40, 40));
        QTRY_VERIFY(QApplication::focusWidget() == shell);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        // The shell in the background copies: nothing changes, and its pane says nothing.
        m_running->state()->links().localLink()->sendTerminalInput(QStringLiteral("other"),
                                                           (copyLine(QStringLiteral("printf secret")) + QStringLiteral("; echo bg-$((2+2))\r")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(background->terminalView()).contains(QStringLiteral("bg-4")), 10000);
        QTest::qWait(200);
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QVERIFY(!background->clipboardNotice()->isVisible());
        QVERIFY(!mine->clipboardNotice()->isVisible());

        // The terminal the person types into copies, and its pane says which program did.
        typeLine(copyLine(QStringLiteral("printf secret")));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QStringLiteral("secret"), 10000);
        QTRY_VERIFY(noticeShown(mine));
        const QString program = shell->title().trimmed().isEmpty() ? QStringLiteral("Shell") : shell->title().trimmed();
        QCOMPARE(mine->clipboardNotice()->text(), program + QStringLiteral(" in Server logs copied 6 characters"));
        QCOMPARE(mine->clipboardNotice()->textFormat(), Qt::PlainText);
        QVERIFY(!background->clipboardNotice()->isVisible());
        // It goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!mine->clipboardNotice()->isVisible(), LiveTerminalHost::kClipboardNoticeMs + 5000);

        // More than 64 KiB is refused, and said so.
        typeLine(copyLine(QStringLiteral("head -c 70000 /dev/zero | tr '\\0' a")) + QStringLiteral("; echo big-$((3+3))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("big-6")), 10000);
        QTRY_VERIFY(noticeShown(mine));
        QCOMPARE(mine->clipboardNotice()->text(), program + QStringLiteral(" in Server logs tried to copy more than 64 KB: nothing was copied"));
        QCOMPARE(clipboardText(), QStringLiteral("secret"));

        // Another window is active: the terminal keeps its focus there, but copies nothing.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(!window()->isActiveWindow());
        m_running->state()->links().localLink()->sendTerminalInput(QStringLiteral("logs"),
                                                           (copyLine(QStringLiteral("printf later")) + QStringLiteral("; echo away-$((4+4))\r")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(shell).contains(QStringLiteral("away-8")), 10000);
        QTest::qWait(200);
        QCOMPARE(clipboardText(), QStringLiteral("secret"));
    }
};

QTEST_MAIN(TestTerminalClipboard)
#include "test_terminal_clipboard.moc"
