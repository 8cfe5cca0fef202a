// The kit's lazy column in a real scroll area: it makes only the blocks near the viewport,
// corrects its estimates as they come into view, keeps what is on screen where it is when a
// block above grows, lets go of blocks far off but not of one the selection or the focus holds,
// and copies a selection whole over blocks it has not made.

#include "UI/Controls/LazyColumn.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/TextSelectionGroup.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quorvel::ui;

namespace {

QFont testFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(12);
    return f;
}

// A shown window whose scroll area holds a lazy column under a selection group.
struct Scrolled {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget *content = new QWidget;
    LazyColumn *column = new LazyColumn;
    TextSelectionGroup group;

    Scrolled()
    {
        area->setFont(testFont());
        area->resize(400, 300);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column);
        layout->addStretch();
        setTextSelectionGroup(content, &group);
        area->setWidget(content);
    }

    bool show()
    {
        area->show();
        if (!QTest::qWaitForWindowExposed(area.get()))
            return false;
        settle();
        return true;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }
    // A block's top in the viewport's coordinates.
    int shownTop(int index) const { return column->view(index)->mapTo(area->viewport(), QPoint(0, 0)).y(); }
};

// Blocks of plain widgets `real` points high that estimate themselves at `guess`.
QList<LazyBlock> fixedBlocks(int n, int real, int guess, QList<QPointer<QWidget>> *made = nullptr)
{
    QList<LazyBlock> out;
    for (int i = 0; i < n; ++i) {
        LazyBlock b;
        b.make = [real, made, i](QWidget *parent) {
            auto *w = new QWidget(parent);
            w->setObjectName(QStringLiteral("block-%1").arg(i));
            w->setFixedHeight(real);
            if (made)
                made->append(w);
            return w;
        };
        b.estimateHeight = [guess](int) { return guess; };
        b.estimateWidth = [] { return 100; };
        b.fillsWidth = true;
        out.append(b);
    }
    return out;
}

QString paragraph(int i)
{
    return QStringLiteral("Paragraph %1 says what was done in that step.").arg(i);
}

// Blocks of selectable pieces, each one paragraph.
QList<LazyBlock> textBlocks(int n)
{
    QList<LazyBlock> out;
    for (int i = 0; i < n; ++i) {
        LazyBlock b;
        const QString text = paragraph(i);
        b.make = [text](QWidget *parent) -> QWidget * {
            QTextCharFormat format;
            format.setFont(testFont());
            StyledText styled;
            styled.append(text, format);
            auto *piece = SelectableText{styled, true}.make(parent);
            piece->setFont(testFont());
            return piece;
        };
        const auto estimate = std::make_shared<TextEstimate>(text);
        b.estimateHeight = [estimate](int width) { return estimate->height(testFont(), width); };
        b.estimateWidth = [estimate] { return estimate->width(testFont()); };
        b.plainText = [text] { return text; };
        out.append(b);
    }
    return out;
}

} // namespace

class TestLazyColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the blocks near the viewport are made; the height is what they measured and what
    // the others are guessed at, and scrolling to the end corrects every guess on the way.
    void makesWhatShowsAndCorrectsEstimates()
    {
        Scrolled s;
        s.column->setBlocks(fixedBlocks(200, 50, 30));
        QVERIFY(s.show());
        const QList<int> made = s.column->madeBlocks();
        QVERIFY(!made.isEmpty());
        QCOMPARE(made.first(), 0);
        // The viewport is 300 high, and about as much more each way is made: far fewer than 200.
        QVERIFY2(made.size() < 30, qPrintable(QString::number(made.size())));
        const int gaps = 199 * LazyColumn::gap;
        const int madeCount = int(made.size());
        QCOMPARE(s.column->height(), madeCount * 50 + (200 - madeCount) * 30 + gaps);
        for (int i : made)
            QCOMPARE(s.column->frame(i).height(), 50);
        QCOMPARE(s.column->frame(made.last() + 1).height(), 30);

        // Down to the end a step at a time, as a person scrolls.
        for (int guard = 0; guard < 2000 && s.bar()->value() < s.bar()->maximum(); ++guard) {
            s.bar()->setValue(s.bar()->value() + s.bar()->singleStep() * 3);
            QCoreApplication::processEvents();
        }
        Scrolled::settle();
        QCOMPARE(s.bar()->value(), s.bar()->maximum());
        QVERIFY(s.column->view(199));
        QCOMPARE(s.column->height(), 200 * 50 + gaps);
        QCOMPARE(s.column->frame(199).bottom() + 1, s.column->height());
        // The last block is on screen, at the viewport's bottom.
        QCOMPARE(s.shownTop(199) + 50, s.area->viewport()->height());
    }

    void staysSteadyWhenABlockAboveGrows_data()
    {
        QTest::addColumn<int>("growth");
        QTest::newRow("grows") << 120;
        QTest::newRow("shrinks") << -30;
    }

    // A made block above the viewport's top changes height: what is on screen does not move.
    void staysSteadyWhenABlockAboveGrows()
    {
        QFETCH(int, growth);
        Scrolled s;
        QList<QPointer<QWidget>> made;
        s.column->setBlocks(fixedBlocks(100, 50, 50, &made));
        QVERIFY(s.show());
        s.bar()->setValue(2000);
        Scrolled::settle();
        const int value = s.bar()->value();
        // The block at the viewport's top, and a made one wholly above it.
        int shown = -1;
        for (int i : s.column->madeBlocks())
            if (shown < 0 && s.shownTop(i) >= 0)
                shown = i;
        QVERIFY(shown > 3);
        const int above = shown - 2;
        QVERIFY(s.column->view(above));
        QVERIFY(s.shownTop(above) + 50 <= 0);
        const int before = s.shownTop(shown);
        s.column->view(above)->setFixedHeight(50 + growth);
        Scrolled::settle();
        QCOMPARE(s.column->frame(above).height(), 50 + growth);
        QCOMPARE(s.shownTop(shown), before);
        QCOMPARE(s.bar()->value(), value + growth);
    }

    // Estimates that were too small above the viewport: scrolling up makes those blocks, and
    // the block on screen stays where it is while they turn out taller.
    void staysSteadyWhileScrollingUpOverGuesses()
    {
        Scrolled s;
        s.column->setBlocks(fixedBlocks(100, 80, 20));
        QVERIFY(s.show());
        s.bar()->setValue(s.bar()->maximum());
        Scrolled::settle();
        for (int step = 0; step < 6; ++step) {
            int shown = -1;
            for (int i : s.column->madeBlocks())
                if (shown < 0 && s.shownTop(i) >= 0)
                    shown = i;
            QVERIFY(shown >= 0);
            const int before = s.shownTop(shown);
            // Up by a little each time: the next blocks above come within the margin.
            s.bar()->setValue(s.bar()->value() - 40);
            Scrolled::settle();
            QVERIFY(s.column->view(shown));
            QCOMPARE(s.shownTop(shown), before + 40);
        }
    }

    // Far-off blocks go; one that holds the keyboard focus or part of the selection stays.
    void releasesFarBlocksButKeepsHeldOnes()
    {
        Scrolled s;
        QList<LazyBlock> blocks = textBlocks(300);
        blocks[1].make = [](QWidget *parent) -> QWidget * {
            auto *field = new QLineEdit(QStringLiteral("focused"), parent);
            field->setObjectName(QStringLiteral("field"));
            field->setAccessibleName(QStringLiteral("Field"));
            return field;
        };
        s.column->setBlocks(blocks);
        QVERIFY(s.show());
        s.area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.area.get()));
        const QPointer<QWidget> first = s.column->view(0);
        const QPointer<QWidget> field = s.column->view(1);
        const QPointer<QWidget> third = s.column->view(2);
        QVERIFY(first && field && third);
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY(field->hasFocus());
        // A selection in the first block.
        s.group.setOrder(s.group.readingOrder());
        s.group.setSelection(SpanSelection{{0, 0}, {0, 9}});
        s.group.refresh();
        QCOMPARE(s.group.selectedText(), QStringLiteral("Paragraph"));

        s.bar()->setValue(s.bar()->maximum());
        Scrolled::settle();
        QVERIFY(s.column->view(299));
        QVERIFY2(!third, "a far block without focus or selection stays made");
        QVERIFY(first && s.column->view(0) == first);
        QVERIFY(field && s.column->view(1) == field && field->hasFocus());
        QCOMPARE(s.group.selectedText(), QStringLiteral("Paragraph"));
        QVERIFY(s.column->madeBlocks().size() < 60);

        // Once let go of, they go too.
        s.group.clear();
        field->clearFocus();
        s.bar()->setValue(s.bar()->maximum() - 1);
        Scrolled::settle();
        QVERIFY(!first);
        QVERIFY(!field);
    }

    void copiesAcrossBlocksNotMade_data()
    {
        QTest::addColumn<bool>("all"); // Select All, else a selection from the second block to the last
        QTest::newRow("select all") << true;
        QTest::newRow("second to last") << false;
    }

    // The whole selection copies, blocks not made included, in reading order.
    void copiesAcrossBlocksNotMade()
    {
        QFETCH(bool, all);
        Scrolled s;
        s.column->setBlocks(textBlocks(300));
        QVERIFY(s.show());
        QVERIFY(!s.column->view(150));
        QStringList expected;
        if (all) {
            s.group.selectAll();
            for (int i = 0; i < 300; ++i)
                expected << paragraph(i);
        } else {
            // From the start of the second block: the anchor, then to the end by a shift-click
            // at the last, which the group takes in by reordering.
            s.group.setOrder(s.group.readingOrder());
            s.group.setSelection(SpanSelection{{1, 0}, {1, 0}});
            s.bar()->setValue(s.bar()->maximum());
            Scrolled::settle();
            s.group.reorder();
            const QList<SelectablePieceView *> order = s.group.order();
            const int last = int(order.indexOf(qobject_cast<SelectablePieceView *>(s.column->view(299))));
            QVERIFY(last > 0);
            s.group.setFocus(SpanSelection::Point{last, order[last]->length()});
            s.group.refresh();
            for (int i = 1; i < 300; ++i)
                expected << paragraph(i);
        }
        QVERIFY(s.column->madeBlocks().size() < 100);
        QCOMPARE(s.group.selectedText(), expected.join(u'\n'));
        // A block made since, between the ends, shows the selection whole.
        if (all) {
            s.bar()->setValue(s.bar()->maximum() / 2);
            Scrolled::settle();
            auto *middle = qobject_cast<SelectablePieceView *>(s.column->view(150));
            QVERIFY(middle);
            QCOMPARE(middle->highlight(), std::optional<TextRange>(TextRange{0, middle->length()}));
            QCOMPARE(s.group.selectedText(), expected.join(u'\n'));
        }
    }
};

QTEST_MAIN(TestLazyColumn)
#include "test_lazy_column.moc"
