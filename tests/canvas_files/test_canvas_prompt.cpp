// Golden texts of the canvas annotations block, the marked boards, the element line search
// and the ink colours.

#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::CanvasAnnotate;

// Qt's meta type system has to know the optional before a data column can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Fills only what the tests give to marks of different kinds. Number, point, text and element keep
// their defaults until a test sets them, so a mark without an element stands for one placed on the
// bare board.
Mark mark(const char *id, Mark::Kind kind, const QString &file, const QString &board, Ink ink = Ink::red)
{
    Mark m;
    m.id = QString::fromLatin1(id);
    m.kind = kind;
    m.file = file;
    m.board = board;
    m.color = ink;
    return m;
}

// Read as UTF-8 so the middle dot arrives as one character. It goes into board file names, which
// the block must repeat unchanged.
const QString dot = QString::fromUtf8(" \u00B7 ");

} // namespace

class TestCanvasPrompt : public QObject {
    Q_OBJECT

private slots:
    // An empty list still gives a whole block with its folder and closing line. There is no
    // sentence about pictures, as no board has one.
    void noMarks()
    {
        QCOMPARE(canvasAnnotationsPrompt({}, "/p/.quorvel/canvas", {}, {}),
                 QString("<canvas-annotations count=\"0\">\n"
                         "My feedback on the canvas boards in /p/.quorvel/canvas.\n"
                         "Act on these in the boards.\n"
                         "</canvas-annotations>"));
    }

    void inkNotesAndCommentsWithPictures()
    {
        std::vector<Mark> marks;
        // Three of the four red strokes on Hero; the fourth is added at the very end of the list.
        for (const char *id : {"i1", "i2", "i3"})
            marks.push_back(mark(id, Mark::Kind::ink, "R1 hero.html", "Hero"));
        // Same board but another colour, so it gets an entry of its own instead of joining the red
        // ones.
        marks.push_back(mark("i4", Mark::Kind::ink, "R1 hero.html", "Hero", Ink::blue));
        Mark note = mark("n1", Mark::Kind::note, "R1 hero.html", "Hero", Ink::yellow);
        note.x = 10;
        note.y = 20;
        // Double quotes delimit the text in the block, so those inside become single quotes, and
        // the line break becomes a space. An entry therefore stays on one line: "Say 'hi' there".
        note.text = "Say \"hi\"\nthere";
        marks.push_back(note);
        // Has no element, so the block places it by its point, (120, 340). The number after
        // "comment" is the mark's own 4, which here happens to match its place in the list of
        // entries.
        Mark loose = mark("c1", Mark::Kind::comment, "R2" + dot + "Pricing.html", "Pricing");
        loose.number = 4;
        loose.x = 120;
        loose.y = 340;
        loose.text = "Too wide";
        marks.push_back(loose);
        Mark pinned = mark("c2", Mark::Kind::comment, "R2" + dot + "Pricing.html", "Pricing");
        pinned.number = 5;
        pinned.text = "Bigger";
        // With an element the block names the selector and the element's text in place of a point.
        // Quotes in that text are turned into single ones as well.
        pinned.element = Element {"button", "button.cta", 100, 40, "Start \"now\"", {}, "cta"};
        marks.push_back(pinned);
        // Comes after marks of other kinds and another board, yet is counted in entry 1. Strokes
        // are gathered by board and colour, not by being neighbours.
        marks.push_back(mark("i5", Mark::Kind::ink, "R1 hero.html", "Hero", Ink::red));

        // Pictures are looked up by board file and source lines by mark id. Pricing has no
        // picture, so it is missing from the picture list.
        const QString text = canvasAnnotationsPrompt(marks, "/p/.quorvel/canvas/g/canvas-1", {{"R1 hero.html", "picture 1"}},
                                                     {{"c2", 57}});
        // The count is of marks and the numbering is of entries: 4 red strokes, 1 blue stroke, 1
        // note and 2 comments are 8 marks in 5 entries.
        QCOMPARE(text, QString("<canvas-annotations count=\"8\">\n"
                               "My feedback on the canvas boards in /p/.quorvel/canvas/g/canvas-1.\n"
                               "Each picture shows a board with my marks drawn on it:\n"
                               "- Hero: picture 1\n"
                               "1. ink on Hero: 4 pen strokes in red. Read them from its picture.\n"
                               "2. ink on Hero: 1 pen stroke in blue. Read them from its picture.\n"
                               "3. note on Hero at (10, 20): \"Say 'hi' there\"\n"
                               "4. comment 4 on Pricing, (120, 340): \"Too wide\"\n"
                               "5. comment 5 on Pricing, button.cta \"Start 'now'\" (R2" + dot + "Pricing.html, line 57): \"Bigger\"\n"
                               "Act on these in the boards.\n"
                               "</canvas-annotations>"));
    }

