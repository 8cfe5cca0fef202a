// Every menu command with a shipped key, from a shell's terminal that holds the keyboard in the
// whole application against the stand-in: the key the keyboard settings' note names for it
// (its own key where the terminal lets that through) runs that command and no other, typed at
// the window as a person types it.

#include "TerminalWindowTest.h"
#include "App/BrowserController.h"
#include "App/Menus.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/Links.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "App/TerminalsController.h"

#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/ShortcutCheck.h"
#include "Features/Keyboard/Model/TerminalKeys.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"
#include "tests/browser/PageServer.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What a command needs before its item is offered.
enum class Stage { terminal, twoTabs, twoTabsFirstInFront, page, pageWithForward, canvas };

Stage stageOf(const QString &id)
{
    if (id == QLatin1String("tool.next") || id == QLatin1String("tool.previous") || id == QLatin1String("tab.moveLeft"))
        return Stage::twoTabs;
    if (id == QLatin1String("tab.moveRight"))
        return Stage::twoTabsFirstInFront;
    if (id == QLatin1String("browser.reload") || id == QLatin1String("browser.back") || id == QLatin1String("browser.inspector")
        || id == QLatin1String("design.toggle"))
        return Stage::page;
    if (id == QLatin1String("browser.forward"))
        return Stage::pageWithForward;
    if (id == QLatin1String("canvas.fit"))
        return Stage::canvas;
    return Stage::terminal;
}

} // namespace

class TestTerminalCommandKeys : public TerminalWindowTest {
    Q_OBJECT

    PageServer m_pages;

    TerminalView *shell() const
    {
        PaneLiveTerminal *live = terminalOf(QStringLiteral("logs"));
        return live ? live->terminalView() : nullptr;
    }

    // The keyboard back in the shell's terminal, by a click into it.
    bool intoTheShell()
    {
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()) || !QTest::qWaitFor([&] { return shell(); }, 10000))
            return false;
        // A tool that opened a moment ago gives its own field the keyboard a turn later.
        QTest::qWait(300);
        click(shell(), QPoint(40, 40));
        if (!QTest::qWaitFor([&] { return shell() && QApplication::focusWidget() == shell(); }, 5000))
            return false;
        QTest::qWait(300);
        return QApplication::focusWidget() == shell();
    }

    bool frontTitle(const QString &title)
    {
        Application *state = m_running->state();
        return QTest::qWaitFor([&] {
            const auto front = state->toolbox()->frontToolTab();
            BrowserPage *page = front ? state->browser()->browserPage(QStringLiteral("g"), front->tab) : nullptr;
            return page && page->title() == title;
        }, 20000);
    }

    bool prepare(Stage stage)
    {
        ToolboxController *tools = m_running->state()->toolbox();
        switch (stage) {
        case Stage::terminal: break;
        case Stage::twoTabs:
        case Stage::twoTabsFirstInFront:
            tools->toggleTool(Tool::browser);
            tools->newBrowserTab();
            if (!QTest::qWaitFor([&] { return m_running->state()->browsers()->state(QStringLiteral("g")).layout().allTabs().size() == 2; }, 5000)) {
                qWarning() << "tabs" << m_running->state()->browsers()->state(QStringLiteral("g")).layout().allTabs().size();
                return false;
            }
            if (stage == Stage::twoTabsFirstInFront)
                tools->previousTool();
            break;
        case Stage::page:
        case Stage::pageWithForward:
            m_running->state()->browser()->openInBrowser(QUrl(m_pages.url(QStringLiteral("/a"))));
            if (!frontTitle(QStringLiteral("Page A"))) {
                qWarning("Page A did not come");
                return false;
            }
            m_running->state()->browser()->openInBrowser(QUrl(m_pages.url(QStringLiteral("/b"))));
            if (!frontTitle(QStringLiteral("Page B")))
                return false;
            if (stage == Stage::pageWithForward) {
                if (!QTest::qWaitFor([&] { return m_running->state()->browser()->canGoBack(); }, 5000))
                    return false;
                m_running->state()->browser()->back();
                if (!frontTitle(QStringLiteral("Page A")))
                    return false;
            }
            break;
        case Stage::canvas:
            tools->toggleTool(Tool::canvas);
            if (!QTest::qWaitFor([&] { return tools->frontTool() == std::optional(Tool::canvas); }, 10000))
                return false;
            break;
        }
        if (!intoTheShell()) {
            qWarning() << "the keyboard is in" << QApplication::focusWidget();
            return false;
        }
        return true;
    }

