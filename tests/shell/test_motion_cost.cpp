// What moves on screen costs only its own pixels, in the assembled window against the
// stand-in: a working session's spinners and a finished turn's pulse repaint themselves and
// nothing else (not the cards, rows, panes, veils or layers around and over them), the pulse
// takes far fewer frames than the spinners, and each mark, painting its own backdrop and the
// veil of an unselected pane, looks exactly as the pixels around it.

#include "RunningApp.h"
#include "App/Selection.h"
#include "TestArtifacts.h"

#include "Features/Feed/Views/FeedCards.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "tests/live_terminal/TerminalPicture.h"
#include "UI/Palette.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <map>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A session with a finished turn in its activity, working (with a step) or idle after it.
QJsonObject listedSession(const QString &id, bool working)
{
    QJsonObject s = standinSession(id, working ? QStringLiteral("working") : QStringLiteral("idle"), QStringLiteral("g"));
    s.insert(QStringLiteral("statusSince"), QStringLiteral("now-3m"));
    if (working)
        s.insert(QStringLiteral("step"), QJsonObject {{QStringLiteral("text"), QStringLiteral("Running the tests")},
                                                      {QStringLiteral("at"), QStringLiteral("now-1m")}});
    const QJsonArray activity {
        QJsonObject {{QStringLiteral("kind"), QStringLiteral("asked")}, {QStringLiteral("text"), QStringLiteral("Fix the build.")},
                     {QStringLiteral("at"), QStringLiteral("now-5m")}},
        QJsonObject {{QStringLiteral("kind"), QStringLiteral("said")}, {QStringLiteral("text"), QStringLiteral("Fixed it.")},
                     {QStringLiteral("at"), QStringLiteral("now-4m")}}};
    return {{QStringLiteral("session"), s}, {QStringLiteral("activity"), activity}};
}

class PaintCounter : public QObject {
public:
    std::map<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

bool isMark(QObject *o)
{
    return qobject_cast<pane::StatusGlyph *>(o) || dynamic_cast<ui::MiniSpinner *>(o);
}

PaneView *paneOf(MainWindow *window, const QString &id)
{
    for (PaneView *pane : window->findChildren<PaneView *>())
        if (pane->session().id == id)
            return pane;
    return nullptr;
}

NowCard *nowCardOf(MainWindow *window, const QString &id)
{
    PaneView *pane = paneOf(window, id);
    return pane ? pane->findChild<NowCard *>() : nullptr;
}

pane::StatusGlyph *glyphOf(NowCard *card)
{
    return card ? card->findChild<pane::StatusGlyph *>() : nullptr;
}

pane::StatusGlyph *sidebarGlyphOf(MainWindow *window, const QString &id)
{
    for (SidebarRowButton *row : window->findChildren<SidebarRowButton *>())
        if (row->session().id == id && row->isVisible())
            return row->row()->statusGlyph();
    return nullptr;
}

// What the window shows, as the platform has it.
QImage shown(MainWindow *window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
}

// The glyph's corner, where it draws nothing but its backdrop, matches what lies just beside it.
bool blendsIn(MainWindow *window, QWidget *glyph, QString *why)
{
    const QImage image = shown(window);
    const QPoint corner = glyph->mapTo(window, QPoint(0, 0));
    const QColor in = image.pixelColor(corner);
    const QColor beside = image.pixelColor(corner - QPoint(3, 0));
    *why = QStringLiteral("%1 at %2,%3 against %4").arg(in.name(), QString::number(corner.x()), QString::number(corner.y()), beside.name());
    return in == beside;
}

TerminalView *terminalOf(MainWindow *window, const QString &id)
{
    for (auto *live : window->findChildren<PaneLiveTerminal *>())
        if (live->session().id == id && live->isVisible() && live->terminalView())
            return live->terminalView();
    return nullptr;
}

bool prompted(TerminalView *view)
{
    for (int y = 0; view && y < view->rowCount(); ++y)
        if (view->rowText(y, true).contains(QLatin1Char('$')))
            return true;
    return false;
}

} // namespace

