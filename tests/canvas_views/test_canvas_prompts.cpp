/*
 * Checks the texts built from a list of canvas boards: the newest revision picked out of file
 * names, the phrase that names those boards, and the prompts and the block that carry the phrase
 * or a revision number. The helpers turn plain file names into boards and back, so the rows of a
 * table can be written as string lists. Nothing is read from disk, and the results depend only on
 * the arguments and, where a folder is shortened, on the home path. The expected prompts are
 * spelled out in full, so a change of wording must be made here as well.
 */
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"

#include <QDir>
#include <QTest>

using namespace quorvel;

namespace {

// Only the file name is set; the other fields keep their defaults, so these tests cover what can
// be told from names alone.
std::vector<CanvasBoard> boards(const QStringList &files)
{
    std::vector<CanvasBoard> out;
    for (const QString &f : files) {
        CanvasBoard b;
        b.file = f;
        out.push_back(b);
    }
    return out;
}

QStringList files(const std::vector<CanvasBoard> &list)
{
    QStringList out;
    for (const CanvasBoard &b : list)
        out << b.file;
    return out;
}

// The middle dot is not ASCII, so it is decoded from UTF-8 explicitly and joined into the names
// below.
const QString dot = QString::fromUtf8("\u00B7");

} // namespace

class TestCanvasPrompts : public QObject {
    Q_OBJECT

private slots:
    // Each row gives file names, the boards expected from newestBoards in their order, the phrase
    // for those boards, and the number the next revision gets.
    void revisions_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("newest");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<int>("next");
        // Numbers are compared as numbers: 10 beats 2, though as text "R2" sorts after "R10". The
        // two R10 boards come back in name order, not as given, notes.html is left out, and the
        // next revision is 10 + 1 = 11.
        QTest::newRow("R10 beats R2") << QStringList {"R2A " + dot + " Cards.html", "R10B " + dot + " List.html", "R10A " + dot + " Grid.html", "notes.html"}
                                      << QStringList {"R10A " + dot + " Grid.html", "R10B " + dot + " List.html"}
                                      << "revision R10 (R10A " + dot + " Grid.html, R10B " + dot + " List.html)" << 11;
        // With no revision in any name, the boards all count as newest and are sorted by name;
        // numbering then starts at 1.
        QTest::newRow("no revisions") << QStringList {"b.html", "a.html"} << QStringList {"a.html", "b.html"} << "the boards (a.html, b.html)" << 1;
        // An empty list is allowed and still gives a phrase, with nothing between the brackets.
        QTest::newRow("none") << QStringList {} << QStringList {} << "the boards ()" << 1;
        // Four letters after the number, or five digits, do not make a revision. If they did, the
        // next number would be 12346 and not 1.
        QTest::newRow("not revisions") << QStringList {"R3ABCD " + dot + " x.html", "R12345.html", "Readme.html"}
                                       << QStringList {"R12345.html", "R3ABCD " + dot + " x.html", "Readme.html"}
                                       << "the boards (R12345.html, R3ABCD " + dot + " x.html, Readme.html)" << 1;
        // A small r is accepted. The phrase writes the revision with a capital, while the file
        // name keeps its own case.
        QTest::newRow("lower r") << QStringList {"r3 " + dot + " x.html"} << QStringList {"r3 " + dot + " x.html"}
                                 << "revision R3 (r3 " + dot + " x.html)" << 4;
    }
    // The phrase is built from the boards already picked, but nextRevision gets the full list and
    // has to find the highest number itself.
    void revisions()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, newest);
        QFETCH(QString, phrase);
        QFETCH(int, next);
        const auto top = newestBoards(boards(given));
        QCOMPARE(files(top), newest);
        QCOMPARE(boardsPhrase(top), phrase);
        QCOMPARE(nextRevision(boards(given)), next);
    }

    // boardsPhrase neither sorts nor searches: x.html comes first and has no revision, so the R2
    // behind it is not mentioned. Callers pass it the output of newestBoards.
    void phraseOfGivenOrder()
    {
        // The phrase takes the revision of the first board it is given.
        QCOMPARE(boardsPhrase(boards({"x.html", "R2 y.html"})), QString("the boards (x.html, R2 y.html)"));
    }

    // A folder below the home path is written with a tilde, so the expected text holds on any
    // account.
    void buildPrompt()
    {
        const QString folder = QDir::homePath() + "/proj/.quorvel/canvas";
        const auto top = boards({"R2A " + dot + " Cards.html", "R2B " + dot + " Table.html"});
        QCOMPARE(canvasBuildPrompt(folder, top),
                 "Build the design on the canvas: implement revision R2 (R2A " + dot + " Cards.html, R2B " + dot
                     + " Table.html) in this project's code. The boards are self-contained HTML files in ~/proj/.quorvel/canvas; "
                       "treat them as the design to build, read each one first, and don't change the board files.");
        // A folder outside the home path stays as it is, and boards without a revision give the
        // other form of the phrase.
        QCOMPARE(canvasBuildPrompt("/srv/c", boards({"a.html"})),
                 QString("Build the design on the canvas: implement the boards (a.html) in this project's code. The boards are "
                         "self-contained HTML files in /srv/c; treat them as the design to build, read each one first, and don't change the board files."));
    }

    // Uses the same phrase and the same short folder as the build prompt, but asks only for
    // reading and forbids changes.
    void carryOnPrompt()
    {
        const QString folder = QDir::homePath() + "/proj/.quorvel/canvas";
        QCOMPARE(canvasCarryOnPrompt(folder, boards({"R1A.html"})),
                 QString("We're carrying on a design on the canvas in a new session. Read the boards in ~/proj/.quorvel/canvas, newest "
                         "revision R1 (R1A.html), then say in a line or two what they show and wait for what to change next. Don't "
                         "change any code or board yet."));
    }

    // The revision number 3 has to turn up in the opening tag, in the request and in the sample
    // file names alike. Unlike the prompts above, the block gives the home folder in full. In the
    // name, the ampersand and the quotes are escaped so that the attribute does not end early.
    void designBlock()
    {
        const QString folder = QDir::homePath() + "/p \"q\"/.quorvel/canvas";
        const QString expected = "<design-canvas folder=\"" + folder + "\" revision=\"R3\" name=\"Cards &amp; &quot;Lists&quot;\">\n"
            "Design on the canvas: write each design as one self-contained HTML file in that folder (its CSS in a <style>, no build "
            "step; an image goes beside it in the folder, linked by a relative path), and give its size with <meta name=\"board\" "
            "content=\"1280x800\">. Work in revisions: this request is revision R3. Name each file R3 plus a letter per idea, then "
            "what it is: \"R3A " + dot + " Cards.html\", \"R3B " + dot + " Table.html\". Never edit or delete the files of earlier revisions; "
            "to change a board, copy it into this revision and change the copy. Only when asked to start over, delete the old files "
            "and begin again at R1A. The canvas shows each revision as a row, the newest at the bottom, and redraws a board as soon "
            "as its file is saved. Design only here: never as a claude.ai artifact or page, unless asked for one there by name.\n"
            "</design-canvas>";
        QCOMPARE(designCanvasBlock(folder, 3, QString("Cards & \"Lists\"")), expected);
    }

    // A name that is not set and a name that is empty differ: the first leaves the attribute out,
    // the second writes it with nothing in it.
    void designBlockName_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("opening");
        QTest::newRow("none") << std::optional<QString>() << "<design-canvas folder=\"/c\" revision=\"R1\">";
        QTest::newRow("less than") << std::optional<QString>("a<b") << "<design-canvas folder=\"/c\" revision=\"R1\" name=\"a&lt;b\">";
        QTest::newRow("greater") << std::optional<QString>("a>b") << "<design-canvas folder=\"/c\" revision=\"R1\" name=\"a&gt;b\">";
        QTest::newRow("empty") << std::optional<QString>("") << "<design-canvas folder=\"/c\" revision=\"R1\" name=\"\">";
    }
    void designBlockName()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, opening);
        // The block must be exactly three lines: the opening tag, the whole instruction on one
        // line, and the closing tag.
        const QStringList lines = designCanvasBlock("/c", 1, name).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], opening);
        QCOMPARE(lines[2], QString("</design-canvas>"));
    }
};

QTEST_GUILESS_MAIN(TestCanvasPrompts)
#include "test_canvas_prompts.moc"