public:
    // The canvas pages' scheme is known before the application object exists, as in main().
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_pages.page("/a", "<!doctype html><title>Page A</title><p>a</p>");
        m_pages.page("/b", "<!doctype html><title>Page B</title><p>b</p>");
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each command starts from the same window: what the last one stored (a hidden
        // sidebar, a toolbox) is forgotten.
        quorvel::test::forgetSettings();
    }
    void cleanup()
    {
        m_running.reset();
        deleteToolWindows();
        m_dir.reset();
    }

    // A toolbox terminal split in two, its second pane closed with the window's Close key
    // (Ctrl+Shift+W in a terminal): that pane's shell session never shows in the sidebar, not
    // even while it ends, and is gone from the computer's list at the end.
    void aClosedTerminalPanesSessionNeverShowsInTheSidebar()
    {
        QVERIFY(startInShellTerminal());
        Application *state = m_running->state();
        state->terminals()->newTerminal(QStringLiteral("g"));
        std::optional<ToolTab> tab;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (const ToolTab &t : state->browsers()->state(QStringLiteral("g")).layout().allTabs())
                                         if (t.tool == Tool::terminal)
                                             tab = t;
                                     return tab.has_value();
                                 }()),
                                 10000);
        TerminalPane *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = window()->findChild<TerminalPane *>()) && pane->isVisible() && !pane->panes().empty(), 10000);
        const auto viewAt = [&](int index) -> TerminalView * {
            const auto panes = pane->panes();
            auto *live = index < int(panes.size()) ? qobject_cast<ToolboxLiveTerminal *>(panes[index]) : nullptr;
            return live ? live->terminalView() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(viewAt(0) && screenText(viewAt(0)).contains(QLatin1Char('$')), 15000);
        click(viewAt(0), QPoint(40, 40));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(viewAt(0)));
        QVERIFY(state->terminals()->splitFocusedTerminal());
        QTRY_VERIFY_WITH_TIMEOUT(viewAt(1) && screenText(viewAt(1)).contains(QLatin1Char('$')), 15000);
        const QString second = state->terminals()->terminalSessions(*tab, QStringLiteral("g")).at(1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(viewAt(1)));
        QVERIFY(!sidebarRow(second) && !sidebarRow(*tab->id));

        // Every turn of the event loop from the key to the session's end looks at the sidebar.
        bool shown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { shown = shown || sidebarRow(second); });
        watch.start(0);
        QTest::keyClick(window()->windowHandle(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(int(pane->panes().size()), 1, 10000);
        MacLink *link = state->links().localLink();
        QTRY_VERIFY_WITH_TIMEOUT(!link->session(second), 15000);
        QTest::qWait(200);
        watch.stop();
        QVERIFY(!shown);
        QVERIFY(!sidebarRow(second));
        QVERIFY(link->session(*tab->id));
    }

    void theNotesKeyRunsTheCommand_data()
    {
        QTest::addColumn<QString>("id");
        const KeymapCatalog &catalogue = KeymapCatalog::standard();
        for (const auto &a : catalogue.actions) {
            // The debug section's items are in stamped builds' menus only, and the computers'
            // keys need a paired computer; both are judged in the keyboard rules' test.
            const auto section = std::find_if(catalogue.sections.begin(), catalogue.sections.end(),
                                               [&](const auto &s) { return s.id == a.section; });
            if (!a.defaultCombo() || !terminalKeys::reachable(a) || a.id == QLatin1String("computer.show")
                || (section != catalogue.sections.end() && section->debugOnly.value_or(false)))
                continue;
            QTest::newRow(qPrintable(a.id)) << a.id;
        }
    }

    void theNotesKeyRunsTheCommand()
    {
        QFETCH(QString, id);
        QVERIFY(startInShellTerminal({standinSession(QStringLiteral("deps"), QStringLiteral("idle"), QStringLiteral("g"))}));
        // Another session chosen before, so that there is a recent one to go back to.
        m_running->state()->selection().setSelection(QStringLiteral("deps"));
        QTRY_VERIFY(sidebarRow(QStringLiteral("logs")));
        click(sidebarRow(QStringLiteral("logs")), QPoint(30, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));
        QVERIFY(prepare(stageOf(id)));

        // The key the keyboard settings would name for the shipped key.
        KeymapSettings *keys = m_running->state()->keymap();
        const KeyCombo binding = *keys->combo(id);
        const ShortcutCheck verdict = ShortcutCheck::verdict(binding, id, keys->keymap());
        KeyCombo key = binding;
        if (verdict.kind == ShortcutCheck::Kind::terminalKey) {
            QVERIFY2(verdict.terminalKey, qPrintable(verdict.words(binding).value_or(QString())));
            QVERIFY(verdict.words(binding)->contains(QStringLiteral("; use ")));
            key = *verdict.terminalKey;
        }
        const QKeyCombination pressed = key.shortcut()->operator[](0);

        QStringList ran;
        const QObject listening;
        AppCommands *commands = m_running->app()->commands();
        for (QMenu *menu : {commands->applicationMenu(), commands->fileMenu(), commands->viewMenu(), commands->helpMenu(),
                            commands->toolboxMenu()})
            connect(menu, &QMenu::triggered, &listening, [&ran](QAction *a) { ran << a->property("actionId").toString(); });
        QVERIFY2(QApplication::focusWidget() == shell(), "the shell's terminal has the keyboard");
        QTest::keyClick(window()->windowHandle(), pressed.key(), pressed.keyboardModifiers());
        QTRY_VERIFY2_WITH_TIMEOUT(!ran.isEmpty(), qPrintable(key.displayText() + QStringLiteral(" ran nothing")), 3000);
        QTest::qWait(50);
        QCOMPARE(ran, QStringList {id});
    }
};

QTEST_MAIN(TestTerminalCommandKeys)
#include "test_terminal_command_keys.moc"
