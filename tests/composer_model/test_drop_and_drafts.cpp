/*
 * Checks the value logic behind a composer with Qt Test: sorting dropped or pasted content,
 * building answers to questions, mapping queue states and swipes, and turning a picked page
 * element into prompt text. Most checks are table driven: a slot ending in _data fills rows, and
 * the slot with the same name minus that ending runs once per row, fetching columns by name. The
 * test class has no fields, so no slot depends on an earlier one. Almost everything is fed literal
 * values; one test creates a real folder on disk.
 */
#include "Features/Composer/Model/PaneDrop.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/Composer/Model/PromptDraft.h"
#include "Features/Composer/Model/QueuedPrompts.h"

#include "TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Without labels the question offers A and B, the names the draft steps rely on. Passing {} gives
// a question with no options, which can then only be answered by typing.
Prompt::Question question(bool multi, QStringList labels = {QStringLiteral("A"), QStringLiteral("B")})
{
    Prompt::Question q;
    q.question = QStringLiteral("Which?");
    q.multiSelect = multi;
    for (const QString &l : labels)
        q.options.push_back({l, std::nullopt});
    return q;
}

// The literals use single quotes, which JSON itself rejects, so they go through test::jq before
// parsing. A literal that fails to parse, or isn't an object, comes out as an empty object rather
// than an error, so a typo here looks like missing keys.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(test::jq(text)).object();
}

} // namespace

class DropAndDraftsTest : public QObject {
    Q_OBJECT

private slots:
    void kind_data();
    void kind();
    void folderIsAFile();
    void caption_data();
    void caption();
    void pasteAction_data();
    void pasteAction();
    void hint();
    void pasteShortcut();
    void hover();
    void droppedImageName();
    void draft_data();
    void draft();
    void draftEdges();
    void queuedRows();
    void queuedSwipe_data();
    void queuedSwipe();
    void pickedElementReading();
    void pickedElementName_data();
    void pickedElementName();
    void pickedElementBlock();
};

void DropAndDraftsTest::kind_data()
{
    // The paths are made up and nothing creates them, so these rows pin what follows from the path
    // text: the extension decides, case does not matter, and a trailing slash rules out an image
    // even after .png.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    QTest::newRow("png") << "/tmp/a.png" << true;
    QTest::newRow("upper-case JPG") << "/tmp/a.JPG" << true;
    QTest::newRow("heic") << "/tmp/photo.heic" << true;
    QTest::newRow("svg") << "/tmp/logo.svg" << true;
    QTest::newRow("pdf") << "/tmp/a.pdf" << false;
    QTest::newRow("no extension") << "/tmp/Makefile" << false;
    QTest::newRow("unknown extension") << "/tmp/a.zzqq" << false;
    QTest::newRow("directory path") << "/tmp/pictures.png/" << false;
}

void DropAndDraftsTest::kind()
{
    QFETCH(QString, path);
    QFETCH(bool, image);
    // Compares "is an image" with the flag, so one bool column covers both outcomes.
    QCOMPARE(PaneDrop::kind(QUrl::fromLocalFile(path)) == PaneDrop::Kind::image, image);
}

void DropAndDraftsTest::folderIsAFile()
{
    QTemporaryDir dir;
    // The name ends in .png and has no trailing slash, so the path text alone looks like an image.
    // Only a real directory on disk can show that it must count as a file; the temporary directory
    // removes it again at the end of the slot.
    const QString folder = dir.filePath(QStringLiteral("shots.png"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(PaneDrop::kind(QUrl::fromLocalFile(folder)), PaneDrop::Kind::file);
}

void DropAndDraftsTest::caption_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: unknown
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("caption");
    // Enum values travel as int columns and are cast back in the test body.
    const int file = int(PaneDrop::Kind::file), image = int(PaneDrop::Kind::image);
    // Units are decimal: 340000 / 1000 gives 340 KB, and 1234567 / 1000000 is shown as 1.2 MB in
    // the image row. The escaped bytes are the UTF-8 middle dot between the parts.
    QTest::newRow("pdf") << file << "report.pdf" << qint64(340000) << false << QString::fromUtf8("PDF \xC2\xB7 340 KB \xC2\xB7 by path");
    // A folder drops its size even when one is given, here 4096.
    QTest::newRow("folder") << file << "src" << qint64(4096) << true << QString::fromUtf8("Folder \xC2\xB7 by path");
    QTest::newRow("no extension, no size") << file << "Makefile" << qint64(-1) << false << QString::fromUtf8("File \xC2\xB7 by path");
    QTest::newRow("image") << image << "a.png" << qint64(1234567) << false << QString::fromUtf8("PNG \xC2\xB7 1.2 MB \xC2\xB7 uploaded");
    QTest::newRow("small") << file << "a.txt" << qint64(12) << false << QString::fromUtf8("TXT \xC2\xB7 12 bytes \xC2\xB7 by path");
    // Zero is a known size and is printed, unlike -1, which leaves the size part out.
    QTest::newRow("empty") << file << "a.txt" << qint64(0) << false << QString::fromUtf8("TXT \xC2\xB7 Zero KB \xC2\xB7 by path");
    // The leading dot of .env does not start an extension, so the label falls back to File.
    QTest::newRow("dot file") << file << ".env" << qint64(-1) << false << QString::fromUtf8("File \xC2\xB7 by path");
}

void DropAndDraftsTest::caption()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, folder);
    QFETCH(QString, caption);
    // Any negative size becomes nullopt here; caption() itself never sees the -1.
    QCOMPARE(PaneDrop::caption(PaneDrop::Kind(kind), name, size < 0 ? std::nullopt : std::optional<qint64>(size), folder), caption);
}

