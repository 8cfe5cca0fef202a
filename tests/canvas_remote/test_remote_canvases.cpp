// The canvas client of real links against two stand-in services: a session's project folder
// that does not exist on this disk, its canvases listed and followed through the service, a
// board rewritten on the service's side arriving with the next listing, boards read through
// "canvas.board", refusals in the service's words, and no folder made here.

#include "Features/Canvas/Model/MacCanvas.h"
#include "tests/canvas_files/CanvasFileIo.h"
#include "tests/link/LinkPeers.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes);
}

// Keeps the event loop turning for up to ten seconds, so queued events are still handled while the
// future is open. An empty optional means the time ran out. A refusal is a finished answer whose
// ok() is false, so callers check the two apart.
template <class T>
std::optional<FeatureResult<T>> wait(QFuture<FeatureResult<T>> future)
{
    // On an unfinished future result() would block this thread with no time limit, so it is read
    // only once isFinished() holds.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return std::nullopt;
    return future.result();
}

// insert() replaces a key that is already there, so the cwd and group given here win over whatever
// sessionJson put in.
QJsonObject remoteSession(const QString &id, const QString &cwd, const QString &group)
{
    QJsonObject s = sessionJson(id);
    s.insert(QLatin1String("cwd"), cwd);
    s.insert(QLatin1String("group"), group);
    return s;
}

// These absolute paths must not exist on the machine running the tests. Each service is told to
// find its project in a folder of the temporary disk, so an answer that starts with one of them
// gives the path as the project's side names it.
const QString farProject = QStringLiteral("/nonexistent-computer/p/app");
const QString otherProject = QStringLiteral("/nonexistent-elsewhere/site");

} // namespace

// The test functions share one disk and two links and run in the order they are declared. That
// order counts: the listing test expects two boards in canvas-1, the follow test then adds a third
// that stays, and the check for stray folders comes last so that it covers the whole run.
class TestRemoteCanvases : public QObject {
    Q_OBJECT

    QTemporaryDir m_disk;
    // Its address goes to both services, so it is declared before them and outlives them.
    ManualClock m_clock;
    // Members are destroyed in reverse order: with the services declared first, a link goes before
    // its service even if cleanupTestCase did not run.
    std::unique_ptr<LinkService> m_far;
    std::unique_ptr<LinkService> m_other;
    std::unique_ptr<MacLink> m_farLink;
    std::unique_ptr<MacLink> m_otherLink;

    // Where the far project's files really lie. Tests write below this path but compare folders in
    // answers with farProject.
    QString farFolder() const { return m_disk.path() + "/far"; }
    QString otherFolder() const { return m_disk.path() + "/other"; }

private slots:
    void initTestCase()
    {
        // If the machine did have these folders, the closing check in noFolderAppearsHere would
        // prove nothing, so the run stops here.
        QVERIFY(!QFileInfo::exists(farProject));
        QVERIFY(!QFileInfo::exists(otherProject));
        // Group g1 gets canvas-1 with two boards and canvas-3 with one. The gap at canvas-2 is
        // wanted: it tells "highest id plus one" from "number of canvases plus one" when the next
        // id is asked for.
        write(farFolder() + "/.quorvel/canvas/g1/canvas-1/R1 · Hero.html",
              "<title>Landing</title><meta name='board' content='1440x900'>hero one");
        write(farFolder() + "/.quorvel/canvas/g1/canvas-1/R2A - Cards.html", "cards");
        write(farFolder() + "/.quorvel/canvas/g1/canvas-3/notes.html", "<title>Notes</title>");
        // Lies directly in the canvas folder, beside the group folders; theProjectsOwnCanvas
        // expects this board and no other.
        write(farFolder() + "/.quorvel/canvas/R1 shared.html", "shared board");
        write(otherFolder() + "/.quorvel/canvas/g2/canvas-2/Plan.htm", "other board");
        // Ties the project path the client uses to the real folder on the temporary disk.
        const QJsonObject farScript {{"canvasFolders", QJsonObject {{farProject, farFolder()}}}};
        m_farLink = connectToNewService(m_far, &m_clock, {}, QJsonArray {remoteSession("s1", farProject, "g1")}, farScript);
        QVERIFY(m_farLink);
        const QJsonObject otherScript {{"canvasFolders", QJsonObject {{otherProject, otherFolder()}}}};
        m_otherLink = connectToNewService(m_other, &m_clock, {}, QJsonArray {remoteSession("s2", otherProject, "g2")}, otherScript);
        QVERIFY(m_otherLink);
        QVERIFY(m_farLink->client<MacCanvas>()->isOffered());
        QVERIFY(m_farLink->client<MacCanvas>()->offersSeveral());
        QCOMPARE(m_farLink->session("s1")->cwd, farProject);
    }

    void aGroupsCanvasesAreListedAndTheNextIdNamed()
    {
        const auto answer = wait(m_farLink->client<MacCanvas>()->canvases(farProject, "g1"));
        QVERIFY(answer);
        QVERIFY(answer->ok());
        const CanvasesList list = (*answer->value());
        QCOMPARE(list.folder, farProject + "/.quorvel/canvas/g1");
        QCOMPARE(list.canvases.size(), size_t(2));
        QCOMPARE(list.canvases[0].canvas, QString("canvas-1"));
        // The name is the title inside the first board, not the folder's name; the second board
        // has no title of its own.
        QCOMPARE(list.canvases[0].name, QString("Landing"));
        QCOMPARE(list.canvases[0].boards, 2);
        QCOMPARE(list.canvases[1].name, QString("Notes"));
        // canvas-1 and canvas-3 exist, so the answer is 4: neither the free 2 nor the count plus
        // one, 3.
        QCOMPARE(MacCanvas::nextCanvasId(list), QString("canvas-4"));
    }

