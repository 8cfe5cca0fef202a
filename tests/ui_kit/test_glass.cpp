/*
 * Checks how glass surfaces pick their look from their tone and from what they stand on, and what
 * each look paints. The choice is tested first as a plain function over a table, then through
 * nested GlassSurface widgets, where each child derives its environment from its ancestors. The
 * pixel tests paint widgets that are never shown and compare single points with colours worked out
 * from the palette. The chosen scheme is shared by the process, so init() resets it to light
 * before every test.
 */
#include "UI/Appearance.h"
#include "UI/Glass.h"
#include "UI/Palette.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel::ui;

// The data table of lookChoice stores these types in QVariant through addColumn and QFETCH. The
// macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(quorvel::ui::GlassTone)
Q_DECLARE_METATYPE(quorvel::ui::GlassLook)
Q_DECLARE_METATYPE(quorvel::ui::GlassEnvironment)

namespace {

// A transparent background leaves the widget's own alpha readable; an opaque one gives the blended
// colour, as tintedLookPixels needs.
QImage render(QWidget &w, QColor background = Qt::transparent)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// `color` at `opacity` over an opaque background.
QColor over(const QColor &background, const QColor &color, qreal opacity)
{
    // Blends one channel and rounds it: 0 over 255 at 0.06 gives 239.7, so 240.
    const auto mix = [&](int b, int c) { return qRound(b * (1 - opacity) + c * opacity); };
    return QColor(mix(background.red(), color.red()), mix(background.green(), color.green()),
                  mix(background.blue(), color.blue()));
}

QString describe(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// An opaque block standing for a control's content.
struct Content : QWidget {
    QColor color;
    explicit Content(QColor c, QWidget *parent) : QWidget(parent), color(c) {}
    // Fills the whole rectangle up to its edges, so anything else seen there was painted on top of
    // it.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

} // namespace

class GlassTest : public QObject {
    Q_OBJECT

private slots:
    // frostedGradientFollowsTheScheme ends in the dark scheme, which would otherwise carry over
    // into the next test.
    void init() { EffectiveAppearance::instance().setChosenScheme(ColorScheme::light); }

    void lookChoice_data()
    {
        QTest::addColumn<GlassTone>("tone");
        QTest::addColumn<GlassEnvironment>("env");
        QTest::addColumn<GlassLook>("look");
        const GlassEnvironment ordinary{};
        // The values are, in order, whether the area is lifted, whether there is glass beneath,
        // and the tone of that glass.
        const GlassEnvironment lifted{true, false, std::nullopt};
        const GlassEnvironment liftedOnFrosted{true, true, GlassTone::frosted};
        const GlassEnvironment onFrosted{false, true, GlassTone::frosted};
        const GlassEnvironment onPlain{false, true, GlassTone::plain};
        const GlassEnvironment onAccent{false, true, GlassTone::accent};
        QTest::newRow("plain on content") << GlassTone::plain << ordinary << GlassLook::glass;
        QTest::newRow("accent on content") << GlassTone::accent << ordinary << GlassLook::glass;
        QTest::newRow("plain lifted") << GlassTone::plain << lifted << GlassLook::solid;
        // Being lifted is decided first: the same tone on the same frosted glass would get the
        // gradient if it were not lifted.
        QTest::newRow("lifted beats frosted") << GlassTone::plain << liftedOnFrosted << GlassLook::solid;
        // On frosted glass the tone decides: plain and frosted get the gradient, while selected,
        // accent and danger are tinted.
        QTest::newRow("plain on frosted") << GlassTone::plain << onFrosted << GlassLook::frostedGradient;
        QTest::newRow("frosted on frosted") << GlassTone::frosted << onFrosted << GlassLook::frostedGradient;
        QTest::newRow("selected on frosted") << GlassTone::selected << onFrosted << GlassLook::tinted;
        QTest::newRow("accent on frosted") << GlassTone::accent << onFrosted << GlassLook::tinted;
        QTest::newRow("danger on frosted") << GlassTone::danger << onFrosted << GlassLook::tinted;
        // The gradient depends on the glass beneath being frosted, not on the surface's own tone:
        // a frosted surface on plain glass is tinted.
        QTest::newRow("frosted on plain") << GlassTone::frosted << onPlain << GlassLook::tinted;
        QTest::newRow("plain on accent") << GlassTone::plain << onAccent << GlassLook::tinted;
    }

    void lookChoice()
    {
        QFETCH(GlassTone, tone);
        QFETCH(GlassEnvironment, env);
        QFETCH(GlassLook, look);
        QCOMPARE(chooseGlassLook(tone, env), look);
    }

    void tints()
    {
        const auto s = ColorScheme::light;
        // Plain glass has no tint at all, so the optional is empty rather than a transparent
        // colour. The other tones are dereferenced below.
        QVERIFY(!glassTint(GlassTone::plain, s));
        QColor selected(0x16181B);
        selected.setAlphaF(0.14f);
        // Comparing colours with QCOMPARE is exact, so the alpha must match to QColor's own
        // precision.
        QCOMPARE(*glassTint(GlassTone::selected, s), selected);
        QColor accent(0xF0B341);
        accent.setAlphaF(0.8f);
        QCOMPARE(*glassTint(GlassTone::accent, s), accent);
        QColor danger(0xE5676B);
        danger.setAlphaF(0.8f);
        QCOMPARE(*glassTint(GlassTone::danger, s), danger);
        QColor frostedDark(0x181B1F);
        frostedDark.setAlphaF(0.6f);
        QCOMPARE(*glassTint(GlassTone::frosted, ColorScheme::dark), frostedDark);
    }

    void colourTables()
    {
        const auto s = ColorScheme::dark;
        QCOMPARE(solidGlassColors(GlassTone::frosted, s).fill, Palette::raised.resolve(s));
        QCOMPARE(solidGlassColors(GlassTone::plain, s).outline, Palette::lineStrong.resolve(s));
        QCOMPARE(solidGlassColors(GlassTone::selected, s).fill, Palette::line.resolve(s));
        QCOMPARE(solidGlassColors(GlassTone::selected, s).outline, Palette::lineBold.resolve(s));
        QCOMPARE(solidGlassColors(GlassTone::danger, s).outline, Palette::red.color());
        // The tinted outline for selected is the scheme's ink at 28 %, where the solid look above
        // takes a colour of its own from the palette.
        QColor ink = Palette::ink.resolve(s);
        ink.setAlphaF(0.28f);
        QCOMPARE(tintedGlassColors(GlassTone::selected, s).outline, ink);
        QCOMPARE(tintedGlassColors(GlassTone::accent, s).fill, Palette::gold.color());
        QCOMPARE(frostedGradient(ColorScheme::light).fillTop, 0.85);
        QCOMPARE(frostedGradient(ColorScheme::dark).fillTop, 0.13);
        QCOMPARE(frostedGradient(ColorScheme::dark).borderBottom, 0.08);
    }

    void nestedPlainSurfaces()
    {
        QWidget root;
        auto *outer = new GlassSurface(GlassTone::plain, GlassShape::capsule(), true, &root);
        auto *inner = new GlassSurface(GlassTone::plain, GlassShape::capsule(), true, outer);
        QCOMPARE(outer->look(), GlassLook::glass);
        // The outer surface draws real glass, so it tells its children that they stand on plain
        // glass. That is what turns the inner one, of the same tone, from glass to tinted.
        QCOMPARE(inner->environment(), (GlassEnvironment{false, true, GlassTone::plain}));
        QCOMPARE(inner->look(), GlassLook::tinted);
        // A tinted surface passes on the environment it was given, unchanged.
        auto *control = new QWidget(inner);
        QCOMPARE(glass::environmentOf(control), inner->environment());
    }

    void frostedPanelWithControls()
    {
        QWidget root;
        auto *panel = new GlassSurface(GlassTone::frosted, GlassShape::roundedRect(12), false, &root);
        auto *plain = new GlassSurface(GlassTone::plain, GlassShape::capsule(), true, panel);
        auto *accent = new GlassSurface(GlassTone::accent, GlassShape::capsule(), true, panel);
        QCOMPARE(panel->look(), GlassLook::glass);
        // Both controls stand on the same frosted panel, so the different looks come from their
        // tones alone.
        QCOMPARE(plain->look(), GlassLook::frostedGradient);
        QCOMPARE(accent->look(), GlassLook::tinted);
    }

    void frostedInsidePlainGlass()
    {
        QWidget root;
        auto *outer = new GlassSurface(GlassTone::plain, GlassShape::capsule(), false, &root);
        auto *frosted = new GlassSurface(GlassTone::frosted, GlassShape::capsule(), false, outer);
        auto *control = new GlassSurface(GlassTone::plain, GlassShape::capsule(), false, frosted);
        QCOMPARE(frosted->look(), GlassLook::tinted);
        // The frosted surface is itself only tinted, so it adds no glass and the control still
        // sees the outer plain one. Had it announced frosted, the control would get the gradient
        // instead.
        QCOMPARE(control->environment().glassUnderneath, std::optional(GlassTone::plain));
        QCOMPARE(control->look(), GlassLook::tinted);
    }

    void liftedContentIsSolidEverywhere()
    {
        QWidget root;
        auto *outer = new GlassSurface(GlassTone::plain, GlassShape::capsule(), false, &root);
        auto *area = new QWidget(outer);
        glass::setLifted(area, true);
        auto *accent = new GlassSurface(GlassTone::accent, GlassShape::capsule(), false, area);
        auto *selected = new GlassSurface(GlassTone::selected, GlassShape::capsule(), false, area);
        // Nested inside the accent surface rather than directly in the area: lifted is inherited
        // through any number of levels.
        auto *nested = new GlassSurface(GlassTone::plain, GlassShape::capsule(), false, accent);
        QCOMPARE(accent->look(), GlassLook::solid);
        QCOMPARE(selected->look(), GlassLook::solid);
        QCOMPARE(nested->look(), GlassLook::solid);
        // Still on the outer glass: lifted only changes the look.
        QVERIFY(accent->environment().isOnGlass);

        // Lifting can be switched off again for a part of the area.
        auto *unlifted = new QWidget(area);
        // The nearest setting wins over the one further out. With lifting off, the outer plain
        // glass counts again, so the surface inside is tinted.
        glass::setLifted(unlifted, false);
        auto *inside = new GlassSurface(GlassTone::plain, GlassShape::capsule(), false, unlifted);
        QCOMPARE(inside->look(), GlassLook::tinted);
    }

    void customPainterHoldsGlass()
    {
        QWidget root;
        auto *control = new QWidget(&root);
        // For widgets that paint glass themselves and are not a GlassSurface: their children then
        // find this tone beneath them.
        glass::setHoldsGlass(control, GlassTone::frosted);
        auto *child = new QWidget(control);
        QCOMPARE(glass::environmentOf(child), (GlassEnvironment{false, true, GlassTone::frosted}));
        // A widget never stands on its own glass.
        QCOMPARE(glass::environmentOf(control), GlassEnvironment{});
    }

    void solidLookPixels()
    {
        QWidget root;
        // Makes the surface below solid, so that its pixels are flat palette colours.
        glass::setLifted(&root, true);
        root.resize(80, 40);
        auto *surface = new GlassSurface(GlassTone::selected, GlassShape::roundedRect(6), false, &root);
        surface->setGeometry(0, 0, 80, 40);
        QImage image = render(root);
        QVERIFY2(near(image.pixelColor(40, 20), Palette::line.resolve(ColorScheme::light)),
                 qPrintable(describe(image.pixelColor(40, 20))));
        // The left edge at mid-height is clear of the rounded corners, so column 0 holds the
        // outline alone.
        QVERIFY2(near(image.pixelColor(0, 20), Palette::lineBold.resolve(ColorScheme::light)),
                 qPrintable(describe(image.pixelColor(0, 20))));

        // The outline lies over the content.
        auto *content = new Content(Qt::blue, surface);
        // The content covers the outline's pixels as well. Only if the outline is painted after
        // the children does column 0 keep its colour.
        content->setGeometry(surface->rect());
        image = render(root);
        QVERIFY(near(image.pixelColor(40, 20), QColor(Qt::blue)));
        QVERIFY2(near(image.pixelColor(0, 20), Palette::lineBold.resolve(ColorScheme::light)),
                 qPrintable(describe(image.pixelColor(0, 20))));

        surface->setTone(GlassTone::accent);
        // render() paints children of a widget that was never shown, unless they are hidden
        // explicitly. Without this call the blue block would still cover the fill.
        content->hide();
        image = render(root);
        QVERIFY(near(image.pixelColor(40, 20), Palette::gold.color()));
        // Fill and outline of the accent tone are both gold, so centre and edge match.
        QVERIFY(near(image.pixelColor(0, 20), Palette::gold.color()));
    }

    void tintedLookPixels()
    {
        QWidget root;
        root.resize(80, 40);
        auto *outer = new GlassSurface(GlassTone::plain, GlassShape::roundedRect(2), false, &root);
        outer->setGeometry(root.rect());
        auto *inner = new GlassSurface(GlassTone::plain, GlassShape::roundedRect(2), false, outer);
        inner->setGeometry(20, 10, 40, 20);
        // Drawn alone over white, the tinted fill is ink at 6 %.
        const QImage image = render(*inner, Qt::white);
        const QColor centre = image.pixelColor(20, 10);
        const QColor expected = over(Qt::white, Palette::ink.resolve(ColorScheme::light), 0.06);
        QVERIFY2(near(centre, expected), qPrintable(describe(centre) + " " + describe(expected)));
        // Its outline is ink at 14 %, over the half of the edge pixel the fill covers.
        const QColor edge = image.pixelColor(0, 10);
        const QColor ink = Palette::ink.resolve(ColorScheme::light);
        // The fill's path runs through the middle of the edge pixel, so antialiasing halves 6 % to
        // 3 %, and the outline at 14 % goes on top. A channel with ink at 0 would go from 255 to
        // 247 and then to 212.
        const QColor expectedEdge = over(over(Qt::white, ink, 0.03), ink, 0.14);
        QVERIFY2(near(edge, expectedEdge, 3), qPrintable(describe(edge) + " " + describe(expectedEdge)));
    }

    void frostedGradientFollowsTheScheme()
    {
        QWidget root;
        root.resize(100, 100);
        // A radius of 0 keeps rounded corners out of the sampled rows.
        auto *panel = new GlassSurface(GlassTone::frosted, GlassShape::roundedRect(0), false, &root);
        panel->setGeometry(root.rect());
        auto *control = new GlassSurface(GlassTone::plain, GlassShape::roundedRect(0), false, panel);
        control->setGeometry(0, 0, 100, 100);
        QCOMPARE(control->look(), GlassLook::frostedGradient);

        const QImage light = render(*control);
        // Top of the fill is white at 0.85 in the light scheme, 0.13 in the dark one.
        QVERIFY2(qAbs(light.pixelColor(50, 3).alpha() - qRound(0.85 * 255)) <= 4,
                 qPrintable(describe(light.pixelColor(50, 3))));
        // The fill fades downwards, so a row near the bottom has less alpha than one near the top.
        QVERIFY(light.pixelColor(50, 96).alpha() < light.pixelColor(50, 3).alpha());
        // The same widget is painted again, so the gradient has to be looked up at each paint. Row
        // 3 should go from about 217 (0.85 x 255) to about 33 (0.13 x 255); the tolerance of 4
        // allows for the rows already faded.
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        const QImage dark = render(*control);
        QVERIFY2(qAbs(dark.pixelColor(50, 3).alpha() - qRound(0.13 * 255)) <= 4,
                 qPrintable(describe(dark.pixelColor(50, 3))));
    }

    void glassStandInDrawsWhetherOrNotInteractive()
    {
        for (bool interactive : {true, false}) {
            // Without a parent there is no glass beneath and nothing lifted, so this surface gets
            // the glass look itself.
            GlassSurface surface(GlassTone::accent, GlassShape::capsule(), interactive);
            surface.resize(60, 24);
            const QImage image = render(surface);
            const QColor centre = image.pixelColor(30, 12);
            QVERIFY(centre.alpha() > 0);
            // Gold shows through the translucent stand-in.
            QVERIFY(centre.red() > centre.blue());
        }
    }

    void shapes()
    {
        const QRectF r(0, 0, 100, 20);
        QCOMPARE(GlassShape::capsule().path(r).boundingRect(), r);
        // The circle takes the shorter side, 20, as its diameter and is centred: (100 - 20) / 2 =
        // 40.
        QCOMPARE(GlassShape::circle().path(r).boundingRect(), QRectF(40, 0, 20, 20));
        // The second argument insets the path on all four sides, here by half a pixel.
        QCOMPARE(GlassShape::roundedRect(6).path(r, 0.5).boundingRect(), r.adjusted(0.5, 0.5, -0.5, -0.5));
        // An empty rectangle gives an empty path, so there is nothing to paint at size zero.
        QVERIFY(GlassShape::capsule().path(QRectF()).isEmpty());
    }
};

QTEST_MAIN(GlassTest)
#include "test_glass.moc"
