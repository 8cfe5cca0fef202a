// The agent browser against the stand-in service, with pages from a loopback server of the
// test's own: the host announcement, open with every kind of address, the tab a session
// drives (reused, or new after take-over, closing or a group change), eval, screenshots,
// release and close, the order of the failure checks, exactly one answer to every command,
// and the "no browser" answer of a paired computer's link.

#include "LinkClients/FeatureClients.h"
#include "tests/browser/BrowserApp.h"
#include "tests/browser/PageServer.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/ToolboxController.h"
#include "App/ComputersController.h"
#include "App/BrowserController.h"
#include "App/WorkspaceView.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "TestApplication.h"
#include "UI/Typography.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject member(const char *id, const char *group, const char *status = "idle")
{
    QJsonObject s = sessionJson(QString::fromLatin1(id), QString::fromLatin1(status));
    s.insert("group", group);
    s.insert("title", QStringLiteral("Session ") + QString::fromLatin1(id));
    return s;
}

// A page of random colours: its PNG is far over 2 MiB.
QByteArray noisyPage()
{
    // Random colour bytes hardly compress as PNG, so the picture stays about as large as its
    // pixels: 2000 by 1000 pixels at 3 bytes each is some 6 MB. The last loop sets bytes 3, 7, 11
    // and so on, the alpha of each pixel, to 255, since random alpha would let the background
    // through. The canvas takes the size the window has when the script runs, so the column must
    // be wide before this page is opened.
    return "<!doctype html><title>Noise</title><style>html,body{margin:0;overflow:hidden}</style><canvas id=c></canvas><script>"
           "const c=document.getElementById('c');c.width=innerWidth;c.height=innerHeight;const g=c.getContext('2d');"
           "const d=g.createImageData(c.width,c.height);for(let i=0;i<d.data.length;i++)d.data[i]=(Math.random()*256)|0;"
           "for(let i=3;i<d.data.length;i+=4)d.data[i]=255;g.putImageData(d,0,0);</script>";
}

} // namespace