    void withoutPicturesNoPictureLines()
    {
        // The only picture passed below belongs to other.html, which has no marks. Both the
        // picture list and the sentence "Read them from its picture" must then be left out.
        std::vector<Mark> marks {mark("i1", Mark::Kind::ink, "a.html", "A", Ink::green)};
        Mark pinned = mark("c1", Mark::Kind::comment, "b.html", "B");
        pinned.number = 1;
        pinned.text = "x";
        // A null text and no known line leave just the selector and the file: no empty quotes and
        // no "line" part.
        pinned.element = Element {"div", "div.x", 1, 1, QString(), {}, QString()};
        marks.push_back(pinned);
        QCOMPARE(canvasAnnotationsPrompt(marks, "/f", {{"other.html", "p"}}, {}),
                 QString("<canvas-annotations count=\"2\">\n"
                         "My feedback on the canvas boards in /f.\n"
                         "1. ink on A: 1 pen stroke in green.\n"
                         "2. comment 1 on B, div.x (b.html): \"x\"\n"
                         "Act on these in the boards.\n"
                         "</canvas-annotations>"));
    }

    void markedBoardsInFirstOrder()
    {
        // The first and third marks share a file but differ in board name. The file decides what
        // is one board, and the name seen first, "A", is kept.
        const std::vector<Mark> marks {mark("1", Mark::Kind::ink, "a.html", "A"), mark("2", Mark::Kind::ink, "b.html", "B"),
                                       mark("3", Mark::Kind::note, "a.html", "A later")};
        const auto boards = markedBoards(marks);
        QCOMPARE(boards.size(), size_t(2));
        QCOMPARE(boards[0], std::pair(QString("a.html"), QString("A")));
        QCOMPARE(boards[1], std::pair(QString("b.html"), QString("B")));
        const QString text = canvasAnnotationsPrompt(marks, "/f", {}, {});
        // The note is third in the list but is written before the ink on B, because the marks of a
        // board are kept together in the order the boards first appear.
        QVERIFY(text.indexOf("note on A") < text.indexOf("ink on B"));
    }

    void elementLines_data()
    {
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("line");
        QTest::newRow("id before class") << QStringList {"class=\"hero\"", "id=\"hero\""} << "hero" << "" << std::optional<int>(12);
        QTest::newRow("class with tag") << QStringList() << "hero" << "" << std::optional<int>(4);
        QTest::newRow("text") << QStringList() << "" << "Start now" << std::optional<int>(5);
        QTest::newRow("short text") << QStringList() << "" << "St" << std::optional<int>();
        // The attribute is found on a main tag though the element is a section, so for attributes
        // the tag does not have to agree. The test id row shows the same with a button.
        QTest::newRow("other attribute") << QStringList {"role=\"main\""} << "" << "" << std::optional<int>(6);
        QTest::newRow("nothing") << QStringList() << "" << "" << std::optional<int>();
        QTest::newRow("test id") << QStringList {"data-testid=\"buy\""} << "" << "" << std::optional<int>(7);
    }
    void elementLines()
    {
        QFETCH(QStringList, attributes);
        QFETCH(QString, classes);
        QFETCH(QString, text);
        QFETCH(std::optional<int>, line);
        // Filler that matches none of the rows; the lines that matter are put over it by index.
        QStringList source(14, QString("<p>filler</p>"));
        source[2] = "<div class=\"hero\">";
        source[3] = "<section class=\"hero\">";
        source[4] = "<a>Start now</a>";
        source[5] = "<main role=\"main\">";
        source[6] = "<button data-testid=\"buy\">";
        source[11] = "<section id=\"hero\" class=\"hero\">";
        const Element element {"section", "section.hero", 1, 1, text, std::vector<QString>(attributes.begin(), attributes.end()), classes};
        // The qualified name is needed because the fetched variable called line hides the
        // function.
        QCOMPARE(CanvasAnnotate::line(element, source.join('\n')), line);
    }

    // QColor made from three channels is opaque, and its comparison includes alpha, so a
    // translucent ink would fail too.
    void inkColours()
    {
        QCOMPARE(color(Ink::red), QColor(0xF2, 0x48, 0x22));
        QCOMPARE(color(Ink::yellow), QColor(0xFF, 0xAF, 0x00));
        QCOMPARE(color(Ink::blue), QColor(0x0D, 0x99, 0xFF));
        QCOMPARE(color(Ink::green), QColor(0x14, 0xAE, 0x5C));
    }
};

// Runs on a QCoreApplication, so no display is needed; QColor works without one.
QTEST_GUILESS_MAIN(TestCanvasPrompt)
#include "test_canvas_prompt.moc"
