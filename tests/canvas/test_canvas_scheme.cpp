// The canvas scheme in real pages: the canvas page and boards served, containment (also
// through symbolic links), content types, the freeze script in force (animation frames stop
// after load, reduced motion answers "reduce"), a rewritten board's new text at the next load,
// one canvas's page kept from another's boards, and browser tabs without the scheme. The first
// canvas page of the process shares the browser tabs' renderer, so the first test here makes it.

#include "tests/canvas/CanvasPages.h"
#include "tests/support/LateFifoWriter.h"

#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Canvas/Model/CanvasScheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Board text for aBoardRunsFrozen. atLoad starts at -1 and takes the handle that
// requestAnimationFrame gives inside the load listener, and loadedAt keeps the time of that
// moment, so the test can tell a frame granted at load from one refused later. The media queries
// run while the body is parsed, so the freeze script must be in force before then. One query is in
// capitals and has no space after its colon, to show that its spelling does not change the answer.
const QByteArray animated =
    "<!doctype html><html><head><title>Moving</title><meta name=\"board\" content=\"400x300\"></head><body><p id=t>one</p>"
    "<script>window.atLoad=-1;addEventListener('load',()=>{window.loadedAt=performance.now();window.atLoad=requestAnimationFrame(()=>{});});"
    "window.reduce=matchMedia('(prefers-reduced-motion: reduce)').matches;"
    "window.noPref=matchMedia('(PREFERS-REDUCED-MOTION:no-preference)').matches;"
    "window.print=matchMedia('print').media;</script></body></html>";

} // namespace

// Qt Test runs these slots in the order they are declared. The renderer test relies on making the
// process's first canvas page, so a new test that makes one belongs below it. The tests share one
// temporary folder, filled once by initTestCase, and what a test writes there stays for those
// after it. Resolution, content types and the script's place are checked by direct calls to
// Canvas; the other tests go through real pages.
class TestCanvasScheme : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The secret.txt that initTestCase writes lies one step above this folder and outside.txt
    // three steps above it, so the paths and the link that must be refused have a real file to
    // reach.
    QString folderA() const { return m_dir.path() + QStringLiteral("/a/.quorvel/canvas"); }
    QString folderB() const { return m_dir.path() + QStringLiteral("/b/.quorvel/canvas"); }

