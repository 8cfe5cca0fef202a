// The shelf's model from the worked examples: strip placement and snapping, the panel beside
// the strip, the settings and their older key, the dots, sizes and summaries, the click/drag
// threshold, the menu verbs, the status line, the per-computer wording, and the controller's
// modes and toggle guard on an injected monotonic clock.

#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfHide.h"
#include "Features/Shelf/Model/ShelfMenuVerbs.h"
#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Model/ShelfStatus.h"
#include "Features/Shelf/Model/ShelfStripModel.h"
#include "Features/System/Model/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace std::chrono_literals;
using P = ShelfPlacement::Position;
using S = ShelfPlacement::Side;
using O = ShelfPlacement::Opening;
using Kind = DockCounts::Kind;

// These declarations let the types travel through QVariant, which addColumn and QFETCH depend on.
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(ShelfPlacement::Settings)
Q_DECLARE_METATYPE(ShelfPlacement::Strip)
Q_DECLARE_METATYPE(ShelfPlacement::Opening)
Q_DECLARE_METATYPE(DockCounts)
Q_DECLARE_METATYPE(std::vector<ShelfDotRow::Dot>)
Q_DECLARE_METATYPE(std::vector<ShelfDotRow::Group>)
Q_DECLARE_METATYPE(std::vector<ShelfMenuVerbs::Item>)
Q_DECLARE_METATYPE(std::vector<CommandCenterEntry>)
Q_DECLARE_METATYPE(std::optional<ShelfStatus::Line>)
Q_DECLARE_METATYPE(std::vector<QPointF>)
Q_DECLARE_METATYPE(std::vector<QSizeF>)
Q_DECLARE_METATYPE(std::vector<DockComputer>)
Q_DECLARE_METATYPE(ComputerTile::Mark)
Q_DECLARE_METATYPE(ShelfHead::Reach)
Q_DECLARE_METATYPE(DockComputer)

namespace {

// The first screen of the worked examples: the Dock at the bottom, the menu bar on top.
const QRectF kScreen(0, 0, 1512, 982);
// Here y grows upward from the bottom of the screen. The visible part runs from 70 to 944, which
// leaves 70 points for the Dock and 982 − 944 = 38 for the menu bar.
const QRectF kVisible(0, 70, 1512, 874);

// The arguments are in the order the dots are drawn in, so counts(2, 1, 3, 1, 0) reads like the
// row it stands for.
DockCounts counts(int needsYou, int finished, int working, int background, int idle)
{
    DockCounts c;
    c.needsYou = needsYou, c.finished = finished, c.working = working, c.background = background, c.idle = idle;
    return c;
}

// The id doubles as the name. With waitingFor left out a waiting session carries no reason, which
// the wording tests use as a case of its own.
Session session(const QString &id, SessionStatus status, std::optional<WaitingFor> waitingFor = std::nullopt, int background = 0)
{
    Session s;
    s.id = id;
    s.name = id;
    s.status = status;
    s.waitingFor = waitingFor;
    // Only the number of tasks matters to these tests, so the same shell task is repeated; with 0
    // the field stays as the session was built.
    if (background > 0)
        s.background = std::vector<BackgroundTask>(size_t(background), BackgroundTask {QStringLiteral("shell"), {}, {}, {}});
    return s;
}

// Only mini gets a name that differs from its id, so a text with Studio Mini in it proves that the
// wording takes the name and not the id.
DockComputer computer(const QString &id, bool connected, std::vector<Session> sessions, QSet<QString> asking = {})
{
    DockComputer c;
    c.id = id;
    c.name = id == QLatin1String("mini") ? QStringLiteral("Studio Mini") : id;
    c.isConnected = connected;
    c.sessions = std::move(sessions);
    c.asking = std::move(asking);
    return c;
}

// The minute places the entry on one fixed hour in UTC. The entries' order in the list is what the
// caller makes it, since nothing here sorts them.
CommandCenterEntry entry(const QString &id, const QString &kind, int minute, const QString &text = {},
                         std::optional<QString> sessionId = std::nullopt, std::optional<QString> title = std::nullopt,
                         std::optional<std::vector<CommandCenterChoice>> choices = std::nullopt)
{
    CommandCenterEntry e;
    e.id = id;
    e.kind = kind;
    e.at = QDateTime(QDate(2026, 3, 4), QTime(10, minute), Qt::UTC);
    e.text = text;
    e.session = std::move(sessionId);
    e.title = std::move(title);
    e.choices = std::move(choices);
    return e;
}

// Gives the same instant as an entry made with the same minute, so an expected line can name the
// entry it was read from: at(2) is the time of entry("b", "it", 2).
QDateTime at(int minute) { return QDateTime(QDate(2026, 3, 4), QTime(10, minute), Qt::UTC); }

} // namespace

// Most tests here are pairs: the slot ending in _data fills a table, and Qt Test runs the slot of
// the same name once for each row. The controller tests near the end have no table, since each one
// walks a shelf through a sequence of steps where the order matters.
class TestShelfModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the settings files within the shared directory. It goes up with each store, so no
    // test row sees what another row wrote.
    int m_stores = 0;

    std::unique_ptr<SettingsStore> freshStore()
    {
        return std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_stores)));
    }

