// The main window against the stand-in service: what its panes tell the service while the
// window is minimised and restored, and the order in which Next and Previous Session step.

#include "RunningApp.h"
#include "App/Runtime.h"
#include "App/Selection.h"

#include "App/Menus.h"
#include "App/RootView.h"
#include "App/WorkspaceView.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Typography.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;


private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Each state's close-key monitor goes with it: a second start in the same process gets its
    // own, and a key press after the first state is gone reads only the live one.
    void closeKeyMonitorBelongsToItsState()
    {
        {
            RunningApp first(m_dir->path());
            QVERIFY(first.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"))}));
            QVERIFY(first.state()->findChild<CloseKeyMonitor *>());
        }
        RunningApp second(m_dir->path());
        QVERIFY(second.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"))}));
        QCOMPARE(second.state()->findChildren<CloseKeyMonitor *>().size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(second.window()));
        QTest::keyClick(second.window()->windowHandle(), Qt::Key_Escape);
    }
    void cleanup() { m_dir.reset(); }

    // The panes stay on screen while the window is minimised: no unsubscribe, and on restoring
    // no second subscribe and no second seen. Leaving the window ends their subscriptions.
    void minimisingKeepsThePanesSubscribed()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("a"), QStringLiteral("waiting"), QStringLiteral("g")),
                               standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                               standinSession(QStringLiteral("c"), QStringLiteral("idle"), QStringLiteral("h"))}));
        Application *state = running.state();
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state->selection().setSelection(QStringLiteral("a"));
        QTRY_VERIFY(running.framesFor(QStringLiteral("subscribe"), QStringLiteral("a")) == 1
                    && running.framesFor(QStringLiteral("subscribe"), QStringLiteral("b")) == 1);
        // The waiting session was marked seen as its pane appeared.
        QTRY_COMPARE(running.framesFor(QStringLiteral("seen"), QStringLiteral("a")), 1);
        QVERIFY(state->runtime().isActive());
        QSignalSpy activity(&state->runtime(), &Runtime::isActiveChanged);

        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        window->showNormal();
        QTRY_VERIFY(!window->isMinimized());
        // Frames travel in order on one socket: once the service has c's subscribe, it has
        // everything the minimising and restoring sent before it.
        state->selection().setSelection(QStringLiteral("c"));
        QTRY_VERIFY(running.framesFor(QStringLiteral("subscribe"), QStringLiteral("c")) >= 1);
        QTRY_VERIFY(running.framesFor(QStringLiteral("unsubscribe"), QStringLiteral("a")) >= 1);

        const QJsonArray frames = running.receivedFrames();
        int subscribesOfA = 0, unsubscribesOfA = 0, seenOfA = 0, unsubscribesOfB = 0;
        for (const QJsonValue &v : frames) {
            const QJsonObject f = v.toObject();
            const QString type = f.value(QLatin1String("type")).toString();
            const QString id = f.value(QLatin1String("sessionId")).toString();
            subscribesOfA += type == QLatin1String("subscribe") && id == QLatin1String("a");
            unsubscribesOfA += type == QLatin1String("unsubscribe") && id == QLatin1String("a");
            unsubscribesOfB += type == QLatin1String("unsubscribe") && id == QLatin1String("b");
            seenOfA += type == QLatin1String("seen") && id == QLatin1String("a");
        }
        QCOMPARE(subscribesOfA, 1);
        QCOMPARE(unsubscribesOfA, 1);
        QCOMPARE(unsubscribesOfB, 1);
        // The application stayed active throughout, so nothing called for a second seen.
        QVERIFY(activity.isEmpty());
        QCOMPARE(seenOfA, 1);
    }

    // Next and Previous Session step through the sessions in the order the sidebar lists them:
    // a session of no group the service orders comes first, then the groups in the service's
    // order.
    void steppingFollowsTheSidebar_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("h before g") << QStringList {QStringLiteral("h"), QStringLiteral("g")};
        QTest::newRow("g before h") << QStringList {QStringLiteral("g"), QStringLiteral("h")};
    }

    void steppingFollowsTheSidebar()
    {
        QFETCH(QStringList, groups);
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
                               standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                               standinSession(QStringLiteral("c"), QStringLiteral("idle"), QStringLiteral("h")),
                               standinSession(QStringLiteral("x"), QStringLiteral("idle"))},
                              groups));
        Application *state = running.state();
        SidebarView *sidebar = running.window()->rootView()->workspace()->sidebarView();
        QTRY_VERIFY(state->links().localLink()->groupOrder() && sidebar->shownGroups().size() == 3);
        sidebar->refresh();
        std::vector<QString> listed;
        for (const SessionGroup &g : sidebar->shownGroups())
            for (const Session &s : g.members)
                listed.push_back(s.id);
        QCOMPARE(listed.front(), QStringLiteral("x"));

        // From no selection the first step gives the first session.
        state->selection().setSelection(std::nullopt);
        std::vector<QString> forward;
        for (size_t i = 0; i < listed.size(); ++i) {
            running.menuItem(QStringLiteral("Next Session"))->trigger();
            forward.push_back(state->selection().selection().value_or(QString()));
        }
        QCOMPARE(forward, listed);

        state->selection().setSelection(std::nullopt);
        std::vector<QString> backward;
        for (size_t i = 0; i < listed.size(); ++i) {
            running.menuItem(QStringLiteral("Previous Session"))->trigger();
            backward.insert(backward.begin(), state->selection().selection().value_or(QString()));
        }
        QCOMPARE(backward, listed);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
