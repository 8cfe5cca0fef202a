/*
 * Checks how a sent prompt is split back into typed text, attachment lists and tagged blocks, and
 * how the parts are then shown. Much of the parsing is about restraint: text that only resembles a
 * list or a block must stay in the prompt. The later tests take parsed or hand-made parts on to
 * quote sources and excerpts, chips, detail rows and the wrapping row layout. One test also opens
 * paths of different kinds through readRegularFile(), since paths found in a text may lead to a
 * pipe, a device or nothing at all.
 */
#include "Features/Composer/Model/FlowRowLayout.h"
#include "Features/Composer/Model/SentAttachments.h"
#include "Features/Composer/Model/SentPrompt.h"
#include "Features/System/Model/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;

class SentPromptTest : public QObject {
    Q_OBJECT

private slots:
    void lists_data();
    void lists();
    void typedTextThatLooksLikeATag_data();
    void typedTextThatLooksLikeATag();
    void quotes();
    void elements();
    void canvasAndMarks_data();
    void canvasAndMarks();
    void shareSummary_data();
    void shareSummary();
    void blocksOnly();
    void source_data();
    void source();
    void excerpt_data();
    void excerpt();
    void sentChips();
    void readingAPathFromTheText_data();
    void readingAPathFromTheText();
    void elementDetailRows_data();
    void elementDetailRows();
    void flowRow_data();
    void flowRow();
    void flowRowPlaces();
};

void SentPromptTest::lists_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("one image") << "Fix it (attached image: /a.png)" << "Fix it" << QStringList {"/a.png"} << QStringList {};
    QTest::newRow("images then files") << "Fix it (attached images: /a.png, /b.png) (attached files: /x.pdf, /y.pdf)"
                                       << "Fix it" << QStringList {"/a.png", "/b.png"} << QStringList {"/x.pdf", "/y.pdf"};
    // A path has to start with a slash. A bare name shows that the person may have typed the
    // parentheses, so they stay in the text.
    QTest::newRow("bare file name") << "Fix it (attached file: notes.txt)" << "Fix it (attached file: notes.txt)" << QStringList {} << QStringList {};
    // One empty piece spoils the whole list: the two good paths are not taken either, and the text
    // stays complete.
    QTest::newRow("empty piece") << "Fix it (attached files: /x.pdf, , /y.pdf)" << "Fix it (attached files: /x.pdf, , /y.pdf)" << QStringList {} << QStringList {};
    QTest::newRow("list alone") << "(attached image: /a.png)" << "" << QStringList {"/a.png"} << QStringList {};
    QTest::newRow("sentence alone") << "Look at the attached files: /x.pdf, /y.pdf" << "" << QStringList {} << QStringList {"/x.pdf", "/y.pdf"};
    // The sentence counts only when nothing but lists follows it. With a second line the whole
    // text is treated as typed.
    QTest::newRow("sentence and a second line") << "Look at the attached file: /x.pdf\nand more" << "Look at the attached file: /x.pdf\nand more"
                                                << QStringList {} << QStringList {};
    QTest::newRow("sentence then a list") << "Look at the attached image: /a.png (attached file: /x.pdf)" << "" << QStringList {"/a.png"} << QStringList {"/x.pdf"};
    // Lists are read at the very end of the sent string, before the blocks are removed. Here a
    // block stands behind the list, so the block goes and the list stays as text.
    QTest::newRow("list before a block") << "Fix (attached image: /a.png)\n<canvas-annotations count=\"1\">x</canvas-annotations>"
                                         << "Fix (attached image: /a.png)" << QStringList {} << QStringList {};
    // Paths from several lists of one kind are joined in reading order, /a.png before /b.png.
    QTest::newRow("two image lists joined") << "A (attached image: /a.png) (attached image: /b.png)" << "A" << QStringList {"/a.png", "/b.png"} << QStringList {};
    // A parenthesis inside a path makes the end of the list unclear, so nothing is taken and the
    // text is left whole.
    QTest::newRow("path with a parenthesis") << "A (attached image: /a (1).png)" << "A (attached image: /a (1).png)" << QStringList {} << QStringList {};
    QTest::newRow("pieces trimmed of tabs") << "A (attached files: /x.pdf, \t/y.pdf)" << "A" << QStringList {} << QStringList {"/x.pdf", "/y.pdf"};
    QTest::newRow("trailing white space") << "  A (attached image: /a.png)\n\n" << "A" << QStringList {"/a.png"} << QStringList {};
    // Blank lines before the list go with it, leaving just "A".
    QTest::newRow("list on its own line") << "A\n\n(attached image: /a.png)" << "A" << QStringList {"/a.png"} << QStringList {};
}

