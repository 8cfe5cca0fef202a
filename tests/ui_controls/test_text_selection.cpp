// The feed-wide text selection: the model on its own, pieces laid out in a real window, and
// the surface over them driven with mouse events through the window, as a person would.

#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Selection/TextSelectionGroup.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quorvel::ui;

using RangeMap = std::map<int, TextRange>;
// QTest columns and QFETCH carry their values in a QVariant, so both types have to be declared as
// metatypes. The RangeMap alias is needed for that: written out, std::map<int, TextRange> has a
// comma, which the macro would take as a break between two arguments.
Q_DECLARE_METATYPE(RangeMap)
Q_DECLARE_METATYPE(SpanSelection::Point)

namespace {

// The tests turn character offsets into mouse positions by multiplying with advance(), which works
// because each Latin character of this monospaced family is equally wide. The size is in pixels,
// so the screen's dots per inch don't change it, and without font merging no glyph comes from
// another family with other widths.
QFont testFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// A shown window with pieces placed by hand, so every frame is known.
struct Feed {
    // Members are destroyed in reverse order, so the group goes before the window, and the window
    // then deletes content and its pieces. A piece's destructor may therefore run when its group
    // no longer exists.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *content = nullptr;
    TextSelectionGroup group;
    QList<SelectablePieceView *> pieces;

    Feed()
    {
        window->resize(400, 300);
        window->setFont(testFont());
        content = new QWidget(window.get());
        // The offset of 20 is repeated in at(), so the two must change together. It also leaves
        // room for the 16 points by which the selection surface reaches past content on the left,
        // top and right.
        content->setGeometry(20, 20, 360, 260);
        // This has to come before the first add(): make() finds the group through the parent it is
        // given, and no test hands a group to the pieces made by add().
        setTextSelectionGroup(content, &group);
    }

    // Pieces are kept in the order of creation. A test may use an index into that list as a place
    // in the group's order only if it also adds its pieces from top to bottom and left to right.
    SelectablePieceView *add(const StyledText &text, QRect geometry, bool wraps = true)
    {
        auto *piece = SelectableText{text, wraps}.make(content);
        piece->setGeometry(geometry);
        pieces.append(piece);
        return piece;
    }

    // This returns void because QVERIFY leaves the function with a plain return when it fails.
    // Waiting for exposure matters, as a group reads no pieces outside a window and the mouse
    // helpers need a native one.
    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // A point in window coordinates at content-relative (x, y).
    QPointF at(qreal x, qreal y) const { return QPointF(20 + x, 20 + y); }
    // QTest takes whole points, so a fractional position is rounded here. Tests that aim at a
    // character through the window therefore stay clear of the halfway line between two carets, or
    // pick a spot where either caret gives the same result.
    QPoint windowPos(qreal x, qreal y) const { return at(x, y).toPoint(); }
};

// This is the width of one character and so the unit of horizontal positions: in a piece whose
// left edge is at 0, the caret before character n lies at n * advance().
qreal advance()
{
    return QFontMetricsF(testFont()).horizontalAdvance(QLatin1Char('x'));
}

} // namespace

// QtTest runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the test of the same name. The class has no fields, so each test starts from the
// objects it builds itself; the clipboard is shared with the whole application.
class TestTextSelection : public QObject {
    Q_OBJECT

private slots:
    void rangesOfASelection_data();
    void rangesOfASelection();
    void joiningCopiedText_data();
    void joiningCopiedText();
    void readingOrder();
    void pointUnderTheMouse_data();
    void pointUnderTheMouse();
    void caretOffsetsAndWordsAndParagraphs();
    void selectedTextAcrossRowsAndCells();
    void selectAllAndPiecesOutsideAWindow();
    void changingOrRemovingAPieceClearsTheSelection();
    void movingAPieceToAnotherGroup();
    void highlightIsPaintedOnlyWhereSelected();
    void measuringCache();
    void linksUnderTheMouse();
    void longParagraphsAreShownUpToALimit_data();
    void longParagraphsAreShownUpToALimit();
    void showingMoreOfACutParagraph();

    void surfaceDragAcrossPiecesAndHoles();
    void surfaceDoubleAndTripleClick();
    void surfaceShiftClick();
    void surfaceClickClearsAndOpensLinks();
    void surfaceClickOutsideAnyPiece();
    void surfaceCopyAndMenuState();
    void surfaceHolesAndCursorRects_data();
    void surfaceHolesAndCursorRects();
    void surfaceDisabling();
    void surfaceMarginsAndMarkedHoles();
    void surfaceLosingFocusClears();
    void codeCopyButtonsSitAboveTheSurface();
    void surfaceInAScrollArea();
};

// ---- model -----------------------------------------------------------------------------

void TestTextSelection::rangesOfASelection_data()
{
    // A row gives the piece lengths in reading order and two ends, each a piece index and an
    // offset. The expected map holds location and length, not start and end: from 2 to 7 is {2,
    // 5}.
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<SpanSelection::Point>("anchor");
    QTest::addColumn<SpanSelection::Point>("focus");
    QTest::addColumn<RangeMap>("expected");

    using P = SpanSelection::Point;
    QTest::newRow("forward within a piece") << QList<int>{10} << P{0, 2} << P{0, 7} << RangeMap{{0, {2, 5}}};
    QTest::newRow("backward gives the same") << QList<int>{10} << P{0, 7} << P{0, 2} << RangeMap{{0, {2, 5}}};
    QTest::newRow("end back to start") << QList<int>{10} << P{0, 10} << P{0, 0} << RangeMap{{0, {0, 10}}};
    QTest::newRow("equal ends select nothing") << QList<int>{10} << P{0, 4} << P{0, 4} << RangeMap{};
    // The first piece runs from the start offset to its end (10 - 3 = 7), a piece in between is
    // taken whole, and the last runs from 0 to the end offset. The next row swaps the ends and
    // expects the same map, so direction must not matter to ranges().
    QTest::newRow("middle of 0 to middle of 2")
        << QList<int>{10, 6, 8} << P{0, 3} << P{2, 5} << RangeMap{{0, {3, 7}}, {1, {0, 6}}, {2, {0, 5}}};
    QTest::newRow("backward over pieces")
        << QList<int>{10, 6, 8} << P{2, 5} << P{0, 3} << RangeMap{{0, {3, 7}}, {1, {0, 6}}, {2, {0, 5}}};
    // A piece that contributes no characters gets no entry at all, rather than a range of length
    // 0. Callers can therefore treat the keys of the map as the pieces that have something
    // selected.
    QTest::newRow("empty piece inside") << QList<int>{4, 0, 4} << P{0, 0} << P{2, 4}
                                        << RangeMap{{0, {0, 4}}, {2, {0, 4}}};
    QTest::newRow("offset beyond length clamps") << QList<int>{5, 5} << P{0, 2} << P{1, 99}
                                                 << RangeMap{{0, {2, 3}}, {1, {0, 5}}};
    QTest::newRow("negative offset clamps to 0") << QList<int>{5} << P{0, -3} << P{0, 2} << RangeMap{{0, {0, 2}}};
    QTest::newRow("start at end of piece adds nothing there")
        << QList<int>{5, 5} << P{0, 5} << P{1, 2} << RangeMap{{1, {0, 2}}};
    // When an end names a piece outside the order, its offset is dropped with it. Here piece 7
    // doesn't exist, so the selection runs to the end of piece 1 and the 3 plays no part; 5 - 1
    // leaves length 4. In the last row, piece -1 likewise becomes the start of piece 0, not offset
    // 2 of it.
    QTest::newRow("end piece beyond the order") << QList<int>{5, 5} << P{1, 1} << P{7, 3} << RangeMap{{1, {1, 4}}};
    QTest::newRow("start piece beyond the order") << QList<int>{5} << P{3, 0} << P{4, 1} << RangeMap{};
    QTest::newRow("no pieces") << QList<int>{} << P{0, 0} << P{0, 1} << RangeMap{};
    QTest::newRow("negative start piece") << QList<int>{5, 5} << P{-1, 2} << P{0, 3} << RangeMap{{0, {0, 3}}};
}

