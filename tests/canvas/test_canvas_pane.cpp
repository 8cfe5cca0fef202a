// The canvas tab over the real application state, driven with Qt Test on the real view: the
// boards rendered and answered by "shown", a pen drag that gives an ink mark, a comment on an
// element that gives its selector, Escape, a revision label that asks for the revision menu,
// the framed picture of a board with the restore after it, and screenshots in both themes.

#include "tests/browser/BrowserApp.h"
#include "tests/canvas/CanvasPages.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "App/CanvasPane.h"
#include "App/WorkspaceView.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "PictureProbe.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Builds one board page. The meta tag declares a size of 400 by 300, and the tests turn fractions
// of a board into units with those numbers. The button's id, classes, text and place are expected
// word for word by the comment test, so a change here needs one there. Title and colour go into
// the markup unescaped.
QByteArray board(const char *title, const char *colour)
{
    return QByteArray("<!doctype html><html><head><title>") + title + "</title><meta name=\"board\" content=\"400x300\">"
        "<style>html,body{margin:0;background:" + colour + ";font:16px sans-serif}</style></head><body>"
        "<h1 style=\"margin:0;padding:12px\">" + title + "</h1>"
        "<button id=go class=\"primary big\" style=\"position:absolute;left:20px;top:120px;width:160px;height:60px\">Sign in</button>"
        "</body></html>";
}

} // namespace

