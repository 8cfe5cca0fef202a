// The git changes views on their own: the diff lines view (notes, rows painted without a widget
// per line, sideways scrolling, the ask button, selecting and copying), the rows and counts,
// the changes line, the push card, and the changes pane over a real changes client whose
// frames the test catches. Screenshots in both appearances go to the artefacts.

#include "UrlsOpened.h"
#include "ChangesFixtures.h"
#include "TestArtifacts.h"

#include "Features/Changes/Model/ChangesWords.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/Changes/Views/ChangesLineButton.h"
#include "Features/Changes/Views/ChangesPane.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Changes/Views/DiffLinesView.h"
#include "Features/Changes/Views/PushCard.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QScrollBar>
#include <QTest>

#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"

#include "tests/support/PictureProbe.h"

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

// Checks the changes views by feeding them built data and simulated mouse and keyboard input, then
// reading back texts, rectangles, row indexes and the frames sent. Tests that need a session build
// a MacLink, attach the feature clients, set the sessions and put the link in a LinksHost before
// they construct the view. The send hook stands in for the daemon: it takes the outgoing frames,
// and the test plays the answers in through received() or refused(). The metatype declarations let
// optionals and diff lines travel as columns of the data-driven tests. The clipboard and the
// chosen colour scheme are shared by the whole process, so what one test leaves there is visible
// to the next.
Q_DECLARE_METATYPE(std::optional<FileDiff>)
Q_DECLARE_METATYPE(DiffLine)
Q_DECLARE_METATYPE(std::optional<ChangeStatus>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<SessionChanges>)

