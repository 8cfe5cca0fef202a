// The sidebar in the assembled application against the stand-in service, checked on screen: a
// lone session grouped with another (through its card's menu, or by the service) has its card
// inside its new group, under that group's header; the recent conversations' rows show inside
// the sidebar when the list arrives, after a reload and after the window is resized; after a
// burst of last lines a row shows the burst's last one.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/WorkspaceView.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Typography.h"

#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Shelf/Model/ShelfSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One entry of the service's conversation list. The time is passed through as text: the start
// script uses relative forms such as "now-5m", while a list posted later needs a written-out date.
QJsonObject conversation(const QString &id, const QString &title, const QString &cwd, const QString &updated)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("cwd"), cwd}, {QStringLiteral("title"), title},
            {QStringLiteral("updatedAt"), updated}, {QStringLiteral("agent"), QStringLiteral("claude")}};
}

} // namespace

// Each test builds its own application in m_running, and the helpers below use it without a null
// check, so they can be called only after the test has created it.
class TestSidebarApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir on purpose: members are destroyed in reverse order, so the application
    // goes before the directory it was given.
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }
    // Looked up afresh at each call, and null until the window has a workspace. Tests wait for it
    // first, because helpers such as inGroup() use the result directly.
    SidebarView *sidebar() const
    {
        auto *workspace = window()->findChild<WorkspaceView *>();
        return workspace ? workspace->sidebarView() : nullptr;
    }
    // Window coordinates let widgets with different parents be compared. The rectangle isn't
    // clipped: a row scrolled out of view still has one, so visibility inside a scroll area needs
    // a further check.
    QRect onScreen(const QWidget *w) const { return QRect(w->mapTo(window(), QPoint(0, 0)), w->size()); }
    // The card is inside its group's block, below its header, and is drawn.
    bool inGroup(const QString &card, const QString &group, QString *why) const
    {
        // Both widgets are found again at each call, so a retrying check looks at the current ones
        // and not at some replaced by a regrouping.
        SidebarRowButton *row = sidebar()->card(card);
        SidebarGroupHeader *header = sidebar()->header(group);
        if (!row || !header || !row->isVisible() || !header->isVisible()) {
            *why = QStringLiteral("card or header not shown");
            return false;
        }
        // The header's parent widget stands for the group's whole block.
        const QRect r = onScreen(row), h = onScreen(header), block = onScreen(header->parentWidget());
        *why = QStringLiteral("card %1,%2 %3x%4 header %5,%6 %7x%8 group %9,%10 %11x%12")
                   .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(h.x()).arg(h.y()).arg(h.width()).arg(h.height())
                   .arg(block.x()).arg(block.y()).arg(block.width()).arg(block.height());
        // QRect's bottom() is the last row inside it: a header at y 100 with height 24 ends at
        // 123. A card at 124 passes; one at 123 meets the >= test but fails the intersection test.
        // The ancestor check catches a card that is merely drawn over the block while belonging to
        // another parent.
        return r.height() > 0 && block.contains(r) && !r.intersects(h) && r.top() >= h.bottom()
            && header->parentWidget()->isAncestorOf(row);
    }
    // The context menu event goes straight to the widget, without a button press. sendEvent()
    // returns only when the handler has, so this suits a menu that opens without blocking;
    // renameFromItsHeader() shows the way for one that runs its own loop.
    void rightClick(QWidget *w)
    {
        const QPoint at = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QTest::mouseMove(window()->windowHandle(), w->mapTo(window(), at));
        QApplication::sendEvent(w, &event);
    }
    // An open menu is a window of its own and actionGeometry() is in its coordinates, so the
    // events go to the menu and not to the main window. The menu must already be shown, or the
    // entry's place isn't settled.
    void clickIn(QMenu *menu, QAction *action)
    {
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // The click goes to the window, and Qt finds the widget under the point. Something covering w
    // would therefore take the click, as it would for a person. The point is in w's own
    // coordinates.
    void clickAt(QWidget *w, QPoint at)
    {
        const QPoint p = w->mapTo(window(), at);
        QTest::mouseMove(window()->windowHandle(), p);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, p);
    }
    // Handles the events already queued, then keeps the event loop running for the given time so
    // timers can fire too.
    static void settle(int ms)
    {
        QCoreApplication::processEvents();
        QTest::qWait(ms);
    }
    // An absent or hidden header gives an empty string, so a retrying comparison goes on waiting
    // instead of using a null pointer.
    QString headerName(const QString &group) const
    {
        SidebarGroupHeader *h = sidebar() ? sidebar()->header(group) : nullptr;
        return h && h->isVisible() ? h->shownName() : QString();
    }
    // The header's more menu ▸ Rename Group…, the new name typed, Return; waits until the
    // service received the rename. The menu runs its own loop while it is open: the click on
    // its entry comes from a timer.
    void renameFromItsHeader(const QString &group, const QString &name)
    {
        // A failed check here returns from this helper only, not from the test. Callers must
        // therefore look at QTest::currentTestFailed() before they go on.
        SidebarGroupHeader *header = sidebar()->header(group);
        QVERIFY(header);
        QTRY_VERIFY(header->moreButton()->isVisible() || header->canRename());
        bool chose = false;
        // The timer has to be armed before the click on the button, since that click may not
        // return until the menu has closed. If no menu is open after 200 ms, chose stays false and
        // the check below fails.
        QTimer::singleShot(200, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Rename Group\u2026") && a->isEnabled()) {
                    clickIn(menu, a);
                    chose = true;
                    return;
                }
            // Reached when the entry is missing or disabled. Closing the menu ends its loop, so
            // the test fails on chose instead of hanging.
            menu->close();
        });
        clickAt(header->moreButton(), header->moreButton()->rect().center());
        // Also keeps this function, and with it the chose variable the timer writes to by
        // reference, alive until the choice is made.
        QTRY_VERIFY(chose);
        QTRY_VERIFY(sidebar()->renameDialog()->dialog() && sidebar()->renameDialog()->dialog()->isVisible());
        QLineEdit *field = sidebar()->renameDialog()->field();
        QTRY_VERIFY(field->hasFocus());
        // Selects the old name, so the typed one replaces it instead of being added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        // Done just before Return, so a rename sent earlier in the same test can't satisfy the
        // wait below.
        m_running->forgetFrames();
        QTest::keyClick(field, Qt::Key_Return);
        // The lambda is called on the spot, and the macro evaluates the whole expression again at
        // each try, so it reads the frames received up to then. It matches the type and the new
        // name, not the group.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const QJsonValue &v : m_running->receivedFrames())
                if (v.toObject().value(QLatin1String("type")) == QLatin1String("group.rename")
                    && v.toObject().value(QLatin1String("name")) == name)
                    return true;
            return false;
        }(), 10000);
    }
    // Two groups of two, each in one folder: web-shop's and infra's.
    bool startTwoFolders(const QJsonObject &more = {})
    {
        QJsonArray sessions;
        // The folder of logs ends in a slash and that of deps doesn't. Both must count as the same
        // folder for g2's header to read "infra".
        for (const auto &[id, group, folder] : {std::tuple {"w1", "g1", "/home/ada/work/web-shop"}, std::tuple {"w2", "g1", "/home/ada/work/web-shop"},
                                                std::tuple {"deps", "g2", "/home/ada/src/infra"}, std::tuple {"logs", "g2", "/home/ada/src/infra/"}}) {
            QJsonObject s = standinSession(QString::fromLatin1(id), QStringLiteral("idle"), QString::fromLatin1(group));
            s.insert(QStringLiteral("cwd"), QString::fromLatin1(folder));
            sessions.append(s);
        }
        // No shelf strip: the offscreen platform would give it the keyboard when it shows.
        SettingsStore::standard()->setBool(settings::shelfOn.key(), false);
        // Built only after the shelf setting is written, so the application starts with it.
        m_running = std::make_unique<RunningApp>(m_dir->path());
        if (!m_running->start(sessions, QStringList {QStringLiteral("g1"), QStringLiteral("g2")}, more))
            return false;
        window()->resize(1300, 800);
        window()->activateWindow();
        // The window must be active, not just exposed: the tests using this type into fields and
        // wait for them to have the keyboard focus.
        return QTest::qWaitForWindowActive(window());
    }

