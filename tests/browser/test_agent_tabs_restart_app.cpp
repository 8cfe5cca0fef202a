// The agents' browser tabs across a restart of the assembled application (same home), against
// the stand-in: the tab an agent opened, and the tab its page opened with a new-window link,
// come back in the agents' profile, never the person's, while the person's own tab stays in
// the person's; the agent's page reads none of the person's cookies.

#include "../shell/RunningApp.h"
#include "tests/browser/PageServer.h"

#include "App/BrowserController.h"
#include "App/LivePages.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QTest>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

// Runs the whole application twice on one folder and compares which profile each browser tab's
// page has before and after. In the first run the person signs in to a site in one tab, the agent
// opens a second, and a link on the agent's page opens a third; the second run must find the same
// three tab ids. loaded() waits until a tab's page has its title, and cookie() then reads what
// that page can see. The folder, the page server and the tab ids outlive both runs, because the
// stored tabs and addresses are meaningful only while these stay the same.
class TestAgentTabsRestartApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Outlives both applications, so the addresses stored in the first run still lead to the same
    // pages in the second.
    PageServer m_pages;
    int m_next = 0;

    // Sends one browser command as the service and waits for its answer.
    static QJsonObject command(RunningApp &running, int id, const QString &action, const QJsonObject &extra)
    {
        QJsonObject frame {{"type", "browser.command"}, {"id", QString::number(id)}, {"sessionId", "a"}, {"action", action}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            frame.insert(it.key(), it.value());
        running.push(frame);
        QJsonObject answer;
        (void)QTest::qWaitFor([&] {
            // This list holds frames of all types, so the type must match as well as the id.
            for (const QJsonValue &v : running.receivedFrames())
                if (v.toObject().value("type") == QLatin1String("browser.result") && v.toObject().value("id") == QString::number(id)) {
                    answer = v.toObject();
                    return true;
                }
            return false;
        }, 30000);
        // Empty when no answer came within 30 seconds; "ok" then reads as false and the caller's
        // check fails.
        return answer;
    }
    static QString cookie(BrowserPage *page)
    {
        std::optional<BrowserPage::Outcome> out;
        [](QPointer<BrowserPage> page, std::optional<BrowserPage::Outcome> &out) -> QCoro::Task<> {
            out = co_await page->runScript(QStringLiteral("return document.cookie"), web::mainWorld, std::chrono::seconds(10),
                                           QStringLiteral("late"));
        }(page, out);
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 15000);
        // The difference between "no answer" and an empty text matters here: several checks expect
        // an empty result, and a failed script must not satisfy them.
        return out && out->ok ? out->value.toString() : QStringLiteral("no answer");
    }
    // The tab's page, loaded with its stored address.
    static BrowserPage *loaded(Application *state, const ToolTab &tab, const QString &title)
    {
        // The pointer is guarded because the page could be deleted while the event loop runs in
        // the wait. Title and loading state are both asked for, since a title can be there before
        // the load has finished.
        QPointer<BrowserPage> page = state->browser()->browserPage(QStringLiteral("g1"), tab);
        (void)QTest::qWaitFor([&] { return page && page->title() == title && !page->isLoading(); }, 15000);
        // Null when the page is gone or has another title, which callers check before they use it.
        return page && page->title() == title ? page.data() : nullptr;
    }

