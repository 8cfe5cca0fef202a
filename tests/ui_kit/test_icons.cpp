/*
 * Checks the icon functions, which turn an icon or a symbol name into a raw value, an SVG resource
 * path, a tinted QImage or a QIcon, and the IconImage widget that draws one. Tests of drawing
 * render onto a clear background and judge the pixels, with coveredPixels() for the amount drawn
 * and strongestPixel() for the tint. The colour scheme lives in the one EffectiveAppearance
 * instance the tests share, so init() puts it back to light before a test starts. Table tests take
 * their rows from the function of the same name ending in _data.
 */
#include "UI/Appearance.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace quorvel::ui;

// Lets the enum travel through QVariant as a QTest column type. The macro specialises a Qt
// template, so it has to stand outside any namespace and name the enum in full.
Q_DECLARE_METATYPE(quorvel::ui::Iconoir)

namespace {

// Counts pixels with any alpha at all, faint edge pixels included. A null image has no rows and
// gives 0.
int coveredPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// The colour of the most opaque pixel, un-premultiplied.
QColor strongestPixel(const QImage &image)
{
    // Starts at alpha 0 and is replaced only by a strictly higher alpha, so the first of equal
    // pixels wins and a wholly clear image gives Qt::transparent.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor() divides the alpha back out. At low alpha that division loses precision,
            // which is why the tint is read from the most opaque pixel and not from an edge.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row. Without it, the dark scheme
    // chosen in templateIconFollowsTheAppearance() would stay in force for whatever runs next.
    void init() { EffectiveAppearance::instance().setChosenScheme(ColorScheme::light); }

    void everyIconHasItsOwnImage()
    {
        // The count is fixed on purpose of the comparison: adding or removing an icon means
        // changing it here. size_t matches the type of size(), since QCOMPARE wants the same type
        // on both sides.
        QCOMPARE(icons::allCases().size(), size_t(78));
        // The circle is also what fromSymbol() answers for a name it doesn't know, so it serves as
        // the reference that the other icons must differ from.
        const QImage circle = icons::image(Iconoir::circle, 24, Qt::black);
        QVERIFY(coveredPixels(circle) > 0);
        for (Iconoir icon : icons::allCases()) {
            const QString raw = icons::rawValue(icon);
            QVERIFY2(icons::hasImage(icon), qPrintable(raw));
            // Parses the resource itself, apart from image(), so a missing or malformed SVG is
            // told from a drawing problem.
            QSvgRenderer renderer(icons::resourcePath(icon));
            QVERIFY2(renderer.isValid(), qPrintable(raw));
            const QImage image = icons::image(icon, 24, Qt::black);
            QVERIFY2(!image.isNull(), qPrintable(raw));
            QCOMPARE(image.size(), QSize(24, 24));
            // More than 10 of the 24 × 24 = 576 pixels must be touched, which rules out a blank or
            // nearly blank drawing.
            QVERIFY2(coveredPixels(image) > 10, qPrintable(raw));
            if (icon != Iconoir::circle)
                QVERIFY2(image != circle, qPrintable(raw + QStringLiteral(" draws the circle")));
        }
    }

    void casesAreListedInOrder()
    {
        const auto all = icons::allCases();
        QCOMPARE(all.front(), Iconoir::alignLeft);
        // Index 9 means exactly nine cases stand before the circle; inserting one among them moves
        // it and fails here.
        QCOMPARE(all[9], Iconoir::circle);
        QCOMPARE(all.back(), Iconoir::xmarkCircle);
    }

    void rawValues_data()
    {
        QTest::addColumn<Iconoir>("icon");
        QTest::addColumn<QString>("raw");
        // The raw value goes into a QString column and is fetched by the names "icon" and "raw",
        // so those names must match the QFETCH lines in rawValues().
        QTest::newRow("alignLeft") << Iconoir::alignLeft << "align-left";
        QTest::newRow("viewColumns2") << Iconoir::viewColumns2 << "view-columns-2";
        QTest::newRow("warningTriangleSolid") << Iconoir::warningTriangleSolid
                                              << "warning-triangle-solid";
        QTest::newRow("qrCode") << Iconoir::qrCode << "qr-code";
        QTest::newRow("multiplePagesPlus") << Iconoir::multiplePagesPlus << "multiple-pages-plus";
        QTest::newRow("bug") << Iconoir::bug << "bug";
        // From here on the raw value can't be worked out from the case name. The microphones show
        // the trap: microphone is "microphone-solid", while plain "microphone" belongs to
        // microphoneLine.
        QTest::newRow("chatBubbleQuestion") << Iconoir::chatBubbleQuestion
                                            << "chat-bubble-question-solid";
        QTest::newRow("checkCircle") << Iconoir::checkCircle << "check-circle-solid";
        QTest::newRow("microphone") << Iconoir::microphone << "microphone-solid";
        QTest::newRow("microphoneLine") << Iconoir::microphoneLine << "microphone";
        QTest::newRow("pin") << Iconoir::pin << "pin-solid";
        QTest::newRow("play") << Iconoir::play << "play-solid";
        QTest::newRow("smartphone") << Iconoir::smartphone << "smartphone-device";
        QTest::newRow("undoCircle") << Iconoir::undoCircle << "undo-circle-solid";
        QTest::newRow("xmarkCircle") << Iconoir::xmarkCircle << "xmark-circle-solid";
    }

    void rawValues()
    {
        QFETCH(Iconoir, icon);
        QFETCH(QString, raw);
        QCOMPARE(icons::rawValue(icon), raw);
        // The icon is wrapped so that both sides are optionals; an empty answer then compares
        // unequal and fails instead of being dereferenced.
        QCOMPARE(icons::fromRawValue(raw), std::optional(icon));
        QCOMPARE(icons::resourcePath(icon), QStringLiteral(":/Icons/") + raw + QStringLiteral(".svg"));
    }

    void rawValuesRoundTrip()
    {
        // This also proves the raw values distinct: if two icons shared one, fromRawValue() could
        // return only one of them and the other would fail.
        for (Iconoir icon : icons::allCases())
            QCOMPARE(icons::fromRawValue(icons::rawValue(icon)), std::optional(icon));
    }

    void notARawValue_data()
    {
        QTest::addColumn<QString>("raw");
        // The rows built on "align-left" are near misses, so they show that the lookup is exact:
        // no case folding, no file extension, no C++ case name.
        QTest::newRow("case name") << "alignLeft";
        QTest::newRow("upper case") << "ALIGN-LEFT";
        QTest::newRow("empty") << "";
        QTest::newRow("with extension") << "align-left.svg";
        QTest::newRow("artwork file name of a filled icon") << "check-circle";
    }

    void notARawValue()
    {
        QFETCH(QString, raw);
        QVERIFY(!icons::fromRawValue(raw));
    }

    void filledAndLineMicrophonesDiffer()
    {
        QVERIFY(icons::image(Iconoir::microphone, 24, Qt::black)
                != icons::image(Iconoir::microphoneLine, 24, Qt::black));
        // The filled artwork covers more of the square than the outline.
        QVERIFY(coveredPixels(icons::image(Iconoir::microphone, 24, Qt::black))
                > coveredPixels(icons::image(Iconoir::microphoneLine, 24, Qt::black)));
    }

    void symbols_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<Iconoir>("icon");
        // Several symbols may lead to one icon, as these three do for the terminal, so the mapping
        // can't be reversed.
        QTest::newRow("terminal") << "terminal" << Iconoir::terminal;
        QTest::newRow("terminal.fill") << "terminal.fill" << Iconoir::terminal;
        QTest::newRow("apple.terminal") << "apple.terminal" << Iconoir::terminal;
        QTest::newRow("text.alignleft") << "text.alignleft" << Iconoir::alignLeft;
        QTest::newRow("questionmark") << "questionmark.bubble.fill" << Iconoir::chatBubbleQuestion;
        QTest::newRow("clipboard") << "list.bullet.clipboard.fill" << Iconoir::clipboardCheck;
        QTest::newRow("pencil") << "pencil" << Iconoir::editPencil;
        QTest::newRow("doc") << "doc.text.fill" << Iconoir::page;
        QTest::newRow("globe") << "globe" << Iconoir::globe;
        QTest::newRow("puzzle") << "puzzlepiece.extension.fill" << Iconoir::puzzle;
        QTest::newRow("tools") << "wrench.and.screwdriver.fill" << Iconoir::tools;
        QTest::newRow("check") << "checkmark.circle.fill" << Iconoir::checkCircle;
        QTest::newRow("undo") << "arrow.uturn.backward.circle.fill" << Iconoir::undoCircle;
        QTest::newRow("xmark") << "xmark.circle.fill" << Iconoir::xmarkCircle;
        QTest::newRow("iphone") << "iphone" << Iconoir::smartphone;
        QTest::newRow("desktop") << "desktopcomputer" << Iconoir::computer;
        QTest::newRow("clock") << "clock" << Iconoir::clock;
        QTest::newRow("sleeping moon") << "moon.zzz.fill" << Iconoir::moonZzz;
        // The remaining rows expect the circle, the answer for a symbol that isn't known. Letter
        // case and a trailing space count, so "clock " misses where "clock" matches.
        QTest::newRow("capital T") << "Terminal.fill" << Iconoir::circle;
        QTest::newRow("empty") << "" << Iconoir::circle;
        QTest::newRow("unknown") << "sparkles" << Iconoir::circle;
        QTest::newRow("raw value is not a symbol") << "align-left" << Iconoir::circle;
        QTest::newRow("trailing space") << "clock " << Iconoir::circle;
    }

