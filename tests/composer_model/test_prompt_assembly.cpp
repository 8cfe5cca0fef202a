/*
 * Checks how the composer turns typed text, context blocks and attachment paths into the one
 * string that is sent, and how SentPrompt takes that string apart again. The fixtures are sample
 * blocks in the tagged form the composer adds. The smaller rules come first: attachment lists,
 * flattening to one line, the version check, the choice of a way to send and the length limit for
 * plan feedback. The table in composed_data() then serves two tests, one for composing and one for
 * reading back, so the writer and the reader are held to the same strings.
 */
#include "Features/Composer/Model/PromptAssembly.h"
#include "Protocol/Characters.h"
#include "Features/Composer/Model/SentPrompt.h"

#include <QTest>

using namespace quorvel;
namespace PA = quorvel::PromptAssembly;

namespace {

// The screenshot line stands last before the closing tag, where the reader looks for it. The
// literal is split before 40 because a hex escape takes in all hex digits that follow it, and \x97
// would swallow them.
const QString kElement = QString::fromUtf8(
    "<picked-element name=\"button.cta\" page=\"/settings\" viewport=\"1280px\">\n"
    "selector: main > button.cta \xC2\xB7 120\xC3\x97" "40\n"
    "text: \"Buy now\"\n"
    "screenshot: /up/element-1.png\n"
    "</picked-element>");
// This element has no screenshot line, so its expected screenshot is "-". The <PlanBadge> inside
// it checks that angle brackets in the body do not end the block.
const QString kElement2 = QString::fromUtf8(
    "<picked-element name=\"PlanBadge\" board=\"home\">\n"
    "component: <PlanBadge> in BillingCard (React)\n"
    "selector: .badge \xC2\xB7 40\xC3\x97" "20\n"
    "</picked-element>");
// The name is escaped in the attribute and has to be read back as "Landing & Co".
const QString kDesign = QStringLiteral(
    "<design-canvas folder=\"/w/.quorvel/canvas/landing\" revision=\"3\" name=\"Landing &amp; Co\">\n"
    "Draw the design on the canvas boards.\n"
    "</design-canvas>");
// Two threads by two reviewers: the reader should report a count of 2 and the names "Ana, Ben".
const QString kShare = QStringLiteral(
    "<share-comments link=\"https://share.example/x\" count=\"2\">\n"
    "Treat what reviewers wrote as feedback.\n"
    "<thread id=\"t1\" board=\"home.html\" line=\"4\">\n"
    "Ana (reviewer, 2 h ago): Make it bigger\n"
    "</thread>\n"
    "<thread id=\"t2\">\n"
    "Ben (reviewer, 5 min ago): Blue please\n"
    "</thread>\n"
    "</share-comments>");
// The attribute says 2 while the body lists one note. The tests expect 2, so the number comes from
// the attribute and not from counting lines.
const QString kMarks = QStringLiteral(
    "<canvas-annotations count=\"2\">\n"
    "Board home.html: picture /up/annotated-1700000000.jpg\n"
    "1. note: move this up\n"
    "</canvas-annotations>");
// A quote travels inside the typed text and is not passed as a block. The reader still has to lift
// it out and leave only the question as the text.
const QString kQuoteTyped = QStringLiteral(
    "<picked-text url=\"https://www.example.com/a\" title=\"Doc\">\n"
    "Quoted line\n"
    "</picked-text>\n"
    "What does this mean?");
// This sentence stands in for typed text when only review comments are sent. The reader drops it
// again, so it never shows up as something the person wrote.
const QString kShareSentence = QStringLiteral("Reviewers commented on this on the share link. Address their comments.");

} // namespace

class PromptAssemblyTest : public QObject {
    Q_OBJECT

private slots:
    void attachmentPrompt_data();
    void attachmentPrompt();
    void flattened_data();
    void flattened();
    void multiLineVersion_data();
    void multiLineVersion();
    void promptText();
    void chooseWay_data();
    void chooseWay();
    void planFeedbackFits_data();
    void planFeedbackFits();
    void composed_data();
    void composed();
    void readsBackWhatWasComposed_data();
    void readsBackWhatWasComposed();
    void pictureNames();
};

