// What a screen reader and the keyboard reach of the assembled application against the
// stand-in: every "···" menu open is in the accessibility tree (Published Links' rows, the
// canvas header, a session pane's header), and, in the states a person meets them, what is out
// of sight (feed rows scrolled out, panes beside an open toolbox) says so and takes no Tab.

#include "TestApplication.h"
#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/CanvasPane.h"
#include "App/ToolboxController.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "Link/MacLink.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "UI/Controls/KeyboardFocusRing.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Controls/MenuButton.h"
#include "UI/Typography.h"
#include "tests/show_check/RefundProject.h"
#include "tests/support/ShowCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// The shown "···" button inside `root` whose object name or accessible name is "More".
QToolButton *moreIn(QWidget *root)
{
    for (QToolButton *b : root->findChildren<QToolButton *>())
        if (b->isVisible() && b->menu() && (b->accessibleName() == u"More"_s))
            return b;
    return nullptr;
}

// Tab once round the window: what the cycle found, with the stops it went through, or nothing.
// The design leaves to other keys the panes that are not selected (Tab passes over them) and the
// composer's mic, attach and send buttons, whose keys are in the keymap.
QString windowTabFindings(QWidget *window, Application *state, const QString &where, int maxStops)
{
    ShowCheckOptions options;
    options.skip = [state](const QWidget *w) {
        if (auto *pane = qobject_cast<const PaneView *>(w))
            return state->selection().selection() != pane->session().id;
        return w->inherits("quorvel::views::PaneMicButton") || w->inherits("quorvel::views::ComposerAttachButton")
            || w->inherits("quorvel::views::ComposerSendButton");
    };
    QStringList stops;
    const QStringList found = tabOrderCheck(window, where, maxStops, &stops, options);
    if (found.isEmpty())
        return {};
    return QString::number(found.size()) + u" findings:\n"_s + found.join(u'\n') + u"\nstops:\n"_s + stops.join(u'\n');
}

} // namespace

class TestShowCheckReachApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

public:
    // The canvas pages' scheme is known before the application object exists, as in main().
    static void initMain() { Canvas::registerScheme(); }

