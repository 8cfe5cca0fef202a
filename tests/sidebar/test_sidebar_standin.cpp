// The whole sidebar over the real application state and links to the stand-in service:
// drags driven through the window like the pointer's, drops of dragged items on cards and
// headers, Escape, selection, renaming, two computers, and the group order across a restart.

#include "LinkClients/FeatureClients.h"
#include "LinkClients/DemoLink.h"
#include "tests/link/LinkPeers.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "App/ComputersController.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "App/AppSidebarContext.h"
#include "App/ToolboxController.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "TestArtifacts.h"
#include "UI/Palette.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDialog>
#include <QJsonDocument>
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

// Drops an item at a height of the target (the middle by default), with keys held; answers
// whether the target took it.
bool sendDrop(QWidget *target, const SessionDragItem &item, Qt::KeyboardModifiers keys = {}, int y = -1)
{
    QMimeData mime;
    mime.setData(SessionDragItem::mimeType, item.toJson());
    const QPoint at(target->width() / 2, y < 0 ? target->height() / 2 : y);
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

SessionDragItem toolItem(const char *tab, const char *group)
{
    return SessionDragItem {std::nullopt, QString::fromLatin1(tab), QString::fromLatin1(group)};
}

QStringList tabTexts(const std::vector<ToolTab> &tabs)
{
    QStringList out;
    for (const ToolTab &t : tabs)
        out << t.text();
    return out;
}

QStringList rowTabs(const SidebarView &view, const QString &group)
{
    QStringList out;
    for (SidebarToolRow *row : view.toolRows(group))
        out << row->tab().text();
    return out;
}

// The toolbox state as stored, read back from the settings.
QJsonObject storedToolboxes()
{
    return QJsonDocument::fromJson(SettingsStore::standard()->value(settings::groupBrowsers.key()).toByteArray()).object();
}

} // namespace