void TestTextSelection::rangesOfASelection()
{
    QFETCH(QList<int>, lengths);
    QFETCH(SpanSelection::Point, anchor);
    QFETCH(SpanSelection::Point, focus);
    QFETCH(RangeMap, expected);
    const RangeMap got = SpanSelection{anchor, focus}.ranges(lengths);
    // Equal sizes together with every expected key being present mean that there is no surplus
    // range either. The check for the key comes before at(), which would throw for a missing one
    // and end the run without naming the piece.
    QCOMPARE(got.size(), expected.size());
    for (const auto &[index, range] : expected) {
        QVERIFY2(got.count(index), qPrintable(QStringLiteral("no range for piece %1").arg(index)));
        QCOMPARE(got.at(index).location, range.location);
        QCOMPARE(got.at(index).length, range.length);
    }
}

void TestTextSelection::joiningCopiedText_data()
{
    using Parts = QList<std::pair<QString, int>>;
    // The number beside each text tells which row it stands in. A part with the same number as the
    // one before it is joined by a tab, any other by a line feed: 10, 10, 10, 30, 30 gives three
    // cells, a new line, then two cells.
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << Parts{} << QString();
    QTest::newRow("one") << Parts{{"alpha", 3}} << QStringLiteral("alpha");
    QTest::newRow("paragraphs") << Parts{{"one", 0}, {"two", 20}, {"three", 40}}
                                << QStringLiteral("one\ntwo\nthree");
    QTest::newRow("table rows") << Parts{{"a", 10}, {"b", 10}, {"c", 10}, {"d", 30}, {"e", 30}}
                                << QStringLiteral("a\tb\tc\nd\te");
}

void TestTextSelection::joiningCopiedText()
{
    using Parts = QList<std::pair<QString, int>>;
    QFETCH(Parts, parts);
    QFETCH(QString, expected);
    QCOMPARE(SpanSelection::join(parts), expected);
}

void TestTextSelection::readingOrder()
{
    Feed feed;
    // Created out of order on purpose: the order comes from the frames.
    auto *cellRight = feed.add("right cell", QRect(200, 60, 100, 20));
    auto *last = feed.add("last", QRect(0, 120, 300, 20));
    auto *first = feed.add("first", QRect(0, 0, 300, 20));
    auto *cellLeft = feed.add("left cell", QRect(10, 60, 100, 20));
    auto *hidden = feed.add("hidden", QRect(0, 30, 300, 20));
    // The hidden piece lies between the first one and the cells and belongs to the same group, so
    // its absence from the result shows that visibility is checked and not just membership.
    hidden->hide();
    feed.show();
    // Top to bottom comes first, then left to right among pieces level with each other: both cells
    // have their top at 60, so x 10 goes before x 200, although the right cell was created first.
    QCOMPARE(feed.group.readingOrder(), (QList<SelectablePieceView *>{first, cellLeft, cellRight, last}));

    // Without a window nothing reads.
    TextSelectionGroup lonely;
    // Declared after its group, so it is destroyed before it and can still leave the group in the
    // usual way.
    SelectablePieceView orphan(true);
    orphan.setGroup(&lonely);
    QVERIFY(lonely.readingOrder().isEmpty());
}

void TestTextSelection::pointUnderTheMouse_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("offset");  // -1: the piece's full length

    const qreal w = advance();
    // 2.2 characters in is nearer to the caret at 2 than to the one at 3. The 10 is the left edge
    // of the piece.
    QTest::newRow("inside the first, third character") << QPointF(10 + 2.2 * w, 5) << 0 << 2;
    // The gap runs from y 20 to 50. A point in it belongs to the piece above, at its end, however
    // far to the left it is; the x of 50 is not looked up in the text.
    QTest::newRow("gap below the first maps to its end") << QPointF(50, 35) << 0 << -1;
    QTest::newRow("above everything") << QPointF(50, -15) << 0 << 0;
    QTest::newRow("below the last") << QPointF(50, 200) << 3 << -1;
    QTest::newRow("level with cells, right of both") << QPointF(340, 95) << 3 << -1;
    // The distance is 30 to the right edge of cell A at 120 and 30 to the left edge of cell B at
    // 180. A tie goes to the cell on the left, and since the point lies to the right of it, to its
    // end.
    QTest::newRow("level with cells, exactly between") << QPointF(150, 95) << 2 << -1;
    QTest::newRow("level with cells, left of both") << QPointF(0, 95) << 2 << 0;
    // A top edge belongs to its piece: y 50 is already the second paragraph and no longer the gap
    // above it.
    QTest::newRow("on the top edge of the second") << QPointF(10, 50) << 1 << 0;
}

void TestTextSelection::pointUnderTheMouse()
{
    QFETCH(QPointF, at);
    QFETCH(int, piece);
    QFETCH(int, offset);
    Feed feed;
    feed.add("first paragraph", QRect(10, 0, 300, 20));
    feed.add("second paragraph", QRect(10, 50, 300, 20));
    feed.add("cell A", QRect(20, 90, 100, 20));   // right edge at 120
    feed.add("cell B", QRect(180, 90, 100, 20));  // left edge at 180; 150 is the middle
    feed.show();

    QVERIFY(!feed.group.point(feed.at(at.x(), at.y())));  // no gesture yet, no order
    // The order is a list taken at one moment, and point() answers with an index into it. Gestures
    // take it once at their start, so that indices keep their meaning while the mouse moves.
    feed.group.setOrder(feed.group.readingOrder());
    const auto p = feed.group.point(feed.at(at.x(), at.y()));
    QVERIFY(p);
    QCOMPARE(p->piece, piece);
    // The index into the order can be used for feed.pieces because the four pieces were added in
    // reading order. Length is asked of the piece, so the rows needn't repeat how long each text
    // is.
    QCOMPARE(p->offset, offset < 0 ? feed.pieces[piece]->length() : offset);
}