void DropAndDraftsTest::pasteAction_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("action");
    const int files = int(PaneDrop::PasteAction::Case::files), image = int(PaneDrop::PasteAction::Case::image),
              text = int(PaneDrop::PasteAction::Case::text);
    // Files take priority even when an image and text are on offer as well.
    QTest::newRow("files win") << 2 << true << true << "hello" << files;
    QTest::newRow("no image") << 0 << false << true << "hello" << text;
    QTest::newRow("image, no text") << 0 << true << false << "" << image;
    // Text that is only whitespace counts as no text, so the image wins.
    QTest::newRow("image, blank text") << 0 << true << true << " \n" << image;
    // When the text is merely the address of the image, the image is wanted. Surrounding
    // whitespace is ignored, and the data row below shows that the scheme may be in upper case. A
    // file address or ordinary words leave the text as the winner.
    QTest::newRow("image and its address") << 0 << true << true << " https://example.com/a.png\n" << image;
    QTest::newRow("image and a data address") << 0 << true << true << "DATA:image/png;base64,AAAA" << image;
    QTest::newRow("image and a sentence") << 0 << true << true << "look at this" << text;
    QTest::newRow("image and a file address") << 0 << true << true << "file:///tmp/a.png" << text;
    QTest::newRow("image and a word") << 0 << true << true << "hello" << text;
}