namespace {


// Both flags are empty unless given, so a plain diffOf(lines) stands for an answer that says
// nothing about binary or length, which is a different case from an explicit false.
FileDiff diffOf(std::vector<DiffLine> lines, std::optional<bool> binary = {}, std::optional<bool> tooLong = {})
{
    return FileDiff {QStringLiteral("s1"), QStringLiteral("src/rooms.ts"), {}, std::move(lines), binary, tooLong};
}

// n counts every row, hunk headers included: manyLines(10) is one hunk header and nine lines, and
// manyLines(10000) holds 200 headers.
std::vector<DiffLine> manyLines(int n, int width = 40)
{
    std::vector<DiffLine> lines;
    for (int i = 0; i < n; ++i) {
        // Rows 0, 50, 100 and so on become headers. Of the others, those divisible by three are
        // added lines, so rows 1 and 2 are context and row 3 is added.
        if (i % 50 == 0)
            lines.push_back({DiffLine::Kind::hunk, QStringLiteral("@@ -%1,50 +%1,50 @@").arg(i + 1), {}, {}});
        else
            lines.push_back({i % 3 == 0 ? DiffLine::Kind::added : DiffLine::Kind::context, QString(width, QLatin1Char('x')), i, i});
    }
    return lines;
}

// One argument drives both halves of a failure: when failed is set it picks the header text and
// fills the entry's failed field, so the two cannot disagree. The success text says 2 commits
// whatever list is passed, so check the number of commits through the card's rows and not through
// this text.
ActivityEntry pushEntry(std::vector<ActivityEntry::PushedCommit> commits, std::optional<QString> failed = {})
{
    ActivityEntry e;
    e.kind = ActivityEntry::Kind::push;
    e.text = failed ? QStringLiteral("Push to origin/main failed") : QStringLiteral("Pushed 2 commits to origin/main");
    e.at = QDateTime::fromString(QStringLiteral("2026-03-01T11:58:00Z"), Qt::ISODate);
    e.commits = std::move(commits);
    e.failed = failed;
    return e;
}

// An empty url stands for a commit that has no page to open.
ActivityEntry::PushedCommit pushed(const QString &hash, std::optional<QString> url)
{
    return {hash, QStringLiteral("Keep rooms sorted by floor"), url};
}

// Frames a client sent, by type.
struct Caught {
    // Frames stay in the order they were sent and are never cleared, so every count runs from
    // attach() to the present. Later checks therefore use growing totals or a remembered starting
    // count.
    std::vector<ClientFrame> frames;
    void attach(MacChanges *c)
    {
        // This replaces whatever hook the client had, so the frames end here. The lambda holds a
        // pointer to this object: do not copy or move it after attaching, and keep it alive as
        // long as the client may send.
        c->send = [this](const ClientFrame &f) { frames.push_back(f); };
    }
    int count(const QString &type) const
    {
        // std::count_if returns a signed difference type. The cast gives QCOMPARE the same type as
        // the int literals it is compared with.
        return int(std::count_if(frames.begin(), frames.end(), [&](const ClientFrame &f) { return f.type() == type; }));
    }
};

// The point is in the coordinates of w, so a scrolling view must be passed as its viewport.
void hover(QWidget *w, QPoint at)
{
    // After the simulated move, enter and move events are also sent straight to the widget.
    // sendEvent returns only when they are handled, so the hover state can be read on the next
    // line wherever the real pointer is.
    QTest::mouseMove(w, at);
    QEnterEvent enter(at, w->mapToGlobal(at), w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot with the same name without that ending runs once for each row of it.
class ChangesViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The fonts come first because row heights and text widths
    // are measured from them, and the fixed locale keeps text formatted by the default locale from
    // following the machine's settings.
    void initTestCase()
    {
        ui::loadFonts();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs after each test and each data row, also when one fails. screenshots() leaves the dark
    // scheme chosen, and tests that compare colours must not inherit it.
    void cleanup() { ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light); }

    // ---- diff lines ----------------------------------------------------------------------------

    void diffNotes_data()
    {
        // The order of the columns is the order of the values streamed into each row, and the type
        // named here must be the very type QFETCH asks for.
        QTest::addColumn<std::optional<FileDiff>>("diff");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<QString>("note");
        // The binary and too long rows carry a real line on purpose: the note has to win over
        // lines that are present, not just fill an empty view.
        const std::vector<DiffLine> some {{DiffLine::Kind::added, QStringLiteral("x"), {}, 1}};
        // An empty optional means the answer has not come yet, so the spinner shows and there is
        // no note. A diff that came with no lines is another case, tested below.
        QTest::newRow("awaited") << std::optional<FileDiff>() << true << QString();
        QTest::newRow("binary with lines") << std::optional(diffOf(some, true)) << false << QStringLiteral("A binary file: no lines to show.");
        // With both flags set the binary note is the one shown, so the binary flag has to be
        // looked at first.
        QTest::newRow("binary wins over too long") << std::optional(diffOf(some, true, true)) << false << QStringLiteral("A binary file: no lines to show.");
        QTest::newRow("too long") << std::optional(diffOf(some, false, true)) << false << QStringLiteral("Too many lines changed to show here.");
        QTest::newRow("no lines") << std::optional(diffOf({})) << false << QStringLiteral("No lines changed.");
        QTest::newRow("lines") << std::optional(diffOf(some)) << false << QString();
    }
    void diffNotes()
    {
        QFETCH(std::optional<FileDiff>, diff);
        QFETCH(bool, spinner);
        QFETCH(QString, note);
        // The view is never shown here: spinner and note must be right as soon as setDiff()
        // returns, without a paint or a layout.
        DiffLinesView view;
        view.setDiff(diff);
        QCOMPARE(view.showsSpinner(), spinner);
        QCOMPARE(view.note(), note);
    }

    void numberAndSign_data()
    {
        QTest::addColumn<DiffLine>("line");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("sign");
        // The row has both numbers and still gives the ellipsis, because the kind decides before
        // the numbers do.
        QTest::newRow("hunk") << DiffLine {DiffLine::Kind::hunk, QStringLiteral("@@ -1 +1 @@"), 1, 1} << QStringLiteral("\u22EF") << QString();
        // With only an old number that one is shown. The added row below is the mirror case, with
        // only a new number, and both end up in the same single column.
        QTest::newRow("context old only") << DiffLine {DiffLine::Kind::context, QStringLiteral("a"), 12, {}} << QStringLiteral("12") << QString();
        QTest::newRow("no numbers") << DiffLine {DiffLine::Kind::context, QStringLiteral("a"), {}, {}} << QString() << QString();
        QTest::newRow("added") << DiffLine {DiffLine::Kind::added, QStringLiteral("a"), {}, 7} << QStringLiteral("7") << QStringLiteral("+");
        // The sign is U+2212, the true minus, and not the hyphen on the keyboard, so a comparison
        // with "-" would fail.
        QTest::newRow("removed, minus sign") << DiffLine {DiffLine::Kind::removed, QStringLiteral("a"), 7, {}} << QStringLiteral("7") << QStringLiteral("\u2212");
    }
    void numberAndSign()
    {
        QFETCH(DiffLine, line);
        QFETCH(QString, number);
        QFETCH(QString, sign);
        QCOMPARE(DiffLinesView::numberText(line), number);
        QCOMPARE(DiffLinesView::signText(line), sign);
    }

    // Compares the child widgets of a view of 10 rows with those of one of 10000. Equal numbers
    // show that rows add no widgets, without fixing how many the scroll area itself has.
    void noWidgetPerLine()
    {
        DiffLinesView small, large;
        small.resize(400, 300);
        large.resize(400, 300);
        small.setDiff(diffOf(manyLines(10)));
        large.setDiff(diffOf(manyLines(10000)));
        small.show();
        large.show();
        QVERIFY(QTest::qWaitForWindowExposed(&large));
        QCOMPARE(large.findChildren<QWidget *>().size(), small.findChildren<QWidget *>().size());
        // Scrolls a page at a time down to the end.
        QVERIFY(large.verticalScrollBar()->maximum() > 9000 * large.rowHeight());
        // The range was just checked against 9000 rows' height instead of 10000, which leaves room
        // for the page that is visible at the end and for the margins.
        large.verticalScrollBar()->setValue(large.verticalScrollBar()->maximum());
        // Row indexes start at zero, so the last of 10000 rows is 9999. The point is 6 pixels
        // above the bottom edge: at full scroll the last row must reach at least that far down,
        // with no larger gap below it.
        QCOMPARE(large.rowAt(QPoint(10, large.viewport()->height() - 6)), std::optional<int>(int(large.diff()->lines.size()) - 1));
    }

    // 400 wide letters cannot fit in 300 pixels, so there must be a sideways range.
    void wideLineScrollsSideways()
    {
        DiffLinesView view;
        view.resize(300, 200);
        view.setDiff(diffOf({{DiffLine::Kind::added, QString(400, QLatin1Char('w')), {}, 1}}));
        view.show();
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        const int left = view.textLeft();
        view.horizontalScrollBar()->setValue(100);
        // textLeft() is a position in the viewport, so it moves against the scroll bar: scrolling
        // right by 100 takes 100 off it. Selection and hit tests must therefore read it after
        // scrolling.
        QCOMPARE(view.textLeft(), left - 100);
        // An empty text keeps its row's full height.
        DiffLinesView empty;
        empty.setDiff(diffOf({{DiffLine::Kind::added, QString(), {}, 1}, {DiffLine::Kind::added, QStringLiteral("a"), {}, 2}}));
        empty.resize(300, 200);
        // Rows start 4 pixels from the top, so this point is one pixel inside the second row if
        // the empty first row has full height. Had the empty row collapsed to nothing, the second
        // row would end above this point and the answer would not be 1.
        QCOMPARE(empty.rowAt(QPoint(5, 4 + empty.rowHeight() + 1)), std::optional<int>(1));
    }

    // The button is tried on a hunk header and on an added line, the two kinds of row in this
    // diff.
    void askButtonOnChangedRowsOnly()
    {
        DiffLinesView view;
        view.resize(500, 200);
        const DiffLine added {DiffLine::Kind::added, QStringLiteral("let rooms = sorted()"), {}, 7};
        view.setDiff(diffOf({{DiffLine::Kind::hunk, QStringLiteral("@@ -7 +7 @@"), {}, {}}, added}));
        std::vector<DiffLine> asked;
        QObject::connect(&view, &views::DiffLinesView::asked, [&](const DiffLine &l) { asked.push_back(l); });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int h = view.rowHeight();
        // The 4 pixels are the margin above the first row, and half a row height aims at its
        // middle. The second row's middle is one full row height further down.
        hover(view.viewport(), QPoint(20, 4 + h / 2));
        QCOMPARE(view.hoveredRow(), std::optional<int>(0));
        QVERIFY(!view.askButtonRect()); // a hunk row has no button
        hover(view.viewport(), QPoint(20, 4 + h + h / 2));
        QCOMPARE(view.hoveredRow(), std::optional<int>(1));
        // The rectangle follows the hovered row, so it can only be read after the hover. It is in
        // viewport coordinates, which is why the click below also goes to the viewport.
        const std::optional<QRect> button = view.askButtonRect();
        QVERIFY(button);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button->center());
        // Comparing the whole vector checks two things: the signal came exactly once, and it
        // carried the complete line with its kind and number, not just the text.
        QCOMPARE(asked, std::vector<DiffLine> {added});
    }

    void rowTextSelectsAndCopies()
    {
        DiffLinesView view;
        view.resize(500, 200);
        view.setDiff(diffOf({{DiffLine::Kind::context, QStringLiteral("alpha beta"), 1, 1}, {DiffLine::Kind::added, QStringLiteral("gamma"), {}, 2}}));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int h = view.rowHeight();
        const int left = view.textLeft();
        // One pixel inside the text is before the middle of the first letter, so the selection
        // starts ahead of it and the "a" is included.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(left + 1, 4 + h / 2));
        // The pointer goes well past the end of the short text on the same row. The selection must
        // stop at the row's last letter and not run on into the next row.
        QTest::mouseMove(view.viewport(), QPoint(left + 400, 4 + h / 2));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(left + 400, 4 + h / 2));
        QCOMPARE(view.selectedText(), QStringLiteral("alpha beta"));
        view.setFocus();
        // Qt maps ControlModifier to the Command key on macOS, so this is the usual copy shortcut
        // on each platform.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha beta"));
        // Across rows.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(left + 1, 4 + h / 2));
        // There is no move between press and release, so the release itself must carry the
        // selection to its own position. The new press also drops the earlier selection.
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(left + 400, 4 + h + h / 2));
        // Rows are joined by a single line break with none at the end, and the plus sign of the
        // added row is not part of the copied text.
        QCOMPARE(view.selectedText(), QStringLiteral("alpha beta\ngamma"));
    }

    // ---- rows --------------------------------------------------------------------------------

    void counts_data()
    {
        QTest::addColumn<std::optional<qint64>>("added");
        QTest::addColumn<std::optional<qint64>>("removed");
        QTest::addColumn<QStringList>("texts");
        // A zero is left out and not shown as "+0".
        QTest::newRow("12 and 0") << std::optional<qint64>(12) << std::optional<qint64>(0) << QStringList {QStringLiteral("+12")};
        QTest::newRow("0 and 0") << std::optional<qint64>(0) << std::optional<qint64>(0) << QStringList {};
        // Only when both counts are absent does the word appear. Two zeros are known counts and
        // give nothing at all, and one absent count just drops its own part.
        QTest::newRow("both absent") << std::optional<qint64>() << std::optional<qint64>() << QStringList {QStringLiteral("binary")};
        QTest::newRow("only removed") << std::optional<qint64>() << std::optional<qint64>(3) << QStringList {QStringLiteral("\u22123")};
        // The number has no thousands separator, although the default locale set at the start
        // would put one in.
        QTest::newRow("both") << std::optional<qint64>(1234) << std::optional<qint64>(5) << QStringList {QStringLiteral("+1234"), QStringLiteral("\u22125")};
    }
    void counts()
    {
        QFETCH(std::optional<qint64>, added);
        QFETCH(std::optional<qint64>, removed);
        QFETCH(QStringList, texts);
        // The texts are gathered in the order parts() gives them, so the comparison also fixes
        // that added comes before removed.
        QStringList shown;
        for (const auto &p : ChangeCounts {added, removed}.parts())
            shown << p.text;
        QCOMPARE(shown, texts);
    }

    void fileLetters_data()
    {
        QTest::addColumn<std::optional<ChangeStatus>>("status");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("modified") << std::optional(ChangeStatus::modified) << QStringLiteral("M") << QColor(ui::Palette::gold);
        // A file without a status is treated as modified, in letter and in colour.
        QTest::newRow("absent") << std::optional<ChangeStatus>() << QStringLiteral("M") << QColor(ui::Palette::gold);
        QTest::newRow("added") << std::optional(ChangeStatus::added) << QStringLiteral("A") << QColor(ui::Palette::green);
        QTest::newRow("deleted") << std::optional(ChangeStatus::deleted) << QStringLiteral("D") << QColor(ui::Palette::red);
        QTest::newRow("renamed") << std::optional(ChangeStatus::renamed) << QStringLiteral("R") << QColor(ui::Palette::blue);
        // Untracked has the same green as added, so the letter is the only thing that tells the
        // two apart.
        QTest::newRow("untracked") << std::optional(ChangeStatus::untracked) << QStringLiteral("U") << QColor(ui::Palette::green);
    }
    void fileLetters()
    {
        QFETCH(std::optional<ChangeStatus>, status);
        QFETCH(QString, letter);
        QFETCH(QColor, colour);
        QCOMPARE(ChangedFileRow::letter(status), letter);
        QCOMPARE(ChangedFileRow::letterColour(status).current(), colour);
    }

    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // The slash stays with the folder, so folder and name put together give the path back
        // unchanged.
        QTest::newRow("two folders") << QStringLiteral("src/rooms/table.ts") << QStringLiteral("src/rooms/") << QStringLiteral("table.ts");
        QTest::newRow("no folder") << QStringLiteral("README.md") << QString() << QStringLiteral("README.md");
        // The cut is after the last slash, so a path ending in one has an empty name and
        // everything is folder. Code that shows the name must cope with that.
        QTest::newRow("ends in a slash") << QStringLiteral("vendor/lib/") << QStringLiteral("vendor/lib/") << QString();
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(ChangedFileRow::split(path), std::make_pair(folder, name));
    }

    void rowsHelpAndIndent()
    {
        // The third value is the path before the rename, and the help text puts it first, with the
        // arrow pointing to the present path.
        ChangedFile renamed {QStringLiteral("src/new.ts"), ChangeStatus::renamed, QStringLiteral("src/old.ts"), 0, 0};
        QCOMPARE(ChangedFileRow::help(renamed), QStringLiteral("src/old.ts \u2192 src/new.ts"));
        ChangedFileRow indented(renamed, false, true, {});
        // The clock is passed in, so the age text does not depend on the day the test runs.
        const auto now = [] { return QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate); };
        ChangeCommitRow commitRow(test::commit(QStringLiteral("0123456789abcdef0123456789abcdef01234567"), QStringLiteral("Subject"), false), true, {},
                                  nullptr, now);
        // The file row is indented and the commit row is not, and the difference of 20 pixels is
        // what places a commit's files visibly under it.
        QCOMPARE(indented.contentLeft() - commitRow.contentLeft(), 20);
        // The row shows the first seven characters, and the tooltip keeps the full hash.
        QCOMPARE(commitRow.shortHash(), QStringLiteral("0123456"));
        QCOMPARE(commitRow.toolTip(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
        QCOMPARE(commitRow.ageText(), QStringLiteral("5 min. ago"));
        // A hash of five characters is shorter than the cut and is shown whole, without padding.
        ChangeCommitRow shortOne(test::commit(QStringLiteral("ab12c"), QStringLiteral("Subject"), true), false, {}, nullptr, now);
        QCOMPARE(shortOne.shortHash(), QStringLiteral("ab12c"));
        int clicks = 0;
        ChangedFileRow clickable(test::file(QStringLiteral("a.ts"), ChangeStatus::modified), false, false, [&] { ++clicks; });
        clickable.resize(240, 24);
        QTest::mouseClick(&clickable, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // ---- changes line ----------------------------------------------------------------------------

    void changesLine()
    {
        using ChangesWords::Glyph;
        int clicks = 0;
        // The counts are 0 added and 5 removed, so by the rule tested in counts() only the removed
        // part is shown after the words.
        ChangesLineButton button({Glyph::changed, QStringLiteral("2 files changed"), 0, 5, {}}, false, [&] { ++clicks; });
        button.resize(360, button.sizeHint().height());
        QCOMPARE(button.shownTexts(), QStringList({QStringLiteral("2 files changed"), QStringLiteral("\u22125")}));
        // The accessible name holds the words alone; the line counts are not read out with it.
        QCOMPARE(button.accessibleName(), QStringLiteral("2 files changed"));
        QCOMPARE(button.toolTip(), QStringLiteral("Show changes"));
        QCOMPARE(button.fill(), QColor(ui::Palette::surface));
        QCOMPARE(button.outline(), QColor(ui::Palette::lineStrong));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The button is never shown, so the enter event is sent to it by hand. No leave event
        // follows, so the button counts as hovered for the rest of the test.
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.fill(), QColor(ui::Palette::raised));
        QCOMPARE(button.outline(), QColor(ui::Palette::lineBold));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // The same button is given new content and switched to open while still hovered. That
        // order matters: the last fill check is only worth something because hover and open hold
        // at once.
        button.set({Glyph::unpushed, QStringLiteral("1 commit not pushed"), {}, {}, QStringLiteral("to origin/main")}, true);
        QCOMPARE(button.toolTip(), QStringLiteral("Hide changes"));
        // The detail is joined to the words with one space.
        QCOMPARE(button.accessibleName(), QStringLiteral("1 commit not pushed to origin/main"));
        QCOMPARE(button.accessibleDescription(), QStringLiteral("Hides the changes"));
        QCOMPARE(button.fill(), ui::Palette::blue.opacity(0.08)); // hover changes nothing while open
    }

    // ---- push card -------------------------------------------------------------------------------

    void pushCardLinks()
    {
        UrlsOpened desktop;
        // A reference into the recorder, not a copy: clearing it below empties the recorder itself
        // before the next card is tried.
        std::vector<QUrl> &opened = desktop.urls;
        const QString https = QStringLiteral("https://git.example.com/team/app/commit/bbbbbbb");
        // A plain web address is no link; the card takes the second commit's https page.
        PushCard card(pushEntry({pushed(QStringLiteral("aaaaaaa"), QStringLiteral("http://git.example.com/team/app/commit/aaaaaaa")),
                                 pushed(QStringLiteral("bbbbbbb"), https)}));
        // The first commit's address is http and is passed over, so the link comes from the first
        // commit in the list that has a usable https address.
        QCOMPARE(card.link(), std::optional(QUrl(https)));
        QCOMPARE(card.commitRows().size(), qsizetype(2));
        // The object name tells which kind of row was built: a plain one for the http commit, a
        // clickable one for the https commit.
        QCOMPARE(card.commitRows()[0]->objectName(), QStringLiteral("PushCommitRow"));
        QCOMPARE(card.commitRows()[1]->objectName(), QStringLiteral("PushCommitButton"));
        QCOMPARE(card.accessibleDescription(), QStringLiteral("Opens the newest commit in the browser"));
        card.clickCard();
        QCOMPARE(opened, std::vector<QUrl> {QUrl(https)});

        // A failed push has no link of its own, but its commit rows still open their pages.
        opened.clear();
        PushCard failed(pushEntry({pushed(QStringLiteral("ccccccc"), QStringLiteral("https://git.example.com/c"))}, QStringLiteral("pre-receive hook declined")));
        QVERIFY(!failed.link());
        // The card is never shown, so it gets a size by hand. The click further down aims at a
        // point inside a commit row and needs the rows to have a place.
        failed.resize(400, failed.sizeHint().height());
        failed.clickCard();
        // Clicking the failed card itself opens nothing. This must be checked before the row is
        // clicked, as that does add an address.
        QVERIFY(opened.empty());
        QWidget *row = failed.commitRows()[0];
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, row->height() / 2));
        QCOMPARE(opened, std::vector<QUrl> {QUrl(QStringLiteral("https://git.example.com/c"))});
        QVERIFY(failed.accessibleDescription().isEmpty());

        // Capitals count as https; no host, or no address at all, gives no link.
        QVERIFY(PushCard::link(pushEntry({pushed(QStringLiteral("d"), QStringLiteral("HTTPS://git.example.com/d"))})));
        // The scheme is right but the three slashes leave the host empty, so https alone is not
        // enough.
        QVERIFY(!PushCard::link(pushEntry({pushed(QStringLiteral("e"), QStringLiteral("https:///e"))})));
        QVERIFY(!PushCard::link(pushEntry({pushed(QStringLiteral("f"), QStringLiteral("not an address"))})));
        // Without commits: only the header.
        PushCard bare(pushEntry({}));
        QVERIFY(bare.commitRows().isEmpty());
        QVERIFY(!bare.link());
    }

    // ---- the pane over a real client ------------------------------------------------------------

    void paneAsksWhenShownAndFollowsTheList()
    {
        PairedDaemon d;
        d.id = QStringLiteral("here");
        MacLink link(d);
        attachFeatureClients(link);
        // The branch is one commit ahead of its upstream and none behind. The push button checked
        // further down depends on that.
        const SessionChanges summary {QStringLiteral("main"), QStringLiteral("origin/main"), QStringLiteral("origin"), 1, 0, 1, 2, 5, 1, {}};
        link.setSortedSessions({test::changesSession(QStringLiteral("s1"), summary)});
        link.client<MacChanges>()->setOffered(true);
        Caught caught;
        // The hook has to be in place before the pane is shown, because showing it sends the first
        // ask and the count below expects to find it.
        caught.attach(link.client<MacChanges>());
        test::LinksHost host;
        host.linkList = {&link};

        ChangesPane pane(QStringLiteral("s1"), ToolTab {Tool::changes, QStringLiteral("s1")}, &host);
        pane.resize(900, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        ChangesTab *tab = pane.shownTab();
        QVERIFY(tab);
        QCOMPARE(tab->mainState(), QStringLiteral("spinner"));
        // Until the list has come, it is not known whether there is anything to commit, so there
        // is no button.
        QVERIFY(!tab->askToCommitButton());
        QCOMPARE(caught.count(QStringLiteral("changes")), 1);

        // The empty second value marks this as the list of the working folder. The answer for one
        // commit, further down, carries that commit's hash there.
        ChangesList list {QStringLiteral("s1"), {}, {test::file(QStringLiteral("src/a.ts"), ChangeStatus::modified), test::file(QStringLiteral("b.ts"), ChangeStatus::added)},
                          std::vector<ChangeCommit> {test::commit(QStringLiteral("1111111aaaa"), QStringLiteral("First"), false),
                                                     test::commit(QStringLiteral("2222222bbbb"), QStringLiteral("Second"), true)},
                          {}};
        link.client<MacChanges>()->received(list);
        // The view may redraw after received() has returned, so this waits for the state. The
        // checks below it then rely on the lists being built.
        QTRY_COMPARE(tab->mainState(), QStringLiteral("lists"));
        // The branch chip is a small rounded capsule round its name, centred in the header,
        // not a grey box the header's height.
        {
            auto *chip = tab->findChild<ui::ElidedLabel *>(QStringLiteral("ChangesBranch"));
            auto *header = tab->findChild<QWidget *>(QStringLiteral("ChangesHeader"));
            QVERIFY(chip && header && chip->isVisible());
            QCOMPARE(chip->text(), QStringLiteral("main"));
            // The chip may be at most 6 pixels taller than its text, about 3 above and 3 below,
            // which rules out one stretched to the header's height.
            QVERIFY2(chip->height() <= chip->fontMetrics().height() + 6, qPrintable(QString::number(chip->height())));
            const QRect at(chip->mapTo(header, QPoint(0, 0)), chip->size());
            // Two pixels of slack cover rounding when heights are odd.
            QVERIFY(qAbs(at.center().y() - header->height() / 2) <= 2);
            const QImage shot = header->grab().toImage();
            const QColor fill = ui::ThemedColor(ui::Palette::line).current();
            // Filled inside, and the header's own ground above and below it.
            QVERIFY(test::colourDistance(test::colourAt(shot, header, chip, QPointF(4, chip->height() / 2.0)), fill) <= 6);
            // The sample is 3 pixels under the header's top edge at the chip's middle, so it lies
            // straight above the chip and would show its fill if the chip were too tall.
            const QColor ground = test::colourAt(shot, header, header, QPointF(at.center().x(), 3));
            // Without this, a chip painted in the header's own colour could pass the other
            // samples, as inside and outside would look the same.
            QVERIFY(test::colourDistance(ground, test::colourAt(shot, header, chip, QPointF(4, chip->height() / 2.0))) > 3);
            QCOMPARE(test::colourAt(shot, header, header, QPointF(at.center().x(), header->height() - 5)).rgb(), ground.rgb());
        }
        // Nobody has clicked yet: the first file of the list is selected when the list arrives,
        // and that selection sends the one diff ask counted next.
        QCOMPARE(tab->selected(), std::optional(MacChanges::DiffKey {QStringLiteral("s1"), QStringLiteral("src/a.ts"), {}}));
        QCOMPARE(caught.count(QStringLiteral("changes.diff")), 1);
        QVERIFY(!tab->isStacked());
        QVERIFY(tab->askToCommitButton());
        QVERIFY(tab->pushButton());
        QCOMPARE(tab->pushButton()->toolTip(), QStringLiteral("Push to origin/main"));
        QStringList headers;
        for (auto *h : test::rowsOf<ChangesSectionHeader>(tab->fileList()))
            headers << h->shownTitle() + QLatin1Char(' ') + h->detail();
        // The flag given to each commit decides its section: false puts "First" under not pushed,
        // true puts "Second" under pushed this session. A section's count comes from the list, not
        // from the summary.
        QCOMPARE(headers, QStringList({QStringLiteral("NOT COMMITTED 2 files"), QStringLiteral("NOT PUSHED 1 commit"), QStringLiteral("PUSHED THIS SESSION 1 commit")}));

        // A click on the selected file asks for its diff again.
        auto rows = test::rowsOf<ChangedFileRow>(tab->fileList());
        QCOMPARE(rows.size(), qsizetype(2));
        rows[0]->click();
        QCOMPARE(caught.count(QStringLiteral("changes.diff")), 2);

        // Opening a commit asks for its files every time, with a spinner meanwhile.
        tab->toggleCommit(QStringLiteral("1111111aaaa"));
        // The total was 1 from the pane's own ask, and opening the commit adds one.
        QCOMPARE(caught.count(QStringLiteral("changes")), 2);
        QTRY_VERIFY(tab->fileList()->findChild<QWidget *>(QStringLiteral("ChangesCommitSpinner")));
        link.client<MacChanges>()->received(ChangesList {QStringLiteral("s1"), QStringLiteral("1111111aaaa"), {test::file(QStringLiteral("c.ts"), ChangeStatus::deleted)}, {}, {}});
        // Two files of the working folder plus the one of the opened commit. The rows are looked
        // up again here, since the list has changed since the last lookup.
        QTRY_COMPARE(test::rowsOf<ChangedFileRow>(tab->fileList()).size(), qsizetype(3));
        tab->select({QStringLiteral("s1"), QStringLiteral("c.ts"), QStringLiteral("1111111aaaa")});
        tab->toggleCommit(QStringLiteral("1111111aaaa"));
        QCOMPARE(tab->selected()->commit, std::optional<QString>(QStringLiteral("1111111aaaa"))); // closing keeps it
        // Opening it again asks again although its files have already come. Closing sent nothing,
        // so the total is the pane's first ask plus two openings.
        tab->toggleCommit(QStringLiteral("1111111aaaa"));
        QCOMPARE(caught.count(QStringLiteral("changes")), 3);

        // A new list without the selected working file moves the selection to its first file.
        tab->select({QStringLiteral("s1"), QStringLiteral("b.ts"), {}});
        // Taken after select(), so an ask that select() itself sends is not counted in the
        // differences below.
        const int diffsBefore = caught.count(QStringLiteral("changes.diff"));
        // Only the files are replaced and the commits stay, so what is tested is a selected file
        // that has gone from the list.
        list.files = {test::file(QStringLiteral("z.ts"), ChangeStatus::untracked)};
        link.client<MacChanges>()->received(list);
        QTRY_COMPARE(tab->selected(), std::optional(MacChanges::DiffKey {QStringLiteral("s1"), QStringLiteral("z.ts"), {}}));
        QCOMPARE(caught.count(QStringLiteral("changes.diff")), diffsBefore + 1);

        // The summary changes: the list and the selection's diff are asked for again.
        const int listsBefore = caught.count(QStringLiteral("changes"));
        // Two numbers differ from the first summary, 2 to 3 and 5 to 6, with the same branch and
        // upstream. That is enough to count as changed.
        Session changed = test::changesSession(QStringLiteral("s1"), SessionChanges {QStringLiteral("main"), QStringLiteral("origin/main"), QStringLiteral("origin"), 1, 0, 1, 3, 6, 1, {}});
        link.setSortedSessions({changed});
        QTRY_COMPARE(caught.count(QStringLiteral("changes")), listsBefore + 1);
        // Two more than the remembered count: one ask from the move to z.ts and one from this
        // change of summary.
        QCOMPARE(caught.count(QStringLiteral("changes.diff")), diffsBefore + 2);

        // Narrow: the lists stand above the diff, at most 220 points high with a selection.
        pane.resize(500, 600);
        // At 900 wide the parts stood side by side, at 500 they are stacked. The test fixes no
        // exact width for the switch, only that it lies between those two.
        QTRY_VERIFY(tab->isStacked());
        QVERIFY(tab->diffArea()->geometry().top() <= 220);

        // Push sends git.push; a refusal shows in gold under whatever is shown.
        QTest::mouseClick(tab->pushButton(), Qt::LeftButton);
        QCOMPARE(caught.count(QStringLiteral("git.push")), 1);
        // The client has to answer true, which says it took the refusal as its own. The text then
        // reaches the tab through the client.
        QVERIFY(link.client<MacChanges>()->refused(QStringLiteral("git.push"), std::nullopt, QStringLiteral("Nothing to push.")));
        QTRY_COMPARE(tab->refusalText(), QStringLiteral("Nothing to push."));
    }

    void pushControl_data()
    {
        QTest::addColumn<std::optional<SessionChanges>>("summary");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("control"); // "push:<help>", "pushing", "none", "disabled:<help>"
        // Builds a summary from the values the push control depends on and sets the rest to zero,
        // so a row differs from its neighbour only in what it tests.
        const auto s = [](std::optional<QString> b, std::optional<QString> u, std::optional<QString> r, qint64 ahead, qint64 commits, std::optional<bool> pushing = {}) {
            return std::optional(SessionChanges {b, u, r, ahead, 0, commits, 0, 0, 0, pushing});
        };
        const QString main_ = QStringLiteral("main"), up = QStringLiteral("origin/main"), origin = QStringLiteral("origin");
        QTest::newRow("upstream ahead 1") << s(main_, up, origin, 1, 1) << false << QStringLiteral("push:Push to origin/main");
        // Same numbers as the row above, but a push is under way, so the mark takes the button's
        // place.
        QTest::newRow("pushing") << s(main_, up, origin, 1, 1, true) << false << QStringLiteral("pushing");
        QTest::newRow("upstream ahead 0") << s(main_, up, origin, 0, 0) << false << QStringLiteral("none");
        QTest::newRow("no upstream, no commits") << s(main_, {}, origin, 0, 0) << false << QStringLiteral("none");
        // Two commits wait, but without a remote there is nowhere to send them, so no button is
        // offered.
        QTest::newRow("no upstream, no remote") << s(main_, {}, {}, 0, 2) << false << QStringLiteral("none");
        QTest::newRow("no branch") << s({}, {}, origin, 0, 2) << false << QStringLiteral("none");
        // Without an upstream the ahead count is 0 and says nothing, so the 2 commits decide. The
        // target in the help is put together from remote and branch.
        QTest::newRow("remote and branch") << s(main_, {}, origin, 0, 2) << false << QStringLiteral("push:Push to origin/main");
        // While the agent works the button stays in its place, disabled, and its help gives the
        // reason where the target would be.
        QTest::newRow("working") << s(main_, up, origin, 1, 1) << true << QStringLiteral("disabled:The agent is working");
    }
    void pushControl()
    {
        QFETCH(std::optional<SessionChanges>, summary);
        QFETCH(bool, working);
        QFETCH(QString, control);
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        Session s = test::changesSession(QStringLiteral("s1"), summary);
        if (working)
            s.status = SessionStatus::working;
        link.setSortedSessions({s});
        test::LinksHost host;
        host.linkList = {&link};
        // The tab is built without a pane and never shown, and the result is read at once, so the
        // header's controls must be ready when the constructor returns.
        ChangesTab tab(&link, QStringLiteral("s1"), &host);
        tab.resize(700, 400);
        // The three outcomes are folded into one text so that a table row can state them. The
        // pushing mark is looked at first, so a button is only read when there is no mark.
        QString shown = QStringLiteral("none");
        if (tab.pushingMark())
            shown = QStringLiteral("pushing");
        else if (auto *b = tab.pushButton())
            shown = (b->isEnabled() ? QStringLiteral("push:") : QStringLiteral("disabled:")) + b->toolTip();
        QCOMPARE(shown, control);
    }

    void notes_data()
    {
        QTest::addColumn<std::optional<SessionChanges>>("summary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        // Only the number of commits to pull varies, and nothing is ahead or changed, so each row
        // made with it lands on the note.
        const auto up = [](qint64 behind) { return std::optional(SessionChanges {QStringLiteral("main"), QStringLiteral("origin/main"), QStringLiteral("origin"), 0, behind, 0, 0, 0, 0, {}}); };
        QTest::newRow("not git") << std::optional<SessionChanges>() << QStringLiteral("Not a git folder")
                                 << QStringLiteral("This session's folder is not in a git repository, so there is nothing to compare with.");
        QTest::newRow("up to date") << up(0) << QStringLiteral("Nothing changed") << QStringLiteral("app is the same as its last commit, and up to date with origin/main.");
        // One commit is singular and three are plural, so both forms need their own row.
        QTest::newRow("one to pull") << up(1) << QStringLiteral("Nothing changed") << QStringLiteral("app is the same as its last commit, and origin/main has 1 commit to pull.");
        QTest::newRow("three to pull") << up(3) << QStringLiteral("Nothing changed") << QStringLiteral("app is the same as its last commit, and origin/main has 3 commits to pull.");
        // Without an upstream the sentence ends after the last commit, with no word about being up
        // to date.
        QTest::newRow("no upstream") << std::optional(SessionChanges {QStringLiteral("main"), {}, {}, 0, 0, 0, 0, 0, 0, {}}) << QStringLiteral("Nothing changed")
                                     << QStringLiteral("app is the same as its last commit.");
    }
    void notes()
    {
        QFETCH(std::optional<SessionChanges>, summary);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        link.setSortedSessions({test::changesSession(QStringLiteral("s1"), summary)});
        // A list is cached (an earlier ask's answer); a session without a summary still is not a
        // git folder.
        MacChanges *c = link.client<MacChanges>();
        c->setOffered(true);
        // The ask below would otherwise go out through the hook; its frame is dropped, since the
        // answer is given by hand.
        c->send = [](const ClientFrame &) {};
        c->askList(QStringLiteral("s1"));
        // The commits are a list that is present but empty. That differs from the absent list in
        // the answer about a single commit in the pane test.
        c->received(ChangesList {QStringLiteral("s1"), {}, {}, std::vector<ChangeCommit> {}, {}});
        test::LinksHost host;
        host.linkList = {&link};
        ChangesTab tab(&link, QStringLiteral("s1"), &host);
        // Read straight after construction with no waiting: with the list already cached, the tab
        // must not pass through its spinner.
        QCOMPARE(tab.mainState(), QStringLiteral("note"));
        QCOMPARE(tab.note()->title(), title);
        QCOMPARE(tab.note()->detail(), detail);
    }

    void noSession()
    {
        test::LinksHost host;
        // The host has no links, so the session cannot be found. The pane must have its note ready
        // from the constructor and must not build a tab.
        ChangesPane pane(QStringLiteral("g"), ToolTab {Tool::changes, QStringLiteral("gone")}, &host);
        QVERIFY(pane.shownNote());
        QCOMPARE(pane.shownNote()->title(), QStringLiteral("No session"));
        QCOMPARE(pane.shownNote()->detail(), QStringLiteral("The session these changes were of has ended."));
        QVERIFY(!pane.shownTab());
    }

    // The hand-over keeps unsent text: the new words follow it after a blank line.
    void handOverKeepsTheDraft_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("askLine");
        QTest::addColumn<QString>("expected");
        // The quote names the file and line, then fences the line with its sign in front: an added
        // "x" becomes "+x". It ends in a line break, so text typed after it starts on a new line.
        const QString quote = QStringLiteral("In src/a.ts, line 7:\n```\n+x\n```\n");
        QTest::newRow("commit, nothing waiting") << QString() << false << QStringLiteral("Commit these changes.");
        QTest::newRow("commit after a draft") << QStringLiteral("Also rename it") << false << QStringLiteral("Also rename it\n\nCommit these changes.");
        QTest::newRow("line after a draft") << QStringLiteral("Look at") << true << QStringLiteral("Look at\n\n") + quote;
        QTest::newRow("line, nothing waiting") << QString() << true << quote;
    }
    void handOverKeepsTheDraft()
    {
        QFETCH(QString, waiting);
        QFETCH(bool, askLine);
        QFETCH(QString, expected);
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        // The summary is present but has nothing in it, so the session still counts as being in a
        // git folder.
        link.setSortedSessions({test::changesSession(QStringLiteral("s1"), SessionChanges {})});
        test::LinksHost host;
        host.linkList = {&link};
        // With nothing waiting no entry is made at all, so the hand-over is also tried on a
        // session that has no draft yet.
        if (!waiting.isEmpty())
            host.drafts[QStringLiteral("s1")] = waiting;
        ChangesTab tab(&link, QStringLiteral("s1"), &host);
        if (askLine) {
            // A diff line has no path of its own, so the file named in the quote comes from the
            // selection, which must be set before asking.
            tab.select({QStringLiteral("s1"), QStringLiteral("src/a.ts"), {}});
            tab.askAbout(DiffLine {DiffLine::Kind::added, QStringLiteral("x"), {}, 7});
        } else {
            tab.askToCommit();
        }
        QCOMPARE(host.drafts[QStringLiteral("s1")], expected);
        // The host is told exactly once to go to the session, so the user lands where the text was
        // put.
        QCOMPARE(host.selections, std::vector<QString> {QStringLiteral("s1")});
    }

    void copyPathIsRelative()
    {
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        link.setSortedSessions({test::changesSession(QStringLiteral("s1"), SessionChanges {})});
        test::LinksHost host;
        host.linkList = {&link};
        ChangesTab tab(&link, QStringLiteral("s1"), &host);
        // The clipboard must get the path just as the selection holds it, without the session's
        // folder in front.
        tab.select({QStringLiteral("s1"), QStringLiteral("src/rooms/table.ts"), {}});
        tab.copyPath();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("src/rooms/table.ts"));
    }

    // ---- screenshots --------------------------------------------------------------------------

    void screenshots()
    {
        PairedDaemon d;
        d.id = QStringLiteral("here");
        MacLink link(d);
        attachFeatureClients(link);
        const SessionChanges summary {QStringLiteral("rooms-table"), QStringLiteral("origin/rooms-table"), QStringLiteral("origin"), 1, 0, 1, 3, 42, 7, {}};
        link.setSortedSessions({test::changesSession(QStringLiteral("s1"), summary)});
        link.client<MacChanges>()->setOffered(true);
        link.client<MacChanges>()->send = [](const ClientFrame &) {};
        // The files cover the looks a row can have: plain counts, a rename with its old path, no
        // counts at all, and an untracked file. One commit is pushed and one is not, so both
        // commit sections appear.
        ChangesList list {QStringLiteral("s1"), {},
                          {test::file(QStringLiteral("src/rooms/table.ts"), ChangeStatus::modified, 30, 6),
                           ChangedFile {QStringLiteral("src/rooms/floor.ts"), ChangeStatus::renamed, QStringLiteral("src/floor.ts"), 2, 1},
                           test::file(QStringLiteral("assets/plan.png"), ChangeStatus::added, {}, {}),
                           test::file(QStringLiteral("notes.md"), ChangeStatus::untracked, 10, 0)},
                          std::vector<ChangeCommit> {test::commit(QStringLiteral("3f2a9c1d00"), QStringLiteral("Sort rooms by floor"), false),
                                                     test::commit(QStringLiteral("9b8e7d6c00"), QStringLiteral("Add the rooms table"), true)},
                          {}};
        // Answers to earlier asks, cached before the pane opens.
        link.client<MacChanges>()->askList(QStringLiteral("s1"));
        link.client<MacChanges>()->askDiff(MacChanges::DiffKey {QStringLiteral("s1"), QStringLiteral("src/rooms/table.ts"), {}}, QStringLiteral("s1"));
        link.client<MacChanges>()->received(list);
        // The numbers run on as in a real diff: the removed line takes old 6 only, so the first
        // added line is new 6, and the closing brace ends up as old 7 and new 8.
        std::vector<DiffLine> lines {{DiffLine::Kind::hunk, QStringLiteral("@@ -4,6 +4,7 @@ export function rooms()"), {}, {}},
                                     {DiffLine::Kind::context, QStringLiteral("  const all = load();"), 4, 4},
                                     {DiffLine::Kind::context, QStringLiteral("  if (!all) return [];"), 5, 5},
                                     {DiffLine::Kind::removed, QStringLiteral("  return all;"), 6, {}},
                                     {DiffLine::Kind::added, QStringLiteral("  return all.sort(byFloor);"), {}, 6},
                                     {DiffLine::Kind::added, QStringLiteral("  // floors first, then names"), {}, 7},
                                     {DiffLine::Kind::context, QStringLiteral("}"), 7, 8}};
        // The path is that of the first file in the list, which the tab selects by itself, so the
        // picture shows this diff.
        link.client<MacChanges>()->received(FileDiff {QStringLiteral("s1"), QStringLiteral("src/rooms/table.ts"), {}, lines, {}, {}});
        test::LinksHost host;
        host.linkList = {&link};
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // The scheme is chosen before any view of the round is built. The views are local to
            // the loop, so none carries over from light to dark.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString look = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            ChangesPane wide(QStringLiteral("s1"), ToolTab {Tool::changes, QStringLiteral("s1")}, &host);
            wide.resize(820, 420);
            wide.show();
            QVERIFY(QTest::qWaitForWindowExposed(&wide));
            // Waits for the diff to be in the view, since otherwise the picture could show the
            // spinner.
            QTRY_VERIFY(wide.shownTab()->diffView()->diff().has_value());
            test::saveArtifact(&wide, QStringLiteral("changes-pane-side-by-side-") + look);
            wide.resize(480, 620);
            QTRY_VERIFY(wide.shownTab()->isStacked());
            // The stacked state can be true before the new layout is painted, so the events get a
            // moment to run before the picture is taken.
            QTest::qWait(50);
            test::saveArtifact(&wide, QStringLiteral("changes-pane-stacked-") + look);

            DiffLinesView binary;
            binary.resize(420, 160);
            binary.setDiff(FileDiff {QStringLiteral("s1"), QStringLiteral("assets/plan.png"), {}, {}, true, {}});
            binary.show();
            test::saveArtifact(&binary, QStringLiteral("changes-binary-note-") + look);

            // ChangesWords::line() gives an optional, and it is dereferenced without a check. This
            // summary has changes and so has a line; one without any would need the check.
            ChangesLineButton line(*ChangesWords::line(summary), false, {});
            line.resize(420, line.sizeHint().height());
            line.show();
            test::saveArtifact(&line, QStringLiteral("changes-line-") + look);

            PushCard ok(pushEntry({pushed(QStringLiteral("3f2a9c1d00"), QStringLiteral("https://git.example.com/app/commit/3f2a9c1d00")),
                                   pushed(QStringLiteral("9b8e7d6c00"), QStringLiteral("https://git.example.com/app/commit/9b8e7d6c00"))}));
            ok.resize(460, ok.sizeHint().height());
            ok.show();
            test::saveArtifact(&ok, QStringLiteral("push-card-") + look);
            PushCard bad(pushEntry({pushed(QStringLiteral("3f2a9c1d00"), {})}, QStringLiteral("remote: refused by the pre-receive hook\n! [remote rejected] main -> main (pre-receive hook declined)")));
            // The failure text wraps, so the height depends on the width. QWidget answers -1 when
            // it has no such height, and then the size hint is used.
            bad.resize(460, bad.heightForWidth(460) > 0 ? bad.heightForWidth(460) : bad.sizeHint().height());
            bad.show();
            test::saveArtifact(&bad, QStringLiteral("push-card-failed-") + look);
        }
    }
};

// Makes the main function with its QApplication and runs the class. The moc output is included
// after it because a class with Q_OBJECT that is declared in a .cpp file needs its generated code
// in the same file.
QTEST_MAIN(ChangesViewsTest)
#include "test_changes_views.moc"