// QTest runs the slots in declaration order on this one object. Moving a slot changes what its
// neighbours find: evaluate() needs session a on /a, and the new-window test needs the cookie set
// in the test before it.
class TestAgentBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The members are built in this order, each from those above it: the hosts take the
    // application, and the view takes both. cleanupTestCase() takes them down in reverse.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<WorkspaceView> m_view;
    PageServer m_pages;
    // Counts up over the whole run, so ids do not repeat (cmd-1, cmd-2, ...) and an old answer
    // still in the service's list cannot be taken for a new one.
    int m_next = 0;
    // The ids pushed by send(), which cleanupTestCase() holds against the answers.
    QStringList m_sent;

    MacLink *link() const { return m_app->links().localLink(); }

    // Returns the result frame, or an empty object once ms have passed. In an empty object "ok"
    // reads as false and "message" as an empty text, so a missing answer fails the caller's
    // comparison instead of needing a check of its own.
    QJsonObject send(const QString &session, const QString &action, const QJsonObject &extra = {}, int ms = 30000)
    {
        const QString id = QStringLiteral("cmd-%1").arg(++m_next);
        QJsonObject frame {{"type", "browser.command"}, {"id", id}, {"sessionId", session}, {"action", action}};
        // The extra fields go in last, so one with the name of a fixed field, such as "id", would
        // replace it and the wait below would look for the wrong answer.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            frame.insert(it.key(), it.value());
        m_sent << id;
        m_service->push(frame);
        QJsonObject answer;
        (void)QTest::qWaitFor([&] {
            // The service keeps all results it has received, so each poll searches the list for
            // this id. The search stops at the first match; a second answer to the same command
            // shows up only in the count made by cleanupTestCase().
            for (const QJsonValue &v : m_service->received("browser.result"))
                if (v.toObject().value("id").toString() == id) {
                    answer = v.toObject();
                    return true;
                }
            return false;
        }, ms);
        return answer;
    }
    QJsonObject open(const QString &session, const QString &url) { return send(session, "open", {{"url", url}}); }
    // The page's document.cookie as its own script reads it.
    static QString cookie(BrowserPage *page)
    {
        // The coroutine is a lambda without captures that gets the page and the result as
        // parameters. Parameters live in the coroutine's frame, while captures would live in the
        // temporary lambda, which is gone at the end of the statement. The wait of 15 seconds is
        // longer than the 10 seconds given to runScript, so a slow script still reports while the
        // local result exists.
        std::optional<BrowserPage::Outcome> out;
        [](QPointer<BrowserPage> page, std::optional<BrowserPage::Outcome> &out) -> QCoro::Task<> {
            out = co_await page->runScript(QStringLiteral("return document.cookie"), web::mainWorld,
                                           std::chrono::seconds(10), QStringLiteral("late"));
        }(page, out);
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 15000);
        // A failed script gives "no answer" and not an empty text, so it cannot pass for a page
        // that has no cookies.
        return out && out->ok ? out->value.toString() : QStringLiteral("no answer");
    }
    // Gives a copy of the session's entry as it is now, or nothing if the session drives no tab.
    // The copy does not follow later commands, so the tests call this again after each one.
    std::optional<AgentBrowser> entry(const QString &session) const
    {
        const auto it = m_app->browser()->agentBrowsers().find(session);
        return it == m_app->browser()->agentBrowsers().end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<ToolTab> tabs(const QString &group) const { return m_app->browsers()->state(group).layout().allTabs(); }
    // Counts the tab instead of only finding it: 1 means kept, 0 means closed, and 2 would show a
    // tab entered twice in the group's layout.
    long held(const QString &group, const ToolTab &tab) const
    {
        const auto all = tabs(group);
        return std::count(all.begin(), all.end(), tab);
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        // The link with id x serves two tests: evaluate() looks it up to show that scripts see the
        // page's document, and the new-window test clicks it to open /b.
        m_pages.page("/a", "<!doctype html><title>Page A</title><p>a</p><a id=x target=_blank href=\"/b\">b</a>");
        m_pages.page("/b", "<!doctype html><title>Page B</title><p>b</p>");
        m_pages.page("/noise", noisyPage());
        m_service = std::make_unique<LinkService>();
        // The service's "browser" number is what makes the application announce itself as a host;
        // noHostWithoutTheBrowserNumber() starts a service without it and expects no announcement.
        // Sessions a, b and d share group g1, c is alone in g2, and d has the status "gone".
        QVERIFY(m_service->start(QJsonObject {{"browser", 1}},
                                 QJsonArray {member("a", "g1"), member("b", "g1"), member("c", "g2"), member("d", "g1", "gone")}));
        m_app = makeApplication(m_dir.path());
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        // Shortens the wait for a script that never settles. The expected text "no answer within 2
        // seconds." in evaluate_data() comes from this value, so the two must change together.
        m_app->browser()->browserTimings.scriptDeadline = std::chrono::milliseconds(2000);
        QVERIFY(linkWithBrowser(*m_app, *m_service));
        m_view = std::make_unique<WorkspaceView>(m_app.get(), *m_hosts);
        // Leaves room for the 2000 pixel column that screenshots() asks for.
        m_view->resize(2400, 1400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        // Every command got exactly one answer.
        QMap<QString, int> answers;
        // Counts results per id. An answer with an id that was not sent, or with none, adds a key
        // of its own.
        for (const QJsonValue &v : m_service->received("browser.result"))
            ++answers[v.toObject().value("id").toString()];
        // value() gives 0 for an id without an answer and does not add it to the map, so a lost
        // answer reads 0, a double one 2, and the size compared below stays true.
        for (const QString &id : m_sent)
            QCOMPARE(answers.value(id), 1);
        // With each sent id found once, equal sizes mean that no answer came for an id that was
        // not sent.
        QCOMPARE(answers.size(), m_sent.size());
        // The view goes first because it was made from the application and the hosts, and the
        // service last, so that the application's link has its peer until the end.
        m_view.reset();
        m_hosts.reset();
        m_app.reset();
        m_service.reset();
    }

    void hostIsAnnouncedAfterTheWelcome()
    {
        QTRY_COMPARE(m_service->received("browser.host").size(), 1);
    }

    void openNeedsAWebAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("http") << m_pages.url("/a") << true;
        // The scheme is in capitals to show that its case does not matter.
        QTest::newRow("HTTPS") << QStringLiteral("HTTPS://127.0.0.1:1/") << true;
        QTest::newRow("file") << "file:///etc/hostname" << false;
        QTest::newRow("ftp") << "ftp://files.example.com/" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        // For this row the command is sent without any "url" field, which must be refused in the
        // same words as a wrong scheme.
        QTest::newRow("nothing") << "" << false;
    }
    void openNeedsAWebAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        // HTTPS to a closed port still answers: the page shows its own error.
        const QJsonObject answer = url.isEmpty() ? send("b", "open") : open("b", url);
        if (ok) {
            // Accepted: the closed HTTPS port fails the existing page's load, which says so.
            QVERIFY(answer.value("ok").toBool() || answer.value("message").toString().startsWith("The page did not load: "));
            // A refused address gives an answer without "url", so its presence shows that the
            // address was accepted even when the load failed.
            QVERIFY(answer.contains("url"));
        } else {
            QCOMPARE(answer.value("message").toString(), QStringLiteral("Open needs an http or https address."));
            // QJsonObject returns its keys sorted, so the list must be in alphabetical order. It
            // also shows that a refusal carries neither url nor title.
            QCOMPARE(answer.keys(), (QStringList {"id", "message", "ok", "type"}));
        }
    }

    void openAnswersTheLoadedPage()
    {
        const QJsonObject answer = open("a", m_pages.url("/a"));
        QVERIFY(answer.value("ok").toBool());
        QCOMPARE(answer.value("url").toString(), m_pages.url("/a"));
        QCOMPARE(answer.value("title").toString(), QStringLiteral("Page A"));
        const auto e = entry("a");
        QVERIFY(e);
        QCOMPARE(e->group, QStringLiteral("g1"));
        // QUuid reads a text that is no UUID as null, so this checks that the new tab has a
        // well-formed id and not just some text.
        QVERIFY(e->tab.id && !QUuid(*e->tab.id).isNull());
        // The address must also be in the store under the session's group, not only in the answer.
        QCOMPARE(m_app->browsers()->url(e->tab.id, "g1"), std::optional(QUrl(m_pages.url("/a"))));
    }

    // Takes session a through take-over, closing and a change of group, comparing the tab before
    // and after each step. It needs the tab opened by the previous test, and ends with a in g1 on
    // /a, which evaluate() expects.
    void theTabIsReusedOrReplaced()
    {
        const ToolTab first = entry("a")->tab;
        // Again: the same tab, the existing page loading the address.
        QVERIFY(open("a", m_pages.url("/b")).value("ok").toBool());
        QCOMPARE(entry("a")->tab, first);
        // Values come back as JSON text, so a string keeps its quotes: the title Page B arrives as
        // "Page B" with the quotes included.
        QCOMPARE(send("a", "eval", {{"script", "return document.title"}}).value("value").toString(), QStringLiteral("\"Page B\""));
        // Taken back by the person: every command but open is refused, the entry stays.
        m_app->browser()->takeControl("g1", first);
        // Release and close are in the list because they would otherwise drop the entry; the check
        // after the loop that it is still marked as taken shows that they were refused before
        // doing anything.
        for (const char *action : {"eval", "release", "close", "screenshot"})
            QCOMPARE(send("a", action).value("message").toString(),
                     QStringLiteral("The person took control of the browser. Ask them before using it again; quorvel browser open starts a new tab."));
        QVERIFY(entry("a")->taken);
        QVERIFY(open("a", m_pages.url("/a")).value("ok").toBool());
        const ToolTab second = entry("a")->tab;
        QVERIFY(second != first);
        QVERIFY(!entry("a")->taken);
        // Opening again leaves the tab the person took in the layout.
        QVERIFY(held("g1", first) == 1);
        // Closed by the person: the next command says so and forgets the tab.
        m_app->toolbox()->closeTab(second, "g1");
        QCOMPARE(send("a", "eval", {{"script", "return 1"}}).value("message").toString(),
                 QStringLiteral("The person closed the browser tab. quorvel browser open starts a new one."));
        // The entry goes when the command that finds the tab closed is answered, so the open that
        // follows starts from nothing and makes a new tab.
        QVERIFY(!entry("a"));
        QVERIFY(open("a", m_pages.url("/a")).value("ok").toBool());
        const ToolTab third = entry("a")->tab;
        QVERIFY(third != second);
        // The session moves to g2: its old tab still answers, its next open makes a new one there.
        QJsonObject moved = member("a", "g2");
        const QJsonArray movedState {moved, member("b", "g1"), member("c", "g2"), member("d", "g1", "gone")};
        m_service->setState(movedState, QJsonArray {});
        m_service->push(QJsonObject {{"type", "sessions"}, {"sessions", movedState}});
        // The next commands depend on the group the link knows, so the pushed list must have
        // arrived first. Without this wait the open below could still be handled for g1.
        QTRY_COMPARE(link()->session("a")->group, std::optional<QString>("g2"));
        QCOMPARE(send("a", "eval", {{"script", "return 2"}}).value("value").toString(), QStringLiteral("2"));
        // The entry keeps the group in which its tab was opened. Eval works on that tab and leaves
        // the group alone; only the next open compares it with the session's present group.
        QCOMPARE(entry("a")->group, QStringLiteral("g1"));
        QVERIFY(open("a", m_pages.url("/b")).value("ok").toBool());
        QCOMPARE(entry("a")->group, QStringLiteral("g2"));
        QVERIFY(entry("a")->tab != third);
        // The tab left behind stays in g1, now without a session that drives it.
        QVERIFY(held("g1", third) == 1);
        QVERIFY(held("g2", entry("a")->tab) == 1);
        // Two sessions of one group get a tab each.
        QVERIFY(open("b", m_pages.url("/a")).value("ok").toBool());
        QVERIFY(entry("b")->tab != third);
        // Back to g1 for the tests that follow.
        const QJsonArray backState {member("a", "g1"), member("b", "g1"), member("c", "g2"), member("d", "g1", "gone")};
        m_service->setState(backState, QJsonArray {});
        m_service->push(QJsonObject {{"type", "sessions"}, {"sessions", backState}});
        QTRY_COMPARE(link()->session("a")->group, std::optional<QString>("g1"));
        QVERIFY(open("a", m_pages.url("/a")).value("ok").toBool());
        QCOMPARE(entry("a")->group, QStringLiteral("g1"));
    }

    void evaluate_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");  // "-" for no value
        QTest::addColumn<QString>("message");
        QTest::newRow("three") << "return 3" << true << "3" << "";
        QTest::newRow("string") << "return 'hi'" << true << "\"hi\"" << "";
        QTest::newRow("undefined") << "return undefined" << true << "-" << "";
        // Sent without a "script" field; the answer is a success without a value, the same as for
        // a script that returns undefined.
        QTest::newRow("nothing") << "" << true << "-" << "";
        // The script runs as the body of an async function: await and return are both allowed at
        // its top level, and the answer waits for the promise.
        QTest::newRow("await") << "await new Promise(r => setTimeout(r, 50)); return [1,2]" << true << "[1,2]" << "";
        QTest::newRow("page variables") << "return typeof document.getElementById('x')" << true << "\"object\"" << "";
        QTest::newRow("throw") << "throw new Error('boom')" << false << "-" << "The script failed: boom";
        QTest::newRow("syntax") << "return (" << false << "-" << "The script failed: Unexpected token";
        QTest::newRow("never settles") << "await new Promise(() => {})" << false << "-"
                                       << "The script failed: no answer within 2 seconds.";
    }
    void evaluate()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const QJsonObject answer = script.isEmpty() ? send("a", "eval") : send("a", "eval", {{"script", script}});
        QCOMPARE(answer.value("ok").toBool(), ok);
        if (ok) {
            // These two hold only while session a is on /a, where theTabIsReusedOrReplaced() left
            // it; the scripts in the rows do not navigate.
            QCOMPARE(answer.value("url").toString(), m_pages.url("/a"));
            QCOMPARE(answer.value("title").toString(), QStringLiteral("Page A"));
            if (value == "-")
                QVERIFY(!answer.contains("value"));
            else
                QCOMPARE(answer.value("value").toString(), value);
        } else if (QByteArray(QTest::currentDataTag()) == "syntax") {
            // The engine's own words for the error follow.
            QVERIFY2(answer.value("message").toString().startsWith(message), qPrintable(answer.value("message").toString()));
        } else {
            QCOMPARE(answer.value("message").toString(), message);
        }
    }

    void longValuesAreCut()
    {
        const QJsonObject answer = send("a", "eval", {{"script", "return 'x'.repeat(70000)"}});
        // As JSON the string would be 70002 characters, 70000 and two quotes. The answer holds
        // 65536 of them, which is 64 times 1024.
        QCOMPARE(answer.value("value").toString().size(), 65536);
    }

    void screenshots()
    {
        // Only the selected session's group is on screen, and a picture needs a page that a view
        // shows. The selection stays on a afterwards, which aTabNoViewShowsCannotBePictured()
        // relies on.
        m_app->selection().setSelection(QStringLiteral("a"));
        // A wide column, so that the noisy page's picture is far over 2 MiB.
        m_app->browsers()->setWidth(2000, "g1");
        // The view takes the page some time after the selection changes; a command sent before
        // that would find no view to picture.
        QTRY_VERIFY(m_app->browser()->browserPage("g1", entry("a")->tab)->view() != nullptr);
        QTest::qWait(300);
        const QJsonObject small = send("a", "screenshot");
        QVERIFY2(small.value("ok").toBool(), qPrintable(small.value("message").toString()));
        QCOMPARE(small.value("mime").toString(), QStringLiteral("image/png"));
        const QByteArray png = QByteArray::fromBase64(small.value("image").toString().toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        // The limit of 2 MiB, 2097152 bytes, is checked on the decoded picture. The base64 text in
        // the frame is a third longer, up to about 2.8 million characters.
        QVERIFY(png.size() <= 2 * 1024 * 1024);
        QCOMPARE(small.value("title").toString(), QStringLiteral("Page A"));

        QVERIFY(open("a", m_pages.url("/noise")).value("ok").toBool());
        QTest::qWait(500);
        const QJsonObject large = send("a", "screenshot");
        QVERIFY2(large.value("ok").toBool(), qPrintable(large.value("message").toString()));
        // The noisy page does not fit the limit as PNG, so the answer changes to JPEG and says so
        // in "mime"; a reader must go by that field and not assume PNG.
        QCOMPARE(large.value("mime").toString(), QStringLiteral("image/jpeg"));
        const QByteArray jpeg = QByteArray::fromBase64(large.value("image").toString().toLatin1());
        QVERIFY(jpeg.size() <= 2 * 1024 * 1024);
        const QImage picture = QImage::fromData(jpeg, "JPEG");
        QVERIFY(!picture.isNull());
        // The longer side is limited too, whichever it is, so the picture can be smaller than the
        // page on screen.
        QVERIFY(std::max(picture.width(), picture.height()) <= 2048);
    }

    void aTabNoViewShowsCannotBePictured()
    {
        QVERIFY(open("c", m_pages.url("/a")).value("ok").toBool());
        // Group g2 is not the selected one: no view shows its page.
        QCOMPARE(send("c", "screenshot").value("message").toString(),
                 QStringLiteral("The tab could not be pictured. It may not be showing: open its group in Quorvel."));
    }

    void releaseAndClose()
    {
        QVERIFY(open("a", m_pages.url("/a")).value("ok").toBool());
        const ToolTab tab = entry("a")->tab;
        const QJsonObject released = send("a", "release");
        QVERIFY(released.value("ok").toBool());
        QCOMPARE(released.value("url").toString(), m_pages.url("/a"));
        // Release forgets the entry but leaves the tab in the layout; close, further down, removes
        // both.
        QVERIFY(!entry("a"));
        QVERIFY(held("g1", tab) == 1);
        QCOMPARE(send("a", "eval").value("message").toString(),
                 QStringLiteral("This session has no browser tab yet. Open a page first: quorvel browser open <address>."));
        QVERIFY(open("a", m_pages.url("/b")).value("ok").toBool());
        const ToolTab again = entry("a")->tab;
        // A released tab is not picked up again, although it is still in the group.
        QVERIFY(again != tab);
        const QJsonObject closed = send("a", "close");
        QVERIFY(closed.value("ok").toBool());
        // The answer to close still carries the address and title, so they have to be read before
        // the page is gone.
        QCOMPARE(closed.value("url").toString(), m_pages.url("/b"));
        QCOMPARE(closed.value("title").toString(), QStringLiteral("Page B"));
        QVERIFY(!entry("a"));
        QVERIFY(held("g1", again) == 0);
        // Beyond the layout, the live page itself must be gone, or it would go on running without
        // a tab.
        QVERIFY(!m_app->livePages().page(LivePages::Key::of("g1", again)));
    }

    // Each command here is wrong in one or two ways, and the message shows which check comes
    // first: the session, then its tab, then the action. It needs c and b to have tabs from the
    // tests before.
    void unknownSessionBeforeUnknownAction()
    {
        QCOMPARE(send("nobody", "scroll").value("message").toString(), QStringLiteral("Quorvel has no session nobody."));
        QCOMPARE(send("c", "scroll").value("message").toString(),
                 QStringLiteral("This app does not know the browser command scroll."));
        // Takes away b's tab, so that the next command lacks a tab and has an unknown action as
        // well; the missing tab is what gets reported.
        QCOMPARE(send("b", "release").value("ok").toBool(), true);
        QCOMPARE(send("b", "scroll").value("message").toString(),
                 QStringLiteral("This session has no browser tab yet. Open a page first: quorvel browser open <address>."));
    }

    void aGoneSessionDrivesNothing()
    {
        QVERIFY(open("d", m_pages.url("/a")).value("ok").toBool());
        QVERIFY(entry("d"));
        // The open succeeds and leaves an entry, yet no session is named as the tab's driver,
        // because d has the status "gone". Session b, opened next, shows that the same question
        // does get an answer for a session that is there.
        QVERIFY(!m_app->browser()->agentSession("g1", entry("d")->tab));
        QVERIFY(open("b", m_pages.url("/a")).value("ok").toBool());
        QCOMPARE(m_app->browser()->agentSession("g1", entry("b")->tab)->id, QStringLiteral("b"));
    }

    void anAgentsTabSeesNoneOfThePersonsCookies()
    {
        // The cookie has path=/ so that it is valid for /account as well. With a narrower path the
        // agent would miss it there even in a shared profile, and the test would prove nothing.
        m_pages.page("/sign-in", "<!doctype html><title>Signed in</title><script>document.cookie='who=person; path=/; max-age=3600'</script>");
        m_pages.page("/account", "<!doctype html><title>Account</title><p>account</p>");
        // The person's own tab of the group signs in: the site sets its cookie there.
        const ToolTab mine {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        m_app->browsers()->show(mine, "g2");
        m_app->browsers()->setURL(QUrl(m_pages.url("/sign-in")), mine.id, "g2");
        QPointer<BrowserPage> person = m_app->browser()->browserPage("g2", mine);
        QVERIFY(person);
        QTRY_COMPARE_WITH_TIMEOUT(person->title(), QStringLiteral("Signed in"), 15000);
        // Proves that the cookie exists before the agent looks for it; without this an empty
        // result below could just mean that the sign-in page had not set it.
        QCOMPARE(cookie(person), QStringLiteral("who=person"));

        // The agent of a session of the same group opens the same site and reads it back.
        const QJsonObject opened = open("c", m_pages.url("/account"));
        QVERIFY(opened.value("ok").toBool());
        // The expected value is an empty string in JSON, two quotes, which differs from an answer
        // without a value.
        QCOMPARE(send("c", "eval", {{"script", "return document.cookie"}}).value("value").toString(), QStringLiteral("\"\""));
        QPointer<BrowserPage> agents = m_app->browser()->browserPage("g2", entry("c")->tab);
        QVERIFY(agents && agents != person);
        const auto profile = [](BrowserPage *page) { return qobject_cast<QWebEnginePage *>(page->engineObject())->profile(); };
        QVERIFY(profile(agents) != profile(person));
        // An off-the-record profile keeps its cookies in memory and not on disk.
        QVERIFY(profile(agents)->isOffTheRecord());
        // What the agent's pages set stays in the agent's profile too.
        QCOMPARE(send("c", "eval", {{"script", "document.cookie = 'agent=1; path=/'; return document.cookie"}}).value("value").toString(),
                 QStringLiteral("\"agent=1\""));
        QCOMPARE(cookie(person), QStringLiteral("who=person"));
    }

    // A link with target=_blank that the agent's page follows opens a tab in the agent's
    // profile: the new window reads the agent's cookie of the site, never the person's.
    void aWindowAnAgentsTabOpensStaysInTheAgentsProfile()
    {
        // Taken before the click, so that the new tab can be told from the agent's own and the
        // person's, which are also browser tabs in g2.
        const std::vector<ToolTab> before = tabs("g2");
        QVERIFY(open("c", m_pages.url("/a")).value("ok").toBool());
        QVERIFY(send("c", "eval", {{"script", "document.getElementById('x').click(); return 1"}}).value("ok").toBool());
        std::optional<ToolTab> opened;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (const ToolTab &t : tabs("g2"))
                                         if (t.tool == Tool::browser && std::find(before.begin(), before.end(), t) == before.end())
                                             opened = t;
                                     return opened.has_value();
                                 }()),
                                 15000);
        QPointer<BrowserPage> page = m_app->browser()->browserPage("g2", *opened);
        QVERIFY(page);
        // The cookie can only be read once the page has loaded; the title changes to Page B when
        // it has come that far.
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Page B"), 15000);
        QCOMPARE(page->profile(), m_app->browser()->browserPage("g2", entry("c")->tab)->profile());
        // The cookie agent=1 was set by the previous test, so this one depends on running after
        // it.
        QCOMPARE(cookie(page), QStringLiteral("agent=1"));
        m_app->toolbox()->closeTab(*opened, "g2");
    }

    void noHostWithoutTheBrowserNumber()
    {
        // A service and application of its own, since the shared ones have already announced a
        // host. The application is declared later and so is destroyed first, while its service
        // still exists.
        LinkService plain;
        QVERIFY(plain.start({}, QJsonArray {member("p", "g9")}));
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir.path() + QStringLiteral("/plain");
        environment.underTest = true;
        auto app = std::make_unique<Application>(environment);
        auto *l = makeLink(plain.record());
        l->setConnectionTimings(fastTimings());
        // The link is wired for browser commands before it connects, as a real host would be, so
        // the missing announcement is due to the service's missing number and not to missing
        // wiring.
        app->browser()->wireAgentBrowser(l);
        app->links().setLocalLink(l);
        l->connect();
        QVERIFY(waitConnected(*l));
        // That something does not arrive can only be seen by waiting: 300 ms after connecting, an
        // announcement would have had time to come.
        QTest::qWait(300);
        QCOMPARE(plain.received("browser.host").size(), 0);
    }

    void aPairedComputerHasNoBrowser()
    {
        LinkService other;
        // This service does offer the "browser" number, so the refusal and the missing
        // announcement come from the kind of link.
        QVERIFY(other.start(QJsonObject {{"browser", 1}, {"id", "other"}}, QJsonArray {member("r", "g7")}));
        PairedDaemon record = other.record();
        MacLink *remote = m_app->computers()->makeRemoteLink(record);
        QVERIFY(waitConnected(*remote));
        // Session r must be known first, so that the refusal cannot be about an unknown session.
        QTRY_VERIFY(remote->session("r").has_value());
        // Pushed by hand, because send() talks to the shared service. The id goes to another
        // service, so it does not enter the count in cleanupTestCase().
        other.push(QJsonObject {{"type", "browser.command"}, {"id", "remote-1"}, {"sessionId", "r"}, {"action", "open"}, {"url", m_pages.url("/a")}});
        QTRY_COMPARE(other.received("browser.result").size(), 1);
        const QJsonObject answer = other.received("browser.result").at(0).toObject();
        QCOMPARE(answer.value("id").toString(), QStringLiteral("remote-1"));
        QCOMPARE(answer.value("ok").toBool(), false);
        QCOMPARE(answer.value("message").toString(), QStringLiteral("This app has no browser."));
        QCOMPARE(other.received("browser.host").size(), 0);
    }
};

QTEST_MAIN(TestAgentBrowser)
#include "test_agent_browser.moc"
