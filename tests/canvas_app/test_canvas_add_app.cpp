// New Canvas from a box's Add menu in the assembled application, for groups on this computer:
// a project that is gone is not made again, the number follows the canvases there are, and a
// folder that cannot be made is said in the window's alert under its own title.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "App/CanvasController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject projectSession(const QString &id, const QString &cwd)
{
    QJsonObject s = standinSession(id, u"idle"_s, id);
    s.insert("cwd", cwd);
    return s;
}

QMessageBox *shownAlert(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == name && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestCanvasAddApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    Application *state() const { return m_running->state(); }
    QString project(const QString &name) const { return m_dir.path() + u"/"_s + name; }
    QString groupFolder(const QString &name) const { return project(name) + u"/.quorvel/canvas/"_s + name; }

    // The selected group's toolbox shown, its first box's Add menu opened and New Canvas chosen.
    void newCanvasFromTheAddMenu(const QString &session)
    {
        state()->selection().setSelection(session);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            toolbox = nullptr;
            for (ToolboxView *view : m_running->window()->findChildren<ToolboxView *>())
                if (view->isVisible() && view->group() == session && !view->boxViews().empty())
                    toolbox = view;
            return toolbox != nullptr;
        }(), 10000);
        QPointer<QMenu> add = toolbox->boxViews().front()->strip()->addButton()->makeMenu(nullptr);
        QVERIFY(add);
        QAction *canvas = nullptr;
        for (QAction *a : add->actions())
            if (a->text() == u"New Canvas"_s)
                canvas = a;
        QVERIFY(canvas && canvas->isEnabled());
        canvas->trigger();
        delete add.data();
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        // "odd" holds folders that are no canvases of the group: a padded number, and a link.
        QVERIFY(QDir().mkpath(groupFolder(u"odd"_s) + u"/canvas-07"_s));
        QVERIFY(QDir().mkpath(m_dir.path() + u"/elsewhere"_s));
        QVERIFY(QFile::link(m_dir.path() + u"/elsewhere"_s, groupFolder(u"odd"_s) + u"/canvas-9"_s));
        // "blocked" has a file where its group's folder would go.
        QVERIFY(QDir().mkpath(project(u"blocked"_s) + u"/.quorvel/canvas"_s));
        QFile in(groupFolder(u"blocked"_s));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write("not a folder");
        in.close();
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({projectSession(u"gone"_s, project(u"gone"_s)), projectSession(u"odd"_s, project(u"odd"_s)),
                                  projectSession(u"blocked"_s, project(u"blocked"_s))}));
        m_running->window()->resize(1300, 860);
        QVERIFY(QTest::qWaitForWindowExposed(m_running->window()));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    // A project folder that is not on this disk gets its canvas tab and no folder at all.
    void aGoneProjectIsNotMadeAgain()
    {
        QVERIFY(!QFileInfo::exists(project(u"gone"_s)));
        newCanvasFromTheAddMenu(u"gone"_s);
        QTRY_COMPARE(state()->canvases()->canvasTab(u"gone"_s), std::optional(ToolTab {Tool::canvas, u"canvas-1"_s}));
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(project(u"gone"_s)));
        QVERIFY(!shownAlert(u"ToolProblemAlert"_s) && !shownAlert(u"ToolMoveProblemAlert"_s));
    }

    // Only folders named as canvases are, and no links, count: the new canvas is the first.
    void theNumberFollowsTheCanvasesThereAre()
    {
        newCanvasFromTheAddMenu(u"odd"_s);
        QTRY_COMPARE(state()->canvases()->canvasTab(u"odd"_s), std::optional(ToolTab {Tool::canvas, u"canvas-1"_s}));
        QVERIFY(QFileInfo(groupFolder(u"odd"_s) + u"/canvas-1"_s).isDir());
    }

    // A folder that cannot be made: the window's alert says so under "Couldn't add a canvas",
    // and no tab is added.
    void aFolderThatCannotBeMadeIsSaid()
    {
        newCanvasFromTheAddMenu(u"blocked"_s);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert(u"ToolProblemAlert"_s)), 10000);
        QCOMPARE(alert->windowTitle(), u"Couldn\u2019t add a canvas"_s);
        QCOMPARE(alert->text(), u"Couldn\u2019t add a canvas"_s);
        QVERIFY2(alert->informativeText().startsWith(u"The canvas folder could not be made in "_s), qPrintable(alert->informativeText()));
        QVERIFY(!shownAlert(u"ToolMoveProblemAlert"_s));
        QVERIFY(!state()->canvases()->canvasTab(u"blocked"_s));
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == u"OK"_s)
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(u"ToolProblemAlert"_s));
    }
};

QTEST_MAIN(TestCanvasAddApp)
#include "test_canvas_add_app.moc"
