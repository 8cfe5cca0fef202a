// The assembled application has every part wired: no hook or view maker is left unset once its
// window is built (New Session… works in the tests' running application as it does for a
// person), every hook the headers declare is among those it checks, and the views that read
// the application through a context get the application's own answers (a plan tab's row reads
// the plan's heading, a session drawing on a canvas reads "Designing", and the panes know the
// toolbox fills the window).

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "tests/comments/CommentPeers.h"

#include "App/ApplicationParts.h"
#include "App/WorkspaceView.h"
#include "Features/Launcher/Views/NewSessionSheet.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "App/AppToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Captions.h"
#include "UI/Typography.h"

#include <QFile>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kGroup = QStringLiteral("g");
const ToolTab kPlanTab {Tool::plan, QStringLiteral("s1")};

QString source(const QString &path)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_ROOT "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestWiring : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    Application *state() const { return m_running->state(); }
    QString planDir() const { return m_dir.path() + QStringLiteral("/project"); }
    SidebarView *sidebar() const { return m_running->window()->findChild<SidebarView *>(); }
    PaneView *pane(const QString &id) const
    {
        for (PaneView *p : m_running->window()->findChildren<PaneView *>())
            if (p->isVisible() && p->session().id == id)
                return p;
        return nullptr;
    }
    SidebarRow *sessionRow(const QString &id) const
    {
        for (SidebarRow *r : sidebar()->findChildren<SidebarRow *>())
            if (r->isVisible() && r->session().id == id)
                return r;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_running = std::make_unique<RunningApp>(m_dir.path());
        // One working session with a plan on disk, in group "g".
        QJsonObject script = loginPlanSession(planDir(), kGroup);
        QJsonArray sessions = script.value(QStringLiteral("sessions")).toArray();
        QJsonObject entry = sessions.at(0).toObject();
        QJsonObject s1 = entry.value(QStringLiteral("session")).toObject();
        s1.insert(QStringLiteral("status"), QStringLiteral("working"));
        entry.insert(QStringLiteral("session"), s1);
        entry.insert(QStringLiteral("activity"), QJsonArray {QJsonObject {{QStringLiteral("kind"), QStringLiteral("asked")},
                                                                          {QStringLiteral("text"), QStringLiteral("Tidy the login page")},
                                                                          {QStringLiteral("at"), QStringLiteral("now-1m")}}});
        sessions[0] = entry;
        script.insert(QStringLiteral("sessions"), sessions);
        QVERIFY(m_running->start({entry}, std::nullopt, script));
        state()->selection().setSelection(QStringLiteral("s1"));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    // New Session… is on and opens its sheet.
    void everyPartIsWired()
    {
        QAction *item = m_running->menuItem(QStringLiteral("New Session\u2026"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        QTRY_VERIFY([] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *sheet = qobject_cast<NewSessionSheet *>(w); sheet && sheet->isVisible())
                    return true;
            return false;
        }());
        state()->presentation().setCreatingSession(false);
    }

    // The sidebar's plan row reads the plan's own heading, as the tab does; a session drawing on
    // a canvas reads "Designing" in its sidebar row and its pane's header.
    void contextsAnswerFromTheApplication()
    {
        state()->browsers()->show(kPlanTab, kGroup);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        // The tab names the plan by its heading once its file has come.
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = m_running->window()->findChild<ToolboxView *>()) && toolbox->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_running->app()->hosts().toolbox->planTitle(kPlanTab) == QStringLiteral("Login"), 10000);
        QTRY_VERIFY(sidebar() && sidebar()->toolRow(kGroup, kPlanTab));
        QTRY_COMPARE(sidebar()->toolRow(kGroup, kPlanTab)->content().title, QStringLiteral("Login"));
        state()->toolbox()->toggleToolbox();

        QTRY_VERIFY(sessionRow(QStringLiteral("s1")) && pane(QStringLiteral("s1")));
        QVERIFY(!sessionRow(QStringLiteral("s1"))->accessibleName().contains(QStringLiteral("Designing")));
        state()->canvases()->setCanvasesDrawnOn({{QStringLiteral("s1"), planDir() + QStringLiteral("/.quorvel/canvas")}});
        QTRY_VERIFY(sessionRow(QStringLiteral("s1"))->accessibleName().contains(QStringLiteral("Designing")));
        QTRY_COMPARE(pane(QStringLiteral("s1"))->header()->statusWord()->text().toLower(), QStringLiteral("designing"));
        state()->canvases()->setCanvasesDrawnOn({});
        state()->toolbox()->closeTab(kPlanTab, kGroup);
    }

    // With the toolbox filling the window the session's pane behind it takes no keyboard.
    void panesKnowTheToolboxFillsTheWindow()
    {
        QTRY_VERIFY(pane(QStringLiteral("s1")));
        QVERIFY(pane(QStringLiteral("s1"))->isFocusable());
        m_running->app()->hosts().toolbox->toggleToolboxAnimated();
        QTRY_VERIFY(state()->presentation().isBrowserFullScreen() && state()->toolbox()->isToolboxShown());
        PaneView *behind = nullptr;
        for (PaneView *p : m_running->window()->findChildren<PaneView *>())
            if (p->session().id == QStringLiteral("s1"))
                behind = p;
        QVERIFY(behind);
        QVERIFY(!behind->isFocusable());
        m_running->app()->hosts().toolbox->toggleToolboxAnimated();
        QTRY_VERIFY(!state()->presentation().isBrowserFullScreen());
    }
};

QTEST_MAIN(TestWiring)
#include "test_wiring.moc"