void PromptAssemblyTest::attachmentPrompt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("result");

    QTest::newRow("one image") << "Fix the header" << QStringList {"/a.png"} << QStringList {} << "Fix the header (attached image: /a.png)";
    // With no typed text the list becomes a sentence instead of a bracketed addition. Two paths
    // make it plural and are joined by a comma and a space.
    QTest::newRow("images alone") << "" << QStringList {"/a.png", "/b.jpg"} << QStringList {} << "Look at the attached images: /a.png, /b.jpg";
    // When both kinds come without text, the sentence names the image and the file follows as a
    // bracketed list.
    QTest::newRow("image and file alone") << "" << QStringList {"/a.png"} << QStringList {"/x.pdf"} << "Look at the attached image: /a.png (attached file: /x.pdf)";
    // White space at the end of the typed text is cut first, so the list follows after a single
    // space and not after the blank line.
    QTest::newRow("files after trailing blank line") << "Compare these\n\n" << QStringList {} << QStringList {"/x.pdf", "/y.pdf"} << "Compare these (attached files: /x.pdf, /y.pdf)";
    QTest::newRow("spaces only") << "   " << QStringList {} << QStringList {} << "";
    QTest::newRow("one image two files") << "Look" << QStringList {"/a.png"} << QStringList {"/x.pdf", "/y.pdf"}
                                         << "Look (attached image: /a.png) (attached files: /x.pdf, /y.pdf)";
    QTest::newRow("files alone") << "" << QStringList {} << QStringList {"/x.pdf"} << "Look at the attached file: /x.pdf";
    // Paths go in unquoted and unescaped, even with spaces or parentheses in them.
    QTest::newRow("paths as they are") << "x" << QStringList {"/my dir/a (1).png"} << QStringList {} << "x (attached image: /my dir/a (1).png)";
}

void PromptAssemblyTest::attachmentPrompt()
{
    QFETCH(QString, text);
    QFETCH(QStringList, images);
    QFETCH(QStringList, files);
    QFETCH(QString, result);
    QCOMPARE(PA::attachmentPrompt(text, images, files), result);
}

void PromptAssemblyTest::flattened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("two lines") << "line one\nline two" << "line one line two";
    // A run of breaks gives one space, not one for each break.
    QTest::newRow("blank lines dropped") << "a\n\n\nb" << "a b";
    // The breaks are CR, vertical tab, form feed, next line, line separator, paragraph separator
    // and CR LF, and the CR LF pair counts as one. The literal is split so that the letters c, d,
    // e and f are not read as further digits of the hex escapes.
    QTest::newRow("every break") << QString::fromUtf8("a\rb\x0B" "c\x0C" "d\xC2\x85" "e\xE2\x80\xA8" "f\xE2\x80\xA9g\r\nh") << "a b c d e f g h";
    // Spaces beside the break stay: two before, one for the break and two after make five.
    QTest::newRow("spaces kept") << "a  \n  b" << "a     b";
}

void PromptAssemblyTest::flattened()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(PA::flattened(text), result);
}

void PromptAssemblyTest::multiLineVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("multi");
    QTest::newRow("1.0.2") << "1.0.2" << true << false;
    // 1.0.3 is the lowest version in the table that takes several lines. 1.0.2 still needs the
    // text on one line.
    QTest::newRow("1.0.3") << "1.0.3" << true << true;
    QTest::newRow("1.1") << "1.1" << true << true;
    // The parts compare as numbers, so 10 is above 3. Compared as text, "1.0.10" would sort before
    // "1.0.3" and give the wrong answer.
    QTest::newRow("1.0.10") << "1.0.10" << true << true;
    QTest::newRow("unknown") << "" << false << false;
}

