// A canvas tab in the assembled application against the stand-in service, driven with real
// mouse and key events on the real window:
// - its header: the grid mark, the canvas's name over its folder ("~" for the home folder, the
//   whole path as its tip), 44 points high over a hairline, in both appearances;
// - a press anywhere on the pane, the page included, puts the keyboard focus in the toolbox;
// - a note: Note, then a click on a board, places it there, on that board, in the chosen ink;
//   typing writes it, its grip moves it, it takes clicks with the hand tool; the next prompt of
//   the group's design session carries its text and place to the service.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "tests/canvas/CanvasPanes.h"

#include "App/CanvasOverlays.h"
#include "App/CanvasPane.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDir>
#include <QToolButton>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds a whole board page. The title goes into both the title element and the heading, and the
// board meta declares 400 by 300, the measure behind the note coordinates expected further down.
QByteArray board(const char *title, const char *colour)
{
    // The chain has to start from a QByteArray, since a literal plus a char pointer would not
    // compile.
    return QByteArray("<!doctype html><html><head><title>") + title + "</title><meta name=\"board\" content=\"400x300\">"
        "<style>html,body{margin:0;background:" + colour + ";font:16px sans-serif}</style></head><body>"
        "<h1 style=\"margin:0;padding:12px\">" + title + "</h1></body></html>";
}

