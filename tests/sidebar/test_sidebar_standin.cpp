// The whole sidebar over the real application state and links to the stand-in service:
// drags driven through the window like the pointer's, drops of dragged items on cards and
// headers, Escape, selection, renaming, two computers, and the group order across a restart.

#include "tests/link/LinkPeers.h"

#include "App/AppState.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Views/AppSidebarContext.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/SettingsStore.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject member(const char *id, const char *group, int order, const char *status = "idle")
{
    QJsonObject s = sessionJson(QString::fromLatin1(id), QString::fromLatin1(status));
    if (group) {
        s.insert("group", group);
        s.insert("order", order);
    }
    return s;
}

QStringList groupIds(const std::vector<SessionGroup> &groups)
{
    QStringList out;
    for (const SessionGroup &g : groups)
        out << g.id;
    return out;
}

QStringList memberIds(const SidebarView &view, const QString &group)
{
    for (const SessionGroup &g : view.shownGroups())
        if (g.id == group) {
            QStringList out;
            for (const Session &s : g.members)
                out << s.id;
            return out;
        }
    return {};
}

// A point of a widget in its window's coordinates.
QPoint inWindow(QWidget *w, QPoint local)
{
    return w->mapTo(w->window(), local);
}

QWindow *handle(QWidget *w)
{
    return w->window()->windowHandle();
}

