// A paired computer's canvas tab: its session's folder does not exist on this disk, the tab
// shows the boards its service lists and serves, a board rewritten on the service's side
// shows within a listing, "Show in Files" is not offered and no folder appears here.

#include "tests/canvas/CanvasPages.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/CanvasController.h"
#include "App/CanvasPane.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "TestApplication.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Used both as the session's cwd and as the key under which the service finds the real folder, so
// the two uses have to stay the same text.
const QString farProject = QStringLiteral("/nonexistent-computer/p/app");

} // namespace

// Both computers live in this process. The service reads boards from a temporary folder that
// stands in for farProject, and the application knows them through the link alone. A path used on
// the wrong side therefore finds nothing.
class TestCanvasRemoteTab : public QObject {
    Q_OBJECT

    QTemporaryDir m_disk;
    std::unique_ptr<LinkService> m_far;
    // Owned here until setRemoteLinks; from then on the application ends the link, and cleanup
    // gives the pointer up.
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;

    // Kept apart from the application's own folder, which lies beside it under "app".
    QString farFolder() const { return m_disk.path() + QStringLiteral("/far"); }

private slots:
    void initTestCase()
    {
        QVERIFY(!QFileInfo::exists(farProject));
        writeFile(farFolder() + QStringLiteral("/.quorvel/canvas/g1/canvas-1/R1 \u00B7 Hero.html"),
              "<title>Landing</title><meta name='board' content='1440x900'>hero one");
        // A board with no title, no size and no middle dot in its name still counts as one of the
        // two.
        writeFile(farFolder() + QStringLiteral("/.quorvel/canvas/g1/canvas-1/R2 Cards.html"), "cards");
        QJsonObject s = sessionJson(QStringLiteral("s1"));
        s.insert(QLatin1String("cwd"), farProject);
        s.insert(QLatin1String("group"), QStringLiteral("g1"));
        // Maps the session's cwd to the folder on this disk, so the service can serve a project
        // path that does not exist.
        m_link = connectToNewService(m_far, LinkClock::system(), {}, QJsonArray {s},
                                     QJsonObject {{"canvasFolders", QJsonObject {{farProject, farFolder()}}}});
        QVERIFY(m_link);
        // The offer arrives after the connection is made, hence the wait.
        QTRY_VERIFY(m_link->client<MacCanvas>()->isOffered());
        m_app = makeApplication(m_disk.path() + QStringLiteral("/app"));
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        // The state takes the link: it ends the paired computers' links it holds.
        m_app->links().setRemoteLinks({m_link.get()});
        m_app->links().setShownComputer(m_link->id());
    }

    // The link is released and not deleted, since the application ends it and a second delete
    // would follow otherwise. The hosts go before the application they were built on.
    void cleanupTestCase()
    {
        (void)m_link.release();
        m_hosts.reset();
        m_app.reset();
        m_far.reset();
    }

    void theTabShowsTheServicesBoards()
    {
        // The tab's id is the last part of the folder, g1/canvas-1, and of the key its zoom is
        // reported under.
        const ToolTab tab {Tool::canvas, QStringLiteral("canvas-1")};
        m_app->browsers()->show(tab, QStringLiteral("g1"));
        QCOMPARE(m_app->canvases()->remoteCanvasLink(QStringLiteral("g1")), m_link.get());
        QCOMPARE(m_app->canvases()->remoteCanvasRef(QStringLiteral("g1"), tab), MacCanvas::ref(farProject, QStringLiteral("g1"), QStringLiteral("canvas-1")));
        // A local pane without a workspace around it. It is destroyed when the test returns,
        // before cleanup takes away the application and hosts it was given.
        CanvasPane pane(m_app.get(), m_hosts->comments, m_hosts->browser, QStringLiteral("g1"), tab);
        pane.resize(1000, 700);
        pane.show();
        QTRY_COMPARE_WITH_TIMEOUT(pane.boards().size(), size_t(2), 20000);
        QCOMPARE(pane.boards().front().file, QStringLiteral("R1 \u00B7 Hero.html"));
        QCOMPARE(pane.boards().front().width, 1440);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->canvases()->canvasZoomShown().count(QStringLiteral("g1/canvas-1")), 20000);
        CanvasPage *page = pane.page();
        QCOMPARE(js(page, QStringLiteral("document.querySelectorAll('.board').length")).toInt(), 2);
        // The file name percent-encoded as UTF-8: the space is %20 and the middle dot %C2%B7.
        const QString hero = QStringLiteral("/b/R1%20%C2%B7%20Hero.html");
        QVERIFY(fetched(page, hero).startsWith(QLatin1String("200 text/html")));
        // Only board pages come over the wire.
        QCOMPARE(fetched(page, QStringLiteral("/b/img/logo.png")), QStringLiteral("missing"));
        QCOMPARE(fetched(page, QStringLiteral("/b/gone.html")), QStringLiteral("missing"));

        // Rewritten there: the next listing renders it, and its page has the new text.
        writeFile(farFolder() + QStringLiteral("/.quorvel/canvas/g1/canvas-1/R1 \u00B7 Hero.html"),
              "<title>Landing</title><meta name='board' content='800x600'>hero two, longer");
        // The declared width going from 1440 to 800 is the sign that the new listing has arrived;
        // the text is read after that.
        QTRY_COMPARE_WITH_TIMEOUT(pane.boards().front().width, 800, 20000);
        // The request is synchronous so that the script's own value is the response. The address
        // contains percent signs, so a further arg() after this one could take %20 for a
        // placeholder.
        const QString text = js(page, QStringLiteral("(function(){var x=new XMLHttpRequest();x.open('GET','%1',false);x.send();return x.responseText;})()").arg(hero)).toString();
        QVERIFY(text.endsWith(QLatin1String("hero two, longer")));

        // Brings the menu up to date before its entries are read.
        pane.toolControls()->refresh();
        QStringList items;
        for (QAction *a : pane.toolControls()->moreMenu()->actions())
            items << a->text();
        QVERIFY(!items.contains(QStringLiteral("Show in Files")));
        QVERIFY(!QFileInfo::exists(farProject));
        // Creating the project path would have made this parent too, so it is checked as well.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent-computer")));
    }
};

QTEST_MAIN(TestCanvasRemoteTab)
#include "test_canvas_remote_tab.moc"