void TestTextSelection::caretOffsetsAndWordsAndParagraphs()
{
    Feed feed;
    const qreal w = advance();
    auto *piece = feed.add("hello world", QRect(0, 0, 300, 20));
    auto *empty = feed.add("", QRect(0, 30, 300, 20));
    auto *lines = feed.add("first line\nsecond line\nthird", QRect(0, 60, 300, 60));
    feed.show();

    const int n = piece->length();
    QCOMPARE(piece->characterIndex(feed.at((n - 0.3) * w, 8)), n);      // right half of the last
    QCOMPARE(piece->characterIndex(feed.at((n - 0.7) * w, 8)), n - 1);  // left half of the last
    // Points beside the text are clamped to its two ends and give no error, which lets a drag go
    // on outside the piece. An empty piece has the one caret 0, wherever it is hit.
    QCOMPARE(piece->characterIndex(feed.at(1000, 8)), n);
    QCOMPARE(piece->characterIndex(feed.at(-50, 8)), 0);
    QCOMPARE(empty->characterIndex(feed.at(40, 35)), 0);

    QCOMPARE(piece->range(1, SelectionGranularity::word), (TextRange{0, 5}));
    QCOMPARE(piece->range(8, SelectionGranularity::word), (TextRange{6, 5}));
    // The space between the words is a range of its own, {5, 1}, and is added to neither
    // neighbour. A double click on it therefore selects one space.
    QCOMPARE(piece->range(5, SelectionGranularity::word), (TextRange{5, 1}));
    QCOMPARE(piece->range(n, SelectionGranularity::word), (TextRange{6, 5}));  // at the end: the last word
    QCOMPARE(piece->range(4, SelectionGranularity::character), (TextRange{4, 0}));
    // An empty piece hands the offset back as it came, here 3, without clamping it to the length
    // of 0. Callers can rely on the length of 0, not on the location being inside the text.
    QCOMPARE(empty->range(3, SelectionGranularity::word), (TextRange{3, 0}));
    QCOMPARE(empty->range(0, SelectionGranularity::paragraph), (TextRange{0, 0}));
    // A paragraph includes its line end; the last has none.
    QCOMPARE(lines->range(13, SelectionGranularity::paragraph), (TextRange{11, 12}));
    // The lines start at 0, 11 and 23: "first line" and its break are 11 characters, "second line"
    // and its break 12, and "third" is 5 with no break. Offset 10 is the first break itself and
    // still counts to the line that it ends.
    QCOMPARE(lines->range(0, SelectionGranularity::paragraph), (TextRange{0, 11}));
    QCOMPARE(lines->range(25, SelectionGranularity::paragraph), (TextRange{23, 5}));
    QCOMPARE(lines->range(10, SelectionGranularity::paragraph), (TextRange{0, 11}));  // on the line end

    // The second line of a piece is hit by its own y.
    const qreal lineHeight = QFontMetricsF(testFont()).height();
    // One and a half line heights is the middle of the second line, so small differences in font
    // metrics don't move the hit to another line. With x at 0 the answer is that line's start, 11.
    QCOMPARE(lines->characterIndex(feed.at(0, 60 + lineHeight * 1.5)), 11);
    QCOMPARE(lines->characterIndex(feed.at(0, 60 + 59)), 23);  // below the text: the last line
}

void TestTextSelection::selectedTextAcrossRowsAndCells()
{
    Feed feed;
    feed.add("Heading", QRect(0, 0, 300, 20));
    feed.add("a1", QRect(0, 30, 80, 20));
    feed.add("b1", QRect(100, 30, 80, 20));
    feed.add("c1", QRect(200, 30, 80, 20));
    feed.add("", QRect(0, 55, 80, 10));  // empty: no text, no separator
    feed.add("a2", QRect(0, 70, 80, 20));
    feed.add("b2", QRect(100, 70, 80, 20));
    feed.add("tail text", QRect(0, 100, 300, 20));
    feed.show();

    feed.group.setOrder(feed.group.readingOrder());
    // The order is Heading 0, a1 1, b1 2, c1 3, the empty piece 4, a2 5, b2 6 and the tail 7. The
    // selection thus runs from the start of a1 to the end of b2.
    feed.group.setSelection(SpanSelection{{1, 0}, {6, 2}});
    QCOMPARE(feed.group.selectedText(), QStringLiteral("a1\tb1\tc1\na2\tb2"));
    // The ends span six pieces, 1 to 6, but the empty one at 4 is not counted.
    QCOMPARE(feed.group.selectedPieces().size(), 5);

    feed.group.setSelection(SpanSelection{{0, 4}, {7, 4}});
    // Both ends are cut inside a piece: "Heading" from offset 4 is "ing", and the first 4
    // characters of the last are "tail". Pieces alone in their row are set off by line feeds,
    // while the cells keep their tabs.
    QCOMPARE(feed.group.selectedText(), QStringLiteral("ing\na1\tb1\tc1\na2\tb2\ntail"));

    feed.group.setSelection(SpanSelection{{3, 1}, {3, 1}});
    QVERIFY(feed.group.selectedPieces().isEmpty());
    QCOMPARE(feed.group.selectedText(), QString());
}

void TestTextSelection::selectAllAndPiecesOutsideAWindow()
{
    Feed feed;
    feed.add("one", QRect(0, 0, 300, 20));
    feed.add("two words", QRect(0, 30, 300, 20));
    feed.show();
    // selectAll() takes the reading order itself, so no setOrder() is needed before it. The
    // selection runs from {0, 0} to the last piece's length, 9 for "two words".
    feed.group.selectAll();
    QVERIFY(feed.group.selection());
    QCOMPARE(*feed.group.selection(), (SpanSelection{{0, 0}, {1, 9}}));
    QCOMPARE(feed.group.selectedText(), QStringLiteral("one\ntwo words"));

    TextSelectionGroup lonely;
    SelectablePieceView orphan(true);
    orphan.setText("not shown");
    orphan.setGroup(&lonely);
    lonely.selectAll();
    // A group whose pieces are in no window has an empty reading order, and selectAll() then
    // leaves no selection at all, not one with equal ends.
    QVERIFY(!lonely.selection());
}

