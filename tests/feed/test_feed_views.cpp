// The feed's text views: blocks, pieces and their fonts, the table layout, the code blocks'
// copy buttons and the background-tasks card; with screenshots in both appearances.

#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "UI/Controls/ElidedLabel.h"
#include "Features/Feed/Views/BackgroundTasksCard.h"
#include "UI/Controls/LazyColumn.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Palette.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Selection/TextSelectionGroup.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::ui;

namespace {

// A fixed moment from which the sample tasks' start times are counted and to which the tests set
// the activity clock, so those running times are the same on every run.
const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

// A page in the window background holding one view at a given width.
class Page : public QWidget {
public:
    // The attribute lets show() make the widgets visible to Qt and lay them out without putting a
    // window on the screen. The margins of 20 on each side are the 40 that fit() takes off the
    // width and adds to the height.
    explicit Page(int width) : m_width(width)
    {
        setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
    }
    // The page becomes the view's parent and deletes it, which is why the tests create views with
    // a bare new.
    void hold(QWidget *view)
    {
        view->setParent(this);
        layout()->addWidget(view);
    }
    // Gives the page the height its views need at its fixed width. A page of 520 offers 480 inside
    // its margins; views whose height depends on width are asked at that width, others give their
    // size hint. Call it after hold(), and again after a click that changes a view's height,
    // before reading any geometry.
    void fit()
    {
        const int inner = m_width - 40;
        int h = 0;
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget *w = layout()->itemAt(i)->widget();
            h += w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height();
        }
        resize(m_width, h + 40 + layout()->spacing() * (layout()->count() - 1));
        // Activating the layout places the children at once, and processing events delivers the
        // layout and resize work still queued. Without both, positions read right after this call
        // could be stale.
        show();
        layout()->activate();
        QCoreApplication::processEvents();
    }

protected:
    // The colour is resolved at each paint, so the page follows the scheme a test has chosen.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Palette::background.current());
    }

private:
    int m_width;
};

// The pieces under a widget, in reading order of their frames.
QList<SelectablePieceView *> pieces(QWidget *root)
{
    // findChildren follows the object tree, so checks by index rely on the pieces being created in
    // reading order: a table's header cells first, then its rows from left to right.
    return root->findChildren<SelectablePieceView *>();
}

// The index counts format runs, not characters. Spaces between two styled words form a run of
// their own, and at() asserts on an index past the end.
QFont runFont(const StyledText &text, int index)
{
    return text.formats.at(index).format.font();
}

// Headings, a nested list, links, inline code, emphasis and struck text in one answer, so one
// picture covers them together.
const char *kLongAnswer =
    "## What changed\n"
    "The build failed because the **linker** could not find `libvterm`. I added it to the "
    "setup script and *rebuilt* everything from scratch, which took a while.\n"
    "\n"
    "- `scripts/setup.sh` installs **libvterm-dev**\n"
    "- the terminal view links it\n"
    "  - nested: tests run offscreen\n"
    "\n"
    "See [the notes](https://example.org/notes) or `https://example.org/ci` for the run. "
    "~~Old approach~~ is gone.\n"
    "\n"
    "**Next steps**\n"
    "1. Run the tests\n"
    "2. Ship it\n";

// The colons align the columns leading, trailing and centred. As pieces, the header is 0 to 2, the
// first row 3 to 5 and the second 6 to 8, so 612 is piece 4 and the narrower 4 is piece 7.
const char *kTable =
    "| File | Lines | Status |\n"
    "|:-----|------:|:------:|\n"
    "| `Features/Session/Model/AgentText.cpp` | 612 | *new* |\n"
    "| README.md | 4 | changed |\n"
    "| a very long description cell that has to wrap when the room is short | 1 | ok |\n";

// The first block has a language and a line too long for the page; the second is a single line
// without a language. The two get different forms of the copy button.
const char *kCode =
    "Run this:\n"
    "```sh\n"
    "cmake -S . -B build -G Ninja && ninja -C build quorvel-desktop && ./build/App/quorvel-desktop --with-a-very-long-flag\n"
    "ctest --test-dir build\n"
    "```\n"
    "```\n"
    "one line\n"
    "```";

// The four tasks cover title and command both present, both absent, title only and command only.
// The tests address rows by index, so the order matters. The last one starts 30 seconds after t0,
// in the future.
std::vector<BackgroundTask> sampleTasks()
{
    return {
        {QStringLiteral("shell"), QStringLiteral("Dev server"), QStringLiteral("npm run dev -- --port 5173"), t0.addSecs(-125)},
        {QStringLiteral("agent"), std::nullopt, std::nullopt, t0.addSecs(-3725)},
        {QStringLiteral("workflow"), QStringLiteral("Nightly checks"), std::nullopt, t0.addSecs(-12)},
        {QStringLiteral("monitor"), std::nullopt,
         QStringLiteral("tail -f /var/log/very/long/path/to/some/service/output/that/keeps/going/server.log"),
         t0.addSecs(30)},
    };
}

} // namespace

class TestFeedViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyMarkdownShowsNothing();
    void blockSpacing();
    void pieceFonts();
    void headingSizes();
    void followsAppearance();
    void tableCellsInActivityText();
    void longTableShowsRowsInPages_data();
    void longTableShowsRowsInPages();
    void tableLayoutNaturalWidths();
    void tableLayoutShrinksAndAligns();
    void tableLayoutHeaderOnly();
    void codeBlockButtonOutsideGroup_data();
    void codeBlockButtonOutsideGroup();
    void codeBlockInGroupKeepsButtonClickable();
    void codeNeverWraps();
    void longParagraphShowsMoreOnDemand();
    void longCodeLineEndsInAMarker();
    void copyAcrossBlocks();
    void agentTextView();
    void backgroundCardTexts();
    void backgroundCardRows();
    void backgroundCardClock();
    void screenshots_data();
    void screenshots();
};

