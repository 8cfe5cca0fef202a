// The highlight blocks and the viewer: shapes, the mosaic at 600 and 560 px, carousel and
// cover clicks, journey widths, stepping by click halves and by swipes, with screenshots; board
// tiles that draw the board itself, scaled in cover and whole, probed in both appearances.

#include "Pictures.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"

#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "Features/Highlights/Views/HighlightViewer.h"
#include "LinkClients/DemoResponder.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPromise>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Tiles and words are placed in minutes after this fixed UTC moment, so their order does not
// depend on when or where the test runs.
const QDateTime kT0 = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// An empty caption is replaced by the id, so a test that needs a tile without a caption has to
// clear it afterwards, as shipped and boardTile do. The stated 1600 by 1000 is also the size of
// the pictures demoClient draws.
HighlightTile tile(const QString &id, const QString &kind, int minute, const QString &caption = {})
{
    HighlightTile t;
    t.id = id;
    t.kind = kind;
    t.at = kT0.addSecs(60 * minute);
    t.caption = caption.isEmpty() ? id : caption;
    t.width = 1600;
    t.height = 1000;
    return t;
}

// A push of two commits with no caption, so the card has to find its own title. The third member
// of each commit stays unset.
HighlightTile shipped(int minute)
{
    HighlightTile t = tile(QStringLiteral("ship"), QStringLiteral("shipped"), minute, QStringLiteral(" "));
    t.caption.clear();
    t.upstream = QStringLiteral("origin/main");
    t.commits = std::vector<ActivityEntry::PushedCommit> {{QStringLiteral("abc1234"), QStringLiteral("Add the login page"), std::nullopt},
                                                          {QStringLiteral("def5678"), QStringLiteral("Fix the header"), std::nullopt}};
    return t;
}

// The id is the same in each line built here, so a viewer handed a second one through setLine sees
// the same line with other frames. openingIdentity relies on the "line-1" as well.
CommandCenterLine lineOf(std::vector<HighlightTile> tiles, std::vector<HighlightWord> words = {})
{
    CommandCenterLine l;
    l.id = QStringLiteral("line-1");
    l.at = kT0.addSecs(3600);
    l.kind = QStringLiteral("finished");
    l.title = QStringLiteral("Website");
    l.highlights = Highlights {std::move(tiles), std::move(words)};
    return l;
}

// Ids s1 to sn are set at minutes 1 to n, so id order is also time order, and the number in the id
// picks the colour demoClient paints.
std::vector<HighlightTile> screens(int n)
{
    std::vector<HighlightTile> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(tile(QStringLiteral("s%1").arg(i), QStringLiteral("screen"), i, QStringLiteral("Screen %1").arg(i)));
    return out;
}

// Screens and given pictures taken in turn: their count reads "pictures".
std::vector<HighlightTile> mixed(int n)
{
    std::vector<HighlightTile> out = screens(n);
    // Every second tile becomes "yours". Both kinds belong to the built stage, so the mix changes
    // the count's wording without turning the record into a journey.
    for (size_t i = 1; i < out.size(); i += 2)
        out[i].kind = QStringLiteral("yours");
    return out;
}

// Five colours picked by the id's number modulo 5, so neighbouring screens look different in the
// screenshots.
const QColor kColours[] = {QColor(0x5B9CF6), QColor(0x4CC38A), QColor(0xE5676B), QColor(0xF0B341), QColor(0xA493F0)};

// A client over the user's picture cache that the sample computer answers, with a picture drawn
// for each id.
MacHighlights *demoClient(QObject *parent)
{
    // Owned by the given parent, and the responder below is owned by the client, so deleting the
    // parent removes both.
    auto *client = new MacHighlights(HighlightCache(), parent);
    PairedDaemon computer;
    computer.id = QStringLiteral("demo");
    computer.name = QStringLiteral("Demo Mac");
    auto *sample = new DemoResponder(computer, LinkClock::system(), client);
    sample->setPictures([](const QString &id) -> MacHighlights::Picture {
        // Reads the number after the first letter: "s3" gives 3, and text that is not a number
        // gives 0. The cast to size_t below comes before the remainder, so the index stays within
        // 0 to 4 even for a negative number.
        const int n = id.mid(1).toInt();
        return jpeg(1600, 1000, kColours[size_t(n) % 5]);
    });
    sample->serve(*client);
    return client;
}

// A board in its own words: green, with a blue block in its bottom-right quarter of a quarter
// (the last 320 by 200 of 1280 by 800); `meta` states a size, or none.
QString boardHtml(const QString &meta = {})
{
    // `arg` fills in %1 and would take any other percent sign followed by a digit as a place
    // marker too, so style rules with percentages cannot simply be added here.
    return QStringLiteral("<!doctype html><html><head>%1<style>html,body{margin:0;width:1280px;height:800px;"
                          "background:rgb(10,200,30)}#corner{position:absolute;left:960px;top:600px;width:320px;height:200px;"
                          "background:rgb(20,40,230)}</style></head><body><div id=corner></div></body></html>")
        .arg(meta);
}

