#include "UI/Appearance.h"
#include "UI/Palette.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace quorvel::ui;

Q_DECLARE_METATYPE(quorvel::ui::AdaptiveColor)

namespace {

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
        QTest::newRow("inkMuted") << Palette::inkMuted << rgba(0x6B7179) << rgba(0x8A9099);
        QTest::newRow("inkDisabled") << Palette::inkDisabled << rgba(0xB4B8BD) << rgba(0x4A5058);
        QTest::newRow("goldWash") << Palette::goldWash << rgba(0xFBF1DA) << rgba(0x1F1A10);
        QTest::newRow("blueWash") << Palette::blueWash << rgba(0xCFDFF7) << rgba(0x25344B);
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

        EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
        QCOMPARE(color.current(), light);
        QCOMPARE(QColor(color), light);
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QCOMPARE(color.current(), dark);
    }

    void sharedValuesAcrossSides()
    {
        QCOMPARE(Palette::inkFaint.resolve(ColorScheme::light),
                 Palette::inkMuted.resolve(ColorScheme::dark));
        QCOMPARE(Palette::inkSecondary.resolve(ColorScheme::light),
                 Palette::inkDisabled.resolve(ColorScheme::dark));
        QCOMPARE(Palette::inkSecondary.resolve(ColorScheme::light), rgba(0x4A5058));
    }

    void fixedColoursIgnoreTheAppearance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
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
        QVERIFY(!ComputerInkColors::byIndex(-1));
        QVERIFY(!ComputerInkColors::byIndex(6));
        QVERIFY(!ComputerInkColors::byName(u"Teal"));
        QVERIFY(!ComputerInkColors::byName(u""));
    }

    void choiceOverridesTheDesktop()
    {
        auto &appearance = EffectiveAppearance::instance();
        QSignalSpy spy(&appearance, &EffectiveAppearance::schemeChanged);

        appearance.setDesktopScheme(ColorScheme::dark);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        QCOMPARE(spy.count(), 1);

        appearance.setChosenScheme(ColorScheme::light);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);
        QCOMPARE(spy.count(), 2);

        // The desktop changing underneath a choice changes nothing shown.
        appearance.setDesktopScheme(ColorScheme::light);
        appearance.setDesktopScheme(ColorScheme::dark);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::light);
        QCOMPARE(spy.count(), 2);

        // Back to following the desktop.
        appearance.setChosenScheme(std::nullopt);
        QCOMPARE(EffectiveAppearance::current(), ColorScheme::dark);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).value<ColorScheme>(), ColorScheme::dark);
    }

    void standardWidgetsFollowOnceInstalled()
    {
        auto &appearance = EffectiveAppearance::instance();
        appearance.setChosenScheme(ColorScheme::light);
        appearance.installApplicationPalette();
        QCOMPARE(QApplication::palette().color(QPalette::Window), rgba(0xF7F6F3));
        appearance.setChosenScheme(ColorScheme::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), rgba(0x0F1113));
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), rgba(0xE8E6E1));
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), rgba(0x4A5058));
    }

    void switchRepaintsWidgets()
    {
        // A widget that paints with palette colours needs no code of its own to follow a switch.
        struct Probe : QWidget {
            QColor painted;
            void paintEvent(QPaintEvent *) override { painted = Palette::background; }
        } probe;
        probe.resize(10, 10);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTRY_COMPARE(probe.painted, rgba(0xF7F6F3));
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QTRY_COMPARE(probe.painted, rgba(0x0F1113));
    }
};

QTEST_MAIN(PaletteTest)
#include "test_palette.moc"
