// The application state's canvas moves and revisions on real folders: a canvas arrives in the
// other group under its next id with its folder, a copy leaves the source, refusals keep
// everything, the drawing guard reads group and canvas id, a browser keeps its page; revision
// destinations, moves with renumbering and the Trash, the menu's items and the delete alert.

#include "../shell/RunningApp.h"
#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/CanvasController.h"
#include "App/ToolboxController.h"
#include "tests/canvas_files/CanvasFileIo.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The toolbox state is kept in the test's home across tests and runs: each test has groups of its own.
QString G1;
// The three names are empty until init() fills them, so they may be used inside tests but not in
// static data.
QString G2;
QString G3;
// The separator in board names such as "R2A · Hero.html" and in the menu's heading.
const QString dot = QString::fromUtf8(" \u00B7 ");

// A canvas tab with an id of its own. The folder's own canvas is a tab without an id and is built
// by hand in refusalsChangeNothing.
ToolTab canvas(const char *id)
{
    return ToolTab {Tool::canvas, QString::fromLatin1(id)};
}

void write(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes);
}

QByteArray read(const QString &path)
{
    return readFile(path);
}

// Sorting by character code puts capitals first, so the R files come before img in the expected
// lists. Hidden files are left out. A folder that does not exist gives an empty list too, so an
// empty result alone does not prove that the folder is there.
QStringList entries(const QString &folder)
{
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// One idle session for each of the three groups, and a fourth with status "gone" in a group that
// no test names. Session a belongs to G1 and b to G2, which the drawing guard's checks rely on.
QJsonArray sessions()
{
    return {standinSession("a", "idle", G1), standinSession("b", "idle", G2), standinSession("c", "idle", G3),
            standinSession("d", "gone", G3 + "x")};
}

} // namespace