void DropAndDraftsTest::pasteAction()
{
    QFETCH(int, files);
    QFETCH(bool, hasImage);
    QFETCH(bool, hasText);
    QFETCH(QString, text);
    QFETCH(int, action);
    QList<QUrl> urls;
    for (int i = 0; i < files; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.txt").arg(i));
    // With hasText false the text column is ignored and nullopt is passed, which keeps "no text"
    // apart from "blank text".
    const auto r = PaneDrop::pasteAction(urls, hasImage, hasText ? std::optional<QString>(text) : std::nullopt);
    QCOMPARE(int(r.what), action);
    // The result carries the urls only for the files action; for image and text the list must be
    // empty.
    QCOMPARE(r.files, action == int(PaneDrop::PasteAction::Case::files) ? urls : QList<QUrl> {});
}

void DropAndDraftsTest::hint()
{
    QCOMPARE(PaneDrop::hint(1, std::nullopt), QStringLiteral("1 item. Images are uploaded; other files are passed by their path on this computer."));
    QCOMPARE(PaneDrop::hint(3, QStringLiteral("Studio")), QStringLiteral("3 items. Images are uploaded to Studio; other files stay on this computer."));
    // Zero takes the plural. Only the first 7 characters are compared, the length of "0 items".
    QCOMPARE(PaneDrop::hint(0, std::nullopt).left(7), QStringLiteral("0 items"));
}

void DropAndDraftsTest::pasteShortcut()
{
    // The modifiers must match exactly: Control held together with Shift or Alt is not a paste.
    QVERIFY(PaneDrop::isPasteShortcut(Qt::Key_V, Qt::ControlModifier));
    QVERIFY(!PaneDrop::isPasteShortcut(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
    QVERIFY(!PaneDrop::isPasteShortcut(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    QVERIFY(!PaneDrop::isPasteShortcut(Qt::Key_V, Qt::NoModifier));
    QVERIFY(!PaneDrop::isPasteShortcut(Qt::Key_C, Qt::ControlModifier));
}

void DropAndDraftsTest::hover()
{
    using PaneDrop::Hover;
    // With both flags true the result is the session hover and the count of 2 plays no part. With
    // only the last argument true there is no hover at all, despite 2 items. With both false the
    // count decides: 0 gives none, 3 gives attachments(3).
    QCOMPARE(PaneDrop::hover({true, 2}, true), std::optional<Hover>(Hover::session()));
    QCOMPARE(PaneDrop::hover({false, 2}, true), std::nullopt);
    QCOMPARE(PaneDrop::hover({false, 0}, false), std::nullopt);
    QCOMPARE(PaneDrop::hover({false, 3}, false), std::optional<Hover>(Hover::attachments(3)));
    // Equality includes the count, so a change from 1 to 2 items is seen as a different hover.
    QVERIFY(!(Hover::attachments(1) == Hover::attachments(2)));
}

void DropAndDraftsTest::droppedImageName()
{
    // The extension is removed, and an empty name falls back to "image".
    QCOMPARE(PaneDrop::droppedImageName(QStringLiteral("Screenshot 1.png")), QStringLiteral("Screenshot 1"));
    QCOMPARE(PaneDrop::droppedImageName(QString()), QStringLiteral("image"));
    QCOMPARE(PaneDrop::droppedImageName(QStringLiteral("photo")), QStringLiteral("photo"));
}

// Steps: "c:X" chooses X, "t:X" types X; both in question 0.
void DropAndDraftsTest::draft_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("answer"); // empty: no answers

    QTest::newRow("single: choose A then B") << false << QStringList {"c:A", "c:B"} << QStringList {"B"} << QStringList {"B"};
    QTest::newRow("single: B again stays") << false << QStringList {"c:A", "c:B", "c:B"} << QStringList {"B"} << QStringList {"B"};
    // In a single-select question a pick and typed text exclude each other, and the later one
    // wins. Whitespace alone is not an answer, so "t:   " leaves A chosen.
    QTest::newRow("single: typing clears the pick") << false << QStringList {"c:A", "t:use the other one"} << QStringList {} << QStringList {"use the other one"};
    QTest::newRow("single: choosing clears typing") << false << QStringList {"t:mine", "c:B"} << QStringList {"B"} << QStringList {"B"};
    QTest::newRow("single: spaces keep the pick") << false << QStringList {"c:A", "t:   "} << QStringList {"A"} << QStringList {"A"};
    // Answers follow the order of choosing, not the order of the options: B then A stays B, A.
    QTest::newRow("multi: order of choosing") << true << QStringList {"c:B", "c:A"} << QStringList {"B", "A"} << QStringList {"B", "A"};
    // In multi-select a second choice of the same label toggles it off, while single-select keeps
    // it.
    QTest::newRow("multi: choosing again removes") << true << QStringList {"c:B", "c:A", "c:B"} << QStringList {"A"} << QStringList {"A"};
    // Typed text is trimmed and added after the picks instead of replacing them.
    QTest::newRow("multi: typed joins") << true << QStringList {"c:A", "t:  also docs\n"} << QStringList {"A"} << QStringList {"A", "also docs"};
    QTest::newRow("nothing") << false << QStringList {} << QStringList {} << QStringList {};
}

void DropAndDraftsTest::draft()
{
    QFETCH(bool, multi);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, answer);
    PromptDraft d({question(multi)});
    for (const QString &s : steps) {
        // The two-character prefix picks the call and mid(2) strips it; a step without "c:" is
        // treated as typing.
        if (s.startsWith(QLatin1String("c:")))
            d.choose(s.mid(2), 0);
        else
            d.setTyped(s.mid(2), 0);
    }
    QCOMPARE(d.chosen.at(0), chosen);
    const auto answers = d.answers();
    // An empty column means answers() must be nullopt, not a list holding an empty answer.
    if (answer.isEmpty()) {
        QVERIFY(!answers);
    } else {
        QVERIFY(answers);
        QCOMPARE(answers->size(), size_t(1));
        QCOMPARE(answers->at(0), answer);
    }
}

void DropAndDraftsTest::draftEdges()
{
    PromptDraft none(std::vector<Prompt::Question> {});
    // A draft without questions has nothing left open, so answers() holds a value, and that value
    // is an empty list.
    QVERIFY(none.answers());
    QVERIFY(none.answers()->empty());

    PromptDraft two({question(false), question(true, {})});
    two.choose(QStringLiteral("A"), 0);
    // One open question holds back the whole result: question 0 has A, but question 1 has no
    // answer yet.
    QVERIFY(!two.answers());
    // Typed text is cut at 500 characters, so 600 go in and 500 come back.
    two.setTyped(QString(600, QLatin1Char('x')), 1);
    QCOMPARE(two.typedAnswer(1).size(), 500);
    QCOMPARE(two.answers()->size(), size_t(2));

    // Outside the draft: nothing chosen, nothing typed, nothing changes.
    const PromptDraft before = two;
    // The draft has indexes 0 and 1, so 5 and -1 are out of range on either side. Both calls must
    // be ignored, which the comparison with the copy taken beforehand proves.
    two.choose(QStringLiteral("A"), 5);
    two.setTyped(QStringLiteral("x"), -1);
    QCOMPARE(two, before);
    QVERIFY(!two.isChosen(QStringLiteral("A"), 5));
    QCOMPARE(two.typedAnswer(7), QString());
    QCOMPARE(two.multiSelect, (std::vector<bool> {false, true}));
}

void DropAndDraftsTest::queuedRows()
{
    using namespace QueuedPrompts;
    QCOMPARE(mark(Status::waiting), Mark::clock);
    QCOMPARE(mark(Status::sending), Mark::spinner);
    QCOMPARE(mark(Status::sent), Mark::checkCircle);
    QCOMPARE(mark(Status::failed), Mark::warningCircleSolid);
    QCOMPARE(tint(Status::sent), Tint::green);
    QCOMPARE(tint(Status::failed), Tint::gold);
    QCOMPARE(tint(Status::sending), Tint::inkMuted);
    QVERIFY(offersRetry(Status::failed));
    QVERIFY(!offersRetry(Status::waiting));
    // Sending is the one status of the four that blocks deletion; retry is offered after a failure
    // but not while waiting.
    QVERIFY(!canDelete(Status::sending));
    QVERIFY(canDelete(Status::sent) && canDelete(Status::failed) && canDelete(Status::waiting));
}

void DropAndDraftsTest::queuedSwipe_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("predicted");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("deletes");
    // The limit is exclusive: a release at 96 springs back and 97 deletes.
    QTest::newRow("slow to 96 springs back") << 96.0 << 0.0 << 96.0 << 96.0 << false;
    QTest::newRow("past 96 deletes") << 97.0 << 10.0 << 97.0 << 97.0 << true;
    // A flick can delete by its predicted end, 181, although the row has moved only 20.
    QTest::newRow("quick flick") << 20.0 << 0.0 << 181.0 << 20.0 << true;
    // Leftward drags are clamped to offset 0, and a large negative prediction does not delete.
    QTest::newRow("to the left") << -50.0 << 0.0 << -300.0 << 0.0 << false;
    // Vertical movement of 60 outweighs the horizontal 40, so the row stays put.
    QTest::newRow("mostly vertical") << 40.0 << 60.0 << 40.0 << 0.0 << false;
}

void DropAndDraftsTest::queuedSwipe()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, predicted);
    QFETCH(double, offset);
    QFETCH(bool, deletes);
    // The offset computed here is fed into releaseDeletes(), as the two act together: the drag is
    // filtered first, then the release is judged.
    const double o = QueuedPrompts::dragOffset(0, dx, dy);
    QCOMPARE(o, offset);
    QCOMPARE(QueuedPrompts::releaseDeletes(o, predicted), deletes);
}

