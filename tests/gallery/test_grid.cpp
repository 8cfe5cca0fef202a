/*
 * Checks the gallery's sample grid and the samples it holds, in numbers first and then on live
 * widgets. SampleGrid's static functions turn an offered width and the widest cell's minimum into
 * a column count, a column width and row heights. The layout tests then read the same figures back
 * from the geometry of fixed-height blocks. The last tests cover a sample's header labels and how
 * a sample drops its view out of sight and builds it again. Those need a shown scroll area,
 * because what is in sight depends on the viewport.
 */
#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/SampleGrid.h"
#include "UI/Typography.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace quorvel;

namespace {

// A view of a fixed height at every width.
class Block : public QWidget {
public:
    // The height is fixed when the block is made, so the positions expected below follow from the
    // heights passed in.
    Block(int height, QWidget *parent = nullptr) : QWidget(parent), m_height(height) {}
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

} // namespace

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::loadFonts(); }

    void columns_data()
    {
        // QTest columns hold plain values, so NaN stands for an absent width and columns() turns
        // it into an empty optional.
        QTest::addColumn<double>("width"); // NaN: none offered
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<double>("reported");
        QTest::addColumn<double>("narrowest"); // the widest cell's minimum width
        // The gap between columns is 24: (1000 - 24) / 2 = 488, and in the next row (2000 - 4 *
        // 24) / 5 = 380.8.
        QTest::newRow("1000") << 1000.0 << 2 << 488.0 << 1000.0 << 0.0;
        QTest::newRow("2000") << 2000.0 << 5 << 380.8 << 2000.0 << 0.0;
        QTest::newRow("700: one column no wider than 560") << 700.0 << 1 << 560.0 << 560.0 << 0.0;
        QTest::newRow("300: as wide as offered") << 300.0 << 1 << 300.0 << 300.0 << 0.0;
        // 784 is the least width for two columns, 2 * 380 + 24. One pixel less falls back to a
        // single column, capped at 560.
        QTest::newRow("784: two of 380") << 784.0 << 2 << 380.0 << 784.0 << 0.0;
        QTest::newRow("783: one") << 783.0 << 1 << 560.0 << 560.0 << 0.0;
        QTest::newRow("none offered") << qQNaN() << 1 << 560.0 << 560.0 << 0.0;
        QTest::newRow("infinite") << qInf() << 1 << 560.0 << 560.0 << 0.0;
        QTest::newRow("zero") << 0.0 << 1 << 0.0 << 0.0 << 0.0;
        // A sample that needs more than a column: fewer columns, never one narrower than it.
        QTest::newRow("1000, a sample of 520: one column") << 1000.0 << 1 << 560.0 << 560.0 << 520.0;
        // Three columns would be (1200 - 48) / 3 = 384 wide, too narrow for 520. Two would be 588,
        // capped at 560, so the grid reports 2 * 560 + 24 = 1144 rather than the 1200 offered.
        QTest::newRow("1200, a sample of 520: two of 560") << 1200.0 << 2 << 560.0 << 1144.0 << 520.0;
        QTest::newRow("1000, a sample of 420: two of 488") << 1000.0 << 2 << 488.0 << 1000.0 << 420.0;
        // The cell's own minimum beats both the offered width and the cap of 560.
        QTest::newRow("600, a sample of 620: wider than offered") << 600.0 << 1 << 620.0 << 620.0 << 620.0;
        QTest::newRow("none offered, a sample of 620") << qQNaN() << 1 << 620.0 << 620.0 << 620.0;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(double, columnWidth);
        QFETCH(double, reported);
        QFETCH(double, narrowest);
        const std::optional<double> offered = std::isnan(width) ? std::nullopt : std::optional(width);
        const SampleGrid::Columns c = SampleGrid::columns(offered, narrowest);
        QCOMPARE(c.count, count);
        // Widths such as 380.8 have no exact binary form, so they are compared within a small
        // tolerance.
        QVERIFY2(std::abs(c.width - columnWidth) < 1e-9, qPrintable(QString::number(c.width)));
        QVERIFY(std::abs(SampleGrid::fittedWidth(offered, narrowest) - reported) < 1e-9);
    }

    void rows()
    {
        const std::vector<double> five {100, 140, 90, 60, 70};
        // A row is as tall as its tallest cell: max(100, 140), max(90, 60), and 70 alone in the
        // last one.
        const std::vector<double> rows = SampleGrid::rowHeights(five, 2);
        QCOMPARE(rows, (std::vector<double> {140, 90, 70}));
        // Three rows have two gaps of 24 between them, hence the 48. No rows means no gaps either,
        // so an empty grid is 0 high.
        QCOMPARE(SampleGrid::height(rows), 140.0 + 90 + 70 + 48);
        QVERIFY(SampleGrid::rowHeights({}, 2).empty());
        QCOMPARE(SampleGrid::height({}), 0.0);
    }

    // Five cells at a width of two columns: the fifth alone at the left of the third row.
    void placesCells()
    {
        QWidget host;
        auto *grid = new SampleGrid(&host);
        const std::vector<int> heights {100, 140, 90, 60, 70};
        std::vector<QWidget *> cells;
        for (int h : heights) {
            cells.push_back(new Block(h, &host));
            grid->addWidget(cells.back());
        }
        QCOMPARE(grid->heightForWidth(1000), 140 + 90 + 70 + 48);
        grid->setGeometry(QRect(0, 0, 1000, 400));
        QCOMPARE(cells[0]->geometry(), QRect(0, 0, 488, 100));
        // The second column starts at 488 + 24 = 512. The rows start at 140 + 24 = 164 and 164 +
        // 90 + 24 = 278, and a cell shorter than its row keeps its own height at the top.
        QCOMPARE(cells[1]->geometry(), QRect(512, 0, 488, 140));
        QCOMPARE(cells[2]->geometry(), QRect(0, 164, 488, 90));
        QCOMPARE(cells[3]->geometry(), QRect(512, 164, 488, 60));
        QCOMPARE(cells[4]->geometry(), QRect(0, 278, 488, 70));
        // The size hint is that of a single column: 560 wide, with all five cells stacked and four
        // gaps between them.
        QCOMPARE(grid->sizeHint(), QSize(560, 100 + 140 + 90 + 60 + 70 + 4 * 24));

        QWidget empty;
        auto *none = new SampleGrid(&empty);
        QCOMPARE(none->heightForWidth(1000), 0);
    }

    // A cell that needs 520: the grid wraps to one column of 560 where two of 488 would cut it,
    // and in a page narrower than the cell the page scrolls sideways to its whole width.
    void aWideCellKeepsItsWidth()
    {
        QWidget host;
        auto *grid = new SampleGrid(&host);
        std::vector<QWidget *> cells;
        for (int h : {100, 140, 90}) {
            cells.push_back(new Block(h, &host));
            grid->addWidget(cells.back());
        }
        // The minimum is set after the cell joined the grid, so the layout has to take account of
        // a later change.
        cells[1]->setMinimumWidth(520);
        QCOMPARE(grid->minimumSize().width(), 520);
        grid->setGeometry(QRect(0, 0, 1000, 400));
        for (QWidget *cell : cells)
            QCOMPARE(cell->width(), 560);
        // In one column the second cell sits below the first and a gap, 100 + 24.
        QCOMPARE(cells[1]->geometry().topLeft(), QPoint(0, 124));
        QCOMPARE(grid->heightForWidth(1000), 100 + 140 + 90 + 48);

        QScrollArea area;
        area.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto *cellsHost = new QWidget;
        auto *pageGrid = new SampleGrid(cellsHost);
        auto *wide = new Block(100);
        wide->setMinimumWidth(520);
        pageGrid->addWidget(wide);
        column->addWidget(cellsHost);
        area.setWidget(page);
        // The page needs 520 plus two margins of 24, 568 in all, so an area 400 wide cannot show
        // it without scrolling.
        area.resize(400, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_COMPARE(wide->width(), 520);
        QVERIFY(area.horizontalScrollBar()->isVisible());
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
        // Scrolled to the end, the cell's right edge is inside the viewport.
        const int right = wide->mapTo(area.viewport(), QPoint(wide->width(), 0)).x();
        QVERIFY2(right <= area.viewport()->width(), qPrintable(QString::number(right)));
    }

    void sampleHeader()
    {
        ComponentSample plain(QStringLiteral("Title only"), std::nullopt, [](QWidget *p) { return new Block(50, p); });
        ComponentSample noted(QStringLiteral("Titled"), QStringLiteral("With a note"), [](QWidget *p) { return new Block(50, p); });
        const auto texts = [](QWidget *w) {
            // Just the sample's direct child labels are read, in child order, so labels deeper
            // inside a sample's content would not count.
            QStringList out;
            for (QLabel *l : w->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                out << l->text();
            return out;
        };
        QCOMPARE(texts(&plain), QStringList {QStringLiteral("Title only")});
        QCOMPARE(texts(&noted), (QStringList {QStringLiteral("Titled"), QStringLiteral("With a note")}));
    }

    // A measured sample out of sight keeps an empty area of its height and lets its view go;
    // back in sight it makes the view again; a new width measures it again.
    void releasesOutOfSight()
    {
        QScrollArea area;
        area.resize(600, 300);
        area.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Counts the views built by all four samples together, which tells a view that was kept
        // from one that was made again.
        int made = 0;
        std::vector<ComponentSample *> samples;
        for (int i = 0; i < 4; ++i) {
            samples.push_back(new ComponentSample(QStringLiteral("Sample %1").arg(i), std::nullopt, [&made](QWidget *p) {
                ++made;
                return new Block(400, p);
            }));
            column->addWidget(samples.back());
        }
        area.setWidget(page);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(made, 4); // every sample is drawn once to be measured
        ComponentSample::updateVisibility(&area);
        QVERIFY(samples[0]->isInView());
        QVERIFY(samples[0]->content());
        QVERIFY(!samples[3]->isInView());
        QVERIFY(!samples[3]->content());
        // Copied now, because the resize below leads to new measurements.
        const QSize drawn = *samples[3]->drawn();
        QCOMPARE(drawn.height(), 400);
        const int heightBefore = samples[3]->height();

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        ComponentSample::updateVisibility(&area);
        QVERIFY(samples[3]->content());
        QVERIFY(!samples[0]->content());
        // The rebuilt view fills the area that was kept empty for it, so the sample's height does
        // not jump while scrolling.
        QCOMPARE(samples[3]->height(), heightBefore);
        // Four builds for measuring and one for the last sample coming back into sight.
        QCOMPARE(made, 5);

        // A new width while out of sight: the view is made and measured again, then let go.
        area.resize(500, 300);
        // The samples share one column and so one width, which is why the first can be compared
        // with the size taken from the fourth.
        QTRY_VERIFY(samples[0]->drawn() && samples[0]->drawn()->width() != drawn.width());
        ComponentSample::updateVisibility(&area);
        QTRY_VERIFY(!samples[0]->content());
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