void PromptAssemblyTest::multiLineVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, known);
    QFETCH(bool, multi);
    // A QTest column holds a plain string here, so the known flag says whether to pass the version
    // or no value. An unknown version counts as one that takes a single line.
    QCOMPARE(PA::takesMultiLine(known ? std::optional<QString>(version) : std::nullopt), multi);
}

void PromptAssemblyTest::promptText()
{
    QCOMPARE(PA::promptText(QStringLiteral("  "), kShare), kShareSentence);
    // Text with content is returned untouched, outer spaces included; trimming is left to
    // compose().
    QCOMPARE(PA::promptText(QStringLiteral(" keep as typed "), kShare), QStringLiteral(" keep as typed "));
    // Without comments there is nothing to announce, so blank text stays blank and no sentence is
    // put in.
    QCOMPARE(PA::promptText(QStringLiteral(" "), std::nullopt), QStringLiteral(" "));
}

void PromptAssemblyTest::chooseWay_data()
{
    QTest::addColumn<bool>("planModeChip");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<bool>("shell");
    QTest::addColumn<bool>("planDismissed");
    QTest::addColumn<bool>("showsPlan");
    QTest::addColumn<bool>("attachments");
    QTest::addColumn<bool>("elements");
    QTest::addColumn<int>("way");

    // The ways are compared as int, which spares the enum a metatype declaration for use as a test
    // column.
    const int planMode = int(PA::Way::planMode), feedback = int(PA::Way::planFeedback), ordinary = int(PA::Way::ordinary);
    QTest::newRow("plain") << false << false << false << false << false << false << false << ordinary;
    QTest::newRow("plan mode") << true << false << false << false << false << false << false << planMode;
    // Marks on the canvas outrank the plan mode chip and send the prompt the ordinary way.
    QTest::newRow("plan mode with marks") << true << true << false << false << false << false << false << ordinary;
    QTest::newRow("plan in front") << false << false << false << false << true << false << false << feedback;
    // Plan feedback needs a prompt without extras: an attachment, an element or marks, each tried
    // alone in these three rows, turns it into an ordinary prompt.
    QTest::newRow("plan in front, attachment") << false << false << false << false << true << true << false << ordinary;
    QTest::newRow("plan in front, element") << false << false << false << false << true << false << true << ordinary;
    QTest::newRow("plan in front, marks") << false << true << false << false << true << false << false << ordinary;
    QTest::newRow("plan dismissed") << false << false << false << true << true << false << false << ordinary;
    QTest::newRow("shell") << false << false << true << false << true << false << false << ordinary;
    // Both conditions hold in this row, so it fixes the order of the checks: plan mode is decided
    // before plan feedback.
    QTest::newRow("plan mode beats feedback") << true << false << false << false << true << false << false << planMode;
}

void PromptAssemblyTest::chooseWay()
{
    QFETCH(bool, planModeChip);
    QFETCH(bool, marks);
    QFETCH(bool, shell);
    QFETCH(bool, planDismissed);
    QFETCH(bool, showsPlan);
    QFETCH(bool, attachments);
    QFETCH(bool, elements);
    QFETCH(int, way);
    // The members are filled by position, so this order must follow the declaration of WayInputs.
    // All the values are bool, and a swapped pair would compile without complaint.
    PA::WayInputs in {planModeChip, marks, shell, planDismissed, showsPlan, attachments, elements};
    QCOMPARE(int(PA::chooseWay(in)), way);
}