class TestSidebarStandin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<LinkService> m_far;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppSidebarContext> m_context;
    std::unique_ptr<SidebarView> m_view;
    // Links handed to the state belong to it.

    std::unique_ptr<Application> makeApp()
    {
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir.path();
        environment.underTest = true;
        return std::make_unique<Application>(environment);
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
        auto *link = makeLink(record);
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
        m_app->links().setLocalLink(local);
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

    // Two groups' stored toolboxes, written by hand as the settings keep them: g1 has its
    // browser and a terminal in the main window, g2 a browser with an id and a plan in a tool
    // window of its own. A group whose state cannot be read is kept as it was.
    static void storeToolboxes()
    {
        SettingsStore::standard()->setValue(settings::groupBrowsers.key(), jq(
            "{'g1':{'isOpen':true,'tools':['browser','terminal:a'],'front':'browser','url':'https://example.com/',"
            "'width':480,'scheme':'dark'},"
            "'g2':{'isOpen':false,'tools':[],'windows':[{'id':'w1','boxes':[{'id':'B1','tabs':['browser:x2','plan:d']}],"
            "'frame':[10,20,720,560]}],'moreBrowsers':{'x2':{'url':'https://docs.example.org/guide?q=1','scheme':'light'}}},"
            "'old':{'tools':['browser']}}"));
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupOrder.key());
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }

    void cleanup()
    {
        m_view.reset();
        m_context.reset();
        m_app.reset();
        m_service.reset();
        m_far.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        SettingsStore::standard()->remove(settings::sidebarShowsTools.key());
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
        {
            // The placeholder shows where d lands: its gold edge stands out from its wash.
            const QImage shot = picture(&view);
            QWidget *place = view.placeholderCard();
            const QColor gold = ui::Palette::gold.color();
            const QColor edge = colourAt(shot, &view, place, QPointF(0, place->height() / 2.0));
            const QColor inside = colourAt(shot, &view, place, QPointF(5, place->height() / 2.0));
            QVERIFY2(colourDistance(edge, gold) + 40 < colourDistance(inside, gold), qPrintable(edge.name() + u' ' + inside.name()));
            QVERIFY(inkedPixels(shot, &view, view.card("a"), ui::Palette::ink.current()) >= 40);
        }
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

    // A card pulled by the pointer onto another group's header joins that group at its top;
    // the service's answer is what the list then shows.
    void dragOntoHeader()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        SidebarRowButton *a = view.card("a");
        SidebarGroupHeader *g2 = view.header("g2");
        QVERIFY(a && g2);
        const QPoint start = inWindow(a, QPoint(a->width() / 2, a->height() / 2));
        // Straight down: a pull far to the side would take a out of its group.
        const QPoint onHeader(start.x(), inWindow(g2, QPoint(0, g2->height() / 2)).y());
        QTest::mousePress(handle(a), Qt::LeftButton, {}, start);
        QTest::mouseMove(handle(a), start + QPoint(0, 6));
        settle(10);
        QTest::mouseMove(handle(a), onHeader);
        settle(20);
        QCOMPARE(view.drag()->move(), std::optional(SessionDrop::Move {"a", QString("g2"), 0}));
        QVERIFY(view.placeholderCard());
        QTest::mouseRelease(handle(a), Qt::LeftButton, {}, onHeader);
        QVERIFY(!view.drag()->draggingId());
        QTRY_COMPARE(m_service->received("session.group").size(), 1);
        const QJsonObject frame = m_service->received("session.group").first().toObject();
        QCOMPARE(frame.value("sessionId").toString(), QStringLiteral("a"));
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g2"));
        QCOMPARE(frame.value("index").toInt(), 0);
        QTRY_COMPARE(memberIds(view, "g2").size(), 3);
        QVERIFY(memberIds(view, "g2").contains("a"));
        QCOMPARE(memberIds(view, "g1"), QStringList({"b", "c"}));
    }

    // A card pulled just past the last card of another group joins it at its end; held still
    // over the placeholder that opens there, it keeps that target, and the drop sends it.
    void dragToGroupEndHoldsStill()
    {
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        QPointer<SidebarRowButton> d = view.card("d");
        SidebarRowButton *c = view.card("c");
        QVERIFY(d && c);
        const SessionDrop::Move atEnd {"d", QString("g1"), 3};
        const QPoint start = inWindow(d, QPoint(d->width() / 2, d->height() / 2));
        const QPoint belowLast(start.x(), inWindow(c, QPoint(0, c->height() + 4)).y());
        pull(d, belowLast);
        QCOMPARE(view.drag()->move(), std::optional(atEnd));
        settle(30);
        QPointer<QWidget> placeholder = view.placeholderCard();
        QVERIFY(placeholder && placeholder->isVisible());

        // Down into the placeholder, as a hand that overshoots a little, then still.
        const QPoint onPlaceholder(start.x(), inWindow(placeholder, QPoint(0, placeholder->height() * 3 / 4)).y());
        QVERIFY(onPlaceholder.y() > inWindow(c, QPoint(0, c->height() + 8)).y());
        for (int i = 0; i < 6; ++i) {
            QTest::mouseMove(handle(d), onPlaceholder);
            settle(20);
            QCOMPARE(view.drag()->move(), std::optional(atEnd));
            QVERIFY(view.placeholderCard() && view.placeholderCard()->isVisible());
        }
        QTest::mouseRelease(handle(d), Qt::LeftButton, {}, onPlaceholder);
        QVERIFY(!view.drag()->draggingId());
        QTRY_COMPARE(m_service->received("session.group").size(), 1);
        const QJsonObject frame = m_service->received("session.group").first().toObject();
        QCOMPARE(frame.value("sessionId").toString(), QStringLiteral("d"));
        QCOMPARE(frame.value("group").toString(), QStringLiteral("g1"));
        QCOMPARE(frame.value("index").toInt(), 3);
        QTRY_COMPARE(memberIds(view, "g1"), QStringList({"a", "b", "c", "d"}));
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
        QCOMPARE(m_app->selection().selection(), std::optional<QString>("b"));
        QTest::mouseRelease(handle(b), Qt::LeftButton, {}, inWindow(b, QPoint(20, 10)));
        settle(30);
        QVERIFY(view.card("b")->look().isSelected);
        QVERIFY(!view.card("a")->look().isSelected);
        SidebarGroupHeader *g2 = view.header("g2");
        QTest::mouseClick(handle(g2), Qt::LeftButton, {}, inWindow(g2, QPoint(30, 8)));
        QCOMPARE(m_app->selection().selection(), std::optional<QString>("d"));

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
        m_app->links().setRemoteLinks({far});
        QCOMPARE(groupIds(view.shownGroups()), QStringList({"f", "g1", "g2"}));
        QVERIFY(view.statusBar()->isThisComputer());
        m_app->computers()->showComputer(QStringLiteral("far"));
        QTRY_COMPARE(groupIds(view.shownGroups()), QStringList({"h1", "h2"}));
        QVERIFY(!view.card("a"));
        QVERIFY(!view.statusBar()->isThisComputer());
        QCOMPARE(view.statusBar()->title(), QStringLiteral("Far"));
        // A move on the far computer goes to the far service.
        sendDrop(view.header("h2"), SessionDragItem {QString("x"), {}, {}});
        QTRY_COMPARE(m_far->received("session.group").size(), 1);
        QVERIFY(m_service->received("session.group").isEmpty());
        m_app->computers()->showComputer(std::nullopt);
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
        MacLink *first = demoLink(d, sessions, std::vector<Prompt> {});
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
        MacLink *again = demoLink(d, sessions, std::vector<Prompt> {});
        SidebarView &restarted = showSidebar(again);
        QCOMPARE(groupIds(restarted.shownGroups()), QStringList({"g3", "g1", "g2"}));
    }

    // The rows a group shows for its stored toolbox: the main window's tabs first, then the
    // tool windows'; what each says; the setting that hides them.
    void toolRowsOfStoredToolboxes()
    {
        storeToolboxes();
        m_service = std::make_unique<LinkService>();
        QJsonArray sessions = standardSessions();
        QJsonObject d = sessions[3].toObject();
        d.insert("title", "Login flow");
        QJsonObject plan;
        plan.insert("file", "plans/login.md");
        plan.insert("planning", false);
        plan.insert("writing", true);
        d.insert("plan", plan);
        d.insert("status", "working");
        sessions[3] = d;
        // b works on a plan: its row says so, as its pane does.
        QJsonObject b = sessions[1].toObject();
        b.insert("plan", parse(jq("{'planning':true,'writing':false}")));
        sessions[1] = b;
        MacLink *link = connect(*m_service, {}, sessions);
        QVERIFY(link);
        SidebarView &view = showSidebar(link);

        QVERIFY(view.card("b") && view.card("c"));
        QCOMPARE(view.card("b")->row()->accessibleName(), QStringLiteral("b, Claude, Planning"));
        QCOMPARE(view.card("c")->row()->accessibleName(), QStringLiteral("c, Claude, Idle"));

        QCOMPARE(rowTabs(view, "g1"), QStringList({"browser", "terminal:a"}));
        QCOMPARE(rowTabs(view, "g2"), QStringList({"browser:x2", "plan:d"}));
        QVERIFY(rowTabs(view, "f").isEmpty());

        const ToolRowContent browser = view.toolRow("g1", ToolTab {Tool::browser, {}})->content();
        QCOMPARE(browser.title, QStringLiteral("Browser"));
        QCOMPARE(browser.secondLine, std::optional<QString>("https://example.com"));
        QCOMPARE(browser.accessibleLabel, QStringLiteral("Browser, https://example.com"));
        QVERIFY(!browser.windowMark);
        const ToolRowContent terminal = view.toolRow("g1", ToolTab {Tool::terminal, QString("a")})->content();
        QCOMPARE(terminal.title, QStringLiteral("project"));
        QCOMPARE(terminal.help, QStringLiteral("/home/me/project"));
        QCOMPARE(terminal.accessibleLabel, QStringLiteral("Terminal project"));
        // a is waiting, not working: no spinner.
        QVERIFY(!terminal.spinner);
        const ToolRowContent far = view.toolRow("g2", ToolTab {Tool::browser, QString("x2")})->content();
        QCOMPARE(far.secondLine, std::optional<QString>("https://docs.example.org/guide?q=1"));
        QVERIFY(far.windowMark);
        const ToolRowContent planRow = view.toolRow("g2", ToolTab {Tool::plan, QString("d")})->content();
        QCOMPARE(planRow.title, QStringLiteral("Login flow"));
        QCOMPARE(planRow.secondLine, std::optional<QString>("plans/login.md"));
        QVERIFY(planRow.spinner);
        QCOMPARE(planRow.accessibleLabel, QStringLiteral("Plan Login flow"));
        // Every tool card is at least a session card's height.
        QVERIFY(view.toolRow("g1", ToolTab {Tool::browser, {}})->height() >= view.card("c")->height() - 1);

        // The menu of a tab in the main window: no way back to it, and the browser's groups.
        std::unique_ptr<QMenu> menu(view.toolMenu("g1", ToolTab {Tool::browser, {}}, nullptr));
        QStringList titles;
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(titles, QStringList({"Move to New Window", "Move to Group", "-", "Close Browser"}));
        menu.reset(view.toolMenu("g2", ToolTab {Tool::plan, QString("d")}, nullptr));
        titles.clear();
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(titles, QStringList({"Move to Main Window", "Move to New Window", "-", "Close Plan"}));

        // A press on a row selects its tab: the group's first member, the tab in front. The
        // terminal's own session "a" is kept out of the list, so b is the first.
        QVERIFY(!view.card("a"));
        SidebarToolRow *row = view.toolRow("g1", ToolTab {Tool::terminal, QString("a")});
        QTest::mousePress(handle(row), Qt::LeftButton, {}, inWindow(row, QPoint(30, 10)));
        QCOMPARE(m_app->selection().selection(), std::optional<QString>("b"));
        QVERIFY(m_app->presentation().isBrowserFocused());
        QTest::mouseRelease(handle(row), Qt::LeftButton, {}, inWindow(row, QPoint(30, 10)));
        QTRY_VERIFY(view.toolRow("g1", ToolTab {Tool::terminal, QString("a")})->isSelected());
        QVERIFY(!view.toolRow("g1", ToolTab {Tool::browser, {}})->isSelected());
        QVERIFY(!view.card("b")->look().isSelected);

        // Closing the browser stores the change and keeps what this build does not work with.
        view.closeTool(ToolTab {Tool::browser, {}}, "g1");
        QTRY_COMPARE(rowTabs(view, "g1"), QStringList({"terminal:a"}));
        const QJsonObject stored = storedToolboxes();
        QCOMPARE(stored.value("g1").toObject().value("tools").toArray(), QJsonArray({"terminal:a"}));
        QCOMPARE(stored.value("g1").toObject().value("width").toInt(), 480);
        QCOMPARE(stored.value("g1").toObject().value("scheme").toString(), QStringLiteral("dark"));
        QCOMPARE(stored.value("g2").toObject().value("windows").toArray().first().toObject().value("frame").toArray().size(), 4);
        QCOMPARE(stored.value("old").toObject(), parse(jq("{'tools':['browser']}")));

        // Hidden in the settings: no rows, the tabs stay stored.
        SettingsStore::standard()->setBool(settings::sidebarShowsTools.key(), false);
        QTRY_VERIFY(rowTabs(view, "g2").isEmpty());
        QCOMPARE(tabTexts(m_app->browsers()->state("g2").layout().allTabs()), QStringList({"browser:x2", "plan:d"}));
        SettingsStore::standard()->setBool(settings::sidebarShowsTools.key(), true);
        QTRY_COMPARE(rowTabs(view, "g2"), QStringList({"browser:x2", "plan:d"}));
    }

    // Tool tabs dropped on a header or a card go to that group (copied with Alt held); a tab
    // that must stay is refused with its reason; on a row of its own group it goes beside it.
    void toolDropsOnHeadersCardsAndRows()
    {
        storeToolboxes();
        m_service = std::make_unique<LinkService>();
        MacLink *link = connect(*m_service, {}, standardSessions());
        QVERIFY(link);
        SidebarView &view = showSidebar(link);
        ToolboxStore *store = m_app->browsers();

        // g2's browser onto g1's header: it leaves g2 and joins g1, its address with it.
        QVERIFY(sendDrop(view.header("g1"), toolItem("browser:x2", "g2")));
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"browser", "terminal:a", "browser:x2"}));
        QCOMPARE(tabTexts(store->state("g2").layout().allTabs()), QStringList({"plan:d"}));
        QCOMPARE(store->url(QString("x2"), "g1"), std::optional(QUrl("https://docs.example.org/guide?q=1")));
        QCOMPARE(store->state("g1").moreBrowsers->at("x2").scheme, std::optional(BrowserScheme::light));
        QVERIFY(!store->url(QString("x2"), "g2"));
        QTRY_COMPARE(rowTabs(view, "g1"), QStringList({"browser", "terminal:a", "browser:x2"}));
        QCOMPARE(rowTabs(view, "g2"), QStringList({"plan:d"}));
        QVERIFY(m_service->received("session.group").isEmpty());

        // g1's own browser onto a card of g2 with Alt held: copied, g1 keeps it.
        QVERIFY(sendDrop(view.card("e"), toolItem("browser", "g1"), Qt::AltModifier));
        QCOMPARE(tabTexts(store->state("g2").layout().mainTabs()), QStringList({"browser"}));
        QCOMPARE(store->url(std::nullopt, "g2"), std::optional(QUrl("https://example.com/")));
        QVERIFY(store->state("g2").isOpen);
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"browser", "terminal:a", "browser:x2"}));
        // Again without Alt: g2 has a browser without an id already, so it arrives with one.
        QVERIFY(sendDrop(view.card("d"), toolItem("browser", "g1")));
        const auto g2 = store->state("g2").layout().mainTabs();
        QCOMPARE(g2.size(), size_t(2));
        QVERIFY(g2[1].tool == Tool::browser && g2[1].id);
        QCOMPARE(store->url(g2[1].id, "g2"), std::optional(QUrl("https://example.com/")));
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"terminal:a", "browser:x2"}));

        // Refused: a plan stays; a tab onto its own group's header; the reason is shown.
        QVERIFY(!sendDrop(view.header("g1"), toolItem("plan:d", "g2")));
        QCOMPARE(m_app->toolbox()->toolMoveProblem(), std::optional<QString>("A plan stays with its session's group."));
        m_app->toolbox()->setToolMoveProblem(std::nullopt);
        QVERIFY(!sendDrop(view.header("g1"), toolItem("terminal:a", "g1")));
        QVERIFY(!m_app->toolbox()->toolMoveProblem());
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"terminal:a", "browser:x2"}));

        // On a row of its own group: before the row's tab over its upper half, after over its
        // lower half; the line shows while the drag hovers.
        QTRY_COMPARE(rowTabs(view, "g1"), QStringList({"terminal:a", "browser:x2"}));
        SidebarToolRow *terminal = view.toolRow("g1", ToolTab {Tool::terminal, QString("a")});
        QVERIFY(sendDrop(terminal, toolItem("browser:x2", "g1"), {}, 3));
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"browser:x2", "terminal:a"}));
        QVERIFY(!terminal->dropSide());
        QVERIFY(sendDrop(terminal, toolItem("browser:x2", "g1"), {}, terminal->height() - 3));
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"terminal:a", "browser:x2"}));
        // A session over a tool row is taken and changes nothing.
        QMimeData mime;
        mime.setData(SessionDragItem::mimeType, SessionDragItem {QString("f"), {}, {}}.toJson());
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(terminal, &enter);
        QDragMoveEvent over(QPoint(5, terminal->height() - 2), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(terminal, &over);
        QCOMPARE(terminal->dropSide(), std::optional<bool>(true));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(terminal, &leave);
        QVERIFY(!terminal->dropSide());
        QVERIFY(sendDrop(terminal, SessionDragItem {QString("f"), {}, {}}));
        QCOMPARE(tabTexts(store->state("g1").layout().allTabs()), QStringList({"terminal:a", "browser:x2"}));
        settle(50);
        QVERIFY(m_service->received("session.group").isEmpty());

        // A tool drag hovering a group's block lights it; refused, it turns grey.
        const BoxRef mainBox {ToolPlace::main(), "main"};
        ToolDrag plan {"g2", ToolDragPayload::ofTab(*ToolTab::fromText("plan:d")), mainBox, "Plan", Tool::plan};
        plan.target = ToolDropTarget::strip(mainBox, 0);
        plan.targetGroup = plan.overGroup = QString("g1");
        plan.refused = QString("A plan stays with its session's group.");
        m_app->toolbox()->setToolDrag(plan);
        QTRY_COMPARE(view.toolDropHighlight("g1"), std::optional<bool>(true));
        QVERIFY(!view.toolDropHighlight("g2"));
        ToolDrag browser {"g1", ToolDragPayload::ofTab(*ToolTab::fromText("browser:x2")), mainBox, "Page", Tool::browser};
        browser.target = ToolDropTarget::strip(mainBox, 0);
        browser.targetGroup = browser.overGroup = QString("g2");
        m_app->toolbox()->setToolDrag(browser);
        QTRY_COMPARE(view.toolDropHighlight("g2"), std::optional<bool>(false));
        QTRY_VERIFY(!view.toolDropHighlight("g1"));
        m_app->toolbox()->setToolDrag(std::nullopt);
        QTRY_VERIFY(!view.toolDropHighlight("g2"));
        // The blocks are registered as the groups' drop zones.
        const auto zone = m_app->dropZones()->zones().value(ToolDropZones::Key::sidebarGroup("g1"));
        QVERIFY(zone.view);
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
        m_app->selection().setSelection(QStringLiteral("b"));
        view.resize(420, 720);
        settle(100);
        view.refresh();
        settle(50);
        saveArtifact(&view, QStringLiteral("sidebar-light"));
        QVERIFY(inkedPixels(picture(&view), &view, view.card("a"), ui::Palette::ink.current()) >= 40);
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        settle(100);
        view.update();
        saveArtifact(&view, QStringLiteral("sidebar-dark"));
        // After the switch the rows read in the dark scheme's ink, on its dark ground.
        const QImage dark = picture(&view);
        QVERIFY(inkedPixels(dark, &view, view.card("a"), ui::Palette::ink.current()) >= 40);
        QVERIFY(colourAt(dark, &view, &view, QPointF(view.width() - 4, view.height() - 4)).lightness() < 60);
    }
};

QTEST_MAIN(TestSidebarStandin)
#include "test_sidebar_standin.moc"