private slots:
    // ---- placement ------------------------------------------------------------------------------
    void placesTheStrip_data()
    {
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<ShelfPlacement::Settings>("settings");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<ShelfPlacement::Strip>("expected");

        // On this screen there is no Dock, and the bottom 25 points are taken. The strip stays 6
        // points off the visible edges: x = 1440 − 6 − 28 = 1406. Halfway puts its centre at 25 +
        // 437.5, so y = 462.5 − 60 = 402.5.
        const QRectF small(0, 0, 1440, 900), smallVisible(0, 25, 1440, 875);
        QTest::newRow("right edge, halfway") << small << smallVisible << ShelfPlacement::Settings {P::edge, S::right, 0.5} << QSizeF(28, 120)
                                             << ShelfPlacement::Strip {{1406, 402.5, 28, 120}, true, O::left};
        // Along runs from bottom to top. At 0 the centre would sit on the lower edge, so the strip
        // is held at 25 + 6 = 31; at 1 it is held at 900 − 6 − 120 = 774.
        QTest::newRow("right edge, bottom margin") << small << smallVisible << ShelfPlacement::Settings {P::edge, S::right, 0.0} << QSizeF(28, 120)
                                                   << ShelfPlacement::Strip {{1406, 31, 28, 120}, true, O::left};
        QTest::newRow("right edge, top margin") << small << smallVisible << ShelfPlacement::Settings {P::edge, S::right, 1.0} << QSizeF(28, 120)
                                                << ShelfPlacement::Strip {{1406, 774, 28, 120}, true, O::left};
        QTest::newRow("dock at the bottom, right edge") << kScreen << kVisible << ShelfPlacement::Settings {P::edge, S::right, 0.5} << QSizeF(30, 120)
                                                        << ShelfPlacement::Strip {{1476, 447, 30, 120}, true, O::left};
        QTest::newRow("along 1 held under the top") << kScreen << kVisible << ShelfPlacement::Settings {P::edge, S::right, 1.0} << QSizeF(30, 120)
                                                    << ShelfPlacement::Strip {{1476, 818, 30, 120}, true, O::left};
        QTest::newRow("along 0 held over the bottom") << kScreen << kVisible << ShelfPlacement::Settings {P::edge, S::right, 0.0} << QSizeF(30, 120)
                                                      << ShelfPlacement::Strip {{1476, 76, 30, 120}, true, O::left};
        // A stored fraction may lie outside 0 to 1, and the placement bounds the strip rather than
        // the fraction: 3.0 ends at 944 − 6 − 120 = 818, the same place as 1.0.
        QTest::newRow("along 3 stays inside") << kScreen << kVisible << ShelfPlacement::Settings {P::edge, S::right, 3.0} << QSizeF(30, 120)
                                              << ShelfPlacement::Strip {{1476, 818, 30, 120}, true, O::left};
        QTest::newRow("left edge") << kScreen << kVisible << ShelfPlacement::Settings {P::edge, S::left, 0.5} << QSizeF(30, 120)
                                   << ShelfPlacement::Strip {{6, 447, 30, 120}, true, O::right};
        // On a horizontal line, along runs from left to right: 0.25 × 1512 = 378 is the centre, so
        // x = 378 − 60 = 318, and y = 944 − 6 − 30 = 908.
        QTest::newRow("under the menu bar, side plays no part") << kScreen << kVisible << ShelfPlacement::Settings {P::underMenuBar, S::left, 0.25}
                                                                << QSizeF(120, 30) << ShelfPlacement::Strip {{318, 908, 120, 30}, false, O::down};
        QTest::newRow("above the dock at the bottom") << kScreen << kVisible << ShelfPlacement::Settings {P::aboveDock, S::right, 0.5} << QSizeF(120, 30)
                                                      << ShelfPlacement::Strip {{696, 76, 120, 30}, false, O::up};
        // The Dock's side is read from the gap between screen and visible area: 64 points on the
        // left. The strip then stands upright beside the Dock at x = 64 + 6 = 70, and the stored
        // side, right, plays no part.
        QTest::newRow("dock on the left") << kScreen << QRectF(64, 0, 1448, 944) << ShelfPlacement::Settings {P::aboveDock, S::right, 0.5}
                                          << QSizeF(30, 120) << ShelfPlacement::Strip {{70, 412, 30, 120}, true, O::right};
        // Here the 64 points are missing on the right, so x = 1448 − 6 − 30 = 1412. The vertical
        // centre is half of 944, which gives y = 472 − 60 = 412.
        QTest::newRow("dock on the right") << kScreen << QRectF(0, 0, 1448, 944) << ShelfPlacement::Settings {P::aboveDock, S::left, 0.5}
                                           << QSizeF(30, 120) << ShelfPlacement::Strip {{1412, 412, 30, 120}, true, O::left};
        // One point missing on the left must not count as a Dock there, or the strip would turn
        // upright. It still shifts the middle: 1 + 755.5 − 60 = 696.5.
        QTest::newRow("an inset of 1 point is no dock") << kScreen << QRectF(1, 70, 1511, 874) << ShelfPlacement::Settings {P::aboveDock, S::right, 0.5}
                                                        << QSizeF(120, 30) << ShelfPlacement::Strip {{696.5, 76, 120, 30}, false, O::up};
        // The strip does not fit between the margins, so the two bounds cross: the low one is 6
        // and the high one 100 − 6 − 120 = −26. The centred x of −10 ends at −26, so the right
        // margin is the one that is kept.
        QTest::newRow("wider than the line: the high bound wins") << QRectF(0, 0, 100, 100) << QRectF(0, 0, 100, 100)
                                                                  << ShelfPlacement::Settings {P::underMenuBar, S::right, 0.5} << QSizeF(120, 30)
                                                                  << ShelfPlacement::Strip {{-26, 64, 120, 30}, false, O::down};
    }
    void placesTheStrip()
    {
        QFETCH(QRectF, screen);
        QFETCH(QRectF, visible);
        QFETCH(ShelfPlacement::Settings, settings);
        QFETCH(QSizeF, size);
        QFETCH(ShelfPlacement::Strip, expected);
        // The visible area gives the lines the strip sits on; the full screen is needed as well,
        // because only the two together show where the Dock is.
        const ShelfPlacement::Strip strip = ShelfPlacement::strip(settings, size, screen, visible);
        QCOMPARE(strip.frame, expected.frame);
        QCOMPARE(strip.isVertical, expected.isVertical);
        QCOMPARE(strip.opens, expected.opens);
        // The direction can also be asked for without a size, since the size depends on it. Both
        // answers have to agree, or the strip would be measured for one direction and placed for
        // the other.
        QCOMPARE(ShelfPlacement::isVertical(settings.position, screen, visible), expected.isVertical);
    }

    void snapsADrop_data()
    {
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<ShelfPlacement::Settings>("current");
        QTest::addColumn<ShelfPlacement::Settings>("expected");

        // Its fraction of 0.9 matches none of the expected values, so a row that passes has had
        // its fraction worked out from the drop. Its side, left, does show up where a drop lands
        // on a horizontal line.
        const ShelfPlacement::Settings current {P::edge, S::left, 0.9};
        // The centre is 40 points from the left edge, 374 from the top, 500 from the bottom and
        // 1472 from the right. The new fraction is (570 − 70) / 874.
        QTest::newRow("left edge nearest") << kScreen << kVisible << QPointF(40, 570) << current << ShelfPlacement::Settings {P::edge, S::left, 500.0 / 874};
        QTest::newRow("a tie goes left") << QRectF(0, 0, 400, 1000) << QRectF(0, 0, 400, 1000) << QPointF(200, 500) << current
                                         << ShelfPlacement::Settings {P::edge, S::left, 0.5};
        // The centre is over the menu bar, 16 points above the visible top at 944. The fraction
        // comes from x, 378 / 1512 = 0.25, and the side is carried over, so a later return to an
        // edge still knows it.
        QTest::newRow("over the menu bar snaps under it") << kScreen << kVisible << QPointF(378, 960) << current
                                                          << ShelfPlacement::Settings {P::underMenuBar, S::left, 0.25};
        // The right edge is 12 points away, and (288.5 − 70) / 874 = 0.25. The current side is
        // left here, so the expected right comes from the drop.
        QTest::newRow("right edge keeps the fraction") << kScreen << kVisible << QPointF(1500, 288.5) << ShelfPlacement::Settings {P::underMenuBar, S::left, 0.1}
                                                       << ShelfPlacement::Settings {P::edge, S::right, 0.25};
        // The lower line is 30 points below the centre, and 756 / 1512 = 0.5. The side stays right
        // although the centre is as far from one edge as from the other.
        QTest::newRow("above the dock carries the side") << kScreen << kVisible << QPointF(756, 100) << ShelfPlacement::Settings {P::edge, S::right, 0.1}
                                                         << ShelfPlacement::Settings {P::aboveDock, S::right, 0.5};
        // The bottom is nearer, 20 points against 212 to the right edge, but with the Dock on a
        // side the bottom offers no place to snap to. The strip goes to the right edge at 20 /
        // 944.
        QTest::newRow("dock on a side: no bottom line") << kScreen << QRectF(64, 0, 1448, 944) << QPointF(1300, 20) << current
                                                        << ShelfPlacement::Settings {P::edge, S::right, 20.0 / 944};
        // The centre lies 20 points past the left edge and 1056 past the top, and the top line
        // takes it. The fraction −20 / 1512 is raised to 0.
        QTest::newRow("past the left edge, fraction bounded") << kScreen << kVisible << QPointF(-20, 2000) << current
                                                              << ShelfPlacement::Settings {P::underMenuBar, S::left, 0.0};
    }
    void snapsADrop()
    {
        QFETCH(QRectF, screen);
        QFETCH(QRectF, visible);
        QFETCH(QPointF, centre);
        QFETCH(ShelfPlacement::Settings, current);
        QFETCH(ShelfPlacement::Settings, expected);
        // The drop is judged by the middle of the strip's frame, so the table gives centres and
        // this builds a 30 × 120 frame around each one.
        const QRectF dropped(centre - QPointF(15, 60), QSizeF(30, 120));
        const ShelfPlacement::Settings got = ShelfPlacement::settings(dropped, current, screen, visible);
        QCOMPARE(got.position, expected.position);
        QCOMPARE(got.side, expected.side);
        QCOMPARE(got.along, expected.along);
        // The tables above hold fractions outside this range as input to the placement; what a
        // drop produces must lie within it.
        QVERIFY(got.along >= 0 && got.along <= 1);
    }

    void aStripDroppedWhereItStandsKeepsItsSettings()
    {
        const ShelfPlacement::Settings settings {P::edge, S::right, 0.25};
        const ShelfPlacement::Strip strip = ShelfPlacement::strip(settings, {30, 120}, kScreen, kVisible);
        // Placing and snapping undo each other: 0.25 puts the frame at y = 70 + 218.5 − 60 =
        // 228.5, and its centre at 288.5 gives 0.25 again. This needs a fraction where the margins
        // do not push the strip.
        QCOMPARE(ShelfPlacement::settings(strip.frame, settings, kScreen, kVisible), settings);
    }

    void placesThePanelBesideTheStrip_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<ShelfPlacement::Opening>("opens");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QRectF>("expected");

        const QRectF small(0, 25, 1440, 875);
        // The panel keeps 8 points from its anchor and is centred on it across that direction: x =
        // 1406 − 8 − 300 = 1098 and y = 462.5 − 200 = 262.5.
        QTest::newRow("left of a right strip") << QRectF(1406, 402.5, 28, 120) << O::left << QSizeF(300, 400) << small << QRectF(1098, 262.5, 300, 400);
        QTest::newRow("right of a left strip") << QRectF(6, 447, 30, 120) << O::right << QSizeF(300, 400) << kVisible << QRectF(44, 307, 300, 400);
        // Opening down hangs the panel below the icon: y = 950 − 8 − 400 = 542, and x = 1012 − 150
        // = 862. The controller test further down expects this same frame.
        QTest::newRow("under the tray icon") << QRectF(1000, 950, 24, 24) << O::down << QSizeF(300, 400) << kVisible << QRectF(862, 542, 300, 400);
        // Centred on the icon the panel would start at 1512 − 150 = 1362 and run off the screen,
        // so it is moved left to 1512 − 300 = 1212. No margin is kept here.
        QTest::newRow("held inside on the right") << QRectF(1500, 950, 24, 24) << O::down << QSizeF(300, 400) << kVisible << QRectF(1212, 542, 300, 400);
        QTest::newRow("above a bottom strip") << QRectF(696, 76, 120, 30) << O::up << QSizeF(300, 400) << kVisible << QRectF(606, 114, 300, 400);
        // From y = 114 the panel would reach 964, past the visible top at 944, so it moves down to
        // 944 − 850 = 94. It then covers part of the strip, which is preferred to being cut off.
        QTest::newRow("too tall above: pushed down") << QRectF(696, 76, 120, 30) << O::up << QSizeF(300, 850) << kVisible << QRectF(606, 94, 300, 850);
        // When the panel cannot fit at all the low bound wins, so it starts at 70 and runs over
        // the top. This is the opposite of the strip's own placement, where the high bound wins.
        QTest::newRow("taller than the screen: bottom held") << QRectF(696, 76, 120, 30) << O::up << QSizeF(300, 900) << kVisible << QRectF(606, 70, 300, 900);
        // The place left of the strip would be 700 − 8 − 1600 = −908; it is held at 0 and runs
        // over on the right. The height still follows the anchor: 460 − 50 = 410.
        QTest::newRow("wider than the screen: left held") << QRectF(700, 400, 30, 120) << O::left << QSizeF(1600, 100) << kVisible << QRectF(0, 410, 1600, 100);
    }
    void placesThePanelBesideTheStrip()
    {
        QFETCH(QRectF, anchor);
        QFETCH(ShelfPlacement::Opening, opens);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, expected);
        QCOMPARE(ShelfPlacement::beside(anchor, opens, size, bounds), expected);
    }

    void slidesAHiddenStripAway()
    {
        // A hidden strip leaves against the direction it opens in, by its own extent that way plus
        // 12: 28 + 12 = 40 sideways and 120 + 12 = 132 up or down. The other coordinate does not
        // change.
        const QRectF f(1406, 402.5, 28, 120);
        QCOMPARE(ShelfPlacement::slidAway({f, true, O::left}), QRectF(1446, 402.5, 28, 120));
        QCOMPARE(ShelfPlacement::slidAway({f, true, O::right}), QRectF(1366, 402.5, 28, 120));
        QCOMPARE(ShelfPlacement::slidAway({f, false, O::up}), QRectF(1406, 270.5, 28, 120));
        QCOMPARE(ShelfPlacement::slidAway({f, false, O::down}), QRectF(1406, 534.5, 28, 120));
    }

    void convertsFromQtCoordinates()
    {
        // A 1440 × 900 primary screen with a 25-point panel along its top.
        QCOMPARE(ShelfScreen::fromQt(QRectF(0, 25, 1440, 875), 900), QRectF(0, 0, 1440, 875));
        // Qt measures y downward from the top of the primary screen. The flip is 900 − (y +
        // height), so the full screen maps onto itself.
        QCOMPARE(ShelfScreen::fromQt(QRectF(0, 0, 1440, 900), 900), QRectF(0, 0, 1440, 900));
        // A second screen to the right, 1080 tall, whose top is level with the primary's.
        QCOMPARE(ShelfScreen::fromQt(QRectF(1440, 0, 1920, 1080), 900), QRectF(1440, -180, 1920, 1080));
        // The same flip leads both ways: y = 34 becomes 900 − 112 = 788, and 900 − (788 + 78) is
        // 34 again. The numbers differ from each other so that a swapped field would show.
        const QRectF r(12, 34, 56, 78);
        QCOMPARE(ShelfScreen::toQt(ShelfScreen::fromQt(r, 900), 900), r);
    }

    // ---- settings -------------------------------------------------------------------------------
    void readsTheSettings_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("inMenuBar");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("along");

        // The enums go into the table as ints, matching the int columns above. QFETCH and QTEST
        // need the type of a column to match exactly, so the casts in the test body have to stay
        // in step with these.
        auto row = [](const char *name, QVariantMap stored, bool on, bool menu, P p, S s, double along) {
            QTest::newRow(name) << stored << on << menu << int(p) << int(s) << along;
        };
        row("fresh", {}, true, false, P::edge, S::right, 0.5);
        row("off", {{settings::shelfOn.key(), false}}, false, false, P::edge, S::right, 0.5);
        // An unreadable value reads as the default, and the default for this setting is on.
        row("on as a word", {{settings::shelfOn.key(), QStringLiteral("maybe")}}, true, false, P::edge, S::right, 0.5);
        row("menu bar", {{settings::shelfInMenuBar.key(), true}}, true, true, P::edge, S::right, 0.5);
        row("under the menu bar", {{settings::shelfPosition.key(), QStringLiteral("underMenuBar")}}, true, false, P::underMenuBar, S::right, 0.5);
        row("above the dock", {{settings::shelfPosition.key(), QStringLiteral("aboveDock")}}, true, false, P::aboveDock, S::right, 0.5);
        row("unknown position", {{settings::shelfPosition.key(), QStringLiteral("middle")}}, true, false, P::edge, S::right, 0.5);
        // The stored words are matched with their letter case. This row and the one before it fall
        // back to edge, the default, so neither could tell a match from a fallback; the rows with
        // other positions do that.
        row("position in other case", {{settings::shelfPosition.key(), QStringLiteral("Edge")}}, true, false, P::edge, S::right, 0.5);
        row("side left", {{settings::shelfSide.key(), QStringLiteral("left")}}, true, false, P::edge, S::left, 0.5);
        row("side other", {{settings::shelfSide.key(), QStringLiteral("up")}}, true, false, P::edge, S::right, 0.5);
        // The older key holds a word instead of a number: top stands for 0.85, middle for 0.5 and
        // bottom for 0.15. An unknown word gives the default, 0.5.
        row("height top", {{settings::shelfHeight.key(), QStringLiteral("top")}}, true, false, P::edge, S::right, 0.85);
        row("height middle", {{settings::shelfHeight.key(), QStringLiteral("middle")}}, true, false, P::edge, S::right, 0.5);
        row("height bottom", {{settings::shelfHeight.key(), QStringLiteral("bottom")}}, true, false, P::edge, S::right, 0.15);
        row("height other", {{settings::shelfHeight.key(), QStringLiteral("low")}}, true, false, P::edge, S::right, 0.5);
        row("newer key wins", {{settings::shelfAlong.key(), 0.3}, {settings::shelfHeight.key(), QStringLiteral("top")}}, true, false, P::edge, S::right, 0.3);
        // Reading does not bound the fraction; 1.7 comes back as it was stored, and the strip's
        // placement is what keeps the strip on the screen.
        row("along unbounded", {{settings::shelfAlong.key(), 1.7}}, true, false, P::edge, S::right, 1.7);
        // A newer key that holds no number counts as absent, so the older key is still asked and
        // gives 0.15 rather than the default.
        row("along no number", {{settings::shelfAlong.key(), QStringLiteral("high")}, {settings::shelfHeight.key(), QStringLiteral("bottom")}}, true, false,
            P::edge, S::right, 0.15);
        // The text nan can parse as a number, yet it must not reach the placement, where each
        // comparison with it would be false. It reads as the default.
        row("along not finite", {{settings::shelfAlong.key(), QStringLiteral("nan")}}, true, false, P::edge, S::right, 0.5);
    }
    void readsTheSettings()
    {
        QFETCH(QVariantMap, stored);
        const auto store = freshStore();
        // The values go in by their raw keys, past the typed settings, because several of them are
        // words that a typed setter could not store.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            store->setValue(it.key(), it.value());
        // Writes the file out now; the second store below is built from what is on disk.
        store->sync();
        // Read back from the file, as a new run reads it: every value is text there.
        SettingsStore reread(store->path());
        // The keys are noted before ShelfSettings is built, so that a write made by its
        // constructor would show up as well.
        const QStringList before = reread.keys();
        ShelfSettings settings(&reread);
        QTEST(settings.isOn(), "isOn");
        QTEST(settings.inMenuBar(), "inMenuBar");
        QTEST(int(settings.position()), "position");
        QTEST(int(settings.side()), "side");
        QTEST(settings.along(), "along");
        QCOMPARE(reread.keys(), before); // reading writes nothing, the older key stays
    }

    void writesEveryAssignmentAndNotifiesOnlyChanges()
    {
        const auto store = freshStore();
        ShelfSettings settings(store.get());
        QSignalSpy position(&settings, &ShelfSettings::positionChanged);
        QSignalSpy writes(store.get(), &SettingsStore::valueChanged);
        // Edge is already the position in a fresh store, so nothing changes and no signal is due.
        // The key is written all the same, which turns a mere default into a stored choice.
        settings.setPosition(P::edge);
        QCOMPARE(position.size(), 0);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(store->value(settings::shelfPosition.key()).toString(), QStringLiteral("edge"));
        settings.setPosition(P::underMenuBar);
        settings.setSide(S::left);
        settings.setAlong(0.125);
        settings.setOn(false);
        settings.setInMenuBar(true);
        // Still one signal: the move to underMenuBar gave it, and setting the side, the fraction
        // and the two switches did not count as a change of position.
        QCOMPARE(position.size(), 1);
        QCOMPARE(settings.placement(), (ShelfPlacement::Settings {P::underMenuBar, S::left, 0.125}));
        store->sync();
        // A second store on the same path shows that the values reached the file and are not just
        // held in memory by the first one.
        SettingsStore reread(store->path());
        ShelfSettings again(&reread);
        QCOMPARE(again.placement(), settings.placement());
        QCOMPARE(again.isOn(), false);
        QCOMPARE(again.inMenuBar(), true);
    }

    // ---- hide and return ------------------------------------------------------------------------
    void hideEndsWhenMoreNeedYou_data()
    {
        QTest::addColumn<int>("hiddenWith");
        QTest::addColumn<int>("now");
        QTest::addColumn<bool>("ends");
        QTest::newRow("one more") << 1 << 2 << true;
        QTest::newRow("as many") << 1 << 1 << false;
        QTest::newRow("fewer") << 1 << 0 << false;
        QTest::newRow("first from none") << 0 << 1 << true;
        QTest::newRow("none from none") << 0 << 0 << false;
    }
    void hideEndsWhenMoreNeedYou()
    {
        QFETCH(int, hiddenWith);
        QFETCH(int, now);
        // Only a rise above the number at the time of hiding ends it: hidden with 1, it takes 2.
        // Equal or fewer keeps the shelf away.
        QTEST(ShelfHide {hiddenWith}.endsWith(now), "ends");
    }

    // ---- visibility -----------------------------------------------------------------------------
    void decidesWhatShows_data()
    {
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("inMenuBar");
        QTest::addColumn<std::vector<DockComputer>>("computers");
        QTest::addColumn<bool>("shows");

        const std::vector<DockComputer> one {computer("a", true, {session("s", SessionStatus::idle)})};
        const std::vector<DockComputer> empty {computer("a", true, {})};
        // No computer can be reached, so the strip shows even though there is no session to count;
        // otherwise there would be nothing on the screen to tell the person why.
        const std::vector<DockComputer> away {computer("a", false, {session("s", SessionStatus::working)})};
        // One computer that answers and has no sessions is enough to keep the strip away, even
        // while another cannot be reached.
        const std::vector<DockComputer> mixed {computer("a", true, {}), computer("b", false, {})};
        // A gone session does not count as a session, so this list behaves like the one with an
        // empty computer.
        const std::vector<DockComputer> gone {computer("a", true, {session("s", SessionStatus::gone)})};
        QTest::newRow("off") << false << false << true << false << one << false;
        QTest::newRow("off in the menu bar") << false << false << true << true << one << false;
        QTest::newRow("hidden") << true << true << true << false << one << false;
        QTest::newRow("starting") << true << false << false << true << one << false;
        // The menu bar item stays even with no computers at all, unlike the strip, which needs
        // something to show.
        QTest::newRow("menu bar with nothing") << true << false << true << true << std::vector<DockComputer> {} << true;
        QTest::newRow("strip with a session") << true << false << true << false << one << true;
        QTest::newRow("strip with no session") << true << false << true << false << empty << false;
        QTest::newRow("strip with no computer") << true << false << true << false << std::vector<DockComputer> {} << false;
        QTest::newRow("strip, none reachable") << true << false << true << false << away << true;
        QTest::newRow("strip, one of two reachable") << true << false << true << false << mixed << false;
        QTest::newRow("strip, only gone sessions") << true << false << true << false << gone << false;
    }
    void decidesWhatShows()
    {
        QFETCH(bool, isOn);
        QFETCH(bool, hidden);
        QFETCH(bool, ready);
        QFETCH(bool, inMenuBar);
        QFETCH(std::vector<DockComputer>, computers);
        // Two questions that must both be answered with yes: whether the shelf may show now, and
        // whether there is something to show in the chosen place. The counts are built from the
        // computers, so this also covers how sessions are counted.
        const bool shows = ShelfVisibility::shows(isOn, hidden, ready) && ShelfVisibility::visible(inMenuBar, DockCounts(computers));
        QTEST(shows, "shows");
    }

    // ---- menu verbs -----------------------------------------------------------------------------
    void listsTheMenuVerbs_data()
    {
        using namespace ShelfMenuVerbs;
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("isHidden");
        QTest::addColumn<bool>("isOpen");
        QTest::addColumn<std::vector<Item>>("items");

        // While the shelf is off, the menu has this one entry whatever the other two flags say;
        // the loop below adds a row for each of their four combinations. The verb is toggle, the
        // same as for opening.
        const std::vector<Item> off {Item::item(QStringLiteral("Turn On Session Shelf"), Does::toggle)};
        const Item turnOff = Item::item(QStringLiteral("Turn Off Session Shelf"), Does::turnOff);
        const Item hide = Item::item(QStringLiteral("Hide Until Something Needs You"), Does::hide);
        for (bool hidden : {false, true})
            for (bool open : {false, true})
                QTest::addRow("off, hidden %d, open %d", hidden, open) << false << hidden << open << off;
        // A hidden shelf cannot be hidden again, so that entry is left out, and the toggle is
        // worded Show Shelf. Being open makes no difference here.
        const std::vector<Item> hiddenItems {Item::item(QStringLiteral("Show Shelf"), Does::toggle), Item::separator(), turnOff};
        QTest::newRow("hidden") << true << true << false << hiddenItems;
        QTest::newRow("hidden, open") << true << true << true << hiddenItems;
        QTest::newRow("open") << true << false << true
                              << std::vector<Item> {Item::item(QStringLiteral("Close Shelf"), Does::toggle), Item::separator(), hide, turnOff};
        QTest::newRow("closed") << true << false << false
                                << std::vector<Item> {Item::item(QStringLiteral("Open Shelf"), Does::toggle), Item::separator(), hide, turnOff};
    }
    void listsTheMenuVerbs()
    {
        QFETCH(bool, isOn);
        QFETCH(bool, isHidden);
        QFETCH(bool, isOpen);
        QTEST(ShelfMenuVerbs::items(isOn, isHidden, isOpen), "items");
    }

    void menuItemsCompareByTitleAndVerb()
    {
        using namespace ShelfMenuVerbs;
        QCOMPARE(Item::separator(), Item::separator());
        // Same title with a different verb: comparing titles alone would let the tables above pass
        // with an entry that does the wrong thing.
        QVERIFY(Item::item(QStringLiteral("Open Shelf"), Does::toggle) != Item::item(QStringLiteral("Open Shelf"), Does::hide));
        QVERIFY(Item::item(QStringLiteral("Open Shelf"), Does::toggle) != Item::separator());
    }

    // ---- dots, sizes and summaries -----------------------------------------------------------------
    void listsTheDots_data()
    {
        QTest::addColumn<DockCounts>("counts");
        QTest::addColumn<std::vector<ShelfDotRow::Dot>>("dots");
        QTest::addColumn<QString>("summary");

        // An idle dot has no Kind, so it is an empty optional. The short names keep the rows below
        // readable as pictures of the strip.
        const ShelfDotRow::Dot n = Kind::needsYou, f = Kind::finished, w = Kind::working, b = Kind::background, i = std::nullopt;
        // The dots come grouped in a fixed order: needs you, finished, working, background, idle.
        // The summary names those that need you and leaves the one finished session out.
        QTest::newRow("every kind") << counts(2, 1, 3, 1, 0) << std::vector<ShelfDotRow::Dot> {n, n, f, w, w, w, b} << QStringLiteral("2 need you · click to open");
        // With nobody waiting the summary falls to the finished ones; working, background and idle
        // sessions are not put into words.
        QTest::newRow("done and idle") << counts(0, 4, 0, 0, 2) << std::vector<ShelfDotRow::Dot> {f, f, f, f, i, i} << QStringLiteral("4 done · click to open");
        QTest::newRow("nothing") << counts(0, 0, 0, 0, 0) << std::vector<ShelfDotRow::Dot> {} << QStringLiteral("Nothing needs you · click to open");
        QTest::newRow("one needs you") << counts(1, 3, 0, 0, 0) << std::vector<ShelfDotRow::Dot> {n, f, f, f} << QStringLiteral("1 needs you · click to open");
        QTest::newRow("four need you") << counts(4, 0, 0, 0, 0) << std::vector<ShelfDotRow::Dot> {n, n, n, n} << QStringLiteral("4 need you · click to open");
        QTest::newRow("working only") << counts(0, 0, 2, 0, 0) << std::vector<ShelfDotRow::Dot> {w, w} << QStringLiteral("Nothing needs you · click to open");
    }
    void listsTheDots()
    {
        QFETCH(DockCounts, counts);
        QTEST(ShelfDotRow::dots(counts), "dots");
        // The summary takes two numbers, not the whole counts, so nothing else can affect its
        // text. The verb follows the number: 1 needs you, 4 need you.
        QTEST(ShelfStrip::summary(counts.needsYou, counts.finished), "summary");
    }

    void sizesTheStrip_data()
    {
        QTest::addColumn<DockCounts>("counts");
        QTest::addColumn<bool>("isVertical");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<std::vector<ShelfDotRow::Group>>("groups");

        const std::vector<ShelfDotRow::Group> none;
        // The lengths up to ten dots fit 16 + 10n + 7(n − 1): three dots give 16 + 30 + 14 = 60,
        // ten give 16 + 100 + 63 = 179. The thickness is 16 + 10 = 26.
        QTest::newRow("three in a row") << counts(1, 1, 1, 0, 0) << false << QSizeF(60, 26) << none;
        QTest::newRow("three in a column") << counts(1, 1, 1, 0, 0) << true << QSizeF(26, 60) << none;
        // With no dots only the 16 remains, both ways; no gap may be subtracted for n = 0.
        QTest::newRow("empty capsule") << counts(0, 0, 0, 0, 0) << false << QSizeF(16, 16) << none;
        QTest::newRow("one dot") << counts(0, 0, 0, 0, 1) << true << QSizeF(26, 26) << none;
        QTest::newRow("ten one by one") << counts(2, 2, 2, 2, 2) << false << QSizeF(179, 26) << none;
        // The counts' texts measure 7 × 14 here.
        const std::vector<ShelfDotRow::Group> compact {{Kind::needsYou, 5}, {Kind::working, 6}};
        // A compact row adds 21 for each group and 7 between groups: 16 + 42 + 7 = 65, and with
        // three groups 16 + 63 + 14 = 93. Its height is the number's 14 plus 16.
        QTest::newRow("eleven: compact row") << counts(5, 0, 6, 0, 0) << false << QSizeF(65, 30) << compact;
        // In a column each group takes 26 of the length: 16 + 52 + 7 = 75. The width of 26 is that
        // of a column of single dots, because the 7-point number is narrower than a dot.
        QTest::newRow("eleven: compact column") << counts(5, 0, 6, 0, 0) << true << QSizeF(26, 75) << compact;
        // Kinds with a count of 0 get no group, so there is no gap for them either: finished 1,
        // background 3 and idle 8 make three groups.
        QTest::newRow("compact with idle last") << counts(0, 1, 0, 3, 8) << false << QSizeF(93, 30)
                                                << std::vector<ShelfDotRow::Group> {{Kind::finished, 1}, {Kind::background, 3}, {std::nullopt, 8}};
    }
    void sizesTheStrip()
    {
        QFETCH(DockCounts, counts);
        QFETCH(bool, isVertical);
        QFETCH(std::vector<ShelfDotRow::Group>, groups);
        // A fixed text size stands in for font metrics, which would differ from one machine to the
        // next and make the expected sizes wrong.
        const auto number = [](int) { return QSizeF(7, 14); };
        QTEST(ShelfStrip::size(counts, isVertical, number), "size");
        // An empty groups column marks the rows drawn one dot at a time. Ten dots still are;
        // eleven are condensed.
        QCOMPARE(ShelfDotRow::isCompact(counts, ShelfDotRow::kStripMaxDots), !groups.empty());
        if (!groups.empty())
            QCOMPARE(ShelfDotRow::groups(counts), groups);
    }

    void theMenuBarCondensesPastFive()
    {
        QVERIFY(!ShelfDotRow::isCompact(counts(5, 0, 0, 0, 0), ShelfDotRow::kMenuBarMaxDots));
        // The idle session counts toward the limit like the others: five that need you and one
        // idle make six, one more than the menu bar shows as single dots.
        QVERIFY(ShelfDotRow::isCompact(counts(5, 0, 0, 0, 1), ShelfDotRow::kMenuBarMaxDots));
    }

    // ---- press and drag -------------------------------------------------------------------------
    void tellsAClickFromADrag_data()
    {
        QTest::addColumn<std::vector<QPointF>>("pointer");
        QTest::addColumn<std::vector<QSizeF>>("moves");
        QTest::addColumn<bool>("drops");

        const QPointF start(500, 300);
        // A press with no movement leaves no move to report, and its release is a toggle.
        QTest::newRow("still") << std::vector<QPointF> {start} << std::vector<QSizeF> {} << false;
        // The distance has to reach 4 points; at 3.9 no move is reported, so the strip does not
        // twitch under a click.
        QTest::newRow("3.9 points is a click") << std::vector<QPointF> {start, start + QPointF(3.9, 0)} << std::vector<QSizeF> {} << false;
        QTest::newRow("4 points is a drag") << std::vector<QPointF> {start, start + QPointF(4, 0)} << std::vector<QSizeF> {{4, 0}} << true;
        QTest::newRow("4 points down") << std::vector<QPointF> {start, start + QPointF(0, -4)} << std::vector<QSizeF> {{0, -4}} << true;
        // The distance is measured along the straight line: −3 and 4 make 5. The reported move is
        // the whole offset, not what exceeds the threshold.
        QTest::newRow("5 points on a slant") << std::vector<QPointF> {start, start + QPointF(-3, 4)} << std::vector<QSizeF> {{-3, 4}} << true;
        // Once past the threshold the press remains a drag. The offsets are measured from the
        // start, so coming back to (1, 1) reports {1, 1}, which is under 4 points, and the release
        // is still a drop.
        QTest::newRow("back within 4 still moves") << std::vector<QPointF> {start, start + QPointF(0, 10), start + QPointF(1, 1)}
                                                   << std::vector<QSizeF> {{0, 10}, {1, 1}} << true;
    }
    void tellsAClickFromADrag()
    {
        QFETCH(std::vector<QPointF>, pointer);
        QFETCH(std::vector<QSizeF>, moves);
        std::optional<ShelfDrag> drag;
        std::vector<QSizeF> got;
        // The first call finds drag empty and begins it at that point, which is why a single
        // pointer position yields no move.
        for (const QPointF &p : pointer)
            if (const auto d = ShelfDrag::changed(drag, p))
                got.push_back(*d);
        // The lengths are compared first, since the loop below indexes moves by the size of got.
        QCOMPARE(got.size(), moves.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].width(), moves[i].width());
            QCOMPARE(got[i].height(), moves[i].height());
        }
        QFETCH(bool, drops);
        // Ending also empties the optional, which the next line checks. Left filled, it would make
        // the next press measure from the old starting point.
        QCOMPARE(ShelfDrag::ended(drag), drops ? ShelfDrag::Ended::drop : ShelfDrag::Ended::toggle);
        QVERIFY(!drag);
    }

    // ---- status line ----------------------------------------------------------------------------
    void readsTheStatusLine_data()
    {
        using ShelfStatus::Line;
        QTest::addColumn<std::vector<CommandCenterEntry>>("entries");
        QTest::addColumn<std::optional<QString>>("sayId");
        QTest::addColumn<std::optional<Line>>("line");

        // The anchor is the entry with this id, and the line is read from what comes after it in
        // the list.
        const std::optional<QString> id = QStringLiteral("r1");
        const CommandCenterEntry anchor = entry("r1", "you", 0, "fix it");
        const std::vector<CommandCenterChoice> choices {{QStringLiteral("s1"), QStringLiteral("Tests"), std::nullopt}};
        // With no id there is nothing being waited for, so there is no line at all. That differs
        // from the next row, where an id that is not in the list yet reads as thinking.
        QTest::newRow("no id") << std::vector {anchor, entry("x", "it", 1)} << std::optional<QString>() << std::optional<Line>();
        QTest::newRow("id not there") << std::vector {entry("x", "it", 1)} << id << std::optional<Line>(Line::thinking());
        // The it entry stands before the anchor and belongs to something earlier, so it is not
        // taken for an answer.
        QTest::newRow("anchor last") << std::vector {entry("x", "it", 1), anchor} << id << std::optional<Line>(Line::thinking());
        QTest::newRow("two answers: the newer") << std::vector {entry("r1", "it", 0), entry("a", "it", 1)} << id << std::optional<Line>(Line::answered(at(1)));
        QTest::newRow("answers: newest it") << std::vector {anchor, entry("a", "it", 1), entry("b", "it", 2)} << id << std::optional<Line>(Line::answered(at(2)));
        // What was sent outranks a plain answer, even a later one: the line stays at minute 1
        // although the answer came at minute 2.
        QTest::newRow("sent then it") << std::vector {anchor, entry("a", "sent", 1, {}, QStringLiteral("s1"), QStringLiteral("Tests")), entry("b", "it", 2)} << id
                                      << std::optional<Line>(Line::sent(QStringLiteral("Tests"), QStringLiteral("s1"), at(1)));
        QTest::newRow("it then sent") << std::vector {anchor, entry("a", "it", 1), entry("b", "sent", 2, {}, QStringLiteral("s1"), QStringLiteral("Tests"))} << id
                                      << std::optional<Line>(Line::sent(QStringLiteral("Tests"), QStringLiteral("s1"), at(2)));
        // Sent and started rank alike, so between the two the later one is shown.
        QTest::newRow("sent then started") << std::vector {anchor, entry("a", "sent", 1, {}, QStringLiteral("s1"), QStringLiteral("Tests")),
                                                           entry("b", "started", 2, {}, QStringLiteral("s2"), QStringLiteral("New"))} << id
                                           << std::optional<Line>(Line::started(QStringLiteral("New"), QStringLiteral("s2"), at(2)));
        // A missing title is worded as a session, and a missing session id stays missing, so the
        // line has no session to lead to.
        QTest::newRow("sent without title or session") << std::vector {anchor, entry("a", "sent", 1)} << id
                                                       << std::optional<Line>(Line::sent(QStringLiteral("a session"), std::nullopt, at(1)));
        // A question without choices gives the person nothing to pick, so it is passed over
        // although it is the newest entry, and the answer at minute 1 is shown.
        QTest::newRow("which without choices, then it") << std::vector {anchor, entry("a", "it", 1), entry("b", "which", 2, "Which?", {}, {}, std::vector<CommandCenterChoice> {})}
                                                        << id << std::optional<Line>(Line::answered(at(1)));
        QTest::newRow("which with choices") << std::vector {anchor, entry("b", "which", 2, "Which?", {}, {}, choices)} << id
                                            << std::optional<Line>(Line::which(QStringLiteral("Which?"), choices, at(2)));
        // A failure with an empty text gets a fixed sentence, so the line is never blank. Unlike
        // the other outcomes, a failed line is built without a time.
        QTest::newRow("failed, no text") << std::vector {anchor, entry("a", "failed", 1)} << id << std::optional<Line>(Line::failed(QStringLiteral("Could not answer that.")));
        QTest::newRow("failed with text") << std::vector {anchor, entry("a", "failed", 1, "No agent")} << id << std::optional<Line>(Line::failed(QStringLiteral("No agent")));
        // The id occurs twice. Anchored at the later entry, nothing would follow and the line
        // would read thinking; the answer at minute 1 shows that the first one is used.
        QTest::newRow("the earlier id anchors") << std::vector {anchor, entry("a", "it", 1), entry("r1", "you", 2)} << id << std::optional<Line>(Line::answered(at(1)));
        // Kinds are matched with their letter case; Sent is not sent, and an unknown kind is
        // skipped rather than reported as a failure.
        QTest::newRow("other letter case passes") << std::vector {anchor, entry("a", "Sent", 1)} << id << std::optional<Line>(Line::thinking());
        // The reading begins after the anchor, so an anchor that is itself of kind sent does not
        // answer its own request.
        QTest::newRow("the anchor's own kind is not read") << std::vector {entry("r1", "sent", 0, {}, QStringLiteral("s"), QStringLiteral("T"))} << id
                                                           << std::optional<Line>(Line::thinking());
    }
    void readsTheStatusLine()
    {
        QFETCH(std::vector<CommandCenterEntry>, entries);
        QFETCH(std::optional<QString>, sayId);
        QFETCH(std::optional<ShelfStatus::Line>, line);
        const auto got = ShelfStatus::line(entries, sayId);
        QCOMPARE(got.has_value(), line.has_value());
        if (got) {
            // The fields are compared one by one before the whole, so that a failing row names the
            // field that differs. The last check then covers the comparison operator itself.
            QCOMPARE(int(got->kind), int(line->kind));
            QCOMPARE(got->text, line->text);
            QCOMPARE(got->session, line->session);
            QCOMPARE(got->at, line->at);
            QVERIFY(*got == *line);
        }
    }

    void linesDifferingOnlyInTimeDiffer()
    {
        using ShelfStatus::Line;
        // The time is part of a line's identity: the same words sent to the same session a minute
        // later make a new line, not a repeat of the old one.
        QVERIFY(Line::sent(QStringLiteral("T"), QStringLiteral("s"), at(1)) != Line::sent(QStringLiteral("T"), QStringLiteral("s"), at(2)));
        QVERIFY(Line::thinking() == Line::thinking());
    }

    // ---- per-computer wording ---------------------------------------------------------------------
    void wordsAComputer_data()
    {
        QTest::addColumn<DockComputer>("computer");
        QTest::addColumn<ShelfHead::Reach>("reach");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<ComputerTile::Mark>("mark");

        const auto waiting = [](const char *id) { return session(QString::fromLatin1(id), SessionStatus::waiting, WaitingFor::answer); };
        QTest::newRow("relay, two need you") << computer("mini", true, {waiting("a"), waiting("b")}) << ShelfHead::Reach::relay
                                             << QStringLiteral("over the relay · 2 need you") << ComputerTile::Mark::needsYou(2);
        QTest::newRow("this computer, nothing") << computer("here", true, {}) << ShelfHead::Reach::thisMac << QStringLiteral("this computer · nothing needs you")
                                                << ComputerTile::Mark::none();
        // Not being connected outranks the session that waits: the summary leaves out both the way
        // it is reached and the count, and the mark is offline.
        QTest::newRow("not connected") << computer("mini", false, {waiting("a")}) << ShelfHead::Reach::network << QStringLiteral("can’t be reached")
                                       << ComputerTile::Mark::offline();
        // The session is working, but its id is in the computer's asking set, and that alone makes
        // it count as needing you.
        QTest::newRow("asking counts as needing") << computer("mini", true, {session("a", SessionStatus::working)}, {QStringLiteral("a")})
                                                  << ShelfHead::Reach::network << QStringLiteral("on the network · 1 needs you") << ComputerTile::Mark::needsYou(1);
        QTest::newRow("one done") << computer("mini", true, {session("a", SessionStatus::waiting, WaitingFor::done)}) << ShelfHead::Reach::network
                                  << QStringLiteral("on the network · 1 done") << ComputerTile::Mark::finished();
        // A session that waits without saying what for counts as done, so the first one joins the
        // two that say so and makes 3. The mark carries no number here, unlike the one for needing
        // you.
        QTest::newRow("three done") << computer("mini", true, {session("a", SessionStatus::waiting), session("b", SessionStatus::waiting, WaitingFor::done),
                                                               session("c", SessionStatus::waiting, WaitingFor::done)})
                                    << ShelfHead::Reach::network << QStringLiteral("on the network · 3 done") << ComputerTile::Mark::finished();
        QTest::newRow("one working") << computer("mini", true, {session("a", SessionStatus::working), session("b", SessionStatus::idle)}) << ShelfHead::Reach::relay
                                     << QStringLiteral("over the relay · 1 working") << ComputerTile::Mark::working();
        // Sessions are counted, not their tasks: one working and one with two background tasks
        // make 2 working, not 3.
        QTest::newRow("working and background") << computer("mini", true, {session("a", SessionStatus::working), session("b", SessionStatus::working, {}, 2)})
                                                << ShelfHead::Reach::relay << QStringLiteral("over the relay · 2 working") << ComputerTile::Mark::working();
        // Neither a gone nor an idle session gets a word or a mark, so this computer reads the
        // same as one with no sessions.
        QTest::newRow("gone and idle only") << computer("mini", true, {session("a", SessionStatus::gone), session("b", SessionStatus::idle)})
                                            << ShelfHead::Reach::network << QStringLiteral("on the network · nothing needs you") << ComputerTile::Mark::none();
    }
    void wordsAComputer()
    {
        QFETCH(DockComputer, computer);
        QFETCH(ShelfHead::Reach, reach);
        QTEST(ShelfController::summary(computer, reach), "summary");
        QTEST(ShelfController::mark(computer), "mark");
    }

    void saysWhyTheListIsEmpty()
    {
        // The second argument says whether it is the computer the person is sitting at. It decides
        // between the plain sentence and the one that names the computer.
        const auto away = ShelfController::emptyText(computer("mini", false, {}), false);
        QCOMPARE(away.first, QStringLiteral("Studio Mini can’t be reached."));
        QCOMPARE(away.second, QStringLiteral("Its sessions keep running there. Quorvel tries again on its own."));
        // Not connected comes first, even for this computer.
        QCOMPARE(ShelfController::emptyText(computer("mini", false, {}), true).first, QStringLiteral("Studio Mini can’t be reached."));
        const auto here = ShelfController::emptyText(computer("here", true, {}), true);
        QCOMPARE(here.first, QStringLiteral("Nothing needs you."));
        QCOMPARE(here.second, std::nullopt);
        const auto other = ShelfController::emptyText(computer("mini", true, {}), false);
        QCOMPARE(other.first, QStringLiteral("Nothing needs you on Studio Mini."));
        QCOMPARE(other.second, std::nullopt);
    }

    void choosesTheComputer()
    {
        const std::vector<DockComputer> list {computer("here", true, {}), computer("mini", true, {})};
        QCOMPARE(ShelfController::chosenComputer(QStringLiteral("mini"), list)->id, QStringLiteral("mini"));
        // An id that is no longer in the list falls back to the first computer, just as no choice
        // does, so the shelf has one to show as long as the list is not empty.
        QCOMPARE(ShelfController::chosenComputer(QStringLiteral("left"), list)->id, QStringLiteral("here"));
        QCOMPARE(ShelfController::chosenComputer(std::nullopt, list)->id, QStringLiteral("here"));
        // Only an empty list gives none; callers have to check the result before they use it, as
        // this test does not need to above.
        QVERIFY(!ShelfController::chosenComputer(QStringLiteral("mini"), {}));
    }

    void countsWhoNeedsYouElsewhere()
    {
        const auto waiting = session("w", SessionStatus::waiting, WaitingFor::answer);
        const std::vector<DockComputer> list {computer("here", true, {waiting}), computer("mini", true, {waiting, waiting}),
                                              computer("away", false, {waiting})};
        // The named computer's own session is left out, and away is not connected, so its waiting
        // session is not counted either: that leaves the 2 on mini.
        QCOMPARE(ShelfController::needsYouElsewhere(QStringLiteral("here"), list), 2);
        QCOMPARE(ShelfController::needsYouElsewhere(QStringLiteral("mini"), list), 1);
        // An id that matches no computer leaves nothing out: 1 on here and 2 on mini make 3.
        QCOMPARE(ShelfController::needsYouElsewhere(QStringLiteral("none"), list), 3);
    }

    // ---- the controller -------------------------------------------------------------------------
    void aToggleWithinAQuarterSecondIsIgnored()
    {
        ShelfController shelf;
        std::chrono::nanoseconds now = 1h; // the monotonic clock's own zero plays no part
        // The clock reads now by reference, so changing the variable moves the shelf's time
        // without any waiting.
        shelf.setClock([&] { return now; });
        // The shelf needs a strip or a menu bar item before its panel can open; without this step
        // the toggles below would do nothing.
        stripMode(shelf);
        int openings = 0;
        // The first action runs when the panel opens. Counting it shows later that neither an
        // ignored toggle nor a closing one calls it.
        shelf.setActions({[&] { ++openings; }, {}, {}});

        shelf.toggle();
        QVERIFY(shelf.isPanelOpen());
        now += 200ms;
        shelf.toggle();
        QVERIFY(shelf.isPanelOpen());
        // The toggle ignored at 200 ms did not restart the guard. Measured from that one, this
        // toggle would come after 100 ms and be ignored too.
        now += 100ms; // 0.3 s after the accepted one
        shelf.toggle();
        QVERIFY(!shelf.isPanelOpen());
        now += 250ms; // exactly the guard still holds it back
        shelf.toggle();
        QVERIFY(!shelf.isPanelOpen());
        now += 1ns;
        shelf.toggle();
        QVERIFY(shelf.isPanelOpen());
        // Five toggles were made and three accepted: open, close, open.
        QCOMPARE(openings, 2);
    }

    void aClockSetBackNeverBlocksTheShelf()
    {
        ShelfController shelf;
        std::chrono::nanoseconds now = 10h;
        shelf.setClock([&] { return now; });
        stripMode(shelf);
        shelf.setActions({[] {}, {}, {}});
        shelf.toggle();
        QVERIFY(shelf.isPanelOpen());
        // The time since the last toggle is now negative, which is below a quarter second.
        // Compared as it is, it would block the shelf for the whole hour.
        now -= 1h;
        shelf.toggle();
        QVERIFY(!shelf.isPanelOpen());
        now += 100ms; // the guard measures from the set-back time
        shelf.toggle();
        QVERIFY(!shelf.isPanelOpen());
    }

    void followsItsModes()
    {
        ShelfController shelf;
        fixedGeometry(shelf);
        QSignalSpy updated(&shelf, &ShelfController::updated);
        QSignalSpy changed(&shelf, &ShelfController::changed);
        const ShelfPlacement::Settings right {P::edge, S::right, 0.5};

        // The last two arguments are whether the shelf sits in the menu bar and whether it shows
        // at all. The second outranks the first: with it false, the mode is hidden even for the
        // menu bar.
        shelf.update(counts(1, 0, 0, 0, 0), right, false, true);
        QCOMPARE(shelf.mode(), ShelfController::Mode::strip);
        QCOMPARE(shelf.placement(), (ShelfPlacement::Strip {{1476, 447, 30, 120}, true, O::left}));
        QCOMPARE(shelf.stripFrame(), QRectF(1476, 447, 30, 120));
        shelf.update(counts(1, 0, 0, 0, 0), right, false, true);
        // Each update is reported by updated, but changed is kept for a state that differs from
        // the one before.
        QCOMPARE(updated.size(), 2);
        QCOMPARE(changed.size(), 1); // the same state twice is one change

        shelf.update(counts(1, 0, 0, 0, 0), right, true, true);
        QCOMPARE(shelf.mode(), ShelfController::Mode::menuBar);
        // Without the tray icon's geometry the panel has no place yet.
        QVERIFY(!shelf.panelFrame({300, 400}));
        // The icon's place arrives on its own, apart from update(), and the panel then hangs under
        // it: x = 1012 − 150 = 862 and y = 950 − 8 − 400 = 542.
        shelf.setMenuBarAnchor(QRectF(1000, 950, 24, 24));
        QCOMPARE(*shelf.panelFrame({300, 400}), QRectF(862, 542, 300, 400));

        shelf.setActions({[] {}, {}, {}});
        shelf.openPanel();
        QVERIFY(shelf.isPanelOpen());
        // Hiding the shelf closes an open panel with it, since the panel would lose the thing it
        // hangs from.
        shelf.update(counts(1, 0, 0, 0, 0), right, true, false);
        QCOMPARE(shelf.mode(), ShelfController::Mode::hidden);
        QVERIFY(!shelf.isPanelOpen());
        // Nothing to open from: no strip and no item.
        shelf.openPanel();
        QVERIFY(!shelf.isPanelOpen());
    }

    void noScreenLeavesTheStripAlone()
    {
        ShelfController shelf;
        fixedGeometry(shelf);
        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::right, 0.5}, false, true);
        // With no screen there is nothing to place the strip against. The side changes to left in
        // the next update, yet the frame stays at the right edge where it was.
        shelf.setScreen([] { return std::nullopt; });
        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::left, 0.5}, false, true);
        QCOMPARE(shelf.mode(), ShelfController::Mode::strip);
        QCOMPARE(shelf.stripFrame(), QRectF(1476, 447, 30, 120));
    }

    void aDragHoldsTheStripAndTheDropSnapsIt()
    {
        ShelfController shelf;
        fixedGeometry(shelf);
        ShelfPlacement::Settings stored {P::edge, S::right, 0.5};
        int applied = 0;
        // The second action takes the snapped settings from a drop, and the third hands the stored
        // ones back to the shelf. Calling update() inside the second means the shelf is updated
        // again while dropStrip() is still running, and it has to cope with that.
        shelf.setActions({[] {}, [&](const ShelfPlacement::Settings &s) {
                              stored = s;
                              ++applied;
                              shelf.update(counts(1, 0, 0, 0, 0), stored, false, true);
                          },
                          [&] { return stored; }});
        shelf.update(counts(1, 0, 0, 0, 0), stored, false, true);
        shelf.openPanel();
        QVERIFY(shelf.isPanelOpen());

        shelf.moveStrip({-1000, 0});
        QVERIFY(!shelf.isPanelOpen()); // the first move closes the panel
        // The offset counts from where the drag began, not from the last move: 1476 − 1451 = 25
        // and 447 + 63 = 510. Added to the first move, it would end far off the screen.
        shelf.moveStrip({-1451, 63});
        QCOMPARE(shelf.stripFrame(), QRectF(25, 510, 30, 120));
        shelf.update(counts(2, 0, 0, 0, 0), stored, false, true);
        QCOMPARE(shelf.stripFrame(), QRectF(25, 510, 30, 120)); // a refresh does not pull it back

        // The frame's centre is (25 + 15, 510 + 60) = (40, 570), the same drop as the first row of
        // the snapping table, so the same 500 / 874 is expected below.
        shelf.dropStrip();
        QCOMPARE(applied, 1);
        QCOMPARE(stored.position, P::edge);
        QCOMPARE(stored.side, S::left);
        QCOMPARE(stored.along, 500.0 / 874);
        // The drag has to be over for the update made by the drop to place the strip; as seen
        // above, an update during a drag leaves the frame alone. At 6 the strip is back at its
        // margin.
        QVERIFY(!shelf.isDragging());
        QCOMPARE(shelf.stripFrame().x(), 6.0);
        QVERIFY(!shelf.animatesNextMove()); // consumed by the placing update
        QVERIFY(shelf.glidesToFrame()); // the window glides to the snapped place
        shelf.update(counts(3, 0, 0, 0, 0), stored, false, true);
        QVERIFY(!shelf.glidesToFrame()); // later refreshes place it at once
    }

    void aNoticeTakesTheStripsPlace()
    {
        ShelfController shelf;
        fixedGeometry(shelf);
        const ShelfNoticeWords words {QStringLiteral("Shelf off"), QStringLiteral("Ctrl+Alt+S"), QStringLiteral("turns it on again")};
        // A new shelf is in hidden mode until its first update, so the notice has no place to
        // appear and is dropped, not kept for later.
        shelf.showNotice(words);
        QVERIFY(!shelf.notice()); // neither a strip nor an item: no notice

        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::right, 0.5}, false, true);
        shelf.showNotice(words);
        QVERIFY(shelf.notice());
        QCOMPARE(shelf.notice()->words, words);
        // The notice takes the frame the strip has at that moment and carries it along, so it can
        // stay in place after the strip itself is hidden.
        QCOMPARE(shelf.notice()->at.frame, QRectF(1476, 447, 30, 120));
        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::right, 0.5}, false, false);
        QVERIFY(shelf.notice()); // hiding keeps it
        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::right, 0.5}, false, true);
        QVERIFY(!shelf.notice()); // showing again dismisses it
    }

private:
    // Replaces the real screen and the text measuring, so frames can be written down as plain
    // numbers. The size depends on the direction alone, so changing the counts in a test does not
    // move the strip.
    static void fixedGeometry(ShelfController &shelf)
    {
        shelf.setScreen([] { return std::optional<ShelfScreen>(ShelfScreen {kScreen, kVisible}); });
        shelf.setMeasure([](const DockCounts &, bool vertical) { return vertical ? QSizeF(30, 120) : QSizeF(120, 30); });
    }
    // Brings a new shelf to the point where its panel can open: one session needs you, the strip
    // is at the right edge, and it shows. The geometry must be set before the update that uses it.
    static void stripMode(ShelfController &shelf)
    {
        fixedGeometry(shelf);
        shelf.update(counts(1, 0, 0, 0, 0), {P::edge, S::right, 0.5}, false, true);
    }
};

QTEST_MAIN(TestShelfModel)
#include "test_shelf_model.moc"
