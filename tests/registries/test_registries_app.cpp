// The registries a feature adds itself to, each met where a person meets it in the assembled
// application against the stand-in service: a tool kind registered from outside opens from the
// Toolbox menu and from a box's Add menu, chosen with the mouse, and its pane reaches the
// screen; a card registered for a kind of feed row shows in a session's feed in place of the
// one the feed shows otherwise.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "LedgerTool.h"
#include "NotebookTool.h"
#include "ReleaseCard.h"
#include "ScratchpadTool.h"
#include "ShownTabs.h"
#include "App/AppToolboxContext.h"
#include "App/Menus.h"
#include "App/ToolboxController.h"
#include "Features/Changes/Views/PushCard.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/System/Model/DiagnosticsTimings.h"
#include "Features/System/Model/ProblemReport.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QStringList titles(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator() && !a->text().isEmpty())
            out << a->text();
    return out;
}

QAction *actionIn(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Opens the menu where a person sees it and clicks the item; false when either is not there.
bool chooseWithMouse(QMenu *menu, const QString &text, const QPoint &at)
{
    if (!menu->isVisible())
        menu->popup(at);
    if (!QTest::qWaitForWindowExposed(menu))
        return false;
    QAction *item = actionIn(menu, text);
    if (!item || !item->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000);
}

// The pane of a tab of the kind that is in sight inside the toolbox, with the text it shows.
ScratchpadPane *shownScratchpad(ToolboxView *toolbox, const QString &text)
{
    for (ScratchpadPane *pane : toolbox->findChildren<ScratchpadPane *>(QStringLiteral("ScratchpadPane")))
        if (pane->isVisible() && pane->text() == text && !pane->visibleRegion().isEmpty()
            && toolbox->rect().intersects(QRect(pane->mapTo(toolbox, QPoint(0, 0)), pane->size())))
            return pane;
    return nullptr;
}

// The ledger kind in a running application: its controller, its pane and its row of the tool
// actions, the row taken out again before the application goes.
struct LedgerIn {
    explicit LedgerIn(RunningApp &running)
        : state(running.state()), controller(*state->browsers(), *state->toolbox(), state->livePages())
    {
        addLedger(running.app()->hosts().toolbox->toolMakers(), state->toolActions(), controller);
    }
    ~LedgerIn() { state->toolActions().set(ledgerTool(), ToolKindActions {}); }
    Application *state;
    LedgerController controller;
};

} // namespace

class TestRegistriesApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/registries-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }

    // The kind is registered with its maker (ScratchpadTool.h, one line here); neither menu
    // names it, yet both offer it, after the application's own kinds, and open it.
    void aRegisteredKindOpensFromBothMenus()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1"))}));
        Application *state = running.state();
        addScratchpad(running.app()->hosts().toolbox->toolMakers());
        state->selection().setSelection(QStringLiteral("a"));
        MainWindow *window = running.window();
        AppCommands *commands = running.app()->commands();
        const QPoint menuAt = window->mapToGlobal(QPoint(40, 40));

        // The Toolbox menu: its own items as they were, the kind's after Browser and Canvas.
        QTRY_VERIFY(running.menuItem(QStringLiteral("Open Scratchpad")) && running.menuItem(QStringLiteral("Open Scratchpad"))->isEnabled());
        const QStringList menu = titles(commands->toolboxMenu());
        QCOMPARE(menu.mid(0, 6), (QStringList {QStringLiteral("Add to Toolbox\u2026"), QStringLiteral("Show Toolbox"),
                                               QStringLiteral("Open Browser"), QStringLiteral("Open Canvas"),
                                               QStringLiteral("Open Scratchpad"), QStringLiteral("New Browser Tab")}));
        QCOMPARE(running.menuItem(QStringLiteral("Open Scratchpad"))->property("actionId").toString(), QStringLiteral("tool.scratchpad"));
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Open Scratchpad"), menuAt));

        // A tab of the kind opens in the toolbox, in front, and its pane is on screen.
        QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab.tool == scratchpadTool());
        const ToolTab first = state->toolbox()->frontToolTab()->tab;
        QVERIFY(first.id);
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = window->findChild<ToolboxView *>()) && toolbox->isVisible());
        QTRY_COMPARE(shownTabs(toolbox), QStringList {first.text()});
        QTRY_VERIFY(shownScratchpad(toolbox, QStringLiteral("Scratchpad ") + *first.id));
        QVERIFY(state->presentation().isBrowserFocused());
        // The hang watch names the screen every tick: with the kind in front for longer than a
        // tick, the problem report names it as its menus do.
        QTest::qWait(int(DiagnosticsTimings {}.hangTick.count()) * 3 / 2);
        const ProblemReport report = state->problemReport();
        QVERIFY(report.screen);
        QVERIFY2(report.screen->contains(QStringLiteral("Scratchpad in the toolbox")), qPrintable(*report.screen));
        // Chosen again while it is in front, the same item closes it.
        QTRY_VERIFY(running.menuItem(QStringLiteral("Close Scratchpad")));
        QVERIFY(!running.menuItem(QStringLiteral("Open Scratchpad")));
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Close Scratchpad"), menuAt));
        QTRY_VERIFY(!state->browsers()->state(QStringLiteral("g1")).layout().ref(first));
        // Opened once more from the menu, it comes back as a new tab.
        QTRY_VERIFY(running.menuItem(QStringLiteral("Open Scratchpad")));
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Open Scratchpad"), menuAt));
        QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab.tool == scratchpadTool());
        const ToolTab second = state->toolbox()->frontToolTab()->tab;
        QTRY_VERIFY((toolbox = window->findChild<ToolboxView *>()) && toolbox->isVisible());

        // The box's Add menu, opened with a click on its "+": the kind's "New" item after the
        // application's own, and a click on it adds a second tab of the kind to that box.
        AddToolMenu *add = nullptr;
        QTRY_VERIFY((add = toolbox->boxViews().front()->strip()->addButton()) && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        QPointer<QMenu> opened;
        QTRY_VERIFY((opened = add->openMenu()) && opened->isVisible());
        QCOMPARE(titles(opened).mid(0, 4), (QStringList {QStringLiteral("New Browser"), QStringLiteral("New Canvas"),
                                                         QStringLiteral("New Terminal"), QStringLiteral("New Scratchpad")}));
        QVERIFY(chooseWithMouse(opened, QStringLiteral("New Scratchpad"), {}));
        QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab != second);
        const ToolTab third = state->toolbox()->frontToolTab()->tab;
        QCOMPARE(third.tool, scratchpadTool());
        QTRY_COMPARE(shownTabs(toolbox), (QStringList {second.text(), third.text()}));
        QTRY_VERIFY(shownScratchpad(toolbox, QStringLiteral("Scratchpad ") + *third.id));
        QVERIFY(!shownScratchpad(toolbox, QStringLiteral("Scratchpad ") + *second.id));
    }

    // A kind with actions of its own (NotebookTool.h): the Toolbox menu's item runs its `show`,
    // which brings the group's one notebook forward each time, and closing the tab tells its
    // controller, where the toolbox names neither.
    void aRegisteredKindWithActionsOpensAndClosesThroughThem()
    {
        // A folder of its own, so that the stored notebook tab meets no later test.
        QTemporaryDir home(QDir::homePath() + QStringLiteral("/registries-XXXXXX"));
        QVERIFY(home.isValid());
        RunningApp running(home.path());
        QVERIFY(running.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1"))}));
        Application *state = running.state();
        NotebookController notebooks(*state->browsers(), *state->toolbox());
        addNotebook(running.app()->hosts().toolbox->toolMakers(), state->toolActions(), notebooks);
        // The controller goes before the application: its row goes with it.
        const auto unset = qScopeGuard([state] { state->toolActions().set(notebookTool(), ToolKindActions {}); });
        state->selection().setSelection(QStringLiteral("a"));
        MainWindow *window = running.window();
        AppCommands *commands = running.app()->commands();
        const QPoint menuAt = window->mapToGlobal(QPoint(40, 40));
        const ToolTab shared {notebookTool(), QStringLiteral("shared")};

        QTRY_VERIFY(running.menuItem(QStringLiteral("Open Notebook")) && running.menuItem(QStringLiteral("Open Notebook"))->isEnabled());
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Open Notebook"), menuAt));
        QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab == shared);
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = window->findChild<ToolboxView *>()) && toolbox->isVisible());
        QTRY_COMPARE(shownTabs(toolbox).count(shared.text()), 1);
        const auto pane = [&] {
            for (NotebookPane *p : toolbox->findChildren<NotebookPane *>(QStringLiteral("NotebookPane")))
                if (p->isVisible() && !p->visibleRegion().isEmpty() && p->text() == QStringLiteral("Notebook shared"))
                    return true;
            return false;
        };
        QTRY_VERIFY(pane());
        QVERIFY(state->presentation().isBrowserFocused());

        QTRY_VERIFY(running.menuItem(QStringLiteral("Close Notebook")));
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Close Notebook"), menuAt));
        QTRY_VERIFY(!state->browsers()->state(QStringLiteral("g1")).layout().ref(shared));
        QCOMPARE(notebooks.closed, QStringList {QStringLiteral("g1/shared")});
        // Opened again, it is the same notebook, not a new tab.
        QTRY_VERIFY(running.menuItem(QStringLiteral("Open Notebook")));
        QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Open Notebook"), menuAt));
        QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab == shared);
        QTRY_COMPARE(shownTabs(toolbox).count(shared.text()), 1);
    }

    // A kind whose every action goes through the tool table (LedgerTool.h), in the assembled
    // application: opened from the Toolbox menu, moved to another group from its tab's menu,
    // restored with the window when the application starts again, and closed from the Toolbox
    // menu. Its page lives with every tab's and follows the tab.
    void aKindWholeThroughTheTableOpensMovesIsRestoredAndCloses()
    {
        QTemporaryDir home(QDir::homePath() + QStringLiteral("/registries-XXXXXX"));
        QVERIFY(home.isValid());
        const QJsonArray sessions {standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1")),
                                   standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g2"))};
        const auto shownLedger = [](MainWindow *window, const ToolTab &tab) -> LedgerPane * {
            for (LedgerPane *p : window->findChildren<LedgerPane *>(QStringLiteral("LedgerPane")))
                if (p->isVisible() && !p->visibleRegion().isEmpty() && p->text() == QStringLiteral("Ledger ") + *tab.id)
                    return p;
            return nullptr;
        };
        ToolTab tab;
        {
            RunningApp running(home.path());
            QVERIFY(running.start(sessions));
            Application *state = running.state();
            LedgerIn ledger(running);
            LedgerController &ledgers = ledger.controller;
            state->selection().setSelection(QStringLiteral("a"));
            MainWindow *window = running.window();
            AppCommands *commands = running.app()->commands();
            const QPoint menuAt = window->mapToGlobal(QPoint(40, 40));

            // Opened: the kind's show, its pane on screen with the page it asked for.
            QTRY_VERIFY(running.menuItem(QStringLiteral("Open Ledger")) && running.menuItem(QStringLiteral("Open Ledger"))->isEnabled());
            QVERIFY(chooseWithMouse(commands->toolboxMenu(), QStringLiteral("Open Ledger"), menuAt));
            QTRY_VERIFY(state->toolbox()->frontToolTab() && state->toolbox()->frontToolTab()->tab.tool == ledgerTool());
            tab = state->toolbox()->frontToolTab()->tab;
            LedgerPane *pane = nullptr;
            QTRY_VERIFY((pane = shownLedger(window, tab)));
            QObject *page = state->livePages().page(LivePages::Key::of(QStringLiteral("g1"), tab));
            QVERIFY(page);
            QCOMPARE(pane->page.data(), page);

            // Moved to the other group from the tab's own menu, chosen with the mouse: the
            // kind's carry takes its page along under the new group.
            ToolTabView *tabView = nullptr;
            for (ToolTabView *v : window->findChildren<ToolTabView *>())
                if (v->isVisible() && v->tab() == tab)
                    tabView = v;
            QVERIFY(tabView);
            const QPoint at = tabView->rect().center();
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tabView->mapToGlobal(at));
            QApplication::sendEvent(tabView, &rightClick);
            QPointer<QMenu> menu;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && menu->isVisible());
            QAction *moveTo = actionIn(menu, QStringLiteral("Move to Group"));
            QVERIFY(moveTo && moveTo->isEnabled() && moveTo->menu());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(moveTo).center());
            QMenu *groups = moveTo->menu();
            QTRY_VERIFY(groups->isVisible());
            QCOMPARE(groups->actions().size(), 1);
            QTest::mouseClick(groups, Qt::LeftButton, {}, groups->actionGeometry(groups->actions().front()).center());
            QTRY_VERIFY(state->browsers()->state(QStringLiteral("g2")).layout().ref(tab));
            QVERIFY(!state->browsers()->state(QStringLiteral("g1")).layout().ref(tab));
            QCOMPARE(ledgers.moved, QStringList {QStringLiteral("g1 -> g2")});
            QCOMPARE(state->livePages().page(LivePages::Key::of(QStringLiteral("g2"), tab)), page);
            QVERIFY(!state->livePages().page(LivePages::Key::of(QStringLiteral("g1"), tab)));
            state->selection().setSelection(QStringLiteral("b"));
            QTRY_VERIFY(shownLedger(window, tab));
            QTRY_VERIFY(!running.menuItem(QStringLiteral("Open Ledger")));
        }

        // Restored: the application starts again from the same folder, and the tab is in its
        // group with its pane on screen and a page of its own.
        RunningApp running(home.path());
        QVERIFY(running.start(sessions));
        Application *state = running.state();
        LedgerIn ledger(running);
        LedgerController &ledgers = ledger.controller;
        QVERIFY(state->browsers()->state(QStringLiteral("g2")).layout().ref(tab));
        state->selection().setSelection(QStringLiteral("b"));
        MainWindow *window = running.window();
        QTRY_VERIFY(shownLedger(window, tab));
        QVERIFY(state->livePages().page(LivePages::Key::of(QStringLiteral("g2"), tab)));

        // Closed from the Toolbox menu: the kind's close lets its page go.
        QTRY_VERIFY(running.menuItem(QStringLiteral("Close Ledger")));
        QVERIFY(chooseWithMouse(running.app()->commands()->toolboxMenu(), QStringLiteral("Close Ledger"), window->mapToGlobal(QPoint(40, 40))));
        QTRY_VERIFY(!state->browsers()->state(QStringLiteral("g2")).layout().ref(tab));
        QCOMPARE(ledgers.closed, QStringList {QStringLiteral("g2/") + *tab.id});
        QVERIFY(!state->livePages().page(LivePages::Key::of(QStringLiteral("g2"), tab)));
        QTRY_VERIFY(!shownLedger(window, tab));
    }

    // The card is registered for pushes from outside the feed (ReleaseCard.h, one line here, in
    // the registry the application fills as it is made): the session's feed, filled from what
    // the service sends, shows it where the push card was.
    void aRegisteredCardShowsInTheFeed()
    {
        QJsonObject push {{QStringLiteral("kind"), QStringLiteral("push")},
                          {QStringLiteral("text"), QStringLiteral("Pushed 2 commits")},
                          {QStringLiteral("at"), QStringLiteral("2026-01-01T10:02:00Z")},
                          {QStringLiteral("upstream"), QStringLiteral("origin/main")},
                          {QStringLiteral("commits"), QJsonArray {QJsonObject {{QStringLiteral("hash"), QStringLiteral("a1f3c9e")},
                                                                               {QStringLiteral("subject"), QStringLiteral("Fix the login")}},
                                                                  QJsonObject {{QStringLiteral("hash"), QStringLiteral("b27d410")},
                                                                               {QStringLiteral("subject"), QStringLiteral("<b>Tidy</b> the form")}}}}};
        QJsonObject asked {{QStringLiteral("kind"), QStringLiteral("asked")},
                           {QStringLiteral("text"), QStringLiteral("Ship the login fix")},
                           {QStringLiteral("at"), QStringLiteral("2026-01-01T10:00:00Z")}};
        const QJsonObject session {{QStringLiteral("session"), standinSession(QStringLiteral("a"), QStringLiteral("idle"))},
                                   {QStringLiteral("activity"), QJsonArray {asked, push}}};
        RunningApp running(m_dir->path());
        bool replaced = true;
        running.assembled = [&](Application &app) { replaced = bool(addReleaseCard(app.feedCards())); };
        QVERIFY(running.start({session}));
        QVERIFY(!replaced);
        running.state()->selection().setSelection(QStringLiteral("a"));
        MainWindow *window = running.window();

        ReleaseCard *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = window->findChild<ReleaseCard *>(QStringLiteral("ReleaseCard"))) && card->isVisible(), 10000);
        // The service's words as it sent them, as plain text.
        QCOMPARE(card->text(), QStringLiteral("Released to origin/main: Fix the login, <b>Tidy</b> the form"));
        QCOMPARE(card->textFormat(), Qt::PlainText);
        // In the feed, in the push's row, in sight in the window.
        auto *feed = qobject_cast<PaneActivity *>(card->parentWidget());
        QVERIFY(feed && feed->isVisible());
        const QString pushedRow = QStringLiteral("pushed-") + ActivityTimeline::entryTime(QDateTime::fromString(QStringLiteral("2026-01-01T10:02:00Z"), Qt::ISODate));
        QVERIFY(feed->rowIds().contains(pushedRow));
        QCOMPARE(feed->row(pushedRow), card);
        QTRY_VERIFY(!card->visibleRegion().isEmpty());
        QVERIFY(window->rect().intersects(QRect(card->mapTo(window, QPoint(0, 0)), card->size())));
        QVERIFY(card->height() >= 40);
        // The card the feed shows otherwise is not there.
        QVERIFY(!window->findChild<views::PushCard *>());
    }
};

QTEST_MAIN(TestRegistriesApp)
#include "test_registries_app.moc"