// The caption is set a second time because tile() would have put the id in place of an empty one,
// and the missing-board test needs it empty. Width and height stay at 1600 by 1000, which differs
// from the 1280 by 800 the drawn board must report.
HighlightTile boardTile(const QString &id, const QString &file, const QString &caption = QStringLiteral("Login board"))
{
    HighlightTile t = tile(id, QStringLiteral("board"), 1, caption);
    t.caption = caption;
    t.cwd = QStringLiteral("/home/ada/shop");
    t.file = file;
    return t;
}

// A future that is already finished when the loader returns it; an empty optional means that the
// board cannot be had. The finish call matters: a promise destroyed before it finishes cancels its
// future.
QFuture<std::optional<QString>> answered(std::optional<QString> html)
{
    QPromise<std::optional<QString>> p;
    p.start();
    p.addResult(std::move(html));
    p.finish();
    return p.future();
}

// Sends a press, two moves and a release straight to the widget. Delivery is synchronous, so the
// outcome can be read on the next line. The second move already covers the whole distance, and the
// release happens at that same point. A negative `dx` drags to the left.
void drag(QWidget *w, QPoint from, int dx)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    const QPoint mid = from + QPoint(dx / 2, 0), to = from + QPoint(dx, 0);
    // A move names no button of its own but lists the left one as held; the release below does the
    // opposite.
    QMouseEvent move(QEvent::MouseMove, mid, w->mapToGlobal(mid), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent move2(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move2);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

class TestHighlightViews : public QObject {
    Q_OBJECT

    MacHighlights *m_highlights = nullptr;

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        // One client serves all the tests, so a loader or a kept picture from one test is still
        // there for the next; cleanup resets the loader.
        m_highlights = demoClient(this);
    }

    // An empty name marks the shape that has no block content, so there is nothing to save or
    // click for it.
    void blockShapes_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("name");
        QTest::newRow("carousel") << int(HighlightShape::carousel) << "block-carousel";
        QTest::newRow("covers") << int(HighlightShape::covers) << "block-covers";
        QTest::newRow("mosaic") << int(HighlightShape::mosaic) << "block-mosaic";
        QTest::newRow("journey") << int(HighlightShape::journey) << "block-journey";
        QTest::newRow("commits") << int(HighlightShape::commits) << "block-commits";
        QTest::newRow("line") << int(HighlightShape::line) << "";
    }
    void blockShapes()
    {
        QFETCH(int, shape);
        QFETCH(QString, name);
        std::vector<HighlightTile> tiles;
        std::vector<HighlightWord> words;
        // Each case holds a record that leads to the wanted shape: two screens for the carousel,
        // three for the covers, nine for the mosaic, and tiles of several stages for the journey.
        // The line shape keeps both lists empty.
        switch (HighlightShape(shape)) {
        case HighlightShape::carousel: tiles = screens(2); break;
        case HighlightShape::covers: tiles = screens(3); break;
        case HighlightShape::mosaic: tiles = screens(9); break;
        case HighlightShape::journey:
            tiles = screens(3);
            tiles.push_back(tile(QStringLiteral("b1"), QStringLiteral("board"), 0, QStringLiteral("Login board")));
            tiles.push_back(shipped(9));
            words.push_back(HighlightWord {.kind = "asked", .at = kT0, .text = "Make a login page"});
            break;
        case HighlightShape::commits: tiles = {shipped(1)}; break;
        default: break;
        }
        const CommandCenterLine line = lineOf(tiles, words);
        const HighlightLayout layout(*line.highlights, true, false);
        // Checks the record against the layout first, so a failure below concerns the block and
        // not the data it was given.
        QCOMPARE(int(layout.shape), shape);
        int opened = 0, changes = 0;
        HighlightsBlock block(line, layout, m_highlights);
        QObject::connect(&block, &HighlightsBlock::tileClicked, &block, [&] { ++opened; });
        QObject::connect(&block, &HighlightsBlock::changesClicked, &block, [&] { ++changes; });
        // The width is fixed and the height is the one the block asks for.
        block.resize(700, block.sizeHint().height());
        block.show();
        QCOMPARE(block.content() != nullptr, !name.isEmpty());
        if (name.isEmpty())
            return;
        QTest::qWait(50);
        saveArtifact(&block, name);
        if (HighlightShape(shape) == HighlightShape::commits) {
            // A click on the commits block asks for the changes, since a push has no picture to
            // open.
            QTest::mouseClick(block.content(), Qt::LeftButton, {}, QPoint(40, 30));
            QCOMPARE(changes, 1);
        }
    }

    // No test's board loader outlives it.
    void cleanup()
    {
        // The loader in boardTilesDrawTheBoard captures `asked` and `html` by reference. Qt runs
        // this slot after each test function and each data row, so a later request reaches a
        // loader that touches no dead local.
        m_highlights->board = [](const CanvasRef &, const QString &) { return answered(std::nullopt); };
    }

    void boardTilesDrawTheBoard_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("frame");
        // 1280 by 800 in a 400 by 200 tile: cover takes the larger of 0.3125 and 0.25 and cuts the
        // bottom 50 points; whole takes the smaller and centres 320 by 200 between surface bands.
        QTest::newRow("cover") << int(HighlightTileView::Fit::cover) << 0.3125 << QRectF(0, 0, 400, 250);
        QTest::newRow("whole") << int(HighlightTileView::Fit::whole) << 0.25 << QRectF(40, 0, 320, 200);
    }
    void boardTilesDrawTheBoard()
    {
        QFETCH(int, fit);
        QFETCH(double, scale);
        QFETCH(QRectF, frame);
        const auto f = HighlightTileView::Fit(fit);
        // No meta size is given here; the board must still measure 1280 by 800.
        const QString html = boardHtml();
        // One entry per request, as folder and file, so the test can tell both what was asked for
        // and how often.
        QStringList asked;
        m_highlights->board = [&](const CanvasRef &ref, const QString &file) {
            asked << ref.cwd + QLatin1Char('|') + file;
            return answered(html);
        };
        // Each fit gets its own file name. The picture of a board is kept after it is first drawn,
        // so with a shared name the second row could be served from it and `asked` would stay
        // empty.
        const QString file = QStringLiteral("R%1 \u00B7 Login.html").arg(fit + 1);
        QWidget window;
        window.resize(400, 200);
        auto *view = new HighlightTileView(boardTile(QStringLiteral("b-") + QString::number(fit), file), m_highlights, f, &window);
        view->setGeometry(0, 0, 400, 200);
        window.show();
        // The window must be on screen before its picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(view->showsBoard(), 20000);
        // Exactly one request, with the tile's project folder and file passed on unchanged.
        QCOMPARE(asked, QStringList {QStringLiteral("/home/ada/shop|") + file});
        QCOMPARE(view->boardSize(), QSizeF(1280, 800));
        QCOMPARE(HighlightTileView::boardScale(view->size(), view->boardSize(), f), scale);
        QCOMPARE(view->boardFrame(), frame);
        const QColor green(10, 200, 30), blue(20, 40, 230);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(50);
            const QImage picture = test::picture(&window);
            // Gives an empty string when the colour is near enough, otherwise the colour found and
            // the point, which QVERIFY2 prints as the reason for the failure.
            const auto near = [&](QPointF at, const QColor &want) {
                const QColor got = colourAt(picture, &window, view, at);
                return colourDistance(got, want) < 40 ? QString() : got.name() + QStringLiteral(" at ") + QString::number(at.x()) + u',' + QString::number(at.y());
            };
            // Read anew in each pass because the surface follows the scheme; the board's own green
            // and blue must stay the same in both.
            const QColor surface = ui::Palette::surface.current();
            // Points map back to the board by its scale. In cover, (350, 195) is board point
            // (1120, 624), just inside the block that starts at y 600, while (350, 180) is (1120,
            // 576), above it, and (250, 195) is (800, 624), left of it. In whole, 40 points of
            // band come off x first: (340, 190) is (1200, 760), blue, and (270, 190) is (920,
            // 760), still green.
            if (f == HighlightTileView::Fit::cover) {
                // Filled from the top-left corner; of the blue block only its top edge is left.
                for (const auto &[at, want] : {std::pair {QPointF(10, 100), green}, std::pair {QPointF(390, 100), green},
                                               std::pair {QPointF(350, 195), blue}, std::pair {QPointF(350, 180), green},
                                               std::pair {QPointF(250, 195), green}})
                    QVERIFY2(near(at, want).isEmpty(), qPrintable(near(at, want)));
            } else {
                // All of it, centred: surface left and right, the whole blue block at the bottom right.
                for (const auto &[at, want] : {std::pair {QPointF(20, 100), surface}, std::pair {QPointF(380, 100), surface},
                                               std::pair {QPointF(100, 50), green}, std::pair {QPointF(340, 190), blue},
                                               std::pair {QPointF(320, 140), green}, std::pair {QPointF(270, 190), green}})
                    QVERIFY2(near(at, want).isEmpty(), qPrintable(near(at, want)));
            }
            // The board, not a name card: no caption text anywhere.
            QCOMPARE(inkedPixels(picture, &window, view, ui::Palette::inkDisabled.current()), 0);
            saveArtifact(&window, QStringLiteral("highlight-board-") + (f == HighlightTileView::Fit::cover ? QStringLiteral("cover-") : QStringLiteral("whole-"))
                                      + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
        // The appearance is one shared instance, so the scheme is put back for the tests that
        // follow.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // A second tile of the same board draws at once, from the picture kept.
        HighlightTileView again(boardTile(QStringLiteral("b-again-") + QString::number(fit), file), m_highlights, f);
        // Another tile id and another size with the same folder and file: the kept picture belongs
        // to the board, not to the tile that first drew it.
        again.resize(200, 100);
        again.show();
        QTRY_VERIFY(again.showsBoard());
    }

    // The size the board states scales it; a board that cannot be had keeps its name.
    void boardTileSizesAndNames()
    {
        // The file name decides the answer: names starting with "gone" get nothing, others a board
        // that states its size with a multiplication sign and spaces.
        m_highlights->board = [](const CanvasRef &, const QString &file) {
            if (file.startsWith(QLatin1String("gone")))
                return answered(std::nullopt);
            return answered(boardHtml(QStringLiteral("<meta name=\"board\" content=\"1920 \u00D7 1080\">")));
        };
        HighlightTileView sized(boardTile(QStringLiteral("b-sized"), QStringLiteral("R1 wide.html")), m_highlights, HighlightTileView::Fit::whole);
        sized.resize(480, 480);
        sized.show();
        QTRY_VERIFY_WITH_TIMEOUT(sized.showsBoard(), 20000);
        // The stated size wins over the 1280 by 800 that the page's own style gives its body.
        QCOMPARE(sized.boardSize(), QSizeF(1920, 1080));
        // 480 / 1920 is 0.25 and 480 / 1080 about 0.44; whole fit takes the smaller. The board
        // becomes 480 by 270, with (480 - 270) / 2 = 105 points of band above and below.
        QCOMPARE(sized.boardFrame(), QRectF(0, 105, 480, 270));

        QWidget window;
        window.resize(300, 180);
        auto *gone = new HighlightTileView(boardTile(QStringLiteral("b-gone"), QStringLiteral("gone.html"), QString()), m_highlights,
                                           HighlightTileView::Fit::cover, &window);
        gone->setGeometry(window.rect());
        window.show();
        // An empty answer marks the tile as missing; without a caption its name is the file name
        // less the extension.
        QTRY_VERIFY(gone->isMissing());
        QVERIFY(!gone->showsBoard());
        QCOMPARE(gone->boardName(), QStringLiteral("gone"));
        QTest::qWait(50);
        const QImage picture = test::picture(&window);
        // Some pixels in the secondary ink show that the name is really painted. The count is kept
        // low so that it does not hang on the exact shape of the letters.
        QVERIFY(inkedPixels(picture, &window, gone, ui::Palette::inkSecondary.current()) > 10);
        saveArtifact(&window, QStringLiteral("highlight-board-missing"));
    }

    void mosaicAt600And560()
    {
        const CommandCenterLine line = lineOf(mixed(9));
        HighlightMosaic mosaic(line.highlights->tiles, m_highlights);
        mosaic.resize(600, 360);
        mosaic.show();
        // Polled, since the mosaic may settle its layout only after the resize has been handled.
        QTRY_VERIFY(mosaic.isWide());
        QCOMPARE(mosaic.cells().size(), 5);
        // 4 points come off the width before the share is taken: 4/9 of 596 is 264.9, cut to 264.
        // The narrow layout does the same with 8/13 of 556, 342.2, cut to 342.
        QCOMPARE(mosaic.cells()[0]->width(), int(0.4444444444444445 * 596));
        // The last cell carries the veil with what is left, 9 - 5 = 4; a cell before it counts 0.
        QCOMPARE(mosaic.cells()[4]->findChild<HighlightMoreVeil *>(QStringLiteral("veil"))->count(), 4);
        QCOMPARE(mosaic.cells()[1]->findChild<HighlightMoreVeil *>(QStringLiteral("veil"))->count(), 0);
        QCOMPARE(mosaic.findChild<ui::Overline *>(QStringLiteral("kind"))->shownText(), QStringLiteral("5 PICTURES +4"));
        // The four smaller cells stand in two rows: cells 1 and 2 share the upper one and cell 3
        // starts the lower.
        QCOMPARE(mosaic.cells()[1]->y(), mosaic.cells()[2]->y());
        QVERIFY(mosaic.cells()[3]->y() > mosaic.cells()[1]->y());
        saveArtifact(&mosaic, QStringLiteral("block-mosaic-600"));

        mosaic.resize(560, 360);
        // The same widget has to rebuild: 560 falls on the narrow side, where three cells are
        // shown and the veil counts 9 - 3 = 6.
        QTRY_VERIFY(!mosaic.isWide());
        QCOMPARE(mosaic.cells().size(), 3);
        QCOMPARE(mosaic.cells()[0]->width(), int(8.0 / 13.0 * 556));
        QCOMPARE(mosaic.cells()[2]->findChild<HighlightMoreVeil *>(QStringLiteral("veil"))->count(), 6);
        QCOMPARE(mosaic.findChild<ui::Overline *>(QStringLiteral("kind"))->shownText(), QStringLiteral("3 PICTURES +6"));
        saveArtifact(&mosaic, QStringLiteral("block-mosaic-560"));

        // Four pictures when wide: the lead at 8/13 beside three stacked, no veil.
        HighlightMosaic four(mixed(4), m_highlights);
        four.resize(600, 360);
        four.show();
        QTRY_VERIFY(four.isWide());
        QCOMPARE(four.cells().size(), 4);
        // 8/13 of 596 is 366.8, cut to 366: with four pictures a wide mosaic uses the narrow
        // lead's share, not the 4/9 of five cells.
        QCOMPARE(four.cells()[0]->width(), int(8.0 / 13.0 * 596));
        QCOMPARE(four.findChild<ui::Overline *>(QStringLiteral("kind"))->shownText(), QStringLiteral("4 PICTURES"));
    }

    void carouselAndCovers()
    {
        std::optional<QString> opened;
        const auto open = [&](const std::optional<QString> &id) { opened = id; };
        HighlightCarousel two(screens(2), m_highlights);
        QObject::connect(&two, &HighlightCarousel::tileClicked, &two, open);
        two.resize(500, 326);
        two.show();
        // The carousel does not wrap: a step back from the first picture stays there, and the
        // second step forward below stays on the last.
        two.previous();
        QCOMPARE(two.current(), 0);
        two.next();
        two.next();
        QCOMPARE(two.counter(), QStringLiteral("2 / 2"));
        // A click on the caption band reaches the picture beneath.
        QTest::mouseClick(two.childAt(250, 300), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(opened, std::optional<QString>(QStringLiteral("s2")));
        HighlightCarousel one(screens(1), m_highlights);
        // A single picture has nowhere to step, so the button is not even created.
        QVERIFY(!one.findChild<QAbstractButton *>(QStringLiteral("next")));

        HighlightCovers covers(screens(3), m_highlights);
        QObject::connect(&covers, &HighlightCovers::tileClicked, &covers, open);
        covers.resize(600, 360);
        covers.show();
        const auto buttons = covers.findChildren<HighlightTileButton *>(QStringLiteral("cover"));
        QCOMPARE(buttons.size(), 3);
        // The middle cover opens its own picture, s2, while the counter checked below still reads
        // the first of three.
        buttons[1]->click();
        QCOMPARE(opened, std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(covers.findChild<QLabel *>(QStringLiteral("counter"))->text(), QStringLiteral("1/3"));
    }

    // Four stages: asked, designed, built and shipped. At 700 points each gets 700 / 4 = 175 and
    // nothing scrolls. At 500 a quarter would be 125, but a stage keeps 152, so the four need at
    // least 608 and the row scrolls.
    void journeyWidths()
    {
        std::vector<HighlightTile> tiles {tile("b1", "board", 1), tile("s1", "screen", 2), tile("s2", "screen", 3), tile("s3", "screen", 4), shipped(5)};
        const Highlights h {tiles, {HighlightWord {.kind = "asked", .at = kT0, .text = "Build it"}}};
        const HighlightLayout layout(h, false, false);
        QCOMPARE(layout.stages->size(), size_t(4));
        HighlightJourney journey(*layout.stages, h.words, m_highlights);
        journey.resize(500, 328);
        QCOMPARE(journey.stageWidth(), 152);
        QVERIFY(journey.scrolls());
        journey.resize(700, 328);
        QCOMPARE(journey.stageWidth(), 175);
        QVERIFY(!journey.scrolls());
        // The built stage holds s1, s2 and s3; the latest is the cover and the other two are
        // counted in the label. A stage with one tile gets no such ending.
        QCOMPARE(HighlightJourney::coverLabel((*layout.stages)[2]), QStringLiteral("Built: s3, and 2 more"));
        QCOMPARE(HighlightJourney::coverLabel((*layout.stages)[1]), QStringLiteral("Designed: b1"));
    }

    void shippedCard()
    {
        HighlightTile t = shipped(1);
        // With no caption on the tile, the card falls back to this title.
        QCOMPARE(HighlightShippedCard::title(t), QStringLiteral("Pushed"));
        // Adds three commits to the two already there, five in all. The compact card shows one and
        // says nothing of the rest; the full card shows three and reports 5 - 3 = 2 more.
        for (int i = 0; i < 3; ++i)
            t.commits->push_back({QStringLiteral("0000%1").arg(i), QStringLiteral("More %1").arg(i), std::nullopt});
        QCOMPARE(HighlightShippedCard::shownCommits(t, true), 1);
        QCOMPARE(HighlightShippedCard::overflow(t, true), QString());
        QCOMPARE(HighlightShippedCard::shownCommits(t, false), 3);
        QCOMPARE(HighlightShippedCard::overflow(t, false), QStringLiteral("+2 more"));
        HighlightShippedCard full(t, false);
        // The upstream branch is labelled on the compact card only.
        QVERIFY(!full.findChild<QLabel *>(QStringLiteral("upstream")));
        HighlightShippedCard compact(t, true);
        QVERIFY(compact.findChild<QLabel *>(QStringLiteral("upstream")));
    }

    void viewerStepsByClickHalvesInTheReel()
    {
        const CommandCenterLine line = lineOf(screens(5), {HighlightWord {.kind = "asked", .at = kT0, .text = "Make the site"}});
        int closed = 0;
        HighlightViewerView viewer(line, m_highlights, QStringLiteral("s3"), std::nullopt);
        QObject::connect(&viewer, &HighlightViewerView::closeAsked, [&] { ++closed; });
        viewer.resize(880, 550);
        viewer.show();
        QVERIFY(viewer.isReel());
        QCOMPARE(viewer.objectName(), QStringLiteral("highlights-reel"));
        // Place 0 is the asked word and s1 to s3 follow at 1 to 3. The heading counts from one and
        // includes the word, hence 4 of 6.
        QCOMPARE(viewer.index(), 3); // the asked word comes first
        QCOMPARE(viewer.heading(), QStringLiteral("Screen \u00b7 4 of 6"));
        // The viewer is 880 wide, so its halves meet at 440: x 700 steps forward, 3 to 4, and two
        // clicks at x 100 step back to 2.
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(700, 60));
        QCOMPARE(viewer.index(), 4);
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(100, 60));
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(100, 60));
        QCOMPARE(viewer.index(), 2);
        QTest::qWait(50);
        saveArtifact(&viewer, QStringLiteral("viewer-picture"));
        // Five steps back from place 2 are more than needed, which shows that the viewer stops at
        // the first frame.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(100, 60));
        QCOMPARE(viewer.index(), 0);
        QCOMPARE(viewer.current()->label, QStringLiteral("Asked"));
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("source"))->text(), QStringLiteral("Your prompt"));
        saveArtifact(&viewer, QStringLiteral("viewer-word"));
        // On a word frame the first entry of the context menu copies the word's text.
        viewer.contextMenu()->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Make the site"));

        // Frames that shrink pull the position back; none left closes the viewer.
        viewer.next();
        viewer.next();
        viewer.next();
        viewer.next();
        viewer.next();
        // Five steps from 0 reach the last of the six frames.
        QCOMPARE(viewer.index(), 5);
        // The new line has three frames and no word, so place 5 is drawn back to 2, the last one
        // left. Only the line without frames after it asks to close, and it asks once.
        viewer.setLine(lineOf(screens(3)));
        QCOMPARE(viewer.index(), 2);
        QCOMPARE(closed, 0);
        viewer.setLine(lineOf({}));
        QCOMPARE(closed, 1);
    }

    void viewerSwipes()
    {
        // Its first showing prunes the picture cache.
        QDir().mkpath(m_highlights->cache().folder());
        QFile stale(QDir(m_highlights->cache().folder()).filePath(QStringLiteral("old.jpg")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("x");
        // The written byte is flushed before the time is set; a later write from the buffer would
        // make the file look new again.
        stale.flush();
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
        stale.close();

        const CommandCenterLine line = lineOf(screens(2));
        HighlightViewerView viewer(line, m_highlights, std::nullopt, std::nullopt);
        viewer.resize(880, 550);
        // Building and resizing the viewer leave the old file alone. It is gone as soon as show()
        // returns, so the pruning is not put off to a later event.
        QVERIFY(stale.exists());
        viewer.show();
        QVERIFY(!stale.exists());
        QCOMPARE(viewer.objectName(), QStringLiteral("highlights-viewer"));
        // Two screens and no words give plain picture mode, in which the viewer steps by swipes
        // and not by click halves.
        QVERIFY(!viewer.isReel());
        QCOMPARE(viewer.frames().size(), size_t(2));
        // Picture mode: clicks do not step.
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(700, 60));
        QCOMPARE(viewer.index(), 0);
        // 40 points is the least that counts as a swipe: 39 does nothing in either direction. Left
        // goes forward and right goes back, and a swipe past the last frame stays on it.
        drag(&viewer, QPoint(500, 60), -39);
        QCOMPARE(viewer.index(), 0);
        drag(&viewer, QPoint(500, 60), -40);
        QCOMPARE(viewer.index(), 1);
        drag(&viewer, QPoint(500, 60), -80);
        QCOMPARE(viewer.index(), 1);
        drag(&viewer, QPoint(500, 60), 39);
        QCOMPARE(viewer.index(), 1);
        drag(&viewer, QPoint(500, 60), 40);
        QCOMPARE(viewer.index(), 0);
        // A horizontal two-finger scroll counts as the same swipe.
        const auto scroll = [&](int dx, Qt::ScrollPhase phase) {
            // The pixel delta carries the distance; the angle delta is filled in as well, as a
            // trackpad would do. The phase tells the viewer where one gesture begins and ends.
            QWheelEvent e(QPointF(400, 200), viewer.mapToGlobal(QPointF(400, 200)), QPoint(dx, 0), QPoint(dx * 8, 0), Qt::NoButton, Qt::NoModifier, phase, false);
            QApplication::sendEvent(&viewer, &e);
        };
        // Single updates stay below the limit and are added up within one gesture: 20 + 19 = 39
        // does not step, while 20 + 20 = 40 in the next one does.
        scroll(0, Qt::ScrollBegin);
        scroll(-20, Qt::ScrollUpdate);
        scroll(-19, Qt::ScrollUpdate);
        scroll(0, Qt::ScrollEnd);
        QCOMPARE(viewer.index(), 0);
        scroll(0, Qt::ScrollBegin);
        scroll(-20, Qt::ScrollUpdate);
        scroll(-20, Qt::ScrollUpdate);
        scroll(0, Qt::ScrollEnd);
        QCOMPARE(viewer.index(), 1);
    }

    void viewerActionsAndShare()
    {
        std::vector<HighlightTile> tiles = screens(2);
        tiles.push_back(tile(QStringLiteral("b1"), QStringLiteral("board"), 3, QStringLiteral("Login board")));
        // The source label shown for this board later, "login", is drawn from this file name,
        // without the leading R2 and the extension.
        tiles.back().file = QStringLiteral("R2-login.html");
        tiles.push_back(shipped(9));
        int changes = 0;
        std::optional<QString> board;
        HighlightViewerView viewer(lineOf(tiles), m_highlights, QStringLiteral("s1"), std::nullopt);
        QObject::connect(&viewer, &HighlightViewerView::boardAsked, [&](const HighlightTile &t) { board = t.id; });
        QObject::connect(&viewer, &HighlightViewerView::changesAsked, [&] { ++changes; });
        viewer.resize(880, 550);
        viewer.show();
        QVERIFY(viewer.isReel());
        auto *boardButton = viewer.findChild<QAbstractButton *>(QStringLiteral("action-board"));
        // A screenshot has no board to open: the button stays in place but disabled, and its
        // accessible name says so.
        QCOMPARE(boardButton->accessibleName(), QStringLiteral("Board, dimmed"));
        QVERIFY(!boardButton->isEnabled());
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("source"))->text(), QStringLiteral("The agent's screenshot"));
        // A loaded picture shares as a picture.
        QMenu *share = viewer.shareMenu();
        QStringList entries;
        for (QAction *a : share->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList {"Copy", "Save As\u2026", "Open"}));
        // Two steps go from s1 over s2 to the board at minute 3.
        viewer.next();
        viewer.next();
        QCOMPARE(viewer.current()->tile->id, QStringLiteral("b1"));
        // Looked up again after stepping, so the test does not depend on the viewer keeping the
        // same button object from frame to frame.
        boardButton = viewer.findChild<QAbstractButton *>(QStringLiteral("action-board"));
        QVERIFY(boardButton->isEnabled());
        boardButton->click();
        QCOMPARE(board, std::optional<QString>(QStringLiteral("b1")));
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("source"))->text(), QStringLiteral("login"));
        viewer.next();
        QCOMPARE(viewer.current()->kind, HighlightFrame::Kind::shipped);
        // The shared text is the card's title followed by one line of hash and subject for each
        // commit.
        QCOMPARE(HighlightViewerView::shareText(*viewer.current()), QStringLiteral("Pushed\nabc1234 Add the login page\ndef5678 Fix the header"));
        // The button with the same object name asks for the changes on a shipped frame instead of
        // for a board.
        viewer.findChild<QAbstractButton *>(QStringLiteral("action-board"))->click();
        QCOMPARE(changes, 1);
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("source"))->text(), QStringLiteral("origin/main"));
        QTest::qWait(50);
        saveArtifact(&viewer, QStringLiteral("viewer-shipped"));
    }

    // The pushed-commits card inside the buttons that hold it (the commits block's, a journey
    // stage's tile): hash in blue, subject in secondary ink, upstream in faint ink, on surface,
    // read from the picture in the light appearance, the dark one and back. The application's
    // palette gives a button's words ink and its ground raised, which the card must not take.
    void shippedCardColoursInsideItsButtons_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("commits block") << int(HighlightShape::commits);
        QTest::newRow("journey's shipped stage") << int(HighlightShape::journey);
    }
    void shippedCardColoursInsideItsButtons()
    {
        QFETCH(int, shape);
        ui::EffectiveAppearance &appearance = ui::EffectiveAppearance::instance();
        // Installed before the block is built, so the card is tested against the button colours
        // that it must not inherit.
        appearance.installApplicationPalette();
        appearance.setChosenScheme(ui::ColorScheme::light);
        std::vector<HighlightTile> tiles {shipped(1)};
        std::vector<HighlightWord> words;
        // The journey needs tiles of several stages, with the push as one of them; the commits
        // block comes from a push alone.
        if (HighlightShape(shape) == HighlightShape::journey) {
            tiles = screens(3);
            tiles.push_back(tile(QStringLiteral("b1"), QStringLiteral("board"), 0, QStringLiteral("Login board")));
            tiles.push_back(shipped(9));
            words.push_back(HighlightWord {.kind = "asked", .at = kT0, .text = "Make a login page"});
        }
        const CommandCenterLine line = lineOf(tiles, words);
        const HighlightLayout layout(*line.highlights, true, false);
        QCOMPARE(int(layout.shape), shape);
        HighlightsBlock block(line, layout, m_highlights);
        block.resize(700, block.sizeHint().height());
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        auto *card = block.findChild<HighlightShippedCard *>();
        QVERIFY(card);
        // The card may sit in the button directly or one widget deeper, as the two shapes nest it
        // differently.
        QVERIFY(qobject_cast<QAbstractButton *>(card->parentWidget()) || qobject_cast<QAbstractButton *>(card->parentWidget()->parentWidget()));
        const bool compact = HighlightShape(shape) == HighlightShape::journey;

        // Faults are gathered and judged at the end. A QVERIFY inside the lambda would only leave
        // the lambda, and stopping at the first fault would hide what the other schemes show.
        QStringList faults;
        const auto read = [&](const QString &when) {
            // Lets the change of scheme reach the widgets and be painted before the picture is
            // taken.
            QApplication::processEvents();
            QTest::qWait(20);
            const QImage shot = picture(&block);
            const QColor ground = ui::Palette::surface.current();
            const QColor fill = colourAt(shot, &block, card, QPointF(card->width() / 2.0, 4));
            // A much tighter limit than the 40 used for the boards, since this compares one flat
            // fill with one palette colour.
            if (colourDistance(fill, ground) > 3)
                faults << QStringLiteral("%1: the card is filled %2 where surface is %3").arg(when, fill.name(), ground.name());
            std::vector<std::pair<QString, QColor>> inks {{QStringLiteral("abc1234"), ui::Palette::blueText.current()},
                                                          {QStringLiteral("Add the login page"), ui::Palette::inkSecondary.current()}};
            // Only the compact card labels its upstream, so that ink is looked for in the journey
            // alone.
            if (compact)
                inks.emplace_back(QStringLiteral("origin/main"), ui::Palette::inkFaint.current());
            for (const auto &[text, ink] : inks) {
                QWidget *shown = widgetShowing(card, text);
                // A missing text is noted as a fault of its own and skipped, since the pixel
                // reading below needs a widget.
                if (!shown) {
                    faults << QStringLiteral("%1: no \"%2\"").arg(when, text);
                    continue;
                }
                // The ink is judged together with the ground it was found on, not by its colour
                // alone.
                const auto [drawn, under] = drawnInkAndGround(shot, &block, shown);
                if (!drawnIn(drawn, ink, under))
                    faults << QStringLiteral("%1: \"%2\" is drawn in %3 where %4 is named").arg(when, text, drawn.name(), ink.name());
            }
            // The last word of `when` ends the file name, so "switched to dark" is saved as
            // "dark", and the first and third readings share the name ending in "light".
            saveArtifact(&block, QStringLiteral("shipped-card-") + QString::number(shape) + QStringLiteral("-") + when.section(u' ', -1));
        };
        read(QStringLiteral("light"));
        appearance.setChosenScheme(ui::ColorScheme::dark);
        read(QStringLiteral("switched to dark"));
        appearance.setChosenScheme(ui::ColorScheme::light);
        read(QStringLiteral("switched back to light"));
        // Clears the chosen scheme before the verdict, because a failing QVERIFY2 leaves the
        // function at once.
        appearance.setChosenScheme(std::nullopt);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void openingIdentity()
    {
        // Built twice from separate but equal data, so equality has to compare contents.
        const HighlightOpening a {lineOf(screens(1)), QStringLiteral("s1")};
        const HighlightOpening b {lineOf(screens(1)), QStringLiteral("s1")};
        QCOMPARE(a, b);
        // The id joins the line's and the tile's with a bar; without a tile the part after the bar
        // is empty, but the bar stays.
        QCOMPARE(a.id(), QStringLiteral("line-1|s1"));
        QCOMPARE((HighlightOpening {lineOf({}), std::nullopt}).id(), QStringLiteral("line-1|"));
    }
};

// Widgets, the clipboard and the pictures taken of windows need a full QApplication, which this
// macro creates.
QTEST_MAIN(TestHighlightViews)
#include "test_highlight_views.moc"
