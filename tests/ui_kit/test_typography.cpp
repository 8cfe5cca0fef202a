/*
 * Checks the typography and motion values against the bundled fonts, the shared text scale and the
 * spring formula. Qt Test runs initTestCase() once to load the fonts, then init() before each test
 * function and data row. The _data slots fill the rows that members() and iconSizes() fetch. Fonts
 * are checked at two levels: postScriptName() parses the raw files, while members() asks Qt which
 * face it resolves, which needs the loaded fonts. The text scale lives in one shared instance, so
 * a test that changes it relies on init() to undo it.
 */
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTest>
#include <QVariantAnimation>
#include <QtEndian>

using namespace quorvel::ui;

// Lets a FontSpec travel in a test data column. The macro has to stand at global scope, hence the
// fully qualified name.
Q_DECLARE_METATYPE(quorvel::ui::FontSpec)

namespace {

// The PostScript name (name ID 6) from a font's 'name' table.
QString postScriptName(const QRawFont &font)
{
    const QByteArray table = font.fontTable("name");
    // The header takes six bytes: format, record count and start of the strings. A font without
    // the table gives an empty array and ends here too.
    if (table.size() < 6)
        return {};
    const auto *base = reinterpret_cast<const uchar *>(table.constData());
    const int count = qFromBigEndian<quint16>(base + 2);
    const int strings = qFromBigEndian<quint16>(base + 4);
    for (int i = 0; i < count; ++i) {
        // Records are 12 bytes each after the header, so record 2 starts at 6 + 24 = 30. A count
        // larger than the table holds ends the loop instead of reading past it.
        const uchar *rec = base + 6 + i * 12;
        if (rec + 12 > base + table.size())
            break;
        const int platform = qFromBigEndian<quint16>(rec);
        const int nameId = qFromBigEndian<quint16>(rec + 6);
        const int length = qFromBigEndian<quint16>(rec + 8);
        const int offset = qFromBigEndian<quint16>(rec + 10);
        // String offsets count from the start of the string storage, not of the table. The sum of
        // three 16-bit values fits an int, so the bounds check can't overflow.
        if (nameId != 6 || strings + offset + length > table.size())
            continue;
        const QByteArray raw = table.mid(strings + offset, length);
        // Platforms 3 and 0 store big-endian UTF-16, two bytes a unit, and an odd last byte is
        // dropped. Other platforms are read one byte a character. The first usable record decides.
        if (platform == 3 || platform == 0) {
            QString out;
            for (int k = 0; k + 1 < raw.size(); k += 2)
                out += QChar(qFromBigEndian<quint16>(raw.constData() + k));
            return out;
        }
        return QString::fromLatin1(raw);
    }
    return {};
}

} // namespace

class TypographyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the run before the other tests, which would otherwise measure
        // substitute faces.
        QVERIFY(loadFonts());
        QVERIFY(loadFonts()); // a second call is harmless
    }

    void init() { EffectiveAppearance::instance().setTextScale(1.0); }

    void fontFilesCarryTheNamesAskedFor()
    {
        QStringList names;
        const QDir dir(QStringLiteral(":/Fonts"));
        for (const QString &file : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The size of 12 has no bearing on the name table; QRawFont just needs one.
            QRawFont raw(f.readAll(), 12);
            QVERIFY2(raw.isValid(), qPrintable(file));
            names << postScriptName(raw);
        }
        for (const char *wanted :
             {"SpaceGrotesk-Bold", "IBMPlexSans", "IBMPlexSans-SmBld", "JetBrainsMono-Regular"})
            QVERIFY2(names.contains(QLatin1String(wanted)), qPrintable(names.join(u' ')));
    }

    // Sizes are those at a text scale of 1.0, which init() sets before each row.
    void members_data()
    {
        QTest::addColumn<FontSpec>("spec");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("pixels");
        const int bold = QFont::Bold, semi = QFont::DemiBold, normal = QFont::Normal;
        QTest::newRow("display") << Typography::display << "Space Grotesk" << bold << 26;
        QTest::newRow("title") << Typography::title << "Space Grotesk" << bold << 15;
        QTest::newRow("bodyStrong") << Typography::bodyStrong << "IBM Plex Sans" << semi << 13;
        QTest::newRow("body") << Typography::body << "IBM Plex Sans" << normal << 13;
        QTest::newRow("subheadline") << Typography::subheadline << "IBM Plex Sans" << normal << 12;
        QTest::newRow("bodyFixed") << Typography::bodyFixed << "IBM Plex Sans" << normal << 13;
        QTest::newRow("footnote") << Typography::footnote << "IBM Plex Sans" << normal << 12;
        QTest::newRow("caption") << Typography::caption << "IBM Plex Sans" << normal << 11;
        QTest::newRow("captionStrong") << Typography::captionStrong << "IBM Plex Sans" << semi << 11;
        QTest::newRow("overline") << Typography::overline << "IBM Plex Sans" << semi << 10;
        QTest::newRow("mono") << Typography::mono << "JetBrains Mono" << normal << 11;
        QTest::newRow("monoMedium") << Typography::monoMedium << "JetBrains Mono" << normal << 12;
        QTest::newRow("monoLarge") << Typography::monoLarge << "JetBrains Mono" << normal << 17;
    }

    void members()
    {
        QFETCH(FontSpec, spec);
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(int, pixels);
        const QFont font = spec;
        QCOMPARE(font.pixelSize(), pixels);
        // The face actually resolved is the loaded one, not a substitute.
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.weight(), weight);
        QCOMPARE(info.pixelSize(), pixels);
        QVERIFY(QFontDatabase::families().contains(family));
    }

    void largerTextGrowsScalableFontsOnly()
    {
        // At 1.5 display goes from 26 to 39, while bodyFixed stays at 13; that is what sets it
        // apart from body.
        EffectiveAppearance::instance().setTextScale(1.5);
        QCOMPARE(Typography::caption.font().pixelSize(), 17); // 16.5 rounded
        QCOMPARE(Typography::display.font().pixelSize(), 39);
        QCOMPARE(Typography::bodyFixed.font().pixelSize(), 13);
        // The scaled size keeps its fraction; only the font's pixel size is whole.
        QCOMPARE(Typography::caption.scaledSize(1.5), 16.5);

        // Nonsense factors are refused.
        EffectiveAppearance::instance().setTextScale(0);
        EffectiveAppearance::instance().setTextScale(qQNaN());
        // A refused factor leaves the last good one standing; it does not reset the scale to 1.0.
        QCOMPARE(EffectiveAppearance::currentTextScale(), 1.5);
    }

    void unknownPostScriptNameKeepsTheSize()
    {
        const QFont font = fontForPostScriptName(QStringLiteral("NoSuchFace"), 14);
        QCOMPARE(font.pixelSize(), 14);
    }

    void iconSizes_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected"); // -1: nothing
        QTest::newRow("tiny") << 10 << int(Typography::IconSize::tiny);
        QTest::newRow("small") << 13 << int(Typography::IconSize::small);
        QTest::newRow("regular") << 17 << int(Typography::IconSize::regular);
        // 12 and 16 lie one below valid sizes, so a lookup that took the nearest size would fail
        // here.
        QTest::newRow("12") << 12 << -1;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("16") << 16 << -1;
    }

    void iconSizes()
    {
        QFETCH(int, raw);
        QFETCH(int, expected);
        const auto size = Typography::iconSizeFromRaw(raw);
        if (expected < 0) {
            QVERIFY(!size);
        } else {
            // QVERIFY returns from the test on failure, so the dereference below never meets an
            // empty value.
            QVERIFY(size);
            QCOMPARE(Typography::rawValue(*size), expected);
        }
    }

    void iconSizeOrder()
    {
        QCOMPARE(Typography::allIconSizes[0], Typography::IconSize::tiny);
        QCOMPARE(Typography::allIconSizes[1], Typography::IconSize::small);
        QCOMPARE(Typography::allIconSizes[2], Typography::IconSize::regular);
    }

    void springEndsAtRestAndOvershootsLittle()
    {
        // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero passes.
        QCOMPARE(springValue(0, 0.85), 0.0);
        QCOMPARE(springValue(1, 0.85), 1.0);
        qreal peak = 0;
        qreal previous = 0;
        bool risesFirst = true;
        for (int i = 1; i < 1000; ++i) {
            const qreal v = springValue(i / 1000.0, 0.85);
            peak = std::max(peak, v);
            // Only the first fifth must rise steadily. Later the spring passes 1 and falls back,
            // which is no error.
            if (i < 200 && v < previous)
                risesFirst = false;
            previous = v;
        }
        QVERIFY(risesFirst);
        // A damping fraction of 0.85 overshoots by e^(-pi * 0.85 / sqrt(1 - 0.85^2)), 0.6 %.
        QVERIFY2(peak > 1.004 && peak < 1.008, qPrintable(QString::number(peak)));
        // Just before the end the spring must be almost at rest, or the exact 1.0 at the end would
        // show as a jump.
        QVERIFY(qAbs(springValue(0.999, 0.85) - 1.0) < 0.002);

        // Critical and over-damped springs never overshoot.
        for (qreal zeta : {1.0, 2.0})
            for (int i = 0; i <= 100; ++i)
                QVERIFY(springValue(i / 100.0, zeta) <= 1.0);
    }

    void springEasingIsTheSharedSpring()
    {
        const QEasingCurve curve = Motion::standard.easingCurve();
        for (qreal t : {0.1, 0.3, 0.5, 0.9})
            QCOMPARE(curve.valueForProgress(t), springValue(t, 0.85));
        // A second damping gets a curve of its own.
        const QEasingCurve other = springEasing(0.5);
        // Both curves exist at once, so this fails if they share one damping.
        QVERIFY(other.valueForProgress(0.3) != curve.valueForProgress(0.3));
        QCOMPARE(other.valueForProgress(0.3), springValue(0.3, 0.5));
    }

    void motionTimings()
    {
        // Springs last as long as they take to settle; the response is their period.
        QVERIFY(Motion::quick.durationMs() < Motion::standard.durationMs());
        QVERIFY(Motion::standard.durationMs() < Motion::gentle.durationMs());
        // The 1 ms allows for whole milliseconds: 400.4 and 800.8 would round to 400 and 801.
        QVERIFY(qAbs(Motion::gentle.durationMs() - 2 * Motion::standard.durationMs()) <= 1);
        QVERIFY(Motion::standard.durationMs() > 250);
        QCOMPARE(Motion::fade.durationMs(), 200);
        QCOMPARE(Motion::fade.loopCount(), 1);
        QCOMPARE(Motion::pulse.durationMs(), 1400);
        // A loop count of -1 repeats until the animation is stopped.
        QCOMPARE(Motion::pulse.loopCount(), -1);
        // Ease-out: fast start, slow end.
        const QEasingCurve out = Motion::fade.easingCurve();
        // A linear curve would give 0.5 here.
        QVERIFY(out.valueForProgress(0.5) > 0.6);
        QCOMPARE(out.valueForProgress(1.0), 1.0);
    }

    void pulseRestartsEachCycle()
    {
        QVariantAnimation animation;
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        Motion::pulse.configure(animation);
        QCOMPARE(animation.duration(), 1400);
        QCOMPARE(animation.loopCount(), -1);
        QCOMPARE(animation.direction(), QAbstractAnimation::Forward);
        // The time is set by hand, so nothing waits. 1410 ms is 10 ms into the second cycle, under
        // 1 % of it; a pulse that ran back and forth would be near 1.0 there.
        animation.start();
        // Just past the start of the second cycle the value is near its start again.
        animation.setCurrentTime(1400 + 10);
        QCOMPARE(animation.currentLoop(), 1);
        QVERIFY(animation.currentValue().toDouble() < 0.1);
        animation.stop();
    }
};

QTEST_MAIN(TypographyTest)
#include "test_typography.moc"
