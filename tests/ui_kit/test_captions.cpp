/*
 * Checks the small caption widgets: hairlines, overlines, label dividers, badges and control
 * icons. Geometry is compared after the widget has been resized or shown, and colours are read
 * from images painted off screen and matched against the palette within a tolerance. The fonts are
 * loaded once before all tests, because the text measurements depend on them. The chosen scheme is
 * shared by the whole process, so init() sets it back to light before each test.
 */
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Palette.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel::ui;

namespace {

// Paints the widget without its window background, so pixels that nothing draws on keep alpha 0.
// The tests for glass rely on that to tell drawn from empty.
QImage render(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares each channel, alpha included, to absorb the rounding of antialiasing and premultiplied
// alpha. At the default tolerance 100 matches 102 but not 103.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// Showing the widget makes its layout run, so child sizes can be read afterwards.
void layOut(QWidget &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

} // namespace

class CaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadFonts()); }
    // hairlines() leaves the scheme dark; this keeps that from reaching the next test.
    void init() { EffectiveAppearance::instance().setChosenScheme(ColorScheme::light); }

    void hairlines()
    {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *rule = new Hairline(Qt::Vertical, &row);
        layout->addWidget(rule);
        // The stretch takes the other 99 pixels, so the rule is left at its own width of 1.
        layout->addStretch();
        row.resize(100, 20);
        layOut(row);
        QCOMPARE(rule->size(), QSize(1, 20));
        QVERIFY(near(render(*rule).pixelColor(0, 10), Palette::well.resolve(ColorScheme::light)));

        Hairline horizontal;
        QCOMPARE(horizontal.axis(), Qt::Horizontal);
        QCOMPARE(horizontal.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        horizontal.resize(50, 1);
        // The hairline was created under the light scheme, so this also checks that it resolves
        // its colour anew when painted.
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QVERIFY(near(render(horizontal).pixelColor(25, 0), Palette::well.resolve(ColorScheme::dark)));
    }

    void ruleOverAnEdge()
    {
        QWidget host;
        host.resize(100, 30);
        // A visible widget gets its resize event within resize(), which is why the new geometry
        // can be checked right after host.resize() below.
        layOut(host);
        Hairline *bottom = Hairline::overEdge(&host, Qt::BottomEdge);
        Hairline *top = Hairline::overEdge(&host, Qt::TopEdge);
        // The rule lies inside the host, on its last row: 30 - 1 = 29, and 50 - 1 = 49 after the
        // resize.
        QCOMPARE(bottom->geometry(), QRect(0, 29, 100, 1));
        QCOMPARE(top->geometry(), QRect(0, 0, 100, 1));
        host.resize(140, 50);
        QCOMPARE(bottom->geometry(), QRect(0, 49, 140, 1));
        // The rule covers a strip of the host, so it must let mouse events through to what lies
        // beneath.
        QVERIFY(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void overline()
    {
        Overline caption(QStringLiteral("Recent Sessions"), Palette::inkMuted);
        // Only the drawn text is upper case; text() keeps the words as given.
        QCOMPARE(caption.shownText(), QStringLiteral("RECENT SESSIONS"));
        QCOMPARE(caption.text(), QStringLiteral("Recent Sessions"));
        const QFont font = caption.font();
        QCOMPARE(font.pixelSize(), 10);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("IBM Plex Sans"));
        QCOMPARE(QFontInfo(font).weight(), int(QFont::DemiBold));
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(font.letterSpacing(), 0.5);
        // The letter spacing widens the caption.
        QFont plain = font;
        // The same font without spacing gives the width to beat: 15 characters at 0.5 make about
        // 7.5 pixels of difference.
        plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        QVERIFY(caption.sizeHint().width()
                > QFontMetricsF(plain).horizontalAdvance(caption.shownText()));
    }

    // Upper case but for the units after a number at the caption's end, as the words write them.
    void overlineUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seconds") << QStringLiteral("Done \u00b7 1 s") << QStringLiteral("DONE \u00b7 1 s");
        // Both number and unit pairs at the end keep their case, not just the last one.
        QTest::newRow("two units") << QStringLiteral("Pushed \u00b7 1 h 1 min") << QStringLiteral("PUSHED \u00b7 1 h 1 min");
        QTest::newRow("days") << QStringLiteral("Idle \u00b7 2 d") << QStringLiteral("IDLE \u00b7 2 d");
        // "steps" begins with the letter of a unit but is a word of its own, so it is raised like
        // the rest.
        QTest::newRow("a word after a number") << QStringLiteral("Working \u00b7 3 steps") << QStringLiteral("WORKING \u00b7 3 STEPS");
        // With no space between number and letter, "3d" does not count as a time.
        QTest::newRow("no time") << QStringLiteral("Export 3d") << QStringLiteral("EXPORT 3D");
    }
    void overlineUnits()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Overline::shown(text), shown);
    }

    void labelDividerWithoutSymbol()
    {
        LabelDivider divider(QStringLiteral("Earlier"));
        QVERIFY(!divider.symbolView());
        QCOMPARE(divider.caption()->shownText(), QStringLiteral("EARLIER"));
        QCOMPARE(divider.accessibleName(), QStringLiteral("Earlier"));
        divider.resize(300, 20);
        layOut(divider);
        const int left = divider.leadingRule()->width();
        const int right = divider.trailingRule()->width();
        // An odd remainder cannot be split evenly, so the rules may differ by one pixel.
        QVERIFY(qAbs(left - right) <= 1);
        // The two rules and the label group fill the width but for 20 pixels of gaps.
        QCOMPARE(left + right + divider.labelGroup()->width() + 20, 300);
        QCOMPARE(divider.leadingRule()->height(), 1);
    }

    void labelDividerWithSymbol()
    {
        LabelDivider divider(QStringLiteral("Plan"), QStringLiteral("list.bullet.clipboard.fill"));
        QVERIFY(divider.symbolView());
        QCOMPARE(divider.symbolView()->sizeHint(), QSize(14, 14)); // 10 points, as a line icon
        divider.resize(300, 20);
        // QRect::right() is the last column inside the rectangle, hence the extra 1: a symbol at 0
        // with width 14 ends at 13, and a caption at 20 gives 20 - 13 - 1 = 6.
        layOut(divider);
        // Symbol, 6 points, then the caption.
        QCOMPARE(divider.caption()->x() - divider.symbolView()->geometry().right() - 1, 6);
    }

    void longCaptionKeepsItsWidth()
    {
        QWidget narrow;
        auto *layout = new QHBoxLayout(&narrow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *divider = new LabelDivider(
            QStringLiteral("A rather long caption that does not fit in a narrow space"));
        layout->addWidget(divider);
        // 40 pixels is far less than the caption needs, so the rules must give way down to nothing
        // while the caption stays uncut at its size hint.
        narrow.resize(40, 20);
        layOut(narrow);
        QCOMPARE(divider->caption()->width(), divider->caption()->sizeHint().width());
        QCOMPARE(divider->leadingRule()->width(), 0);
        QCOMPARE(divider->trailingRule()->width(), 0);
    }

    void badgeSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("count") << QStringLiteral("12");
        QTest::newRow("word") << QStringLiteral("New");
    }

    void badgeSize()
    {
        QFETCH(QString, text);
        Badge badge(text);
        const QFontMetricsF fm(badge.font());
        QCOMPARE(badge.font().pixelSize(), 11);
        QCOMPARE(QFontInfo(badge.font()).weight(), int(QFont::DemiBold));
        // The text width is rounded up so that no glyph is clipped, then padded by 20 across and 8
        // down. The empty badge is therefore 20 wide and as tall as the others.
        QCOMPARE(badge.sizeHint(), QSize(int(std::ceil(fm.horizontalAdvance(text))) + 20,
                                         int(std::ceil(fm.height())) + 8));
        QCOMPARE(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }

    void badgeOnLiftedAreaIsSolidGold()
    {
        QWidget area;
        // Lifted is set on the parent, and the badge takes it up from there and draws in the solid
        // look.
        glass::setLifted(&area, true);
        auto *badge = new Badge(QStringLiteral("3"), &area);
        badge->resize(badge->sizeHint());
        area.resize(badge->size());
        const QImage image = render(area);
        // Five pixels left of the middle, to miss the strokes of the digit and hit the fill.
        const QPoint inside(badge->width() / 2 - 5, badge->height() / 2);
        QVERIFY(near(image.pixelColor(inside), Palette::gold.color()));
        // The text is near-black.
        bool dark = false;
        for (int x = 0; x < image.width(); ++x)
            dark |= qGray(image.pixel(x, badge->height() / 2)) < 80;
        QVERIFY(dark);
    }

    void controlIconTakesClicksInItsWholeSquare()
    {
        ControlIcon icon(QStringLiteral("chevron.left"), Typography::IconSize::small, QFont::Medium,
                         Palette::ink, std::nullopt, 28);
        QCOMPARE(icon.size(), QSize(44, 44));
        // The 28 point square is centred in the 44 point control: (44 - 28) / 2 = 8 on each side.
        QCOMPARE(icon.symbolSquare(), QRectF(8, 8, 28, 28));
        layOut(icon);
        QSignalSpy clicked(&icon, &QAbstractButton::clicked);
        // Both points lie in the margin outside the symbol's square, which spans 8 to 36, yet must
        // count as clicks.
        QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(43, 43));
        QCOMPARE(clicked.count(), 2);
        // No glass: nothing is drawn where the circle would be.
        QCOMPARE(qAlpha(render(icon).pixel(10, 22)), 0);
    }

    void controlIconGlass()
    {
        QWidget root;
        auto *icon = new ControlIcon(QStringLiteral("chevron.right"), Typography::IconSize::regular,
                                     QFont::Medium, Palette::ink, GlassTone::plain, 28, &root);
        QVERIFY(icon->glassIsInteractive());
        // (10, 22) is just inside the left edge of the 28 point circle at mid-height, away from
        // the chevron, so alpha there comes from the glass.
        QVERIFY(qAlpha(render(*icon).pixel(10, 22)) > 0);
        // Disabling the parent disables the icon with it, so the icon must react to an inherited
        // state as well as its own.
        root.setEnabled(false);
        // Drawn still, but no longer reacting to the pointer.
        QVERIFY(!icon->glassIsInteractive());
        QVERIFY(qAlpha(render(*icon).pixel(10, 22)) > 0);
    }

    void controlIconDrawsItsSymbolInItsTint()
    {
        ControlIcon icon(QStringLiteral("xmark"), Typography::IconSize::regular, QFont::Bold,
                         Palette::red, std::nullopt, 30);
        const QImage image = render(icon);
        int red = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Faint pixels at the symbol's edges are skipped, since their colour suffers most
                // from rounding at low alpha.
                if (c.alpha() > 160) {
                    QColor opaque = c;
                    // near() compares alpha too, so it is made opaque to leave only the hue to
                    // judge.
                    opaque.setAlpha(255);
                    QVERIFY2(near(opaque, Palette::red.color(), 4), qPrintable(c.name(QColor::HexArgb)));
                    ++red;
                }
            }
        // Without this count, an icon that drew nothing would pass the loop.
        QVERIFY(red > 10);
    }
};

QTEST_MAIN(CaptionsTest)
#include "test_captions.moc"
