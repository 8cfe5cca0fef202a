// Canvas file moves that never replace, the Trash under a test XDG_DATA_HOME, and revisions:
// their boards, references, renumbering, carrying into another canvas and removal.

#include "Features/Canvas/Model/CanvasFiles.h"
#include "Features/Canvas/Model/CanvasRevisions.h"

#include "tests/canvas_files/CanvasFileIo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;

using Renames = std::vector<std::pair<QString, QString>>;
// The alias hides the comma between the pair's types, which the preprocessor would take as the
// start of a second macro argument.
Q_DECLARE_METATYPE(Renames)

namespace {

// Asked for at each call instead of stored, so it follows the XDG_DATA_HOME of the running test.
// Trashed files lie in "files" and their records in "info" beside it.
QString trashFiles()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
}

// Takes a copy and sorts that. Used where a test cares which boards are in a folder and not in
// which order they are listed.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const QString dot = QString::fromUtf8(" \u00B7 ");

} // namespace

// The tests work in temporary folders of their own and share only m_base and the Trash. A test
// that reads a trashed file by name counts on no earlier test having trashed the same name, since
// a second one would have to be stored under another.
class TestCanvasRevisions : public QObject {
    Q_OBJECT

    // Inside the test's home, the file system of its XDG_DATA_HOME, so the Trash is the home one.
    QString m_base;

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails.
    void initTestCase()
    {
        // These two checks guard the deletion of the Trash below. QVERIFY returns on failure, so
        // without a test data home the user's own Trash is never reached.
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        m_base = QDir::homePath() + "/work";
        // Clears what an interrupted run may have left, since m_base is a fixed path and not a
        // temporary one.
        QDir(m_base).removeRecursively();
        QVERIFY(QDir().mkpath(m_base));
        // Starts with an empty Trash so that trashed files keep their own names; leftovers of an
        // earlier run would make the lookups by name fail or read old contents.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash").removeRecursively();
    }

