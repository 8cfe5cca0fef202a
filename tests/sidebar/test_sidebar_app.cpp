// The sidebar in the assembled application against the stand-in service, checked on screen: a
// lone session grouped with another (through its card's menu, or by the service) has its card
// inside its new group, under that group's header; the recent conversations' rows show inside
// the sidebar when the list arrives, after a reload and after the window is resized; after a
// burst of last lines a row shows the burst's last one.

#include "../shell/RunningApp.h"

#include "App/WorkspaceView.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject conversation(const QString &id, const QString &title, const QString &cwd, const QString &updated)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("cwd"), cwd}, {QStringLiteral("title"), title},
            {QStringLiteral("updatedAt"), updated}, {QStringLiteral("agent"), QStringLiteral("claude")}};
}

} // namespace

class TestSidebarApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }
    SidebarView *sidebar() const
    {
        auto *workspace = window()->findChild<WorkspaceView *>();
        return workspace ? workspace->sidebarView() : nullptr;
    }
    QRect onScreen(const QWidget *w) const { return QRect(w->mapTo(window(), QPoint(0, 0)), w->size()); }
    // The card is inside its group's block, below its header, and is drawn.
    bool inGroup(const QString &card, const QString &group, QString *why) const
    {
        SidebarRowButton *row = sidebar()->card(card);
        SidebarGroupHeader *header = sidebar()->header(group);
        if (!row || !header || !row->isVisible() || !header->isVisible()) {
            *why = QStringLiteral("card or header not shown");
            return false;
        }
        const QRect r = onScreen(row), h = onScreen(header), block = onScreen(header->parentWidget());
        *why = QStringLiteral("card %1,%2 %3x%4 header %5,%6 %7x%8 group %9,%10 %11x%12")
                   .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(h.x()).arg(h.y()).arg(h.width()).arg(h.height())
                   .arg(block.x()).arg(block.y()).arg(block.width()).arg(block.height());
        return r.height() > 0 && block.contains(r) && !r.intersects(h) && r.top() >= h.bottom()
            && header->parentWidget()->isAncestorOf(row);
    }
    void rightClick(QWidget *w)
    {
        const QPoint at = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QTest::mouseMove(window()->windowHandle(), w->mapTo(window(), at));
        QApplication::sendEvent(w, &event);
    }
    void clickIn(QMenu *menu, QAction *action)
    {
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SettingsStore::standard()->setBool(settings::recentConversationsOpen.key(), true);
    }
    void cleanup()
    {
        m_running.reset();
        m_dir.reset();
    }

    void groupWithKeepsTheCardInItsNewGroup()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("solo"), QStringLiteral("idle")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("c"), QStringLiteral("idle"), QStringLiteral("g"))},
                                 QStringList {QStringLiteral("g")}));
        window()->resize(1300, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(sidebar() && sidebar()->card(QStringLiteral("solo")) && sidebar()->card(QStringLiteral("solo"))->isVisible());

        // Group With ▸ the other group, from the lone card's menu.
        rightClick(sidebar()->card(QStringLiteral("solo")));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QAction *groupWith = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Group With"))
                groupWith = a;
        QVERIFY(groupWith && groupWith->menu());
        clickIn(menu, groupWith);
        QTRY_VERIFY(groupWith->menu()->isVisible());
        QVERIFY(!groupWith->menu()->actions().isEmpty());
        clickIn(groupWith->menu(), groupWith->menu()->actions().first());
        QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->localLink()->session(QStringLiteral("solo"))->group,
                                  std::optional<QString>(QStringLiteral("g")), 10000);
        QString why;
        QTRY_VERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        QTest::qWait(200);
        QVERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        for (const QString &other : {QStringLiteral("b"), QStringLiteral("c")})
            QVERIFY(!onScreen(sidebar()->card(other)).intersects(onScreen(sidebar()->card(QStringLiteral("solo")))));
    }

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
        m_running->service()->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson());
        QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->localLink()->session(QStringLiteral("solo"))->group,
                                  std::optional<QString>(QStringLiteral("g")), 10000);
        QString why;
        QTRY_VERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        QTest::qWait(200);
        QVERIFY2(inGroup(QStringLiteral("solo"), QStringLiteral("g"), &why), qPrintable(why));
        QVERIFY(!onScreen(sidebar()->card(QStringLiteral("b"))).intersects(onScreen(sidebar()->card(QStringLiteral("solo")))));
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
        auto updated = [](const QString &line) {
            QJsonObject s = standinSession(QStringLiteral("busy"), QStringLiteral("working"));
            s.insert(QStringLiteral("lastLine"), line);
            return QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), s}};
        };
        for (int burst = 0; burst < 3; ++burst) {
            QJsonArray frames;
            for (int i = 1; i <= 150; ++i)
                frames.append(updated(QStringLiteral("Burst %1, line %2").arg(burst).arg(i)));
            m_running->service()->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson());
            const QString last = QStringLiteral("Burst %1, line 150").arg(burst);
            QTRY_COMPARE_WITH_TIMEOUT(m_running->state()->localLink()->session(QStringLiteral("busy"))->lastLine, last, 10000);
            SidebarRowButton *row = sidebar()->card(QStringLiteral("busy"));
            QVERIFY(row && row->isVisible());
            SidebarRow *shown = row->row();
            QVERIFY(shown);
            QTRY_COMPARE(shown->detailLines(), QStringList {last});
            // It stays the last once the frame has passed.
            QTest::qWait(60);
            QCOMPARE(shown->detailLines(), QStringList {last});
            QVERIFY(!onScreen(row).isEmpty() && QRect(QPoint(0, 0), window()->size()).contains(onScreen(row)));
        }
    }

    void recentConversationsRowsShowInTheSidebar()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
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
            const QRect side = onScreen(sidebar()).intersected(window()->rect());
            const QRect list = onScreen(recent->list());
            for (const QString &id : ids) {
                QWidget *row = nullptr;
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
                const QRect seen = scroll ? onScreen(scroll->viewport()) : list;
                *why = QStringLiteral("%1 at %2,%3 %4x%5 in view %6,%7 %8x%9")
                           .arg(id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                           .arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height());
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
            return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
        };
        m_running->service()->post(QStringLiteral("/test/launcher"),
                                   QJsonDocument(QJsonObject {{QStringLiteral("conversations"),
                                                               QJsonArray {conversation(QStringLiteral("c1"), QStringLiteral("Tidy the login page"),
                                                                                        QStringLiteral("/home/ada/web"), ago(5)),
                                                                           conversation(QStringLiteral("c2"), QStringLiteral("Speed up the build"),
                                                                                        QStringLiteral("/home/ada/web"), ago(50)),
                                                                           conversation(QStringLiteral("c3"), QStringLiteral("Fix the refunds"),
                                                                                        QStringLiteral("/home/ada/shop"), ago(120))}}})
                                       .toJson());
        m_running->push({{QStringLiteral("type"), QStringLiteral("session.updated")},
                         {QStringLiteral("session"), standinSession(QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("g"))}});
        QTRY_VERIFY2_WITH_TIMEOUT(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why), 10000);

        // A resize of the window measures the list again.
        window()->resize(1100, 700);
        QTRY_VERIFY2(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why));
        QTest::qWait(200);
        QVERIFY2(shown({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}, &why), qPrintable(why));
    }
};

QTEST_MAIN(TestSidebarApp)
#include "test_sidebar_app.moc"
