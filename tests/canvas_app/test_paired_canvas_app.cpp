// A paired computer's canvases in the assembled application, a second stand-in playing that
// computer. Its sessions work in a folder whose path this disk holds too: a new canvas is named
// from that computer's listing and shows what its service serves, Build sends the prompt with
// the folder and boards as that computer lists them, a move is refused in plain words, the
// drawing guard reads that computer's design turns, and nothing is ever made here.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "tests/canvas_files/CanvasFileIo.h"

#include "App/CanvasBuildButton.h"
#include "App/ComputersController.h"
#include "App/CanvasPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QDirIterator>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kFar = QStringLiteral("standin-far");

QJsonObject farSession(const QString &id, const QString &status, const QString &group, const QString &cwd)
{
    QJsonObject s = standinSession(id, status, group);
    s.insert(QStringLiteral("cwd"), cwd);
    return s;
}

// Every file and folder under a folder, as paths relative to it.
QStringList everything(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

ToolboxView *shownToolbox(MainWindow *window)
{
    for (ToolboxView *view : window->findChildren<ToolboxView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

CanvasPane *shownCanvasPane(MainWindow *window)
{
    for (CanvasPane *pane : window->findChildren<CanvasPane *>())
        if (pane->isVisible())
            return pane;
    return nullptr;
}

} // namespace

class TestPairedCanvasApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<Standin> m_far;
    MacLink *m_farLink = nullptr;

    // The project as the paired computer names it, which is also a folder on this disk.
    QString project() const { return m_dir.path() + QStringLiteral("/here/app"); }
    // The paired computer's own disk, where its service keeps the project's canvases.
    QString farDisk() const { return m_dir.path() + QStringLiteral("/there"); }
    QString farCanvas(const QString &group, const QString &id) const
    {
        return farDisk() + QStringLiteral("/.quorvel/canvas/") + group + QLatin1Char('/') + id;
    }
    Application *state() const { return m_running->state(); }
    QJsonArray farFrames(const QString &type) const
    {
        QJsonArray out;
        for (const QJsonValue &v : m_far->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")).toString() == type)
                out.append(v);
        return out;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        QVERIFY(QDir().mkpath(project()));
        writeFile(farCanvas(QStringLiteral("gf"), QStringLiteral("canvas-1")) + QStringLiteral("/R1 Hero.html"),
                  "<title>Landing</title><meta name='board' content='1440x900'>hero");
        writeFile(farCanvas(QStringLiteral("gf"), QStringLiteral("canvas-3")) + QStringLiteral("/R1 Notes.html"), "notes");

        // Each run starts from an empty toolbox: the store is kept in the test's home.
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("gl"))}));

        // The paired computer: a design turn under way in group gd, two idle groups.
        QJsonObject designing {{QStringLiteral("session"), farSession(QStringLiteral("s3"), QStringLiteral("working"), QStringLiteral("gd"), project())},
                               {QStringLiteral("activity"),
                                QJsonArray {QJsonObject {{QStringLiteral("kind"), QStringLiteral("asked")},
                                                         {QStringLiteral("text"), QStringLiteral("Sketch the settings page.\n\n<design-canvas folder=\"")
                                                                                      + project() + QStringLiteral("/.quorvel/canvas/gd/canvas-2\">draw here</design-canvas>")},
                                                         {QStringLiteral("at"), QStringLiteral("now-30s")}}}}};
        const QJsonObject script {
            {QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), kFar}, {QStringLiteral("name"), QStringLiteral("Studio")}}},
            {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
            {QStringLiteral("sessions"),
             QJsonArray {QJsonObject {{QStringLiteral("session"), farSession(QStringLiteral("s1"), QStringLiteral("idle"), QStringLiteral("gf"), project())}},
                         QJsonObject {{QStringLiteral("session"), farSession(QStringLiteral("s2"), QStringLiteral("idle"), QStringLiteral("gf2"), project())}},
                         designing}},
            {QStringLiteral("canvasFolders"), QJsonObject {{project(), farDisk()}}}};
        QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/far")));
        m_far = std::make_unique<Standin>(m_dir.path() + QStringLiteral("/far"));
        QVERIFY(m_far->start({QJsonDocument(script).toJson(QJsonDocument::Compact)}));
        state()->computers()->addComputer(m_far->record(kFar, QStringLiteral("Studio")));
        QVERIFY(QTest::qWaitFor([&] {
            m_farLink = state()->computers()->remoteLink(kFar);
            return m_farLink && m_farLink->isConnected() && m_farLink->sessions().size() == 3 && m_farLink->client<MacCanvas>()->offersSeveral();
        }, 20000));
        QCOMPARE(state()->links().shownComputer(), std::optional<QString>(kFar));
    }

    void cleanupTestCase()
    {
        if (m_running && m_running->state())
            state()->computers()->removeComputer(kFar);
        m_running.reset();
        m_far.reset();
    }

    // A new canvas of the paired computer's group takes the id after those its service lists,
    // shows the boards drawn there, and makes nothing in the folder of the same path here.
    void aNewCanvasIsNamedByItsComputerAndMadeNowhereHere()
    {
        state()->selection().setSelection(QStringLiteral("s1"));
        // The add menu leaves a canvas to the computer shown as this one.
        state()->toolbox()->toggleToolbox();
        ToolboxView *toolbox = nullptr;
        QTRY_VERIFY((toolbox = shownToolbox(m_running->window())));
        QTRY_VERIFY(!toolbox->boxViews().empty());
        QPointer<QMenu> add = toolbox->boxViews().front()->strip()->addButton()->makeMenu(nullptr);
        for (QAction *a : add->actions())
            if (a->text() == QStringLiteral("New Canvas"))
                QVERIFY(!a->isEnabled());
        delete add.data();

        // What the Toolbox menu's Open Canvas and a plan's design ask for.
        QVERIFY(!state()->canvases()->addCanvas(QStringLiteral("gf")));
        QTRY_VERIFY(state()->canvases()->canvasTab(QStringLiteral("gf")).has_value());
        QCOMPARE(*state()->canvases()->canvasTab(QStringLiteral("gf")), (ToolTab {Tool::canvas, QStringLiteral("canvas-4")}));
        const QJsonArray asked = farFrames(QStringLiteral("canvases"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().toObject().value(QLatin1String("cwd")).toString(), project());
        QCOMPARE(asked.first().toObject().value(QLatin1String("group")).toString(), QStringLiteral("gf"));

        // Shown, followed through the service; a board drawn there arrives.
        CanvasPane *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = shownCanvasPane(m_running->window())), 20000);
        QPointer<CanvasPane> guard(pane);
        QTRY_VERIFY_WITH_TIMEOUT(!farFrames(QStringLiteral("canvas.subscribe")).isEmpty(), 10000);
        writeFile(farCanvas(QStringLiteral("gf"), QStringLiteral("canvas-4")) + QStringLiteral("/R1 Start.html"),
                  "<title>Start</title><meta name='board' content='800x600'>start");
        const CanvasRef ref = state()->canvases()->remoteCanvasRef(QStringLiteral("gf"), ToolTab {Tool::canvas, QStringLiteral("canvas-4")});
        QTRY_VERIFY_WITH_TIMEOUT(m_farLink->client<MacCanvas>()->listing(ref) && m_farLink->client<MacCanvas>()->listing(ref)->boards.size() == 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(guard->boards().size(), size_t(1), 20000);
        QCOMPARE(guard->boards().front().file, QStringLiteral("R1 Start.html"));
        QCOMPARE(everything(m_dir.path() + QStringLiteral("/here")), QStringList {QStringLiteral("app")});
    }

    // Build names the folder and the newest boards as the paired computer lists them, and the
    // prompt goes to that computer's session.
    void buildSendsThePairedComputersCanvas()
    {
        CanvasPane *pane = shownCanvasPane(m_running->window());
        QVERIFY(pane);
        ToolComboButton *build = pane->buildButton()->button();
        QTRY_VERIFY(build->isControlEnabled() && build->isLeadEnabled());
        m_far->control("POST", QStringLiteral("/test/forget"));
        QTest::mouseClick(build->leadPart(), Qt::LeftButton);
        const QString expected = QStringLiteral("Build the design on the canvas: implement revision R1 (R1 Start.html) in this project's code. "
                                                "The boards are self-contained HTML files in ")
            + project() + QStringLiteral("/.quorvel/canvas/gf/canvas-4; treat them as the design to build, read each one first, "
                                         "and don't change the board files.");
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const QJsonValue &v : farFrames(QStringLiteral("input")))
                if (v.toObject().value(QLatin1String("sessionId")).toString() == QStringLiteral("s1")
                    && v.toObject().value(QLatin1String("text")).toString() == expected)
                    return true;
            return false;
        }(), 10000);
        QCOMPARE(state()->selection().selection(), std::optional<QString>(QStringLiteral("s1")));
        QCOMPARE(everything(m_dir.path() + QStringLiteral("/here")), QStringList {QStringLiteral("app")});
    }

    // A paired computer's canvas folder stays where it is: the move says so, the alert shows it,
    // and the toolbox and both disks are as they were.
    void aMoveIsRefusedInPlainWords()
    {
        const ToolTab tab {Tool::canvas, QStringLiteral("canvas-4")};
        QVERIFY(!state()->toolbox()->moveTool(tab, QStringLiteral("gf"), QStringLiteral("gf2")));
        const QString sentence = QStringLiteral("The canvas could not be moved: its folder is on Studio, and only a canvas on this computer can be moved.");
        QCOMPARE(state()->toolbox()->toolMoveProblem(), std::optional<QString>(sentence));
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = m_running->window()->findChild<QMessageBox *>(QStringLiteral("ToolMoveProblemAlert"))) && alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("Couldn\u2019t move it"));
        QCOMPARE(alert->informativeText(), sentence);
        alert->buttons().first()->click();
        QTRY_VERIFY(!state()->toolbox()->toolMoveProblem());
        QCOMPARE(*state()->canvases()->canvasTab(QStringLiteral("gf")), tab);
        QVERIFY(!state()->canvases()->canvasTab(QStringLiteral("gf2")));
        QVERIFY(QFileInfo::exists(farCanvas(QStringLiteral("gf"), QStringLiteral("canvas-4")) + QStringLiteral("/R1 Start.html")));
        QVERIFY(!QFileInfo::exists(farDisk() + QStringLiteral("/.quorvel/canvas/gf2")));
        QCOMPARE(everything(m_dir.path() + QStringLiteral("/here")), QStringList {QStringLiteral("app")});
    }

    // A session of the paired computer in a design turn holds its group's canvases back, though
    // this computer's design watcher never sees it.
    void theDrawingGuardReadsThePairedComputersTurns()
    {
        const ToolTab tab {Tool::canvas, QStringLiteral("canvas-2")};
        state()->browsers()->show(tab, QStringLiteral("gd"));
        state()->selection().setSelection(QStringLiteral("s3"));
        QVERIFY(state()->canvases()->canvasesDrawnOn().empty());
        QTRY_COMPARE_WITH_TIMEOUT(state()->toolbox()->moveRefusal(tab, QStringLiteral("gd")),
                                  std::optional<QString>(QStringLiteral("A session is drawing on this canvas. Move it once that turn is over.")), 10000);
        QVERIFY(!state()->toolbox()->moveTool(tab, QStringLiteral("gd"), QStringLiteral("gf")));
        QCOMPARE(state()->toolbox()->toolMoveProblem(),
                 std::optional<QString>(QStringLiteral("A session is drawing on this canvas. Move it once that turn is over.")));
        state()->toolbox()->setToolMoveProblem(std::nullopt);
        // The turn over, the guard lets go (the move then meets the paired computer's folder).
        m_far->control("POST", QStringLiteral("/test/push"),
                       {{QStringLiteral("frames"),
                         QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")},
                                                  {QStringLiteral("session"), farSession(QStringLiteral("s3"), QStringLiteral("idle"),
                                                                                         QStringLiteral("gd"), project())}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(!state()->toolbox()->moveRefusal(tab, QStringLiteral("gd")), 10000);
        QCOMPARE(everything(m_dir.path() + QStringLiteral("/here")), QStringList {QStringLiteral("app")});
    }
};

QTEST_MAIN(TestPairedCanvasApp)
#include "test_paired_canvas_app.moc"