private slots:
    void initTestCase()
    {
        writeFile(folderA() + QStringLiteral("/R2 \u00B7 Hero.html").toUtf8(), "<!doctype html><html><head><title>Hero</title></head><body>hero</body></html>");
        writeFile(folderA() + QStringLiteral("/moving.html"), animated);
        writeFile(folderA() + QStringLiteral("/img/logo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, 'x'));
        writeFile(folderA() + QStringLiteral("/style.css"), "p{color:red}");
        writeFile(folderA() + QStringLiteral("/data.json"), "{}");
        writeFile(folderA() + QStringLiteral("/app.js"), "1");
        writeFile(folderA() + QStringLiteral("/blob.qzx"), "??");
        writeFile(folderA() + QStringLiteral("/rewritten.html"), "<html><head><title>old</title></head><body>old</body></html>");
        writeFile(m_dir.path() + QStringLiteral("/a/.quorvel/secret.txt"), "secret");
        writeFile(m_dir.path() + QStringLiteral("/outside.txt"), "outside");
        // The link lies inside the canvas folder and its target outside, so a check of the path's
        // text alone would let it through. Resolution has to follow the link before it compares
        // folders.
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/outside.txt"), folderA() + QStringLiteral("/link.txt")));
        // This name exists in folder B and not in A, while style.css exists in A and not in B. The
        // isolation test uses one in each direction.
        writeFile(folderB() + QStringLiteral("/onlyB.html"), "<title>B</title>");
    }

    // A browser tab and the first canvas in one renderer, a second canvas in one of its own;
    // a board and its script of the same names in both folders show each canvas its own.
    void theFirstCanvasSharesTheTabsRendererAndKeepsItsOwnFiles()
    {
        // Both folders get the same two names with different contents, so an answer taken from the
        // wrong folder, or kept from the other canvas, shows in the text instead of passing
        // unnoticed.
        writeFile(folderA() + QStringLiteral("/same.html"), "<html><head><script src=\"same.js\"></script></head><body>A</body></html>");
        writeFile(folderA() + QStringLiteral("/same.js"), "document.title='script A';");
        writeFile(folderB() + QStringLiteral("/same.html"), "<html><head><script src=\"same.js\"></script></head><body>B</body></html>");
        writeFile(folderB() + QStringLiteral("/same.js"), "document.title='script B';");
        // The tab loads before the first canvas is made, so its renderer is already running when
        // the canvas page has to join it.
        AnyPage tab(web::PageSetup {BrowserPage::sharedProfile(), {}, nullptr, {}});
        QVERIFY(loaded(&tab, QUrl(QStringLiteral("data:text/html,<title>tab</title>"))));
        CanvasPage a(folderA());
        QVERIFY(loaded(&a, Canvas::baseURL()));
        CanvasPage b(folderB());
        QVERIFY(loaded(&b, Canvas::baseURL()));
        // A property that is missing or not yet set converts to 0. The checks for a pid above 0
        // keep two such zeros from passing as one shared renderer.
        const auto pid = [](WebPage *page) { return page->engineObject()->property("renderProcessPid").toLongLong(); };
        QVERIFY(pid(&tab) > 0);
        QCOMPARE(pid(&a), pid(&tab));
        QVERIFY(pid(&b) > 0 && pid(&b) != pid(&a));
        // The board goes into a frame of the canvas page, which has the same origin, so the page's
        // own script may read the frame's document. The board's relative same.js resolves to
        // /b/same.js and so passes through the same handler.
        const QString board = QStringLiteral("(function(){var f=document.createElement('iframe');f.id='same';f.src='/b/same.html';"
                                             "document.body.appendChild(f);return 0;})()");
        // Gives an empty string until the frame has a body, which lets waitJs go on asking. The
        // title comes from same.js and the body text from same.html, so "script A A" proves both
        // files came from folder A; a script from the wrong folder would read "script B A".
        const QString shown = QStringLiteral("(function(){var d=document.getElementById('same').contentDocument;"
                                             "return d&&d.body?d.title+' '+d.body.textContent:'';})()");
        js(&a, board);
        QCOMPARE(waitJs(&a, shown, QStringLiteral("script A A")), QStringLiteral("script A A"));
        js(&b, board);
        QCOMPARE(waitJs(&b, shown, QStringLiteral("script B B")), QStringLiteral("script B B"));
        // The scheme is on the tabs' profile now; a tab still reaches none of it.
        QVERIFY(!loaded(&tab, QUrl(QStringLiteral("quorvel-canvas://canvas/b/same.html"))));
    }

    // In the file column a leading "A/" means folder A, a path starting with ":/" is a Qt
    // resource, and an empty string means the URL must be refused.
    void resolutionKeepsInsideItsFolder_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        QTest::newRow("base") << "quorvel-canvas://canvas/" << ":/Plugins/canvas/index.html";
        QTest::newRow("base without slash") << "quorvel-canvas://canvas" << ":/Plugins/canvas/index.html";
        QTest::newRow("page file") << "quorvel-canvas://canvas/canvas.js" << ":/Plugins/canvas/canvas.js";
        QTest::newRow("shared") << "quorvel-canvas://canvas/_shared/base.css" << ":/Plugins/_shared/base.css";
        // The escapes decode to a space, the middle dot and a space, so the path must be decoded
        // as UTF-8 before it is looked up on disk.
        QTest::newRow("board") << "quorvel-canvas://canvas/b/R2%20%C2%B7%20Hero.html" << "A/R2 \u00B7 Hero.html";
        QTest::newRow("picture") << "quorvel-canvas://canvas/b/img/logo.png" << "A/img/logo.png";
        // The prefix with nothing after it names the folder itself, which is no file to serve.
        QTest::newRow("board alone") << "quorvel-canvas://canvas/b/" << "";
        QTest::newRow("shared alone") << "quorvel-canvas://canvas/_shared/" << "";
        // QUrl keeps dot segments as they are written, so this row and the next reach
        // Canvas::resource unfolded.
        QTest::newRow("dot dot") << "quorvel-canvas://canvas/b/../secret.txt" << "";
        // The first ".." takes back x and the second leaves /b, so looking at the first step alone
        // would not be enough.
        QTest::newRow("dot dot twice") << "quorvel-canvas://canvas/b/x/../../y" << "";
        QTest::newRow("escaped dot dot") << "quorvel-canvas://canvas/b/%2e%2e/secret.txt" << "";
        // Here the slash is escaped too: the path has one segment until it is decoded, and then it
        // reads ../secret.txt. The check must therefore work on the decoded path.
        QTest::newRow("escaped slash") << "quorvel-canvas://canvas/b/..%2Fsecret.txt" << "";
        QTest::newRow("out of plugins") << "quorvel-canvas://canvas/_shared/../../x" << "";
        QTest::newRow("link out") << "quorvel-canvas://canvas/b/link.txt" << "";
        // The host has no part in the resolution: this URL gives the same file as one on the
        // canvas host.
        QTest::newRow("other host") << "quorvel-canvas://elsewhere/b/style.css" << "A/style.css";
    }
    void resolutionKeepsInsideItsFolder()
    {
        QFETCH(QString, url);
        QFETCH(QString, file);
        const auto resolved = Canvas::resource(QUrl(url), folderA(), Canvas::pluginsFolder());
        // The wanted path is made canonical because the temporary folder may itself be reached
        // through a link. For "A/img/logo.png", mid(1) leaves "/img/logo.png" to append to folder
        // A. canonicalFilePath is empty for a file that does not exist, so an "A/" row needs its
        // file from initTestCase, or it would expect a refusal.
        const QString want = file.startsWith(QLatin1String("A/")) ? QFileInfo(folderA() + file.mid(1)).canonicalFilePath() : file;
        QCOMPARE(resolved.value_or(QString()), want);
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("html") << "a.html" << "text/html; charset=utf-8";
        // The extension is matched without regard to case.
        QTest::newRow("htm") << "a.HTM" << "text/html; charset=utf-8";
        QTest::newRow("css") << "fonts.css" << "text/css; charset=utf-8";
        QTest::newRow("json") << "a.json" << "application/json; charset=utf-8";
        QTest::newRow("png") << "a.png" << "image/png";
        QTest::newRow("svg") << "a.svg" << "image/svg+xml";
        QTest::newRow("woff2") << "a.woff2" << "font/woff2";
        // An extension without a known type and a name without any extension both fall back to
        // plain bytes, so the caller gets a type in either case.
        QTest::newRow("unknown") << "a.qzx" << "application/octet-stream";
        QTest::newRow("none") << "blob" << "application/octet-stream";
    }
    void contentTypes()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QCOMPARE(Canvas::mimeType(file), type);
    }

    void theFreezeScriptGoesAfterTheHead_data()
    {
        QTest::addColumn<QByteArray>("html");
        // The place is counted in bytes of the UTF-8 text, not in characters.
        QTest::addColumn<int>("at");
        // The script goes behind the whole opening tag, attributes included: 15 bytes of doctype,
        // 6 of html and 13 of head make 34.
        QTest::newRow("head") << QByteArray("<!doctype html><html><head lang=x><title>t</title>") << 34;
        // A tag name that merely begins with "head" must not match. The header element takes 18
        // bytes and the real tag, in capitals, 6 more, which gives 24.
        QTest::newRow("header first") << QByteArray("<header>h</header><HEAD>x") << 24;
        // Without a head the script follows the doctype, since text before a doctype would put the
        // page in quirks mode. Two spaces and 15 bytes give 17.
        QTest::newRow("doctype only") << QByteArray("  <!DOCTYPE html><p>x") << 17;
        QTest::newRow("fragment") << QByteArray("<p>x</p>") << 0;
        // The middle dot is one character but two bytes, so the place is 2 + 6 = 8; a count in
        // characters would give 7 and cut into the tag.
        QTest::newRow("multibyte before head") << QByteArray("\xC2\xB7<head>") << 8;
        QTest::newRow("head far in") << QByteArray(70000, ' ') + "<head>" << 70006;
        // The tag starts at 65533 and is 15 bytes long, so it lies across offset 65536. A search
        // that stops there would see just its first three bytes.
        QTest::newRow("head across the first bytes") << QByteArray(65533, ' ') + "<head data-x=1>" << 65548;
        // The head wins over the doctype even when it comes 70000 bytes later: 15 + 70000 + 6 =
        // 70021.
        QTest::newRow("doctype and a late head") << QByteArray("<!doctype html>") + QByteArray(70000, 'x') + "<head>" << 70021;
    }
    void theFreezeScriptGoesAfterTheHead()
    {
        QFETCH(QByteArray, html);
        QFETCH(int, at);
        const QByteArray out = Canvas::freezeBoard(html);
        // Taken together the three checks prove a pure insertion: the length grows by one script,
        // the script stands at the expected byte, and cutting it out gives the input back
        // unchanged.
        QCOMPARE(out.size(), html.size() + Canvas::boardFreezeScript().size());
        QCOMPARE(out.mid(at, Canvas::boardFreezeScript().size()), Canvas::boardFreezeScript());
        QCOMPARE(out.left(at) + out.mid(at + Canvas::boardFreezeScript().size()), html);
    }
    void aBoardThatIsNotUtf8IsServedUnchanged()
    {
        // The byte 0xff cannot occur in UTF-8. The head tag is there, so the encoding is the sole
        // reason for leaving the script out.
        const QByteArray bad("<head>\xff\xfe</head>");
        QCOMPARE(Canvas::freezeBoard(bad), bad);
    }

    void theCanvasPageAndBoardsAreServedInARealPage()
    {
        CanvasPage page(folderA());
        QVERIFY(loaded(&page, QUrl(QStringLiteral("quorvel-canvas://canvas/"))));
        QCOMPARE(page.title(), QStringLiteral("Canvas"));
        QCOMPARE(js(&page, QStringLiteral("typeof quorvelBridge.receive")).toString(), QStringLiteral("function"));
        // The answer holds status, content type and length. The length is counted on decoded text,
        // so the expected number comes from QString sizes of the board and the script, not from
        // their byte counts.
        QCOMPARE(fetched(&page, QStringLiteral("/b/R2%20%C2%B7%20Hero.html")),
                 QStringLiteral("200 text/html; charset=utf-8 %1").arg(QString::fromUtf8("<!doctype html><html><head><title>Hero</title></head><body>hero</body></html>").size()
                                                                     + QString::fromUtf8(Canvas::boardFreezeScript()).size()));
        QVERIFY(fetched(&page, QStringLiteral("/b/img/logo.png")).startsWith(QLatin1String("200 image/png")));
        QVERIFY(fetched(&page, QStringLiteral("/b/style.css")).startsWith(QLatin1String("200 text/css")));
        QVERIFY(fetched(&page, QStringLiteral("/b/data.json")).startsWith(QLatin1String("200 application/json")));
        QVERIFY(fetched(&page, QStringLiteral("/_shared/bridge.js")).startsWith(QLatin1String("200 ")));
        // A page may fold dot segments before the request is sent, so these paths do not replace
        // the direct rows of resolutionKeepsInsideItsFolder. onlyB.html is in this list because it
        // exists, but in the other canvas's folder.
        for (const char *path : {"/b/", "/b/../secret.txt", "/b/%2e%2e/secret.txt", "/b/..%2fsecret.txt", "/b/link.txt", "/b/nothing.html",
                                 "/b/onlyB.html", "/nothing.js"})
            QCOMPARE(fetched(&page, QString::fromLatin1(path)), QStringLiteral("missing"));
    }

    void aBoardRunsFrozen()
    {
        // A page of the scheme's own profile that loads a board in its main frame.
        CanvasSchemeHandler handler(folderA(), Canvas::pluginsFolder());
        AnyPage page(web::PageSetup {web::Profile::own, Canvas::schemeName, &handler, {}});
        QVERIFY(loaded(&page, QUrl(QStringLiteral("quorvel-canvas://canvas/b/moving.html"))));
        QCOMPARE(js(&page, QStringLiteral("window.devicePixelRatio")).toInt(), 1);
        QCOMPARE(js(&page, QStringLiteral("window.reduce")).toBool(), true);
        QCOMPARE(js(&page, QStringLiteral("window.noPref")).toBool(), false);
        // A query that has nothing to do with motion must still get the browser's own answer.
        QCOMPARE(js(&page, QStringLiteral("window.print")).toString(), QStringLiteral("print"));
        QVERIFY(js(&page, QStringLiteral("getComputedStyle(document.getElementById('t')).transitionDuration")).toString() == QLatin1String("0s"));
        // A positive handle shows two things: the load listener ran, as the value is no longer -1,
        // and frames were still granted at that moment, as a dropped request gives 0.
        QVERIFY(js(&page, QStringLiteral("window.atLoad")).toInt() > 0);
        // Past 800 ms after the load, a request for a frame is dropped.
        // Timers of a page that no view shows may run late, so this waits for the stop.
        QCOMPARE(waitJs(&page, QStringLiteral("String(requestAnimationFrame(()=>{}))"), QStringLiteral("0")), QStringLiteral("0"));
        // waitJs returns soon after the first dropped request, so a script that stopped frames
        // much too early would show up here as a time below 800.
        QVERIFY(js(&page, QStringLiteral("performance.now()-window.loadedAt")).toDouble() >= 800);
        page.load(QUrl());
    }

    void aRewrittenBoardShowsItsNewTextAtTheNextLoad()
    {
        CanvasSchemeHandler handler(folderA(), Canvas::pluginsFolder());
        AnyPage page(web::PageSetup {web::Profile::own, Canvas::schemeName, &handler, {}});
        const QUrl url(QStringLiteral("quorvel-canvas://canvas/b/rewritten.html"));
        QVERIFY(loaded(&page, url));
        QCOMPARE(js(&page, QStringLiteral("document.body.textContent")).toString(), QStringLiteral("old"));
        // The same page loads the same URL again, so a copy kept from the first load would bring
        // back "old".
        writeFile(folderA() + QStringLiteral("/rewritten.html"), "<html><head><title>new</title></head><body>new text</body></html>");
        QVERIFY(loaded(&page, url));
        QCOMPARE(js(&page, QStringLiteral("document.body.textContent")).toString(), QStringLiteral("new text"));
    }

    void oneCanvasCannotLoadAnothersBoard()
    {
        CanvasPage a(folderA()), b(folderB());
        QVERIFY(loaded(&a, Canvas::baseURL()));
        QVERIFY(loaded(&b, Canvas::baseURL()));
        // The URL is the same for both pages and the answers differ, so the folder belongs to the
        // page's own handler and not to the URL.
        QCOMPARE(fetched(&a, QStringLiteral("/b/onlyB.html")), QStringLiteral("missing"));
        QVERIFY(fetched(&b, QStringLiteral("/b/onlyB.html")).startsWith(QLatin1String("200 ")));
        QCOMPARE(fetched(&b, QStringLiteral("/b/style.css")), QStringLiteral("missing"));
    }

    // An agent's FIFO in the canvas folder, asked for as a board: the window goes on (a timer
    // fires while nobody writes to it) and the request fails; a board beside it still loads.
    void aFifoBoardFailsAndTheWindowGoesOn()
    {
        const QString fifo = folderA() + QStringLiteral("/pipe.html");
        // Opening a FIFO for reading blocks until some process opens it for writing, so a handler
        // that simply opened the board's file would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        CanvasPage page(folderA());
        QVERIFY(loaded(&page, Canvas::baseURL()));
        // Should the scheme open the FIFO, this writer ends its wait after a while, and the
        // test sees that the timer had not fired before it came.
        LateFifoWriter writer(fifo, std::chrono::milliseconds(15000));
        const QString answer = fetched(&page, QStringLiteral("/b/pipe.html"));
        // Stays empty until the timer has run; then it tells whether the timer came ahead of the
        // writer. If the request had held up this thread for the 15 seconds, the writer would have
        // come first and the value would be false.
        std::optional<bool> firedBeforeWriter;
        QTimer::singleShot(0, &page, [&] { firedBeforeWriter = !writer.came(); });
        QTRY_VERIFY(firedBeforeWriter.has_value());
        // The writer is stopped before the checks below, as a failing one returns from the test at
        // once.
        writer.stop();
        QVERIFY(*firedBeforeWriter);
        QCOMPARE(answer, QStringLiteral("missing"));
        QVERIFY(fetched(&page, QStringLiteral("/b/R2%20%C2%B7%20Hero.html")).startsWith(QLatin1String("200 text/html")));
        // Folder A is shared with the other tests, so the FIFO must not stay behind in it.
        QVERIFY(QFile::remove(fifo));
    }

    void aBrowserTabCannotLoadTheScheme()
    {
        AnyPage page(web::PageSetup {BrowserPage::sharedProfile(), {}, nullptr, {}});
        QVERIFY(!loaded(&page, Canvas::baseURL()));
        // "Canvas" is the title the served page has in theCanvasPageAndBoardsAreServedInARealPage,
        // so this also catches a load that reports failure but shows the page.
        QVERIFY(page.title() != QLatin1String("Canvas"));
    }
};

QTEST_MAIN(TestCanvasScheme)
#include "test_canvas_scheme.moc"