void PromptAssemblyTest::planFeedbackFits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("blocks"); // share text of the first n comments
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<int>("taken");

    const QString shortBlock = QStringLiteral("<share-comments count=\"1\">one</share-comments>");
    const QString twoBlocks = QStringLiteral("<share-comments count=\"2\">one two</share-comments>");
    // With 2100 filler characters the block is over the limit of 2000 by itself, whatever was
    // typed.
    const QString huge = QStringLiteral("<share-comments count=\"2\">") + QString(2100, QLatin1Char('x')) + QStringLiteral("</share-comments>");

    QTest::newRow("no comments") << "change step 2" << QStringList {} << true << "change step 2" << 0;
    // The typed text, a blank line and the text for both comments stay under the limit. Only
    // twoBlocks is appended, since it already holds the first comment.
    QTest::newRow("all comments fit") << "change step 2" << QStringList {shortBlock, twoBlocks} << true << "change step 2\n\n" + twoBlocks << 2;
    // The text for two comments is too long but the one for the first comment fits, so one is
    // taken and the caller can tell that the other was left out.
    QTest::newRow("the second does not fit") << "change step 2" << QStringList {shortBlock, huge} << true << "change step 2\n\n" + shortBlock << 1;
    QTest::newRow("no comment fits, typed goes alone") << "change step 2" << QStringList {huge} << true << "change step 2" << 0;
    QTest::newRow("no comment fits, nothing typed") << "" << QStringList {huge} << false << "" << 0;
    QTest::newRow("typed alone is too long") << QString(2001, QLatin1Char('a')) << QStringList {} << false << "" << 0;
    QTest::newRow("exactly the limit") << QString(2000, QLatin1Char('a')) << QStringList {} << true << QString(2000, QLatin1Char('a')) << 0;
    // The string has 2003 characters, of which 2000 remain after trimming, so it passes. The text
    // is still returned with its outer white space.
    QTest::newRow("white space is not counted") << "  " + QString(2000, QLatin1Char('a')) + "\n" << QStringList {} << true << "  " + QString(2000, QLatin1Char('a')) + "\n" << 0;
    // 2000 emoji are 4000 UTF-16 units and still 2000 characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(2000);
    QTest::newRow("emoji count once") << emoji << QStringList {} << true << emoji << 0;
    QTest::newRow("one emoji too many") << emoji + QString::fromUtf8("\xF0\x9F\x98\x80") << QStringList {} << false << QString() << 0;
    QTest::newRow("sentence with comments") << " " << QStringList {shortBlock} << true << kShareSentence + "\n\n" + shortBlock << 1;
}

void PromptAssemblyTest::planFeedbackFits()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, blocks);
    QFETCH(bool, sent);
    QFETCH(QString, feedback);
    QFETCH(int, taken);
    // The callback returns the share text for the first n comments together, so blocks.at(n - 1)
    // is a whole prefix and not a single comment. The guard for n <= 0 keeps the index from
    // becoming -1.
    const auto r = PA::planFeedback(typed, blocks.size(), [&](qsizetype n) -> std::optional<QString> {
        if (n <= 0)
            return std::nullopt;
        return blocks.at(n - 1);
    });
    QCOMPARE(r.text.has_value(), sent);
    if (sent) {
        QCOMPARE(*r.text, feedback);
        QCOMPARE(int(r.commentsTaken), taken);
        // The limit applies to characters of the trimmed text, not to UTF-16 units, as the emoji
        // rows need.
        QVERIFY(quorvel::characterCount(r.text->trimmed()) <= PA::kPlanFeedbackLimit);
    }
}

