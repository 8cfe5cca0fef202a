// End Session on a demo computer's session, in the assembled application: chosen from the
// pane's menu with the mouse, the sample computer ends it, and the window lets it go: no row,
// no pane, and nothing said as a failure. (The demo link joins the window's links here as
// the other window tests join one, without the paired computers' wiring of the selection.)

#include "../shell/RunningApp.h"
#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoLink.h"
#include "UI/Typography.h"

#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

class TestDemoEndSessionApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<MacLink> m_demo;

    Application *state() const { return m_running->state(); }
    PaneView *pane(const QString &id) const
    {
        for (PaneView *p : m_running->window()->findChildren<PaneView *>())
            if (p->isVisible() && p->session().id == id)
                return p;
        return nullptr;
    }
    SidebarRowButton *row(const QString &id) const
    {
        for (auto *c : m_running->window()->findChildren<SidebarRowButton *>())
            if (c->isVisible() && c->session().id == id)
                return c;
        return nullptr;
    }
    static bool alertShown()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("local"), QStringLiteral("idle"), QStringLiteral("g"))}));
        m_running->window()->resize(1200, 800);
    }
    void cleanupTestCase()
    {
        if (m_running)
            state()->links().setRemoteLinks({});
        m_demo.reset();
        m_running.reset();
    }

    void endingADemoSessionLetsItGo()
    {
        PairedDaemon record;
        record.id = QStringLiteral("demo");
        record.name = QStringLiteral("Demo Mac");
        record.host = QStringLiteral("127.0.0.1");
        const std::vector<Session> sessions = DemoCanvas::sessions(QDateTime::currentDateTimeUtc());
        QVERIFY(sessions.size() >= 2);
        m_demo.reset(demoLink(record, sessions, std::vector<Prompt> {}));
        state()->links().setRemoteLinks({m_demo.get()});
        state()->links().setShownComputer(record.id);
        QTRY_VERIFY_WITH_TIMEOUT(m_demo->isConnected() && m_demo->sessions().size() == sessions.size(), 10000);

        // An idle one of the sample sessions, shown in its pane.
        QString id;
        for (const Session &s : m_demo->sessions())
            if (s.status == SessionStatus::idle && id.isEmpty())
                id = s.id;
        QVERIFY(!id.isEmpty());
        state()->selection().setSelection(id);
        QTRY_VERIFY_WITH_TIMEOUT(pane(id), 10000);
        QTRY_VERIFY(row(id));

        // End Session from the pane's menu, with the mouse.
        auto *more = pane(id)->header()->findChild<QToolButton *>(QStringLiteral("More"));
        QVERIFY(more);
        bool chosen = false;
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [timer, &chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("End Session") && a->isEnabled()) {
                    timer->stop();
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
        });
        timer->start();
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(chosen);
        timer->deleteLater();

        // The sample computer ends it: it leaves the list, its row and its pane; the others stay.
        QTRY_VERIFY_WITH_TIMEOUT(!m_demo->session(id), 10000);
        QCOMPARE(m_demo->sessions().size(), sessions.size() - 1);
        QTRY_VERIFY(!row(id));
        QTRY_VERIFY(!pane(id));
        QVERIFY(!m_demo->isEnding(id));
        QVERIFY(!state()->presentation().toolProblem());
        QVERIFY(!alertShown());
        // The other sample sessions are still listed in the sidebar.
        QTRY_VERIFY([&] {
            for (const Session &s : m_demo->sessions())
                if (row(s.id))
                    return true;
            return false;
        }());
    }
};

QTEST_MAIN(TestDemoEndSessionApp)
#include "test_demo_end_session_app.moc"
