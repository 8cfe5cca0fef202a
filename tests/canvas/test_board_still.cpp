// Board stills: a board that links a stylesheet, a picture and a script on a loopback server
// shows without them, and the server receives no request; a still whose blocking cannot be
// put in place shows nothing; clicks pass through a still to what lies behind.

#include "tests/browser/PageServer.h"
#include "tests/canvas/CanvasPages.h"

#include "Features/Canvas/Views/BoardStillView.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quorvel;
using namespace quorvel::test;

// Shows a board as a still above a widget that counts clicks, and looks at it from four sides: the
// page's own state, the server's request counts, the widget below and the drawn pixels. The
// board's text refers to the server's addresses, and the server has real answers ready for them,
// so a request that got through would leave a trace. A second check makes the blocking fail and
// expects an empty page.
class ClickCounter : public QWidget {
public:
    using QWidget::QWidget;
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

class TestBoardStill : public QObject {
    Q_OBJECT

    PageServer m_server;

    QString board() const
    {
        // The paragraph has no colour of its own, so red words could come only from the linked
        // stylesheet, and window.ran only from the linked script.
        return QStringLiteral("<!doctype html><html><head><meta name=\"board\" content=\"400x300\"><title>Still</title>"
                              "<link rel=stylesheet href=\"%1\"><script src=\"%2\"></script></head>"
                              "<body style=\"margin:0;background:rgb(10,200,30)\"><p id=t>still</p><img src=\"%3\"></body></html>")
            .arg(m_server.url(QStringLiteral("/style.css")), m_server.url(QStringLiteral("/app.js")), m_server.url(QStringLiteral("/pic.png")));
    }

private slots:
    void initTestCase()
    {
        m_server.page("/style.css", "p{color:rgb(255,0,0)}", "text/css");
        m_server.page("/app.js", "window.ran=true", "text/javascript");
        m_server.page("/pic.png", "x", "image/png");
    }

    void aStillShowsWithoutAnyRequestLeaving()
    {
        ClickCounter behind;
        behind.resize(400, 300);
        auto *still = new BoardStillView(board(), &behind);
        still->resize(400, 300);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        QVERIFY(still->isLoaded());
        QVERIFY(qobject_cast<QWebEnginePage *>(still->page()->engineObject())->profile()->isOffTheRecord());
        // The element is tested for first because the script may run before the document has been
        // parsed.
        QCOMPARE(waitJs(still->page(), QStringLiteral("document.getElementById('t')?document.getElementById('t').textContent:''"), QStringLiteral("still")),
                 QStringLiteral("still"));
        // Once the document is complete its linked resources have been settled, so the checks
        // below do not run ahead of a late stylesheet or script.
        QCOMPARE(waitJs(still->page(), QStringLiteral("String(document.readyState)"), QStringLiteral("complete")), QStringLiteral("complete"));
        QCOMPARE(js(still->page(), QStringLiteral("getComputedStyle(document.getElementById('t')).color")).toString(), QStringLiteral("rgb(0, 0, 0)"));
        QCOMPARE(js(still->page(), QStringLiteral("String(window.ran)")).toString(), QStringLiteral("undefined"));
        QCOMPARE(js(still->page(), QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
        // One each for the stylesheet, the script and the picture; more blocked requests are
        // allowed.
        QVERIFY(still->blocked() >= 3);
        QCOMPARE(m_server.served(QStringLiteral("/style.css")) + m_server.served(QStringLiteral("/app.js")) + m_server.served(QStringLiteral("/pic.png")), 0);
        // A click on the still reaches the widget behind it.
        QTest::qWait(100);
        // A web view passes its input to an inner widget, its focus proxy, so that is the one that
        // must let the mouse through.
        QWidget *target = still->focusProxy() ? still->focusProxy() : still;
        QVERIFY(target->testAttribute(Qt::WA_TransparentForMouseEvents));
        // childAt() passes over widgets that are transparent for the mouse, so a null result means
        // the click belongs to the parent itself.
        QWidget *hit = behind.childAt(QPoint(50, 50));
        QTest::mouseClick(hit ? hit : &behind, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(behind.clicks, 1);
        // The picture shows the board's own ground and its words in the page's default black,
        // never the red the blocked stylesheet would give them.
        const QImage shot = picture(&behind);
        // This point lies well away from the paragraph in the upper left, so only the background
        // is sampled.
        const QColor ground = colourAt(shot, &behind, still, QPointF(300, 200));
        QVERIFY2(colourDistance(ground, QColor(10, 200, 30)) < 12, qPrintable(ground.name()));
        const QRect words(0, 0, 80, 40);
        QVERIFY2(inkedPixels(shot, &behind, still, Qt::black, words) >= 20, "the still's words are not drawn");
        QCOMPARE(inkedPixels(shot, &behind, still, QColor(255, 0, 0), words), 0);
        saveArtifact(shot, QStringLiteral("board-still"));
    }

    void aStillWithoutItsBlockingShowsNothing()
    {
        // The function given here reports that the blocking could not be installed.
        BoardStillView still(board(), nullptr, [](QObject *, QObject *) { return false; });
        still.resize(400, 300);
        still.show();
        QVERIFY(QTest::qWaitForWindowExposed(&still));
        QVERIFY(!still.isLoaded());
        // Leaves time for a late load to show itself before the page is found empty.
        QTest::qWait(300);
        QCOMPARE(js(still.page(), QStringLiteral("document.body?document.body.innerHTML:''")).toString(), QString());
        QCOMPARE(m_server.served(QStringLiteral("/style.css")), 0);
    }
};

QTEST_MAIN(TestBoardStill)
#include "test_board_still.moc"