void SentPromptTest::lists()
{
    QFETCH(QString, sent);
    QFETCH(QString, text);
    QFETCH(QStringList, images);
    QFETCH(QStringList, files);
    const SentPrompt p = SentPrompt::parse(sent);
    QCOMPARE(p.text, text);
    QCOMPARE(p.imagePaths, images);
    QCOMPARE(p.filePaths, files);
}

// What the person typed comes back as typed when it only looks like the composer's parts.
void SentPromptTest::typedTextThatLooksLikeATag_data()
{
    QTest::addColumn<QString>("sent");
    QTest::newRow("unclosed element") << "Use a <picked-element> tag here";
    QTest::newRow("closing tag only") << "what is </design-canvas> for?";
    // A canvas block needs its folder attribute; with only a name it is kept as typed text.
    QTest::newRow("design canvas without folder") << "<design-canvas name=\"x\">hi</design-canvas>";
    QTest::newRow("marks without a count") << "<canvas-annotations>3</canvas-annotations>";
    QTest::newRow("share opening only") << "the <share-comments block is new";
    // Both tags are there but in the wrong order. A search for the closing tag must start behind
    // the opening one.
    QTest::newRow("share closing before opening") << "</share-comments> then <share-comments";
    // The tag name has to end where the known name ends, so the extra s makes this a different
    // tag.
    QTest::newRow("element-like word") << "<picked-elements>x</picked-element>";
    // Text follows the parentheses, so this is a remark and not a list added by the composer.
    QTest::newRow("attached in the middle") << "(attached image: /a.png) was wrong, sorry";
    // The sentence is matched with its capital letter only.
    QTest::newRow("look at, lower case") << "look at the attached image: /a.png";
    QTest::newRow("angle brackets") << "if a < b and b > c then <b>bold</b>";
    QTest::newRow("multi-line code") << "```\n<div>\n  (attached image: x)\n</div>\n```";
}

void SentPromptTest::typedTextThatLooksLikeATag()
{
    QFETCH(QString, sent);
    const SentPrompt p = SentPrompt::parse(sent);
    // Trimming the outer white space is the one change allowed to typed text.
    QCOMPARE(p.text, sent.trimmed());
    QVERIFY(!p.hasAttachments());
}

void SentPromptTest::quotes()
{
    // The first quote carries a url and a title, the second has a bare tag, which leaves both of
    // these empty. The question after the last closing tag becomes the text.
    const QString sent = QStringLiteral(
        "<picked-text url=\"https://www.example.com/a\" title=\"First\">\nOne\n</picked-text>\n"
        "<picked-text>\nTwo\nlines\n\n</picked-text>\nWhat now?");
    const SentPrompt p = SentPrompt::parse(sent);
    QCOMPARE(p.text, QStringLiteral("What now?"));
    QCOMPARE(p.quotes.size(), size_t(2));
    QCOMPARE(p.quotes[0], (SentQuote {QStringLiteral("One"), QStringLiteral("https://www.example.com/a"), QStringLiteral("First")}));
    // Only one line break on each side belongs to the tags; the rest is the passage.
    QCOMPARE(p.quotes[1], (SentQuote {QStringLiteral("Two\nlines\n"), QString(), QString()}));
    QCOMPARE(p.quotes[1].source(), QString());
}

void SentPromptTest::elements()
{
    const QString a = QStringLiteral("<picked-element page=\"/\" viewport=\"800px\">\nselector: a\n</picked-element>");
    const QString b = QStringLiteral("<picked-element name=\"div#plan\" page=\"/\">\nscreenshot: /up/e.png\nscreenshot: /up/second.png\n</picked-element>");
    const SentPrompt p = SentPrompt::parse(QStringLiteral("Look\n\n") + a + QStringLiteral("\n\n") + b);
    QCOMPARE(p.text, QStringLiteral("Look"));
    QCOMPARE(p.elements.size(), size_t(2));
    // Without a name attribute the element is called "element". The context is the block exactly
    // as sent, and no screenshot line means no value.
    QCOMPARE(p.elements[0], (SentElement {QStringLiteral("element"), a, std::nullopt}));
    // Only the last line before the closing tag is the block's own screenshot line.
    QCOMPARE(p.elements[1], (SentElement {QStringLiteral("div#plan"), b, QStringLiteral("/up/second.png")}));
}