// The text that leaves for each mix of typed text, blocks and attachments, with what the
// sent-prompt reader finds in it again.
void PromptAssemblyTest::composed_data()
{
    // The columns up to final feed composed(); the rest, together with final and the paths, feed
    // readsBackWhatWasComposed(). In the rows, -1 means no annotations block and "-" an element
    // without a screenshot. The values are streamed by position, so a new column needs a value in
    // every row.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("final");
    // Read back:
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("elementNames");
    QTest::addColumn<QStringList>("elementShots");
    QTest::addColumn<int>("quotes");
    QTest::addColumn<QString>("canvas");
    QTest::addColumn<QString>("canvasName");
    QTest::addColumn<int>("annotations");
    QTest::addColumn<int>("shareCount");
    QTest::addColumn<QString>("shareNames");

    const QStringList none;
    QTest::newRow("typed only") << "Fix the header" << none << true << none << none
                                << "Fix the header"
                                << "Fix the header" << none << none << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("typed is trimmed") << "\n  Fix the header  \n" << none << true << none << none
                                      << "Fix the header"
                                      << "Fix the header" << none << none << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("typed and an image") << "Fix the header" << none << true << QStringList {"/up/a.png"} << none
                                        << "Fix the header (attached image: /up/a.png)"
                                        << "Fix the header" << none << none << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("two images alone") << "" << none << true << QStringList {"/up/a.png", "/up/b.jpg"} << none
                                      << "Look at the attached images: /up/a.png, /up/b.jpg"
                                      << "" << none << none << 0 << "" << "" << -1 << 0 << "";
    // Typed spaces count as no text, so the sentence form is used. On the way back it yields both
    // paths and an empty text.
    QTest::newRow("image and file alone") << "  " << none << true << QStringList {"/up/a.png"} << QStringList {"/home/p/x.pdf"}
                                          << "Look at the attached image: /up/a.png (attached file: /home/p/x.pdf)"
                                          << "" << none << none << 0 << "" << "" << -1 << 0 << "";
    // The line break is gone for good: the reader gives back one line, because the sent string no
    // longer shows where the break was.
    QTest::newRow("two lines, old service") << "line one\nline two" << none << false << none << none
                                            << "line one line two"
                                            << "line one line two" << none << none << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("two lines, new service") << "line one\nline two" << none << true << none << none
                                            << "line one\nline two"
                                            << "line one\nline two" << none << none << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("typed and an element") << "Make this bolder" << QStringList {kElement} << true << none << none
                                          << "Make this bolder\n\n" + kElement
                                          << "Make this bolder" << QStringList {"button.cta"} << QStringList {"/up/element-1.png"}
                                          << 0 << "" << "" << -1 << 0 << "";
    // Blank typed text adds no separator, so the string starts directly with the block's tag.
    QTest::newRow("an element alone") << "  " << QStringList {kElement} << true << none << none
                                      << kElement
                                      << "" << QStringList {"button.cta"} << QStringList {"/up/element-1.png"} << 0 << "" << "" << -1 << 0 << "";
    QTest::newRow("two elements") << "Align these" << QStringList {kElement, kElement2} << true << none << none
                                  << "Align these\n\n" + kElement + "\n\n" + kElement2
                                  << "Align these" << QStringList {"button.cta", "PlanBadge"} << QStringList {"/up/element-1.png", "-"}
                                  << 0 << "" << "" << -1 << 0 << "";
    // The sentence is passed in as typed text, the way promptText() supplies it; compose() does
    // not add it. The text read back is empty.
    QTest::newRow("comments alone") << kShareSentence << QStringList {kShare} << true << none << none
                                    << kShareSentence + "\n\n" + kShare
                                    << "" << none << none << 0 << "" << "" << -1 << 2 << "Ana, Ben";
    QTest::newRow("typed and comments") << "Please do these" << QStringList {kShare} << true << none << none
                                        << "Please do these\n\n" + kShare
                                        << "Please do these" << none << none << 0 << "" << "" << -1 << 2 << "Ana, Ben";
    // The image list is appended after the question, at the very end. The quote is then found in
    // the typed part and counted once.
    QTest::newRow("a quote in the typed text") << kQuoteTyped << none << true << QStringList {"/up/a.png"} << none
                                               << kQuoteTyped + " (attached image: /up/a.png)"
                                               << "What does this mean?" << none << none << 1 << "" << "" << -1 << 0 << "";
    // Blocks follow the typed text in the order given, with a blank line between them. The
    // attachment lists come after the last block, separated by a space, images before files.
    QTest::newRow("everything") << "Build it" << QStringList {kDesign, kElement, kShare, kMarks} << true
                                << QStringList {"/up/a.png"} << QStringList {"/home/p/spec.md", "/home/p/notes"}
                                << "Build it\n\n" + kDesign + "\n\n" + kElement + "\n\n" + kShare + "\n\n" + kMarks
                                       + " (attached image: /up/a.png) (attached files: /home/p/spec.md, /home/p/notes)"
                                << "Build it" << QStringList {"button.cta"} << QStringList {"/up/element-1.png"} << 0
                                << "/w/.quorvel/canvas/landing" << "Landing & Co" << 2 << 2 << "Ana, Ben";
    // For a service that takes one line the blocks are flattened as well. The reader must then
    // find tags, attributes and the screenshot path without any line breaks to guide it.
    QTest::newRow("canvas and marks on one line") << "Build it" << QStringList {kDesign, kElement, kMarks} << false << none << none
                                                  << PA::flattened("Build it\n\n" + kDesign + "\n\n" + kElement + "\n\n" + kMarks)
                                                  << "Build it" << QStringList {"button.cta"} << QStringList {"/up/element-1.png"} << 0
                                                  << "/w/.quorvel/canvas/landing" << "Landing & Co" << 2 << 0 << "";
    // An empty block must not leave its separator behind, or the text would gain extra blank
    // lines.
    QTest::newRow("empty blocks dropped") << "x" << QStringList {"", kMarks, ""} << true << none << none
                                          << "x\n\n" + kMarks
                                          << "x" << none << none << 0 << "" << "" << 2 << 0 << "";
}