// The fonts come first because later tests compare families, weights and measured widths. The
// scheme is shared by the whole process, so tests that change it set it back to light.
void TestFeedViews::initTestCase()
{
    QVERIFY(loadFonts());
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
}

// Both kinds of view must take no room at all when there is nothing to show. Text made only of
// spaces and line breaks counts as nothing.
void TestFeedViews::emptyMarkdownShowsNothing()
{
    ActivityText text(QString(), Palette::ink, 13, false);
    QVERIFY(text.blockViews().isEmpty());
    QCOMPARE(text.heightForWidth(400), 0);
    AgentTextView view(QStringLiteral("  \n\n"));
    QVERIFY(view.blockViews().isEmpty());
    QCOMPARE(view.heightForWidth(400), 0);
}

void TestFeedViews::blockSpacing()
{
    Page page(520);
    auto *text = new ActivityText(QStringLiteral("# First\nbody\n## Second\nmore"), Palette::ink, 13, false);
    page.hold(text);
    page.fit();
    const auto blocks = text->blockViews();
    QCOMPARE(blocks.size(), 4);
    // A heading first has no extra space; later headings get 4 points more than the gap.
    QCOMPARE(blocks[0]->y(), 0);
    // bottom() is the last row inside a rectangle, so 1 is added to get the edge from which the
    // gap is measured.
    QCOMPARE(blocks[1]->y() - (blocks[0]->geometry().bottom() + 1), ui::LazyColumn::gap);
    QCOMPARE(blocks[2]->y() - (blocks[1]->geometry().bottom() + 1), ui::LazyColumn::gap + ui::LazyColumn::headingExtra);
    QCOMPARE(blocks[3]->y() - (blocks[2]->geometry().bottom() + 1), ui::LazyColumn::gap);
    // Text takes its natural width, not the whole row.
    QVERIFY(blocks[1]->width() < text->width() / 2);
}

void TestFeedViews::pieceFonts()
{
    const PieceStyle style(Qt::black, 13);
    QCOMPARE(style.regular.family(), QStringLiteral("IBM Plex Sans"));
    QCOMPARE(style.bold.weight(), QFont::DemiBold);
    QCOMPARE(style.mono.family(), QStringLiteral("JetBrains Mono"));
    // Inline code is one pixel smaller than the 13 pixel text around it.
    QCOMPARE(style.mono.pixelSize(), 12);

    const auto blocks = AgentText::parse(QStringLiteral("a *slanted* **bold** ***`code`*** ~~gone~~ [l](https://x.org)"));
    // The marks are gone from the text and live on as runs. Plain text and styled words alternate,
    // which makes ten runs: the odd ones are slanted, bold, code, struck and link, and the even
    // ones are the text between them.
    const StyledText piece = style.piece(blocks.first().styled, false);
    QCOMPARE(piece.text, QStringLiteral("a slanted bold code gone l"));
    QCOMPARE(piece.formats.size(), 10);
    // Emphasis is slanted in the regular face, not an italic face of another weight.
    QVERIFY(runFont(piece, 1).italic());
    QCOMPARE(runFont(piece, 1).weight(), QFont::Normal);
    QCOMPARE(runFont(piece, 3).weight(), QFont::DemiBold);
    // Code wins over bold.
    QCOMPARE(runFont(piece, 5).family(), QStringLiteral("JetBrains Mono"));
    // Code replaces the face and drops the bold, but the slant is kept.
    QVERIFY(runFont(piece, 5).italic());
    QVERIFY(piece.formats.at(7).format.fontStrikeOut());
    QVERIFY(piece.formats.at(9).format.isAnchor());
    QCOMPARE(piece.formats.at(9).format.anchorHref(), QStringLiteral("https://x.org"));
    // Each run carries the colour itself, links included, so no run depends on a colour set
    // elsewhere.
    for (const auto &f : piece.formats)
        QCOMPARE(f.format.foreground().color(), QColor(Qt::black));

    // A header cell with an italic word: bold and slanted.
    const StyledText header = style.piece(AgentText::inlineText(QStringLiteral("a *b*")), true);
    QCOMPARE(runFont(header, 1).weight(), QFont::DemiBold);
    QVERIFY(runFont(header, 1).italic());

    // Plain text is not parsed for marks; with no emoji in it, it stays a single run.
    const StyledText plain = plainPiece(QStringLiteral("prompt"), Qt::red, style.regular);
    QCOMPARE(plain.formats.size(), 1);
    QCOMPARE(plain.formats.first().format.foreground().color(), QColor(Qt::red));

    // Emoji take the colour emoji face in front of the run's own; a check mark stays text.
    const StyledText withEmoji = style.piece(AgentText::inlineText(QString::fromUtf8("**done \xe2\x9a\xa1** \xe2\x9c\x94 ok")), false);
    QCOMPARE(withEmoji.text, QString::fromUtf8("done \xe2\x9a\xa1 \xe2\x9c\x94 ok"));
    // The runs are the bold words, the bold emoji, and the rest. The check mark does not split the
    // last run.
    QCOMPARE(withEmoji.formats.size(), 3);
    // The order of the list is the order in which faces are tried. The text face stays second for
    // what the emoji face lacks, and the run keeps its weight.
    QCOMPARE(runFont(withEmoji, 1).families(), QStringList({QStringLiteral("Noto Color Emoji"), QStringLiteral("IBM Plex Sans")}));
    QCOMPARE(runFont(withEmoji, 1).weight(), QFont::DemiBold);
    QCOMPARE(runFont(withEmoji, 2).families().value(0), QStringLiteral("IBM Plex Sans"));
    const StyledText sent = plainPiece(QString::fromUtf8("ship it \xf0\x9f\x9a\x80"), Qt::red, style.regular);
    QCOMPARE(sent.formats.size(), 2);
    QCOMPARE(runFont(sent, 1).families().value(0), QStringLiteral("Noto Color Emoji"));
    QCOMPARE(ActivityText::feedFont().pixelSize(), 13);

    // A face that is not installed falls back: a family with only other weights is not enough.
    QVERIFY(hasFace(fontForPostScriptName(QStringLiteral("IBMPlexSans-SmBld"), 13)));
    QFont missing(QStringLiteral("IBM Plex Sans"));
    missing.setWeight(QFont::Black);
    // QFont substitutes the nearest match without reporting it, so a missing weight has to be
    // found by asking for exactly that face.
    QVERIFY(!hasFace(missing));
    QFont unknown(QStringLiteral("No Such Family Anywhere"));
    QVERIFY(!hasFace(unknown));

    QCOMPARE(horizontal(AgentText::Table::Align::leading), Qt::AlignLeft);
    QCOMPARE(horizontal(AgentText::Table::Align::center), Qt::AlignHCenter);
    QCOMPARE(horizontal(AgentText::Table::Align::trailing), Qt::AlignRight);
}