    void aFollowedCanvasShowsItsBoardsAndTheirChanges()
    {
        MacCanvas *canvas = m_farLink->client<MacCanvas>();
        const CanvasRef ref = MacCanvas::ref(farProject, "g1", QString("canvas-1"));
        canvas->follow(ref);
        // follow() answers nothing itself, so the listing is polled until it has a value; only
        // then may it be dereferenced below.
        QTRY_VERIFY(canvas->listing(ref).has_value());
        const CanvasList first = *canvas->listing(ref);
        QCOMPARE(first.folder, farProject + "/.quorvel/canvas/g1/canvas-1");
        QCOMPARE(first.boards.size(), size_t(2));
        QCOMPARE(first.boards[0].file, QString("R1 · Hero.html"));
        // Revision and letter are read from the file name: R1 gives 1, and R2A further down gives
        // the letter A.
        QCOMPARE(first.boards[0].revision, std::optional<int>(1));
        QCOMPARE(first.boards[0].width, 1440);
        QCOMPARE(first.boards[1].letter, std::optional<QString>("A"));

        // Rewritten on the service's side: the next listing carries the new size.
        const QString hero = farFolder() + "/.quorvel/canvas/g1/canvas-1/R1 · Hero.html";
        write(hero, "<title>Landing</title><meta name='board' content='800x600'>hero two, longer");
        QTRY_VERIFY(canvas->listing(ref)->boards[0].width == 800);
        // Compared only after the new width has shown up, so this is the listing made from the
        // rewritten file.
        QCOMPARE(canvas->listing(ref)->boards[0].bytes, QFileInfo(hero).size());
        const auto board = wait(canvas->board(ref, "R1 · Hero.html"));
        QVERIFY(board && board->ok());
        QVERIFY((*board->value()).html.endsWith("hero two, longer"));

        // A new board appears in the followed listing.
        write(farFolder() + "/.quorvel/canvas/g1/canvas-1/R3 new.html", "three");
        QTRY_COMPARE(canvas->listing(ref)->boards.size(), size_t(3));
        canvas->unfollow(ref);
        // Checked without waiting: unfollow() must drop the kept listing at once.
        QVERIFY(!canvas->listing(ref));
    }

    void theProjectsOwnCanvas()
    {
        const CanvasRef ref = MacCanvas::ref(farProject, "g1", std::nullopt);
        // No canvas id and the id "shared" must name the same canvas.
        QCOMPARE(ref, MacCanvas::ref(farProject, "g1", QString("shared")));
        const auto list = wait(m_farLink->client<MacCanvas>()->list(ref));
        QVERIFY(list && list->ok());
        // One board, although the group folders below hold more: the listing does not go down into
        // them.
        QCOMPARE((*list->value()).boards.size(), size_t(1));
        QCOMPARE((*list->value()).folder, farProject + "/.quorvel/canvas");
    }

    void theSecondServiceServesItsOwnCanvases()
    {
        const CanvasRef ref = MacCanvas::ref(otherProject, "g2", QString("canvas-2"));
        const auto board = wait(m_otherLink->client<MacCanvas>()->board(ref, "Plan.htm"));
        QVERIFY(board && board->ok());
        QCOMPARE((*board->value()).html, QString("other board"));
        // The first service knows nothing of that project.
        const auto refused = wait(m_farLink->client<MacCanvas>()->board(ref, "Plan.htm"));
        // A timeout would leave the optional empty, so testing it first makes sure this was a real
        // refusal.
        QVERIFY(refused && !refused->ok());
        QVERIFY(refused->sentence().contains(otherProject));
    }

    void boardsOutsideTheCanvasAreRefused()
    {
        // The file does exist one level above canvas-1, so the refusal of "../secret.html" cannot
        // come from a missing file. The three names get the same sentence, whatever the reason.
        write(farFolder() + "/.quorvel/canvas/g1/secret.html", "not a board of canvas-1");
        const CanvasRef ref = MacCanvas::ref(farProject, "g1", QString("canvas-1"));
        for (const QString &file : {QString("../secret.html"), QString("missing.html"), QString("R2A - Cards.txt")}) {
            const auto answer = wait(m_farLink->client<MacCanvas>()->board(ref, file));
            QVERIFY(answer && !answer->ok());
            QCOMPARE(answer->sentence(), QString("That board is not there any more."));
        }
        // The reference is filled in by hand so that ".." stands as the group; joined into a path
        // it would lead out of the canvas folder.
        const auto badGroup = wait(m_farLink->client<MacCanvas>()->list(CanvasRef {farProject, QString(".."), QString("canvas-1")}));
        QVERIFY(badGroup && !badGroup->ok());
    }

    void noFolderAppearsHere()
    {
        QVERIFY(!QFileInfo::exists(farProject));
        QVERIFY(!QFileInfo::exists(otherProject));
        // The topmost folder is checked too, which would catch a path that was made only part of
        // the way down.
        QVERIFY(!QFileInfo::exists("/nonexistent-computer"));
    }

    void cleanupTestCase()
    {
        // Links first, then the services they are connected to.
        m_farLink.reset();
        m_otherLink.reset();
        m_far.reset();
        m_other.reset();
    }
};

QTEST_MAIN(TestRemoteCanvases)
#include "test_remote_canvases.moc"
