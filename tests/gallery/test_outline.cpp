/*
 * Checks the overlay that outlines named views in a window and labels them with their names. The
 * first tests cover the arithmetic alone: where a label sits against its frame, and which colour a
 * nesting depth gets. The others build small windows of tagged widgets, switch the overlay on with
 * setShowsComponents() and read back its tags, its drawn pixels or where a click lands. A tag's
 * frame is in the coordinates of the window its overlay belongs to, and a window opened from a
 * tagged view has an overlay of its own.
 */
#include "UI/Controls/ComponentOutline.h"
#include "UI/Typography.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace quorvel;
using namespace quorvel::ui;
using namespace Qt::StringLiterals;

// Lets the enum serve as a column type in the test table. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(quorvel::ui::ComponentTagPlace)

namespace {

// The geometry is in the parent's coordinates, and the parent owns the new widget. A widget added
// to a window that is already showing stays hidden until show() is called on it.
QWidget *tagged(QWidget *parent, const QString &name, QRect geometry,
                ComponentTagPlace place = ComponentTagPlace::inside, Qt::Edge side = Qt::LeftEdge)
{
    auto *w = new QWidget(parent);
    w->setGeometry(geometry);
    tagComponent(w, name, place, side);
    return w;
}

// Gives the first tag with that name, or null when there is none.
const ComponentOutline::Tag *tagOf(const std::vector<ComponentOutline::Tag> &tags, const QString &name)
{
    for (const auto &t : tags)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace

class TestOutline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadFonts(); }

    void tagOffsets_data()
    {
        QTest::addColumn<ComponentTagPlace>("place");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("top");
        // A label is 13 high. Inside a frame less than 32 tall it would cover too much, so it
        // moves to just above the top edge, at -13; from 32 on it starts at 0.
        QTest::newRow("inside, 20 tall: above the top edge") << ComponentTagPlace::inside << 20.0 << -13.0;
        QTest::newRow("inside, 31.9 tall") << ComponentTagPlace::inside << 31.9 << -13.0;
        QTest::newRow("inside, 32 tall: inside") << ComponentTagPlace::inside << 32.0 << 0.0;
        QTest::newRow("inside, 40 tall: inside at the top") << ComponentTagPlace::inside << 40.0 << 0.0;
        QTest::newRow("above") << ComponentTagPlace::above << 40.0 << -13.0;
        // Half of the label's 13 lies on each side of the edge: -6.5 at the top, and 40 - 6.5 =
        // 33.5 at the bottom. A label at the bottom but inside starts at 40 - 13 = 27.
        QTest::newRow("on the edge") << ComponentTagPlace::onEdge << 40.0 << -6.5;
        QTest::newRow("below") << ComponentTagPlace::below << 40.0 << 40.0;
        QTest::newRow("bottom") << ComponentTagPlace::bottom << 40.0 << 27.0;
        QTest::newRow("on the bottom edge") << ComponentTagPlace::onBottomEdge << 40.0 << 33.5;
    }
    void tagOffsets()
    {
        QFETCH(ComponentTagPlace, place);
        QFETCH(double, height);
        QFETCH(double, top);
        QCOMPARE(componentTagTop(place, height), top);
        // The frame starts at y = 100, so the label's top is that plus the offset: 87 for the
        // frame 20 tall.
        const QRectF label = ComponentOutline::labelRect(QRectF(10, 100, 200, height), place, Qt::LeftEdge, QStringLiteral("X"));
        QCOMPARE(label.top(), 100 + top);
        QCOMPARE(label.height(), 13.0);
    }

    void colours()
    {
        QCOMPARE(componentColor(0), QColor::fromRgbF(0.91f, 0.18f, 0.62f));
        QCOMPARE(componentColor(1), QColor::fromRgbF(0.49f, 0.34f, 0.96f));
        QCOMPARE(componentColor(2), QColor::fromRgbF(0.05f, 0.62f, 0.66f));
        // There are three colours and they repeat, so depth 3 looks like depth 0.
        QCOMPARE(componentColor(3), componentColor(0));
    }