void SentPromptTest::canvasAndMarks_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canvas");
    QTest::addColumn<QString>("canvasName");
    QTest::addColumn<qint64>("annotations");

    // Entities are decoded in a single pass: &amp;lt; becomes &lt; and stops there. A second pass,
    // or decoding &amp; first and &lt; after it, would turn it into <.
    QTest::newRow("decoded once") << "x\n<design-canvas folder=\"/c\" name=\"A &amp;lt; &quot;B&quot;\">y</design-canvas>" << "x" << "/c" << "A &lt; \"B\"" << qint64(-1);
    // The folder is a path and is taken letter for letter, so &amp; stays in it. The "-" stands
    // for a missing canvas name.
    QTest::newRow("folder not decoded") << "<design-canvas folder=\"/a&amp;b\">y</design-canvas>" << "" << "/a&amp;b" << "-" << qint64(-1);
    // A prompt has one canvas. The first block fills it, and the second remains visible in the
    // text.
    QTest::newRow("second canvas stays") << "<design-canvas folder=\"/one\">a</design-canvas>\n<design-canvas folder=\"/two\">b</design-canvas>"
                                         << "<design-canvas folder=\"/two\">b</design-canvas>" << "/one" << "-" << qint64(-1);
    QTest::newRow("marks") << "x <canvas-annotations count=\"12\" boards=\"2\">\n...\n</canvas-annotations>" << "x" << "" << "-" << qint64(12);
    // The number does not fit into 64 bits, so there is no annotation count. The block is still
    // removed, unlike one that has no count attribute at all.
    QTest::newRow("count too large") << "x <canvas-annotations count=\"99999999999999999999999\">...</canvas-annotations>" << "x" << "" << "-" << qint64(-1);
    QTest::newRow("second marks stay") << "<canvas-annotations count=\"1\">a</canvas-annotations> <canvas-annotations count=\"2\">b</canvas-annotations>"
                                       << "<canvas-annotations count=\"2\">b</canvas-annotations>" << "" << "-" << qint64(1);
}

void SentPromptTest::canvasAndMarks()
{
    QFETCH(QString, sent);
    QFETCH(QString, text);
    QFETCH(QString, canvas);
    QFETCH(QString, canvasName);
    QFETCH(qint64, annotations);
    const SentPrompt p = SentPrompt::parse(sent);
    QCOMPARE(p.text, text);
    QCOMPARE(p.canvas.value_or(QString()), canvas);
    QCOMPARE(p.canvasName.value_or(QStringLiteral("-")), canvasName);
    QCOMPARE(p.annotations.value_or(-1), annotations);
}

void SentPromptTest::shareSummary_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("names");

    // The count comes from the thread tags and not from the attribute. With no thread in the block
    // it is raised to 1, since there is something to show.
    QTest::newRow("no thread counts one") << "<share-comments count=\"0\">\nAna (reviewer, now): hi\n</share-comments>" << 1 << "Ana";
    // Ana writes twice but is named once, and the two threads give a count of 2.
    QTest::newRow("names once") << "<share-comments>\n<thread>\nAna (reviewer, 1 h ago): a\nAna (reviewer, now): b\n</thread>\n<thread>\nBen (reviewer, now): c\n</thread>\n</share-comments>"
                                << 2 << "Ana, Ben";
    // Two names are written out and the other two of the four are only counted. The count stays 1,
    // because all of them wrote in one thread.
    QTest::newRow("more than two") << "<share-comments>\n<thread>\nAna (reviewer, x): a\nBen (reviewer, x): b\nCy (reviewer, x): c\nDee (reviewer, x): d\n</thread>\n</share-comments>"
                                   << 1 << "Ana, Ben and 2 more";
    QTest::newRow("no names") << "<share-comments>\n<thread>\n</thread>\n</share-comments>" << 1 << "";
}

