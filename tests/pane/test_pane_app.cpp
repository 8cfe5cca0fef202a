// The group panes in the application's sessions area, with the central state as their host:
// members of the selected group, selection by a press, expansion from the header and edge
// drags stored as the state's pane weights.

#include "App/AppState.h"
#include "App/SessionPanesArea.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestPaneApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::loadFonts(); }

    void panesFollowTheCentralState()
    {
        QTemporaryDir dir;
        AppState::Environment environment = AppState::Environment::standard();
        environment.folder = dir.path() + QStringLiteral("/app");
        environment.daemon.port = 1;
        environment.daemon.controlPort = 1;
        environment.underTest = false;
        AppState app(environment);
        PairedDaemon d;
        d.id = QStringLiteral("here");
        d.name = QStringLiteral("Here");
        MacLink *link = MacLink::demo(d, {member(QStringLiteral("a"), QStringLiteral("g")), member(QStringLiteral("b"), QStringLiteral("g")),
                                          member(QStringLiteral("c"), QStringLiteral("other"))},
                                      std::nullopt, LinkClock::system(), &app);
        AgentCapabilities agents = AgentCapabilities::standard();
        agents.agents.front().activity = true;
        link->setAgents(agents);
        app.setLocalLink(link);
        app.setSelection(QStringLiteral("a"));

        SessionPanesArea area(&app);
        area.resize(1000, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(area.groupPanes());
        GroupPanesView *panes = area.groupPanes();
        QTRY_COMPARE(panes->panes().size(), 2);
        QCOMPARE(panes->panes().at(1)->session().id, QStringLiteral("b"));
        QCOMPARE(panes->currentWidths(), (std::vector<double> {500, 500}));

        // A press in the other pane selects it.
        PaneView *second = panes->panes().at(1);
        QTest::mousePress(second->header(), Qt::LeftButton, {}, QPoint(40, 20));
        QTest::mouseRelease(second->header(), Qt::LeftButton, {}, QPoint(40, 20));
        QTRY_COMPARE(app.selection(), std::optional<QString>(QStringLiteral("b")));

        // Expanding from the header, then an edge drag: the widths become the state's weights.
        second->header()->toggleExpanded();
        QCOMPARE(app.expandedPane(), std::optional<QString>(QStringLiteral("b")));
        QTRY_COMPARE(panes->currentWidths(), (std::vector<double> {360, 792}));
        panes->dragEdge(0, panes->currentWidths(), 100);
        panes->endDrag();
        QVERIFY(!app.expandedPane());
        QCOMPARE(app.paneWeights().at(QStringLiteral("a")), 460.0);
        QCOMPARE(app.paneWeights().at(QStringLiteral("b")), 692.0);
        panes->resetWidths();
        QVERIFY(app.paneWeights().empty());

        // Selecting the other group shows its one pane.
        app.setSelection(QStringLiteral("c"));
        QTRY_COMPARE(panes->panes().size(), 1);
        QCOMPARE(panes->edges().size(), 0);
    }
};

QTEST_MAIN(TestPaneApp)
#include "test_pane_app.moc"