// The last argument decides whether a heading grows: with true it is 15 pixels over 13 pixel text,
// with false it keeps 13 and is set apart by weight alone. Code inside a heading stays at 12
// either way it is measured here.
void TestFeedViews::headingSizes()
{
    ActivityText large(QStringLiteral("# Big `code`"), Palette::ink, 13, true);
    auto *heading = qobject_cast<SelectablePieceView *>(large.blockViews().first());
    // The cast gives null if the first block is some other widget, and the test stops here before
    // using it.
    QVERIFY(heading);
    QCOMPARE(runFont(heading->text(), 0).pixelSize(), 15);
    QCOMPARE(runFont(heading->text(), 0).weight(), QFont::DemiBold);
    QCOMPARE(runFont(heading->text(), 1).family(), QStringLiteral("JetBrains Mono"));
    QCOMPARE(runFont(heading->text(), 1).pixelSize(), 12);

    ActivityText body(QStringLiteral("# Small"), Palette::ink, 13, false);
    heading = qobject_cast<SelectablePieceView *>(body.blockViews().first());
    QCOMPARE(runFont(heading->text(), 0).pixelSize(), 13);
    QCOMPARE(runFont(heading->text(), 0).weight(), QFont::DemiBold);
}

// The view is built once and the scheme changes under it. The colours are read from the stored
// text formats, so a mere repaint would not be enough to pass.
void TestFeedViews::followsAppearance()
{
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
    ActivityText text(QStringLiteral("words\n```\ncode\n```"), Palette::ink, 13, false);
    // The code's piece sits inside its block view and is not a block itself, so it is reached
    // through the block.
    auto colorOf = [&](int block) {
        auto *piece = block == 0 ? qobject_cast<SelectablePieceView *>(text.blockViews()[0])
                                 : text.findChild<CodeBlockView *>()->codePiece();
        return piece->text().formats.first().format.foreground().color();
    };
    QCOMPARE(colorOf(0), Palette::ink.resolve(ColorScheme::light));
    QCOMPARE(colorOf(1), Palette::ink.resolve(ColorScheme::light));
    // No events are processed before the next check, so the new colours must be in place when this
    // call returns.
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
    QCOMPARE(colorOf(0), Palette::ink.resolve(ColorScheme::dark));
    QCOMPARE(colorOf(1), Palette::ink.resolve(ColorScheme::dark));
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
}

void TestFeedViews::tableCellsInActivityText()
{
    Page page(600);
    auto *text = new ActivityText(QString::fromUtf8(kTable), Palette::ink, 13, false);
    page.hold(text);
    page.fit();
    const auto cells = pieces(text);
    // Three header cells, then three rows of three.
    QCOMPARE(cells.size(), 3 + 3 * 3);
    // Header cells are bold, body cells regular.
    QCOMPARE(runFont(cells[0]->text(), 0).weight(), QFont::DemiBold);
    QCOMPARE(runFont(cells[4]->text(), 0).weight(), QFont::Normal);
    // Cells of one row share their top edge.
    QCOMPARE(cells[3]->y(), cells[4]->y());
    QCOMPARE(cells[4]->y(), cells[5]->y());
    // The trailing column sits against its right edge: the narrower cell starts further right.
    QVERIFY(cells[7]->x() > cells[4]->x());
    // Equal right edges with different left edges show real trailing alignment; equal widths would
    // prove nothing.
    QCOMPARE(cells[7]->geometry().right(), cells[4]->geometry().right());
}

void TestFeedViews::longTableShowsRowsInPages_data()
{
    QTest::addColumn<bool>("feed"); // the feed's selectable text, or the markdown view outside it
    QTest::newRow("feed") << true;
    QTest::newRow("markdown view") << false;
}

// 250 rows appear in steps of 100: first 100, then 200, then the remaining 50. The button's text
// names what the next click adds, so it changes before the last step.
void TestFeedViews::longTableShowsRowsInPages()
{
    QFETCH(bool, feed);
    QString markdown = QStringLiteral("| a | b |\n|---|---|\n");
    for (int i = 0; i < 250; ++i)
        markdown += QStringLiteral("| %1 | x |\n").arg(i);
    Page page(600);
    QWidget *text = feed ? static_cast<QWidget *>(new ActivityText(markdown, Palette::ink, 13, false)) : new AgentTextView(markdown);
    page.hold(text);
    page.fit();
    // The guarded pointer turns null if a click replaced the table view instead of extending it.
    const QPointer<AgentTableView> table = text->findChild<AgentTableView *>();
    QVERIFY(table);
    // The table holds all its rows from the start; only the number shown grows.
    QCOMPARE(table->table().rows.size(), 250);
    QCOMPARE(table->shownRows(), 100);
    QVERIFY(table->moreButton());
    QCOMPARE(table->moreButton()->text(), QStringLiteral("Show 100 more rows"));
    const int before = table->height();
    table->moreButton()->click();
    page.fit();
    QCOMPARE(table->shownRows(), 200);
    QVERIFY(table->height() > before);
    QCOMPARE(table->moreButton()->text(), QStringLiteral("Show the last 50 rows"));
    table->moreButton()->click();
    QCOMPARE(table->shownRows(), 250);
    // isHidden() tells that the button itself was hidden, whereas isVisible() would also be false
    // because of a hidden parent.
    QVERIFY(table->moreButton()->isHidden());
    QCOMPARE(AgentTableView::moreRowsText(1), QStringLiteral("Show the last row"));
}