void SentPromptTest::shareSummary()
{
    QFETCH(QString, block);
    QFETCH(int, count);
    QFETCH(QString, names);
    // The sentence is put in front of the block as the composer does it, and the check below
    // expects it to be gone from the text.
    const SentPrompt p = SentPrompt::parse(QStringLiteral("Reviewers commented on this on the share link. Address their comments.\n\n") + block);
    QCOMPARE(p.text, QString());
    QVERIFY(p.shareComments);
    QCOMPARE(int(p.shareComments->count), count);
    QCOMPARE(p.shareComments->name, names);
}

void SentPromptTest::blocksOnly()
{
    // The parts are separated by blank lines and a space. These separators must not survive as
    // text once the blocks and the list are taken out.
    const SentPrompt p = SentPrompt::parse(QStringLiteral(
        "<design-canvas folder=\"/c\">d</design-canvas>\n\n<canvas-annotations count=\"1\">m</canvas-annotations>\n\n"
        "<picked-element name=\"x\">e</picked-element> (attached image: /a.png)"));
    QCOMPARE(p.text, QString());
    QCOMPARE(p.canvas, std::optional<QString>(QStringLiteral("/c")));
    QCOMPARE(p.annotations, std::optional<qint64>(1));
    QCOMPARE(p.elements.size(), size_t(1));
    QCOMPARE(p.imagePaths, QStringList {QStringLiteral("/a.png")});
}

void SentPromptTest::source_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::newRow("www dropped") << "https://www.example.com/a?b=1" << "example.com";
    QTest::newRow("plain host") << "https://docs.example.org/x" << "docs.example.org";
    // There is no host to show, so the string itself is returned. The same holds for a string that
    // is no valid URL.
    QTest::newRow("bare path") << "/docs/readme" << "/docs/readme";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not a url") << "ht tp://bad url" << "ht tp://bad url";
}

void SentPromptTest::source()
{
    QFETCH(QString, url);
    QFETCH(QString, source);
    QCOMPARE((SentQuote {QString(), url, QString()}).source(), source);
}

void SentPromptTest::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt");
    const QString sixty(60, QLatin1Char('a'));
    QTest::newRow("exactly 60") << sixty << sixty;
    // At 61 characters the text is cut to 59 and gets an ellipsis, so the result is 60 long again.
    QTest::newRow("61 cut") << sixty + "b" << QString(59, QLatin1Char('a')) + QChar(0x2026);
    // Lines with nothing but white space are skipped, the first line with text is trimmed, and
    // later lines are ignored.
    QTest::newRow("first line with text") << "\n  \n\t first line \nsecond" << "first line";
    // The first 59 characters are 58 letters and one space. The space is trimmed before the
    // ellipsis is added, so the result is 59 long and has no gap.
    QTest::newRow("cut then trimmed") << QString(58, QLatin1Char('a')) + "  tail that is long" << QString(58, QLatin1Char('a')) + QChar(0x2026);
    QTest::newRow("nothing") << "\n \n" << "";
    // An emoji counts as one character.
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(61) << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(59) + QChar(0x2026);
}

void SentPromptTest::excerpt()
{
    QFETCH(QString, text);
    QFETCH(QString, excerpt);
    QCOMPARE((SentQuote {text, QString(), QString()}).excerpt(), excerpt);
}