void sendDrop(QWidget *target, const SessionDragItem &item)
{
    QMimeData mime;
    mime.setData(SessionDragItem::mimeType, item.toJson());
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

class TestSidebarStandin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<LinkService> m_far;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<AppSidebarContext> m_context;
    std::unique_ptr<SidebarView> m_view;
    // Links handed to the state belong to it.

    std::unique_ptr<AppState> makeApp()
    {
        AppState::Environment environment = AppState::Environment::standard();
        environment.folder = m_dir.path();
        environment.underTest = true;
        return std::make_unique<AppState>(environment);
    }

    MacLink *connect(LinkService &service, const QJsonObject &overrides, const QJsonArray &sessions,
                     const QString &id = QStringLiteral("studio"))
    {
        QJsonObject daemon = overrides;
        daemon.insert("id", id);
        if (!service.start(daemon, sessions))
            return nullptr;
        PairedDaemon record = service.record();
        record.id = id;
        auto *link = new MacLink(record);
        link->setConnectionTimings(fastTimings());
        link->connect();
        if (!waitConnected(*link))
            return nullptr;
        QTest::qWait(100);
        service.forget();
        return link;
    }

    // Sessions a, b, c in g1; d, e in g2; f on its own.
    QJsonArray standardSessions(bool withLone = true)
    {
        QJsonArray out {member("a", "g1", 0, "waiting"), member("b", "g1", 1, "working"), member("c", "g1", 2),
                        member("d", "g2", 0), member("e", "g2", 1)};
        if (withLone)
            out.append(member("f", nullptr, 0));
        return out;
    }

    SidebarView &showSidebar(MacLink *local)
    {
        m_app = makeApp();
        m_app->setLocalLink(local);
        m_context = std::make_unique<AppSidebarContext>(m_app.get());
        m_view = std::make_unique<SidebarView>(m_context.get());
        m_view->resize(420, 900);
        m_view->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_view.get())); }();
        settle(50);
        m_view->refresh();
        settle(20);
        return *m_view;
    }

    // Presses a card or header, pulls it past the drag distance and on to `to` (window point).
    void pull(QWidget *from, QPoint to, int steps = 6)
    {
        const QPoint start = inWindow(from, QPoint(from->width() / 2, from->height() / 2));
        QTest::mousePress(handle(from), Qt::LeftButton, {}, start);
        QTest::mouseMove(handle(from), start + QPoint(0, 6));
        settle(10);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(handle(from), start + (to - start) * i / steps);
            settle(15);
        }
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        SettingsStore::standard()->remove(GroupOrderStore::key);
    }

    void cleanup()
    {
        m_view.reset();
        m_context.reset();
        m_app.reset();
        m_service.reset();
        m_far.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // A card pulled between two cards of another group joins it there; the service's answer
    // is what the list then shows. Escape ends a drag without sending anything.
    void dragIntoAnotherGroup()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        QCOMPARE(groupIds(view.shownGroups()), QStringList({"f", "g1", "g2"}));
        QCOMPARE(view.shownSeparatorCount(), 2);

        // Escape first: nothing is sent and the list is as it was.
        SidebarRowButton *d = view.card("d");
        QVERIFY(d);
        // Straight up: a pull more than 90 points sideways would take d out of its group.
        const QPoint between = inWindow(view.card("a"), QPoint(view.card("a")->width() / 2, view.card("a")->height() + 3));
        pull(d, between);
        QVERIFY(view.drag()->draggingId());
        QVERIFY(view.drag()->move());
        QTest::keyClick(handle(d), Qt::Key_Escape);
        QVERIFY(!view.drag()->draggingId());
        QTest::mouseRelease(handle(d), Qt::LeftButton, {}, between);
        settle(100);
        QVERIFY(m_service->received("session.group").isEmpty());
        QCOMPARE(memberIds(view, "g2"), QStringList({"d", "e"}));

        // Now the real drop, between a and b.
        pull(view.card("d"), between);
        QCOMPARE(view.drag()->move(), std::optional(SessionDrop::Move {"d", QString("g1"), 1}));
        QVERIFY(view.placeholderCard());
        settle(30);
        saveArtifact(&view, QStringLiteral("sidebar-dragging"));
        QCOMPARE(SidebarView::badgeText(view.drag()->move(), link->sessions()), std::optional<QString>("Join project"));
        QTest::mouseRelease(handle(d), Qt::LeftButton, {}, between);
        QVERIFY(!view.drag()->draggingId());
        QTRY_COMPARE(m_service->received("session.group").size(), 1);
        const QJsonObject frame = m_service->received("session.group").first().toObject();
        QCOMPARE(frame.value("sessionId").toString(), QStringLiteral("d"));
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g1"));
        QCOMPARE(frame.value("index").toInt(), 1);
        // The service's answer: d in g1 with order 1; the list follows it.
        QTRY_COMPARE(memberIds(view, "g1").size(), 4);
        QTRY_COMPARE(memberIds(view, "g2"), QStringList({"e"}));
        QVERIFY(memberIds(view, "g1").contains("d"));
    }

    // Dragged items dropped on a card take that card's place; on a header, the group's end.
    void dropsOnCardsAndHeaders()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);

        sendDrop(view.card("a"), SessionDragItem {QString("f"), {}, {}});
        QTRY_COMPARE(m_service->received("session.group").size(), 1);
        QJsonObject frame = m_service->received("session.group").first().toObject();
        QCOMPARE(frame.value("sessionId").toString(), QStringLiteral("f"));
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g1"));
        QCOMPARE(frame.value("index").toInt(), 0);

        m_service->forget();
        sendDrop(view.header("g2"), SessionDragItem {QString("b"), {}, {}});
        QTRY_COMPARE(m_service->received("session.group").size(), 1);
        frame = m_service->received("session.group").first().toObject();
        QCOMPARE(frame.value("sessionId").toString(), QStringLiteral("b"));
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g2"));
        QVERIFY(!frame.contains("index") || frame.value("index").isNull());
        QTRY_VERIFY(memberIds(view, "g2").contains("b"));

        // Refused: onto its own card, onto its own group's header, a tool tab of nobody.
        m_service->forget();
        sendDrop(view.card("e"), SessionDragItem {QString("e"), {}, {}});
        sendDrop(view.header("g2"), SessionDragItem {QString("e"), {}, {}});
        sendDrop(view.card("e"), SessionDragItem {{}, QString("browser"), QString("g1")});
        settle(200);
        QVERIFY(m_service->received("session.group").isEmpty());
    }

    // A press selects the card's session on the way down; the header selects its first
    // member; renaming sends the service the new name.
    void selectAndRename()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, parse(jq("{'groupNames':1}")), standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        SidebarRowButton *b = view.card("b");
        QTest::mousePress(handle(b), Qt::LeftButton, {}, inWindow(b, QPoint(20, 10)));
        QCOMPARE(m_app->selection(), std::optional<QString>("b"));
        QTest::mouseRelease(handle(b), Qt::LeftButton, {}, inWindow(b, QPoint(20, 10)));
        settle(30);
        QVERIFY(view.card("b")->look().isSelected);
        QVERIFY(!view.card("a")->look().isSelected);
        SidebarGroupHeader *g2 = view.header("g2");
        QTest::mouseClick(handle(g2), Qt::LeftButton, {}, inWindow(g2, QPoint(30, 8)));
        QCOMPARE(m_app->selection(), std::optional<QString>("d"));

        SidebarGroupHeader *g1 = view.header("g1");
        QVERIFY(!g1->moreButton()->isHidden());
        g1->moreButton()->menu()->actions().first()->trigger();
        QTRY_VERIFY(view.renameDialog()->dialog());
        QCOMPARE(view.renameDialog()->field()->text(), QStringLiteral("project"));
        view.renameDialog()->field()->setText(QStringLiteral("  Web  "));
        view.renameDialog()->accept();
        QTRY_COMPARE(m_service->received("group.rename").size(), 1);
        const QJsonObject frame = m_service->received("group.rename").first().toObject();
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g1"));
        QCOMPARE(frame.value("name").toString(), QStringLiteral("Web"));
        QTRY_COMPARE(view.header("g1")->shownName(), QStringLiteral("Web"));
        QVERIFY(!view.renameDialog()->dialog());
    }

    // Two computers: the sidebar lists the shown one's groups and follows a switch.
    void twoComputers()
    {
        m_service = std::make_unique<LinkService>();
        m_far = std::make_unique<LinkService>();
        MacLink *here = connect(*m_service, {}, standardSessions());
        MacLink *far = connect(*m_far, parse(jq("{'name':'Far'}")),
                               QJsonArray {member("x", "h1", 0, "working"), member("y", "h2", 0), member("z", "h2", 1)},
                               QStringLiteral("far"));
        QVERIFY(here && far);
        SidebarView &view = showSidebar(here);
        m_app->setRemoteLinks({far});
        QCOMPARE(groupIds(view.shownGroups()), QStringList({"f", "g1", "g2"}));
        QVERIFY(view.statusBar()->isThisComputer());
        m_app->showComputer(QStringLiteral("far"));
        QTRY_COMPARE(groupIds(view.shownGroups()), QStringList({"h1", "h2"}));
        QVERIFY(!view.card("a"));
        QVERIFY(!view.statusBar()->isThisComputer());
        QCOMPARE(view.statusBar()->title(), QStringLiteral("Far"));
        // A move on the far computer goes to the far service.
        sendDrop(view.header("h2"), SessionDragItem {QString("x"), {}, {}});
        QTRY_COMPARE(m_far->received("session.group").size(), 1);
        QVERIFY(m_service->received("session.group").isEmpty());
        m_app->showComputer(std::nullopt);
        QTRY_COMPARE(groupIds(view.shownGroups()), QStringList({"f", "g1", "g2"}));
    }

    // A service that keeps the group order gets the move; one that keeps none has it stored
    // here, and the stored order is the one shown after a restart.
    void groupDragOrders()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions(false));
        QVERIFY(link && link->groupOrder());
        SidebarView &view = showSidebar(link);
        // The target is fixed before the pull: the list moves the headers while it runs.
        const QPoint top = inWindow(view.header("g1"), QPoint(40, 2));
        pull(view.header("g2"), top);
        QCOMPARE(view.drag()->groupSlot(), std::optional<qint64>(0));
        QCOMPARE(groupIds(view.shownGroups()).first(), QStringLiteral("g2"));
        QTest::mouseRelease(handle(view.header("g2")), Qt::LeftButton, {}, top);
        QTRY_COMPARE(m_service->received("group.move").size(), 1);
        const QJsonObject frame = m_service->received("group.move").first().toObject();
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g2"));
        QCOMPARE(frame.value("index").toInt(), 0);
        QTRY_COMPARE(groupIds(view.shownGroups()), QStringList({"g2", "g1"}));
        cleanup();

        // A demo computer keeps no order of its own.
        const std::vector<Session> sessions = [] {
            std::vector<Session> out;
            for (const char *g : {"g1", "g2", "g3"}) {
                Session s;
                s.id = QStringLiteral("s-") + QString::fromLatin1(g);
                s.name = s.id;
                s.agent = AgentKind::claude();
                s.cwd = QStringLiteral("/home/me/") + QString::fromLatin1(g);
                s.group = QString::fromLatin1(g);
                s.createdAt = QDateTime::currentDateTimeUtc();
                out.push_back(s);
            }
            return out;
        }();
        PairedDaemon d;
        d.id = QStringLiteral("demo-desk");
        d.name = QStringLiteral("Desk");
        MacLink *first = MacLink::demo(d, sessions, std::vector<Prompt> {});
        QVERIFY(!first->groupOrder());
        SidebarView &demo = showSidebar(first);
        QCOMPARE(groupIds(demo.shownGroups()), QStringList({"g1", "g2", "g3"}));
        const QPoint demoTop = inWindow(demo.header("g1"), QPoint(40, 2));
        pull(demo.header("g3"), demoTop);
        QTest::mouseRelease(handle(demo.header("g3")), Qt::LeftButton, {}, demoTop);
        QTRY_COMPARE(groupIds(demo.shownGroups()), QStringList({"g3", "g1", "g2"}));
        QCOMPARE(m_app->groupOrders()->byMac().at("demo-desk").ids, (std::vector<QString> {"g3", "g1", "g2"}));

        // Restart: a new state reads the stored order; a new sidebar shows it.
        m_view.reset();
        m_context.reset();
        m_app.reset();
        MacLink *again = MacLink::demo(d, sessions, std::vector<Prompt> {});
        SidebarView &restarted = showSidebar(again);
        QCOMPARE(groupIds(restarted.shownGroups()), QStringList({"g3", "g1", "g2"}));
    }

    // The sidebar in both appearances with waiting, working and idle sessions.
    void screenshots()
    {
        m_service = std::make_unique<LinkService>();
        QJsonArray sessions = standardSessions();
        QJsonObject a = sessions[0].toObject();
        a.insert("waitingFor", "answer");
        a.insert("title", "Fix the login form");
        sessions[0] = a;
        QJsonObject b = sessions[1].toObject();
        b.insert("summary", "Rewriting the session store so that reconnects keep the order of queued prompts.");
        sessions[1] = b;
        QJsonObject c = sessions[2].toObject();
        c.insert("lastLine", "$ cargo test --workspace");
        sessions[2] = c;
        MacLink *link = connect(*m_service, parse(jq("{'groupNames':1}")), sessions);
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        m_app->setSelection(QStringLiteral("b"));
        view.resize(420, 720);
        settle(100);
        view.refresh();
        settle(50);
        saveArtifact(&view, QStringLiteral("sidebar-light"));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        settle(100);
        view.update();
        saveArtifact(&view, QStringLiteral("sidebar-dark"));
    }
};

QTEST_MAIN(TestSidebarStandin)
#include "test_sidebar_standin.moc"