void DropAndDraftsTest::pickedElementReading()
{
    // A tag that is a string is required: a missing tag or a number yields no element, while an
    // empty string is accepted. Absent fields then read as 0, an empty list or nullopt.
    QVERIFY(!PickedElement::read(json("{'selector':'a'}"), {}));
    QVERIFY(!PickedElement::read(json("{'tag':3}"), {}));
    const auto bare = PickedElement::read(json("{'tag':''}"), {});
    QVERIFY(bare);
    QCOMPARE(bare->viewWidth, 0);
    QVERIFY(bare->attributes.isEmpty() && !bare->board);

    // Covers mistyped fields. 120.9 is truncated to 120, the string '120' is not converted and
    // gives 0, and a single non-string entry empties the whole attributes list.
    const auto e = PickedElement::read(json("{'tag':'div','width':120.9,'height':'120','attributes':['id=\\\"x\\\"',3],'board':''}"),
                                       json("{'framework':'','source':'','components':['A']}"));
    QVERIFY(e);
    QCOMPARE(e->width, 120);
    QCOMPARE(e->height, 0);
    QVERIFY(e->attributes.isEmpty());
    // An empty board is kept as a present value, whereas empty framework and source strings read
    // as absent.
    QCOMPARE(e->board, std::optional<QString>(QString()));
    QVERIFY(!e->framework && !e->source);
    QCOMPARE(e->components, QStringList {QStringLiteral("A")});
}