    void movesNeverReplace()
    {
        QTemporaryDir dir(m_base + "/m-XXXXXX");
        const QString d = dir.path();
        writeFile(d + "/a", "a");
        writeFile(d + "/b", "b");
        QString why;
        // A plain POSIX rename would silently replace b here. The move has to fail, give a reason
        // and leave both files as they were.
        QVERIFY(!CanvasFiles::move(d + "/a", d + "/b", &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(readFile(d + "/a"), QByteArray("a"));
        QCOMPARE(readFile(d + "/b"), QByteArray("b"));
        // The same source moves once the target name is free, which shows that the refusal came
        // from the taken name. The reason argument may be left out.
        QVERIFY(CanvasFiles::move(d + "/a", d + "/c"));
        QVERIFY(!QFileInfo::exists(d + "/a"));
        QCOMPARE(readFile(d + "/c"), QByteArray("a"));

        // Folders: an empty folder at the target is not taken over either.
        writeFile(d + "/f/x.html", "x");
        QDir().mkpath(d + "/g");
        // POSIX rename accepts an empty folder as the target of a folder, so this case fails if
        // the move relies on the plain call.
        QVERIFY(!CanvasFiles::move(d + "/f", d + "/g"));
        QVERIFY(QFileInfo::exists(d + "/f/x.html"));
        QVERIFY(CanvasFiles::move(d + "/f", d + "/h"));
        QCOMPARE(readFile(d + "/h/x.html"), QByteArray("x"));

        // Copies keep the same rule as moves, for files and for folders.
        QVERIFY(!CanvasFiles::copy(d + "/c", d + "/b"));
        QCOMPARE(readFile(d + "/b"), QByteArray("b"));
        QVERIFY(!CanvasFiles::copy(d + "/h", d + "/g"));
        // The copy must not have been merged into the existing folder, nor begun before the
        // refusal.
        QVERIFY(!QFileInfo::exists(d + "/g/x.html"));
        QVERIFY(!CanvasFiles::move(d + "/missing", d + "/z"));
    }

    void copiesFoldersWithLinksAsLinks()
    {
        QTemporaryDir dir(m_base + "/c-XXXXXX");
        const QString d = dir.path();
        writeFile(d + "/src/R1.html", "one");
        writeFile(d + "/src/img/p.png", "png");
        // Directory listings in Qt leave out dot files unless asked for them, so a copy could lose
        // this one unnoticed.
        writeFile(d + "/src/.hidden", "h");
        writeFile(d + "/outside.txt", "secret");
        // The link points outside the copied folder. Following it would put the contents of
        // outside.txt into the copy as a plain file.
        QVERIFY(QFile::link(d + "/outside.txt", d + "/src/link.txt"));
        QVERIFY(CanvasFiles::copy(d + "/src", d + "/dst"));
        QCOMPARE(readFile(d + "/dst/R1.html"), QByteArray("one"));
        QCOMPARE(readFile(d + "/dst/img/p.png"), QByteArray("png"));
        QCOMPARE(readFile(d + "/dst/.hidden"), QByteArray("h"));
        // isSymLink looks at the entry itself and not at what it points to.
        QVERIFY(QFileInfo(d + "/dst/link.txt").isSymLink());
        // A copy keeps the modification time. The search for the newest board, tested in
        // test_designed_canvas.cpp, goes by these times, so a copy must not pass for a board just
        // written.
        QCOMPARE(QFileInfo(d + "/src/R1.html").lastModified(), QFileInfo(d + "/dst/R1.html").lastModified());
        QVERIFY(QFileInfo::exists(d + "/src/R1.html"));
    }

    // A rename cannot cross file systems, so the move has to copy the whole folder first and
    // remove the source only after that.
    void folderMovedToAnotherFileSystemIsCopiedThenRemoved()
    {
        struct stat home {};
        struct stat shm {};
        // st_dev tells the file systems apart. If both paths are on the same one, the move would
        // be an ordinary rename and this test would show nothing about copying.
        if (::stat(QFile::encodeName(m_base).constData(), &home) != 0 || ::stat("/dev/shm", &shm) != 0 || home.st_dev == shm.st_dev)
            QSKIP("no second file system to move to");
        QTemporaryDir dir(m_base + "/x-XXXXXX");
        QTemporaryDir other(QStringLiteral("/dev/shm/canvas-XXXXXX"));
        QVERIFY(other.isValid());
        writeFile(dir.path() + "/canvas-2/R1.html", "one");
        writeFile(dir.path() + "/canvas-2/img/a.png", "a");
        // The target's parent exists but canvas-4 does not, so the name is free and the folder
        // also changes its name on the way.
        QVERIFY(CanvasFiles::move(dir.path() + "/canvas-2", other.path() + "/canvas-4"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/canvas-2"));
        QCOMPARE(readFile(other.path() + "/canvas-4/R1.html"), QByteArray("one"));
        QCOMPARE(readFile(other.path() + "/canvas-4/img/a.png"), QByteArray("a"));
        // Back again onto something that is there already: refused, nothing lost.
        writeFile(dir.path() + "/taken/keep.html", "keep");
        QVERIFY(!CanvasFiles::move(other.path() + "/canvas-4", dir.path() + "/taken"));
        QCOMPARE(readFile(dir.path() + "/taken/keep.html"), QByteArray("keep"));
        // A copy that merged into the taken folder would have left R1.html here.
        QVERIFY(!QFileInfo::exists(dir.path() + "/taken/R1.html"));
        QCOMPARE(readFile(other.path() + "/canvas-4/R1.html"), QByteArray("one"));
    }

    // A move to another file system whose copy cannot be written whole keeps the original
    // as it was and leaves no part of the copy behind. The write fails at the file size limit.
    void aMoveWhoseCopyFailsKeepsTheOriginal()
    {
        struct stat home {};
        struct stat shm {};
        // Unlike the test above, this one fails when /dev/shm is no second file system, so a run
        // cannot pass without having tried the failing copy.
        QVERIFY(::stat(QFile::encodeName(m_base).constData(), &home) == 0 && ::stat("/dev/shm", &shm) == 0);
        QVERIFY2(home.st_dev != shm.st_dev, "the test folder and /dev/shm are one file system");
        QTemporaryDir dir(m_base + "/f-XXXXXX");
        QTemporaryDir other(QStringLiteral("/dev/shm/canvas-XXXXXX"));
        QVERIFY(other.isValid());
        // 256 KiB against the limit of 64 KiB set below: this file cannot be written whole, while
        // the three bytes of R1.html fit. The copy can thus fail with part of the folder already
        // written.
        const QByteArray big(256 * 1024, 'b');
        writeFile(dir.path() + "/canvas-3/R1.html", "one");
        // Has to be written before the limit is lowered, as the limit holds for every file this
        // process writes.
        writeFile(dir.path() + "/canvas-3/img/big.png", big);
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the move can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // Only the soft limit goes down. The hard limit stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString why;
        // The result is kept and checked only after limit and handler are restored. A failing
        // QVERIFY returns at once and would leave the small limit in force for the tests that
        // follow.
        const bool moved = CanvasFiles::move(dir.path() + "/canvas-3", other.path() + "/canvas-5", &why);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!moved);
        QVERIFY(!why.isEmpty());
        QCOMPARE(readFile(dir.path() + "/canvas-3/R1.html"), QByteArray("one"));
        QCOMPARE(readFile(dir.path() + "/canvas-3/img/big.png"), big);
        // The part already copied is cleaned up, so the name canvas-5 is free for another try.
        QVERIFY(!QFileInfo::exists(other.path() + "/canvas-5"));
    }

    void trashGoesToTheDataHome()
    {
        QTemporaryDir dir(m_base + "/t-XXXXXX");
        writeFile(dir.path() + "/R5 gone.html", "bye");
        QVERIFY(CanvasFiles::trash(dir.path() + "/R5 gone.html"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/R5 gone.html"));
        // The file keeps its name and contents in the Trash; nothing else called "R5 gone.html" is
        // trashed in these tests.
        QCOMPARE(readFile(trashFiles() + "/R5 gone.html"), QByteArray("bye"));
        // The freedesktop Trash keeps a .trashinfo record with the original path and deletion
        // date, which a file manager needs to restore the file.
        QVERIFY(QFileInfo::exists(trashFiles() + "/../info/R5 gone.html.trashinfo"));
    }

    void revisionBoardsInPlainOrder()
    {
        const QStringList names {"R2b x.html", "R2A y.html", "R1 z.html", "r2 - a.htm", "R12 b.html", "R2.html", "notes.html"};
        // Either case of R and both endings count, while R12 is not revision 2. The order is by
        // character code: "." before "A" before "b", and "R" before "r". An order that ignores
        // case would put "r2 - a.htm" first.
        QCOMPARE(revisionBoards(2, names), (QStringList {"R2.html", "R2A y.html", "R2b x.html", "r2 - a.htm"}));
        QCOMPARE(revisionBoards(3, names), QStringList());
        QCOMPARE(revisionBoards(12, names), QStringList {"R12 b.html"});
    }

    void references()
    {
        // Mixes references that stay inside the canvas folder with ones that do not: data,
        // absolute, host and web addresses, a bare anchor, and paths that climb out.
        const QString html = "<img src='./img/a%20b.png'><div style=\"background:url(data:image/png;base64,AAAA)\"></div>"
                             "<div style=\"background:url('../up.png')\"></div><img src='/abs.png'><img src='pic.png?v=2'>"
                             "<link href=\"img/a b.png\"><a href='#top'></a><img src='//host/x.png'><a href='https://x.y/z'>"
                             "<style>.a{background:url( css/bg.jpg )}</style><img src=\"a/../../b.png\"><img src = \"bad%ZZ.png\">";
        // "./img/a%20b.png" and "img/a b.png" are the same file once decoded and shortened, so it
        // is listed once. "a/../../b.png" ends one level above the folder and is dropped, as is
        // the name with a query. "bad%ZZ.png" has no valid escape and stays as written.
        QCOMPARE(boardReferences(html), (QStringList {"img/a b.png", "css/bg.jpg", "bad%ZZ.png"}));
    }

    void renames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("renamed");
        // The r becomes a capital, but the variant letter b keeps its case.
        QTest::newRow("lower r, variant") << "r2b" + dot + "Cards.html" << 5 << "R5b" + dot + "Cards.html";
        // A name without a revision gets one in front, joined by the dot; nothing of the old name
        // is lost.
        QTest::newRow("no revision") << "Cards.html" << 5 << "R5" + dot + "Cards.html";
        // Both digits of 10 are replaced as one number, so the result is R9A and not R90A.
        QTest::newRow("down") << "R10A" + dot + "z.html" << 9 << "R9A" + dot + "z.html";
        // Zeros in front belong to the old number and go with it. What follows the number, here a
        // space, is kept.
        QTest::newRow("leading zeros") << "R007 x.html" << 8 << "R8 x.html";
    }
    void renames()
    {
        QFETCH(QString, file);
        QFETCH(int, revision);
        QFETCH(QString, renamed);
        QCOMPARE(renamedBoard(file, revision), renamed);
    }

    void gapRenames()
    {
        // Out of order on purpose. R1 lies below the removed revision and "Roadmap" has no digits
        // after its R, so neither is renamed.
        const QStringList names {"R4 - y.htm", "R3A" + dot + "x.html", "R1 a.html", "R3 b.html", "Roadmap.html"};
        // Lower revisions come first, so a name is vacated before a higher board needs it: with R3
        // b and R4 b present, R4 could not become R3 until R3 had become R2.
        QCOMPARE(revisionRenames(2, names),
                 (Renames {{"R3 b.html", "R2 b.html"}, {"R3A" + dot + "x.html", "R2A" + dot + "x.html"}, {"R4 - y.htm", "R3 - y.htm"}}));
    }

    void deletingARevisionClosesTheGap()
    {
        QTemporaryDir dir(m_base + "/d-XXXXXX");
        const QString c = dir.path();
        // Each file holds its own first name as contents, so after the renames one can still tell
        // which board it was.
        for (const QString &name : QStringList {"R1 a.html", "R2A" + dot + "old.html", "R2B" + dot + "old.html", "R3A" + dot + "x.html", "r4 - y.htm", "R10A" + dot + "z.html"})
            writeFile(c + "/" + name, name.toUtf8());
        // Starts with R2 like the boards but is not HTML, so it must be neither trashed nor
        // renumbered.
        writeFile(c + "/R2 notes.txt", "not a board");
        const QStringList boards = revisionBoards(2, boardNames(c));
        QCOMPARE(boards.size(), 2);
        // The two R2 boards go to the Trash, then 3 becomes 2, 4 becomes 3 and 10 becomes 9. The
        // small r4 comes out as R3, since renaming writes a capital.
        removeRevision(2, boards, c);
        QCOMPARE(sorted(boardNames(c)), sorted(QStringList {"R1 a.html", "R2A" + dot + "x.html", "R3 - y.htm", "R9A" + dot + "z.html"}));
        // Contents are not rewritten; other files stay.
        QCOMPARE(readFile(c + "/R2A" + dot + "x.html"), ("R3A" + dot + "x.html").toUtf8());
        QVERIFY(QFileInfo::exists(c + "/R2 notes.txt"));
        // The boards are trashed under the names they had, not under new numbers.
        QCOMPARE(readFile(trashFiles() + "/R2A" + dot + "old.html"), ("R2A" + dot + "old.html").toUtf8());
        QVERIFY(QFileInfo::exists(trashFiles() + "/R2B" + dot + "old.html"));
    }

    void renamesSkipATakenName()
    {
        QTemporaryDir dir(m_base + "/s-XXXXXX");
        const QString c = dir.path();
        // Revision 1 could not be emptied: the rename of R2 onto its name is skipped.
        writeFile(c + "/R1 a.html", "one");
        writeFile(c + "/R2 a.html", "two");
        writeFile(c + "/R3 b.html", "three");
        // With no boards to trash, R1 a.html stays. R2 a.html cannot take its name and is skipped,
        // while R3 b.html still becomes R2 b.html: one blocked rename does not stop the others.
        removeRevision(1, {}, c);
        QCOMPARE(readFile(c + "/R1 a.html"), QByteArray("one"));
        QCOMPARE(readFile(c + "/R2 a.html"), QByteArray("two"));
        QCOMPARE(readFile(c + "/R2 b.html"), QByteArray("three"));
        QVERIFY(!QFileInfo::exists(c + "/R3 b.html"));
    }

    void carryingARevision()
    {
        QTemporaryDir dir(m_base + "/r-XXXXXX");
        const QString source = dir.path() + "/a";
        const QString target = dir.path() + "/b";
        // Three references: an encoded one that exists, one whose name is taken in the target, and
        // one with no file behind it.
        writeFile(source + "/R2A" + dot + "Hero.html", "<img src='./img/a%20b.png'><link href='css/s.css'><img src='gone.png'>");
        // Uses the same picture as the first board. Finding it already carried over must not count
        // as a failure.
        writeFile(source + "/R2B" + dot + "Cards.html", "<img src='img/a b.png'>");
        writeFile(source + "/img/a b.png", "picture");
        writeFile(source + "/css/s.css", "new style");
        writeFile(target + "/R7 - last.html", "seven");
        writeFile(target + "/css/s.css", "their style");
        const QStringList boards = revisionBoards(2, boardNames(source));
        // The result lists the source names of the boards that were copied, not their new names.
        // That lets a caller pass it on to removeRevision for the source folder.
        QCOMPARE(carryRevision(boards, source, target), boards);
        // The target's highest revision is 7, so both boards become revision 8 and keep their
        // letters. They stay one revision and do not become 8 and 9.
        QCOMPARE(sorted(boardNames(target)), sorted(QStringList {"R7 - last.html", "R8A" + dot + "Hero.html", "R8B" + dot + "Cards.html"}));
        QCOMPARE(readFile(target + "/img/a b.png"), QByteArray("picture"));
        // A file the target already has wins over the carried one, as its own boards may use it.
        QCOMPARE(readFile(target + "/css/s.css"), QByteArray("their style"));
        // A reference without a file is passed over, and the board that names it is carried all
        // the same.
        QVERIFY(!QFileInfo::exists(target + "/gone.png"));
        // Into an empty canvas the copies are revision 1.
        const QString empty = dir.path() + "/c";
        QDir().mkpath(empty);
        QCOMPARE(carryRevision(boards, source, empty), boards);
        QCOMPARE(sorted(boardNames(empty)), sorted(QStringList {"R1A" + dot + "Hero.html", "R1B" + dot + "Cards.html"}));
    }

    void carryingNeverLeavesTheFolders()
    {
        QTemporaryDir dir(m_base + "/o-XXXXXX");
        const QString source = dir.path() + "/a";
        const QString target = dir.path() + "/b";
        writeFile(source + "/R1 x.html", "<img src='pics/p.png'><img src='secret.txt'>");
        writeFile(dir.path() + "/elsewhere/p.png", "p");
        writeFile(dir.path() + "/secret", "secret");
        // The name lies inside the source folder but the link leads out of it, so its contents
        // must not reach the other canvas.
        QVERIFY(QFile::link(dir.path() + "/secret", source + "/secret.txt"));
        QDir().mkpath(target);
        // The target's "pics" leads out of the target folder.
        QVERIFY(QFile::link(dir.path() + "/elsewhere", target + "/pics"));
        // Differs from elsewhere/p.png, so a write through the target's linked folder would show
        // in the contents checked below.
        writeFile(source + "/pics/p.png", "in source");
        // The board itself is still carried and reported, though neither of its files could be.
        QCOMPARE(carryRevision({"R1 x.html"}, source, target), QStringList {"R1 x.html"});
        QCOMPARE(readFile(dir.path() + "/elsewhere/p.png"), QByteArray("p"));
        QVERIFY(!QFileInfo::exists(target + "/secret.txt"));
    }

    void aMoveTrashesOnlyTheCopiedBoards()
    {
        QTemporaryDir dir(m_base + "/f-XXXXXX");
        const QString source = dir.path() + "/a";
        const QString target = dir.path() + "/b";
        writeFile(source + "/R1 one.html", "one");
        writeFile(source + "/R1 two.html", "two");
        // Makes 1 the target's highest revision, so the boards carried in become revision 2.
        writeFile(target + "/R1 two.html", "theirs");
        // Revision 2 is the target's next; a folder already named so blocks that copy.
        QVERIFY(QDir().mkpath(target + "/R2 two.html"));
        const QStringList boards = revisionBoards(1, boardNames(source));
        const QStringList copied = carryRevision(boards, source, target);
        // "R1 two.html" would have to become "R2 two.html", which the folder blocks. It is missing
        // from the result, while the other board is copied as usual.
        QCOMPARE(copied, QStringList {"R1 one.html"});
        // Moving a revision is a carry followed by a removal. The removal gets copied and not
        // boards: otherwise the board that never arrived would be trashed as well.
        removeRevision(1, copied, source);
        QCOMPARE(boardNames(source), QStringList {"R1 two.html"});
        QCOMPARE(readFile(source + "/R1 two.html"), QByteArray("two"));
    }

    void newest()
    {
        std::vector<CanvasBoard> boards(4);
        boards[0].file = "R1 a.html";
        boards[1].file = "R3A b.html";
        boards[2].file = "Plain.html";
        boards[3].file = "R3B c.html";
        // The highest revision is 3, so the next is 4. Plain.html has no number and does not
        // count, and with no boards at all the first revision is 1.
        QCOMPARE(nextRevision(boards), 4);
        QCOMPARE(nextRevision({}), 1);
        const auto top = newestBoards(boards);
        // R3A and R3B are variants of one revision, so both are newest and they keep the order of
        // the list.
        QCOMPARE(top.size(), size_t(2));
        QCOMPARE(top[0].file, QString("R3A b.html"));
    }
};

QTEST_GUILESS_MAIN(TestCanvasRevisions)
#include "test_canvas_revisions.moc"