void TestTextSelection::changingOrRemovingAPieceClearsTheSelection()
{
    Feed feed;
    auto *a = feed.add("alpha", QRect(0, 0, 300, 20));
    auto *b = feed.add("beta", QRect(0, 30, 300, 20));
    feed.show();

    feed.group.selectAll();
    b->setText(StyledText("beta"));  // equal text: nothing happens
    QVERIFY(feed.group.selection());
    QVERIFY(a->highlight());

    // The selection's offsets count characters of the old text, so a real change in a piece of the
    // order drops it, along with the order and the highlights of the other pieces. The order has
    // to be taken again before the next setSelection().
    b->setText(StyledText("gamma"));
    QVERIFY(!feed.group.selection());
    QVERIFY(!a->highlight());
    QVERIFY(feed.group.order().isEmpty());

    feed.group.selectAll();
    // Deleting a piece also takes it out of the order and out of the members, so the group keeps
    // no pointer to it. feed.pieces still has the old pointer, which is why the test goes on with
    // a and not through that list.
    delete b;
    QVERIFY(!feed.group.selection());
    QVERIFY(!a->highlight());
    QCOMPARE(feed.group.members(), QList<SelectablePieceView *>{a});

    // A piece outside the current order changes without touching the selection.
    feed.group.selectAll();
    // This piece joins after selectAll() took the order, so the selection has no index that means
    // it. Changing its text or removing it can't shift any offset, and the selection may stay.
    SelectablePieceView outsider(true);
    outsider.setGroup(&feed.group);
    outsider.setText("elsewhere");
    QVERIFY(feed.group.selection());
    feed.group.remove(&outsider);
    QVERIFY(feed.group.selection());
}

void TestTextSelection::movingAPieceToAnotherGroup()
{
    Feed feed;
    auto *a = feed.add("alpha", QRect(0, 0, 300, 20));
    TextSelectionGroup other;
    QVERIFY(feed.group.contains(a));
    // A piece is in one group at a time: setting the new group also takes it out of the old one,
    // so no separate remove() is needed.
    a->setGroup(&other);
    QVERIFY(!feed.group.contains(a));
    QVERIFY(other.contains(a));

    // Through the inherited group: a piece follows the group of its place.
    setTextSelectionGroup(feed.content, &other);
    auto *b = SelectableText{"beta", true}.make(feed.content);
    QCOMPARE(b->group(), &other);
    setTextSelectionGroup(feed.content, &feed.group);
    // update() looks up the group of the piece's place again. The content's group was switched
    // back just before, and after the call the piece has left the other group and joined this one.
    SelectableText{"beta", true}.update(b);
    QCOMPARE(b->group(), &feed.group);
    QVERIFY(!other.contains(b));
    SelectableText::dismantle(b);
    QVERIFY(!feed.group.contains(b));
}

void TestTextSelection::highlightIsPaintedOnlyWhereSelected()
{
    Feed feed;
    auto *a = feed.add("alpha", QRect(0, 0, 300, 20));
    auto *b = feed.add("beta", QRect(0, 30, 300, 20));
    auto *c = feed.add("gamma", QRect(0, 60, 300, 20));
    feed.show();
    feed.group.setOrder(feed.group.readingOrder());
    feed.group.setSelection(SpanSelection{{0, 2}, {1, 2}});
    // The pieces keep their own highlight, and refresh() hands them the parts of the selection
    // that the group holds. It is called before the highlights are read; selectedText() works from
    // the group and is read without it elsewhere.
    feed.group.refresh();
    QCOMPARE(a->highlight(), (std::optional<TextRange>(TextRange{2, 3})));
    QCOMPARE(b->highlight(), (std::optional<TextRange>(TextRange{0, 2})));
    QVERIFY(!c->highlight());
    QCOMPARE(a->text().text, QStringLiteral("alpha"));  // the text itself is untouched
    feed.group.clear();
    QVERIFY(!a->highlight() && !b->highlight());

    // The highlight shows in the drawn pixels.
    const QColor highlight = a->palette().color(QPalette::Highlight);
    // The count takes pixels of exactly the palette's highlight colour. Edges blended with the
    // glyphs don't match, so the test asks for more than none and not for an exact area.
    auto countHighlight = [&](QWidget *w) {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == highlight;
        return n;
    };
    // This is the control for the check after it: with the selection cleared the colour must not
    // occur at all, or finding it later would prove nothing.
    QCOMPARE(countHighlight(a), 0);
    feed.group.selectAll();
    QVERIFY(countHighlight(a) > 0);
}

void TestTextSelection::measuringCache()
{
    QWidget window;
    window.setFont(testFont());
    auto *piece = new SelectablePieceView(true, &window);
    piece->setText("a few words that wrap when the width is small");
    const QSizeF natural = piece->size(SelectablePieceView::unlimited);
    // The widths tried below go up to 90, and each has to be narrower than the natural width.
    // Otherwise the text would fit, and nothing would be stored for that width.
    QVERIFY(natural.width() > 100);
    QCOMPARE(natural.width(), std::ceil(natural.width()));

    // Fits: the natural size, nothing measured at that width.
    QCOMPARE(piece->size(natural.width() + 50), natural);
    QVERIFY(piece->cachedWidths().isEmpty());

    const QSizeF narrow = piece->size(60);
    QVERIFY(narrow.height() > natural.height());
    QVERIFY(narrow.width() <= 60);
    // Widths 61 to 67 are seven more after 60, which fills the cache to eight entries. The next
    // new width, 90, doesn't push out the oldest one but empties the cache and stands there alone.
    for (int i = 0; i < 7; ++i)
        piece->size(61 + i);
    QCOMPARE(piece->cachedWidths().size(), 8);
    piece->size(90);
    QCOMPARE(piece->cachedWidths(), QList<qreal>{90});

    // The declarative sizing: no width offered, or a piece that does not wrap, is natural.
    SelectableText record{piece->text(), true};
    QCOMPARE(record.sizeThatFits(std::nullopt, piece), natural);
    QCOMPARE(record.sizeThatFits(60, piece).height(), narrow.height());
    auto *code = new SelectablePieceView(false, &window);
    code->setText(piece->text());
    SelectableText codeRecord{piece->text(), false};
    QCOMPARE(codeRecord.sizeThatFits(60, code), natural);
    // A piece that can't wrap must not be squeezed by a layout, so its minimum width is its whole
    // natural width. The cast loses nothing, since natural widths are rounded up to whole points.
    QCOMPARE(code->minimumSizeHint().width(), int(natural.width()));

    // A new text empties the caches.
    piece->setText("other");
    // Both kinds of size depend on the text, so the stored widths and the natural size have to go
    // together. One left behind would lay out the new text with the old one's size.
    QVERIFY(piece->cachedWidths().isEmpty());
    QVERIFY(!piece->cachedNaturalSize());
}