void DropAndDraftsTest::pickedElementName_data()
{
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("name");
    // Rows run down the fallback order: first component, then tag#id, then tag.class, then the
    // bare tag. Each row drops the source that won before it.
    QTest::newRow("component") << QStringList {"PlanBadge", "Card"} << QStringList {"id=\"plan\""} << "cta" << "PlanBadge";
    // The id is found even when it isn't the first attribute, and it beats the class.
    QTest::newRow("id") << QStringList {} << QStringList {"class=\"x\"", "id=\"plan\""} << "cta" << "div#plan";
    // Leading spaces are skipped and only the first class is used.
    QTest::newRow("class") << QStringList {} << QStringList {} << "  cta primary" << "div.cta";
    QTest::newRow("tag") << QStringList {} << QStringList {} << "" << "div";
}

void DropAndDraftsTest::pickedElementName()
{
    QFETCH(QStringList, components);
    QFETCH(QStringList, attributes);
    QFETCH(QString, classes);
    QFETCH(QString, name);
    PickedElement e;
    e.tag = QStringLiteral("div");
    e.components = components;
    e.attributes = attributes;
    e.classes = classes;
    QCOMPARE(e.name(), name);
}

void DropAndDraftsTest::pickedElementBlock()
{
    PickedElement e;
    e.tag = QStringLiteral("span");
    e.selector = QStringLiteral("main > .badge");
    e.page = QStringLiteral("/settings/\"billing\"");
    e.viewWidth = 1280;
    e.width = 40;
    e.height = 20;
    e.text = QStringLiteral("Pro \"plan\"");
    e.attributes = {QStringLiteral("id=\"b\""), QStringLiteral("role=\"note\"")};
    e.styles = {QStringLiteral("color: red"), QStringLiteral("margin: 0")};
    e.html = QStringLiteral("<span>\nPro</span>");
    e.framework = QStringLiteral("React");
    // Five components test the cut: the first is the name, the next three are listed after "in",
    // and E is left out.
    e.components = {QStringLiteral("A\"x>"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")};
    e.source = QStringLiteral("src/Badge.tsx:42");
    // Quotes and > are replaced in the opening tag's attributes, so A"x> becomes A'x› there, but
    // the body lines keep them as they are. Attributes are joined with spaces, styles with "; ".
    // The literal is split before 20 because a hex escape swallows every hex digit that follows
    // it.
    const QString expected = QString::fromUtf8(
        "<picked-element name=\"A'x\xE2\x80\xBA\" page=\"/settings/'billing'\" viewport=\"1280px\">\n"
        "component: <A\"x>> in B \xE2\x80\xBA C \xE2\x80\xBA D (React)\n"
        "source: src/Badge.tsx:42\n"
        "selector: main > .badge \xC2\xB7 40\xC3\x97" "20\n"
        "text: \"Pro \"plan\"\"\n"
        "attributes: id=\"b\" role=\"note\"\n"
        "style: color: red; margin: 0\n"
        "html: <span>\nPro</span>\n"
        "screenshot: /up/e.png\n"
        "</picked-element>");
    QCOMPARE(e.promptText(QStringLiteral("/up/e.png")), expected);

    PickedElement board;
    board.tag = QStringLiteral("b");
    // A null string still makes board present, so board="" is written. Empty fields lose their
    // attribute or line, except the selector line, which stays with its 0×0 size.
    board.board = QString();
    QCOMPARE(board.promptText(std::nullopt), QString::fromUtf8("<picked-element name=\"b\" board=\"\">\nselector:  \xC2\xB7 0\xC3\x97" "0\n</picked-element>"));
}

// The guiless main sets up a QCoreApplication, so no display is needed. The .moc include must
// follow the class because Q_OBJECT is used inside a .cpp.
QTEST_GUILESS_MAIN(DropAndDraftsTest)
#include "test_drop_and_drafts.moc"
