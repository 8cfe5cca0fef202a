// Canvas folders and boards as tables in temporary folders, and the git exclusion against real
// repositories (a plain one, a linked work tree and a submodule) made with the git command.

#include "Features/Canvas/Model/Canvas.h"

#include "tests/canvas_files/CanvasFileIo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;

// Lets optional values travel through QTest tables by addColumn and QFETCH. An empty optional in a
// row means that no result is expected.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Runs git in `folder`; the output, trimmed.
QString git(const QString &folder, const QStringList &args, int *code = nullptr)
{
    QProcess process;
    // Git finds its repository by searching upward from the working directory, so `folder` decides
    // which repository each command acts on.
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the machine's system-wide git configuration out of the tests. The rest of the
    // environment is passed on, so git is still found through PATH.
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // A commit needs an author and a committer. These variables supply both, so the commit also
    // works on a machine with no git identity set up.
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("t"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("t@example.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("t"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("t@example.invalid"));
    process.setProcessEnvironment(env);
    // Adding a submodule from a local path clones over git's file transport, which newer git
    // refuses for submodules by default. The option must stand before the subcommand, so it goes
    // in front of `args`.
    process.start(QStringLiteral("git"), QStringList {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always")} + args);
    // Blocks for at most 60 seconds and needs no running event loop.
    process.waitForFinished(60000);
    // Wanted by callers that read a yes or no from git: check-ignore exits with 0 for an ignored
    // path and 1 for one that is not.
    if (code)
        *code = process.exitCode();
    // Trimming removes the line feed that git prints last, so the output of rev-parse can be used
    // directly as a path.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Resolves symbolic links, so that a path printed by git and one built from the temporary folder
// compare equal even when that folder is reached through a link. A path that does not exist gives
// an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// QTest pairs each `x_data()` slot with `x()`: the first fills a table, and the second runs once
// per row and fetches its cells by column name. The class has no fields, and tests that touch the
// disk make their own QTemporaryDir, deleted at the end of the function, so no test relies on
// another having run first.
class TestCanvasFiles : public QObject {
    Q_OBJECT

private slots:
    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<int>>("number");
        // A bare string literal is stored as a QString cell, but the optional cells need their
        // exact type spelled out, because QTest checks each streamed type against its column.
        QTest::newRow("one") << "canvas-1" << std::optional<int>(1);
        QTest::newRow("highest") << "canvas-9999" << std::optional<int>(9999);
        QTest::newRow("zero") << "canvas-0" << std::optional<int>();
        QTest::newRow("leading zero") << "canvas-01" << std::optional<int>();
        // The accepted range is 1 to 9999, so 9999 above passes and 10000 gives no number. It is
        // not cut down to a shorter match such as 1000.
        QTest::newRow("too big") << "canvas-10000" << std::optional<int>();
        QTest::newRow("capital") << "Canvas-1" << std::optional<int>();
        QTest::newRow("shared") << "shared" << std::optional<int>();
        QTest::newRow("trailing") << "canvas-1x" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
    }
    void ids()
    {
        QFETCH(QString, id);
        QFETCH(std::optional<int>, number);
        QCOMPARE(Canvas::number(id), number);
        // isCanvasId must agree with number() on each row, so "shared" is a canvas name without
        // being a numbered id.
        QCOMPARE(Canvas::isCanvasId(id), number.has_value());
    }

    void nextIds_data()
    {
        QTest::addColumn<QStringList>("inUse");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << QStringList() << "canvas-1";
        // Names that do not parse as an id are skipped: only canvas-2 counts here, and 2 + 1 gives
        // canvas-3.
        QTest::newRow("others ignored") << QStringList {"shared", "canvas-2", "canvas-x"} << "canvas-3";
        // The next id is one above the highest in use, not the lowest free one. With 3 and 1 taken
        // the result is 4, and the free 2 is left alone.
        QTest::newRow("gaps kept") << QStringList {"canvas-3", "canvas-1"} << "canvas-4";
        QTest::newRow("only shared") << QStringList {"shared"} << "canvas-1";
    }
    void nextIds()
    {
        QFETCH(QStringList, inUse);
        QFETCH(QString, next);
        QCOMPARE(Canvas::nextId(inUse), next);
    }

    void canvasIdsSkipLinksFilesAndOtherNames()
    {
        QTemporaryDir dir;
        const QString g = dir.path();
        // Two valid names, then three that must be left out although they are real folders: a
        // leading zero, an unrelated name and a hidden folder.
        for (const char *name : {"canvas-1", "canvas-12", "canvas-01", "notes", ".canvas-3"})
            QDir(g).mkpath(QString::fromLatin1(name));
        // canvas-4 and canvas-5 are valid ids by name. They must be left out for what they are: a
        // regular file and a link, even though the link leads to a real canvas folder.
        writeFile(g + "/canvas-4", "a file");
        QVERIFY(QFile::link(g + "/canvas-1", g + "/canvas-5"));
        QStringList ids = Canvas::canvasIds(g);
        // Sorted here so that the test does not depend on the order in which canvasIds returns the
        // folders.
        ids.sort();
        QCOMPARE(ids, (QStringList {"canvas-1", "canvas-12"}));
        QCOMPARE(Canvas::canvasIds(g + "/missing"), QStringList());
    }

    void boardListing()
    {
        QTemporaryDir dir;
        const QString c = dir.path();
        // Written before R2 on purpose, so the expected order cannot come from the order of
        // creation.
        writeFile(c + QString::fromUtf8("/R10 \u00B7 b.html"), "<meta name=\"board\" content=\"1440x900\">");
        writeFile(c + QString::fromUtf8("/R2 \u00B7 a.html"), "<title>A</title>");
        writeFile(c + "/notes.HTM", "");
        writeFile(c + "/.hidden.html", "");
        writeFile(c + "/readme.md", "");
        // Boards are taken from the folder itself and not from those below it, so inner.html must
        // not be listed.
        QDir(c).mkpath("group/canvas-1");
        writeFile(c + "/group/canvas-1/inner.html", "");
        // A folder whose name ends in .html is not a board.
        QDir(c).mkpath("folder.html");
        const auto boards = Canvas::boards(c);
        QStringList files;
        for (const CanvasBoard &board : boards)
            files << board.file;
        // The order ignores case and compares digits as numbers. Plain character order would put
        // both R files before "notes", since capitals sort first, and R10 before R2.
        QCOMPARE(files, (QStringList {"notes.HTM", QString::fromUtf8("R2 \u00B7 a.html"), QString::fromUtf8("R10 \u00B7 b.html")}));
        QCOMPARE(boards[2].width, 1440);
        QCOMPARE(boards[2].height, 900);
        // A board without a size tag, here an empty file, gets the default of 1280 by 800.
        QCOMPARE(boards[0].width, 1280);
        QCOMPARE(boards[0].height, 800);
        // `modified` is in seconds since the epoch with the milliseconds as a fraction, hence the
        // division by 1000.0 and not by an integer.
        const double expected = QFileInfo(c + "/notes.HTM").lastModified().toMSecsSinceEpoch() / 1000.0;
        QCOMPARE(boards[0].modified, expected);
        // Rules out that both sides above agree merely because each of them is zero.
        QVERIFY(boards[0].modified > 0);
        QVERIFY(Canvas::boards(c + "/missing").empty());
    }

    void metaBeyondTheHeadIsNotSeen()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + "/late.html", QByteArray(8192, ' ') + "<meta name=board content='900x700'>");
        // The tag starts at byte 8000 and is 37 bytes long, so it ends before byte 8192 and its
        // size must be found.
        writeFile(dir.path() + "/early.html", QByteArray(8000, ' ') + "<meta name='board' content='900x700'>");
        const auto boards = Canvas::boards(dir.path());
        QCOMPARE(boards.size(), size_t(2));
        // Boards come sorted by name, so early.html has index 0 although it was written second.
        QCOMPARE(boards[0].file, QString("early.html"));
        QCOMPARE(std::pair(boards[0].width, boards[0].height), std::pair(900, 700));
        QCOMPARE(std::pair(boards[1].width, boards[1].height), std::pair(1280, 800));
    }

    void unreadableBoardKeepsItsPlace()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + "/a.html", "<meta name='board' content='500x400'>");
        // A dangling link is listed by name but cannot be read.
        QVERIFY(QFile::link(dir.path() + "/gone.html", dir.path() + "/b.html"));
        // The bytes FF FE are not valid UTF-8. They must not keep the tag behind them from being
        // read, so 600 by 300 is still expected.
        writeFile(dir.path() + "/c.html", "\xff\xfe<meta name='board' content='600x300'>");
        const auto boards = Canvas::boards(dir.path());
        QStringList files;
        for (const auto &b : boards)
            files << b.file;
        QVERIFY(files.contains("a.html"));
        QCOMPARE(boards.back().file, QString("c.html"));
        QCOMPARE(std::pair(boards.back().width, boards.back().height), std::pair(600, 300));
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("plain") << "<meta name=\"board\" content=\"1440x900\">" << 1440 << 900;
        // The tag name and the name attribute match in any case, and the multiplication sign with
        // spaces around it works like a plain x.
        QTest::newRow("capital tag, times sign")
            << QString::fromUtf8("<META NAME='board' content='1440 \u00D7 900'>") << 1440 << 900;
        // The content attribute must be in lower case. Otherwise the tag gives no size and the
        // default applies.
        QTest::newRow("capital content attribute") << "<meta name='board' CONTENT='1440x900'>" << 1280 << 800;
        QTest::newRow("capital X") << "<meta name='board' content='1440X900'>" << 1280 << 800;
        // Each side is capped on its own: 20000 becomes 8000 while the height stays 700.
        QTest::newRow("capped") << "<meta name='board' content='20000x700'>" << 8000 << 700;
        QTest::newRow("smallest") << "<meta name='board' content='10x10'>" << 10 << 10;
        // A side needs at least two digits. One bad side discards the whole size, so the valid 700
        // is not kept and both values fall back to the default.
        QTest::newRow("one digit") << "<meta name='board' content='9x700'>" << 1280 << 800;
        // Five digits are read and then capped, as in the "capped" row, but six digits do not
        // match at all and give the default instead of 8000.
        QTest::newRow("six digits") << "<meta name='board' content='100000x700'>" << 1280 << 800;
        QTest::newRow("content first") << "<meta content=\"800x600\" name=\"board\">" << 800 << 600;
        QTest::newRow("other meta") << "<meta name='viewport' content='800x600'>" << 1280 << 800;
        QTest::newRow("unquoted name") << "<meta name=board content='800x600'>" << 1280 << 800;
        QTest::newRow("spaces inside quotes") << "<meta name='board' content=' 800 x 600 '>" << 800 << 600;
        // The first board tag settles the size even when its content cannot be read. The search
        // does not go on to the second tag, so the result is the default and not 800 by 600.
        QTest::newRow("first tag wins") << "<meta name='board' content='bad'><meta name='board' content='800x600'>" << 1280 << 800;
        QTest::newRow("empty") << "" << 1280 << 800;
    }
    void sizes()
    {
        QFETCH(QString, head);
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(Canvas::headBoardSize(head), std::pair(width, height));
    }

    void titles_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<std::optional<QString>>("title");
        // Entities are decoded once: `&amp;amp;` becomes `&amp;` and must not be decoded again to
        // a bare `&`. Outer whitespace is dropped.
        QTest::newRow("entities and spaces")
            << "<title>  Pricing &amp;amp; plans\n </title>" << std::optional<QString>("Pricing &amp; plans");
        QTest::newRow("empty") << "<title></title>" << std::optional<QString>();
        // A title of nothing but whitespace counts as no title, so that callers can fall back to
        // another name.
        QTest::newRow("blank") << "<title> \n\t </title>" << std::optional<QString>();
        QTest::newRow("none") << "<h1>x</h1>" << std::optional<QString>();
        QTest::newRow("attributes, capitals") << "<TITLE lang=en>Home</TITLE>" << std::optional<QString>("Home");
        // The non-breaking space entity must end up as an ordinary space.
        QTest::newRow("entities") << "<title>&lt;a&gt; &quot;b&quot; &#39;c&apos;&nbsp;d</title>"
                                  << std::optional<QString>("<a> \"b\" 'c' d");
        // The match ends at the first closing tag. A greedy match would run on to the second one
        // and take markup into the title.
        QTest::newRow("shortest") << "<title>A</title><title>B</title>" << std::optional<QString>("A");
        // Unicode spaces count as whitespace too: U+00A0 is trimmed at both ends and U+2003
        // between the words becomes one plain space.
        QTest::newRow("other whitespace") << QString::fromUtf8("<title>\u00A0Two\u2003words\u00A0</title>") << std::optional<QString>("Two words");
        // The text is 79 letters, a space and "bcd", 83 characters in all. Cutting at 80 leaves
        // the space at the end, which is then trimmed, so 79 letters remain.
        QTest::newRow("cut at 80") << "<title>" + QString(79, 'a') + " bcd</title>" << std::optional<QString>(QString(79, 'a'));
    }
    void titles()
    {
        QFETCH(QString, html);
        QFETCH(std::optional<QString>, title);
        QCOMPARE(Canvas::title(html), title);
    }

    void names_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<int>>("revision");
        // The revision prefix may carry a letter after its digits. The prefix and the separators
        // behind it are removed from the name, while the number is reported separately.
        QTest::newRow("variant") << QString::fromUtf8("R3b \u00B7 Hero section.html") << "Hero section" << std::optional<int>(3);
        QTest::newRow("bare revision") << "R3.html" << "R3" << std::optional<int>(3);
        // The extension is kept when removing it would leave an empty name.
        QTest::newRow("only extension") << ".html" << ".html" << std::optional<int>();
        QTest::newRow("capital extension") << "Landing.HTM" << "Landing" << std::optional<int>();
        QTest::newRow("lower r, hyphen") << "r7 - x.html" << "x" << std::optional<int>(7);
        // A digit after the letter breaks the prefix pattern, so the name stays whole and there is
        // no revision.
        QTest::newRow("digit after letters") << "R7x2.html" << "R7x2" << std::optional<int>();
        QTest::newRow("four letters") << "R1abcd.html" << "R1abcd" << std::optional<int>();
        QTest::newRow("word") << "Roadmap.html" << "Roadmap" << std::optional<int>();
        // Five digits are too many for a revision, while the four of R0012 below are accepted and
        // read as 12.
        QTest::newRow("five digits") << "R12345.html" << "R12345" << std::optional<int>();
        // Revision 0 is a real revision, distinct from the empty optional that means none.
        QTest::newRow("zero") << "R0 x.html" << "x" << std::optional<int>(0);
        QTest::newRow("leading zeros") << "R0012_x.html" << "x" << std::optional<int>(12);
        QTest::newRow("dashes and dots") << QString::fromUtf8("R12b \u2014 .: Pricing.htm") << "Pricing" << std::optional<int>(12);
        QTest::newRow("not html") << "notes.txt" << "notes.txt" << std::optional<int>();
        // Leading separators are removed only behind a revision prefix, so these underscores stay.
        QTest::newRow("separators kept without revision") << "__hero.html" << "__hero" << std::optional<int>();
        // Removing prefix and separators would leave nothing, so the name keeps them, including
        // the last space. The revision is still 2.
        QTest::newRow("only separators after revision") << "R2 - .html" << "R2 - " << std::optional<int>(2);
    }
    void names()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(std::optional<int>, revision);
        QCOMPARE(boardDisplayName(file), name);
        QCOMPARE(boardRevision(file), revision);
    }

    void canvasNames()
    {
        QTemporaryDir dir;
        const QString c = dir.path();
        // With no boards the name comes from the id: its number when it has one, plain "Canvas"
        // otherwise.
        QCOMPARE(Canvas::displayName("canvas-7", c, {}), QString("Canvas 7"));
        QCOMPARE(Canvas::displayName("shared", c, {}), QString("Canvas"));
        QCOMPARE(Canvas::displayName("other", c, {}), QString("Canvas"));
        writeFile(c + "/R1 - first.html", "<title>The  first</title>");
        writeFile(c + "/R2 - second.html", "<title>Second</title>");
        // The first board in the list names the canvas, so R1 wins over R2. The double space in
        // its title is collapsed to one.
        QCOMPARE(Canvas::displayName("canvas-7", c, Canvas::boards(c)), QString("The first"));
        // Overwrites the file without a title, so the name must now fall back to the board's file
        // name: "R1 - first.html" gives "first".
        writeFile(c + "/R1 - first.html", "no title");
        QCOMPARE(Canvas::displayName("canvas-7", c, Canvas::boards(c)), QString("first"));
        // A board entry whose file does not exist in the folder: no title can be read, so the file
        // name is used. The limit of 80 characters holds for it as well, cutting 100 letters to
        // 80.
        CanvasBoard missing;
        missing.file = QString(100, 'z') + ".html";
        QCOMPARE(Canvas::displayName("canvas-7", c, {missing}), QString(80, 'z'));
    }

    void commonFolders_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<std::optional<QString>>("home");
        QTest::addColumn<std::optional<QString>>("common");
        const std::optional<QString> home("/Users/p");
        QTest::newRow("home expanded") << QStringList {"~/code/app", "~/code/app/web"} << home
                                       << std::optional<QString>("/Users/p/code/app");
        // A path inside a project's .quorvel folder counts as the project itself, so working in a
        // canvas does not move the common folder into it.
        QTest::newRow("inside a canvas") << QStringList {"/Users/p/code/app/.quorvel/canvas/g1/canvas-2"} << home
                                         << std::optional<QString>("/Users/p/code/app");
        QTest::newRow("none") << QStringList() << home << std::optional<QString>();
        // With no shared part the first path is the answer. The result is empty only for an empty
        // list, as in the row above.
        QTest::newRow("nothing shared") << QStringList {"a/b", "c/d"} << home << std::optional<QString>("a/b");
        QTest::newRow("relative shared") << QStringList {"a/b", "a/c"} << home << std::optional<QString>("a");
        // Sharing nothing but "/" counts as sharing nothing, so the first path is returned and not
        // the file system root.
        QTest::newRow("root only") << QStringList {"/a", "/b"} << home << std::optional<QString>("/a");
        // Whole path parts are compared, with case: App and app differ, which leaves /x.
        QTest::newRow("case matters") << QStringList {"/x/App", "/x/app"} << home << std::optional<QString>("/x");
        // Without a known home the tilde cannot be expanded and stays as it is.
        QTest::newRow("tilde without home") << QStringList {"~/a"} << std::optional<QString>() << std::optional<QString>("~/a");
        QTest::newRow("tilde alone") << QStringList {"~"} << home << std::optional<QString>("/Users/p");
        // Only a tilde standing alone as the first part means the home folder. "~bob" is kept as a
        // plain name.
        QTest::newRow("tilde name kept") << QStringList {"~bob/a"} << home << std::optional<QString>("~bob/a");
        // Empty parts are dropped before comparing: /a//b/ becomes /a/b, which is also the start
        // of /a/b/c.
        QTest::newRow("doubled slashes") << QStringList {"/a//b/", "/a/b/c"} << home << std::optional<QString>("/a/b");
    }
    void commonFolders()
    {
        QFETCH(QStringList, paths);
        QFETCH(std::optional<QString>, home);
        QFETCH(std::optional<QString>, common);
        QCOMPARE(Canvas::commonFolder(paths, home), common);
    }

    void projectFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("project");
        QTest::newRow("inside") << "/a/.quorvel/x" << "/a";
        // Split at slashes, counting the empty part before a leading slash, the rows that are cut
        // have .quorvel at index 2 or later. Here it is at index 1, where a cut would leave no
        // folder name, so the path is kept.
        QTest::newRow("at the top") << "/.quorvel/x" << "/.quorvel/x";
        // The same index rule applied to a relative path: one part in front is not enough, but the
        // two in the next row are.
        QTest::newRow("relative at one") << "a/.quorvel" << "a/.quorvel";
        QTest::newRow("relative at two") << "a/b/.quorvel/c" << "a/b";
        // The outermost .quorvel decides, so a nested one does not turn /a/.quorvel/b into a
        // project.
        QTest::newRow("first one") << "/a/.quorvel/b/.quorvel" << "/a";
        QTest::newRow("none") << "/a/b" << "/a/b";
    }
    void projectFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, project);
        QCOMPARE(Canvas::projectFolder(path), project);
    }

    void roots()
    {
        // The root is the common folder of the paths with /.quorvel/canvas added.
        QCOMPARE(Canvas::rootFolder({"/srv/app", "/srv/app/web"}), QString("/srv/app/.quorvel/canvas"));
        // Without paths there is no common folder, and the root goes below the home folder
        // instead.
        QCOMPARE(Canvas::rootFolder({}), QDir::homePath() + "/.quorvel/canvas");
        QCOMPARE(Canvas::rootFolder({"~/code"}), QDir::homePath() + "/code/.quorvel/canvas");
        QCOMPARE(Canvas::rootFolder({"/a", "/b"}), QString("/a/.quorvel/canvas"));
    }

    void groupFolders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "g1" << "g1";
        QTest::newRow("session id") << "3F2A-77" << "3F2A-77";
        QTest::newRow("dots inside") << "a.b" << "a.b";
        // "." and ".." would name the folder itself and its parent, so their dots are escaped. The
        // inner dot of "a.b" above is harmless and stays.
        QTest::newRow("parent") << ".." << "%2E%2E";
        QTest::newRow("self") << "." << "%2E";
        QTest::newRow("climbing") << "../g" << "%2E%2E%2Fg";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        // The NUL is added as a QChar because a C string literal would be read only up to it.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << "a%00b";
        // The percent sign is escaped too. Otherwise the key "%2E" would get the same folder as
        // the key ".".
        QTest::newRow("percent") << "%2E" << "%252E";
        // An empty key would otherwise give the root itself. A lone percent sign cannot clash with
        // another key, since an escaped one is followed by two hex digits.
        QTest::newRow("empty") << "" << "%";
    }
    void groupFolders()
    {
        QFETCH(QString, key);
        QFETCH(QString, folder);
        QCOMPARE(Canvas::groupFolderName(key), folder);
    }

    void canvasFoldersStayInsideTheRoot()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/.quorvel/canvas";
        QDir().mkpath(root);
        // The shared canvas is the root itself, so the group key has no part in the path.
        QCOMPARE(Canvas::canvasFolder(root, "g", "shared"), std::optional<QString>(root));
        QCOMPARE(Canvas::canvasFolder(root, "g", "canvas-2"), std::optional<QString>(root + "/g/canvas-2"));
        QCOMPARE(Canvas::canvasFolder(root, "../g", "canvas-2"), std::optional<QString>(root + "/%2E%2E%2Fg/canvas-2"));
        // Unlike the group key, which is escaped, a canvas id is checked: one that is not valid
        // gives no folder.
        QCOMPARE(Canvas::canvasFolder(root, "g", "../canvas-2"), std::optional<QString>());
        QCOMPARE(Canvas::canvasFolder(root, "g", "canvas-0"), std::optional<QString>());
        // A group folder that is a link out of the root is refused.
        QDir().mkpath(dir.path() + "/outside");
        QVERIFY(QFile::link(dir.path() + "/outside", root + "/linked"));
        QCOMPARE(Canvas::canvasFolder(root, "linked", "canvas-1"), std::optional<QString>());
        // The refusal must come before any folder is made, so nothing may appear behind the link.
        QVERIFY(!QFileInfo::exists(dir.path() + "/outside/canvas-1"));
    }

    void containment_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("root") << "root" << true;
        QTest::newRow("child") << "root/a.html" << true;
        // A path need not exist to be judged, so a file can be checked before it is written.
        QTest::newRow("missing child") << "root/new/deep/b.html" << true;
        QTest::newRow("climbing") << "root/../x" << false;
        // The names share the characters "root", but rootless is another folder. A plain
        // comparison of string starts would accept it.
        QTest::newRow("sibling prefix") << "rootless/a" << false;
        QTest::newRow("link out") << "root/out/a.html" << false;
        // A link is judged by where it leads: this one points to root/sub and so stays inside.
        QTest::newRow("link in") << "root/in/a.html" << true;
        // Nothing below the link exists yet, but the link above it already leads out and decides
        // the answer.
        QTest::newRow("missing under link out") << "root/out/new/a.html" << false;
    }
    void containment()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QTemporaryDir dir;
        const QString base = dir.path();
        QDir().mkpath(base + "/root/sub");
        QDir().mkpath(base + "/rootless");
        QDir().mkpath(base + "/elsewhere");
        QVERIFY(QFile::link(base + "/elsewhere", base + "/root/out"));
        QVERIFY(QFile::link(base + "/root/sub", base + "/root/in"));
        QCOMPARE(Canvas::isInside(base + "/root", base + "/" + path), inside);
    }

    void excludeTexts_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<std::optional<QString>>("result");
        // The expected addition: a comment line and the pattern line, each ending in a line feed.
        const QString block = Canvas::excludeComment + "\n.quorvel/\n";
        QTest::newRow("empty") << "" << std::optional<QString>(block);
        // The missing line feed is added first and then an empty line, so the text ends up the
        // same as in the next row.
        QTest::newRow("no final line feed") << "*.o" << std::optional<QString>("*.o\n\n" + block);
        QTest::newRow("final line feed") << "*.o\n" << std::optional<QString>("*.o\n\n" + block);
        // Spaces and tabs around a pattern are ignored when looking for an existing one. An empty
        // result means that nothing needs to be written.
        QTest::newRow("already, with spaces") << "*.o\n  /.quorvel/ \t\n" << std::optional<QString>();
        // Other spellings that already cover the folder also count as present. Each row is named
        // after its pattern.
        for (const char *pattern : {".quorvel", ".quorvel/", "/.quorvel", ".quorvel/*", ".quorvel/**"})
            QTest::newRow(pattern) << QString::fromLatin1(pattern) << std::optional<QString>();
        // The whole line must match, so a pattern that merely starts with .quorvel does not count.
        QTest::newRow("other pattern") << ".quorvel.bak" << std::optional<QString>(".quorvel.bak\n\n" + block);
        QTest::newRow("commented") << "# .quorvel/" << std::optional<QString>("# .quorvel/\n\n" + block);
        // With CRLF line ends the carriage return must not become part of the pattern, or the
        // block would be added again.
        QTest::newRow("carriage returns") << "a\r\n.quorvel/\r\n" << std::optional<QString>();
    }
    void excludeTexts()
    {
        QFETCH(QString, current);
        QFETCH(std::optional<QString>, result);
        QCOMPARE(Canvas::excludeFileText(current), result);
        // Feeding a result back in must ask for no further change. That keeps repeated calls from
        // adding the block again.
        if (result)
            QCOMPARE(Canvas::excludeFileText(*result), std::optional<QString>());
    }

    void gitDirectoryOfAPlainRepository()
    {
        QTemporaryDir dir;
        const QString repo = dir.path() + "/repo";
        QDir().mkpath(repo + "/deep/er");
        git(repo, {"init", "-q"});
        // The search climbs from the given folder to the one holding .git.
        QCOMPARE(Canvas::gitDirectory(repo + "/deep/er"), std::optional<QString>(repo + "/.git"));
        // Compared with git's own answer, through canonical paths because git may print the
        // temporary folder with its links resolved.
        QCOMPARE(canonical(*Canvas::gitDirectory(repo)), canonical(git(repo, {"rev-parse", "--absolute-git-dir"})));
        // Searching goes upward and not into subfolders, so the parent of repo has no git
        // directory. This needs a temporary folder that is not itself inside a repository.
        QCOMPARE(Canvas::gitDirectory(dir.path()), std::optional<QString>());
    }

    void keepOutOfGitInAWorkTreeAndASubmodule()
    {
        QTemporaryDir dir;
        const QString repo = dir.path() + "/repo";
        QDir().mkpath(repo);
        git(repo, {"init", "-q"});
        writeFile(repo + "/a.txt", "a");
        git(repo, {"add", "a.txt"});
        // The commit gives the linked work tree and the submodule below something to check out.
        git(repo, {"commit", "-q", "-m", "a"});

        // A linked work tree: exclusions go to the main repository's info/exclude.
        const QString tree = dir.path() + "/tree";
        git(repo, {"worktree", "add", "-q", tree});
        // In a linked work tree .git is a file naming the real git directory, which is the case
        // under test here.
        QVERIFY(QFileInfo(tree + "/.git").isFile());
        // Git may print this path relative to the work tree. absoluteFilePath resolves it there
        // and leaves an absolute one unchanged.
        const QString common = QDir(tree).absoluteFilePath(git(tree, {"rev-parse", "--git-common-dir"}));
        QCOMPARE(canonical(*Canvas::gitDirectory(tree)), canonical(common));
        Canvas::keepOutOfGit(tree);
        writeFile(tree + "/.quorvel/canvas/R1.html", "x");
        int code = -1;
        git(tree, {"check-ignore", "-q", ".quorvel/canvas/R1.html"}, &code);
        QCOMPARE(code, 0);
        // The main repository must ignore the folder as well, because it shares info/exclude with
        // its linked work trees.
        git(repo, {"check-ignore", "-q", ".quorvel/x"}, &code);
        QCOMPARE(code, 0);

        // A submodule: its git directory lies in the super project's modules.
        const QString super = dir.path() + "/super";
        QDir().mkpath(super);
        git(super, {"init", "-q"});
        git(super, {"submodule", "add", "-q", repo, "sub"});
        const QString sub = super + "/sub";
        QVERIFY(QFileInfo(sub + "/.git").isFile());
        const QString subCommon = QDir(sub).absoluteFilePath(git(sub, {"rev-parse", "--git-common-dir"}));
        // The trailing slash is deliberate: it must not change the result.
        QCOMPARE(canonical(*Canvas::gitDirectory(sub + "/")), canonical(subCommon));
        git(sub, {"check-ignore", "-q", ".quorvel/x"}, &code);
        // Cloning does not copy info/exclude, so the entry made in repo above is absent here. This
        // shows that the 0 below comes from the call in between.
        QCOMPARE(code, 1);
        Canvas::keepOutOfGit(sub);
        git(sub, {"check-ignore", "-q", ".quorvel/x"}, &code);
        QCOMPARE(code, 0);
        // The super project is not touched by the submodule's exclusion.
        git(super, {"check-ignore", "-q", ".quorvel/x"}, &code);
        QCOMPARE(code, 1);

        // Twice adds the block once.
        const QByteArray once = readFile(subCommon + "/info/exclude");
        Canvas::keepOutOfGit(sub);
        // Compares the whole file byte for byte, so a second call may not add even an empty line.
        QCOMPARE(readFile(subCommon + "/info/exclude"), once);
        QCOMPARE(once.count(".quorvel/\n"), 1);
    }

    void keepOutOfGitOutsideARepositoryWritesNothing()
    {
        QTemporaryDir dir;
        Canvas::keepOutOfGit(dir.path());
        // Hidden entries are included because a .git or .quorvel folder would not be listed
        // without them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A project's ".git" or its info folder or exclude file leading out of the project gets
    // no write there; the plain repository beside them is still kept out of git.
    void keepOutOfGitStaysInTheProject_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("git file naming a folder outside") << "gitfile";
        QTest::newRow("git file naming a repository outside") << "gitfile-repo";
        QTest::newRow("commondir leading outside") << "commondir";
        QTest::newRow("git folder that is a link out") << "gitlink";
        QTest::newRow("info folder that is a link out") << "infolink";
        QTest::newRow("exclude file that is a link out") << "excludelink";
    }
    void keepOutOfGitStaysInTheProject()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString outside = dir.path() + "/outside";
        const QString project = dir.path() + "/project";
        QDir().mkpath(outside + "/info");
        QDir().mkpath(project);
        // Known contents outside the project, so that any write through one of the routes below
        // shows up as a difference.
        writeFile(outside + "/info/exclude", "mine\n");
        writeFile(outside + "/target.txt", "mine\n");
        if (how == "gitfile") {
            // A relative gitdir is resolved against the folder holding the .git file, so this
            // leads from project to its sibling outside.
            writeFile(project + "/.git", "gitdir: ../outside\n");
        } else if (how == "gitfile-repo") {
            // Here the target is a genuine repository, so being a valid git directory must not be
            // enough to allow the write.
            git(outside, {"init", "-q", "--bare", "repo.git"});
            writeFile(project + "/.git", ("gitdir: " + outside + "/repo.git\n").toUtf8());
        } else if (how == "commondir") {
            // The git directory itself lies inside the project; only its commondir leads away.
            // Resolved from project/store, ../../outside is the outside folder.
            QDir().mkpath(project + "/store");
            writeFile(project + "/.git", "gitdir: store\n");
            writeFile(project + "/store/commondir", "../../outside\n");
        } else if (how == "gitlink") {
            QVERIFY(QFile::link(outside, project + "/.git"));
        } else if (how == "infolink") {
            git(project, {"init", "-q"});
            // Git may have created this folder from its template, and the link can only be made
            // once the name is free.
            QDir(project + "/.git/info").removeRecursively();
            QVERIFY(QFile::link(outside + "/info", project + "/.git/info"));
        } else if (how == "excludelink") {
            git(project, {"init", "-q"});
            QFile::remove(project + "/.git/info/exclude");
            QVERIFY(QFile::link(outside + "/target.txt", project + "/.git/info/exclude"));
        }
        // Taken after the setup, since one case adds repo.git to the outside folder and that must
        // not count as a change.
        const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        Canvas::keepOutOfGit(project);
        QCOMPARE(readFile(outside + "/info/exclude"), QByteArray("mine\n"));
        QCOMPARE(readFile(outside + "/target.txt"), QByteArray("mine\n"));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        // Whether git init creates info/exclude depends on its templates, so a missing file is
        // accepted. If it exists, it must not mention the folder.
        if (how == "gitfile-repo")
            QVERIFY(!QFile::exists(outside + "/repo.git/info/exclude") || !readFile(outside + "/repo.git/info/exclude").contains(".quorvel"));

        // The same project as a plain repository of its own is kept out of git.
        QFile::remove(project + "/.git");
        // The remove above has already deleted a .git that was a file or a link, so this recursion
        // only meets a real folder. In the other order it would go through the link and empty the
        // outside folder.
        QDir(project + "/.git").removeRecursively();
        QDir(project + "/store").removeRecursively();
        git(project, {"init", "-q"});
        // Shows that the earlier calls were held back by where .git led and not by something about
        // the project folder.
        Canvas::keepOutOfGit(project);
        QVERIFY(readFile(project + "/.git/info/exclude").contains(".quorvel/\n"));
    }

    void gitFileWithoutGitdirGivesNothing()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + "/p/.git", "nothing here\n");
        QCOMPARE(Canvas::gitDirectory(dir.path() + "/p"), std::optional<QString>());
        // The spaces around the path are to be trimmed. It is relative to q, so it names store/wt
        // beside it.
        writeFile(dir.path() + "/q/.git", "gitdir:  ../store/wt \n");
        QDir().mkpath(dir.path() + "/store/wt");
        QCOMPARE(Canvas::gitDirectory(dir.path() + "/q"), std::optional<QString>(dir.path() + "/store/wt"));
        // Once a commondir file exists, the directory it names replaces the one from gitdir. Two
        // levels up from store/wt is the temporary folder itself.
        writeFile(dir.path() + "/store/wt/commondir", "../..\n");
        QCOMPARE(Canvas::gitDirectory(dir.path() + "/q"), std::optional<QString>(dir.path()));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include below it brings in
// the meta-object code that Q_OBJECT requires for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCanvasFiles)
#include "test_canvas_files.moc"
