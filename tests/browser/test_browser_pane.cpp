// A browser tab's pane over the real application state, with pages from a loopback server of
// the test's own: the shield keeps every click, drag and key from the page until Take
// control; a hostile page finds no application object and is refused the camera and
// notifications; new-window links become tabs right after theirs; the page scheme draws a
// dark page in a light application; the address bar's keys; back and forward; the one-place
// hand-over between views; design mode's pick through the result channel; screenshots.

#include "tests/browser/BrowserApp.h"
#include "tests/browser/PageServer.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/BrowserController.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "App/WorkspaceView.h"
#include "App/BrowserColumn.h"
#include "App/Menus.h"
#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/Browser/Model/InspectScripts.h"
#include "Features/Browser/Views/AgentBrowserShield.h"
#include "App/AppBrowserContext.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QUuid>

#include "tests/support/PictureProbe.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject member(const char *id, const char *group)
{
    QJsonObject s = sessionJson(QString::fromLatin1(id), QStringLiteral("working"));
    s.insert("group", group);
    s.insert("title", QStringLiteral("Fix the login page"));
    s.insert("agent", "claude");
    return s;
}

const QByteArray counting =
    "<!doctype html><title>Counting</title><style>html,body{margin:0;height:100%;background:#fff}</style>"
    "<input id=f autofocus><script>window.counts={};for(const t of ['mousedown','mouseup','click','mousemove','keydown','wheel','contextmenu'])"
    "document.addEventListener(t,()=>{window.counts[t]=(window.counts[t]||0)+1},true);</script>";

// Notes the addresses the desktop would open for one scheme, in place of its program.
class SchemeCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Links laid out where a click finds them.
const QByteArray linksPage = "<!doctype html><title>Links</title><style>html,body{margin:0}a{position:absolute;left:20px;width:300px;"
                             "height:40px;display:block;background:#eee}</style>"
                             "<a id=s href=\"someapp:x\" style=\"top:20px\">someapp</a>"
                             "<a id=n href=\"someapp:new\" target=_blank style=\"top:80px\">someapp, new window</a>"
                             "<a id=h href=\"/b\" style=\"top:140px\">web</a>";

// A desktop whose only program for the someapp scheme is "Some App", for as long as it lives.
class SomeAppDesktop {
public:
    SomeAppDesktop()
    {
        const QString data = m_dir.path() + QStringLiteral("/data"), config = m_dir.path() + QStringLiteral("/config");
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(config);
        write(data + QStringLiteral("/applications/someapp-opener.desktop"),
              "[Desktop Entry]\nType=Application\nName=Some App\nExec=/bin/true %u\nMimeType=x-scheme-handler/someapp;\n");
        write(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\nx-scheme-handler/someapp=someapp-opener.desktop\n");
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_DATA_DIRS", (m_dir.path() + QStringLiteral("/none")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (m_dir.path() + QStringLiteral("/none")).toUtf8());
    }
    ~SomeAppDesktop()
    {
        for (const auto &[name, value, set] : m_saved)
            set ? qputenv(name, value) : qunsetenv(name);
    }

private:
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QTemporaryDir m_dir;
    std::vector<std::tuple<const char *, QByteArray, bool>> m_saved;
};

} // namespace

