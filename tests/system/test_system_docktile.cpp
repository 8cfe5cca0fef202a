// The status ring painted over the icon, read back pixel by pixel: the gap at twelve
// o'clock, the colours of the arcs, the faded icon and faint dashes while unreachable.

#include "Features/System/Views/AppIcon.h"
#include "Features/System/Views/DockIntegration.h"
#include "Features/System/Views/DockTile.h"
#include "UI/Palette.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {

// The ring's centre line runs 54.944 px inside the top edge of the 1024 px tile.
constexpr int kRingTop = 55;

bool near(QRgb pixel, QRgb colour)
{
    return qAlpha(pixel) > 240 && qAbs(qRed(pixel) - qRed(colour)) < 8 && qAbs(qGreen(pixel) - qGreen(colour)) < 8
           && qAbs(qBlue(pixel) - qBlue(colour)) < 8;
}

DockCounts counts(int needsYou, int finished, int working, int background, bool unreachable = false)
{
    DockCounts c;
    c.needsYou = needsYou;
    c.finished = finished;
    c.working = working;
    c.background = background;
    c.unreachable = unreachable;
    return c;
}

} // namespace

class TestSystemDockTile : public QObject {
    Q_OBJECT

private slots:
    void gapAtTwelveThenTheFirstArc()
    {
        const QImage tile = DockTile::render(counts(1, 0, 9, 0), QImage());
        QCOMPARE(tile.size(), QSize(1024, 1024));
        QCOMPARE(qAlpha(tile.pixel(512, kRingTop)), 0);          // the gap
        QVERIFY(near(tile.pixel(600, kRingTop), 0xF0B341));      // needs you, gold, just after it
        QVERIFY(near(tile.pixel(1024 - kRingTop, 512), 0x5B9CF6)); // working, blue, at three o'clock
        QVERIFY(near(tile.pixel(512, 1024 - kRingTop), 0x5B9CF6)); // and at six
        QCOMPARE(qAlpha(tile.pixel(512, 512)), 0);                // no base icon: nothing inside
    }

    void oneKindClosesTheRing()
    {
        const QImage tile = DockTile::render(counts(0, 3, 0, 0), QImage());
        QVERIFY(near(tile.pixel(512, kRingTop), 0x4CC38A));
    }

    void unreachableFadesTheIconAndDashesTheRing()
    {
        QImage base(64, 64, QImage::Format_ARGB32_Premultiplied);
        base.fill(QColor(200, 40, 40));
        const QImage tile = DockTile::render(counts(4, 0, 0, 0, true), base, ui::ColorScheme::light);
        const int alpha = qAlpha(tile.pixel(512, 512));
        QVERIFY2(alpha > 100 && alpha < 130, qPrintable(QString::number(alpha))); // 0.45 of opaque
        // Dashes 1.4 w long from the start, then 1.0 w gaps: faint ink, then the faded icon.
        const QImage plain = DockTile::render(counts(0, 0, 0, 0, true), QImage(), ui::ColorScheme::light);
        const QRgb faint = ui::Palette::inkFaint.resolve(ui::ColorScheme::light).rgb();
        QVERIFY(near(plain.pixel(512 + 30, kRingTop), faint));
        QCOMPARE(qAlpha(plain.pixel(512 + 110, kRingTop)), 0);
        QVERIFY(near(plain.pixel(512 + 170, kRingTop), faint));
    }

    void theWindowIconFollowsTheCounts()
    {
        Session asking, working;
        asking.id = QStringLiteral("a");
        asking.status = SessionStatus::waiting;
        asking.waitingFor = WaitingFor::answer;
        working.id = QStringLiteral("w");
        working.status = SessionStatus::working;
        DockComputer computer;
        computer.sessions = {asking, working};
        computer.isConnected = true;
        const DockCounts totals(std::vector<DockComputer> {computer});
        QCOMPARE(totals.needsYou, 1);
        QCOMPARE(totals.working, 1);

        QGuiApplication::setWindowIcon(QIcon());
        DockIntegration dock;
        QSignalSpy iconChanged(&dock, &DockIntegration::iconChanged);
        QVERIFY(!dock.shown());
        dock.show(totals);
        QCOMPARE(dock.shown(), std::optional(totals));
        QVERIFY(!QGuiApplication::windowIcon().isNull());
        QCOMPARE(iconChanged.count(), 1);
        dock.show(totals); // the same counts: not drawn again
        QCOMPARE(iconChanged.count(), 1);
        dock.show(DockCounts {});
        QVERIFY(!dock.shown());
        QVERIFY(QGuiApplication::windowIcon().isNull()); // the plain icon again
        QCOMPARE(iconChanged.count(), 2);
        dock.show(DockCounts {}); // nothing to show, nothing shown: no change
        QCOMPARE(iconChanged.count(), 2);
    }

    // The ring goes around the application's own icon; once only idle sessions are left (the
    // last one done, say), the plain icon comes back rather than an icon with no arc.
    void theRingGoesAroundTheAppIconAndIdleSessionsLeaveItPlain()
    {
        QGuiApplication::setWindowIcon(AppIcon::icon());
        const QImage plain = QGuiApplication::windowIcon().pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(plain.size(), QSize(256, 256));
        QCOMPARE(qAlpha(plain.pixel(128, 75)), 255); // the icon's tile is opaque there
        DockIntegration dock;
        dock.show(counts(1, 0, 2, 0));
        QVERIFY(dock.shown());
        const QImage ringed = QGuiApplication::windowIcon().pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(ringed.size(), QSize(256, 256));
        QVERIFY(near(ringed.pixel(150, kRingTop / 4), 0xF0B341));
        const QColor inside = ringed.pixelColor(128, 75), icon = plain.pixelColor(128, 75); // the icon inside the ring
        QVERIFY2(qAbs(inside.red() - icon.red()) < 12 && qAbs(inside.green() - icon.green()) < 12 && qAbs(inside.blue() - icon.blue()) < 12,
                 qPrintable(inside.name() + QStringLiteral(" ") + icon.name()));
        // The window icon stays small: no size above 256 pixels.
        for (const QSize &size : QGuiApplication::windowIcon().availableSizes())
            QVERIFY(size.width() <= 256);

        DockCounts idle;
        idle.idle = 3;
        dock.show(idle);
        QVERIFY(!dock.shown());
        const QImage back = QGuiApplication::windowIcon().pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back, plain);
        dock.show(idle); // still nothing to draw
        QVERIFY(!dock.shown());
    }

    void nothingToShowDrawsOnlyTheIcon()
    {
        const QImage tile = DockTile::render(DockCounts {}, QImage());
        QCOMPARE(qAlpha(tile.pixel(512, kRingTop)), 0);
        QCOMPARE(qAlpha(tile.pixel(1024 - kRingTop, 512)), 0);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestSystemDockTile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_docktile.moc"
