/*
 * Checks the palette's colours and how they follow the appearance in force. An AdaptiveColor holds
 * a light and a dark side and resolves through EffectiveAppearance, where a chosen scheme comes
 * before the desktop's. The tests compare both sides with literal values, measure the contrast of
 * text inks, then switch the scheme and look at what palettes, style sheets, rich text and painted
 * widgets show. That appearance object is shared by the tests, so init() returns it to a light
 * desktop with no choice before a test starts.
 */
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>

using namespace quorvel::ui;

// Allows AdaptiveColor as a QTest column. It is needed at global scope, before the first addColumn
// or QFETCH that uses the type.
Q_DECLARE_METATYPE(quorvel::ui::AdaptiveColor)

namespace {

// Takes 0xRRGGBB; QColor ignores the top byte of a QRgb, so the opacity is a separate argument and
// is 1 unless given.
QColor rgba(QRgb rgb, qreal alpha = 1.0)
{
    QColor c(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Both values have to be reset: a choice left over from an earlier test would hide the
        // desktop scheme set on the next line.
        EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        EffectiveAppearance::instance().setDesktopScheme(ColorScheme::light);
    }

    void adaptiveValues_data()
    {
        QTest::addColumn<AdaptiveColor>("color");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("background") << Palette::background << rgba(0xF7F6F3) << rgba(0x0F1113);
        QTest::newRow("surface") << Palette::surface << rgba(0xFFFFFF) << rgba(0x141719);
        QTest::newRow("raised") << Palette::raised << rgba(0xFFFFFF) << rgba(0x181B1F);
        QTest::newRow("line") << Palette::line << rgba(0xE6E4DF) << rgba(0x23272C);
        QTest::newRow("well") << Palette::well << rgba(0xE4E2DD) << rgba(0x1E2227);
        QTest::newRow("lineBold") << Palette::lineBold << rgba(0xBDBBB5) << rgba(0x3A3F46);
        QTest::newRow("ink") << Palette::ink << rgba(0x16181B) << rgba(0xE8E6E1);
        QTest::newRow("inkMuted") << Palette::inkMuted << rgba(0x5C626A) << rgba(0x8A9099);
        QTest::newRow("inkFaint") << Palette::inkFaint << rgba(0x656B73) << rgba(0x858B93);
        QTest::newRow("redText") << Palette::redText << rgba(0xB23034) << rgba(0xE97E81);
        QTest::newRow("inkDisabled") << Palette::inkDisabled << rgba(0xB4B8BD) << rgba(0x4A5058);
        QTest::newRow("goldWash") << Palette::goldWash << rgba(0xFBF1DA) << rgba(0x1F1A10);
        QTest::newRow("blueWash") << Palette::blueWash << rgba(0xCFDFF7) << rgba(0x25344B);
        // The one row with a translucent side: white at 30 % in dark, opaque grey in light.
        QTest::newRow("menuBarIcon") << Palette::menuBarIcon << rgba(0x8A9099)
                                     << rgba(0xFFFFFF, 0.3);
    }

    void adaptiveValues()
    {
        QFETCH(AdaptiveColor, color);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(color.resolve(ColorScheme::light), light);
        QCOMPARE(color.resolve(ColorScheme::dark), dark);
        // An appearance that matches neither light nor dark takes the dark side.
        QCOMPARE(color.resolve(std::nullopt), dark);

        // Both schemes are forced in turn because current() and the conversion to QColor take no
        // argument; they read the shared appearance at the moment of the call.
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
        QCOMPARE(color.current(), light);
        QCOMPARE(QColor(color), light);
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QCOMPARE(color.current(), dark);
    }

    void sharedValuesAcrossSides()
    {
        // One value serves two roles: 0x4A5058 is the secondary ink in light and the disabled ink
        // in dark. Changing it on one side alone fails here.
        QCOMPARE(Palette::inkSecondary.resolve(ColorScheme::light),
                 Palette::inkDisabled.resolve(ColorScheme::dark));
        QCOMPARE(Palette::inkSecondary.resolve(ColorScheme::light), rgba(0x4A5058));
    }

    // Every ink words are drawn in reads at 4.5:1 on every ground they are drawn on, in both
    // appearances; the status colours' words take their text tones to do so.
    // Status words sit on a selected row's wash too (the search palette's rows).
    void wordsReadOnEveryGround_data()
    {
        QTest::addColumn<AdaptiveColor>("ink");
        // Tells whether the ink is also used on a selected row. Where it is false, the blueWash
        // ground is left out for that ink.
        QTest::addColumn<bool>("onSelection");
        QTest::newRow("ink") << Palette::ink << true;
        QTest::newRow("inkSecondary") << Palette::inkSecondary << true;
        QTest::newRow("inkMuted") << Palette::inkMuted << false;
        QTest::newRow("inkFaint") << Palette::inkFaint << false;
        QTest::newRow("goldText") << Palette::goldText << true;
        QTest::newRow("blueText") << Palette::blueText << true;
        QTest::newRow("greenText") << Palette::greenText << true;
        QTest::newRow("tealText") << Palette::tealText << true;
        QTest::newRow("orangeText") << Palette::orangeText << true;
        QTest::newRow("redText") << Palette::redText << true;
    }
    void wordsReadOnEveryGround()
    {
        QFETCH(AdaptiveColor, ink);
        QFETCH(bool, onSelection);
        // Relative luminance as WCAG defines it: each channel is made linear first, then weighted,
        // with green counting most. Black gives 0 and white gives 1.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (const auto &[name, ground] : {std::pair {"background", Palette::background}, std::pair {"surface", Palette::surface},
                                               std::pair {"raised", Palette::raised}, std::pair {"sunken", Palette::sunken},
                                               std::pair {"blueWash", Palette::blueWash}}) {
                // The wash is recognised by its light colour, not by its name, so another ground
                // given that same light value would be skipped along with it.
                if (!onSelection && ground.light == Palette::blueWash.light)
                    continue;
                const qreal a = luminance(ink.resolve(scheme)), b = luminance(ground.resolve(scheme));
                // The lighter of the two goes on top, so the ratio is at least 1 whether the ink
                // is darker or lighter than the ground. White on black gives 1.05 / 0.05 = 21.
                const qreal ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
                // The message names ink, ground, scheme and ratio, because one data row covers up
                // to ten combinations, five grounds in two schemes.
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 in %3: %4:1").arg(ink.resolve(scheme).name(), QString::fromLatin1(name),
                                                                                          scheme == ColorScheme::light ? u"light" : u"dark").arg(ratio, 0, 'f', 2)));
            }
    }

    // A status colour's words take its text tone; a palette colour stays as it is.
    void wordsInAStatusColour()
    {
        // In light, blue becomes blueText; in dark, blue itself is already the text tone, so the
        // next line expects it unchanged.
        QCOMPARE(ThemedColor(Palette::blue).forWords().resolve(ColorScheme::light), Palette::blueText.resolve(ColorScheme::light));
        QCOMPARE(ThemedColor(Palette::blue).forWords().resolve(ColorScheme::dark), Palette::blue.color());
        // The replacement by a text tone has to carry the opacity over. The tolerance allows for
        // alpha being stored in discrete steps.
        QVERIFY(qAbs(ThemedColor(Palette::red.opacity(0.5)).forWords().resolve(ColorScheme::light).alphaF() - 0.5) < 0.005);
        QCOMPARE(ThemedColor(Palette::inkMuted).forWords().resolve(ColorScheme::light), Palette::inkMuted.resolve(ColorScheme::light));
    }

    // A widget given a palette colour in its palette shows the colour of the appearance in force,
    // also after switches both ways; a status colour's words take its text tone there.
    void themedPaletteColoursFollowTheSwitch()
    {
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
        QLabel label;
        setThemedColor(&label, QPalette::WindowText, Palette::inkMuted);
        setThemedColor(&label, QPalette::Window, Palette::sunken);
        QPushButton button;
        // Plain red is handed in, yet redText is expected below: for a role that colours words,
        // the text tone is put in its place.
        setThemedColor(&button, QPalette::ButtonText, Palette::red);
        // Naming a colour group limits the colour to that group, so the button shows one ink when
        // active and another when disabled.
        setThemedColor(&button, QPalette::Disabled, QPalette::ButtonText, Palette::inkDisabled);
        // The first pass repeats the scheme already in force and so checks the colours as first
        // set; the other two check a switch to dark and the way back.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
            EffectiveAppearance::instance().setChosenScheme(scheme);
            QCOMPARE(label.palette().color(QPalette::WindowText), Palette::inkMuted.resolve(scheme));
            QCOMPARE(label.palette().color(QPalette::Window), Palette::sunken.resolve(scheme));
            QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), Palette::redText.resolve(scheme));
            QCOMPARE(button.palette().color(QPalette::Disabled, QPalette::ButtonText), Palette::inkDisabled.resolve(scheme));
        }
    }

    // A style sheet and the application's own rich text, their colours named, show the colours of
    // the appearance in force, also after switches both ways: what a widget draws in follows.
    void themedStyleSheetsAndTextFollowTheSwitch()
    {
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
        QLabel field;
        // The colours fill %1 and %2 in list order. An opaque one is written as its #rrggbb name,
        // a translucent one as rgba() with three decimals.
        setThemedStyleSheet(&field, QStringLiteral("QLabel { color: %1; background: %2; }"), {Palette::ink, ThemedColor(Palette::goldWash).opacity(0.5)});
        QLabel rich;
        rich.setTextFormat(Qt::RichText);
        // Takes a function, not a string, because finished markup has its colour name fixed in it.
        // The text can only follow a switch by being built again, reading current() anew.
        setThemedRichText(&rich, [] { return QStringLiteral("<span style=\"color:%1\">a</span>").arg(Palette::inkMuted.current().name()); });
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
            EffectiveAppearance::instance().setChosenScheme(scheme);
            const QColor wash = ThemedColor(Palette::goldWash).opacity(0.5).resolve(scheme);
            // In light, goldWash 0xFBF1DA at half opacity gives "rgba(251, 241, 218, 0.500)".
            QCOMPARE(field.styleSheet(), QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 0.500); }")
                                             .arg(Palette::ink.resolve(scheme).name())
                                             .arg(wash.red())
                                             .arg(wash.green())
                                             .arg(wash.blue()));
            // The label is never shown, and a style sheet's colours reach the widget's palette
            // only when it is polished, so the next line needs this call.
            field.ensurePolished();
            QCOMPARE(field.palette().color(field.foregroundRole()), Palette::ink.resolve(scheme));
            QVERIFY(rich.text().contains(Palette::inkMuted.resolve(scheme).name()));
        }
        // A later sheet replaces the earlier one, and keeps following.
        setThemedStyleSheet(&field, QStringLiteral("QLabel { color: %1; }"), {Palette::redText});
        // The loop ended in light, so this is a real switch. The exact comparison then shows that
        // the new sheet is the one refreshed and that nothing of the old one returns.
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QCOMPARE(field.styleSheet(), QStringLiteral("QLabel { color: %1; }").arg(Palette::redText.resolve(ColorScheme::dark).name()));
    }

    void fixedColoursIgnoreTheAppearance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        // These colours have one value for both schemes, so color() takes no scheme and a single
        // expected value is enough.
        QTest::newRow("gold") << Palette::gold.color() << rgba(0xF0B341);
        QTest::newRow("blue") << Palette::blue.color() << rgba(0x5B9CF6);
        QTest::newRow("green") << Palette::green.color() << rgba(0x4CC38A);
        QTest::newRow("teal") << Palette::teal.color() << rgba(0x3DBFA8);
        QTest::newRow("orange") << Palette::orange.color() << rgba(0xD97757);
        QTest::newRow("red") << Palette::red.color() << rgba(0xE5676B);
        QTest::newRow("nearBlack") << Palette::nearBlack.color() << rgba(0x0F1113);
        QTest::newRow("black") << Palette::black.color() << rgba(0x000000);
    }

    void fixedColoursIgnoreTheAppearance()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        QCOMPARE(color, expected);
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QCOMPARE(color, expected);
    }

    void opacityScalesAlpha()
    {
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        // On an adaptive colour, opacity() works from the side in force, here the dark ink, and
        // multiplies its alpha: 1 × 0.14.
        QCOMPARE(Palette::ink.opacity(0.14), rgba(0xE8E6E1, 0.14));
        QCOMPARE(Palette::black.opacity(0.45), rgba(0x000000, 0.45));
        // The dark menu-bar icon is already at 30 %; half of it is 15 %.
        QVERIFY(qAbs(Palette::menuBarIcon.opacity(0.5).alphaF() - 0.15) < 0.005);
    }

    void computerInks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected");
        // A row ties an index and a name to the same colour, so reordering the inks breaks the
        // lookup by index even when the names still work. The teal and clay values equal those of
        // Palette::teal and Palette::orange.
        QTest::newRow("teal") << 0 << "teal" << rgba(0x3DBFA8);
        QTest::newRow("clay") << 1 << "clay" << rgba(0xD97757);
        QTest::newRow("violet") << 2 << "violet" << rgba(0xA493F0);
        QTest::newRow("sand") << 3 << "sand" << rgba(0xC9B78F);
        QTest::newRow("rose") << 4 << "rose" << rgba(0xE08AA8);
        QTest::newRow("slate") << 5 << "slate" << rgba(0xA9AEB5);
    }

    void computerInks()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        QCOMPARE(ComputerInkColors::byIndex(index)->color(), expected);
        QCOMPARE(ComputerInkColors::byName(name)->color(), expected);
    }

    void unknownComputerInks()
    {
        // Valid indexes run from 0 to 5, so -1 and 6 are the nearest values outside. Names must
        // match exactly, as "Teal" shows, and a miss gives an empty answer instead of a default
        // ink.
        QVERIFY(!ComputerInkColors::byIndex(-1));
        QVERIFY(!ComputerInkColors::byIndex(6));
        QVERIFY(!ComputerInkColors::byName(u"Teal"));
        QVERIFY(!ComputerInkColors::byName(u""));
    }

    void choiceOverridesTheDesktop()
    {
        auto &appearance = EffectiveAppearance::instance();
        // Created after init() has run, so the count starts at 0 and holds only the switches made
        // below.
        QSignalSpy spy(&appearance, &EffectiveAppearance::schemeChanged);

        // No choice is set at this point, so the desktop scheme is the one shown and the change is
        // announced.
        appearance.setDesktopScheme(ColorScheme::dark);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        QCOMPARE(spy.count(), 1);

        appearance.setChosenScheme(ColorScheme::light);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);
        QCOMPARE(spy.count(), 2);

        // The desktop changing underneath a choice changes nothing shown.
        appearance.setDesktopScheme(ColorScheme::light);
        // Leaves the desktop at dark on purpose of the next step: clearing the choice then moves
        // from light to dark and has something to announce.
        appearance.setDesktopScheme(ColorScheme::dark);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);
        QCOMPARE(spy.count(), 2);

        // Back to following the desktop.
        appearance.setChosenScheme(std::nullopt);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        QCOMPARE(spy.count(), 3);
        // The signal carries the scheme now shown, which here comes from the desktop, not the
        // empty choice that set it off.
        QCOMPARE(spy.last().at(0).value<ColorScheme>(), ColorScheme::dark);
    }

    void standardWidgetsFollowOnceInstalled()
    {
        auto &appearance = EffectiveAppearance::instance();
        appearance.setChosenScheme(ColorScheme::light);
        // Called once only. The dark checks further down come after a plain switch, so the
        // application palette has to be renewed by the switch itself.
        appearance.installApplicationPalette();
        QCOMPARE(QApplication::palette().color(QPalette::Window), rgba(0xF7F6F3));
        appearance.setChosenScheme(ColorScheme::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), rgba(0x0F1113));
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), rgba(0xE8E6E1));
        // The disabled group has its own ink and isn't derived from the normal text colour.
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), rgba(0x4A5058));
    }

    void switchRepaintsWidgets()
    {
        // A widget that paints with palette colours needs no code of its own to follow a switch.
        struct Probe : QWidget {
            QColor painted;
            // The assignment converts to QColor, which resolves the colour while painting. The
            // member starts as an invalid colour, so the first comparison also proves that a paint
            // took place.
            void paintEvent(QPaintEvent *) override { painted = Palette::background; }
        } probe;
        probe.resize(10, 10);
        probe.show();
        // Painting begins only once the window system has exposed the window; a switch made
        // earlier could be mistaken for the first paint.
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTRY_COMPARE(probe.painted, rgba(0xF7F6F3));
        // Nothing here calls update(), so the new paint has to be set off by the switch. It
        // arrives through the event loop, which is why the comparison retries instead of testing
        // once.
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QTRY_COMPARE(probe.painted, rgba(0x0F1113));
    }
};

// Builds the QApplication before the first test; the widgets and the application palette used
// above can't exist without it.
QTEST_MAIN(PaletteTest)
#include "test_palette.moc"