// The slots run in the order they are declared and build on each other. The pen test leaves one
// mark, the comment test adds a second and leaves its text open, Escape must keep both, and the
// last test sends the first away. A slot run by itself finds a different number of marks, so new
// tests must leave that count as they found it or be placed with care.
class TestCanvasPane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // These four are declared in the order they are made, each one after what it is built on.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<WorkspaceView> m_view;
    const QString g = QStringLiteral("g1");

    QString project() const { return m_dir.path() + QStringLiteral("/project"); }
    // Looks the pane up afresh on each call, so no pointer is kept while the toolbox is hidden and
    // shown again. Gives null while no canvas pane is visible. The tests dereference the result
    // directly, so they have to wait for it first.
    CanvasPane *pane() const
    {
        for (CanvasPane *p : m_view->findChildren<CanvasPane *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    // The widget inside the web view that takes the mouse and key events; events sent to the outer
    // view would not reach the page. It is null until the view has a focus proxy, which the first
    // test waits for.
    QWidget *pageWidget() const
    {
        QWidget *view = pane() && pane()->webView() ? pane()->webView()->webView() : nullptr;
        return view ? view->focusProxy() : nullptr;
    }
    // The centre of an element of the canvas page, in the view's coordinates.
    QPoint at(const QString &selector, double fx = 0.5, double fy = 0.5)
    {
        // The selector is placed between single quotes in the script, so attribute values in it
        // have to use double quotes. querySelector takes the first match.
        const QVariantList r = js(pane()->page(), QStringLiteral("(function(){var r=document.querySelector(%1).getBoundingClientRect();"
                                                                 "return [r.left,r.top,r.width,r.height];})()")
                                                      .arg(QStringLiteral("'") + selector + QStringLiteral("'")))
                                   .toList();
        // A selector without a match makes the script throw and the list come back empty. The
        // caller then gets the point 0,0 and no error.
        if (r.size() != 4)
            return {};
        // fx and fy are fractions of the element's box: with left 100, width 320 and fx 0.3 the x
        // is 196. The page's viewport pixels are used as widget coordinates without scaling.
        return QPoint(int(r[0].toDouble() + r[2].toDouble() * fx), int(r[1].toDouble() + r[3].toDouble() * fy));
    }
    // Returns a copy, so a mark taken from it does not follow later changes; waits call it again
    // each time.
    std::vector<CanvasAnnotate::Mark> marks() const { return m_app->canvases()->canvasMarks(g); }
    // The colour the page says its ground has, read back from its computed style.
    QColor pageGround()
    {
        // Picks the numbers out of a text such as "rgb(30, 31, 33)". A fourth number, the alpha,
        // is ignored, so a transparent ground would read as black.
        const QVariantList c = js(pane()->page(), QStringLiteral("(function(){var m=getComputedStyle(document.body).backgroundColor.match(/\\d+/g);"
                                                                 "return m?m.map(Number):[];})()"))
                                   .toList();
        // Fewer than three numbers give an invalid colour, which boardsShown reports as a failure.
        return c.size() >= 3 ? QColor(c[0].toInt(), c[1].toInt(), c[2].toInt()) : QColor();
    }
    // What the picture of the window shows at a point of the canvas page.
    QColor shownAt(const QImage &shot, QPoint point) { return colourAt(shot, m_view.get(), pageWidget(), point); }
    // What is wrong with the picture of the boards: each board shows its own ground inside its
    // frame, and the page around them the ground the page says it has. Empty when all is shown.
    QString boardsShown(bool dark)
    {
        // One picture serves for the boards and the ground, so the points compared belong to the
        // same moment.
        const QImage shot = picture(m_view.get());
        // These are the short colours from initTestCase written out: #fde is ff, dd, ee. The two
        // lists have to be changed together.
        for (const auto &[file, colour] : {std::pair {"R1 \u00B7 Home.html", QColor(0xff, 0xdd, 0xee)},
                                           std::pair {"R2 \u00B7 Home.html", QColor(0xdd, 0xee, 0xff)},
                                           std::pair {"R2 \u00B7 Login.html", QColor(0xee, 0xff, 0xdd)}}) {
            // On a 400 by 300 board this is the point 320,255, to the right of and below the
            // button, which ends at 180,180, and well under the heading. So plain ground is
            // sampled.
            const QColor seen = shownAt(shot, at(QStringLiteral(".board[data-file=\"%1\"] .overlay").arg(QString::fromUtf8(file)), 0.8, 0.85));
            if (colourDistance(seen, colour) >= 16)
                return QString::fromUtf8(file) + QStringLiteral(" shows ") + seen.name();
        }
        // The theme is checked on the page's own word first. The comparison further down sets the
        // picture against that word, and would also pass if the page had stayed in the other
        // theme.
        const QColor ground = pageGround();
        if (!ground.isValid() || (dark ? ground.lightness() >= 80 : ground.lightness() <= 180))
            return QStringLiteral("the page's ground is ") + ground.name();
        // A point 12 pixels in from the right edge and a third of the way down, where the fitted
        // boards are expected to leave the ground free.
        const QColor seen = shownAt(shot, QPoint(pageWidget()->width() - 12, pageWidget()->height() / 3));
        if (colourDistance(seen, ground) >= 12)
            return seen.name() + QStringLiteral(" where the page is ") + ground.name();
        // The empty text is the success value that the waits poll for.
        return {};
    }

private slots:
    // Writes the boards to disk before the application is made, then builds service, application,
    // hosts and view in turn. A failed check here keeps the tests from running.
    void initTestCase()
    {
        ui::loadFonts();
        // The first test expects to begin in light, whatever the system's theme is.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        const QString folder = project() + QStringLiteral("/.quorvel/canvas");
        QVERIFY(QDir().mkpath(folder));
        // Home is in both revisions and Login in the second, which gives three boards under two
        // labels and lets a mix-up of revisions show.
        for (const auto &[name, colour] : {std::pair {"R1 \u00B7 Home.html", "#fde"}, std::pair {"R2 \u00B7 Home.html", "#def"}, std::pair {"R2 \u00B7 Login.html", "#efd"}}) {
            QFile f(folder + QLatin1Char('/') + QString::fromUtf8(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(board(name, colour));
        }
        m_service = std::make_unique<LinkService>();
        // The session ties the group to the project folder: its cwd is where the group's canvas
        // root is looked for.
        QJsonObject a = sessionJson(QStringLiteral("a"), QStringLiteral("working"));
        a.insert("group", g);
        a.insert("cwd", project());
        QVERIFY(m_service->start(QJsonObject {{"browser", 1}}, QJsonArray {a}));
        m_app = makeApplication(m_dir.path());
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        QVERIFY(linkWithBrowser(*m_app, *m_service));
        m_view = std::make_unique<WorkspaceView>(m_app.get(), *m_hosts);
        m_view->resize(1500, 1000);
        m_view->show();
        // Pictures and mouse events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_app->browsers()->show(ToolTab {Tool::canvas, std::nullopt}, g);
        // The call toggles, so without the check it would close a toolbox that is already open.
        if (!m_app->toolbox()->isMainToolboxOpen())
            m_app->toolbox()->toggleToolbox();
        // The pane turns up through the event loop, not within show().
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 10000);
    }

    // Takes things down in the reverse order of their making, as the view was given the hosts and
    // the application, and the hosts the application.
    void cleanupTestCase()
    {
        m_view.reset();
        m_hosts.reset();
        m_app.reset();
        m_service.reset();
    }

    void theBoardsAreRenderedAndShown()
    {
        QCOMPARE(m_app->canvases()->canvasRoot(g), project() + QStringLiteral("/.quorvel/canvas"));
        // The group has an entry here once the page has reported its zoom. The later at(g) calls
        // rely on this wait, since at() throws for a missing key.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().count(g), 20000);
        QCOMPARE(pane()->boards().size(), size_t(3));
        QCOMPARE(m_app->canvases()->canvasBoardCounts().at(g), 3);
        QTRY_VERIFY_WITH_TIMEOUT(pageWidget(), 10000);
        QCOMPARE(js(pane()->page(), QStringLiteral("document.querySelectorAll('.board').length")).toInt(), 3);
        // The newer revision stands first.
        QCOMPARE(js(pane()->page(), QStringLiteral("Array.from(document.querySelectorAll('.label')).map(l=>l.textContent).join()")).toString(),
                 QStringLiteral("R2,R1"));
        // Fitted: no stored zoom, and the page's zoom is what it reported.
        QVERIFY(!m_app->browsers()->canvasZoom(std::nullopt, g));
        // The frame's width on screen over the board's 400 units is the zoom: 240 pixels would be
        // 0.6.
        QCOMPARE(js(pane()->page(), QStringLiteral("document.querySelector('.frame').getBoundingClientRect().width/400")).toDouble(),
                 m_app->canvases()->canvasZoomShown().at(g));
        // The boards' own pictures load in their sandboxed frames.
        QTest::qWait(300);
        // The message runs boardsShown again, so a failure describes a fresh picture and not the
        // last one polled.
        QTRY_VERIFY2_WITH_TIMEOUT(boardsShown(false).isEmpty(), qPrintable(boardsShown(false)), 10000);
        saveArtifact(m_view.get(), QStringLiteral("canvas-tab-light"));
        // The scheme is shared by the whole process, so it is put back to light below for the
        // tests that follow.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.documentElement.classList.contains('dark'))"), QStringLiteral("true")),
                 QStringLiteral("true"));
        QTest::qWait(100);
        QTRY_VERIFY2_WITH_TIMEOUT(boardsShown(true).isEmpty(), qPrintable(boardsShown(true)), 10000);
        saveArtifact(m_view.get(), QStringLiteral("canvas-tab-dark"));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.documentElement.classList.contains('dark'))"), QStringLiteral("false")),
                 QStringLiteral("false"));
    }

    void aStoredZoomReachesThePageAndFitComesBack()
    {
        // Kept to compare with at the end; the fit gives the same number again as long as the
        // window keeps its size.
        const double fitted = m_app->canvases()->canvasZoomShown().at(g);
        m_app->browsers()->setCanvasZoom(0.8, std::nullopt, g);
        // Two values are at work: canvasZoom is what is stored, canvasZoomShown is what the page
        // reports. Waiting on the second proves that the stored value went to the page and came
        // back.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().at(g), 0.8, 10000);
        QCOMPARE(m_app->browsers()->canvasZoom(std::nullopt, g), std::optional(0.8));
        // Fit Canvas forgets the stored zoom: the page fits again and says so.
        m_app->browsers()->setCanvasZoom(std::nullopt, std::nullopt, g);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().at(g), fitted, 10000);
        QVERIFY(!m_app->browsers()->canvasZoom(std::nullopt, g));
    }

    void aPenDragGivesAnInkMark()
    {
        // Choosing a tool also makes this group the design group, which Escape clears again in a
        // later test.
        m_app->canvases()->setAnnotateTool(CanvasAnnotate::Tool::pen, g);
        QCOMPARE(m_app->selection().designGroup(), std::optional(g));
        QVERIFY(m_app->canvases()->isCanvasFront(g));
        // The tool reaches the page some time after the call. A drag begun before the class is set
        // could miss the pen.
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('tool-pen'))"), QStringLiteral("true")), QStringLiteral("true"));
        // In board units the drag runs from 120,90 to 240,150.
        const QPoint from = at(QStringLiteral(".board[data-file=\"R2 \u00B7 Home.html\"] .overlay"), 0.3, 0.3);
        const QPoint to = at(QStringLiteral(".board[data-file=\"R2 \u00B7 Home.html\"] .overlay"), 0.6, 0.5);
        QWidget *w = pageWidget();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // The moves between press and release give the stroke its path. Multiplying before
        // dividing makes the sixth step land exactly on the end point.
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(w, from + (to - from) * i / 6);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(marks().size(), size_t(1), 10000);
        const CanvasAnnotate::Mark ink = marks().front();
        QCOMPARE(ink.kind, CanvasAnnotate::Mark::Kind::ink);
        QCOMPARE(ink.file, QStringLiteral("R2 \u00B7 Home.html"));
        QCOMPARE(ink.board, QStringLiteral("R2 \u00B7 Home"));
        QCOMPARE(ink.color, CanvasAnnotate::Ink::red);
        // Marks are in board units, whatever the zoom. The tolerance is there because one screen
        // pixel covers several units on a small board: 2 at a zoom of 0.5. The drag goes right and
        // down, so its start is also the top left corner of the stroke.
        QVERIFY(std::abs(ink.x - 120) <= 6 && std::abs(ink.y - 90) <= 6);
        // The stroke is drawn in the red ink along the drag, on the board's ground.
        const QRect along = QRect(from, to).normalized().adjusted(-4, -4, 4, 4);
        // The area is the drag's box widened by 4 pixels for the thickness of the line. The colour
        // has to match the red the page draws with.
        QTRY_VERIFY_WITH_TIMEOUT(inkedPixels(picture(m_view.get()), m_view.get(), pageWidget(), QColor(0xF2, 0x48, 0x22), along) >= 20, 5000);
        saveArtifact(m_view.get(), QStringLiteral("canvas-pen-light"));
    }

    void aCommentOnAnElementGivesItsSelector()
    {
        m_app->canvases()->setAnnotateTool(CanvasAnnotate::Tool::comment, g);
        QCOMPARE(m_app->canvases()->annotateTool(g), CanvasAnnotate::Tool::comment);
        QVERIFY(pane()->toolControls()->commentButton()->isChecked());
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('tool-comment'))"), QStringLiteral("true")), QStringLiteral("true"));
        // The button lies at 20..180 by 120..180 of the 400 by 300 board.
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, at(QStringLiteral(".board[data-file=\"R2 \u00B7 Login.html\"] .overlay"), 100.0 / 400, 150.0 / 300));
        // Two, because the mark from the pen test is still in the list; the new one is at the
        // back.
        QTRY_COMPARE_WITH_TIMEOUT(marks().size(), size_t(2), 10000);
        const CanvasAnnotate::Mark comment = marks().back();
        QCOMPARE(comment.kind, CanvasAnnotate::Mark::Kind::comment);
        QCOMPARE(comment.file, QStringLiteral("R2 \u00B7 Login.html"));
        // The element is optional and is dereferenced below, so a missing one has to stop the test
        // here.
        QVERIFY(comment.element);
        QCOMPARE(comment.element->selector, QStringLiteral("#go"));
        QCOMPARE(comment.element->tag, QStringLiteral("button"));
        QCOMPARE(comment.element->classes, QStringLiteral("primary big"));
        QCOMPARE(comment.element->text, QStringLiteral("Sign in"));
        // The width in the board's own units, not the scaled width on screen.
        QCOMPARE(comment.element->width, 160);
        // Typed without another click: the new comment's text is expected to hold the focus
        // already.
        QTest::keyClicks(pageWidget(), QStringLiteral("Bigger"));
        QTRY_COMPARE_WITH_TIMEOUT(marks().back().text, QStringLiteral("Bigger"), 10000);
    }

    void escapeEndsAnnotating()
    {
        // The first Escape leaves the comment's text, the second is the page's.
        QTest::keyClick(pageWidget(), Qt::Key_Escape);
        // This relies on the comment test having left its text open.
        QTest::keyClick(pageWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->selection().designGroup(), std::optional<QString>(), 10000);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('tool-hand'))"), QStringLiteral("true")), QStringLiteral("true"));
        // Escape ends the tool but drops no marks.
        QCOMPARE(marks().size(), size_t(2));
    }

    void aRevisionLabelAsksForTheRevisionMenu()
    {
        // The spy has to exist before the click, or the signal could be missed.
        QSignalSpy asked(m_app->canvases(), &CanvasController::canvasRevisionMenuAsked);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, at(QStringLiteral(".label[data-revision=\"1\"]")));
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 10000);
        QCOMPARE(asked.front().at(0).toInt(), 1);
        QCOMPARE(asked.front().at(1).toString(), g);
        // The extra parentheses keep the macro from splitting the argument at the comma inside the
        // braces.
        QCOMPARE(asked.front().at(2).value<ToolTab>(), (ToolTab {Tool::canvas, std::nullopt}));
        // The revision's menu opens at the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(!menu->actions().isEmpty());
        // An open popup would take the mouse and key events of the tests after this one.
        menu->close();
    }

    void framingGivesThePictureAndRestores()
    {
        // Inside this test the name hides the picture() helper that photographs the window.
        const auto picture = awaited(m_app->canvases()->boardPicture(g, QStringLiteral("R1 \u00B7 Home.html")));
        QVERIFY(picture);
        const QImage image = QImage::fromData(*picture, "PNG");
        const double zoom = m_app->canvases()->canvasZoomShown().at(g);
        // The picture has the size of the board on screen: at a zoom of 0.5 it would be 200 by
        // 150. Two pixels are allowed for rounding.
        QVERIFY(std::abs(image.width() - 400 * zoom) <= 2);
        QVERIFY(std::abs(image.height() - 300 * zoom) <= 2);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('framing'))"), QStringLiteral("false")), QStringLiteral("false"));
        image.save(artifactsDir() + QStringLiteral("/canvas-board-picture.png"));
        // A board the page does not hold: nothing, and the page is restored all the same.
        m_app->canvases()->canvasTimings.frameAnswer = 500ms;
        // The page has no such board to frame, so this waits out the answer time, shortened just
        // above. The short time stays set for what follows.
        QVERIFY(!awaited(m_app->canvases()->boardPicture(g, QStringLiteral("gone.html"))));
        // With the toolbox hidden nothing is asked.
        m_app->toolbox()->toggleToolbox();
        QVERIFY(!m_app->toolbox()->isToolboxShown());
        QVERIFY(!awaited(m_app->canvases()->boardPicture(g, QStringLiteral("R1 \u00B7 Home.html"))));
        // Shown again because the next test needs a visible pane.
        m_app->toolbox()->toggleToolbox();
    }

    void sentMarksLeaveTheListAndThePage()
    {
        // The toolbox has just been opened again, and pane() is null until its pane is visible.
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 10000);
        const QString first = marks().front().id;
        // An id that no mark has is passed over and does not stop the known one from being
        // removed.
        m_app->canvases()->markSent({first, QStringLiteral("unknown")}, g);
        QCOMPARE(marks().size(), size_t(1));
        // Ink is drawn as a path with the mark's id. The mark that remains is the comment, so no
        // such path is left.
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.querySelectorAll('path[data-id]').length)"), QStringLiteral("0")), QStringLiteral("0"));
    }
};

// Makes the QApplication and runs the slots. The moc output is included below because the Q_OBJECT
// class lives in a source file.
QTEST_MAIN(TestCanvasPane)
#include "test_canvas_pane.moc"