private:
    // The button's menu opened under it, checked while it is open, and closed again.
    QStringList openAndCheck(QToolButton *button, const QString &state)
    {
        if (!button)
            return {state + u": no \"More\" button shows"_s};
        QPointer<QMenu> menu = button->menu();
        // What the button does before its menu shows (the items built for the moment).
        emit menu->aboutToShow();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        if (!QTest::qWaitForWindowExposed(menu))
            return {state + u": the menu did not open"_s};
        QTest::qWait(100);
        QStringList found = popupCheck(state);
        if (!menu || !menu->isVisible() || menu->windowType() != Qt::Popup || menu->actions().isEmpty())
            found << state + u": no menu of items shows to check"_s;
        if (menu)
            menu->close();
        QTest::qWait(50);
        return found;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setReducesMotion(true);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each test starts from the same window: no toolbox kept from the last.
        quorvel::test::forgetSettings();
    }
    void cleanup() { m_dir.reset(); }

    void moreMenusAreInTheTree()
    {
        RunningApp running(m_dir->path());
        // In a folder of the test's own, where the group's canvas is made.
        QJsonArray sessions;
        for (const QString &id : {u"alpha"_s, u"beta"_s}) {
            QJsonObject s = standinSession(id, u"idle"_s, u"web-shop"_s);
            const QString folder = m_dir->path() + u"/projects/"_s + id;
            QDir().mkpath(folder);
            s.insert(u"cwd"_s, folder);
            sessions.append(s);
        }
        QVERIFY(running.start(sessions));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state->selection().setSelection(u"alpha"_s);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The toolbox's items act once its menu offers them.
        QTRY_VERIFY_WITH_TIMEOUT(running.menuItem(u"Open Browser"_s) && running.menuItem(u"Open Browser"_s)->isEnabled(), 10000);
        QStringList found;

        // A session pane's header.
        QTRY_VERIFY(window->findChild<QWidget *>(u"More"_s));
        found << openAndCheck(qobject_cast<QToolButton *>(window->findChild<QWidget *>(u"More"_s)), u"a pane's header"_s);

        // The canvas header in the toolbox.
        state->toolbox()->toggleTool(Tool::canvas);
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool::canvas));
        CanvasPane *canvas = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((canvas = window->findChild<CanvasPane *>()) && canvas->isVisible(), 10000);
        QTRY_VERIFY(moreIn(canvas));
        found << openAndCheck(moreIn(canvas), u"the canvas header"_s);

        // A row of Published Links.
        const QJsonObject link {{u"token"_s, u"t0k3n"_s}, {u"kind"_s, u"canvas"_s}, {u"cwd"_s, u"/home/ada/site"_s},
                                {u"folder"_s, u"/home/ada/site/.quorvel/canvas"_s}, {u"title"_s, u"site"_s},
                                {u"url"_s, u"https://share.example/c/t0k3n"_s}, {u"scope"_s, u"newest"_s}, {u"expiry"_s, u"never"_s},
                                {u"boards"_s, 2}, {u"created"_s, u"2026-01-01T10:00:00.000Z"_s}, {u"updated"_s, u"2026-01-01T10:00:05.000Z"_s},
                                {u"state"_s, u"live"_s}};
        state->presentation().setShowingPublishedLinks(true);
        QWidget *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(sheet = QApplication::activeModalWidget(), 10000);
        // Once the sheet has the service's own list, the service lists one link more.
        QTest::qWait(500);
        running.push({{u"type"_s, u"published"_s}, {u"id"_s, u"pub_1"_s}, {u"links"_s, QJsonArray {link}}});
        QTRY_VERIFY_WITH_TIMEOUT(moreIn(sheet), 10000);
        found << openAndCheck(moreIn(sheet), u"Published Links"_s);
        state->presentation().setShowingPublishedLinks(false);

        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Feed rows scrolled out of a session's feed, the panes beside an open toolbox and the parts
    // of a pane the row cuts: what is out of sight says so, and Tab does not stop under a cover.
    void outOfSightSaysSo()
    {
        RunningApp running(m_dir->path());
        QJsonArray sessions;
        for (const char *id : {"a", "b", "c", "d"}) {
            QJsonObject s = standinSession(QString::fromLatin1(id), u"idle"_s, u"g1"_s);
            s.insert(u"lastLine"_s, u"Refunds now go back to the card they came from."_s);
            sessions.append(s);
        }
        QVERIFY(running.start(sessions));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state->selection().setSelection(u"d"_s);
        if (!state->toolbox()->isMainToolboxOpen())
            state->toolbox()->toggleToolbox();
        QTRY_VERIFY(state->toolbox()->isMainToolboxOpen());
        QTest::qWait(600);
        QStringList found = hiddenCheck(window, u"panes beside the toolbox"_s);
        // Wider, the row cuts a pane part way: what of it is out of sight says so, its header's
        // status and menu and its composer's buttons as well.
        for (const char *id : {"a", "c"}) {
            window->resize(1650, 900);
            state->selection().setSelection(QString::fromLatin1(id));
            QTest::qWait(600);
            found << hiddenCheck(window, u"a pane cut by the row, %1 selected"_s.arg(QString::fromLatin1(id)));
        }
        QVERIFY2(found.isEmpty(), qPrintable(QString::number(found.size()) + u" findings:\n"_s + found.join(u'\n')));
    }

    // A sidebar longer than its room with Recent Conversations open under it: the rows out of
    // sight say so.
    void sidebarRowsOutOfSight()
    {
        RunningApp running(m_dir->path());
        QJsonArray sessions;
        for (int i = 0; i < 16; ++i)
            sessions.append(standinSession(u"s%1"_s.arg(i), u"idle"_s, u"g%1"_s.arg(i / 2)));
        QJsonArray conversations;
        for (int i = 0; i < 6; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s}, {u"cwd"_s, u"/home/ada/web-shop"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s}, {u"updatedAt"_s, u"now-5m"_s}});
        QVERIFY(running.start(sessions, std::nullopt, {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}}));
        MainWindow *window = running.window();
        // Wide enough for the panes of a group beside it: only the sidebar is longer than its room.
        window->resize(1700, 620);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPushButton *recent = nullptr;
        QTRY_VERIFY((recent = window->findChild<QPushButton *>(u"RecentConversationsHeader"_s)) && recent->isVisible());
        QTest::mouseClick(recent, Qt::LeftButton);
        QTest::qWait(600);
        const QStringList found = hiddenCheck(window, u"sidebar under Recent Conversations"_s);
        QVERIFY2(found.isEmpty(), qPrintable(QString::number(found.size()) + u" findings:\n"_s + found.join(u'\n')));
    }

    // Tab once round the main window, from the first group's row: in reading order (the sidebar
    // top to bottom, then the workspace under its top row), and every control shown met; also
    // with the talk button in the top row.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<bool>("voiceKey");
        QTest::newRow("two groups") << false;
        QTest::newRow("a voice key: the talk button shows") << true;
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(bool, voiceKey);
        RunningApp running(m_dir->path());
        // A service that offers voice, so that a key for talks can be kept, and past conversations
        // in two folders under Recent Conversations.
        QJsonArray conversations;
        for (int i = 0; i < 4; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s},
                                              {u"cwd"_s, i < 2 ? u"/home/ada/web-shop"_s : u"/home/ada/docs"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s},
                                              {u"updatedAt"_s, u"now-5m"_s}});
        const QJsonObject more {{u"daemon"_s, QJsonObject {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"voice"_s, 1}}},
                                {u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}};
        QVERIFY(running.start({standinSession(u"a"_s, u"idle"_s, u"g1"_s), standinSession(u"b"_s, u"idle"_s, u"g1"_s),
                               standinSession(u"c"_s, u"idle"_s, u"g2"_s)},
                              std::nullopt, more));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(1400, 900);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (voiceKey) {
            MacLink *link = state->links().localLink();
            QTRY_VERIFY_WITH_TIMEOUT(link->client<MacVoiceKeys>()->providers().has_value(), 10000);
            link->client<MacVoiceKeys>()->setKey(u"sk-test-0123456789"_s, u"openai"_s);
            QTRY_VERIFY_WITH_TIMEOUT(state->commandCenter()->anyVoiceKey(), 10000);
            QTRY_VERIFY(window->findChild<QWidget *>(u"talk-toolbar"_s) && window->findChild<QWidget *>(u"talk-toolbar"_s)->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QWidget *>(u"RecentConversationsFolder"_s), 10000);
        state->selection().setSelection(u"a"_s);
        QTest::qWait(500);
        const QString found = windowTabFindings(window, state, u"the window"_s, 150);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // With the toolbox open, Tab goes round the window once more: the toolbox's row (its tabs,
    // the front tab's close button, Add, full screen and the toolbox's own toggle) before the
    // front tab's pane, in reading order, and every control a person may click met, with the
    // browser, the canvas, the plan or the changes in front.
    void tabReachesTheToolbox_data()
    {
        QTest::addColumn<int>("front");
        QTest::newRow("browser") << int(Tool::browser);
        QTest::newRow("canvas") << int(Tool::canvas);
        QTest::newRow("plan") << int(Tool::plan);
        QTest::newRow("changes") << int(Tool::changes);
    }
    void tabReachesTheToolbox()
    {
        QFETCH(int, front);
        // A project with a plan and changes of its own, so that every tool has its pane.
        const QString project = m_dir->path() + u"/projects/web-shop"_s;
        QVERIFY(makeRefundProject(project));
        RunningApp running(m_dir->path());
        QJsonObject lead = standinSession(u"alpha"_s, u"idle"_s, u"web-shop"_s);
        lead.insert(u"cwd"_s, project);
        lead.insert(u"changes"_s, QJsonObject {{u"ahead"_s, 0}, {u"behind"_s, 0}, {u"commits"_s, 0}, {u"files"_s, 1}, {u"added"_s, 1}, {u"removed"_s, 1}});
        QVERIFY(running.start(QJsonArray {QJsonObject {{u"session"_s, lead}, {u"planFile"_s, project + u"/PLAN.md"_s}},
                                          standinSession(u"beta"_s, u"idle"_s, u"docs"_s)}));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(1400, 900);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        state->selection().setSelection(u"alpha"_s);
        QTRY_VERIFY_WITH_TIMEOUT(state->selection().selectedSession() && state->selection().selectedSession()->plan
                                     && state->selection().selectedSession()->changes,
                                 10000);
        for (const Tool tool : {Tool::browser, Tool::canvas, Tool::plan, Tool::changes})
            state->toolbox()->showTool(tool);
        QTRY_VERIFY(state->toolbox()->isMainToolboxOpen());
        state->toolbox()->showTool(Tool(front));
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool(front)));
        // With the canvas in front, Tab goes round once its page is up, as a person meets it.
        if (Tool(front) == Tool::canvas)
            QTRY_VERIFY_WITH_TIMEOUT(
                [window] {
                    for (CanvasPane *pane : window->findChildren<CanvasPane *>())
                        if (pane->isVisible() && pane->page() && pane->page()->bridge()->readyCount() > 0)
                            return true;
                    return false;
                }(),
                30000);
        QTest::qWait(800);
        // Tab starts from the window's first stop, the sidebar's top row.
        QWidget *first = window->findChild<QWidget *>(u"SidebarToggleButton"_s);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        const QString found = windowTabFindings(window, state, u"the toolbox open"_s, 200);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // The toolbox's row from the keyboard, with real keys: Tab reaches the front tab, the arrow
    // keys bring the tab beside it to the front with the keyboard and its ring along (and stop
    // at the ends), Space on the close button closes the front tab and Space on Add opens its menu.
    void theToolboxRowByKeyboard()
    {
        RunningApp running(m_dir->path());
        // In a folder of the test's own, where the group's canvas is made.
        QJsonObject session = standinSession(u"alpha"_s, u"idle"_s, u"web-shop"_s);
        const QString folder = m_dir->path() + u"/projects/alpha"_s;
        QDir().mkpath(folder);
        session.insert(u"cwd"_s, folder);
        QVERIFY(running.start(QJsonArray {session}));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(1400, 900);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        state->selection().setSelection(u"alpha"_s);
        QTRY_VERIFY_WITH_TIMEOUT(running.menuItem(u"Open Browser"_s) && running.menuItem(u"Open Browser"_s)->isEnabled(), 10000);
        state->toolbox()->showTool(Tool::browser);
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool::browser));
        // Opening the browser asks its address field to take the keyboard; it has.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), 10000);
        state->toolbox()->toggleTool(Tool::canvas);
        QTRY_COMPARE_WITH_TIMEOUT(state->toolbox()->frontTool(), std::optional(Tool::canvas), 10000);
        QTest::qWait(500);
        const auto tabOf = [window](Tool tool) -> ToolTabView * {
            for (ToolTabView *t : window->findChildren<ToolTabView *>())
                if (t->isVisible() && t->tab().tool == tool)
                    return t;
            return nullptr;
        };
        QVERIFY(tabOf(Tool::browser) && tabOf(Tool::canvas));
        const auto ringOn = [](QWidget *w) {
            ui::KeyboardFocusRing *ring = ui::KeyboardFocusRing::instance();
            return ring && ring->isShowing() && ring->target() == w;
        };

        // Tab from the window's first stop to the first tab of the row.
        QWidget *first = window->findChild<QWidget *>(u"SidebarToggleButton"_s);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60 && QApplication::focusWidget() != tabOf(Tool::browser); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tabOf(Tool::browser));
        QVERIFY(ringOn(tabOf(Tool::browser)));
        // Left at the first tab: nothing moves.
        QTest::keyClick(tabOf(Tool::browser), Qt::Key_Left);
        QCOMPARE(state->toolbox()->frontTool(), std::optional(Tool::canvas));
        QCOMPARE(QApplication::focusWidget(), tabOf(Tool::browser));
        // Space: the focused tab comes to the front.
        QTest::keyClick(tabOf(Tool::browser), Qt::Key_Space);
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool::browser));
        // Right: the canvas comes to the front and takes the keyboard with its ring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool::canvas));
        QTRY_COMPARE(QApplication::focusWidget(), tabOf(Tool::canvas));
        QVERIFY(ringOn(tabOf(Tool::canvas)));

        // Tab to the front tab's close button; Space closes the canvas.
        QTest::keyClick(tabOf(Tool::canvas), Qt::Key_Tab);
        QAbstractButton *close = tabOf(Tool::canvas)->closeButton();
        QCOMPARE(QApplication::focusWidget(), close);
        QVERIFY(!close->accessibleName().isEmpty());
        QTest::keyClick(close, Qt::Key_Space);
        QTRY_VERIFY(!tabOf(Tool::canvas));
        QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(Tool::browser));

        // Add, reached with Tab from the browser's tab, opens its menu on Space.
        QWidget *at = tabOf(Tool::browser);
        at->setFocus(Qt::TabFocusReason);
        AddToolMenu *add = nullptr;
        for (QWidget *w : window->findChildren<AddToolMenu *>())
            if (w->isVisible())
                add = static_cast<AddToolMenu *>(w);
        QVERIFY(add);
        for (int i = 0; i < 4 && QApplication::focusWidget() != add; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), add);
        QTest::keyClick(add, Qt::Key_Space);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && menu->isVisible());
        QVERIFY(!menu->actions().isEmpty());
        menu->close();
    }
};

QTEST_MAIN(TestShowCheckReachApp)
#include "test_show_check_reach_app.moc"