    // Four nested tagged views, with an untagged one between two of them.
    void nestedDepths()
    {
        QWidget window;
        window.resize(400, 400);
        QWidget *a = tagged(&window, QStringLiteral("A"), {10, 10, 380, 380});
        auto *plain = new QWidget(a);
        plain->setGeometry(0, 0, 380, 380);
        QWidget *b = tagged(plain, QStringLiteral("B"), {20, 40, 340, 320});
        QWidget *c = tagged(b, QStringLiteral("C"), {20, 40, 300, 260});
        QWidget *d = tagged(c, QStringLiteral("D"), {20, 40, 260, 200});
        // Depth counts tagged ancestors only. The plain widget between A and B adds nothing, so B
        // is at 1 and D at 3.
        QCOMPARE(componentDepth(a), 0);
        QCOMPARE(componentDepth(d), 3);

        window.show();
        // The overlay does not exist until it is first switched on.
        QVERIFY(!ComponentOutline::find(&window));
        setShowsComponents(&window, true);
        ComponentOutline *outline = ComponentOutline::find(&window);
        QVERIFY(outline);
        QVERIFY(outline->isVisible());
        const auto tags = outline->tags();
        QCOMPARE(int(tags.size()), 4);
        // The numbers are colour indexes rather than depths: D is at depth 3, which has the colour
        // of index 0. That is why colours are compared below and not the depths themselves.
        const std::map<QString, int> depths {{u"A"_s, 0}, {u"B"_s, 1}, {u"C"_s, 2}, {u"D"_s, 0}};
        for (const auto &[name, colourDepth] : depths) {
            const auto *t = tagOf(tags, name);
            QVERIFY2(t, qPrintable(name));
            QCOMPARE(componentColor(t->depth), componentColor(colourDepth));
        }
        // The offsets of all the ancestors add up: D starts at 10 + 3 * 20 = 70 across and 10 + 3
        // * 40 = 130 down.
        QCOMPARE(tagOf(tags, u"D"_s)->frame, QRect(d->mapTo(&window, QPoint(0, 0)), d->size()));

        // The drawn picture: each outline's colour at its top-left corner, where its dash starts.
        QImage picture = window.grab().toImage();
        for (QWidget *w : {a, b, c, d}) {
            // The grabbed image is in device pixels, so the corner is scaled by the pixel ratio;
            // at a ratio of 2, D's corner is at (140, 260).
            const QPoint corner = w->mapTo(&window, QPoint(0, 0)) * picture.devicePixelRatio();
            const auto *t = tagOf(tags, componentName(w));
            QCOMPARE(picture.pixelColor(corner).rgb(), componentColor(t->depth).rgb());
        }

        setShowsComponents(&window, false);
        // The same pointer is used after switching off, so the overlay has to be hidden here and
        // not deleted.
        QVERIFY(!outline->isVisible());
        QVERIFY(outline->tags().empty());
    }

    void emptyFrameDrawsNothing()
    {
        QWidget window;
        window.resize(200, 200);
        // A frame with no height or no width has no area to outline, so it gives no tag even
        // though the widget is named.
        tagged(&window, QStringLiteral("Flat"), {10, 10, 100, 0});
        tagged(&window, QStringLiteral("Thin"), {10, 10, 0, 100});
        tagged(&window, QStringLiteral("Kept"), {10, 10, 100, 100});
        window.show();
        setShowsComponents(&window, true);
        const auto tags = ComponentOutline::find(&window)->tags();
        QCOMPARE(int(tags.size()), 1);
        QCOMPARE(tags.front().name, QStringLiteral("Kept"));
    }

    void longNameReachesPast()
    {
        const QRectF frame(0, 0, 30, 40);
        const QRectF label = ComponentOutline::labelRect(frame, ComponentTagPlace::inside, Qt::LeftEdge,
                                                         QStringLiteral("AVeryLongComponentName"));
        QCOMPARE(label.left(), 0.0);
        // The label is not cut to the frame's 30 pixels. It keeps to the frame's left edge and
        // runs on past the right one.
        QVERIFY(label.right() > frame.right());
        const QRectF trailing = ComponentOutline::labelRect(frame, ComponentTagPlace::inside, Qt::RightEdge, QStringLiteral("X"));
        // On the right edge the label lines up with the frame's right side instead.
        QCOMPARE(trailing.right(), frame.right());
    }