class TestBrowserPane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<WorkspaceView> m_view;
    PageServer m_pages;

    ToolboxStore *store() const { return m_app->browsers(); }

    BrowserPane *pane()
    {
        const auto panes = m_view->findChildren<BrowserPane *>();
        for (BrowserPane *p : panes)
            if (p->isVisible())
                return p;
        return nullptr;
    }
    QJsonValue js(BrowserPage *page, const QString &body, quint32 world = web::mainWorld)
    {
        auto outcome = waitFor(page->runScript(body, world, std::chrono::seconds(20), QStringLiteral("late")));
        return outcome.ok ? outcome.value : QJsonValue(QStringLiteral("failed: ") + outcome.message);
    }
    template <class T> T waitFor(QCoro::Task<T> task)
    {
        std::optional<T> out;
        [](QCoro::Task<T> task, std::optional<T> &out) -> QCoro::Task<> { out = co_await std::move(task); }(std::move(task), out);
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 30000);
        return out.value_or(T {});
    }
    // Opens the address in the selected group's front browser tab and waits for its load.
    BrowserPage *load(const QString &url)
    {
        m_app->browser()->openInBrowser(QUrl(url));
        (void)QTest::qWaitFor([&] { return pane() && pane()->page() && pane()->page()->url() == QUrl(url) && !pane()->page()->isLoading(); }, 15000);
        return pane() ? pane()->page() : nullptr;
    }
    // The outline a running pick keeps in the page; it goes when the pick ends.
    int pickOutlines(BrowserPage *page)
    {
        return js(page, QStringLiteral("return document.querySelectorAll('div[style*=\"2147483647\"]').length")).toInt(-1);
    }
    // The first element held for session "a" that satisfies `want`: in a composer, else in its inbox.
    std::optional<PickedElement> heldElement(const std::function<bool(const PickedElement &)> &want)
    {
        for (views::PaneComposer *composer : m_view->findChildren<views::PaneComposer *>())
            for (const ComposerElement &e : composer->attachments()->elements())
                if (want(e.element))
                    return e.element;
        const auto it = m_app->drafts().attachmentInbox().find("a");
        if (it != m_app->drafts().attachmentInbox().end())
            for (const PendingAttachment &a : it->second)
                if (const PendingElement *e = a.asElement(); e && want(e->element))
                    return e->element;
        return std::nullopt;
    }
    QWidget *pageWidget()
    {
        QWidget *view = pane() && pane()->webView() ? pane()->webView()->webView() : nullptr;
        return view ? view->focusProxy() : nullptr;
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        m_pages.page("/count", counting);
        m_pages.page("/links", linksPage);
        // Each control a band 40 pixels high, one under the other, for the pointer to click.
        m_pages.page("/a", "<!doctype html><title>A</title><style>html,body{margin:0} a,button{position:absolute;left:0;"
                           "width:300px;height:40px;display:block}</style><a id=x target=_blank href=\"/b\" style=\"top:0\">b</a>"
                           "<a id=m target=_blank href=\"mailto:someone@example.com\" style=\"top:50px\">m</a>"
                           "<a id=z target=_blank href=\"about:blank\" style=\"top:100px\">z</a>"
                           "<button id=c style=\"top:150px\" onclick=\"window.opened = window.open('/c')\">c</button>"
                           "<button id=e style=\"top:200px\" onclick=\"window.open(''); window.open(null); window.open()\">e</button>");
        m_pages.page("/b", "<!doctype html><title>B</title><p>b</p>");
        m_pages.page("/c", "<!doctype html><title>C</title><p>c</p>");
        m_pages.page("/loop", "<!doctype html><title>Loop</title><p>loop</p><script>for (let i = 0; i < 50; i++) window.open('/c');</script>");
        m_pages.page("/opener", "<!doctype html><title>Opener</title><style>html,body{margin:0}</style>"
                                "<button id=open style=\"position:absolute;left:0;top:0;width:100%;height:100%\" "
                                "onclick=\"window.open('/b')\">Open</button>");
        const QByteArray pick = "<!doctype html><title>Pick</title><style>html,body{margin:0}</style>"
                                "<button id=go class=\"primary big\" style=\"position:absolute;left:20px;top:20px;width:160px;height:60px\">Sign in</button>";
        m_pages.page("/pick", pick);
        m_pages.page("/pick2", pick);
        m_pages.page("/hostile", "<!doctype html><title>Hostile</title><script>window.found = {qt: typeof qt, channel: typeof QWebChannel};"
                                 "window.camera='waiting';navigator.mediaDevices.getUserMedia({video:true}).then(()=>camera='granted',e=>camera=e.name);"
                                 "window.notes='waiting';Notification.requestPermission().then(p=>notes=p);</script>");
        m_pages.page("/dark", "<!doctype html><title>Dark</title><style>html,body{margin:0;height:100%;background:rgb(255,255,255)}"
                              "@media (prefers-color-scheme: dark){html,body{background:rgb(0,0,0)}}</style><p>x</p>");
        m_service = std::make_unique<LinkService>();
        // The group's project is a real folder, so that its canvas is one.
        QJsonObject a = member("a", "g1");
        a.insert("cwd", m_dir.path() + QStringLiteral("/project"));
        QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/project")));
        QVERIFY(m_service->start(QJsonObject {{"browser", 1}}, QJsonArray {a}));
        m_app = makeApplication(m_dir.path());
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        QVERIFY(linkWithBrowser(*m_app, *m_service));
        m_view = std::make_unique<WorkspaceView>(m_app.get(), *m_hosts);
        m_view->resize(1600, 1000);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_hosts.reset();
        m_app.reset();
        m_service.reset();
    }

    void anEmptyTabShowsTheEmptyPage()
    {
        m_app->toolbox()->toggleToolbox();
        QTRY_VERIFY(pane());
        QVERIFY(pane()->empty()->isVisible());
        QVERIFY(!pane()->webView() || !pane()->webView()->isVisible());
        QVERIFY(!pane()->addressBar()->reload()->isVisible());
        QVERIFY(!pane()->toolControls()->inspectButton()->isEnabled());
        saveArtifact(m_view.get(), QStringLiteral("browser-empty-light"));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        QTest::qWait(50);
        saveArtifact(m_view.get(), QStringLiteral("browser-empty-dark"));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // The empty tab goes, so the agent's tab is the one the tests that follow see.
        m_app->toolbox()->closeTab(pane()->tab(), "g1");
        QTRY_VERIFY(!pane());
    }

    void theShieldKeepsEverythingFromThePage()
    {
        m_service->push(QJsonObject {{"type", "browser.command"}, {"id", "o1"}, {"sessionId", "a"}, {"action", "open"}, {"url", m_pages.url("/count")}});
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received("browser.result").size(), 1, 20000);
        QTRY_VERIFY(pane() && pane()->shield());
        QTRY_VERIFY(pageWidget());
        QTest::qWait(300);
        AgentBrowserShield *shield = pane()->shield();
        QCOMPARE(shield->agentLine(), QStringLiteral("Claude is using this browser"));
        QCOMPARE(shield->session(), QStringLiteral("Fix the login page"));
        saveArtifact(m_view.get(), QStringLiteral("browser-shield-light"));
        BrowserPage *page = pane()->page();
        // Clicks, drags and keys on the shield and straight on the page's own widget.
        QWidget *target = pageWidget();
        for (QWidget *w : {static_cast<QWidget *>(shield), target}) {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(40, 40));
            QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::mouseMove(w, QPoint(120, 90));
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(120, 90));
            QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(60, 60));
            QTest::keyClicks(w, QStringLiteral("abc"));
            QTest::keyClick(w, Qt::Key_Return);
        }
        QTest::qWait(300);
        QCOMPARE(js(page, "return window.counts"), QJsonValue(QJsonObject {}));
        QCOMPARE(js(page, "return document.getElementById('f').value"), QJsonValue(QString()));
        // Take control: the shield goes, the page has the keyboard and gets the clicks.
        QTest::mouseClick(shield->button(), Qt::LeftButton, {}, shield->button()->rect().center());
        QTRY_VERIFY(!pane()->shield());
        QVERIFY(m_app->presentation().isBrowserFocused());
        QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == pageWidget() || pane()->webView()->isAncestorOf(QApplication::focusWidget())));
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY(js(page, "return window.counts.click || 0").toInt() >= 1);
    }

    void aHostilePageFindsNothingAndIsRefused()
    {
        BrowserPage *page = load(m_pages.url("/hostile"));
        QTRY_VERIFY(js(page, "return window.camera") != QJsonValue("waiting"));
        QCOMPARE(js(page, "return window.found"), QJsonValue(QJsonObject {{"qt", "undefined"}, {"channel", "undefined"}}));
        // With no camera on the test machine the engine may answer before it asks; either way
        // nothing is granted.
        const QString camera = js(page, "return window.camera").toString();
        QVERIFY2(camera == QLatin1String("NotAllowedError") || camera == QLatin1String("NotFoundError"), qPrintable(camera));
        QVERIFY(BrowserPage::isRefused(web::Feature::camera));
        QVERIFY(BrowserPage::isRefused(web::Feature::notifications));
        QTRY_COMPARE(js(page, "return window.notes"), QJsonValue("denied"));
        QVERIFY(BrowserPage::isRefused(web::Feature::screen));
        QVERIFY(BrowserPage::isRefused(web::Feature::location));
        QVERIFY(BrowserPage::isRefused(web::Feature::microphone));
    }

    void newWindowLinksBecomeTabsRightAfterTheirs()
    {
        BrowserPage *page = load(m_pages.url("/a"));
        const ToolTab source = pane()->tab();
        auto tabsAfter = [&] {
            const ToolboxLayout layout = store()->state("g1").layout();
            const auto ref = layout.ref(source);
            return ref ? layout.box(*ref)->tabs : std::vector<ToolTab> {};
        };
        const size_t before = tabsAfter().size();
        // Clicked by the person (a page opens windows only then): mail, a blank page and an
        // empty address open no tab.
        const auto click = [&](int band) {
            QTRY_VERIFY(pageWidget() && pageWidget()->isVisible());
            QTest::qWait(400);
            QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(40, band * 50 + 20));
        };
        click(1);
        click(2);
        click(4);
        QTest::qWait(500);
        QCOMPARE(tabsAfter().size(), before);
        // The new tab comes to the front and loads its page: the server sees the request and
        // the pane shows the page, never the empty tab's "Type an address above".
        const auto loadsInTheNewTab = [&](const ToolTab &tab, const QString &path, const QString &title, int servedBefore) {
            QTRY_VERIFY(pane() && pane()->tab() == tab);
            QTRY_COMPARE_WITH_TIMEOUT(m_pages.served(path), servedBefore + 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(pane()->page() && pane()->page()->title() == title && !pane()->page()->isLoading(), 15000);
            QCOMPARE(pane()->page()->url(), QUrl(m_pages.url(path)));
            QTRY_VERIFY(pane()->webView() && pane()->webView()->isVisible());
            QVERIFY(!pane()->empty()->isVisible());
        };
        const int servedC = m_pages.served("/c");
        click(3);
        QTRY_COMPARE(tabsAfter().size(), before + 1);
        QCOMPARE(js(page, "return window.opened"), QJsonValue(QJsonValue::Null));
        auto tabs = tabsAfter();
        auto at = std::find(tabs.begin(), tabs.end(), source) - tabs.begin();
        QCOMPARE(store()->url(tabs[size_t(at + 1)].id, "g1"), std::optional(QUrl(m_pages.url("/c"))));
        loadsInTheNewTab(tabs[size_t(at + 1)], QStringLiteral("/c"), QStringLiteral("C"), servedC);
        if (QTest::currentTestFailed())
            return;
        // The link is handed over in the page the new tab now fronts; go back to the source.
        store()->show(source, "g1");
        QTRY_VERIFY(pane() && pane()->tab() == source);
        QPointer<BrowserPage> sourcePage = pane()->page();
        const int servedB = m_pages.served("/b");
        click(0);
        QTRY_COMPARE(tabsAfter().size(), before + 2);
        tabs = tabsAfter();
        at = std::find(tabs.begin(), tabs.end(), source) - tabs.begin();
        QCOMPARE(store()->url(tabs[size_t(at + 1)].id, "g1"), std::optional(QUrl(m_pages.url("/b"))));
        loadsInTheNewTab(tabs[size_t(at + 1)], QStringLiteral("/b"), QStringLiteral("B"), servedB);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sourcePage);
        QCOMPARE(sourcePage->url(), QUrl(m_pages.url("/a")));
    }

    // A page's window.open without the person's click opens nothing and says so in the tab;
    // with a click each, windows open up to the page's cap, and past it the tab says why not.
    void pagesOpenWindowsOnlyOnAClickAndUpToTheCap()
    {
        const int servedC = m_pages.served("/c");
        // A tab of the person's own (the earlier tabs here are driven by an agent).
        const ToolTab mine {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        store()->show(mine, "g1");
        QTRY_VERIFY(pane() && pane()->tab() == mine);
        BrowserPage *page = load(m_pages.url("/loop"));
        QVERIFY(page && pane() && pane()->tab() == mine);
        QCOMPARE(page->profile(), BrowserPage::sharedProfile());
        const ToolTab source = pane()->tab();
        const std::vector<ToolTab> earlier = store()->state("g1").layout().allTabs();
        const size_t before = earlier.size();
        // The words in the front tab, empty when it shows none.
        const auto refusal = [&] {
            auto *label = pane() ? pane()->findChild<QLabel *>(QStringLiteral("BrowserWindowRefusal")) : nullptr;
            return label && label->isVisible() ? label->text() : QString();
        };
        QTRY_COMPARE(refusal(), QStringLiteral("This page tried to open a window on its own. Windows open only when you click."));
        QTest::qWait(500);
        QCOMPARE(store()->state("g1").layout().allTabs().size(), before);
        QCOMPARE(m_pages.served("/c"), servedC);

        page = load(m_pages.url("/opener"));
        QVERIFY(page && pane() && pane()->tab() == source);
        QTRY_COMPARE(refusal(), QString());
        for (int i = 0; i < BrowserPage::windowsPerPage + 2; ++i) {
            QTRY_VERIFY(pane() && pane()->tab() == source && pageWidget() && pageWidget()->isVisible());
            // Apart enough that the pace allows each one.
            QTest::qWait(400);
            QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(40, 40));
            const size_t opened = size_t(std::min(i + 1, BrowserPage::windowsPerPage));
            QTRY_COMPARE(store()->state("g1").layout().allTabs().size(), before + opened);
            if (i + 1 > BrowserPage::windowsPerPage)
                QTRY_COMPARE(refusal(), QStringLiteral("This page has opened 10 windows. It can open no more until you go to another page."));
            else
                store()->show(source, "g1");
        }
        QTest::qWait(300);
        QCOMPARE(store()->state("g1").layout().allTabs().size(), before + BrowserPage::windowsPerPage);
        // The tabs opened here go again.
        for (const ToolTab &t : store()->state("g1").layout().allTabs())
            if (std::find(earlier.begin(), earlier.end(), t) == earlier.end())
                store()->close(t, "g1");
    }

    void aDarkTabDrawsDarkInALightApplication()
    {
        BrowserPage *page = load(m_pages.url("/dark"));
        const ToolTab tab = pane()->tab();
        QTRY_VERIFY(pane()->webView() && pane()->webView()->webView());
        QTest::qWait(300);
        auto pixel = [&] { return pane()->webView()->webView()->grab().toImage().pixelColor(20, 200); };
        QTRY_COMPARE(pixel(), QColor(255, 255, 255));
        QCOMPARE(js(page, "return matchMedia('(prefers-color-scheme: dark)').matches"), QJsonValue(false));
        // The controls' flip: light shown, so dark is stored and the page follows.
        QVERIFY(!pane()->toolControls()->schemeButton()->isChecked());
        QTest::mouseClick(pane()->toolControls()->schemeButton(), Qt::LeftButton);
        QCOMPARE(store()->scheme(tab.id, "g1"), BrowserScheme::dark);
        QVERIFY(pane()->toolControls()->schemeButton()->isChecked());
        QCOMPARE(pane()->toolControls()->schemeButton()->toolTip(), QStringLiteral("Page shown dark \u00B7 Click for light"));
        QTRY_COMPARE(js(page, "return matchMedia('(prefers-color-scheme: dark)').matches"), QJsonValue(true));
        QTRY_COMPARE(pixel(), QColor(0, 0, 0));
        // And a reload keeps it dark from the document's start.
        page->reload();
        QTRY_VERIFY(!page->isLoading());
        QTRY_COMPARE(pixel(), QColor(0, 0, 0));
        QVERIFY(ui::EffectiveAppearance::current() == ui::ColorScheme::light);
    }

    void backAndForwardAfterTwoVisits()
    {
        load(m_pages.url("/b"));
        BrowserPage *page = load(m_pages.url("/c"));
        BrowserNavButtons *nav = pane()->navButtons();
        QTRY_VERIFY(nav->back()->isEnabled());
        QVERIFY(!nav->forward()->isEnabled());
        QCOMPARE(nav->back()->ink(), ui::Palette::inkSecondary.current());
        QCOMPARE(nav->forward()->ink(), ui::Palette::inkFaint.current());
        QCOMPARE(nav->back()->toolTip().left(7), QStringLiteral("Go back"));
        QTest::mouseClick(nav->back(), Qt::LeftButton);
        QTRY_COMPARE(page->url(), QUrl(m_pages.url("/b")));
        QTRY_VERIFY(nav->forward()->isEnabled());
        QTest::mouseClick(nav->forward(), Qt::LeftButton);
        QTRY_COMPARE(page->url(), QUrl(m_pages.url("/c")));
        QTRY_VERIFY(!nav->forward()->isEnabled());
    }

    void theAddressBarsKeys()
    {
        m_app->browserHistory()->setEntries({});
        BrowserAddressBar *bar = pane()->addressBar();
        QLineEdit *field = bar->field();
        const QString address = field->text();
        QCOMPARE(address, m_pages.url("/c"));
        field->setFocus();
        QTRY_VERIFY(bar->isListShown());
        QVERIFY(!bar->edited());
        saveArtifact(m_view.get(), QStringLiteral("browser-suggestions-light"));
        // Up with no highlight takes the last row, Down stops at the ends.
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(bar->highlighted(), std::optional<QString>("common:http://localhost:8080"));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(bar->highlighted(), std::optional<QString>("common:http://localhost:8080"));
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(bar->highlighted(), std::optional<QString>("common:http://localhost:5173"));
        // Escape folds the list and keeps the focus; the next Down shows it with the first row.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(bar->folded() && !bar->highlighted() && field->hasFocus());
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(bar->highlighted(), std::optional<QString>("common:http://localhost:3000"));
        // Typing clears the highlight and asks again; Return in a blank field does nothing.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("   "));
        QVERIFY(bar->edited() && !bar->highlighted());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("   "));
        // A typed address is recorded without typed words and loaded.
        field->selectAll();
        QTest::keyClicks(field, m_pages.url("/b"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(pane()->page()->url(), QUrl(m_pages.url("/b")));
        QVERIFY(!field->hasFocus());
        QCOMPARE(m_app->browserHistory()->entries().front().url, QUrl(m_pages.url("/b")));
        QVERIFY(!m_app->browserHistory()->entries().front().typed);
        QTRY_COMPARE(field->text(), m_pages.url("/b"));
        // Losing the focus drops uncommitted text.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("zzz"));
        field->clearFocus();
        QTRY_COMPARE(field->text(), m_pages.url("/b"));
        // A history row's menu removes it and it leaves the list.
        field->setFocus();
        QTRY_VERIFY(bar->isListShown());
        const auto rows = bar->list()->rows();
        const auto recent = std::find_if(rows.begin(), rows.end(), [](const auto &r) { return !r.suggestion.isCommon; });
        QVERIFY(recent != rows.end());
        bar->list()->removeFromHistory(recent->suggestion);
        QTRY_VERIFY(std::none_of(bar->list()->rows().begin(), bar->list()->rows().end(), [](const auto &r) { return !r.suggestion.isCommon; }));
        field->clearFocus();
    }

    // Where the field draws its caret, so where its text is scrolled to.
    static int caretX(QLineEdit *field) { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); }

    // The address field out of focus shows the start of its address; the suggestions' rows
    // take the list's width as the bar narrows and widens, each with its words drawn.
    void addressStartAndSuggestionRowsFollowTheBar()
    {
        m_app->browserHistory()->setEntries({});
        load(m_pages.url("/c"));
        BrowserAddressBar *bar = pane()->addressBar();
        QLineEdit *field = bar->field();
        QTRY_COMPARE(field->text(), m_pages.url("/c"));
        const QSize was = bar->size();
        bar->resize(150, was.height());
        QVERIFY(QFontMetrics(field->font()).horizontalAdvance(field->text()) > field->width());
        // Out of focus: the start of the address, from its first character.
        QVERIFY(!field->hasFocus());
        QVERIFY2(caretX(field) < 8, qPrintable(QString::number(caretX(field))));

        // Focused while narrow, then widened: every row is as wide as the list gives it.
        field->setFocus();
        QTRY_VERIFY(bar->isListShown());
        bar->resize(was.width() < 360 ? 360 : was.width(), was.height());
        BrowserSuggestionList *list = bar->list();
        QTRY_COMPARE(list->width(), bar->width());
        QTest::qWait(30);
        const QImage shot = test::picture(list);
        QVERIFY(!list->rows().empty());
        for (const auto &row : list->rows()) {
            QCOMPARE(row.rect.width(), list->width() - 12);
            // The title's words, right of the icon.
            const QRect words(row.rect.left() + 42, row.rect.top(), 80, row.rect.height());
            QVERIFY2(test::inkedPixels(shot, list, list, ui::Palette::ink.current(), words) > 10, qPrintable(row.suggestion.title));
        }
        field->clearFocus();
        QTRY_VERIFY(!bar->isListShown());
        // Out of focus again, the start shows.
        QVERIFY(caretX(field) < 8);
        bar->resize(was);
    }

    void handOverBetweenViews()
    {
        auto *context = m_hosts->browser;
        auto *page = new BrowserPage(m_app.get());
        QWidget host;
        host.resize(400, 300);
        host.show();
        QPointer<OnePlaceWebView> one = new OnePlaceWebView(context, page, &host);
        one->show();
        QVERIFY(one->holds());
        QPointer<OnePlaceWebView> two = new OnePlaceWebView(context, page, &host);
        QPointer<OnePlaceWebView> three = new OnePlaceWebView(context, page, &host);
        two->show();
        three->show();
        QVERIFY(!two->holds() && !three->holds() && !two->webView());
        delete one.data();
        QVERIFY(!two->holds());
        QTRY_VERIFY(two->holds() != three->holds());
        QPointer<OnePlaceWebView> holder = two->holds() ? two : three;
        QPointer<OnePlaceWebView> waiting = two->holds() ? three : two;
        QVERIFY(holder->webView() && !waiting->webView());
        QCOMPARE(page->view(), holder->webView());
        // Hidden and shown again within the hand-over: it keeps the page.
        holder->hide();
        holder->show();
        QTest::qWait(2 * OnePlaceWebView::handOver.count());
        QTRY_VERIFY(holder->holds());
        QVERIFY(!waiting->holds());
        // Gone for good: the other takes it; then nobody holds it.
        holder->hide();
        QTRY_VERIFY(waiting->holds());
        waiting->hide();
        QTRY_VERIFY(!context->pageHost(OnePlaceWebView::hostKey(page)));
        BrowserPage::dispose(page);
    }

    void thePickReportsThroughTheResultChannel()
    {
        BrowserPage *page = load(m_pages.url("/count"));
        QTest::qWait(300);
        const QString script = InspectScripts::inspectPickScript(InspectScripts::ink(), InspectScripts::wash(), InspectScripts::onInk(),
                                                                 InspectScripts::texts().pick);
        std::optional<BrowserPage::Outcome> picked;
        [](QCoro::Task<BrowserPage::Outcome> t, std::optional<BrowserPage::Outcome> &out) -> QCoro::Task<> { out = co_await std::move(t); }(
            page->runScript(script, web::applicationWorld, std::chrono::seconds(30), QStringLiteral("late")), picked);
        QTest::qWait(300);
        QTest::mouseMove(pageWidget(), QPoint(30, 10));
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY_WITH_TIMEOUT(picked.has_value(), 10000);
        QVERIFY2(picked->ok, qPrintable(picked->message));
        QVERIFY(picked->value.toObject().value("dom").toObject().contains("tag"));
        // A second pick settles with null when cancelled.
        std::optional<BrowserPage::Outcome> cancelled;
        [](QCoro::Task<BrowserPage::Outcome> t, std::optional<BrowserPage::Outcome> &out) -> QCoro::Task<> { out = co_await std::move(t); }(
            page->runScript(script, web::applicationWorld, std::chrono::seconds(30), QStringLiteral("late")), cancelled);
        QTest::qWait(200);
        js(page, "window.__quorvelInspect?.cancel(); return 1", web::applicationWorld);
        QTRY_VERIFY(cancelled.has_value());
        QVERIFY(cancelled->ok);
        QVERIFY(cancelled->value.isNull());
        // The page's own world never sees the picker.
        QCOMPARE(js(page, "return typeof window.__quorvelInspect"), QJsonValue("undefined"));
        // The framework probe, in the page's own world.
        QCOMPARE(js(page, InspectScripts::frameworkProbeScript(InspectScripts::texts().framework)), QJsonValue(QJsonValue::Null));
    }

    void aPickedElementReachesTheDesignSessionsComposer()
    {
        BrowserPage *page = load(m_pages.url("/pick"));
        QVERIFY(page);
        QTest::qWait(300);
        HeaderIconButton *inspect = pane()->toolControls()->inspectButton();
        QVERIFY(inspect->isEnabled());
        const int focusRequests = m_app->presentation().composerFocusRequest();
        const int revisionBefore = m_app->drafts().attachmentInboxRevision();
        // The picture as delivered, before the composer takes it.
        QSize delivered;
        const auto seen = connect(&m_app->drafts(), &Drafts::attachmentInboxChanged, this, [&] {
            const auto it = m_app->drafts().attachmentInbox().find("a");
            if (it != m_app->drafts().attachmentInbox().end())
                for (const PendingAttachment &a : it->second)
                    if (const PendingElement *e = a.asElement(); e && e->screenshot)
                        delivered = QImage::fromData(*e->screenshot).size();
        });
        inspect->click();
        QCOMPARE(m_app->selection().designGroup(), std::optional<QString>("g1"));
        // The picker is in the page once its own world says so.
        QTRY_COMPARE_WITH_TIMEOUT(js(page, "return typeof window.__quorvelInspect", web::applicationWorld), QJsonValue("object"), 10000);
        QTest::qWait(200);
        QTest::mouseMove(pageWidget(), QPoint(60, 40));
        QTest::qWait(100);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(60, 40));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->selection().designGroup(), 10000);
        // Session "a" takes the group's design work: its composer holds the button, with a picture.
        auto held = [&]() -> std::optional<ComposerElement> {
            for (views::PaneComposer *composer : m_view->findChildren<views::PaneComposer *>())
                for (const ComposerElement &e : composer->attachments()->elements())
                    return e;
            const auto it = m_app->drafts().attachmentInbox().find("a");
            if (it != m_app->drafts().attachmentInbox().end())
                for (const PendingAttachment &a : it->second)
                    if (const PendingElement *e = a.asElement())
                        return ComposerElement {QUuid(), e->element, e->screenshot ? QImage::fromData(*e->screenshot) : QImage()};
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(held().has_value(), 10000);
        const ComposerElement element = *held();
        QCOMPARE(element.element.tag, QStringLiteral("button"));
        QCOMPARE(element.element.selector, QStringLiteral("button#go"));
        QCOMPARE(element.element.classes, QStringLiteral("primary big"));
        QCOMPARE(element.element.text, QStringLiteral("Sign in"));
        QCOMPARE(element.element.page, m_pages.url("/pick"));
        QCOMPARE(element.element.width, 160);
        QCOMPARE(element.element.height, 60);
        QVERIFY(element.element.attributes.contains(QStringLiteral("id=\"go\"")));
        QVERIFY(!element.thumbnail.isNull() || element.screenshot);
        // The target is selected, its inbox grew once, its composer was asked to take the focus,
        // and the picture is of the element's size.
        QCOMPARE(m_app->selection().selection(), std::optional<QString>("a"));
        QCOMPARE(m_app->drafts().attachmentInboxRevision(), revisionBefore + 1);
        QCOMPARE(m_app->presentation().composerFocusRequest(), focusRequests + 1);
        disconnect(seen);
        QCOMPARE(delivered, QSize(160, 60));
        // The composer names it on its chip.
        QTRY_VERIFY([&] {
            for (views::PaneComposer *composer : m_view->findChildren<views::PaneComposer *>())
                for (views::ElementChip *chip : composer->elementChips())
                    if (chip->name().contains(QStringLiteral("button")))
                        return true;
            return false;
        }());
        saveArtifact(m_view.get(), QStringLiteral("browser-picked-element"));
    }

    void endingDesignModeCancelsTheRunningPick()
    {
        // Another address, so that the load is waited for rather than a reload begun.
        BrowserPage *page = load(m_pages.url("/pick2"));
        QVERIFY(page);
        pane()->toolControls()->inspectButton()->click();
        QVERIFY(m_app->selection().designGroup());
        QTRY_COMPARE_WITH_TIMEOUT(js(page, "return typeof window.__quorvelInspect", web::applicationWorld), QJsonValue("object"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pickOutlines(page), 1, 10000);
        const int revision = m_app->drafts().attachmentInboxRevision();
        pane()->toolControls()->inspectButton()->click();
        QVERIFY(!m_app->selection().designGroup());
        // The cancel script ended the pick in the page, which stayed where it was.
        QTRY_COMPARE_WITH_TIMEOUT(pickOutlines(page), 0, 10000);
        QCOMPARE(page->url(), QUrl(m_pages.url("/pick2")));
        // Nothing is picked by a later click.
        QTest::qWait(200);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(60, 40));
        QTest::qWait(300);
        QCOMPARE(m_app->drafts().attachmentInboxRevision(), revision);
    }

    void escapeDuringAPickDeliversNothing()
    {
        BrowserPage *page = load(m_pages.url("/pick"));
        QVERIFY(page);
        pane()->toolControls()->inspectButton()->click();
        QVERIFY(m_app->selection().designGroup());
        QTRY_COMPARE_WITH_TIMEOUT(js(page, "return typeof window.__quorvelInspect", web::applicationWorld), QJsonValue("object"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pickOutlines(page), 1, 10000);
        const int revision = m_app->drafts().attachmentInboxRevision();
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->selection().designGroup(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(pickOutlines(page), 0, 10000);
        QTest::qWait(200);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(60, 40));
        QTest::qWait(300);
        QCOMPARE(m_app->drafts().attachmentInboxRevision(), revision);
    }

    void aPickOnABoardNamesItsLineInTheCanvasFolder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("boardFile");
        QTest::addColumn<QString>("source");
        // A board of the group's canvas opened from its folder: its file and the element's line.
        QTest::newRow("a board in the folder") << QStringLiteral("folder") << QStringLiteral("r1-home.html")
                                               << QStringLiteral("r1-home.html:14");
        // A board page whose name climbs out of the folder: the file there is never read.
        QTest::newRow("a name outside the folder") << QStringLiteral("/..%2Fsecret.html") << QStringLiteral("../secret.html") << QString();
    }
    void aPickOnABoardNamesItsLineInTheCanvasFolder()
    {
        QFETCH(QString, where);
        QFETCH(QString, boardFile);
        QFETCH(QString, source);
        m_app->canvases()->canvasRoot(QStringLiteral("g1"));
        const auto folder = m_app->canvases()->canvasFolder(ToolTab {Tool::canvas, std::nullopt}, QStringLiteral("g1"));
        QVERIFY(folder);
        QVERIFY(QDir().mkpath(*folder));
        QByteArray html = "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"board\" content=\"1280x800\">\n"
                          "<title>Home</title>\n<style>html,body{margin:0}</style>\n</head>\n<body>\n<main>\n<h1>Home</h1>\n<p>Welcome</p>\n"
                          "<!-- the button -->\n"
                          "<button id=\"buy\" class=\"cta\" style=\"position:absolute;left:20px;top:20px;width:160px;height:60px\">Buy now</button>\n"
                          "</main>\n</body>\n</html>\n";
        QString url;
        if (where == QLatin1String("folder")) {
            QFile file(*folder + QLatin1Char('/') + boardFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(html);
            file.close();
            url = QUrl::fromLocalFile(file.fileName()).toString();
        } else {
            // The same board beside the canvas folder, where the page's name points.
            QFile file(QDir::cleanPath(*folder + QLatin1Char('/') + boardFile));
            QVERIFY(!file.fileName().startsWith(*folder + QLatin1Char('/')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(html);
            file.close();
            m_pages.page(where, html);
            url = m_pages.url(where);
        }
        BrowserPage *page = load(url);
        QVERIFY(page);
        QTest::qWait(300);
        const int revision = m_app->drafts().attachmentInboxRevision();
        pane()->toolControls()->inspectButton()->click();
        QCOMPARE(m_app->selection().designGroup(), std::optional<QString>("g1"));
        QTRY_COMPARE_WITH_TIMEOUT(pickOutlines(page), 1, 10000);
        QTest::qWait(200);
        QTest::mouseMove(pageWidget(), QPoint(60, 40));
        QTest::qWait(100);
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(60, 40));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->selection().designGroup(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->drafts().attachmentInboxRevision(), revision + 1, 10000);
        const auto picked = [&](const PickedElement &e) { return e.boardFile == boardFile; };
        QTRY_VERIFY_WITH_TIMEOUT(heldElement(picked).has_value(), 10000);
        const PickedElement element = *heldElement(picked);
        QCOMPARE(element.selector, QStringLiteral("button#buy"));
        QCOMPARE(element.board, std::optional<QString>(boardFile.left(boardFile.lastIndexOf(QLatin1Char('.')))));
        if (source.isEmpty())
            QCOMPARE(element.source, std::optional<QString>());
        else
            QCOMPARE(element.source, std::optional<QString>(*folder + QLatin1Char('/') + source));
        // A board has no framework of its own to ask about.
        QCOMPARE(element.framework, std::optional<QString>());
        QVERIFY(element.promptText(std::nullopt).startsWith(QStringLiteral("<picked-element name=\"button#buy\" board=\"")));
    }

    void aLinkToAnotherSchemeStartsNothingUnasked()
    {
        SchemeCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("someapp"), &catcher, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("someapp")); });
        const auto question = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->objectName() == QLatin1String("browserProgramQuestion"))
                    return box;
            return static_cast<QMessageBox *>(nullptr);
        };
        const QString url = m_pages.url("/links");
        QPointer<BrowserPage> page = load(url);
        QVERIFY(page);
        QTRY_VERIFY(pageWidget());
        const auto click = [&](int y) { QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, QPoint(60, y)); };

        // No program on this desktop: one click, and a click on its new-window link, start nothing.
        click(40);
        click(100);
        QTest::qWait(1500);
        QCOMPARE(catcher.opened, QList<QUrl>());
        QVERIFY(!question());
        QCOMPARE(page->url(), QUrl(url));

        {
            const SomeAppDesktop desktop;
            // With a program, the click asks first, naming the scheme and the program.
            click(40);
            QTRY_VERIFY(question());
            QCOMPARE(question()->textFormat(), Qt::PlainText);
            QCOMPARE(question()->text(), QStringLiteral("Open Some App?"));
            QVERIFY2(question()->informativeText().startsWith(QStringLiteral("This page wants to open a \u201csomeapp:\u201d link in Some App.\n\n")),
                     qPrintable(question()->informativeText()));
            QTest::qWait(300);
            QCOMPARE(catcher.opened, QList<QUrl>());
            question()->button(QMessageBox::Cancel)->click();
            QTRY_VERIFY(!question());
            QTest::qWait(300);
            QCOMPARE(catcher.opened, QList<QUrl>());
            // Confirmed, the link goes to its program, once.
            click(40);
            QTRY_VERIFY(question());
            QAbstractButton *openIt = nullptr;
            for (QAbstractButton *b : question()->buttons())
                if (b->text() == QLatin1String("Open Some App"))
                    openIt = b;
            QVERIFY(openIt);
            openIt->click();
            QTRY_COMPARE(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("someapp:x"))}));
            QTest::qWait(300);
            QCOMPARE(catcher.opened.size(), 1);
        }

        // A web link still navigates.
        click(160);
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), QUrl(m_pages.url("/b")), 15000);
    }

    void reloadPageIsEnabledWithABrowserInFront()
    {
        QVERIFY(m_app->toolbox()->ready() && m_app->browser()->canReloadPage());
    }
};

QTEST_MAIN(TestBrowserPane)
#include "test_browser_pane.moc"