// Drives the layout without any view around it. Widgets are added in a fixed order: one header
// cell for each column, then the divider, then the body cells row by row. The layout tells them
// apart by position alone.
void TestFeedViews::tableLayoutNaturalWidths()
{
    QWidget host;
    // The size is the spacing: 12 between columns and 6 between rows.
    auto *layout = new AgentTableLayout({Qt::AlignLeft, Qt::AlignRight},
                                        QSizeF(12, 6), &host);
    auto add = [&](const QString &s) {
        auto *piece = SelectableText{plainPiece(s, Qt::black, PieceStyle(Qt::black, 13).regular), true}.make(&host);
        layout->addWidget(piece);
        return piece;
    };
    auto *h0 = add(QStringLiteral("Name"));
    auto *h1 = add(QStringLiteral("N"));
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    auto *c0 = add(QStringLiteral("short"));
    auto *c1 = add(QStringLiteral("12345"));

    const QList<qreal> natural = layout->columnWidths(std::nullopt);
    QCOMPARE(natural.size(), 2);
    // A width of 1e7 is as good as unlimited, so size() gives the width of the text on one line. A
    // column is as wide as its widest cell.
    QCOMPARE(natural[0], std::max(h0->size(1e7).width(), c0->size(1e7).width()));
    QCOMPARE(natural[1], c1->size(1e7).width());
    // No proposal and an infinite one both give the natural widths.
    QCOMPARE(layout->columnWidths(std::numeric_limits<qreal>::infinity()), natural);
    const QSizeF fits = layout->sizeThatFits(1000);
    // Two columns have one gap between them, and there is none at the outer edges.
    QCOMPARE(fits.width(), natural[0] + natural[1] + 12);
    QCOMPARE(fits, layout->sizeThatFits(std::nullopt));

    host.resize(1000, int(fits.height()));
    // The height is rounded up so that whole pixels still hold the last row.
    layout->setGeometry(QRect(0, 0, 1000, int(std::ceil(fits.height()))));
    // Placed from the left edge, no stretching; the divider spans the whole width.
    QCOMPARE(h0->x(), 0);
    QCOMPARE(divider->width(), 1000);
    QCOMPARE(divider->y(), h0->height() + 6);
    // Below the header come a gap of 6, the divider of 1 and another gap of 6; the divider counts
    // as a row with spacing on both sides.
    QCOMPARE(c0->y(), divider->y() + 1 + 6);
    // The narrower header cell in the trailing column ends where the column ends.
    QCOMPARE(h1->geometry().right(), c1->geometry().right());
    QVERIFY(h1->x() > c1->x());
}

// With 220 to share, 12 go to the gap. The short first column keeps its natural width, and the
// second takes the loss by wrapping, which makes its row taller.
void TestFeedViews::tableLayoutShrinksAndAligns()
{
    QWidget host;
    auto *layout = new AgentTableLayout({Qt::AlignHCenter, Qt::AlignLeft},
                                        QSizeF(12, 6), &host);
    const QFont font = PieceStyle(Qt::black, 13).regular;
    auto add = [&](const QString &s) {
        auto *piece = SelectableText{plainPiece(s, Qt::black, font), true}.make(&host);
        piece->setFont(font);
        layout->addWidget(piece);
        return piece;
    };
    auto *h0 = add(QStringLiteral("Key"));
    auto *h1 = add(QStringLiteral("Description"));
    // An empty widget fills the divider's place. Without it the first body cell would be taken for
    // the divider.
    layout->addWidget(new QWidget);
    auto *c0 = add(QStringLiteral("a"));
    auto *c1 = add(QStringLiteral("a long description that will certainly have to wrap over several lines here"));

    const QList<qreal> natural = layout->columnWidths(std::nullopt);
    const qreal room = 220;
    const QList<qreal> fitted = layout->columnWidths(room);
    // The narrow column keeps its width; the wide one gives way.
    QCOMPARE(fitted[0], natural[0]);
    QVERIFY(fitted[1] < natural[1]);
    // Half a pixel of slack allows for fractional text widths.
    QVERIFY(fitted[0] + fitted[1] + 12 <= room + 0.5);
    const QList<qreal> wide = layout->rowHeights(natural);
    const QList<qreal> narrow = layout->rowHeights(fitted);
    // Row 0 is the header, row 1 the divider and row 2 the body row with the long text.
    QVERIFY(narrow[2] > wide[2]);
    QCOMPARE(narrow.size(), 3);

    layout->setGeometry(QRect(0, 0, int(room), int(std::ceil(layout->sizeThatFits(room).height()))));
    // A cell in a centred column is centred.
    const qreal centre0 = h0->geometry().center().x();
    // Positions are whole pixels, so two cells centred on the same axis may differ by one.
    QVERIFY(std::abs(c0->geometry().center().x() - centre0) <= 1.0);
    QVERIFY(c1->height() > h1->height());
}