void SentPromptTest::sentChips()
{
    using SentAttachments::Chip;
    const SentPrompt filesOnly = SentPrompt::parse(QStringLiteral("x (attached file: /a.txt)"));
    // Files have labels of their own but bring up neither the chip row nor the image row.
    QVERIFY(!SentAttachments::showsChipRow(filesOnly));
    QVERIFY(!SentAttachments::showsImageRow(filesOnly));
    QCOMPARE(SentAttachments::fileLabel(QStringLiteral("/home/p/a.txt")), QStringLiteral("Attached file a.txt"));
    QCOMPARE(SentAttachments::imageLabel(QStringLiteral("/up/shot.png")), QStringLiteral("Attached image shot.png"));

    // The blocks stand in a different order from the chips expected below, which shows that the
    // chip order is fixed by kind and does not follow the text.
    const SentPrompt all = SentPrompt::parse(QStringLiteral(
        "<picked-text>q</picked-text> <picked-element name=\"b\">e</picked-element> <design-canvas folder=\"/c\">d</design-canvas> "
        "<canvas-annotations count=\"3\">m</canvas-annotations> <share-comments>\nAna (reviewer, x): hi\n</share-comments> (attached image: /a.png)"));
    const auto chips = SentAttachments::chips(all);
    // There are six attachments but five chips, because the image goes to the image row.
    QCOMPARE(chips.size(), size_t(5));
    QCOMPARE(chips[0].kind, Chip::Kind::canvas);
    // The canvas block has no name attribute, so the chip falls back to "Canvas".
    QCOMPARE(chips[0].name, QStringLiteral("Canvas"));
    QCOMPARE(chips[1].kind, Chip::Kind::annotations);
    QCOMPARE(chips[1].count, qint64(3));
    QCOMPARE(chips[2].kind, Chip::Kind::shareComments);
    QCOMPARE(chips[2].name, QStringLiteral("Ana"));
    QCOMPARE(chips[3].kind, Chip::Kind::element);
    QCOMPARE(chips[4].kind, Chip::Kind::quote);
    QVERIFY(SentAttachments::showsImageRow(all));
}

void SentPromptTest::readingAPathFromTheText_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("outcome");
    using O = RegularFileRead::Outcome;
    QTest::newRow("small regular file") << "file" << qint64(1000) << int(O::read);
    // The limit is inclusive: 4096 bytes are read, and 4097 bytes are refused as too large, with
    // no partial data.
    QTest::newRow("exactly the limit") << "file" << qint64(4096) << int(O::read);
    QTest::newRow("one byte over the limit") << "file" << qint64(4097) << int(O::tooLarge);
    // Links are followed, so what counts is the target: a regular file is read, while the link to
    // a FIFO further down is refused.
    QTest::newRow("link to a regular file") << "link" << qint64(10) << int(O::read);
    QTest::newRow("FIFO") << "fifo" << qint64(0) << int(O::notRegular);
    QTest::newRow("folder") << "dir" << qint64(0) << int(O::notRegular);
    // /dev/zero never reaches an end, so it has to be refused by its type and not by reading up to
    // the limit.
    QTest::newRow("character device") << "device" << qint64(0) << int(O::notRegular);
    QTest::newRow("link to a FIFO") << "fifolink" << qint64(0) << int(O::notRegular);
    QTest::newRow("nothing there") << "none" << qint64(0) << int(O::missing);
    QTest::newRow("relative path") << "relative" << qint64(0) << int(O::missing);
}