void PromptAssemblyTest::composed()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, blocks);
    QFETCH(bool, multi);
    QFETCH(QStringList, images);
    QFETCH(QStringList, files);
    QFETCH(QString, final);
    QCOMPARE(PA::compose(typed, blocks, multi, images, files), final);
}

void PromptAssemblyTest::readsBackWhatWasComposed_data()
{
    // Both tests use the same rows, so a change in the composed form has to suit the reader too.
    composed_data();
}

void PromptAssemblyTest::readsBackWhatWasComposed()
{
    QFETCH(QString, final);
    QFETCH(QStringList, images);
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(QStringList, elementNames);
    QFETCH(QStringList, elementShots);
    QFETCH(int, quotes);
    QFETCH(QString, canvas);
    QFETCH(QString, canvasName);
    QFETCH(int, annotations);
    QFETCH(int, shareCount);
    QFETCH(QString, shareNames);

    // The parser gets only the final string, so whatever is compared below was recovered from the
    // text alone.
    const SentPrompt p = SentPrompt::parse(final);
    QCOMPARE(p.text, text);
    QCOMPARE(p.imagePaths, images);
    QCOMPARE(p.filePaths, files);
    QCOMPARE(qsizetype(p.elements.size()), elementNames.size());
    for (size_t i = 0; i < p.elements.size(); ++i) {
        QCOMPARE(p.elements[i].name, elementNames.at(qsizetype(i)));
        QCOMPARE(p.elements[i].screenshot.value_or(QStringLiteral("-")), elementShots.at(qsizetype(i)));
        // The context keeps the whole block with both tags, also when it was flattened to one
        // line.
        QVERIFY(p.elements[i].context.startsWith(QLatin1String("<picked-element")));
        QVERIFY(p.elements[i].context.endsWith(QLatin1String("</picked-element>")));
    }
    QCOMPARE(int(p.quotes.size()), quotes);
    QCOMPARE(p.canvas.value_or(QString()), canvas);
    QCOMPARE(p.canvasName.value_or(QString()), canvasName);
    // The optional is turned into -1 when absent, which keeps a missing block apart from a count
    // of 0.
    QCOMPARE(p.annotations.value_or(-1), qint64(annotations));
    QCOMPARE(p.shareComments ? int(p.shareComments->count) : 0, shareCount);
    QCOMPARE(p.shareComments ? p.shareComments->name : QString(), shareNames);
}

void PromptAssemblyTest::pictureNames()
{
    // The 900 ms show that the name uses whole seconds cut down: 1700000000.9 gives 1700000000 and
    // is not rounded up to the next second.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC).addMSecs(900);
    QCOMPARE(PA::boardPictureName(at), QStringLiteral("annotated-1700000000"));
    QCOMPARE(PA::elementScreenshotName(at), QStringLiteral("element-1700000000"));
}

QTEST_GUILESS_MAIN(PromptAssemblyTest)
#include "test_prompt_assembly.moc"