void TestTextSelection::linksUnderTheMouse()
{
    Feed feed;
    StyledText text("see ");
    text.appendLink("the docs", "https://example.org/docs").append(" or ");
    text.appendLink("this", "http://exa mple.org/%zz");  // not a valid address
    auto *piece = feed.add(text, QRect(0, 0, 350, 20));
    feed.add("plain", QRect(0, 30, 350, 20));
    feed.show();
    const qreal w = advance();
    // The offsets are "see " 0 to 3, "the docs" 4 to 11, " or " 12 to 15 and "this" 16 to 19. So 5
    // is in the good link, 2 in plain text, and 17 in the link with the invalid address, which
    // counts as no link. The end, 20, has no character and so none either.
    QCOMPARE(piece->link(5), std::optional<QUrl>(QUrl("https://example.org/docs")));
    QCOMPARE(piece->link(2), std::nullopt);
    QCOMPARE(piece->link(piece->length()), std::nullopt);
    QCOMPARE(piece->link(17), std::nullopt);
    // The group finds links by position without an order having been set. Unlike point(), it
    // doesn't move to the nearest piece: the gap at y 25 gives no link, so empty space beside a
    // link is not clickable.
    QCOMPARE(feed.group.link(feed.at(6.3 * w, 8)), std::optional<QUrl>(QUrl("https://example.org/docs")));
    QCOMPARE(feed.group.link(feed.at(1 * w, 8)), std::nullopt);
    QCOMPARE(feed.group.link(feed.at(10, 35)), std::nullopt);
    QCOMPARE(feed.group.link(feed.at(10, 25)), std::nullopt);  // between pieces
}

void TestTextSelection::longParagraphsAreShownUpToALimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<QString>("shown");

    const QString words = QStringLiteral("word ").repeated(2000);
    QTest::newRow("wrapped paragraph") << words << true << words.left(SelectablePieceView::wrappedLimit);
    const QString line = QString(5000, u'x');
    QTest::newRow("line that does not wrap") << line << false << line.left(SelectablePieceView::lineLimit);
    QTest::newRow("at the limit") << QString(8192, u'x') << true << QString(8192, u'x');
    const QString pair = QString(8191, u'a') + QString::fromUcs4(U"\U0001F600") + QString(100, u'b');
    // The pair takes up units 8191 and 8192, so a cut after 8192 units would keep just its first
    // half. The cut moves back by one and leaves the pair out whole.
    QTest::newRow("surrogate pair across the cut") << pair << true << QString(8191, u'a');
    // The letter is at 8190 and its three marks at 8191 to 8193, so the limit of 8192 falls inside
    // the cluster. The cut goes back to where the cluster starts, and the letter isn't shown
    // without some of its marks.
    const QString cluster = QString(8190, u'a') + u'e' + QString(3, QChar(0x0301)) + QString(100, u'b');
    QTest::newRow("cluster across the cut") << cluster << true << QString(8190, u'a');
    const QString giant = u'e' + QString(50000, QChar(0x0301));
    // This text is one cluster that begins at 0, so moving the cut back to its start would show
    // nothing. A part of it is kept instead: 1 + 8192 / 32 is 257 units, the letter and 256 marks.
    QTest::newRow("cluster of very many marks") << giant << true << giant.left(1 + 8192 / 32);
    // The limit is counted for each paragraph, not for the text as a whole. The short lines around
    // the long one stay complete, and their line ends, the CR LF included, are kept as they were.
    QTest::newRow("only the long paragraph") << QStringLiteral("short\r\n") + line + QStringLiteral("\nend") << false
                                              << QStringLiteral("short\r\n") + line.left(4096) + QStringLiteral("\nend");
}

void TestTextSelection::longParagraphsAreShownUpToALimit()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QFETCH(QString, shown);
    Feed feed;
    auto *piece = feed.add(text, QRect(0, 0, 350, 200), wraps);
    feed.show();
    // text() keeps the full text and string() gives what is laid out. Lengths, offsets, hits and
    // copies go by string(), so a maintainer must not mix offsets of the two once a piece is cut.
    QCOMPARE(piece->text().text, text);
    QCOMPARE(piece->string(), shown);
    QCOMPARE(piece->isCut(), shown != text);
    // What a selection covers and copies is what is shown.
    feed.group.selectAll();
    QCOMPARE(feed.group.selectedText(), shown);
    QVERIFY(piece->characterIndex(feed.at(349, 199)) <= shown.size());
    // A cut line is as wide as its kept part and its marker together.
    if (!wraps && shown != text)
        QVERIFY(piece->sizeHint().width() > QFontMetricsF(testFont()).horizontalAdvance(QString(4096, u'x')));
}

void TestTextSelection::showingMoreOfACutParagraph()
{
    Feed feed;
    StyledText text;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    text.append(QString(20000, u'x'), bold).append(QStringLiteral("\nsee "));
    text.appendLink("the docs", "https://example.org/docs");
    auto *piece = feed.add(text, QRect(0, 0, 350, 200));
    feed.show();
    const int kept = SelectablePieceView::wrappedLimit;
    // The first paragraph is cut to the limit. What follows is 13 characters: the break and "see "
    // are 5, "the docs" is 8.
    QCOMPARE(piece->length(), kept + 13);
    // The runs after a cut move with the text.
    QCOMPARE(piece->link(kept + 6), std::optional<QUrl>(QUrl("https://example.org/docs")));
    QCOMPARE(piece->link(kept + 2), std::nullopt);

    feed.group.selectAll();
    QSignalSpy shown(piece, &SelectablePieceView::shownChanged);
    piece->showMore();
    QCOMPARE(shown.count(), 1);
    // Showing more moves every offset behind the cut, so a selection made before would cover other
    // characters. It is dropped, as after a change of the text.
    QVERIFY(!feed.group.selection());
    QCOMPARE(piece->length(), 2 * kept + 13);
    QVERIFY(piece->isCut());
    // Each call raises what is shown of the paragraph by one more limit: 8192, then 16384, which
    // is still under 20000, then 24576, which covers it. The third call below has nothing left to
    // show and must not send the signal again.
    piece->showMore();
    QCOMPARE(piece->string(), text.text);
    QVERIFY(!piece->isCut());
    QCOMPARE(piece->link(20006), std::optional<QUrl>(QUrl("https://example.org/docs")));
    piece->showMore();
    QCOMPARE(shown.count(), 2);

    // A new text starts from the limit again.
    piece->setText(StyledText(QString(20000, u'y')));
    QCOMPARE(piece->length(), kept);
}

// ---- surface ---------------------------------------------------------------------------

