// A board highlight in the assembled application against the stand-in service: a finished line
// of the typed thread whose reel holds a board of the project's canvas, which the stand-in
// serves from disk. The command center's tile draws that board in cover fit, and the viewer
// that a real click opens draws all of it; both probed in their pictures.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"

#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "Features/Highlights/Views/HighlightViewer.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// This path is only a name in the service's data: initTestCase maps it through `canvasFolders` to
// a real folder under `m_dir`. The session's `cwd`, the tile's `cwd` and the map's key must all be
// this same string, or the board cannot be found.
const QString project = QStringLiteral("/home/ada/shop");
const QString file = QString::fromUtf8("R1 \u00B7 Login.html");

// Green with a blue block in the last 320 by 200 of its 1280 by 800.
const QByteArray boardText = "<!doctype html><html><head><meta name=\"board\" content=\"1280x800\"><title>Login</title><style>html,body{"
                             "margin:0;background:rgb(10,200,30)}#corner{position:absolute;left:960px;top:600px;width:320px;"
                             "height:200px;background:rgb(20,40,230)}</style></head><body><div id=corner></div></body></html>";

// Tries each top-level widget itself, then its descendants, and gives the first visible match, or
// null while there is none, so it can serve as the condition of a polling macro. With several
// visible matches the order of the top-level widgets decides.
template <class T>
T *shown()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *w = qobject_cast<T *>(top); w && w->isVisible())
            return w;
        for (T *w : top->findChildren<T *>())
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

} // namespace

class TestBoardHighlightsApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after `m_dir`, whose folder it runs in, so it is also destroyed first;
    // cleanupTestCase resets it earlier still.
    std::unique_ptr<RunningApp> m_running;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        // Fixed to light, since the reel's artifact is saved under a name ending in "light".
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        const QString disk = m_dir.filePath(QStringLiteral("shop"));
        QVERIFY(QDir().mkpath(disk + QStringLiteral("/.quorvel/canvas")));
        QFile f(disk + QStringLiteral("/.quorvel/canvas/") + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(boardText);
        // Closed before the application starts, since buffered bytes might otherwise not be on
        // disk when the service reads the board.
        f.close();
        QJsonObject s1 = standinSession(QStringLiteral("s1"), QStringLiteral("idle"));
        s1.insert(QStringLiteral("cwd"), project);
        s1.insert(QStringLiteral("title"), QStringLiteral("Login page"));
        m_running = std::make_unique<RunningApp>(m_dir.path());
        const QJsonObject more {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                                        {QStringLiteral("name"), QStringLiteral("Desk")},
                                                                        {QStringLiteral("talk"), 1}}},
                                {QStringLiteral("canvasFolders"), QJsonObject {{project, disk}}}};
        QVERIFY(m_running->start({s1}, std::nullopt, more));
        m_running->window()->resize(1280, 860);
    }
    void cleanupTestCase() { m_running.reset(); }

    void theReelAndTheViewerDrawTheBoard()
    {
        Application *state = m_running->state();
        state->presentation().setShowsCommandCenter(true);
        QTRY_VERIFY_WITH_TIMEOUT(shown<CommandCenterPage>(), 10000);
        CommandCenterPage *page = shown<CommandCenterPage>();
        // The tile states no width or height, so the 1280 by 800 expected below has to come from
        // the board's own meta tag.
        const QJsonObject board {{"id", "t1"}, {"kind", "board"}, {"at", "2026-01-01T10:00:00.000Z"}, {"caption", "Login board"},
                                 {"cwd", project}, {"file", file}};
        // The id "f1" comes back as the row "typed-f1", and "s1" is the session the application
        // was started with.
        const QJsonObject line {{"id", "f1"}, {"at", "2026-01-01T10:02:00.000Z"}, {"kind", "finished"}, {"text", "Built the login page"},
                                {"session", "s1"}, {"title", "Login page"},
                                {"highlights", QJsonObject {{"tiles", QJsonArray {board}}, {"words", QJsonArray {}}}}};
        m_running->push(QJsonObject {{"type", "talk.entry"}, {"entry", line}});
        QTRY_VERIFY_WITH_TIMEOUT(page->rowWidget(QStringLiteral("typed-f1")), 10000);
        QWidget *row = page->rowWidget(QStringLiteral("typed-f1"));
        QTRY_VERIFY(row->findChild<HighlightTileButton *>());
        HighlightTileButton *tile = row->findChild<HighlightTileButton *>();
        HighlightTileView *view = tile->tileView();
        QCOMPARE(view->fit(), HighlightTileView::Fit::cover);
        // The board came through the service, and it is drawn, not named.
        QTRY_VERIFY_WITH_TIMEOUT(view->showsBoard(), 20000);
        QCOMPARE(view->boardSize(), QSizeF(1280, 800));
        // Worked out from the tile's live size, so no layout width is assumed. A 640 by 300 tile,
        // say, gives the larger of 0.5 and 0.375, and the board is drawn 640 by 400 from the
        // top-left corner.
        const double s = HighlightTileView::boardScale(view->size(), view->boardSize(), HighlightTileView::Fit::cover);
        QCOMPARE(view->boardFrame(), QRectF(0, 0, 1280 * s, 800 * s));
        QTest::qWait(100);
        QImage picture = test::picture(m_running->window());
        const QColor green(10, 200, 30), blue(20, 40, 230);
        // In cover fit the board is at least as large as the tile, so 30% of the tile is at most
        // 30% of the board. The blue block begins at 75% both ways, so this point is green at any
        // tile size.
        QVERIFY(colourDistance(colourAt(picture, m_running->window(), view, QPointF(view->width() * 0.3, view->height() * 0.3)), green) < 40);
        // Where the blue block falls in the tile, if the tile shows that far.
        const QPointF corner(1100 * s, 700 * s);
        // Board point (1100, 700) lies within the block's 960 to 1280 by 600 to 800. In a 640 by
        // 300 tile it would fall at y 350, below the edge, and there is nothing to probe.
        if (corner.x() < view->width() && corner.y() < view->height())
            QVERIFY(colourDistance(colourAt(picture, m_running->window(), view, corner), blue) < 40);
        saveArtifact(m_running->window(), QStringLiteral("highlight-board-app-reel-light"));

        // A click opens the viewer, which shows the whole board.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(page->highlightSheet() && page->highlightSheet()->isVisible(), 10000);
        // A guarded pointer, which turns null if the dialog is deleted while the test still waits
        // on it.
        QPointer<QDialog> sheet = page->highlightSheet();
        HighlightTileView *whole = nullptr;
        // The assignment runs again on each poll, so `whole` ends as the view that passed; the
        // null test must come before isVisible.
        QTRY_VERIFY_WITH_TIMEOUT((whole = sheet->findChild<HighlightTileView *>()) && whole->isVisible(), 10000);
        QCOMPARE(whole->fit(), HighlightTileView::Fit::whole);
        QTRY_VERIFY_WITH_TIMEOUT(whole->showsBoard(), 20000);
        // Whole fit may leave bands beside the board, so the probes count from the frame's corner,
        // not the view's. 30% is board point (384, 240), green; 90% is (1152, 720), inside the
        // blue block.
        const QRectF frame = whole->boardFrame();
        QTest::qWait(100);
        picture = test::picture(sheet);
        QVERIFY(colourDistance(colourAt(picture, sheet, whole, frame.topLeft() + QPointF(frame.width() * 0.3, frame.height() * 0.3)), green) < 40);
        QVERIFY(colourDistance(colourAt(picture, sheet, whole, frame.topLeft() + QPointF(frame.width() * 0.9, frame.height() * 0.9)), blue) < 40);
        saveArtifact(sheet, QStringLiteral("highlight-board-app-viewer"));
        sheet->close();
    }
};

QTEST_MAIN(TestBoardHighlightsApp)
#include "test_board_highlights_app.moc"