    void symbols()
    {
        QFETCH(QString, symbol);
        QFETCH(Iconoir, icon);
        QCOMPARE(icons::fromSymbol(symbol), icon);
    }

    void imageIsTintedInTheGivenColour()
    {
        const QColor c = strongestPixel(icons::image(Iconoir::checkCircle, 32, QColor(0x5B9CF6)));
        // rgb() leaves alpha out, so only the tint is compared and the pixel need not be fully
        // opaque.
        QCOMPARE(c.rgb(), QColor(0x5B9CF6).rgb());
        // The last argument is a pixel ratio: 16 × 2.0 gives 32 device pixels a side, and size()
        // counts device pixels.
        QCOMPARE(icons::image(Iconoir::plus, 16, Qt::red, 2.0).size(), QSize(32, 32));
    }

    void templateIconFollowsTheAppearance()
    {
        // One QIcon is kept for the whole test. Its colour therefore has to be chosen when a
        // pixmap is asked for, not when the icon is made.
        const QIcon icon = icons::icon(Iconoir::checkCircle, 16);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(16, 16)), QSize(16, 16));

        QImage light = icon.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(light.size(), QSize(16, 16));
        QCOMPARE(strongestPixel(light).rgb(), Palette::ink.resolve(ColorScheme::light).rgb());

        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QImage dark = icon.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(strongestPixel(dark).rgb(), Palette::ink.resolve(ColorScheme::dark).rgb());

        // The scheme is still dark here, so the disabled mode is compared with the dark side of
        // its own ink.
        QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        QCOMPARE(strongestPixel(disabled).rgb(),
                 Palette::inkDisabled.resolve(ColorScheme::dark).rgb());
    }

    void iconImageSide_data()
    {
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<qreal>("size"); // 0: none
        QTest::addColumn<qreal>("side");
        // With no size set, the side is 4/3 of the font's pixels: 11 gives 14.67 and 13 gives
        // 17.33.
        QTest::newRow("11-pixel font") << 11 << 0.0 << 11 * 4.0 / 3.0;
        QTest::newRow("13-pixel font") << 13 << 0.0 << 13 * 4.0 / 3.0;
        // A set size wins over the font, whether the font alone would give more (20 gives 26.67)
        // or the size is close to it (11 gives 14.67).
        QTest::newRow("size 12 under 11") << 11 << 12.0 << 12.0;
        QTest::newRow("size 12 under 20") << 20 << 12.0 << 12.0;
    }

    void iconImageSide()
    {
        QFETCH(int, fontPixels);
        QFETCH(qreal, size);
        QFETCH(qreal, side);
        IconImage view(Iconoir::clock);
        // Set before the font, so the test also shows that a later font doesn't displace it.
        if (size > 0)
            view.setSize(size);
        QFont font;
        font.setPixelSize(fontPixels);
        view.setFont(font);
        QVERIFY(qAbs(view.side() - side) < 1e-9);
        // The hint rounds up to whole pixels, 14.67 to 15. Taking off 1e-9 first keeps a side that
        // is a hair above 12 from becoming 13.
        QCOMPARE(view.sizeHint(), QSize(int(std::ceil(side - 1e-9)), int(std::ceil(side - 1e-9))));
    }

    void iconImageFollowsFontChanges()
    {
        IconImage view(Iconoir::clock);
        QFont font;
        font.setPixelSize(12);
        view.setFont(font);
        QCOMPARE(view.side(), 16.0);
        font.setPixelSize(24);
        view.setFont(font);
        QCOMPARE(view.side(), 32.0);
    }

    void iconImageDrawsInItsForeground()
    {
        IconImage view(Iconoir::checkCircle, 20);
        view.resize(20, 20);
        QPalette pal = view.palette();
        pal.setColor(QPalette::WindowText, QColor(0xE5676B));
        view.setPalette(pal);
        QImage shot(20, 20, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background. With it, the opaque background
        // would fill the shot and strongestPixel() would return that colour instead of the icon's.
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(strongestPixel(shot).rgb(), QColor(0xE5676B).rgb());

        // A colour set on the widget takes precedence over WindowText, which still holds the
        // earlier one. The shot is cleared again so no pixel of the first drawing is counted.
        view.setColor(QColor(0x4CC38A));
        shot.fill(Qt::transparent);
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(strongestPixel(shot).rgb(), QColor(0x4CC38A).rgb());
    }
};

// Creates the application object that fonts, pixmaps and widgets need, then runs the slots. The
// .moc include has to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(IconsTest)
#include "test_icons.moc"