namespace {

// The button is a child of content and lies under the surface, which would catch its clicks;
// marking it as a hole lets them through. The surface is installed last, over the finished pieces
// and button.
struct SurfaceFeed : Feed {
    SelectionSurfaceView *surface = nullptr;
    QPushButton *button = nullptr;
    QWindow *handle = nullptr;

    SurfaceFeed()
    {
        add("alpha beta gamma", QRect(0, 0, 300, 20));      // 0
        button = new QPushButton("Stop", content);
        button->setGeometry(0, 30, 80, 24);
        markSelectionSurfaceHole(button);
        add("delta epsilon", QRect(0, 60, 300, 20));        // 1
        add("first line\nsecond line", QRect(0, 90, 300, 40));  // 2
        surface = installSelectionSurface(content, &group);
    }

    void showAll()
    {
        show();
        // The window handle exists once the window has been created, so it is fetched after
        // show(). The holes may be worked out later, from the event loop, hence the polling: a
        // test that clicked at once could find the button still covered.
        handle = window->windowHandle();
        QTRY_VERIFY(!surface->holes().isEmpty());
    }

    // The mouse helpers send to the QWindow and not to a widget, so Qt itself picks the receiver.
    // That way the surface's holes and stacking are tested along with its handlers, and after a
    // press the moves stay with the widget that took it.
    void press(qreal x, qreal y, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(handle, Qt::LeftButton, mods, windowPos(x, y));
    }
    void move(qreal x, qreal y) { QTest::mouseMove(handle, windowPos(x, y)); }
    void release(qreal x, qreal y, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(handle, Qt::LeftButton, mods, windowPos(x, y));
    }
    void click(qreal x, qreal y, Qt::KeyboardModifiers mods = {})
    {
        press(x, y, mods);
        release(x, y, mods);
    }
};

} // namespace

void TestTextSelection::surfaceDragAcrossPiecesAndHoles()
{
    SurfaceFeed feed;
    feed.showAll();
    const qreal w = advance();
    int clicks = 0;
    feed.group.onClick = [&] { ++clicks; };

    // From "beta" in the first piece, over the button (a hole), into the second.
    feed.press(6 * w, 8);
    feed.move(6 * w + 2, 9);  // under 4 points: still a click
    // The press alone already sets a selection with equal ends, at 6, the start of "beta". A move
    // of 2 across and 1 down is too short to be a drag and leaves it as it is.
    QCOMPARE(*feed.group.selection(), (SpanSelection{{0, 6}, {0, 6}}));
    feed.move(20, 42);  // over the button: the surface keeps the drag
    feed.move(5 * w, 68);
    feed.release(5 * w, 68);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("beta gamma\ndelta"));
    QCOMPARE(clicks, 0);

    // Dragging back past the start gives the range the other way round.
    feed.press(5 * w, 68);
    feed.move(2 * w, 8);
    feed.release(2 * w, 8);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("pha beta gamma\ndelta"));

    // From empty space below the last piece upwards: from the end of the last piece.
    feed.press(100, 200);
    feed.move(7 * w, 68);
    feed.release(7 * w, 68);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("psilon\nfirst line\nsecond line"));
}

void TestTextSelection::surfaceDoubleAndTripleClick()
{
    SurfaceFeed feed;
    feed.showAll();
    const qreal w = advance();
    // 7.5 characters in is halfway between two carets, but both lie inside "beta", which covers 6
    // to 10, so rounding can't change the word.
    QTest::mouseDClick(feed.handle, Qt::LeftButton, {}, feed.windowPos(7.5 * w, 8));
    QCOMPARE(feed.group.selectedText(), QStringLiteral("beta"));

    // Double click then a third press on the second line of the last piece.
    const QPoint p = feed.windowPos(3 * w, 90 + QFontMetricsF(testFont()).height() * 1.5);
    QTest::mouseDClick(feed.handle, Qt::LeftButton, {}, p);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("second"));
    // A click at the same point right after a double click counts as the third and widens the
    // selection from the word to the paragraph. "second line" is the last paragraph of its piece
    // and so comes without a break, unlike the first line below.
    QTest::mouseClick(feed.handle, Qt::LeftButton, {}, p);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("second line"));

    QTest::mouseDClick(feed.handle, Qt::LeftButton, {}, feed.windowPos(2 * w, 95));
    QTest::mouseClick(feed.handle, Qt::LeftButton, {}, feed.windowPos(2 * w, 95));
    QCOMPARE(feed.group.selectedText(), QStringLiteral("first line\n"));  // with its line end
}

void TestTextSelection::surfaceShiftClick()
{
    SurfaceFeed feed;
    feed.showAll();
    const qreal w = advance();
    int clicks = 0;
    feed.group.onClick = [&] { ++clicks; };

    // Without a selection: a new caret, and no clearing or click action on release.
    feed.click(6 * w, 8, Qt::ShiftModifier);
    QVERIFY(feed.group.selection());
    QCOMPARE(*feed.group.selection(), (SpanSelection{{0, 6}, {0, 6}}));
    QCOMPARE(clicks, 0);

    // With one: only the focus moves, and the selection stays after release.
    feed.click(5 * w, 68, Qt::ShiftModifier);
    // The anchor from the first shift-click stays at {0, 6}, and the second click moves the focus
    // to {1, 5}. A plain click would have cleared the selection on release instead.
    QCOMPARE(*feed.group.selection(), (SpanSelection{{0, 6}, {1, 5}}));
    QCOMPARE(feed.group.selectedText(), QStringLiteral("beta gamma\ndelta"));
    QCOMPARE(clicks, 0);
}

void TestTextSelection::surfaceClickClearsAndOpensLinks()
{
    SurfaceFeed feed;
    StyledText text("open ");
    text.appendLink("link", "https://example.org/x");
    feed.pieces[0]->setText(text);
    feed.showAll();
    const qreal w = advance();
    QList<QUrl> opened;
    // Replacing the handler records the addresses and keeps the test from opening a browser.
    feed.surface->openLink = [&](const QUrl &url) { opened.append(url); };
    int clicks = 0;
    feed.group.onClick = [&] { ++clicks; };

    // There has to be a selection for the click to clear. The 3 points moved below are under the
    // drag distance, so press, move and release together still count as one click.
    feed.group.selectAll();
    feed.press(1 * w, 68);
    feed.move(1 * w + 3, 68);  // less than 4 points
    feed.release(1 * w + 3, 68);
    QVERIFY(!feed.group.selection());
    QCOMPARE(clicks, 1);
    QVERIFY(opened.isEmpty());

    feed.click(6.5 * w, 8);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/x")});
    QCOMPARE(clicks, 1);  // a link click runs no click action
    QVERIFY(!feed.group.selection());
}