    // A click where a label is drawn reaches the button under it.
    void clickGoesThrough()
    {
        QWidget window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("Under"), &window);
        button->setGeometry(20, 20, 200, 60);
        // A tag above the button's neighbour lies over the button's top-left.
        tagged(&window, QStringLiteral("Neighbour"), {20, 90, 200, 60}, ComponentTagPlace::above);
        tagComponent(button, QStringLiteral("Button"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        setShowsComponents(&window, true);
        ComponentOutline *outline = ComponentOutline::find(&window);
        QTRY_VERIFY(outline->isVisible());
        const auto *label = tagOf(outline->tags(), u"Button"_s);
        QVERIFY(label);
        QSignalSpy clicked(button, &QPushButton::clicked);
        const QPoint at = label->label.center().toPoint();
        // The overlay lies over the button, so this holds only if hit testing passes through it.
        QCOMPARE(window.childAt(at), button);
        // The click goes to the window, not to the button, so that Qt itself finds the receiver.
        // Sent straight to the button it would arrive even if the overlay took mouse events.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
    }

    // The overlay follows views that move after it was switched on.
    void followsMoves()
    {
        QWidget window;
        window.resize(300, 300);
        QWidget *w = tagged(&window, QStringLiteral("Moving"), {10, 10, 100, 100});
        window.show();
        setShowsComponents(&window, true);
        ComponentOutline *outline = ComponentOutline::find(&window);
        w->move(50, 60);
        // No events are processed between the move and this line, so tags() has to give the
        // current position when it is called.
        QCOMPARE(outline->tags().front().frame.topLeft(), QPoint(50, 60));
        auto *late = tagged(&window, QStringLiteral("Late"), {0, 200, 50, 50});
        late->show();
        QCOMPARE(int(outline->tags().size()), 2);
    }

    // A window opened from a switched-on tree (a pop-over) draws its own tags, one depth
    // deeper than the view it was opened from; switching off hides them.
    void openedWindowHasItsOwn()
    {
        QWidget window;
        window.resize(300, 300);
        QWidget *host = tagged(&window, QStringLiteral("Host"), {10, 10, 200, 200});
        window.show();
        setShowsComponents(&window, true);

        // It is a child of host and also a window of its own because of Qt::Tool. The parent link
        // is how its depth carries on from the view that opened it.
        auto *popover = new QWidget(host, Qt::Tool | Qt::FramelessWindowHint);
        popover->resize(120, 80);
        tagComponent(popover, QStringLiteral("Popover"));
        QWidget *inner = tagged(popover, QStringLiteral("Inner"), {10, 40, 60, 30});
        popover->show();
        // Nothing switched this window on directly; showing it under a tree that is already
        // switched on is enough.
        ComponentOutline *own = ComponentOutline::find(popover);
        QVERIFY(own);
        QVERIFY(own->isVisible());
        QVERIFY(own != ComponentOutline::find(&window));
        const auto tags = own->tags();
        QCOMPARE(int(tags.size()), 2);
        // Host is at 0 in the main window, so the pop-over is at 1 and the view inside it at 2.
        QCOMPARE(tagOf(tags, u"Popover"_s)->depth, 1);
        QCOMPARE(tagOf(tags, u"Inner"_s)->depth, 2);
        QCOMPARE(tagOf(tags, u"Inner"_s)->frame, QRect(inner->mapTo(popover, QPoint(0, 0)), inner->size()));
        // The main window's overlay draws only its own window's tags.
        QCOMPARE(int(ComponentOutline::find(&window)->tags().size()), 1);

        // Switching off is asked of the main window alone and has to reach the pop-over opened
        // from it.
        setShowsComponents(&window, false);
        QVERIFY(!own->isVisible());
        QVERIFY(own->tags().empty());
    }
};

QTEST_MAIN(TestOutline)
#include "test_outline.moc"