// A test starts its own application on a fresh folder, with group names that have not been used
// before. Canvases exist in two places that must agree: as tabs in the ToolboxStore and as folders
// named root/group/canvas-N on disk. The tests set up one or both, act through the toolbox or
// canvas controller, and then compare both sides.
class TestCanvasApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The folder that holds a project's canvases; a group's own canvases lie one level deeper,
    // under the group's name. For G1 "g1-3f9a0c12", canvas-2 is at
    // g1-3f9a0c12-project/.quorvel/canvas/g1-3f9a0c12/canvas-2.
    QString root(const QString &group) const { return m_dir->path() + "/" + group + "-project/.quorvel/canvas"; }
    // Called after the application has started, since the folders are registered in its running
    // store. Without this the store would not know where these groups keep their canvases.
    void roots(Application *state)
    {
        for (const QString &g : {G1, G2, G3}) {
            QDir().mkpath(root(g));
            state->browsers()->setCanvasFolder(root(g), g);
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        // In the test's home, on the file system of its Trash.
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + "/canvas-XXXXXX");
        // Eight hexadecimal digits of a fresh UUID keep this run's groups apart from those already
        // in the stored toolbox state.
        const QString run = QUuid::createUuid().toString(QUuid::Id128).left(8);
        G1 = QStringLiteral("g1-") + run;
        G2 = QStringLiteral("g2-") + run;
        G3 = QStringLiteral("g3-") + run;
    }
    // Removes the folder with its contents. The test's RunningApp is a local variable and so is
    // already gone by now.
    void cleanup() { m_dir.reset(); }

    void aCanvasMovesUnderTheNextIdOfItsNewGroup()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        roots(state);
        // Sets up G1 with a tab and a folder for canvas-2.
        store->show(canvas("canvas-2"), G1);
        write(root(G1) + "/" + G1 + "/canvas-2/R1 a.html", "one");
        store->show(canvas("canvas-1"), G2);
        // G2 now has canvas-1 as a tab without a folder and canvas-3 as a folder without a tab.
        // The next id has to look at both and go past the highest, so the arriving canvas becomes
        // canvas-4 and does not fill the gap at 2.
        QDir().mkpath(root(G2) + "/" + G2 + "/canvas-3");
        // Names are kept under group and canvas id, so the entry under the old place must go when
        // the canvas leaves; otherwise a later canvas-2 of G1 would take on the name.
        state->canvases()->changeCanvasNames([](auto &m) { m[G1 + "/canvas-2"] = "Mine"; });
        state->selection().setDesignGroup(G1);

        QVERIFY(state->toolbox()->moveTool(canvas("canvas-2"), G1, G2));
        QVERIFY(!QFileInfo::exists(root(G1) + "/" + G1 + "/canvas-2"));
        QCOMPARE(read(root(G2) + "/" + G2 + "/canvas-4/R1 a.html"), QByteArray("one"));
        const auto tabs = store->state(G2).layout().allTabs();
        QVERIFY(std::find(tabs.begin(), tabs.end(), canvas("canvas-4")) != tabs.end());
        QVERIFY(!state->canvases()->canvasNames().count(G1 + "/canvas-2"));
        // The design group was G1, the group the canvas left, so the move clears it.
        QCOMPARE(state->selection().designGroup(), std::optional<QString>());
        // The destination's project is kept out of git only inside a repository: nothing written here.
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/g2-project/.git"));

        // A copy leaves the source where it is; a canvas never opened gets an empty folder.
        QVERIFY(state->toolbox()->moveTool(canvas("canvas-4"), G2, G1, true));
        // G1 gave away its one canvas above, so the copy that comes back starts again at canvas-1.
        // Finding the file in both places shows that this was a copy.
        QCOMPARE(read(root(G2) + "/" + G2 + "/canvas-4/R1 a.html"), QByteArray("one"));
        QCOMPARE(read(root(G1) + "/" + G1 + "/canvas-1/R1 a.html"), QByteArray("one"));
        // Gives G1 a tab for canvas-7 with no folder behind it. G2 goes up to canvas-4 by now, so
        // the move makes canvas-5.
        store->show(canvas("canvas-7"), G1);
        QVERIFY(state->toolbox()->moveTool(canvas("canvas-7"), G1, G2));
        // isDir is needed besides the empty list, because entries() answers the same for a folder
        // that was not made.
        QVERIFY(QFileInfo(root(G2) + "/" + G2 + "/canvas-5").isDir());
        QCOMPARE(entries(root(G2) + "/" + G2 + "/canvas-5"), QStringList());
    }

    void refusalsChangeNothing()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        roots(state);
        // A canvas tab without an id stands for the folder's own canvas, which cannot be given a
        // new id in another group.
        const ToolTab own {Tool::canvas, std::nullopt};
        store->show(own, G1);
        QVERIFY(!state->toolbox()->moveTool(own, G1, G2));
        QCOMPARE(state->toolbox()->toolMoveProblem(), std::optional<QString>("This canvas is the folder's own, from before groups had canvases of their own, so it stays. Make a new canvas to move one."));

        store->show(canvas("canvas-2"), G1);
        write(root(G1) + "/" + G1 + "/canvas-2/R1.html", "x");
        // Only a session at work in the foreground draws.
        QJsonObject working = standinSession("a", "working", G1);
        running.service()->post("/test/push", QJsonDocument(QJsonObject {{"frames", QJsonArray {QJsonObject {{"type", "session.updated"}, {"session", working}}}}})
                                                  .toJson(QJsonDocument::Compact));
        // The pushed frame arrives through the link some time later. The guard reads the session's
        // status, so the checks below must wait until it says working.
        QTRY_COMPARE(state->links().localLink()->session("a")->status, SessionStatus::working);
        // The watcher's entry names the canvas id; a page key there means nothing.
        state->canvases()->setCanvasesDrawnOn({{"a", G1 + "/canvas-2"}});
        // The entries map a session id to a canvas id. "G1/canvas-2" is not equal to "canvas-2",
        // so nothing is refused although session a is at work.
        QCOMPARE(state->toolbox()->moveRefusal(canvas("canvas-2"), G1), std::optional<QString>());
        state->canvases()->setCanvasesDrawnOn({{"b", "canvas-2"}}); // a session of another group
        QCOMPARE(state->toolbox()->moveRefusal(canvas("canvas-2"), G1), std::optional<QString>());
        // Now the three conditions hold together: the session belongs to the group, it is working,
        // and the canvas id matches.
        state->canvases()->setCanvasesDrawnOn({{"a", "canvas-2"}});
        // Clears the sentence left by the first refusal, so that the one compared below must come
        // from this move.
        state->toolbox()->setToolMoveProblem(std::nullopt);
        QVERIFY(!state->toolbox()->moveTool(canvas("canvas-2"), G1, G2));
        QCOMPARE(state->toolbox()->toolMoveProblem(), std::optional<QString>("A session is drawing on this canvas. Move it once that turn is over."));
        QVERIFY(QFileInfo::exists(root(G1) + "/" + G1 + "/canvas-2/R1.html"));
        // Lifts the drawing guard; otherwise the moves below could be refused for that reason and
        // not for the one under test.
        state->canvases()->setCanvasesDrawnOn({});

        // A tab the group does not hold, and a move onto the same group: nothing, no sentence.
        state->toolbox()->setToolMoveProblem(std::nullopt);
        QVERIFY(!state->toolbox()->moveTool(canvas("canvas-9"), G1, G2));
        QVERIFY(!state->toolbox()->moveTool(canvas("canvas-2"), G1, G1));
        // These two moves are refused silently, in contrast to the ones that leave a sentence for
        // the user.
        QCOMPARE(state->toolbox()->toolMoveProblem(), std::optional<QString>());

        // The destination's group folder cannot be made: the sentence, the toolbox unchanged.
        write(root(G2) + "/" + G2, "a file where the group folder goes");
        // A plain file already has the group folder's name, so no folder can be made under it. The
        // failure comes after the guards have passed, and still the tab and the board file have to
        // be where they were.
        QVERIFY(!state->toolbox()->moveTool(canvas("canvas-2"), G1, G2));
        // The part after the colon is left open and just the beginning is compared.
        QVERIFY(state->toolbox()->toolMoveProblem()->startsWith("The canvas could not be moved: "));
        const auto tabs = store->state(G1).layout().allTabs();
        QVERIFY(std::find(tabs.begin(), tabs.end(), canvas("canvas-2")) != tabs.end());
        QVERIFY(QFileInfo::exists(root(G1) + "/" + G1 + "/canvas-2/R1.html"));
    }

    void aGroupKeyStaysOneFolder()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        state->browsers()->setCanvasFolder(root(G1), "../g");
        // Dots and slashes in the key are escaped, so "../g" becomes the single folder name
        // "%2E%2E%2Fg". Used as it stands, it would lead out of the canvas folder and into a
        // neighbour named g.
        QCOMPARE(state->canvases()->canvasFolder(canvas("canvas-1"), "../g"), std::optional<QString>(root(G1) + "/%2E%2E%2Fg/canvas-1"));
    }

    void aMovedBrowserKeepsItsPage()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        const ToolTab browser = state->toolbox()->newBrowser(G1, std::nullopt, QUrl("https://example.invalid/a"));
        // The page is compared by its address alone, so a plain QObject is enough here.
        QObject page;
        state->livePages().add(G1, browser, &page);
        QVERIFY(state->toolbox()->moveTool(browser, G1, G2));
        // The tab may have another id in its new group, so it is read back from the store and not
        // assumed to equal the old one.
        const auto moved = store->state(G2).layout().activeTab();
        QVERIFY(moved && moved->tool == Tool::browser);
        // The same object is now found under the new group and tab, and the next check sees that
        // the old key no longer finds one. A browser thus moves without its page being made anew.
        QCOMPARE(state->livePages().page(LivePages::Key::of(G2, *moved)), &page);
        QVERIFY(!state->livePages().page(LivePages::Key::of(G1, browser)));

        QVERIFY(state->toolbox()->moveTool(*moved, G2, G1, true));
        const auto copied = store->state(G1).layout().activeTab();
        QVERIFY(copied && copied->tool == Tool::browser);
        // After a copy the source keeps its active tab. The copy is a tab of its own that starts
        // from the same URL.
        QVERIFY(store->state(G2).layout().activeTab() == moved);
        QCOMPARE(store->url(copied->id, G1), std::optional<QUrl>(QUrl("https://example.invalid/a")));
        // page is destroyed before running when the test ends, so its entry is taken out first.
        state->livePages().take(G2, *moved);
    }

    void revisionDestinationsAndMoves()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        ToolboxStore *store = state->browsers();
        roots(state);
        // Just this canvas gets a tab. The other two canvases below exist as folders alone, and
        // still they have to be offered as destinations.
        store->show(canvas("canvas-1"), G1);
        const QString source = root(G1) + "/" + G1 + "/canvas-1";
        write(source + "/R1 a.html", "<title>First</title>");
        // R2 has two boards, A and B, which move together as one revision. Hero refers to a
        // picture by a relative path, so the picture must go along or the moved board would lose
        // it.
        write(source + "/R2A" + dot + "Hero.html", "<img src='img/p.png'>");
        write(source + "/R2B" + dot + "Cards.html", "cards");
        write(source + "/R3 - last.htm", "three");
        write(source + "/img/p.png", "png");
        QDir().mkpath(root(G1) + "/" + G1 + "/canvas-2");
        write(root(G2) + "/" + G2 + "/canvas-1/R7 seven.html", "<title>Seven</title>");

        using D = CanvasController::RevisionDestination;
        const auto sections = state->canvases()->revisionDestinations(D {G1, canvas("canvas-1")});
        // G3 has a folder set but no canvas in it, so it gets no section. The source canvas is
        // left out of its own group's section, which leaves Canvas 2 as the one entry there.
        QCOMPARE(sections.size(), size_t(2));
        QCOMPARE(sections[0].title, std::optional<QString>("In this group"));
        QCOMPARE(sections[0].entries.size(), size_t(1));
        QCOMPARE(sections[0].entries[0].title, QString("Canvas 2 (empty)"));
        QVERIFY(sections[1].title && !sections[1].title->isEmpty()); // the group's name as the sidebar shows it
        // A canvas with a board is listed by the board's title element, where an empty one shows
        // its number.
        QCOMPARE(sections[1].entries[0].title, QString("Seven"));
        QCOMPARE(sections[1].entries[0].destination, (D {G2, canvas("canvas-1")}));

        // Moved to g2's canvas: renumbered after R7, the picture carried, the gap closed here.
        state->canvases()->moveRevision(2, G1, canvas("canvas-1"), D {G2, canvas("canvas-1")}, false);
        const QString target = root(G2) + "/" + G2 + "/canvas-1";
        // The highest revision here was R7, so R2 arrives as R8. Its letters and the rest of the
        // names stay as they were.
        QCOMPARE(entries(target), (QStringList {"R7 seven.html", "R8A" + dot + "Hero.html", "R8B" + dot + "Cards.html", "img"}));
        QCOMPARE(read(target + "/img/p.png"), QByteArray("png"));
        // R3 moves down to R2 and keeps its own separator and its .htm ending. The img folder
        // stays in the source as well, so pictures are copied even when the boards move.
        QCOMPARE(entries(source), (QStringList {"R1 a.html", "R2 - last.htm", "img"}));
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
        // The moved boards' originals go to the Trash under their old names, so a move can still
        // be taken back by hand.
        QVERIFY(QFileInfo::exists(trash + "/R2A" + dot + "Hero.html"));
        const auto shown = store->state(G2).layout().allTabs();
        // The target had a folder but no tab before, so the move itself brought the tab up in G2.
        QVERIFY(std::find(shown.begin(), shown.end(), canvas("canvas-1")) != shown.end());

        // Copied to a new canvas of the same group: the source keeps it.
        state->canvases()->moveRevision(1, G1, canvas("canvas-1"), std::nullopt, true);
        // No destination means a new canvas. canvas-2 exists as a folder although it has no tab,
        // so the new one is canvas-3. It was empty, so R1 keeps its number.
        QCOMPARE(entries(root(G1) + "/" + G1 + "/canvas-3"), QStringList {"R1 a.html"});
        QVERIFY(QFileInfo::exists(source + "/R1 a.html"));

        // While a session of the group designs on it, a move does nothing; a copy still works.
        state->canvases()->setCanvasesDrawnOn({{"a", "canvas-1"}});
        state->canvases()->moveRevision(1, G1, canvas("canvas-1"), D {G1, canvas("canvas-2")}, false);
        // Session a is idle here, unlike in refusalsChangeNothing, where it was first made
        // working. For revisions the entry for this canvas is enough to hold back the move.
        QCOMPARE(entries(root(G1) + "/" + G1 + "/canvas-2"), QStringList());
        state->canvases()->moveRevision(1, G1, canvas("canvas-1"), D {G1, canvas("canvas-2")}, true);
        QCOMPARE(entries(root(G1) + "/" + G1 + "/canvas-2"), QStringList {"R1 a.html"});
        state->canvases()->setCanvasesDrawnOn({});
    }

    void theRevisionMenu()
    {
        RunningApp running(m_dir->path());
        // One session means one group, and that group has one canvas, so there is nowhere else for
        // a revision to go.
        QVERIFY(running.start({standinSession("a", "idle", G1)}));
        Application *state = running.state();
        state->browsers()->setCanvasFolder(root(G1), G1);
        state->browsers()->show(canvas("canvas-1"), G1);
        const QString folder = root(G1) + "/" + G1 + "/canvas-1";
        write(folder + "/R12A x.html", "x");
        write(folder + "/R12B y.html", "y");
        write(folder + "/R13 z.html", "z");
        // The canvas has revisions 12 and 13. For a number without boards the result is null, so a
        // caller must check it before showing a menu.
        QVERIFY(!state->canvases()->revisionMenu(4, G1, canvas("canvas-1")));

        // The menu belongs to the caller, who has to delete it.
        std::unique_ptr<QMenu> menu(state->canvases()->revisionMenu(12, G1, canvas("canvas-1")));
        QVERIFY(menu);
        QStringList titles;
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? QString("-") : a->text());
        // The checks below go by position: 0 is the heading, 1 to 3 are move, copy and move to
        // another canvas, 5 shows the files, 7 deletes, and 4 and 6 are separators. A new item in
        // between shifts those numbers.
        QCOMPARE(titles, (QStringList {"R12" + dot + "2 boards", "Move to New Canvas", "Copy to New Canvas", "Move to Canvas", "-",
                                       "Show in Files", "-", QString::fromUtf8("Delete Revision\u2026")}));
        QVERIFY(!menu->actions()[0]->isEnabled());
        QVERIFY(menu->actions()[1]->isEnabled());
        // No other canvas anywhere: "Move to Canvas" is off, without a tool tip.
        QVERIFY(!menu->actions()[3]->isEnabled());
        QVERIFY(menu->actions()[3]->toolTip() == "Move to Canvas" || menu->actions()[3]->toolTip().isEmpty());

        state->canvases()->setCanvasesDrawnOn({{"a", "canvas-1"}});
        // The menu is built again because its items are set up from the state at the time of the
        // call.
        menu.reset(state->canvases()->revisionMenu(13, G1, canvas("canvas-1")));
        QCOMPARE(menu->actions()[0]->text(), "R13" + dot + "1 board");
        // These three would take boards away from a canvas that a session is working on. The copy
        // at position 2 leaves the source as it is and stays enabled.
        for (int i : {1, 3, 7}) {
            QVERIFY(!menu->actions()[i]->isEnabled());
            QCOMPARE(menu->actions()[i]->toolTip(), QString("A session is designing on this canvas"));
        }
        QVERIFY(menu->actions()[2]->isEnabled());
        state->canvases()->setCanvasesDrawnOn({});

        // Delete with the alert answered: R12 goes, R13 becomes R12.
        QString text;
        QString info;
        // The alert does not return until it is answered, so the answer is queued beforehand and
        // runs in the alert's own event loop. The texts are read before the click, since the box
        // is on its way out after it.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    text = box->text();
                    info = box->informativeText();
                    for (QAbstractButton *b : box->buttons())
                        if (b->text() == "Delete")
                            b->click();
                }
        });
        state->canvases()->confirmDeleteRevision(12, G1, canvas("canvas-1"));
        // If no alert had appeared, both strings would still be empty and this would fail.
        QCOMPARE(text, QString("Delete R12?"));
        QCOMPARE(info, QString("Its 2 boards go to the Trash, and the revisions after it move down one."));
        // R12A and R12B are gone and R13 has moved down one, so what is left is R12 with the name
        // of the old R13.
        QCOMPARE(entries(folder), QStringList {"R12 z.html"});

        // Cancel leaves everything.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    for (QAbstractButton *b : box->buttons())
                        if (b->text() == "Cancel")
                            b->click();
        });
        // Revision 12 is now the former R13, so there is a real board that Cancel has to spare.
        state->canvases()->confirmDeleteRevision(12, G1, canvas("canvas-1"));
        QCOMPARE(entries(folder), QStringList {"R12 z.html"});
    }

    void buildingInTheGroupsSession()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession("a", "idle", G1), standinSession("s", "idle", G3)}));
        Application *state = running.state();
        state->browsers()->setCanvasFolder(root(G1), G1);
        write(root(G1) + "/" + G1 + "/canvas-1/R1 a.html", "one");
        // With R1 and R2 on the canvas the prompt has to name the later one, together with its
        // file.
        write(root(G1) + "/" + G1 + "/canvas-1/R2 b.html", "two");
        QCOMPARE(state->canvases()->canvasBuildSession(G1)->id, QString("a"));
        // A group without a session has nobody to build in it.
        QVERIFY(!state->canvases()->canvasBuildSession("g9"));
        // Drops what was received during the start, so that the search below sees frames sent from
        // here on.
        running.forgetFrames();
        state->canvases()->buildCanvas(canvas("canvas-1"), G1);
        QCOMPARE(state->selection().selection(), std::optional<QString>("a"));
        // Joins the texts sent to session a, for the message shown if the wait below runs out.
        const auto sent = [&] {
            QStringList texts;
            for (const QJsonValue &v : running.receivedFrames())
                if (v.toObject().value("sessionId") == "a")
                    texts << v.toObject().value("text").toString();
            return texts.join("|");
        };
        // The prompt writes the home folder as "~".
        QString shown = root(G1) + "/" + G1 + "/canvas-1";
        // The test folder lies in the home folder, so a path like /home/u/canvas-AbC123/... is
        // expected as ~/canvas-AbC123/.... The slash in the comparison keeps a home of /home/u
        // from matching /home/user2.
        if (shown.startsWith(QDir::homePath() + "/"))
            shown = "~" + shown.mid(QDir::homePath().size());
        // The frame arrives some time after the call, so the search is repeated until it is there.
        // The whole text is compared, so any change to the prompt's wording has to be made here as
        // well.
        QTRY_VERIFY2([&] {
            for (const QJsonValue &v : running.receivedFrames())
                if (v.toObject().value("sessionId") == "a"
                    && v.toObject().value("text").toString()
                        == "Build the design on the canvas: implement revision R2 (R2 b.html) in this project's code. The boards are "
                           "self-contained HTML files in " + shown + "; treat them as the design to build, read each one "
                           "first, and don't change the board files.")
                    return true;
            return false;
        }(), qPrintable(sent()));
    }
};

QTEST_MAIN(TestCanvasApp)
#include "test_canvas_app.moc"