// The middle dot is spelled as an escape and read as UTF-8. The same string names the file on
// disk, selects the board in the page and is compared with the mark's file, so all three must
// agree.
const QString home = QString::fromUtf8("R2 \u00B7 Home.html");

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one running application.
// aNoteLandsWhereTheClickIs leaves the note that theNoteReachesTheAgent sends, and sending it
// empties the list that escapeDropsANoteThatWaits expects to find empty. Reordering the slots
// breaks that chain.
class TestCanvasNotesApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed before it: the application goes while its folder
    // still exists. cleanupTestCase keeps the same order.
    std::unique_ptr<RunningApp> m_running;
    QString m_group;
    // The tab carries no canvas id, and its boards lie directly in folder().
    const ToolTab m_tab {Tool::canvas, std::nullopt};

    // This must stay under the "shop" folder that initTestCase gives the session as its cwd.
    QString folder() const { return m_dir->path() + QStringLiteral("/shop/.quorvel/canvas"); }
    Application *state() const { return m_running->state(); }
    // Looked up afresh on each call, so a wait can poll it until the pane is shown.
    CanvasPane *pane() const { return shownCanvasPane(m_running->window()); }
    QWidget *pageWidget() const { return canvasPageWidget(pane()); }
    // A point of an element of the canvas page, in the page view's coordinates.
    QPoint at(const QString &selector, double fx = 0.5, double fy = 0.5) const { return pagePoint(pane()->page(), selector, fx, fy); }
    // The file name is quoted inside the attribute selector because it holds spaces, a dot and a
    // middle dot, which a bare value could not.
    QString overlayOf(const QString &file) const { return QStringLiteral(".board[data-file=\"") + file + QStringLiteral("\"] .overlay"); }
    // Returned by value: a Mark must be copied out of the result, as a reference into it would
    // dangle. Such a copy also keeps the old place for comparison after a drag.
    std::vector<CanvasAnnotate::Mark> marks() const { return state()->canvases()->canvasMarks(m_group); }
    // Null while no visible composer belongs to session "a", so callers wait for it before using
    // it.
    views::PaneComposer *composer() const
    {
        for (views::PaneComposer *c : m_running->window()->findChildren<views::PaneComposer *>())
            if (c->isVisible() && c->sessionId() == QLatin1String("a"))
                return c;
        return nullptr;
    }
    void drag(QWidget *w, QPoint from, QPoint to)
    {
        // Moves in eight steps between press and release. Multiplying before dividing keeps
        // rounding from adding up: for an offset of (60, 30) the first step is (8, 4) and the
        // eighth is exactly (60, 30).
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(w, from + (to - from) * i / 8);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // In the test's home, so that the folder line writes it "~".
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/notes-XXXXXX"));
        QVERIFY(m_dir->isValid());
        writeFile(folder() + QString::fromUtf8("/R1 \u00B7 Home.html"), board("R1 Home", "#fde"));
        writeFile(folder() + QLatin1Char('/') + home, board("R2 Home", "#def"));
        writeFile(folder() + QString::fromUtf8("/R2 \u00B7 Login.html"), board("R2 Login", "#efd"));
        // The first eight hex digits of a new UUID give each run its own group, so nothing kept
        // under an earlier run's group is taken for this one's.
        m_group = QStringLiteral("shop-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QJsonObject a = standinSession(QStringLiteral("a"), QStringLiteral("idle"), m_group);
        // Set before start(), which is handed this session. The canvas folder lies under this
        // path.
        a.insert(QStringLiteral("cwd"), m_dir->path() + QStringLiteral("/shop"));
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({a}));
        m_running->window()->resize(1500, 1000);
        state()->selection().setSelection(QStringLiteral("a"));
        state()->browsers()->show(m_tab, m_group);
        // The call is a toggle, so it is made only when the toolbox is closed; otherwise it would
        // close it.
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 20000);
        // The drag test reads this map with at(), which throws for a group that has no entry.
        QTRY_VERIFY_WITH_TIMEOUT(state()->canvases()->canvasZoomShown().count(m_group), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(pageWidget(), 10000);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.querySelectorAll('.board').length)"), QStringLiteral("3")), QStringLiteral("3"));
    }

    void cleanupTestCase()
    {
        m_running.reset();
        m_dir.reset();
    }

    void theHeaderNamesTheCanvasAndItsFolder()
    {
        CanvasPane *p = pane();
        auto *header = p->findChild<QWidget *>(QStringLiteral("CanvasHeader"));
        QVERIFY(header);
        QCOMPARE(header->height(), 44);
        // Cuts the home path off the front: with a home of /home/t,
        // /home/t/notes-x/shop/.quorvel/canvas becomes ~/notes-x/shop/.quorvel/canvas.
        QCOMPARE(p->folderLabel()->text(), QStringLiteral("~") + folder().mid(QDir::homePath().size()));
        QCOMPARE(p->folderLabel()->toolTip(), folder());
        QCOMPARE(p->folderLabel()->elideMode(), Qt::ElideLeft);
        QTRY_COMPARE(p->nameLabel()->text(), state()->canvases()->canvasName(m_group, m_tab));
        // Two empty strings would pass the comparison above, so the name must also hold something.
        QVERIFY(!p->nameLabel()->text().isEmpty());
        auto *grid = p->findChild<ui::IconImage *>(QStringLiteral("CanvasGrid"));
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(grid->icon(), ui::Iconoir::viewGrid);
        // The name and the folder stand one over the other, right of the mark.
        const QRect name = p->nameLabel()->geometry();
        const QRect line = p->folderLabel()->geometry();
        // Both rectangles are relative to the labels' parent, so comparing them means something
        // only while the two labels share one.
        QVERIFY(line.top() >= name.bottom());
        QVERIFY(grid->mapTo(header, QPoint(0, 0)).x() == 12 || std::abs(grid->mapTo(header, QPoint(0, 0)).x() - 12) <= 1);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // Turns the event loop so that the new colours can be painted before the picture is
            // taken.
            QTest::qWait(100);
            const QImage picture = test::picture(p);
            QVERIFY(inkedPixels(picture, p, grid, ui::Palette::gold.color()) > 10);
            QVERIFY(inkedPixels(picture, p, p->nameLabel(), ui::Palette::ink.current()) > 20);
            QVERIFY(inkedPixels(picture, p, p->folderLabel(), ui::Palette::inkMuted.current()) > 20);
            // The folder is muted, never in the name's ink.
            QVERIFY(pixelsBeyond(picture, p, p->folderLabel(), ui::Palette::inkMuted.current()) < 5);
            // The hairline under the header.
            const QColor rule = colourAt(picture, p, header, QPointF(header->width() / 2.0, header->height() + 0.2));
            // The sample lies 0.2 below the header, at y 44.2 for a height of 44, so it falls in
            // the first row under it. The distance allows a slight blend.
            QVERIFY2(colourDistance(rule, ui::Palette::well.current()) < 12, qPrintable(rule.name()));
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            saveArtifact(header, QStringLiteral("canvas-header-") + suffix);
            saveArtifact(m_running->window(), QStringLiteral("canvas-pane-app-") + suffix);
        }
        // The appearance is one shared instance, so the slots that follow would otherwise run in
        // dark.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void aPressOnThePaneFocusesTheToolbox()
    {
        // Cleared first, so that only the press can account for the focus found afterwards.
        state()->presentation().setBrowserFocused(false);
        QTest::mouseClick(pane()->folderLabel(), Qt::LeftButton);
        QVERIFY(state()->presentation().isBrowserFocused());
        // On the page too, where nothing else answers the press.
        state()->presentation().setBrowserFocused(false);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(8, pageWidget()->height() / 2));
        // Polled, unlike the label's check above, since the page may answer the press only after
        // mouseClick has returned.
        QTRY_VERIFY(state()->presentation().isBrowserFocused());
    }

    void aNoteLandsWhereTheClickIs()
    {
        AnnotateToolbar *toolbar = pane()->annotateToolbar();
        QTest::mouseClick(toolbar->inkButton(CanvasAnnotate::Ink::yellow), Qt::LeftButton);
        QCOMPARE(state()->canvases()->annotateInk(), CanvasAnnotate::Ink::yellow);
        QTest::mouseClick(toolbar->toolButton(CanvasAnnotate::Tool::note), Qt::LeftButton);
        // The page has the request once it waits for the place, or once a note landed anyway.
        QTRY_VERIFY_WITH_TIMEOUT(!marks().empty()
                                     || js(pane()->page(), QStringLiteral("String(document.body.classList.contains('placing-note'))")).toString()
                                         == QLatin1String("true"),
                                 10000);
        // Nothing lands before the person says where.
        QVERIFY(marks().empty());
        // On the newest revision's board, not the first board by name.
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, at(overlayOf(home), 0.25, 0.5));
        // The comparison macro wants one type on both sides, hence size_t.
        QTRY_COMPARE_WITH_TIMEOUT(marks().size(), size_t(1), 10000);
        CanvasAnnotate::Mark note = marks().front();
        QCOMPARE(note.kind, CanvasAnnotate::Mark::Kind::note);
        QCOMPARE(note.file, home);
        QCOMPARE(note.board, QString::fromUtf8("R2 \u00B7 Home"));
        QCOMPARE(note.color, CanvasAnnotate::Ink::yellow);
        // A quarter of 400 is 100 and half of 300 is 150. The margin covers whole-pixel clicks: at
        // zoom 0.5 one screen pixel is two board units.
        QVERIFY2(std::abs(note.x - 100) <= 4 && std::abs(note.y - 150) <= 4, qPrintable(QStringLiteral("%1,%2").arg(note.x).arg(note.y)));
        QCOMPARE(note.text, QString());
        QCOMPARE(js(pane()->page(), QStringLiteral("String(document.body.classList.contains('placing-note'))")).toString(), QStringLiteral("false"));

        // Typing writes it.
        QTest::keyClicks(pageWidget(), QStringLiteral("Bigger button"));
        QTRY_COMPARE_WITH_TIMEOUT(marks().front().text, QStringLiteral("Bigger button"), 10000);

        // Its grip moves it over the board, by the board's own measure.
        const double zoom = state()->canvases()->canvasZoomShown().at(m_group);
        const QPoint grip = at(QStringLiteral(".note .note-grip"));
        // A null point is (0, 0), and a drag from there would miss the grip.
        QVERIFY(!grip.isNull());
        drag(pageWidget(), grip, grip + QPoint(60, 30));
        QTRY_VERIFY_WITH_TIMEOUT(marks().front().x != note.x, 10000);
        const CanvasAnnotate::Mark moved = marks().front();
        // Screen pixels are divided by the zoom to give board units: at zoom 0.5 the drag of (60,
        // 30) moves the note by (120, 60), from (100, 150) to (220, 210).
        QVERIFY2(std::abs(moved.x - (note.x + 60 / zoom)) <= 3 && std::abs(moved.y - (note.y + 30 / zoom)) <= 3,
                 qPrintable(QStringLiteral("%1,%2 at zoom %3").arg(moved.x).arg(moved.y).arg(zoom)));
        QCOMPARE(moved.text, QStringLiteral("Bigger button"));
        QCOMPARE(moved.file, home);

        // With the hand tool the note still takes the click, and the text goes on.
        QVERIFY(!state()->canvases()->isCanvasFront(m_group));
        QCOMPARE(js(pane()->page(), QStringLiteral("String(document.body.classList.contains('tool-hand'))")).toString(), QStringLiteral("true"));
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, at(QStringLiteral(".note .note-text"), 0.9, 0.5));
        // The click may put the caret anywhere in the text; End makes the typed words an addition
        // at its end.
        QTest::keyClick(pageWidget(), Qt::Key_End);
        QTest::keyClicks(pageWidget(), QStringLiteral(" now"));
        QTRY_COMPARE_WITH_TIMEOUT(marks().front().text, QStringLiteral("Bigger button now"), 10000);
        // The click on the text edited the note and did not place a second one.
        QCOMPARE(marks().size(), size_t(1));
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(300);
            saveArtifact(m_running->window(), QStringLiteral("canvas-note-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void theNoteReachesTheAgent()
    {
        // Copied before sending, because the mark leaves the list once sent and its place is still
        // needed for the expected line.
        const CanvasAnnotate::Mark note = marks().front();
        QTRY_VERIFY_WITH_TIMEOUT(composer() && composer()->annotationsChip(), 10000);
        // Drops the frames received so far, so an earlier input cannot be mistaken for this
        // prompt. It must come before Return is pressed.
        m_running->forgetFrames();
        views::ComposerTextEdit *field = composer()->textField();
        // In a scrolling text widget the mouse events belong to the viewport, while the keys go to
        // the field itself.
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("Please look at the note"));
        QTest::keyClick(field, Qt::Key_Return);
        // The place is the one after the drag. A note at (220, 210) gives: note on R2 · Home at
        // (220, 210): "Bigger button now".
        const QString line = QStringLiteral("note on R2 \u00B7 Home at (%1, %2): \"Bigger button now\"").arg(note.x).arg(note.y);
        QString sent;
        // The lambda runs again at each poll. It stores the text in sent, outside itself, for the
        // failure message and the checks below.
        QTRY_VERIFY2_WITH_TIMEOUT([&] {
            for (const QJsonValue &v : m_running->receivedFrames()) {
                const QJsonObject f = v.toObject();
                if (f.value(QLatin1String("type")) == QLatin1String("input") && f.value(QLatin1String("sessionId")) == QLatin1String("a")) {
                    sent = f.value(QLatin1String("text")).toString();
                    return sent.contains(line);
                }
            }
            return false;
        }(), qPrintable(sent + QStringLiteral("\nwanted: ") + line), 20000);
        QVERIFY(sent.contains(QStringLiteral("Please look at the note")));
        QVERIFY(sent.contains(QStringLiteral("<canvas-annotations count=\"1\">")));
        // Sent: it leaves the list and the page.
        QTRY_VERIFY_WITH_TIMEOUT(marks().empty(), 10000);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.querySelectorAll('.note').length)"), QStringLiteral("0")), QStringLiteral("0"));
    }

    void escapeDropsANoteThatWaits()
    {
        QTest::mouseClick(pane()->annotateToolbar()->toolButton(CanvasAnnotate::Tool::note), Qt::LeftButton);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('placing-note'))"), QStringLiteral("true")),
                 QStringLiteral("true"));
        // Pressed at the page's left edge, not on a board, so the page is clicked before Escape
        // while the note still waits for its place.
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(8, pageWidget()->height() / 2));
        QTest::keyClick(pageWidget(), Qt::Key_Escape);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('placing-note'))"), QStringLiteral("false")),
                 QStringLiteral("false"));
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, at(overlayOf(home), 0.5, 0.5));
        // A fixed wait, because the list is empty already and a polling check would pass at once,
        // before a stray note had time to arrive.
        QTest::qWait(300);
        QVERIFY(marks().empty());
    }
};

// Supplies a main that creates the QApplication and runs the slots. The moc include below is
// needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCanvasNotesApp)
#include "test_canvas_notes_app.moc"