// A table with no body rows still has its divider, giving two rows with one gap: the header's
// height, 6, and the divider's 1.
void TestFeedViews::tableLayoutHeaderOnly()
{
    QWidget host;
    auto *layout = new AgentTableLayout({Qt::AlignLeft}, QSizeF(12, 6), &host);
    auto *h = SelectableText{plainPiece(QStringLiteral("Only"), Qt::black, PieceStyle(Qt::black, 13).regular), true}
                  .make(&host);
    layout->addWidget(h);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    QCOMPARE(layout->rowHeights(layout->columnWidths(std::nullopt)).size(), 2);
    QCOMPARE(layout->sizeThatFits(std::nullopt).height(), h->size(1e7).height() + 6 + 1);

    // With no columns the result is an empty list and a zero size, whatever room is offered.
    AgentTableLayout none({}, QSizeF(12, 6));
    QVERIFY(none.columnWidths(100).isEmpty());
    QCOMPARE(none.sizeThatFits(100), QSizeF(0, 0));
}

// The small form of the button is used only for a single line without a language; either a
// language or a second line brings the full form.
void TestFeedViews::codeBlockButtonOutsideGroup_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("compact");
    QTest::newRow("one line") << "```\nmake\n```" << true;
    QTest::newRow("one line with language") << "```sh\nmake\n```" << false;
    QTest::newRow("two lines") << "```\nmake\nmake test\n```" << false;
}

