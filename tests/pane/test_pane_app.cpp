// The group panes in the application's sessions area, with the central state as their host:
// members of the selected group, selection by a press, expansion from the header and edge
// drags stored as the state's pane weights.

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/SessionPanesArea.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "App/AppSidebarContext.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "TestArtifacts.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

Session member(const QString &id, const QString &group)
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = AgentKind::claude();
    s.cwd = QStringLiteral("/home/ada/app");
    s.status = SessionStatus::idle;
    s.statusSince = QDateTime::currentDateTimeUtc();
    s.createdAt = s.statusSince;
    s.group = group;
    return s;
}

// A state that looks for no service, in a folder of the test's own.
Application::Environment environmentIn(const QTemporaryDir &dir)
{
    Application::Environment environment = Application::Environment::standard();
    environment.folder = dir.path() + QStringLiteral("/app");
    environment.daemon.port = 1;
    environment.daemon.controlPort = 1;
    environment.underTest = false;
    return environment;
}

// This computer's link: a demo with sessions a and b in group g and c in another, whose agent
// shows its activity; the state owns it.
MacLink *demoLink(Application &app)
{
    PairedDaemon d;
    d.id = QStringLiteral("here");
    d.name = QStringLiteral("Here");
    MacLink *link = demoLink(d, {member(QStringLiteral("a"), QStringLiteral("g")), member(QStringLiteral("b"), QStringLiteral("g")),
                                      member(QStringLiteral("c"), QStringLiteral("other"))},
                                  std::nullopt, LinkClock::system(), &app);
    AgentCapabilities agents = AgentCapabilities::standard();
    agents.agents.front().activity = true;
    link->setAgents(agents);
    app.links().setLocalLink(link);
    return link;
}

// The drag a widget starts. Its child is still a bare QObject when it is added, so the
// watch keeps the child and asks for the drag once it is built.
class DragWatch : public QObject {
public:
    explicit DragWatch(QWidget *source) { source->installEventFilter(this); }
    QDrag *drag() const
    {
        for (const QPointer<QObject> &c : m_children)
            if (auto *d = qobject_cast<QDrag *>(c.data()))
                return d;
        return nullptr;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            m_children.push_back(static_cast<QChildEvent *>(event)->child());
        return false;
    }

private:
    std::vector<QPointer<QObject>> m_children;
};

// Hands dragged data to a drop target the way the window system does: enter, move, drop.
bool dropOn(QWidget *target, const QMimeData *mime)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QStringList groupOrder(MacLink *link, const QString &member)
{
    QStringList out;
    for (const Session &s : SessionGroup::membersOf(member, link->sessions()))
        out << s.id;
    return out;
}

// Shows the sessions area and waits until it holds `count` panes of the selected group.
GroupPanesView *shownPanes(SessionPanesArea &area, int count)
{
    area.resize(1000, 600);
    area.show();
    if (!QTest::qWaitForWindowExposed(&area))
        return nullptr;
    const bool shown = QTest::qWaitFor([&] { return area.groupPanes() && area.groupPanes()->panes().size() == count; });
    return shown ? area.groupPanes() : nullptr;
}

// The demo link's sessions in a sessions area, a of the two-pane group a and b selected.
struct DemoPanes {
    QTemporaryDir dir;
    Application app;
    MacLink *link;
    std::unique_ptr<AppHosts> hosts;
    std::unique_ptr<SessionPanesArea> area;
    GroupPanesView *panes = nullptr;

    DemoPanes() : app(environmentIn(dir)), link(demoLink(app))
    {
        app.selection().setSelection(QStringLiteral("a"));
        hosts = std::make_unique<AppHosts>(&app);
        area = std::make_unique<SessionPanesArea>(&app, hosts->composer);
        panes = shownPanes(*area, 2);
    }
};

} // namespace

class TestPaneApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::loadFonts(); }

    void panesFollowTheCentralState()
    {
        DemoPanes demo;
        Application &app = demo.app;
        GroupPanesView *panes = demo.panes;
        QVERIFY(panes);
        QCOMPARE(panes->panes().at(1)->session().id, QStringLiteral("b"));
        QCOMPARE(panes->currentWidths(), (std::vector<double> {500, 500}));

        // A press in the other pane selects it.
        PaneView *second = panes->panes().at(1);
        QTest::mousePress(second->header(), Qt::LeftButton, {}, QPoint(40, 20));
        QTest::mouseRelease(second->header(), Qt::LeftButton, {}, QPoint(40, 20));
        QTRY_COMPARE(app.selection().selection(), std::optional<QString>(QStringLiteral("b")));

        // Expanding from the header, then an edge drag: the widths become the state's weights.
        second->header()->toggleExpanded();
        QCOMPARE(app.selection().expandedPane(), std::optional<QString>(QStringLiteral("b")));
        QTRY_COMPARE(panes->currentWidths(), (std::vector<double> {360, 792}));
        panes->dragEdge(0, panes->currentWidths(), 100);
        panes->endDrag();
        QVERIFY(!app.selection().expandedPane());
        QCOMPARE(app.selection().paneWeights().at(QStringLiteral("a")), 460.0);
        QCOMPARE(app.selection().paneWeights().at(QStringLiteral("b")), 692.0);
        panes->resetWidths();
        QVERIFY(app.selection().paneWeights().empty());

        // Selecting the other group shows its one pane.
        app.selection().setSelection(QStringLiteral("c"));
        QTRY_COMPARE(panes->panes().size(), 1);
        QCOMPARE(panes->edges().size(), 0);
    }

    // A pane's header pulled past the drag distance starts a drag of its session; what it
    // carries lands on another pane (taking that session's place) and on a sidebar card.
    void headerDragCarriesTheSession()
    {
        DemoPanes demo;
        Application &app = demo.app;
        MacLink *link = demo.link;
        GroupPanesView *panes = demo.panes;
        QVERIFY(panes);
        PaneView *first = panes->panes().at(0);
        PaneHeader *header = panes->panes().at(1)->header();
        QCOMPARE(panes->panes().at(1)->session().id, QStringLiteral("b"));

        // A press and a twitch shorter than the drag distance start nothing.
        DragWatch watch(header);
        const QPoint press(60, 20);
        QTest::mousePress(header, Qt::LeftButton, {}, press);
        QMouseEvent twitch(QEvent::MouseMove, QPointF(press + QPoint(1, 1)), header->mapToGlobal(QPointF(press + QPoint(1, 1))),
                           Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(header, &twitch);
        QVERIFY(!watch.drag());
        QMouseEvent pull(QEvent::MouseMove, QPointF(press + QPoint(30, 12)), header->mapToGlobal(QPointF(press + QPoint(30, 12))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(header, &pull);
        QVERIFY(watch.drag());
        QVERIFY(watch.drag()->mimeData());
        QCOMPARE(SessionDragItem::fromJson(watch.drag()->mimeData()->data(SessionDragItem::mimeType)),
                 std::optional(SessionDragItem {QStringLiteral("b"), std::nullopt, std::nullopt}));
        QVERIFY(!watch.drag()->pixmap().isNull());
        watch.drag()->pixmap().save(test::artifactsDir() + QStringLiteral("/pane-header-drag.png"));
        // The same data the header's own drag carries, kept past the drag's end.
        std::unique_ptr<QMimeData> carried(PaneHeader::dragData(QStringLiteral("b")));
        QCOMPARE(carried->formats(), watch.drag()->mimeData()->formats());
        QCOMPARE(carried->data(SessionDragItem::mimeType), watch.drag()->mimeData()->data(SessionDragItem::mimeType));
        QTest::mouseRelease(header, Qt::LeftButton, {}, press + QPoint(30, 12));

        // On the pane of a: b takes a's place in the group.
        QCOMPARE(groupOrder(link, "a"), QStringList({"a", "b"}));
        QVERIFY(dropOn(first, carried.get()));
        QTRY_COMPARE(groupOrder(link, "a"), QStringList({"b", "a"}));

        // On the sidebar's card of c: b joins c's group at c's place.
        AppSidebarContext context(&app);
        SidebarView sidebar(&context);
        sidebar.resize(320, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        sidebar.refresh();
        QTRY_VERIFY(sidebar.card(QStringLiteral("c")));
        QVERIFY(dropOn(sidebar.card(QStringLiteral("c")), carried.get()));
        QTRY_COMPARE(groupOrder(link, "c"), QStringList({"b", "c"}));
    }

    // Each pane's composer, filled by the application: its selected look and focus follow
    // the selection, focus in it selects its pane, text handed over through the state and
    // attachments waiting in the inbox reach it once.
    void composersFollowTheCentralState()
    {
        QTemporaryDir dir;
        Application app(environmentIn(dir));
        MacLink *link = demoLink(app);
        // Handed over before the pane exists: taken when its composer first shows.
        app.drafts().changeComposerDrafts([](auto &drafts) { drafts[QStringLiteral("b")] = QStringLiteral("from the changes view"); });
        app.selection().setSelection(QStringLiteral("a"));

        const AppHosts hosts(&app);
        SessionPanesArea area(&app, hosts.composer);
        area.resize(1000, 600);
        area.show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(area.groupPanes() && area.groupPanes()->panes().size() == 2);
        auto composerOf = [&](int i) { return area.groupPanes()->panes().at(i)->composerSlot()->findChild<views::PaneComposer *>(); };
        views::PaneComposer *a = composerOf(0);
        views::PaneComposer *b = composerOf(1);
        QVERIFY(a && b);
        // Each pane takes dropped files and images for its composer.
        QVERIFY(area.groupPanes()->panes().at(0)->acceptDrops());
        QVERIFY(a->isSelected());
        QVERIFY(!b->isSelected());
        QVERIFY(a->field()->isSelected());
        QCOMPARE(b->model()->text(), QStringLiteral("from the changes view"));
        QVERIFY(app.drafts().composerDrafts().empty());

        // A hand-over to a composer that holds text goes after a line break.
        a->model()->setText(QStringLiteral("typed"));
        app.drafts().changeComposerDrafts([](auto &drafts) { drafts[QStringLiteral("a")] = QStringLiteral("handed"); });
        QCOMPARE(a->model()->text(), QStringLiteral("typed\nhanded"));
        QVERIFY(app.drafts().composerDrafts().empty());

        // Selecting the other pane moves the selected look and, the window having the keyboard,
        // the focus.
        app.selection().select(QStringLiteral("b"));
        QVERIFY(b->isSelected());
        QVERIFY(!a->isSelected());
        QVERIFY(!a->field()->isSelected());
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b->textField()));

        // Focus in a composer selects its pane without asking for the focus again.
        const int requests = app.presentation().composerFocusRequest();
        a->textField()->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(app.selection().selection(), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(app.presentation().composerFocusRequest(), requests);
        QVERIFY(a->field()->isSelected());

        // Attachments waiting in the inbox: a file of this computer goes by its path; the
        // inbox keeps nothing once the composer took it.
        QTemporaryDir files;
        QFile file(files.path() + QStringLiteral("/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        const int revision = app.drafts().attachmentInboxRevision();
        app.drafts().queueAttachment(PendingAttachment::file(QUrl::fromLocalFile(file.fileName())), QStringLiteral("b"));
        QCOMPARE(app.drafts().attachmentInboxRevision(), revision + 1);
        QTRY_COMPARE(b->attachments()->attachments().size(), size_t(1));
        QCOMPARE(b->attachments()->attachments().front().path, std::optional<QString>(file.fileName()));
        QVERIFY(app.drafts().attachmentInbox().empty());
        QVERIFY(a->attachments()->attachments().empty());

        // The composer of a pane made later takes what waited for its session meanwhile.
        app.drafts().queueAttachment(PendingAttachment::file(QUrl::fromLocalFile(file.fileName())), QStringLiteral("c"));
        app.selection().setSelection(QStringLiteral("c"));
        QTRY_VERIFY(area.groupPanes()->panes().size() == 1);
        views::PaneComposer *c = composerOf(0);
        QVERIFY(c && c->isSelected());
        QTRY_COMPARE(c->attachments()->attachments().size(), size_t(1));
        QVERIFY(app.drafts().attachmentInbox().empty());
    }
};

QTEST_MAIN(TestPaneApp)
#include "test_pane_app.moc"