public:
    // QTEST_MAIN calls this before it creates the application object, and Qt wants custom web
    // engine schemes registered before then; initTestCase() would be too late.
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_pages.page("/sign-in", "<!doctype html><title>Signed in</title><script>document.cookie='who=person; path=/; max-age=3600'</script>");
        m_pages.page("/a", "<!doctype html><title>Page A</title><a id=x target=_blank href=\"/b\">b</a>");
        m_pages.page("/b", "<!doctype html><title>Page B</title><p>b</p>");
        // Settings are cleared once, before the first run. Between the runs nothing is cleared, as
        // the second has to find what the first left.
        quorvel::test::forgetSettings();
    }

    void theAgentsTabsStayTheAgentsAfterARestart()
    {
        const QJsonArray sessions {standinSession(QStringLiteral("a"), QStringLiteral("working"), QStringLiteral("g1"))};
        const ToolTab mine {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        // Declared outside the blocks, like the person's tab, so that the second run can look for
        // the ids of the first.
        ToolTab agents, opened;
        {
            // The block ends the first application before the second starts on the same folder.
            RunningApp running(m_dir.path());
            QVERIFY(running.start(sessions));
            Application *state = running.state();
            state->selection().setSelection(QStringLiteral("a"));
            // The person's own tab signs in to the site.
            state->browsers()->show(mine, QStringLiteral("g1"));
            state->browsers()->setURL(QUrl(m_pages.url("/sign-in")), mine.id, QStringLiteral("g1"));
            BrowserPage *person = loaded(state, mine, QStringLiteral("Signed in"));
            QVERIFY(person);
            QCOMPARE(cookie(person), QStringLiteral("who=person"));
            // The agent opens the site, and its page a new window.
            QVERIFY(command(running, ++m_next, "open", {{"url", m_pages.url("/a")}}).value("ok").toBool());
            agents = state->browser()->agentBrowsers().at(QStringLiteral("a")).tab;
            // Taken after the agent's tab exists, so the only browser tab missing from it later is
            // the one the link opens.
            const auto before = state->browsers()->state(QStringLiteral("g1")).layout().allTabs();
            QVERIFY(command(running, ++m_next, "eval", {{"script", "document.getElementById('x').click(); return 1"}}).value("ok").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         for (const ToolTab &t : state->browsers()->state(QStringLiteral("g1")).layout().allTabs())
                                             if (t.tool == Tool::browser && std::find(before.begin(), before.end(), t) == before.end())
                                                 opened = t;
                                         // A default ToolTab has no id, so an id means that the
                                         // new tab was found.
                                         return opened.id.has_value();
                                     }()),
                                     15000);
            QVERIFY(loaded(state, opened, QStringLiteral("Page B")));
            QCOMPARE(state->browser()->browserPage(QStringLiteral("g1"), opened)->profile(), BrowserPage::agentProfile());
            QCOMPARE(cookie(state->browser()->browserPage(QStringLiteral("g1"), opened)), QString());
        }
        {
            RunningApp again(m_dir.path());
            QVERIFY(again.start(sessions));
            Application *state = again.state();
            state->selection().setSelection(QStringLiteral("a"));
            // Nobody drives the tabs any more, but they are still the agents'.
            QVERIFY(state->browser()->agentBrowsers().empty());
            const auto tabs = state->browsers()->state(QStringLiteral("g1")).layout().allTabs();
            // All three must be in the restored layout; the profiles are compared further down.
            for (const ToolTab &t : {mine, agents, opened})
                QVERIFY(std::find(tabs.begin(), tabs.end(), t) != tabs.end());
            // The tab in front (the one the agent's page opened) is made by its view.
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         // Looks through the visible panes of the window instead
                                         // of asking the controller for the page, as loaded() does
                                         // below. This way the window itself must have brought the
                                         // tab back with its stored address.
                                         for (BrowserPane *p : again.window()->findChildren<BrowserPane *>())
                                             if (p->isVisible() && p->tab() == opened && p->page() && p->page()->title() == QLatin1String("Page B"))
                                                 return true;
                                         return false;
                                     }()),
                                     15000);
            BrowserPage *agentPage = loaded(state, agents, QStringLiteral("Page A"));
            BrowserPage *openedPage = loaded(state, opened, QStringLiteral("Page B"));
            // Loading the sign-in page sets the person's cookie again. All cookies are read after
            // this, so the agents' empty results are measured while the cookie exists.
            BrowserPage *personPage = loaded(state, mine, QStringLiteral("Signed in"));
            QVERIFY(agentPage && openedPage && personPage);
            QCOMPARE(agentPage->profile(), BrowserPage::agentProfile());
            QCOMPARE(openedPage->profile(), BrowserPage::agentProfile());
            // The counterpart of the two checks above: a restart that put all tabs into the
            // agents' profile would pass those and fail here.
            QCOMPARE(personPage->profile(), BrowserPage::sharedProfile());
            QCOMPARE(cookie(personPage), QStringLiteral("who=person"));
            QCOMPARE(cookie(agentPage), QString());
            QCOMPARE(cookie(openedPage), QString());
        }
    }
};

QTEST_MAIN(TestAgentTabsRestartApp)
#include "test_agent_tabs_restart_app.moc"
