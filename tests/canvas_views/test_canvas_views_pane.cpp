// The canvas pane over a real folder, the real canvas page and the stand-in service: what the
// page receives as boards are written, rewritten and deleted, the busy mark on an injected
// clock, a reload, the zoom bar's round trip, the lifted zoom bar, the shimmer's band and the
// design watcher with the canvas that comes to the front when the turn ends.

#include "tests/browser/BrowserApp.h"
#include "tests/canvas/CanvasPages.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "App/CanvasOverlays.h"
#include "App/CanvasBuildButton.h"
#include "App/CanvasPane.h"
#include "App/WorkspaceView.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds a self-contained board whose title and heading are the given text. The meta tag declares
// it 400x300, and the notes test relies on that size: a click at half the width and a third of the
// height has to land near (200, 100).
QByteArray board(const char *title)
{
    return QByteArray("<!doctype html><html><head><title>") + title + "</title><meta name=\"board\" content=\"400x300\">"
        "<style>html,body{margin:0;background:#def;font:16px sans-serif}</style></head><body><h1>" + title + "</h1></body></html>";
}

// Keeps every message the page is handed, from the page's first script on, across reloads.
const char *recorder = "(function(){window.__got=[];var b;Object.defineProperty(window,'quorvelBridge',{configurable:true,"
                       "get:function(){return b;},set:function(v){var r=v.receive;v.receive=function(j){try{window.__got.push(JSON.parse(j));}"
                       "catch(e){}return r.call(v,j);};b=v;}});})();";

// Milliseconds on the clock handed to the application as canvasClock. Tests only ever add to it,
// and it is not reset between them, so each one reasons about the time passed since its own board
// change, not about the absolute value.
qint64 fakeNow = 1000000;

} // namespace