private slots:
    // Runs once, before the first test, so the fonts are loaded before a window measures its text.
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    // Runs before each test: a new empty directory, and the recent conversations opened before the
    // test builds its application.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SettingsStore::standard()->setBool(settings::recentConversationsOpen.key(), true);
    }
    // Runs after each test, also after a failed one. The application is torn down before its
    // directory is deleted, and the shelf setting is removed so that startTwoFolders() doesn't
    // affect the next test.
    void cleanup()
    {
        m_running.reset();
        m_dir.reset();
        SettingsStore::standard()->remove(settings::shelfOn.key());
    }

    // The session "solo" starts without a group, beside "b" and "c" in "g". The regrouping here
    // begins in the sidebar and travels to the service and back.
    void groupWithKeepsTheCardInItsNewGroup()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("solo"), QStringLiteral("idle")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("c"), QStringLiteral("idle"), QStringLiteral("g"))},
                                 QStringList {QStringLiteral("g")}));
        window()->resize(1300, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // The order of the conditions matters: the sidebar and then the card may still be null
        // while the window fills.
        QTRY_VERIFY(sidebar() && sidebar()->card(QStringLiteral("solo")) && sidebar()->card(QStringLiteral("solo"))->isVisible());

        // Group With ▸ the other group, from the lone card's menu.
        rightClick(sidebar()->card(QStringLiteral("solo")));
        QMenu *menu = nullptr;
        // The assignment inside the macro is intended: each try asks for the open popup again, and
        // the last answer stays in menu.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QAction *groupWith = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Group With"))
                groupWith = a;
        QVERIFY(groupWith && groupWith->menu());
        clickIn(menu, groupWith);
        // The submenu has to be open before its first entry is clicked, since the click uses that
        // entry's place in it.
        QTRY_VERIFY(groupWith->menu()->isVisible());
        QVERIFY(!groupWith->menu()->actions().isEmpty());
        // "g" is the only other group in this test, so the first entry is the one wanted.
        clickIn(groupWith->menu(), groupWith->menu()->actions().first());
        // The link's record is awaited first, then the layout. A failure here means the regrouping
        // didn't arrive; one below means it arrived but was drawn wrongly.
        QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->links().localLink()->session(QStringLiteral("solo"))->group,
                                  std::optional<QString>(QStringLiteral("g")), 10000);
        QString why;
        QTRY_VERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        // The first check passes as soon as one layout is right. The second, a little later,
        // catches a card that then moves out again.
        QTest::qWait(200);
        QVERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        // Being inside the block isn't enough: the new card must not lie over the ones already
        // there.
        for (const QString &other : {QStringLiteral("b"), QStringLiteral("c")})
            QVERIFY(!onScreen(sidebar()->card(other)).intersects(onScreen(sidebar()->card(QStringLiteral("solo")))));
    }

    // The same result as with the menu, but nothing is clicked: the change comes from the service
    // alone, so the sidebar can't have prepared for it.
    void theServiceRegroupingKeepsTheCardInItsNewGroup()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("solo"), QStringLiteral("idle")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g"))},
                                 QStringList {QStringLiteral("g")}));
        window()->resize(1300, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(sidebar() && sidebar()->card(QStringLiteral("solo")) && sidebar()->card(QStringLiteral("solo"))->isVisible());
        // Another client grouped it: the service says so.
        const QJsonArray frames {QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")},
                                              {QStringLiteral("session"), standinSession(QStringLiteral("solo"), QStringLiteral("idle"), QStringLiteral("g"))}},
                                 QJsonObject {{QStringLiteral("type"), QStringLiteral("groups")}, {QStringLiteral("order"), QJsonArray {QStringLiteral("g")}}}};
        // The session's new group and the order of groups go out in one post, session first, so
        // the order "g" arrives right after the session has joined it.
        m_running->service()->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson());
        QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->links().localLink()->session(QStringLiteral("solo"))->group,
                                  std::optional<QString>(QStringLiteral("g")), 10000);
        QString why;
        QTRY_VERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        QTest::qWait(200);
        QVERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        QVERIFY(!onScreen(sidebar()->card(QStringLiteral("b"))).intersects(onScreen(sidebar()->card(QStringLiteral("solo")))));
    }

    // A group keeps the name its folder gives it while sessions come and go: a session dragged
    // in from another folder onto its header, and a new one in its folder as the person types
    // it ("~/src/infra", which the service names from its own home).
    void groupsKeepTheirNamesAsSessionsComeAndGo()
    {
        QVERIFY(startTwoFolders());
        QTRY_COMPARE_WITH_TIMEOUT(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"), 10000);
        QCOMPARE(headerName(QStringLiteral("g2")), QStringLiteral("infra"));

        // logs dragged straight up onto web-shop's header.
        SidebarRowButton *logs = sidebar()->card(QStringLiteral("logs"));
        SidebarGroupHeader *shop = sidebar()->header(QStringLiteral("g1"));
        QVERIFY(logs && shop);
        const QPoint start = logs->mapTo(window(), logs->rect().center());
        // Keeps the x of the press, so the pointer travels straight up and only the height decides
        // the target.
        const QPoint onHeader(start.x(), shop->mapTo(window(), QPoint(0, shop->height() / 2)).y());
        QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, start);
        // A short first move of 6 pixels, given time to be handled, before the longer way to the
        // header.
        QTest::mouseMove(window()->windowHandle(), start - QPoint(0, 6));
        settle(10);
        for (int i = 1; i <= 6; ++i) {
            // The multiplication comes before the division, so the steps are even: for a header
            // 120 pixels up they are 20, 40 and so on to 120, and the sixth lands exactly on it.
            // With i / 6 worked out first, integer division would give 0 until the last step.
            QTest::mouseMove(window()->windowHandle(), start + (onHeader - start) * i / 6);
            settle(15);
        }
        // Read while the button is still down: the planned move must already name g1 before the
        // release carries it out.
        QTRY_VERIFY(sidebar()->drag()->move().has_value());
        QCOMPARE(sidebar()->drag()->move()->group, std::optional<QString>(QStringLiteral("g1")));
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, onHeader);
        QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->links().localLink()->session(QStringLiteral("logs"))->group,
                                  std::optional<QString>(QStringLiteral("g1")), 10000);
        QString why;
        QTRY_VERIFY2(inGroup(QStringLiteral("logs"), QStringLiteral("g1"), &why), qPrintable(why));
        // g1 now holds two sessions from web-shop and one from infra, and the odd one must not
        // change the name. It is read again after a pause, in case a later update renames it.
        QCOMPARE(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"));
        QTest::qWait(200);
        QCOMPARE(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"));
        // The window's title names the group as the sidebar does.
        clickAt(sidebar()->card(QStringLiteral("logs")), QPoint(30, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("logs")));
        // The three are w1, w2 and the dragged logs.
        QTRY_COMPARE(window()->windowTitle(), QStringLiteral("web-shop \u2014 3 sessions"));

        // File ▸ New Session… beside deps, in infra's folder as the person types it.
        clickAt(sidebar()->card(QStringLiteral("deps")), QPoint(30, 12));
        // The selection must have reached deps before the menu item is triggered, since the new
        // session is expected to join its group, g2.
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(QStringLiteral("deps")));
        QAction *newSession = m_running->menuItem(QStringLiteral("New Session\u2026"));
        QVERIFY(newSession && newSession->isEnabled());
        newSession->trigger();
        FolderLauncher *launcher = nullptr;
        // Searches below every top-level widget, so it finds the launcher whether it sits in the
        // main window or in one of its own. The cast at the end gives both returns the same type,
        // which the lambda needs.
        const auto shownLauncher = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (FolderLauncher *l : top->findChildren<FolderLauncher *>())
                    if (l->isVisible())
                        return l;
            return static_cast<FolderLauncher *>(nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT((launcher = shownLauncher()), 10000);
        QTRY_VERIFY(launcher->isVisible() && launcher->searchField()->hasFocus());
        QTest::keyClicks(launcher->searchField(), QStringLiteral("~/src/infra"));
        // Leaves the launcher time to take in the typed path before Return accepts it.
        QTest::qWait(300);
        QTest::keyClick(launcher->searchField(), Qt::Key_Return);
        MacLink *link = m_running->state()->links().localLink();
        // Four sessions at the start and the new one make five.
        QTRY_VERIFY_WITH_TIMEOUT(link->sessions().size() == 5, 15000);
        Session made;
        // The service picks the new session's id, so it is found as the one that isn't among the
        // four known ids.
        for (const Session &s : link->sessions())
            if (!QStringList {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("deps"), QStringLiteral("logs")}.contains(s.id))
                made = s;
        QCOMPARE(made.group, std::optional<QString>(QStringLiteral("g2")));
        // Shows that the service resolved "~" to its own home. The new path thus differs from the
        // /home/ada/src/infra of deps, and the header must read "infra" all the same.
        QVERIFY2(!made.cwd.startsWith(QLatin1String("/home/ada")), qPrintable(made.cwd));
        QTRY_VERIFY2(inGroup(made.id, QStringLiteral("g2"), &why), qPrintable(why));
        QCOMPARE(headerName(QStringLiteral("g2")), QStringLiteral("infra"));
        QTest::qWait(200);
        QCOMPARE(headerName(QStringLiteral("g2")), QStringLiteral("infra"));
    }

    // A service that names groups but refuses this rename: after its refusal the group shows
    // its old name again.
    void aRefusedRenameBringsTheOldNameBack()
    {
        QVERIFY(startTwoFolders({{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                                         {QStringLiteral("name"), QStringLiteral("Desk")},
                                                                         {QStringLiteral("groupNames"), 1}}}}));
        // The link must report that the service names groups before the rename is tried, or the
        // test would exercise another path than the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(m_running->state()->links().localLink()->namesGroups(), 10000);
        // Posted before the rename is typed: from here on the service answers group.rename with
        // this message.
        m_running->service()->post(QStringLiteral("/test/refuse"), QJsonDocument(QJsonObject {{QStringLiteral("types"), QJsonArray {QStringLiteral("group.rename")}},
                                                                                              {QStringLiteral("message"), QStringLiteral("Names are fixed here.")}}).toJson());
        QTRY_COMPARE_WITH_TIMEOUT(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"), 10000);
        renameFromItsHeader(QStringLiteral("g1"), QStringLiteral("Storefront"));
        if (QTest::currentTestFailed())
            return;
        // The refusal is said, and the old name is back.
        QTRY_VERIFY_WITH_TIMEOUT(m_running->state()->presentation().toolProblem().has_value(), 10000);
        QTRY_COMPARE(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"));
        // The header alone could look right while the record is wrong, so the refused name must
        // also be gone from the sessions themselves.
        for (const Session &s : m_running->state()->links().localLink()->sessions())
            QVERIFY2(s.groupName != std::optional<QString>(QStringLiteral("Storefront")), qPrintable(s.id));
    }

    // A rename the service took, then within its wait another that it refuses: the refusal is
    // the second's, so the group shows the name the service took, not the refused one, and
    // the window says why.
    void aRefusalAfterAnAcceptedRenameTakesBackOnlyItsOwn()
    {
        QVERIFY(startTwoFolders({{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                                         {QStringLiteral("name"), QStringLiteral("Desk")},
                                                                         {QStringLiteral("groupNames"), 1}}}}));
        QTRY_VERIFY_WITH_TIMEOUT(m_running->state()->links().localLink()->namesGroups(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(headerName(QStringLiteral("g1")), QStringLiteral("web-shop"), 10000);
        renameFromItsHeader(QStringLiteral("g1"), QStringLiteral("Storefront"));
        if (QTest::currentTestFailed())
            return;
        // The service took it: its record of the group came, and the rename waits no more.
        QTRY_VERIFY(!m_running->state()->links().localLink()->awaitsRefusal(LinkCommand::renameGroup));
        QCOMPARE(headerName(QStringLiteral("g1")), QStringLiteral("Storefront"));
        // No problem is shown yet, so the one awaited further down can come only from the second
        // rename.
        QVERIFY(!m_running->state()->presentation().toolProblem().has_value());

        // Set up only now: posted any earlier, it would have refused "Storefront" as well.
        m_running->service()->post(QStringLiteral("/test/refuse"), QJsonDocument(QJsonObject {{QStringLiteral("types"), QJsonArray {QStringLiteral("group.rename")}},
                                                                                              {QStringLiteral("message"), QStringLiteral("Names are fixed here.")}}).toJson());
        renameFromItsHeader(QStringLiteral("g1"), QStringLiteral("Bazaar"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_running->state()->presentation().toolProblem().has_value(), 10000);
        // The service's own wording must reach the window unchanged.
        QCOMPARE(m_running->state()->presentation().toolProblem()->text, QStringLiteral("Names are fixed here."));
        QTRY_COMPARE(headerName(QStringLiteral("g1")), QStringLiteral("Storefront"));
        // And it stays so: nothing later takes the refused name back in.
        QTest::qWait(500);
        QCOMPARE(headerName(QStringLiteral("g1")), QStringLiteral("Storefront"));
        for (const Session &s : m_running->state()->links().localLink()->sessions())
            QVERIFY2(s.groupName != std::optional<QString>(QStringLiteral("Bazaar")), qPrintable(s.id));
    }

    // A working session's last line changes many times a frame; its row shows one line, once a
    // frame, and after a burst it is the burst's last.
    void aBurstOfLastLinesEndsOnTheLastOne()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("busy"), QStringLiteral("working")),
                                  standinSession(QStringLiteral("calm"), QStringLiteral("idle"))}));
        window()->resize(1300, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(sidebar() && sidebar()->card(QStringLiteral("busy")) && sidebar()->card(QStringLiteral("busy"))->isVisible());
        // Each update carries the whole session and not only the changed line, so the session is
        // built anew with its usual fields.
        auto updated = [](const QString &line) {
            QJsonObject s = standinSession(QStringLiteral("busy"), QStringLiteral("working"));
            s.insert(QStringLiteral("lastLine"), line);
            return QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), s}};
        };
        // Repeated three times, so a row that follows the first burst but ignores later ones fails
        // too.
        for (int burst = 0; burst < 3; ++burst) {
            QJsonArray frames;
            // All 150 updates go out in one post, so they arrive close together.
            for (int i = 1; i <= 150; ++i)
                frames.append(updated(QStringLiteral("Burst %1, line %2").arg(burst).arg(i)));
            m_running->service()->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson());
            const QString last = QStringLiteral("Burst %1, line 150").arg(burst);
            QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->links().localLink()->session(QStringLiteral("busy"))->lastLine, last, 10000);
            SidebarRowButton *row = sidebar()->card(QStringLiteral("busy"));
            QVERIFY(row && row->isVisible());
            SidebarRow *shown = row->row();
            QVERIFY(shown);
            QTRY_COMPARE(shown->detailLines(), QStringList {last});
            // It stays the last once the frame has passed.
            QTest::qWait(60);
            QCOMPARE(shown->detailLines(), QStringList {last});
            // The row must also still lie wholly inside the window after the burst.
            QVERIFY(!onScreen(row).isEmpty() && QRect(QPoint(0, 0), window()->size()).contains(onScreen(row)));
        }
    }

    void recentConversationsRowsShowInTheSidebar()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        // The list is given to the service at its start, so the first load already finds both
        // conversations.
        const QJsonObject script {{QStringLiteral("launcher"),
                                   QJsonObject {{QStringLiteral("conversations"),
                                                 QJsonArray {conversation(QStringLiteral("c1"), QStringLiteral("Tidy the login page"),
                                                                          QStringLiteral("/home/ada/web"), QStringLiteral("now-5m")),
                                                             conversation(QStringLiteral("c2"), QStringLiteral("Speed up the build"),
                                                                          QStringLiteral("/home/ada/web"), QStringLiteral("now-50m"))}}}}};
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g"))},
                                 std::nullopt, script));
        window()->resize(1300, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));

        // Each row named is drawn: inside the sidebar's visible part and the list's, with height.
        const auto shown = [&](const QStringList &ids, QString *why) {
            auto *recent = window()->findChild<RecentConversations *>();
            if (!recent || !sidebar()) {
                *why = QStringLiteral("no list");
                return false;
            }
            // Cut to the window, so a part of the sidebar reaching past its edge doesn't count as
            // visible.
            const QRect side = onScreen(sidebar()).intersected(window()->rect());
            const QRect list = onScreen(recent->list());
            for (const QString &id : ids) {
                QWidget *row = nullptr;
                // Rows are told apart by their object name and the conversationId property, so
                // changing either in the view means changing it here.
                for (QWidget *w : recent->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")))
                    if (w->property("conversationId").toString() == id)
                        row = w;
                if (!row || !row->isVisible()) {
                    *why = id + QStringLiteral(" not shown");
                    return false;
                }
                const QRect r = onScreen(row);
                // Inside the part of the scroll area that is on screen.
                auto *scroll = qobject_cast<QScrollArea *>(recent->list());
                // A scroll area's content can be larger than what it shows, so its viewport is the
                // measure; a list that doesn't scroll is measured by its own rectangle.
                const QRect seen = scroll ? onScreen(scroll->viewport()) : list;
                *why = QStringLiteral("%1 at %2,%3 %4x%5 in view %6,%7 %8x%9")
                           .arg(id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                           .arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height());
                // The first row that fails ends the check, and the text just written to why
                // describes that row.
                if (r.height() <= 0 || !side.contains(r) || !seen.contains(r))
                    return false;
            }
            return true;
        };
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(shown({QStringLiteral("c1"), QStringLiteral("c2")}, &why), qPrintable(why), 10000);

        // A reload: the service's list grows, and a session ending makes the list ask again.
        // (Dates written out: the service's control takes the list as it stands.)
        const auto ago = [](int minutes) {
            // Minutes back from now, in UTC: 50 gives a time 3000 seconds ago.
            return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
        };
        // Posted before the session ends, because that end triggers the reload: the other way
        // round, the list could fetch the old two entries. The added c3 is what proves that a
        // reload took place.
        m_running->service()->post(QStringLiteral("/test/launcher"),
                                   QJsonDocument(QJsonObject {{QStringLiteral("conversations"),
                                                               QJsonArray {conversation(QStringLiteral("c1"), QStringLiteral("Tidy the login page"),
                                                                                        QStringLiteral("/home/ada/web"), ago(5)),
                                                                           conversation(QStringLiteral("c2"), QStringLiteral("Speed up the build"),
                                                                                        QStringLiteral("/home/ada/web"), ago(50)),
                                                                           conversation(QStringLiteral("c3"), QStringLiteral("Fix the refunds"),
                                                                                        QStringLiteral("/home/ada/shop"), ago(120))}}})
                                       .toJson());
        // Marks b as gone while a stays, so the group and the sidebar's other content remain.
        m_running->push({{QStringLiteral("type"), QStringLiteral("session.updated")},
                         {QStringLiteral("session"), standinSession(QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("g"))}});
        QTRY_VERIFY2_WITH_TIMEOUT(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why), 10000);

        // A resize of the window measures the list again.
        window()->resize(1100, 700);
        QTRY_VERIFY2(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why));
        // Checked once more after a pause, so a late layout pass that hides a row is caught as
        // well.
        QTest::qWait(200);
        QVERIFY2(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSidebarApp)
#include "test_sidebar_app.moc"