// Without a selection group the block makes its own copy button. Each row runs twice, for the
// feed's text and for the markdown view, and both must place and use the button alike.
void TestFeedViews::codeBlockButtonOutsideGroup()
{
    QFETCH(QString, markdown);
    QFETCH(bool, compact);
    for (int kind = 0; kind < 2; ++kind) {
        Page page(400);
        QWidget *view = kind == 0 ? static_cast<QWidget *>(new ActivityText(markdown, Palette::ink, 13, false))
                                  : new AgentTextView(markdown);
        page.hold(view);
        page.fit();
        auto *block = view->findChild<CodeBlockView *>();
        QVERIFY(block);
        CodeCopyButton *button = block->ownButton();
        QVERIFY(button);
        QCOMPARE(button->compact(), compact);
        // The button ends 4 pixels inside the block. The further 1 is there because right() is the
        // last column inside the rectangle.
        QCOMPARE(button->geometry().right(), block->width() - 1 - 4);
        if (compact)
            QVERIFY(std::abs(button->geometry().center().y() - block->height() / 2) <= 1);
        else
            QCOMPARE(button->y(), 4);
        QCOMPARE(button->objectName(), QStringLiteral("code-copy"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Copy code"));
        // The click puts the block's code on the clipboard and turns the name to Copied. The name
        // returns by itself after a moment, so the last check keeps the event loop running for up
        // to 3 seconds.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), block->code());
        QCOMPARE(button->accessibleName(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(button->accessibleName(), QStringLiteral("Copy code"), 3000);
    }
}

// With a group, a selection surface covers the feed and would take the clicks meant for a button
// inside the block. The button is therefore made by an overlay and marked as a hole in the
// surface.
void TestFeedViews::codeBlockInGroupKeepsButtonClickable()
{
    Page page(480);
    auto *feed = new QWidget;
    auto *column = new QVBoxLayout(feed);
    column->setContentsMargins(0, 0, 0, 0);
    TextSelectionGroup group;
    setTextSelectionGroup(feed, &group);
    page.hold(feed);
    // The text is created with the feed as its parent, after the feed has its group. The check on
    // the code piece below shows that the group reached it.
    auto *text = new ActivityText(QStringLiteral("Before\n```py\nprint('hi')\n```\nAfter"), Palette::ink, 13, false, feed);
    column->addWidget(text);
    SelectionSurfaceView *surface = installSelectionSurface(feed, &group);
    // The callback builds each button from a block's code and form, on the parent it is handed.
    // Marking it as a hole here lets mouse events through to it.
    installCodeCopyButtons(feed, [](const CodeCopyBlock &block, bool compact, QWidget *parent) -> QWidget * {
        auto *b = new CodeCopyButton(block.code, compact, parent);
        markSelectionSurfaceHole(b);
        return b;
    });
    page.fit();
    // The overlay's buttons may appear only after queued events have run; the retrying checks
    // below allow for more time.
    QTest::qWait(50);
    QCoreApplication::processEvents();

    auto *block = text->findChild<CodeBlockView *>();
    QVERIFY(block);
    // The block draws no button itself; the feed's overlay does, above the surface.
    QVERIFY(!block->ownButton());
    QCOMPARE(block->codePiece()->group(), &group);
    CodeCopyButton *button = nullptr;
    // The search starts at the page, because the button is not a child of the code block.
    QTRY_VERIFY((button = page.findChild<CodeCopyButton *>()) != nullptr);
    QTRY_VERIFY(button->isVisible());
    const QPoint centre = button->mapTo(&page, button->rect().center());
    // childAt() gives the topmost widget at a point, so this fails if the surface lies over the
    // button.
    QCOMPARE(page.childAt(centre), button);
    QVERIFY(surface);
    // The clipboard is emptied first so that text left by an earlier test cannot satisfy the
    // check.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("print('hi')"));
}

// The line of 204 characters is far wider than the page allows. It must stay on one line and be
// reached by scrolling, with the block itself kept within the page.
void TestFeedViews::codeNeverWraps()
{
    Page page(300);
    const QString line = QStringLiteral("x = ") + QString(200, u'a');
    auto *text = new ActivityText(QStringLiteral("```\n") + line + QStringLiteral("\n```"), Palette::ink, 13, false);
    page.hold(text);
    page.fit();
    auto *block = text->findChild<CodeBlockView *>();
    QVERIFY(!block->codePiece()->wraps());
    // One line, wider than the block, with room after it for the button.
    QCOMPARE(block->codePiece()->height(), int(std::ceil(block->codePiece()->size(1e7).height())));
    QVERIFY(block->codePiece()->width() > block->width());
    // 300 less the two margins of 20.
    QVERIFY(block->width() <= 260);
    // The padding belongs to the scrolled content, so at the far right the end of the line can be
    // moved clear of the button.
    QCOMPARE(block->scroller()->widget()->width(), block->codePiece()->width() + CodeBlockView::trailingPadding);
    block->scroller()->horizontalScrollBar()->setValue(block->scroller()->horizontalScrollBar()->maximum());
    // A maximum of 0 would mean there is nothing to scroll; moving to it and reading back a
    // positive value shows that the range is real.
    QVERIFY(block->scroller()->horizontalScrollBar()->value() > 0);
    // Code in a block is 11 pixels, one less than code inside a sentence.
    QCOMPARE(runFont(block->codePiece()->text(), 0).pixelSize(), 11);
}

// The paragraph has 17,999 characters once trimmed, more than twice the display limit. It starts
// cut at the limit, the first click doubles that, and the second shows the whole.
void TestFeedViews::longParagraphShowsMoreOnDemand()
{
    Page page(600);
    const QString paragraph = QStringLiteral("words ").repeated(3000);
    auto *text = new ActivityText(QStringLiteral("Intro\n\n") + paragraph.trimmed() + QStringLiteral("\n\nAfter"),
                                  Palette::ink, 13, false);
    page.hold(text);
    page.fit();
    QCOMPARE(text->blockViews().size(), 3);
    auto *piece = qobject_cast<SelectablePieceView *>(text->blockViews().at(1));
    QVERIFY(piece);
    QVERIFY(piece->isCut());
    QCOMPARE(piece->length(), SelectablePieceView::wrappedLimit);
    // Only the cut paragraph has the control.
    const QList<QPushButton *> controls = text->findChildren<QPushButton *>(QStringLiteral("show-more"));
    QCOMPARE(controls.size(), 1);
    const QPointer<QPushButton> more = controls.first();
    QVERIFY(more->isVisible());
    QCOMPARE(more->text(), QStringLiteral("Show more"));
    // The control lies between the cut paragraph and the next block, overlapping neither.
    QVERIFY(more->geometry().top() >= piece->geometry().bottom());
    QVERIFY(more->geometry().bottom() < text->blockViews().at(2)->geometry().top());
    const int before = piece->height();
    more->click();
    // The view has grown, so the page is fitted again before heights are compared.
    page.fit();
    QCOMPARE(piece->length(), 2 * SelectablePieceView::wrappedLimit);
    QVERIFY(piece->height() > before);
    more->click();
    page.fit();
    QCOMPARE(piece->string(), paragraph.trimmed());
    // The button must still exist and be hidden; the guarded pointer keeps this check from
    // touching a deleted one.
    QVERIFY(more && !more->isVisible());
}

void TestFeedViews::longCodeLineEndsInAMarker()
{
    Page page(600);
    // Eight characters repeated 1000 times, without a single space to break at.
    const QString line = QStringLiteral("{\"a\":1},").repeated(1000);
    auto *text = new ActivityText(QStringLiteral("```json\n") + line + QStringLiteral("\n```"), Palette::ink, 13, false);
    page.hold(text);
    page.fit();
    auto *block = text->findChild<CodeBlockView *>();
    QVERIFY(block);
    // The block keeps the full 8,000 characters as its code; only the piece on display is
    // shortened.
    QCOMPARE(block->code(), line);
    QVERIFY(block->codePiece()->isCut());
    QCOMPARE(block->codePiece()->string(), line.left(SelectablePieceView::lineLimit));
    // The marker follows the kept part on the same line.
    const QFontMetricsF metrics(block->codePiece()->font());
    // Being wider than the kept text alone shows that the marker takes up room of its own.
    QVERIFY(block->codePiece()->width() > metrics.horizontalAdvance(line.left(SelectablePieceView::lineLimit)));
    QCOMPARE(block->codePiece()->height(), int(std::ceil(metrics.height())));
    // A cut code line offers no control for showing more, unlike a cut paragraph.
    QVERIFY(text->findChildren<QPushButton *>(QStringLiteral("show-more")).isEmpty());
}

// One selection spans every kind of block. Blocks and table rows are joined by line breaks and
// cells by tabs, and neither the divider nor the code fences leave a trace.
void TestFeedViews::copyAcrossBlocks()
{
    Page page(600);
    auto *feed = new QWidget;
    auto *column = new QVBoxLayout(feed);
    column->setContentsMargins(0, 0, 0, 0);
    TextSelectionGroup group;
    setTextSelectionGroup(feed, &group);
    page.hold(feed);
    column->addWidget(new ActivityText(QStringLiteral("Intro\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```"),
                                       Palette::ink, 13, false, feed));
    page.fit();
    group.selectAll();
    QCOMPARE(group.selectedText(), QStringLiteral("Intro\nA\tB\n1\t2\ncode"));
}

void TestFeedViews::agentTextView()
{
    Page page(500);
    auto *view = new AgentTextView(QStringLiteral("# *Title*\n| *h* | b |\n|---|---|\n| 1 | 2 |\n\ntext [l](https://x.org)"));
    page.hold(view);
    page.fit();
    const auto labels = view->findChildren<MarkdownLabel *>();
    // One heading, four table cells and one paragraph.
    QCOMPARE(labels.size(), 1 + 4 + 1);
    // A heading keeps its italic part and is bold; a header cell is bold only.
    QCOMPARE(labels[0]->styled().runs.first().intent,
             InlineIntents(InlineIntent::emphasized) | InlineIntent::stronglyEmphasized);
    QCOMPARE(labels[1]->styled().runs.first().intent, InlineIntents(InlineIntent::stronglyEmphasized));
    // The labels get their text as HTML, so a link's target and colour are part of the string and
    // can be looked for there.
    QVERIFY(labels.last()->text().contains(QStringLiteral("href=\"https://x.org\"")));
    QVERIFY(labels.last()->text().contains(Palette::blue.color().name()));
    QVERIFY(labels.last()->openExternalLinks());
    // Characters with a meaning in HTML are escaped before the tags are added. The font is named
    // in the span itself, so it does not depend on the label's own font.
    QCOMPARE(AgentTextView::html(AgentText::inlineText(QStringLiteral("a <b> & `c`"))),
             QStringLiteral("a &lt;b&gt; &amp; <span style=\"font-family:'JetBrains Mono',monospace;\">c</span>"));
    // The emoji is wrapped in its own face while the check mark stays outside the span.
    QCOMPARE(AgentTextView::html(AgentText::inlineText(QString::fromUtf8("go \xf0\x9f\x9a\x80 \xe2\x9c\x94"))),
             QString::fromUtf8("go <span style=\"font-family:'Noto Color Emoji';\">\xf0\x9f\x9a\x80</span> \xe2\x9c\x94"));

    AgentTextView large(QStringLiteral("# Big"), true);
    auto *heading = qobject_cast<MarkdownLabel *>(large.blockViews().first());
    QCOMPARE(heading->font().weight(), QFont::DemiBold);
    // A large heading gets its weight from the label's font, so its runs carry no bold. Without
    // the large option, as in the first view above, the bold sits in the runs.
    QVERIFY(!heading->styled().runs.first().intent);

    // An endless paragraph is laid out only up to the display limit, and ends in an ellipsis;
    // the paragraph itself stays whole.
    const QString endless = QStringLiteral("word ").repeated(40000);
    AgentTextView plan(QStringLiteral("**Plan** ") + endless);
    auto *paragraph = qobject_cast<MarkdownLabel *>(plan.blockViews().first());
    QVERIFY(paragraph);
    // The label's text includes markup, so it may be longer than the limit for shown characters;
    // twice the limit leaves room for that.
    QVERIFY(paragraph->text().size() < 2 * ui::wrappedDisplayLimit);
    QVERIFY(paragraph->text().endsWith(QChar(0x2026)));
    // The last run is everything after the bold word. The 1 is the space between the two, which
    // stays with the run.
    QCOMPARE(paragraph->styled().runs.last().text.size(), endless.trimmed().size() + 1);
}

// The wording changes with the number of tasks: 1 takes the singular, while 0 takes the plural
// like 2. A card without a message has no text view, and a card without tasks still has its
// heading.
void TestFeedViews::backgroundCardTexts()
{
    BackgroundTasksCard one(std::nullopt, {sampleTasks().front()});
    QCOMPARE(one.overline()->text(), QStringLiteral("In the background · 1 task"));
    QCOMPARE(BackgroundTasksCard::sentence(1), QStringLiteral("The session finishes when this ends."));
    QCOMPARE(BackgroundTasksCard::sentence(2), QStringLiteral("The session finishes when these end."));
    QCOMPARE(BackgroundTasksCard::sentence(0), QStringLiteral("The session finishes when these end."));
    QVERIFY(!one.textView());

    BackgroundTasksCard empty(QStringLiteral("Waiting on **two** things"), {});
    QCOMPARE(empty.overline()->text(), QStringLiteral("In the background · 0 tasks"));
    QVERIFY(empty.rows().isEmpty());
    QVERIFY(empty.textView());
    QCOMPARE(empty.card()->objectName(), QStringLiteral("activity-background"));
}

void TestFeedViews::backgroundCardRows()
{
    QWidget scope;
    // The clock is set on an ancestor before the card is made, and the card takes the time from
    // there.
    setActivityClock(&scope, t0);
    auto *card = new BackgroundTasksCard(std::nullopt, sampleTasks(), &scope);
    const auto rows = card->rows();
    QCOMPARE(rows.size(), 4);
    // Kinds are compared without regard to case.
    QCOMPARE(BackgroundTaskRow::symbolName(QStringLiteral("Shell")), QStringLiteral("terminal"));
    QCOMPARE(BackgroundTaskRow::symbolName(QStringLiteral("AGENT")), QStringLiteral("person"));
    QCOMPARE(BackgroundTaskRow::symbolName(QStringLiteral("workflow")), QStringLiteral("gearshape"));

    QCOMPARE(rows[0]->title(), QStringLiteral("Dev server"));
    QCOMPARE(rows[0]->subtitle(), std::optional<QString>(QStringLiteral("npm run dev -- --port 5173")));
    // The task began 125 seconds before the clock, 2 minutes and 5 seconds; once minutes are
    // shown, the seconds are dropped.
    QCOMPARE(rows[0]->runningTime(), QStringLiteral("2 min"));
    // Neither title nor command: the kind's label as title, no subtitle.
    QCOMPARE(rows[1]->title(), QStringLiteral("Subagent"));
    QVERIFY(!rows[1]->subtitle());
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and again the seconds go.
    QCOMPARE(rows[1]->runningTime(), QStringLiteral("1 h 2 min"));
    // With a title but no command, the kind's label moves to the second line.
    QCOMPARE(rows[2]->subtitle(), std::optional<QString>(QStringLiteral("Workflow")));
    // Started in the future by a clock that runs ahead: 0 s.
    QCOMPARE(rows[3]->runningTime(), QStringLiteral("0 s"));
    // The name read to assistive tools joins title, subtitle and running time, so the row makes
    // sense without its layout.
    QCOMPARE(rows[0]->accessibleName(), QStringLiteral("Dev server, npm run dev -- --port 5173, running for 2 min"));
    QVERIFY(!rows[2]->isLast());
    QVERIFY(rows[3]->isLast());
    // The last row has no bottom padding, the others 12; every row has its top hairline.
    QCOMPARE(rows[2]->heightForWidth(400) - rows[3]->heightForWidth(400) >= 12 - 2, true);
    for (auto *row : rows) {
        auto *rule = row->findChild<Hairline *>();
        QVERIFY(rule);
    }
}

void TestFeedViews::backgroundCardClock()
{
    // With the feed's clock the card starts no timer and shows that time.
    Page page(460);
    auto *scope = new QWidget;
    auto *l = new QVBoxLayout(scope);
    l->setContentsMargins(0, 0, 0, 0);
    page.hold(scope);
    setActivityClock(scope, t0);
    auto *card = new BackgroundTasksCard(std::nullopt, sampleTasks(), scope);
    l->addWidget(card);
    page.fit();
    QVERIFY(!card->isTicking());
    QCOMPARE(card->now(), t0);
    // 125 + 60 = 185 seconds, just over 3 minutes. The same rows must change without the card
    // being built again.
    setActivityClock(scope, t0.addSecs(60));
    QCOMPARE(card->rows()[0]->runningTime(), QStringLiteral("3 min"));

    // Without it, the card wakes as its running time turns, every second under a minute, while
    // it is shown. How long each step takes here is not known (a busy machine may pass a second
    // or two between any two lines, and skip a tick): the time shown is never more than has
    // passed, and goes up.
    Page other(460);
    const QDateTime started = QDateTime::currentDateTimeUtc();
    auto *own = new BackgroundTasksCard(std::nullopt, {{QStringLiteral("shell"), std::nullopt,
                                                        QStringLiteral("sleep 100"), started}});
    // Reads the number back from the row's text. Any other form, such as one with minutes, gives
    // -1, which the first check below rejects.
    const auto shownSeconds = [&] {
        static const QRegularExpression seconds(QStringLiteral("^(\\d+) s$"));
        const QRegularExpressionMatch match = seconds.match(own->rows()[0]->runningTime());
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const auto passed = [&] { return started.secsTo(QDateTime::currentDateTimeUtc()); };
    other.hold(own);
    other.fit();
    QVERIFY(own->isTicking());
    // The shown value is read before the passed time, so a second that turns in between cannot
    // make it look too large.
    const int first = shownSeconds();
    QVERIFY2(first >= 0 && first <= passed(), qPrintable(own->rows()[0]->runningTime()));
    // Ten seconds is only an upper limit; the wait ends as soon as the number rises.
    QVERIFY(QTest::qWaitFor([&] { return shownSeconds() > first; }, 10000));
    QVERIFY2(shownSeconds() <= passed(), qPrintable(own->rows()[0]->runningTime()));
    // A hidden card must stop its timer, or it would go on waking for a time nobody sees.
    other.hide();
    QVERIFY(!own->isTicking());
}

// Five views in two schemes make ten rows, each with its own name so that a failure tells which
// picture it was.
void TestFeedViews::screenshots_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    for (const char *name : {"long-answer", "table", "code-block", "background-tasks", "agent-text-view"}) {
        QTest::newRow((QByteArray(name) + "-light").constData()) << QString::fromLatin1(name) << false;
        QTest::newRow((QByteArray(name) + "-dark").constData()) << QString::fromLatin1(name) << true;
    }
}

void TestFeedViews::screenshots()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    // The scheme is chosen before anything is built, because the palette below is filled with
    // colours resolved at that moment.
    EffectiveAppearance::instance().setChosenScheme(dark ? ColorScheme::dark : ColorScheme::light);
    // The table gets less room than it wants, so its wide column wraps.
    Page page(name == QStringLiteral("table") ? 420 : 560);
    QWidget *view = nullptr;
    if (name == QStringLiteral("long-answer"))
        view = new ActivityText(QString::fromUtf8(kLongAnswer), Palette::ink, 13, false);
    else if (name == QStringLiteral("table"))
        view = new ActivityText(QString::fromUtf8(kTable), Palette::ink, 13, false);
    else if (name == QStringLiteral("code-block"))
        view = new ActivityText(QString::fromUtf8(kCode), Palette::ink, 13, false);
    else if (name == QStringLiteral("agent-text-view"))
        view = new AgentTextView(QString::fromUtf8(kLongAnswer) + QStringLiteral("\n") + QString::fromUtf8(kTable)
                                 + QStringLiteral("\n") + QString::fromUtf8(kCode));
    else {
        auto *scope = new QWidget;
        auto *l = new QVBoxLayout(scope);
        l->setContentsMargins(0, 0, 0, 0);
        // The card's scope gets the fixed clock, so the running times in the picture do not change
        // from run to run.
        setActivityClock(scope, t0);
        l->addWidget(new BackgroundTasksCard(QStringLiteral("Started the **dev server** and a monitor; both keep running."),
                                             sampleTasks(), scope));
        view = scope;
    }
    // Some of the text takes its colour from the widget palette instead of its own formats, so ink
    // and link colours of the current scheme are set there.
    if (auto *palette = view; palette) {
        QPalette p = palette->palette();
        p.setColor(QPalette::WindowText, Palette::ink.current());
        p.setColor(QPalette::Link, Palette::blue.color());
        palette->setPalette(p);
    }
    page.hold(view);
    page.fit();
    // The scheme is part of the file name, so the light and dark pictures of a view do not
    // overwrite each other.
    const QString path = quorvel::test::saveArtifact(&page, QStringLiteral("feed-") + name + (dark ? "-dark" : "-light"));
    QVERIFY(QFile::exists(path));
    {
        // The view's words are drawn in its scheme's ink, and drawn down to its last line: its
        // bottom third is not left blank.
        using namespace quorvel::test;
        const QImage shot = picture(&page);
        if (name != QStringLiteral("code-block"))
            QVERIFY(inkedPixels(shot, &page, view, Palette::ink.current()) >= 100);
        // A point one pixel in from the page's corner lies in the margin, where only the
        // background is painted.
        const QColor ground = colourAt(shot, &page, &page, QPointF(1, 1));
        // The height is the remainder after two thirds, not a third of its own, so rounding leaves
        // no row out: for 100 rows it starts at 66 and covers 34.
        const QRect lastThird(0, view->height() * 2 / 3, view->width(), view->height() - view->height() * 2 / 3);
        // Any pixels that differ from the background count, whatever their colour, so this check
        // also serves the code picture that the ink count skips.
        QVERIFY(pixelsBeyond(shot, &page, view, ground, lastThird) >= 20);
    }
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
}

QTEST_MAIN(TestFeedViews)
#include "test_feed_views.moc"
