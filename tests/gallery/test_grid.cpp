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
        QTest::addColumn<double>("width"); // NaN: none offered
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<double>("reported");
        QTest::newRow("1000") << 1000.0 << 2 << 488.0 << 1000.0;
        QTest::newRow("2000") << 2000.0 << 5 << 380.8 << 2000.0;
        QTest::newRow("700: one column no wider than 560") << 700.0 << 1 << 560.0 << 560.0;
        QTest::newRow("300: as wide as offered") << 300.0 << 1 << 300.0 << 300.0;
        QTest::newRow("784: two of 380") << 784.0 << 2 << 380.0 << 784.0;
        QTest::newRow("783: one") << 783.0 << 1 << 560.0 << 560.0;
        QTest::newRow("none offered") << qQNaN() << 1 << 560.0 << 560.0;
        QTest::newRow("infinite") << qInf() << 1 << 560.0 << 560.0;
        QTest::newRow("zero") << 0.0 << 1 << 0.0 << 0.0;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(double, columnWidth);
        QFETCH(double, reported);
        const std::optional<double> offered = std::isnan(width) ? std::nullopt : std::optional(width);
        const SampleGrid::Columns c = SampleGrid::columns(offered);
        QCOMPARE(c.count, count);
        QVERIFY2(std::abs(c.width - columnWidth) < 1e-9, qPrintable(QString::number(c.width)));
        QVERIFY(std::abs(SampleGrid::fittedWidth(offered) - reported) < 1e-9);
    }

    void rows()
    {
        const std::vector<double> five {100, 140, 90, 60, 70};
        const std::vector<double> rows = SampleGrid::rowHeights(five, 2);
        QCOMPARE(rows, (std::vector<double> {140, 90, 70}));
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
        QCOMPARE(cells[1]->geometry(), QRect(512, 0, 488, 140));
        QCOMPARE(cells[2]->geometry(), QRect(0, 164, 488, 90));
        QCOMPARE(cells[3]->geometry(), QRect(512, 164, 488, 60));
        QCOMPARE(cells[4]->geometry(), QRect(0, 278, 488, 70));
        QCOMPARE(grid->sizeHint(), QSize(560, 100 + 140 + 90 + 60 + 70 + 4 * 24));

        QWidget empty;
        auto *none = new SampleGrid(&empty);
        QCOMPARE(none->heightForWidth(1000), 0);
    }

    void sampleHeader()
    {
        ComponentSample plain(QStringLiteral("Title only"), std::nullopt, [](QWidget *p) { return new Block(50, p); });
        ComponentSample noted(QStringLiteral("Titled"), QStringLiteral("With a note"), [](QWidget *p) { return new Block(50, p); });
        const auto texts = [](QWidget *w) {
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
        const QSize drawn = *samples[3]->drawn();
        QCOMPARE(drawn.height(), 400);
        const int heightBefore = samples[3]->height();

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        ComponentSample::updateVisibility(&area);
        QVERIFY(samples[3]->content());
        QVERIFY(!samples[0]->content());
        QCOMPARE(samples[3]->height(), heightBefore);
        QCOMPARE(made, 5);

        // A new width while out of sight: the view is made and measured again, then let go.
        area.resize(500, 300);
        QTRY_VERIFY(samples[0]->drawn() && samples[0]->drawn()->width() != drawn.width());
        ComponentSample::updateVisibility(&area);
        QTRY_VERIFY(!samples[0]->content());
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