void SentPromptTest::readingAPathFromTheText()
{
    QFETCH(QString, what);
    QFETCH(qint64, bytes);
    QFETCH(int, outcome);
    // Each row gets its own directory, which is deleted with its links and pipes when the function
    // returns.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("item"));
    const QByteArray content(bytes, 'q');
    // The lambda returns nothing, because QVERIFY leaves its enclosing function with a bare return
    // on failure. That ends only the lambda, not the test function around it.
    const auto writeFile = [&](const QString &p) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    if (what == QLatin1String("file")) {
        writeFile(path);
    } else if (what == QLatin1String("link")) {
        writeFile(dir.filePath(QStringLiteral("target")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
    } else if (what == QLatin1String("fifo") || what == QLatin1String("fifolink")) {
        // A FIFO with no writer: an ordinary open of it would wait for ever.
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        // mkfifo() takes a byte path, so the name is encoded the way QFile encodes file names. The
        // mode gives the owner read and write access.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (what == QLatin1String("fifo"))
            path = fifo;
        else
            QVERIFY(QFile::link(fifo, path));
    } else if (what == QLatin1String("dir")) {
        path = dir.path();
    } else if (what == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (what == QLatin1String("relative")) {
        path = QStringLiteral("item");
    }
    // In the FIFO rows this call must come back without waiting for a writer; if it did wait, the
    // test would hang here instead of failing.
    const auto read = readRegularFile(path, 4096);
    QCOMPARE(int(read.outcome), outcome);
    // Data comes only with the outcome read; all the others have to leave it empty, so a caller
    // cannot take a cut-off file for a whole one.
    if (outcome == int(RegularFileRead::Outcome::read))
        QCOMPARE(read.data, content);
    else
        QVERIFY(read.data.isEmpty());
}

void SentPromptTest::elementDetailRows_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("rows"); // key=value
    // The lines with the tags yield no row, so a complete block can be passed in as it is.
    QTest::newRow("selector only") << "<picked-element name=\"b\">\nselector: main > button · 120×32\n</picked-element>"
                                   << QStringList {"selector=main > button · 120×32"};
    // Only the first colon splits, which keeps the one inside the quotes in the value. A line that
    // starts with a colon gives a row with an empty key, and a line without one gives no row.
    QTest::newRow("first colon splits") << "text: \"Save: now\"\n:empty key\nno colon here"
                                        << QStringList {"text=\"Save: now\"", "=empty key"};
    // The screenshot line and the line with just a tab are left out. In the source line the second
    // colon, before 12, stays in the value.
    QTest::newRow("screenshot line never a row") << "component: Header\nscreenshot: /up/a.png\n\t\nsource: src/App.tsx:12"
                                                 << QStringList {"component=Header", "source=src/App.tsx:12"};
}

void SentPromptTest::elementDetailRows()
{
    QFETCH(QString, block);
    QFETCH(QStringList, rows);
    QStringList got;
    // Key and value are joined so that one QCOMPARE checks the number, order and content of the
    // rows.
    for (const auto &row : SentAttachments::elementDetailRows(block))
        got << row.key + QLatin1Char('=') + row.value;
    QCOMPARE(got, rows);
}

void SentPromptTest::flowRow_data()
{
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<double>("width"); // negative: none proposed
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("rows");
    // The gap is 8 in both directions. Two items need 280 + 8 + 280 = 568, and a third would need
    // 856, more than 600. Two rows are 160 + 8 + 160 = 328 high.
    QTest::newRow("four thumbnails in 600") << QList<QSizeF> {{280, 160}, {280, 160}, {280, 160}, {280, 160}} << 600.0 << QSizeF(568, 328) << 2;
    // 100 + 8 + 100 is exactly 208, and a row may fill the width completely. Its height is that of
    // the tallest item, 30.
    QTest::newRow("exact fit stays") << QList<QSizeF> {{100, 20}, {100, 30}} << 208.0 << QSizeF(208, 30) << 1;
    // The item of 400 is wider than the 300 offered, so it gets a row to itself and is not shrunk.
    // The size reported is then wider than the width asked for.
    QTest::newRow("too wide alone") << QList<QSizeF> {{50, 20}, {400, 24}, {50, 20}} << 300.0 << QSizeF(400, 20 + 8 + 24 + 8 + 20) << 3;
    // All three share one row: 3 × 300 plus two gaps of 8 make 916, with the tallest item giving
    // 12.
    QTest::newRow("no width never wraps") << QList<QSizeF> {{300, 10}, {300, 12}, {300, 10}} << -1.0 << QSizeF(916, 12) << 1;
    // For no items pack() still returns one row, an empty one, while the size is zero. A caller
    // must not expect an item in the first row.
    QTest::newRow("nothing") << QList<QSizeF> {} << 100.0 << QSizeF(0, 0) << 1;
}

void SentPromptTest::flowRow()
{
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(double, width);
    QFETCH(QSizeF, size);
    QFETCH(int, rows);
    const std::vector<QSizeF> v(sizes.begin(), sizes.end());
    // The column is a plain double, so a negative number stands for no proposed width and becomes
    // an empty optional here.
    const std::optional<double> w = width < 0 ? std::nullopt : std::optional<double>(width);
    QCOMPARE(FlowRowLayout::size(v, w), size);
    QCOMPARE(int(FlowRowLayout::pack(v, w).size()), rows);
}

void SentPromptTest::flowRowPlaces()
{
    const std::vector<QSizeF> v {{100, 20}, {100, 30}, {50, 10}};
    // The first two items take 208 of the 220, and the third would need 266, so it moves down.
    const auto at = FlowRowLayout::positions(v, 220);
    QCOMPARE(at[0], QPointF(0, 0));
    QCOMPARE(at[1], QPointF(108, 0));
    // The second row starts below the tallest item of the first one, at 30 + 8 = 38. Items within
    // a row are aligned at the top, as the two y values of 0 show.
    QCOMPARE(at[2], QPointF(0, 38));
}

// This main runs the tests without a GUI application object. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(SentPromptTest)
#include "test_sent_prompt.moc"