class TestMotionCost : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The view mode is kept between runs; each case but one wants the activity.
        sessionViewMode::write(SessionViewMode::activity);
        // No shelf strip: the offscreen platform gives every window it shows the keyboard, and the
        // strip, showing late under load, would take the window's keys (the sidebar's key) away.
        SettingsStore::standard()->setBool(settings::shelfOn.key(), false);
    }
    void cleanup()
    {
        m_dir.reset();
        SettingsStore::standard()->remove(settings::shelfOn.key());
    }

    void movingMarksRepaintOnlyThemselves()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({listedSession(QStringLiteral("w"), true), listedSession(QStringLiteral("d"), false)}));
        MainWindow *window = running.window();
        window->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        running.state()->selection().setSelection(QStringLiteral("w"));
        // The working pane's now card turns; the other pane, veiled, shows its finished turn's pulse.
        QTRY_VERIFY(glyphOf(nowCardOf(window, QStringLiteral("w"))) && glyphOf(nowCardOf(window, QStringLiteral("d"))));
        pane::StatusGlyph *turning = glyphOf(nowCardOf(window, QStringLiteral("w")));
        pane::StatusGlyph *pulsing = glyphOf(nowCardOf(window, QStringLiteral("d")));
        QCOMPARE(turning->look().drawing, pane::StatusGlyph::Drawing::spinner);
        QCOMPARE(pulsing->look().drawing, pane::StatusGlyph::Drawing::pulse);
        QTRY_VERIFY(turning->isAnimating() && pulsing->isAnimating());
        QTRY_VERIFY(nowCardOf(window, QStringLiteral("w"))->stepLine());
        QVERIFY(paneOf(window, QStringLiteral("d"))->findChild<QWidget *>(QStringLiteral("PaneVeil"))->isVisible());
        // Settled: the cuts out of the veil and the layers are in place.
        QTest::qWait(500);

        PaintCounter counter;
        qApp->installEventFilter(&counter);
        QTest::qWait(2000);
        qApp->removeEventFilter(&counter);

        // Nothing but the marks repaints over and over. A minute's turn in these two seconds may
        // change the three clock labels (two cards and the step line), each repainting what lies
        // under it once.
        for (const auto &[widget, n] : counter.paints)
            if (!isMark(widget))
                QVERIFY2(n <= 4, qPrintable(QStringLiteral("%1 %2 painted %3 times")
                                                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                                .arg(n)));
        // The spinners keep turning at the clock's rate, the pulse needs a fraction of that.
        const int spins = counter.paints[turning];
        const int pulses = counter.paints[pulsing];
        QVERIFY2(spins >= 15, qPrintable(QString::number(spins)));
        QVERIFY2(pulses >= 4 && pulses <= 20, qPrintable(QString::number(pulses)));
        QVERIFY(counter.paints[sidebarGlyphOf(window, QStringLiteral("w"))] >= 15);
        QVERIFY(counter.paints[paneOf(window, QStringLiteral("w"))->header()->glyph()] >= 15);
    }

    // On screen every working mark turns: two pictures of its square, as the platform shows
    // the window, differ a moment apart. A mark the person hides (the sidebar's, with the
    // sidebar hidden by its key) is not painted and asks the clock for nothing, while the marks
    // still shown go on turning; shown again, it turns again.
    void marksTurnOnScreenAndHiddenOnesRest()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({listedSession(QStringLiteral("w"), true), listedSession(QStringLiteral("d"), false)}));
        MainWindow *window = running.window();
        window->resize(1400, 900);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        running.state()->selection().setSelection(QStringLiteral("w"));
        QTRY_VERIFY(nowCardOf(window, QStringLiteral("w")) && nowCardOf(window, QStringLiteral("w"))->stepLine());
        QTRY_VERIFY(sidebarGlyphOf(window, QStringLiteral("w")));
        pane::StatusGlyph *row = sidebarGlyphOf(window, QStringLiteral("w"));
        pane::StatusGlyph *header = paneOf(window, QStringLiteral("w"))->header()->glyph();
        NowCard *card = nowCardOf(window, QStringLiteral("w"));
        // A card's new rows show with the layout's next pass.
        QWidget *step = nullptr;
        QTRY_VERIFY((step = card->stepLine()->findChild<ui::MiniSpinner *>()) && step->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(window));
        const std::vector<std::pair<const char *, QWidget *>> marks {
            {"sidebar row", row}, {"pane header", header}, {"now card", glyphOf(card)}, {"step line", step}};
        QTest::qWait(300);

        const auto square = [window](QWidget *mark) {
            return shown(window).copy(QRect(mark->mapTo(window, QPoint(0, 0)), mark->size()));
        };
        for (const auto &[name, mark] : marks) {
            QVERIFY2(mark->isVisible() && mark->width() > 0, name);
            const QImage first = square(mark);
            QVERIFY2(QTest::qWaitFor([&] { return square(mark) != first; }, 1000),
                     qPrintable(QStringLiteral("the %1's spinner did not move on screen").arg(QLatin1String(name))));
        }

        // Hidden by the person: the row's glyph rests, the others keep their pace.
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!row->isVisible() || !ui::AnimationTick::isOnScreen(row));
        QTest::qWait(200);
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        QTest::qWait(1000);
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.paints[row], 0);
        QVERIFY(!ui::AnimationTick::instance()->isWaiting(row));
        QVERIFY2(counter.paints[header] >= 10, qPrintable(QString::number(counter.paints[header])));
        QVERIFY2(counter.paints[step] >= 10, qPrintable(QString::number(counter.paints[step])));

        // Shown again, it turns again.
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(sidebarGlyphOf(window, QStringLiteral("w")));
        pane::StatusGlyph *again = sidebarGlyphOf(window, QStringLiteral("w"));
        const QImage before = square(again);
        QVERIFY(QTest::qWaitFor([&] { return square(again) != before; }, 1000));
    }

    void marksLookAsWhatIsAroundThem()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({listedSession(QStringLiteral("w"), true), listedSession(QStringLiteral("d"), false)}));
        MainWindow *window = running.window();
        window->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (const QString &selected : {QStringLiteral("w"), QStringLiteral("d")}) {
            running.state()->selection().setSelection(selected);
            QTRY_VERIFY(glyphOf(nowCardOf(window, QStringLiteral("w"))) && glyphOf(nowCardOf(window, QStringLiteral("d"))));
            QTest::qWait(500);
            // On a card, selected or under the veil; in the header; in the sidebar, the selected row and another.
            const std::vector<QWidget *> marks {glyphOf(nowCardOf(window, QStringLiteral("w"))),
                                                glyphOf(nowCardOf(window, QStringLiteral("d"))),
                                                paneOf(window, QStringLiteral("w"))->header()->glyph(),
                                                sidebarGlyphOf(window, QStringLiteral("w")),
                                                sidebarGlyphOf(window, QStringLiteral("d"))};
            for (QWidget *mark : marks) {
                QVERIFY(mark);
                QString why;
                QVERIFY2(QTest::qWaitFor([&] { return blendsIn(window, mark, &why); }, 2000),
                         qPrintable(selected + QStringLiteral(" selected: ") + why));
            }
            shown(window).save(artifactsDir() + QStringLiteral("/motion-marks-") + selected + QStringLiteral("-selected.png"));
        }
    }

    // Output into an unselected pane's terminal repaints the terminal alone, not the veil over
    // the pane; on screen the pane still shows its veil over the terminal, with the latest text.
    void aVeiledTerminalRepaintsUnderItsVeilAlone()
    {
        sessionViewMode::write(SessionViewMode::terminal);
        auto shell = [&](const QString &id) {
            QJsonObject s = standinSession(id, QStringLiteral("idle"), QStringLiteral("g"));
            s.insert(QStringLiteral("agent"), QStringLiteral("shell"));
            s.insert(QStringLiteral("cwd"), m_dir->path());
            return QJsonObject {{QStringLiteral("session"), s}};
        };
        RunningApp running(m_dir->path());
        QVERIFY(running.start({shell(QStringLiteral("a")), shell(QStringLiteral("b"))}));
        MainWindow *window = running.window();
        window->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        running.state()->selection().setSelection(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(prompted(terminalOf(window, QStringLiteral("a"))) && prompted(terminalOf(window, QStringLiteral("b"))), 20000);
        TerminalView *veiled = terminalOf(window, QStringLiteral("b"));
        QWidget *veil = paneOf(window, QStringLiteral("b"))->findChild<QWidget *>(QStringLiteral("PaneVeil"));
        QVERIFY(veil && veil->isVisible());
        QVERIFY(!paneOf(window, QStringLiteral("a"))->findChild<QWidget *>(QStringLiteral("PaneVeil"))->isVisible());
        QTest::qWait(500);

        PaintCounter counter;
        qApp->installEventFilter(&counter);
        // The shell prints what the line does not hold as typed.
        veiled->sendText(QStringLiteral("echo veiled-$((6*7))\r"));
        QTRY_VERIFY(terminalFind(veiled, QStringLiteral("veiled-42")).y() >= 0);
        QTest::qWait(300);
        qApp->removeEventFilter(&counter);
        QVERIFY(counter.paints[veiled] >= 1);
        QCOMPARE(counter.paints[veil], 0);
        QVERIFY(veil->isVisible());

        // The terminal's ground on screen is its own under the veil's tint; the printed line's
        // glyphs stand out from it.
        QImage ground(1, 1, QImage::Format_RGB32);
        {
            QPainter p(&ground);
            p.fillRect(ground.rect(), veiled->colors().background);
            p.fillRect(ground.rect(), ui::Palette::background.opacity(0.1));
        }
        const QColor tinted = ground.pixelColor(0, 0);
        QVERIFY(colourDistance(tinted, veiled->colors().background) > 0);
        const QImage screen = shown(window);
        const QPoint at = terminalFind(veiled, QStringLiteral("veiled-42"));
        QVERIFY(at.y() >= 0);
        const QColor onScreen = cellGround(screen, window, veiled, terminalCells(veiled, at.y(), at.x(), 9));
        QVERIFY2(colourDistance(onScreen, tinted) <= 3, qPrintable(onScreen.name() + QStringLiteral(" not ") + tinted.name()));
        const int ink = glyphPixels(screen, window, veiled, terminalCells(veiled, at.y(), at.x(), 9), onScreen);
        QVERIFY2(ink >= 20, qPrintable(QString::number(ink)));
        // Below the last line, a blank row shows the same tinted ground.
        const QColor blank = cellGround(screen, window, veiled, terminalCells(veiled, veiled->rowCount() - 1, 0, 10));
        QVERIFY2(colourDistance(blank, tinted) <= 3, qPrintable(blank.name() + QStringLiteral(" not ") + tinted.name()));
    }
};

QTEST_MAIN(TestMotionCost)
#include "test_motion_cost.moc"