void TestTextSelection::surfaceClickOutsideAnyPiece()
{
    // With no pieces the order is empty and no position maps to a point, so the drag has nothing
    // to anchor to. The surface still takes the focus on the press.
    Feed feed;
    auto *surface = installSelectionSurface(feed.content, &feed.group);
    feed.show();
    int clicks = 0;
    feed.group.onClick = [&] { ++clicks; };
    QWindow *handle = feed.window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, feed.windowPos(50, 50));
    QTest::mouseMove(handle, feed.windowPos(150, 150));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, feed.windowPos(150, 150));
    QVERIFY(!feed.group.selection());
    QCOMPARE(clicks, 0);
    QVERIFY(surface->hasFocus());
}

void TestTextSelection::surfaceCopyAndMenuState()
{
    SurfaceFeed feed;
    feed.showAll();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is filled first so that a copy without a selection can be seen to change
    // nothing: an empty string written by mistake would replace these words.
    clipboard->setText(QStringLiteral("left alone"));

    QVERIFY(!feed.surface->canCopy());
    QVERIFY(!feed.surface->copyAction()->isEnabled());
    QVERIFY(feed.surface->selectAllAction()->isEnabled());
    feed.surface->copy();
    QCOMPARE(clipboard->text(), QStringLiteral("left alone"));

    // A caret (equal ends) is not something to copy.
    feed.click(10, 8, Qt::ShiftModifier);
    // A selection exists here but covers no characters. Whether Copy is enabled therefore can't be
    // read from selection() being set; it depends on there being some text to copy.
    QVERIFY(feed.group.selection());
    QVERIFY(!feed.surface->copyAction()->isEnabled());

    // The Select All and Copy keys reach the focused surface.
    QTest::keyClick(feed.surface, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(feed.surface->copyAction()->isEnabled());
    QTest::keyClick(feed.surface, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(),
             QStringLiteral("alpha beta gamma\ndelta epsilon\nfirst line\nsecond line"));
}

void TestTextSelection::surfaceHolesAndCursorRects_data()
{
    QTest::addColumn<QList<QRectF>>("holes");
    QTest::addColumn<QList<QRectF>>("expected");
    QTest::newRow("no holes") << QList<QRectF>{} << QList<QRectF>{{0, 0, 100, 80}};
    QTest::newRow("hole outside") << QList<QRectF>{{200, 200, 10, 10}} << QList<QRectF>{{0, 0, 100, 80}};
    // The surface is 100 by 80. The hole leaves full-width strips above (height 30) and below
    // (from 40 on), and beside it a piece 20 wide and one 40 wide. That is 8000 - 400 = 7600 in
    // area.
    QTest::newRow("hole in the middle")
        << QList<QRectF>{{20, 30, 40, 10}}
        << QList<QRectF>{{0, 0, 100, 30}, {0, 40, 100, 40}, {0, 30, 20, 10}, {60, 30, 40, 10}};
    QTest::newRow("hole across the top")
        << QList<QRectF>{{-10, -10, 200, 30}} << QList<QRectF>{{0, 20, 100, 60}};
    // The holes share the square from (30, 30) to (50, 40), which may be taken away once and not
    // twice: 1000 + 800 - 200 = 1600 is covered, and the expected rectangles add up to the other
    // 6400.
    QTest::newRow("two overlapping holes")
        << QList<QRectF>{{0, 20, 50, 20}, {30, 30, 40, 20}}
        << QList<QRectF>{{0, 0, 100, 20},
                         {0, 40, 30, 10}, {70, 40, 30, 10}, {0, 50, 100, 30},
                         {50, 20, 50, 10}, {70, 30, 30, 10}};
}

void TestTextSelection::surfaceHolesAndCursorRects()
{
    QFETCH(QList<QRectF>, holes);
    QFETCH(QList<QRectF>, expected);
    SelectionSurfaceView surface;
    surface.resize(100, 80);
    surface.setHoles(holes);
    const QList<QRectF> got = surface.cursorRects();
    // The same area, whatever the pieces: compare as regions, then no overlaps.
    QRegion gotRegion, expectedRegion;
    // A region merges overlapping rectangles, so comparing regions alone would miss a spot covered
    // twice. The plain sum counts such a spot twice and then exceeds the expected area, which is
    // summed over the region's own rectangles, and those don't overlap.
    qreal gotArea = 0;
    for (const QRectF &r : got) {
        gotRegion += r.toRect();
        gotArea += r.width() * r.height();
    }
    for (const QRectF &r : expected)
        expectedRegion += r.toRect();
    QCOMPARE(gotRegion, expectedRegion);
    qreal expectedArea = 0;
    for (const QRect &r : expectedRegion)
        expectedArea += r.width() * r.height();
    QCOMPARE(gotArea, expectedArea);
    // No mouse event in a hole may be taken by the surface. The second half of the condition lets
    // off a hole whose centre is outside the surface, like the one at (200, 200).
    for (const QRectF &hole : holes)
        QVERIFY(!surface.takesPoint(hole.center()) || !QRectF(0, 0, 100, 80).contains(hole.center()));
}

void TestTextSelection::surfaceDisabling()
{
    SurfaceFeed feed;
    feed.showAll();
    int clicks = 0;
    feed.group.onClick = [&] { ++clicks; };
    feed.click(10, 8);
    QCOMPARE(clicks, 1);
    QVERIFY(feed.surface->hasFocus());
    feed.group.selectAll();

    // Disabling drops the selection, the focus and the cursor areas at once. Otherwise a highlight
    // would stay on screen that no click or key on the surface could remove.
    feed.surface->setSurfaceEnabled(false);
    QVERIFY(!feed.group.selection());
    QVERIFY(!feed.surface->hasFocus());
    QVERIFY(feed.surface->cursorRects().isEmpty());
    feed.click(10, 8);
    QCOMPARE(clicks, 1);  // the click fell through to the content
    feed.surface->setSurfaceEnabled(true);
    feed.click(10, 8);
    QCOMPARE(clicks, 2);
}

void TestTextSelection::surfaceMarginsAndMarkedHoles()
{
    SurfaceFeed feed;
    QSignalSpy pressed(feed.button, &QPushButton::clicked);
    feed.showAll();
    // Content is at (20, 20) and 360 by 260, so the surface is at (4, 4) and 392 by 276: 16 more
    // on the left, top and right, none at the bottom. Holes are in the surface's own coordinates,
    // which is why the button at (0, 30) appears at (16, 46).
    QCOMPARE(feed.surface->geometry(), feed.content->geometry().adjusted(-16, -16, 16, 0));
    QCOMPARE(feed.surface->holes(), QList<QRectF>{QRectF(16, 16 + 30, 80, 24)});

    // A click on the button reaches it and changes no selection.
    feed.group.selectAll();
    feed.click(30, 40);
    QCOMPARE(pressed.count(), 1);
    QVERIFY(feed.group.selection());
    // childAt() gives the button although the surface lies over it, and gives the surface at the
    // same height further right. The hole is thus cut out for Qt's own hit test, and hover and
    // cursor follow it as well.
    QCOMPARE(feed.window->childAt(feed.windowPos(30, 40)), feed.button);
    QCOMPARE(feed.window->childAt(feed.windowPos(150, 40)), feed.surface);

    // A drag may start in the margin left of the content.
    const qreal w = advance();
    feed.press(-10, 8);
    feed.move(5 * w, 8);
    feed.release(5 * w, 8);
    QCOMPARE(feed.group.selectedText(), QStringLiteral("alpha"));

    // The hole follows its control.
    feed.button->move(100, 30);
    // The hole is brought up to date after the move, not necessarily within it, so the test polls.
    // A hidden control gives its hole back, and the same spot then belongs to the surface.
    QTRY_COMPARE(feed.surface->holes(), QList<QRectF>{QRectF(116, 46, 80, 24)});
    feed.button->hide();
    QTRY_VERIFY(feed.surface->holes().isEmpty());
    QCOMPARE(feed.window->childAt(feed.windowPos(130, 40)), feed.surface);
}

void TestTextSelection::surfaceLosingFocusClears()
{
    SurfaceFeed feed;
    auto *field = new QPushButton("other", feed.window.get());
    field->setGeometry(300, 0, 90, 20);
    field->setFocusPolicy(Qt::StrongFocus);
    feed.showAll();
    // A widget gets the keyboard focus when its window is active. The click then gives it to the
    // surface, so that there is a focus to lose when the other button takes it.
    feed.window->activateWindow();
    feed.click(10, 8);
    feed.group.selectAll();
    QVERIFY(feed.surface->hasFocus());
    field->setFocus(Qt::TabFocusReason);
    QVERIFY(!feed.group.selection());
}

void TestTextSelection::codeCopyButtonsSitAboveTheSurface()
{
    Feed feed;
    auto *code = feed.add("let x = 1\nlet y = 2", QRect(0, 0, 300, 40), false);
    auto *inline1 = feed.add("npm test", QRect(0, 60, 300, 30), false);
    publishCodeCopyBlock(code, {code->string(), std::nullopt});
    publishCodeCopyBlock(inline1, {inline1->string(), std::nullopt});
    installSelectionSurface(feed.content, &feed.group);
    QStringList copied;
    installCodeCopyButtons(feed.content, [&](const CodeCopyBlock &block, bool compact, QWidget *parent) {
        auto *b = new QPushButton(compact ? "c" : "m", parent);
        b->setFixedSize(28, 28);
        // The block is captured by value because the parameter is a reference that may be gone by
        // the time of the click. The list is captured by reference, so that the test sees what was
        // added.
        QObject::connect(b, &QPushButton::clicked, [&copied, block] { copied.append(block.code); });
        return static_cast<QWidget *>(b);
    });
    feed.show();
    // The factory is called for each published block, but perhaps after show() has returned, so
    // the test waits for both buttons before it clicks.
    QTRY_COMPARE(feed.window->findChildren<QPushButton *>().size(), 2);
    // Multi-line block: top trailing corner; single line: trailing edge, centred.
    QWindow *handle = feed.window->windowHandle();
    // A button is 28 wide and stands 4 in from the edge, so its centre is 4 + 14 = 18 from the
    // right and, for the block of two lines, 18 from the top. The single line spans y 60 to 90,
    // which puts its centred button at 75.
    QTest::mouseClick(handle, Qt::LeftButton, {}, feed.windowPos(300 - 4 - 14, 4 + 14));
    QTest::mouseClick(handle, Qt::LeftButton, {}, feed.windowPos(300 - 4 - 14, 75));
    QCOMPARE(copied, (QStringList{"let x = 1\nlet y = 2", "npm test"}));
}

void TestTextSelection::surfaceInAScrollArea()
{
    QWidget window;
    window.resize(400, 300);
    window.setFont(testFont());
    auto *area = new QScrollArea(&window);
    // The area is 200 high in a window of 300, which leaves room below the viewport for the drag
    // to move into while still inside the window.
    area->setGeometry(0, 0, 400, 200);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setFixedSize(360, 800);
    TextSelectionGroup group;
    setTextSelectionGroup(content, &group);
    area->setWidget(content);
    QList<SelectablePieceView *> pieces;
    for (int i = 0; i < 20; ++i) {
        auto *piece = SelectableText{StyledText(QStringLiteral("paragraph %1").arg(i)), true}.make(content);
        piece->setGeometry(16, 16 + i * 40, 300, 20);
        pieces.append(piece);
    }
    auto *surface = installSelectionSurface(content, &group);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both geometries are in the viewport's coordinates, so the surface starts at (-16, -16) and
    // is partly cut off. Scrolling by 100 moves it to y -116 together with the content.
    QTRY_COMPARE(surface->geometry(), content->geometry().adjusted(-16, -16, 16, 0));

    // Scrolling moves the content, and the surface with it.
    area->verticalScrollBar()->setValue(100);
    QCOMPARE(surface->geometry(), content->geometry().adjusted(-16, -16, 16, 0));
    area->verticalScrollBar()->setValue(0);

    // A drag past the bottom of the viewport scrolls and keeps selecting.
    QWindow *handle = window.windowHandle();
    // The point is left of the first piece, which starts at x 16, and level with it, so the anchor
    // is its start, {0, 0}. The anchor belongs to the text and doesn't move when the content
    // scrolls.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(handle, QPoint(60, 150));
    QTest::mouseMove(handle, QPoint(60, 240));
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QTest::mouseMove(handle, QPoint(60, 260));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(60, 260));
    QVERIFY(group.selection());
    QCOMPARE(group.selection()->anchor, (SpanSelection::Point{0, 0}));
    // The pointer stayed at y 260 of the window while the content scrolled under it.
    const int scrolled = area->verticalScrollBar()->value();
    // The pieces start at 16 and follow every 40, with 20 of text and a gap of 20 that belongs to
    // the piece above, so whole-number division gives the piece for both. Scrolled by 60, say, the
    // pointer is at 320 in the content: 304 / 40 is 7, and piece 7 ends at 316, just above it.
    QCOMPARE(group.selection()->focus.piece, (260 + scrolled - 16) / 40);
    QVERIFY(group.selectedText().startsWith(QStringLiteral("paragraph 0\nparagraph 1\n")));
}

// This supplies main() with the application object that widgets, fonts and the clipboard need. The
// moc include has to follow because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestTextSelection)
#include "test_text_selection.moc"