// Qt Test runs the private slots in the order they are declared, and these tests build on one
// another: R2 B is written by the first, touched by the second and deleted by the third.
// Reordering, removing or running one alone changes what the later ones find in the folder, the
// selection and the session.
class TestCanvasViewsPane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The service, application, hosts and view depend on one another in this order, so the members
    // are declared with the one used by the others first. Implicit destruction would then run
    // backwards, as cleanupTestCase does by hand.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<WorkspaceView> m_view;
    // The group that session "a", the canvas tab and the state lookups in these tests share. A
    // mismatch would leave the pane without the session whose cwd holds the boards.
    const QString g = QStringLiteral("g1");

    // The canvas folder lies under the cwd given to session "a". The prompts checked further down
    // quote this path literally, so it must match what the application derives from that cwd.
    QString folder() const { return m_dir.path() + QStringLiteral("/project/.quorvel/canvas"); }
    // Looks the pane up afresh on each call and counts only a visible one. Null therefore means
    // that no canvas is in front, and the watcher test uses that as its check; callers that
    // dereference the result need the canvas tab showing.
    CanvasPane *pane() const
    {
        for (CanvasPane *p : m_view->findChildren<CanvasPane *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    // The messages of one type the page received, as JSON texts of their payloads.
    QStringList got(const QString &type) const
    {
        // The payloads are stringified one by one and then again as an array, so each entry comes
        // back as compact JSON text that can be compared whole, such as {"zoom":null}. The
        // fallback to an empty array covers a page where the recorder has not run yet.
        const QString script = QStringLiteral("JSON.stringify((window.__got||[]).filter(m=>m.type==='%1').map(m=>JSON.stringify(m.payload)))").arg(type);
        const QJsonArray all = QJsonDocument::fromJson(js(pane()->page(), script).toString().toUtf8()).array();
        QStringList out;
        for (const QJsonValue &v : all)
            out << v.toString();
        return out;
    }
    // Reads only the newest render. The -1 for no render at all keeps that case apart from a
    // render with zero boards, so a wait for a count cannot succeed before the page has been given
    // anything.
    int renderedBoards() const
    {
        const QStringList renders = got(QStringLiteral("canvas.render"));
        if (renders.isEmpty())
            return -1;
        return QJsonDocument::fromJson(renders.last().toUtf8()).object().value("boards").toArray().size();
    }
    // Replacing the array is enough, because the recorder looks up window.__got for each message
    // and does not hold on to the old one. Renders cleared here are gone for renderedBoards too,
    // which then answers -1 until the next one.
    void clearGot() { js(pane()->page(), QStringLiteral("window.__got=[]")); }
    // A note asked for lands where the person then clicks on the board: a third down its middle.
    void placeNote()
    {
        m_app->canvases()->setAnnotateTool(CanvasAnnotate::Tool::note, g);
        // The tool choice reaches the page asynchronously. A click sent before the page has
        // entered its placing mode would not place a note, so the body class is awaited first.
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.body.classList.contains('placing-note'))"), QStringLiteral("true")),
                 QStringLiteral("true"));
        const QVariantList r = js(pane()->page(), QStringLiteral("(function(){var r=document.querySelector('.overlay').getBoundingClientRect();"
                                                                 "return [r.left,r.top,r.width,r.height];})()"))
                                   .toList();
        // The four numbers are left, top, width and height; indexing them below needs all four to
        // be there. With a 400x300 board the click falls at 400 / 2 = 200 across and 300 / 3 = 100
        // down in the board's own coordinates, whatever the zoom.
        QCOMPARE(r.size(), 4);
        // Mouse input for a web view is taken by its focus proxy, the inner widget that shows the
        // page, so the click is sent there and not to the outer view.
        QWidget *page = pane()->webView()->webView()->focusProxy();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(int(r[0].toDouble() + r[2].toDouble() / 2), int(r[1].toDouble() + r[3].toDouble() / 3)));
    }
    // A group is busy as long as it has an entry in the map; the entry's value does not matter
    // here.
    bool busy() const { return m_app->canvases()->canvasBusy().count(g) > 0; }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // Written before the application exists, so the first render already holds exactly one
        // board, which the wait at the end of this set-up and the first test both count on.
        writeFile(folder() + QStringLiteral("/R1 A.html"), board("A"));
        m_service = std::make_unique<LinkService>();
        QJsonObject a = sessionJson(QStringLiteral("a"), QStringLiteral("idle"));
        a.insert("group", g);
        a.insert("cwd", m_dir.path() + QStringLiteral("/project"));
        QVERIFY(m_service->start(QJsonObject {{"browser", 1}}, QJsonArray {a}));
        // The busy time runs on the test's clock.
        m_app = makeApplication(m_dir.path(), AppEnvironment::kWatchPeriod, [](Application::Environment &e) { e.canvasClock = [] { return fakeNow; }; });
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        QVERIFY(linkWithBrowser(*m_app, *m_service));
        // As the application's start-up wires this computer's link.
        QObject::connect(m_app->links().localLink(), &MacLink::sessionsChangedFrom, m_app.get(),
                         [app = m_app.get(), link = m_app->links().localLink()](const std::vector<Session> &before) {
                             app->sessionsChanged(link, before);
                         });
        m_view = std::make_unique<WorkspaceView>(m_app.get(), *m_hosts);
        m_view->resize(1500, 1000);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_app->browsers()->show(ToolTab {Tool::canvas, std::nullopt}, g);
        // The call toggles, so without this check a toolbox that is already open would be closed
        // and the pane would never become visible.
        if (!m_app->toolbox()->isMainToolboxOpen())
            m_app->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 10000);
        // The recorder traps the assignment of window.quorvelBridge and wraps its receive
        // function, so it has to be in place before the page's own scripts assign it. It goes into
        // the main world because only there does it share the window object with those scripts.
        pane()->page()->putScript({QStringLiteral("recorder"), QString::fromLatin1(recorder), web::mainWorld, true});
        // The page has already loaded without the recorder, so it is reloaded. The ready count is
        // read beforehand, since only a rise above it shows that the new load, and not the earlier
        // one, has reported ready.
        const int ready = pane()->page()->bridge()->readyCount();
        pane()->page()->reload();
        QTRY_VERIFY_WITH_TIMEOUT(pane()->page()->bridge()->readyCount() > ready, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(renderedBoards(), 1, 10000);
    }

    void cleanupTestCase()
    {
        // Taken down from the user to the used: the view holds the application and the hosts, the
        // hosts hold the application, and the application is linked to the service. Resetting in
        // another order would leave pointers to destroyed objects during teardown.
        m_view.reset();
        m_hosts.reset();
        m_app.reset();
        m_service.reset();
    }

    void aWrittenBoardIsRenderedAndBusyForItsTime()
    {
        // The count comes from the controller's state while renderedBoards comes from the page, so
        // checking both shows that the two agree before and after the write.
        QCOMPARE(m_app->canvases()->canvasBoardCounts().at(g), 1);
        writeFile(folder() + QStringLiteral("/R2 B.html"), board("B"));
        QTRY_COMPARE_WITH_TIMEOUT(renderedBoards(), 2, 5000);
        // The fake clock has not moved since the write, so the busy mark cannot have run out
        // however long the render took to arrive.
        QVERIFY(busy());
        QCOMPARE(m_app->canvases()->canvasBoardCounts().at(g), 2);
        // Still busy 2.4 s on; gone at the first pass after 2.5 s.
        fakeNow += 2400;
        // Real time passes here so that the watcher gets to run while the fake clock stands at
        // 2400 ms, short of the 2500 ms limit. The next step brings it to 2600 ms, past the limit,
        // and the mark may then go.
        QTest::qWait(1000);
        QVERIFY(busy());
        fakeNow += 200;
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 3000);
    }

    void aRewrittenBoardIsBusyAgain()
    {
        const QString path = folder() + QStringLiteral("/R2 B.html");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Only the modification time changes; the contents stay the same, so this shows that a
        // newer time alone counts as a rewrite. Thirty seconds is far beyond the resolution of
        // file times, and setFileTime needs the file open, which ReadWrite does without truncating
        // it.
        QVERIFY(f.setFileTime(QFileInfo(path).lastModified().addSecs(30), QFileDevice::FileModificationTime));
        f.close();
        const int renders = got(QStringLiteral("canvas.render")).size();
        // The number of boards stays at 2, so the count of renders is what has to grow.
        QTRY_VERIFY_WITH_TIMEOUT(got(QStringLiteral("canvas.render")).size() > renders, 5000);
        QVERIFY(busy());
        fakeNow += 2600;
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 3000);
    }

    void aDeletedBoardIsRenderedWithoutBusy()
    {
        // The spy counts the mark going on as well as going off, so zero means that it was never
        // touched. This needs the previous test to have waited until its own busy time was over.
        QSignalSpy busyChanges(m_app->canvases(), &CanvasController::canvasBusyChanged);
        QVERIFY(QFile::remove(folder() + QStringLiteral("/R2 B.html")));
        QTRY_COMPARE_WITH_TIMEOUT(renderedBoards(), 1, 5000);
        QCOMPARE(busyChanges.count(), 0);
        QCOMPARE(m_app->canvases()->canvasBoardCounts().at(g), 1);
    }

    void nothingIsSentWhileNothingChanged()
    {
        clearGot();
        // The wait is real time in which the folder is watched but left alone. An empty list at
        // the end shows that an unchanged folder and zoom cause no traffic to the page.
        QTest::qWait(1200);
        QCOMPARE(got(QStringLiteral("canvas.render")), QStringList());
        QCOMPARE(got(QStringLiteral("canvas.setZoom")), QStringList());
    }

    void aReloadGetsEverythingAgain()
    {
        // The recorder starts with an empty array in the reloaded page, so whatever is found below
        // was sent after the reload and cannot be left over from the earlier load.
        const int ready = pane()->page()->bridge()->readyCount();
        pane()->page()->reload();
        QTRY_VERIFY_WITH_TIMEOUT(pane()->page()->bridge()->readyCount() > ready, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(renderedBoards(), 1, 5000);
        // These types depend on state that did not change across the reload, so they arrive only
        // if the application sends its full state to a fresh page. The type is passed as the
        // failure message to name the one that is missing.
        for (const char *type : {"canvas.cover", "theme", "annotate.setTool", "comments.render"})
            QTRY_VERIFY2_WITH_TIMEOUT(!got(QString::fromLatin1(type)).isEmpty(), type, 5000);
        const QJsonArray cover = QJsonDocument::fromJson(got(QStringLiteral("canvas.cover")).last().toUtf8()).object().value("rects").toArray();
        QCOMPARE(cover.size(), 2);
    }

    void theZoomBarsPressesReachThePage()
    {
        // The shown zoom is known only once the page has reported it; the lookup with at() further
        // down would throw without an entry for the group.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().count(g), 10000);
        CanvasZoomBar *bar = pane()->zoomBar();
        // Fit is disabled while no zoom has been chosen. Pressing zoom in stores one, which is why
        // the same button is expected to be enabled at the end of the round trip.
        QVERIFY(!bar->fitButton()->isEnabled());
        const double shown = m_app->canvases()->canvasZoomShown().at(g);
        clearGot();
        QTest::mouseClick(bar->zoomInButton(), Qt::LeftButton);
        // The expected value is one step up from the zoom the page last reported, not from a
        // stored one, as nothing is stored before the first press. It is then followed through the
        // store, the message to the page and the page's report back.
        const double stored = CanvasZoomSteps::zoomedIn(shown);
        QCOMPARE(m_app->browsers()->canvasZoom(std::nullopt, g), std::optional(stored));
        QTRY_COMPARE_WITH_TIMEOUT(got(QStringLiteral("canvas.setZoom")).size(), 1, 5000);
        QCOMPARE(QJsonDocument::fromJson(got(QStringLiteral("canvas.setZoom")).first().toUtf8()).object().value("zoom").toDouble(), stored);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().at(g), stored, 5000);
        QCOMPARE(bar->percentLabel()->text(), QString::number(CanvasZoomSteps::percent(stored)) + "%");
        QVERIFY(bar->fitButton()->isEnabled());
        saveArtifact(pane(), QStringLiteral("canvas-views-pane-light"));
        const QString percent = bar->percentLabel()->text();
        // The zoom bar reads its percentage over the canvas, in both appearances.
        QVERIFY2(textInk(picture(pane()), pane(), percent, bar) >= 20, qPrintable(textInkSeen(picture(pane()), pane(), percent, bar)));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        // Gives the widgets and the page time to repaint in the dark scheme before the picture is
        // taken. The light scheme is put back afterwards because later tests share the same view.
        QTest::qWait(300);
        saveArtifact(pane(), QStringLiteral("canvas-views-pane-dark"));
        QVERIFY2(textInk(picture(pane()), pane(), percent, bar) >= 20, qPrintable(textInkSeen(picture(pane()), pane(), percent, bar)));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void aZoomMadeInThePageIsNotSentBack()
    {
        clearGot();
        // Speaks for the page, as if the person had zoomed inside it. The value must reach both
        // the shown zoom and the store, yet must not come back as canvas.setZoom, or the page and
        // the application could answer each other.
        js(pane()->page(), QStringLiteral("quorvelBridge.post('canvas.zoomed',{zoom:1.3})"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().at(g), 1.3, 5000);
        QCOMPARE(m_app->browsers()->canvasZoom(std::nullopt, g), std::optional(1.3));
        QTest::qWait(1200);
        QCOMPARE(got(QStringLiteral("canvas.setZoom")), QStringList());
        // Fit goes to the page with no zoom.
        QTest::mouseClick(pane()->zoomBar()->fitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(got(QStringLiteral("canvas.setZoom")), QStringList {QStringLiteral("{\"zoom\":null}")}, 5000);
    }

    void aNarrowPaneLiftsTheZoomBar()
    {
        // Gives the gap in pixels below the bar. QRect::bottom() is the last row inside the
        // rectangle, so with a page ending at row 799 and a bar ending at row 787 the result is
        // 800 - 787 - 1 = 12.
        const auto lift = [this] {
            const QRect page = pane()->webView()->geometry();
            return page.bottom() + 1 - pane()->zoomBar()->geometry().bottom() - 1;
        };
        // The bar sits where the rule says for the pane's width, at every width.
        const auto expected = [this] {
            return liftsZoomBar(pane()->webView()->width(), pane()->annotateToolbar()->width(), pane()->zoomBar()->width()) ? zoomBarLifted
                                                                                                                           : zoomBarMargin;
        };
        const QSize size = m_view->size();
        for (const int width : {2600, 700, 1500}) {
            m_view->resize(width, 1000);
            QTest::qWait(300);
            QCOMPARE(lift(), expected());
        }
        // The loop above only compares the bar with the rule, and would agree even if the rule
        // never lifted it. This narrow width has to give the lifted value itself.
        m_view->resize(700, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(lift(), zoomBarLifted, 5000);
        saveArtifact(pane(), QStringLiteral("canvas-views-pane-narrow"));
        m_view->resize(size);
    }

    void theToolbarsChoicesGoThroughTheState()
    {
        using CanvasAnnotate::Tool;
        AnnotateToolbar *bar = pane()->annotateToolbar();
        QCOMPARE(bar->toolButton(Tool::hand)->toolTip(), QString("Hand (H)"));
        QCOMPARE(bar->undoButton()->toolTip(), QString("Undo (Ctrl+Z)"));
        // No design group is set at the start, so the one found after the click on the pen must
        // come from that click.
        QVERIFY(!m_app->selection().designGroup());
        QTest::mouseClick(bar->toolButton(Tool::pen), Qt::LeftButton);
        QCOMPARE(m_app->selection().designGroup(), std::optional(g));
        QCOMPARE(AnnotateChoices::chosen(m_app->canvases()->isCanvasFront(g), m_app->canvases()->annotateTool(g)), Tool::pen);
        QTest::mouseClick(bar->toolButton(Tool::comment), Qt::LeftButton);
        // Changing from one tool to another keeps the design group; only a click on the tool
        // already chosen clears it.
        QCOMPARE(m_app->selection().designGroup(), std::optional(g));
        QCOMPARE(m_app->canvases()->annotateTool(g), Tool::comment);
        // The chosen tool again ends annotating; the stored tool stays.
        QTest::mouseClick(bar->toolButton(Tool::comment), Qt::LeftButton);
        QVERIFY(!m_app->selection().designGroup());
        QCOMPARE(m_app->canvases()->annotateTool(g), Tool::comment);
        QSignalSpy inks(m_app->canvases(), &CanvasController::annotateInkChanged);
        // Clicking the ink that is already in use must not announce a change, so the spy stays at
        // zero. The click on blue then gives the note below a known ink.
        QTest::mouseClick(bar->inkButton(m_app->canvases()->annotateInk()), Qt::LeftButton);
        QCOMPARE(inks.count(), 0);
        QTest::mouseClick(bar->inkButton(CanvasAnnotate::Ink::blue), Qt::LeftButton);
        QCOMPARE(m_app->canvases()->annotateInk(), CanvasAnnotate::Ink::blue);
        clearGot();
        // The note tool acts once and is not a mode: the page gets one request carrying the
        // current ink, and the design group stays unset.
        QTest::mouseClick(bar->toolButton(Tool::note), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(got(QStringLiteral("annotate.addNote")), QStringList {QStringLiteral("{\"ink\":\"blue\"}")}, 5000);
        QVERIFY(!m_app->selection().designGroup());
        QTest::mouseClick(bar->undoButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(got(QStringLiteral("annotate.undo")).size(), 1, 5000);
    }

    void theShimmerFollowsTheClockAndReduceMotion()
    {
        // The shimmer takes its position from this clock and not from elapsed time, so the picture
        // at a given moment can be repeated exactly. The variable is declared before the host
        // widget and so outlives the shimmer, whose clock refers to it.
        QDateTime at = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(800);
        QWidget host;
        host.resize(400, 300);
        host.setAutoFillBackground(true);
        QPalette palette;
        // An opaque black ground makes the band the only light thing in the picture, so comparing
        // the grey of the centre (200, 150) with that of a corner (5, 5) is enough to find it.
        palette.setColor(QPalette::Window, Qt::black);
        host.setPalette(palette);
        auto *shimmer = new DesigningShimmer(&host, [&at] { return at; });
        shimmer->setGeometry(host.rect());
        host.show();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        shimmer->setOn(true);
        QVERIFY(shimmer->isTicking());
        QTRY_COMPARE_WITH_TIMEOUT(shimmer->shownOpacity(), 1.0, 3000);
        // Half way through the sweep the band crosses the centre; the corners stay dark.
        const QImage mid = host.grab().toImage();
        QVERIFY(qGray(mid.pixel(200, 150)) > qGray(mid.pixel(5, 5)));
        // Resting, the band is out of sight.
        at = at.addMSecs(900);
        // The clock now stands 800 + 900 = 1700 ms after the start time, and the grab paints the
        // shimmer again for that moment without waiting for a tick.
        const QImage resting = host.grab().toImage();
        QCOMPARE(qGray(resting.pixel(200, 150)), qGray(resting.pixel(5, 5)));
        // Reduced motion stops the ticking and fades the shimmer out but leaves its on switch
        // alone. That is why it returns below without another setOn(true).
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        QVERIFY(!shimmer->isActive());
        QVERIFY(!shimmer->isTicking());
        QTRY_COMPARE_WITH_TIMEOUT(shimmer->shownOpacity(), 0.0, 3000);
        ui::EffectiveAppearance::instance().setReducesMotion(false);
        QTRY_COMPARE_WITH_TIMEOUT(shimmer->shownOpacity(), 1.0, 3000);
        shimmer->setOn(false);
        QTRY_COMPARE_WITH_TIMEOUT(shimmer->shownOpacity(), 0.0, 3000);
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void theWatcherFindsTheBoardAndTheCanvasComesForward()
    {
        // A working session whose turn began a minute ago draws a board now.
        const QString since = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs);
        // The turn's start lies a minute back, so the board written below is newer than the start
        // and can be counted as drawn during this turn.
        QJsonObject a = sessionJson(QStringLiteral("a"), QStringLiteral("working"), since);
        a.insert("group", g);
        a.insert("cwd", m_dir.path() + QStringLiteral("/project"));
        m_service->push(QJsonObject {{"type", "sessions"}, {"sessions", QJsonArray {a}}});
        QTRY_COMPARE_WITH_TIMEOUT(m_app->links().localLink()->session("a")->status, SessionStatus::working, 5000);
        m_app->canvases()->startDesignWatcher();
        writeFile(folder() + QStringLiteral("/R3 C.html"), board("C"));
        // The map goes from session id to canvas. The group's canvas that has no id of its own
        // appears in it as "shared".
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasesDrawnOn(), (std::map<QString, QString> {{"a", "shared"}}), 5000);
        // A working session of a second stand-in paired as another computer, whose group's
        // canvas folder here holds a fresh board, is never scanned.
        std::unique_ptr<LinkService> far;
        QJsonObject f = sessionJson(QStringLiteral("far"), QStringLiteral("working"), since);
        f.insert("group", QStringLiteral("g2"));
        f.insert("cwd", m_dir.path() + QStringLiteral("/far"));
        std::unique_ptr<MacLink> farLink = connectToNewService(far, LinkClock::system(), {}, QJsonArray {f});
        QVERIFY(farLink);
        QTRY_VERIFY_WITH_TIMEOUT(farLink->session("far").has_value(), 5000);
        // Points the group of the far session at a folder on this computer that really holds a new
        // board. If the watcher scanned sessions of other links as well, "far" would turn up in
        // the map.
        m_app->browsers()->setCanvasFolder(m_dir.path() + QStringLiteral("/far/.quorvel/canvas"), QStringLiteral("g2"));
        writeFile(m_dir.path() + QStringLiteral("/far/.quorvel/canvas/R1 far.html"), board("far"));
        m_app->links().setRemoteLinks({farLink.get()});
        QTest::qWait(2500);
        QCOMPARE(m_app->canvases()->canvasesDrawnOn(), (std::map<QString, QString> {{"a", "shared"}}));
        // The remote links were handed over as raw pointers, so the list is emptied before the far
        // service is destroyed.
        m_app->links().setRemoteLinks({});
        (void)farLink.release();
        far.reset();
        QVERIFY(m_app->canvases()->isDesigning(*m_app->links().localLink()->session("a")));
        // Without a prompt in its activity the turn is still plain work, drawn on or not.
        QCOMPARE(m_app->canvases()->designState(*m_app->links().localLink()->session("a")), TurnKind::work);
        QTRY_VERIFY_WITH_TIMEOUT(pane()->shimmer()->isOn(), 3000);
        // Another tab in front; the turn ends and the canvas comes back to the front.
        m_app->browsers()->show(ToolTab {Tool::browser, std::nullopt}, g);
        // With the browser tab in front there is no visible canvas pane, so pane() answers null.
        // Nothing below shows the canvas tab again, so its return can only come from the end of
        // the turn.
        QTRY_VERIFY_WITH_TIMEOUT(!pane(), 5000);
        a.insert("status", "idle");
        m_service->push(QJsonObject {{"type", "sessions"}, {"sessions", QJsonArray {a}}});
        QTRY_COMPARE_WITH_TIMEOUT(m_app->links().localLink()->session("a")->status, SessionStatus::idle, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->canvases()->canvasesDrawnOn().empty(), 5000);
    }
    void theBuildButtonSendsTheNewestRevision()
    {
        // The second board of the revision is written first, while the expected prompt names R9A
        // before R9B. The order in the text therefore follows the names and not the time of
        // writing.
        writeFile(folder() + QString::fromUtf8("/R9B \u00b7 List.html"), board("List"));
        writeFile(folder() + QString::fromUtf8("/R9A \u00b7 Cards.html"), board("Cards"));
        // The pane is tested first because pane() may be null while the canvas is not in front.
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->boards().size() >= 3, 5000);
        CanvasBuildButton *build = pane()->buildButton();
        QVERIFY(build);
        QTRY_VERIFY(build->button()->isControlEnabled());
        QVERIFY(build->button()->isLeadEnabled());
        QCOMPARE(build->help(), QStringLiteral("Build the newest revision with a"));
        // Both parts gold, "Build" and the chevron in near black.
        const auto buttonShown = [this, build](bool leadDimmed) -> QString {
            const QImage shot = picture(pane());
            QWidget *lead = build->button()->leadPart();
            QWidget *menu = build->button()->menuPart();
            const QColor ink = ui::Palette::nearBlack.color();
            for (QWidget *part : {lead, menu}) {
                // Samples the ground 3 pixels in from the left edge at half the height, clear of
                // the label and the chevron in the middle of their parts.
                const QColor ground = colourAt(shot, pane(), part, QPointF(3, part->height() / 2.0));
                if (colourDistance(ground, ui::Palette::gold.color()) >= 16)
                    return part->objectName() + QStringLiteral(" on ") + ground.name();
            }
            const int label = inkedPixels(shot, pane(), lead, ink);
            // The two limits leave a gap on purpose: a dimmed label may have at most 2 pixels in
            // full ink and a normal one needs at least 20, so a count of 10 fails either way. An
            // empty result means that the button looks right; otherwise it describes the first
            // mismatch.
            if (leadDimmed ? label > 2 : label < 20)
                return QStringLiteral("%1 pixels of the lead's label in full ink").arg(label);
            if (inkedPixels(shot, pane(), menu, ink) < 5)
                return QStringLiteral("no chevron");
            return {};
        };
        QVERIFY2(buttonShown(false).isEmpty(), qPrintable(buttonShown(false)));
        const QString boards = QString::fromUtf8("revision R9 (R9A \u00b7 Cards.html, R9B \u00b7 List.html)");
        const QString buildText = QStringLiteral("Build the design on the canvas: implement ") + boards
            + QStringLiteral(" in this project's code. The boards are self-contained HTML files in ") + folder()
            + QStringLiteral("; treat them as the design to build, read each one first, and don't change the board files.");
        const QString carryOnText = QStringLiteral("We're carrying on a design on the canvas in a new session. Read the boards in ") + folder()
            + QStringLiteral(", newest ") + boards
            + QStringLiteral(", then say in a line or two what they show and wait for what to change next. Don't change any code or board yet.");
        const auto inputs = [this] {
            // Joins session id and text with a bar so that one comparison covers both.
            // section(u'|', 1) later drops the id and keeps the whole text, even if the text has
            // bars itself.
            QStringList out;
            for (const QJsonValue &v : m_service->received(QStringLiteral("input")))
                out << v.toObject().value("sessionId").toString() + u'|' + v.toObject().value("text").toString();
            return out;
        };
        const int before = inputs().size();
        // With nothing selected, the button has to find the group's agent by itself. The check
        // after the click shows that it also selects that session.
        m_app->selection().setSelection(std::nullopt);
        QTest::mouseClick(build->button()->leadPart(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(inputs().size(), before + 1, 10000);
        QCOMPARE(inputs().last(), QStringLiteral("a|") + buildText);
        QCOMPARE(m_app->selection().selection(), std::optional<QString>("a"));

        // The menu's two new-session items each make a session beside it and send it the text.
        const auto item = [build](const QString &title) -> QAction * {
            auto *menu = new QMenu(build);
            build->fillMenu(menu);
            for (QAction *a : menu->actions())
                if (a->text() == title)
                    return a;
            return nullptr;
        };
        // Counted before either new-session item is triggered, so that the total can be required
        // to grow by exactly two, one session for each.
        const int created = m_service->received(QStringLiteral("session.create")).size();
        item(QStringLiteral("Build in a New Session"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(inputs().size(), before + 2, 10000);
        QVERIFY(!inputs().last().startsWith(QStringLiteral("a|")));
        QCOMPARE(inputs().last().section(u'|', 1), buildText);
        item(QStringLiteral("Continue in a New Session"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(inputs().size(), before + 3, 10000);
        QCOMPARE(inputs().last().section(u'|', 1), carryOnText);
        QCOMPARE(m_service->received(QStringLiteral("session.create")).size(), created + 2);
        QVERIFY(!item(QStringLiteral("Prototype (Coming Soon)"))->isEnabled());
        QVERIFY(!item(QStringLiteral("Prototype in a New Session (Coming Soon)"))->isEnabled());

        // While the target works only the two new-session items can be used.
        m_app->selection().setSelection(QStringLiteral("a"));
        QJsonObject a = sessionJson(QStringLiteral("a"), QStringLiteral("working"));
        a.insert("group", g);
        a.insert("cwd", m_dir.path() + QStringLiteral("/project"));
        m_service->push(QJsonObject {{"type", "session.updated"}, {"session", a}});
        QTRY_COMPARE_WITH_TIMEOUT(build->help(), QStringLiteral("a is still working"), 5000);
        QVERIFY(build->button()->isControlEnabled());
        QVERIFY(!build->button()->isLeadEnabled());
        QVERIFY(!item(QStringLiteral("Build"))->isEnabled());
        QVERIFY(item(QStringLiteral("Build in a New Session"))->isEnabled());
        QVERIFY(item(QStringLiteral("Continue in a New Session"))->isEnabled());
        // A click on the disabled lead must send nothing. As there is no event to wait for, the
        // test lets some time pass and checks that the number of inputs still stands at the three
        // sent before.
        QTest::mouseClick(build->button()->leadPart(), Qt::LeftButton);
        settle(300);
        QCOMPARE(inputs().size(), before + 3);
        // Still gold, its label dimmed while the chevron stays in full ink.
        QVERIFY2(buttonShown(true).isEmpty(), qPrintable(buttonShown(true)));

        // A group without an agent, and a canvas of this group without boards: all disabled.
        CanvasBuildButton lonely(m_app.get(), QStringLiteral("nobody"), ToolTab {Tool::canvas, std::nullopt});
        QCOMPARE(lonely.help(), QStringLiteral("No agent in this group to build it"));
        QVERIFY(!lonely.button()->isControlEnabled());
        // This group has an agent but canvas-9 has no boards, so the help gives a different reason
        // from the button above, where the agent is what is lacking.
        CanvasBuildButton empty(m_app.get(), g, ToolTab {Tool::canvas, QStringLiteral("canvas-9")});
        QCOMPARE(empty.help(), QStringLiteral("Nothing on the canvas to build yet"));
        QVERIFY(!empty.button()->isControlEnabled());
        QCOMPARE(empty.button()->controlOpacity(), 0.38);
        saveArtifact(pane(), QStringLiteral("canvas-build-button-working"));
    }
    void marksOnThePageGoWithTheDesignSessionsPrompt()
    {
        // One board, so the page's notes land on it.
        for (const QString &f : QDir(folder()).entryList({QStringLiteral("*.html")}, QDir::Files))
            QFile::remove(folder() + u'/' + f);
        writeFile(folder() + QStringLiteral("/R1 Hero.html"), board("Hero"));
        QTRY_COMPARE_WITH_TIMEOUT(renderedBoards(), 1, 5000);
        QJsonObject a = sessionJson(QStringLiteral("a"), QStringLiteral("idle"));
        a.insert("group", g);
        a.insert("cwd", m_dir.path() + QStringLiteral("/project"));
        // The previous test left the session working, so it is put back to idle before a prompt is
        // typed for it.
        m_service->push(QJsonObject {{"type", "session.updated"}, {"session", a}});
        QTRY_COMPARE_WITH_TIMEOUT(m_app->links().localLink()->session("a")->status, SessionStatus::idle, 5000);
        m_app->selection().setSelection(QStringLiteral("a"));
        const auto composerOf = [this]() -> views::PaneComposer * {
            for (views::PaneComposer *c : m_view->findChildren<views::PaneComposer *>())
                if (c->sessionId() == QLatin1String("a") && c->isVisible())
                    return c;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(composerOf(), 5000);
        // The composer and its chip belong to the view, which may destroy them while the test
        // runs; a QPointer then becomes null where a plain pointer would dangle.
        QPointer<views::PaneComposer> composer = composerOf();
        QVERIFY(!composer->annotationsChip());

        // Two notes placed on the board, reported by the page; the composer shows them on its chip.
        placeNote();
        // A note counts only once the page has reported it back. Waiting here before placing the
        // next one keeps the two notes in a known order.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasMarks(g).size(), size_t(1), 5000);
        placeNote();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasMarks(g).size(), size_t(2), 5000);
        QTRY_VERIFY(composer->annotationsChip());
        QPointer<views::AnnotationsChip> chip = composer->annotationsChip();
        QTRY_COMPARE(chip->count(), 2);
        QCOMPARE(chip->accessibleName(), QStringLiteral("2 annotations"));
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(chip->showsList());
        // The list groups the marks by board, so two notes on one board make one section with two
        // rows. The section title is the file name without its extension.
        QCOMPARE(chip->list()->sectionTitles(), QStringList {QStringLiteral("R1 Hero")});
        QCOMPARE(chip->list()->rowTitles().front().size(), 2);
        saveArtifact(chip->list(), QStringLiteral("canvas-annotations-list-live"));
        QVERIFY2(textInk(picture(chip->list()), chip->list(), QStringLiteral("Hero")) >= 30,
                 qPrintable(textInkSeen(picture(chip->list()), chip->list(), QStringLiteral("Hero"))));

        // Removing one from the list asks the page, whose report takes it off the chip.
        const QString kept = m_app->canvases()->canvasMarks(g).front().id;
        QTest::mouseClick(chip->list()->removeButtons().back(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasMarks(g).size(), size_t(1), 5000);
        QCOMPARE(m_app->canvases()->canvasMarks(g).front().id, kept);
        QTRY_COMPARE(composer->annotationsChip()->count(), 1);
        placeNote();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->canvases()->canvasMarks(g).size(), size_t(2), 5000);
        QTRY_COMPARE(composer->annotationsChip()->count(), 2);
        // A copy, because sending the prompt empties the controller's list while the ids and
        // positions are still needed for the checks below.
        const std::vector<CanvasAnnotate::Mark> marks = m_app->canvases()->canvasMarks(g);
        if (composer->annotationsChip()->showsList())
            composer->annotationsChip()->list()->close();

        // The prompt goes with the block of both marks and a picture of their board.
        const int inputsBefore = m_service->received(QStringLiteral("input")).size();
        const int uploadsBefore = m_service->received(QStringLiteral("attachment")).size();
        composer->textField()->setFocus();
        QTest::keyClicks(composer->textField(), QStringLiteral("Tighten the hero"));
        QTest::keyClick(composer->textField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("input")).size(), inputsBefore + 1, 15000);
        const QJsonArray uploads = m_service->received(QStringLiteral("attachment"));
        // Both marks are on the same board, so they share one picture and just one upload is
        // added.
        QCOMPARE(uploads.size(), uploadsBefore + 1);
        const QString picture = uploads.last().toObject().value("name").toString();
        // The number in the name differs from run to run, so the name is taken from the upload,
        // checked for its form and then used to build the expected prompt.
        QVERIFY2(QRegularExpression(QStringLiteral("^annotated-[0-9]+\\.png$")).match(picture).hasMatch(), qPrintable(picture));
        const QString text = m_service->received(QStringLiteral("input")).last().toObject().value("text").toString();
        // This service takes one line per prompt, so the composer flattens the block's lines.
        const QString expected = QStringLiteral("Tighten the hero <canvas-annotations count=\"2\"> My feedback on the canvas boards in ") + folder()
            + QStringLiteral(". Each picture shows a board with my marks drawn on it: - R1 Hero: /home/standin/.quorvel/attachments/a/") + picture
            + QStringLiteral(" 1. note on R1 Hero at (%1, %2): \"\" 2. note on R1 Hero at (%3, %4): \"\" Act on these in the boards. </canvas-annotations>")
                  .arg(marks[0].x).arg(marks[0].y).arg(marks[1].x).arg(marks[1].y);
        // The board is 400x300 and each click was aimed at half its width and a third of its
        // height, which gives (200, 100). Two units of slack allow for the click being cut to a
        // whole pixel while the board is shown zoomed.
        for (const CanvasAnnotate::Mark &m : marks)
            QVERIFY(std::abs(m.x - 200) <= 2 && std::abs(m.y - 100) <= 2);
        QVERIFY(!PromptAssembly::takesMultiLine(m_app->runtime().daemonVersion()));
        QCOMPARE(text, expected);
        QCOMPARE(m_service->received(QStringLiteral("input")).last().toObject().value("sessionId").toString(), QStringLiteral("a"));

        // Then the marks are sent: they leave the state, the page is told, the chip goes.
        QTRY_VERIFY(m_app->canvases()->canvasMarks(g).empty());
        QTRY_VERIFY(!composer->annotationsChip());
        // The page is told by id which marks have gone out, in the same order as they were listed.
        // The controller's own list being empty would not show that the page had dropped its
        // notes.
        const QStringList told = got(QStringLiteral("annotate.markSent"));
        QVERIFY(!told.isEmpty());
        const QJsonArray ids = QJsonDocument::fromJson(told.last().toUtf8()).object().value("ids").toArray();
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(0).toString(), marks.at(0).id);
        QCOMPARE(ids.at(1).toString(), marks.at(1).id);
        // The page itself holds no marks any more: its next report is empty.
        QCOMPARE(js(pane()->page(), QStringLiteral("document.querySelectorAll('.note').length")).toInt(), 0);
    }

    // The header's publish button works on this canvas's folder through this computer's service.
    void thePublishButtonPublishesThisCanvas()
    {
        PublishButton *button = pane()->publishButton();
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Publish"));
        // Clears what the service has recorded so far, so that the single publish request awaited
        // below must come from this test.
        m_service->forget();
        button->click();
        QTRY_VERIFY(button->popover());
        // The open popover is also held in the presentation state under the canvas's group, so the
        // state and the widget are checked together.
        QCOMPARE(m_app->presentation().publishPopoverGroup(), std::optional<QString>(g));
        button->popover()->publish();
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.canvas")).size(), 1);
        const QJsonObject sent = m_service->received(QStringLiteral("publish.canvas")).first().toObject();
        // The request names the project folder, the session's cwd, and not the canvas folder
        // beneath it.
        QCOMPARE(sent.value("cwd").toString(), m_dir.path() + QStringLiteral("/project"));
        // A first publish names neither the group nor a canvas of its own.
        QVERIFY(!sent.contains("canvas"));
        QTRY_COMPARE(button->text(), QStringLiteral("Published"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class, for the slots to be found and linked.
QTEST_MAIN(TestCanvasViewsPane)
#include "test_canvas_views_pane.moc"
