// The toolbox's commands on the whole application against the stand-in service, driven by the
// person's keys: Open/Close Browser and Open Location through their keys, Open/Close Canvas,
// Inspect and Light/Dark Pages from the Toolbox menu, the Add menu's Browser and Canvas, the
// canvas header's page scheme button, the search palette's tool and update rows, hiding the
// toolbox from every place it can be hidden, Next/Previous Session over live sessions only, and
// the agent browser answering every command of a page whose scripts hold it.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "App/BrowserController.h"
#include "App/CanvasPane.h"
#include "App/WindowTopRow.h"
#include "App/CanvasController.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Search/Views/SearchPalette.h"
#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"
#include "tests/browser/PageServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Their folders lie in the test's own folder, where the groups' canvases are made.
QJsonArray sessions(const QString &root)
{
    QJsonArray out;
    for (QJsonObject s : {standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1")),
                          standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g1")),
                          standinSession(QStringLiteral("ended"), QStringLiteral("gone"), QStringLiteral("g1")),
                          standinSession(QStringLiteral("c"), QStringLiteral("waiting"), QStringLiteral("g2")),
                          standinSession(QStringLiteral("over"), QStringLiteral("gone"))}) {
        const QString folder = root + QStringLiteral("/projects/") + s.value(QLatin1String("id")).toString();
        QDir().mkpath(folder);
        s.insert(QStringLiteral("cwd"), folder);
        out.append(s);
    }
    return out;
}

template <class T>
T *shown(QWidget *window)
{
    for (T *w : window->findChildren<T *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestToolboxCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    PageServer m_pages;

    // The application with session a of group g1 selected and its window active.
    std::unique_ptr<RunningApp> start(const QJsonObject &more = {}, std::function<void(Application::Environment &)> adjust = {})
    {
        auto running = std::make_unique<RunningApp>(m_dir->path());
        running->adjust = std::move(adjust);
        if (!running->start(sessions(m_dir->path()), std::nullopt, more))
            return nullptr;
        running->window()->resize(1400, 900);
        running->state()->selection().setSelection(QStringLiteral("a"));
        running->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(running->window()))
            return nullptr;
        // The toolbox's keys act once its menu offers them.
        if (!QTest::qWaitFor([&] { return running->menuItem(QStringLiteral("Open Browser"))->isEnabled(); }, 10000)) {
            qWarning("The Toolbox menu does not offer Open Browser.");
            return nullptr;
        }
        return running;
    }

    static QKeySequence keys(RunningApp &running, const char *action)
    {
        return running.state()->keymap()->shortcut(QString::fromLatin1(action)).value_or(QKeySequence());
    }
    // The key pressed where the person's keyboard is: the focused widget, else the window.
    static void press(RunningApp &running, const QKeySequence &sequence)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : running.window();
        QTest::keySequence(target, sequence);
        // QTest releases a chord's modifier keys with the chord's modifiers still set, so the
        // application would go on reading them as held (Alt held at launch asks for recovery).
        QTest::keyEvent(QTest::Release, QApplication::focusWidget() ? QApplication::focusWidget() : running.window(), Qt::Key_Alt,
                        Qt::NoModifier);
    }
    static std::optional<Tool> front(RunningApp &running) { return running.state()->toolbox()->frontTool(); }
    static std::vector<ToolTab> tabs(RunningApp &running, const char *group)
    {
        return running.state()->browsers()->state(QString::fromLatin1(group)).layout().allTabs();
    }

    static SearchPalette *shownPalette(RunningApp &running)
    {
        for (SearchPalette *p : running.window()->findChildren<SearchPalette *>())
            if (p->isVisible() && !p->testAttribute(Qt::WA_TransparentForMouseEvents))
                return p;
        return nullptr;
    }
    // Opens the palette with its key, once the last one has left; its field has the keyboard.
    static SearchPalette *openPalette(RunningApp &running)
    {
        if (!QTest::qWaitFor([&] { return !shownPalette(running); }, 5000))
            return nullptr;
        press(running, keys(running, "search"));
        SearchPalette *palette = nullptr;
        QTest::qWaitFor([&] {
            palette = shownPalette(running);
            return palette && QApplication::focusWidget() == palette->field();
        }, 5000);
        return palette;
    }
    static QStringList actionTitles(SearchPalette *palette)
    {
        QStringList out;
        for (const SearchResults::Item &item : palette->flatItems())
            if (const auto *command = item.command())
                out << command->title;
        return out;
    }
    // Types the query into the palette and runs its first row with Return.
    static bool runFromPalette(RunningApp &running, const QString &query, const QString &title)
    {
        QPointer<SearchPalette> palette = openPalette(running);
        if (!palette)
            return false;
        QTest::keyClicks(palette->field(), query);
        const QStringList titles = actionTitles(palette);
        if (titles.value(0) != title) {
            qWarning() << "The palette offers" << titles << "for" << query;
            return false;
        }
        QTest::keyClick(palette->field(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return !running.state()->presentation().isSearching(); }, 5000);
    }

public:
    // The canvas pages' scheme is known before the application object exists, as in main().
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_pages.page("/a", "<!doctype html><title>Page A</title><p>a</p>");
        m_pages.page("/b", "<!doctype html><title>Page B</title><p>b</p>");
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }
    void cleanup()
    {
        deleteToolWindows();
        m_dir.reset();
    }

    // Ctrl+Shift+B opens a browser with its address bar focused and closes it again; Ctrl+L
    // brings it back with the address bar focused; an address typed there loads; the toolbox
    // paints without a view painting inside another's paint pass.
    void browserKeysOpenCloseAndLocate()
    {
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        QCOMPARE(keys(*running, "tool.browser"), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
        QCOMPARE(keys(*running, "browser.location"), QKeySequence(QStringLiteral("Ctrl+L")));
        QVERIFY(running->menuItem(QStringLiteral("Open Browser"))->isEnabled());
        QVERIFY(running->menuItem(QStringLiteral("Open Location\u2026"))->isEnabled());

        press(*running, keys(*running, "tool.browser"));
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        QVERIFY(state->toolbox()->isMainToolboxOpen());
        QTRY_VERIFY(shown<BrowserPane>(running->window()));
        QPointer<BrowserPane> pane = shown<BrowserPane>(running->window());
        QTRY_COMPARE(QApplication::focusWidget(), pane->addressBar()->field());
        QVERIFY(running->menuItem(QStringLiteral("Close Browser")));

        // Pressed again, with the keyboard in the address bar, it closes that tab.
        press(*running, keys(*running, "tool.browser"));
        QTRY_VERIFY(!front(*running));
        QVERIFY(tabs(*running, "g1").empty());
        QVERIFY(!state->presentation().isBrowserFocused());

        // Open Location brings a browser forward and puts the keyboard in its address bar.
        running->window()->activateWindow();
        press(*running, keys(*running, "browser.location"));
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        QTRY_VERIFY(shown<BrowserPane>(running->window()));
        pane = shown<BrowserPane>(running->window());
        QTRY_COMPARE(QApplication::focusWidget(), pane->addressBar()->field());
        QTest::keyClicks(pane->addressBar()->field(), m_pages.url(QStringLiteral("/a")));
        QTest::keyClick(pane->addressBar()->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(pane->page()->title(), QStringLiteral("Page A"), 20000);
        QCOMPARE(m_pages.served(QStringLiteral("/a")), 1);

        // A second Open Location with the bar focused keeps the one tab.
        const size_t before = tabs(*running, "g1").size();
        press(*running, keys(*running, "browser.location"));
        QTRY_COMPARE(QApplication::focusWidget(), pane->addressBar()->field());
        QCOMPARE(tabs(*running, "g1").size(), before);

        // A second page in the same tab: Back and Forward walk its history, the web inspector
        // is offered for a page with an address.
        QVERIFY(!running->menuItem(QStringLiteral("Back"))->isEnabled());
        pane->addressBar()->field()->selectAll();
        QTest::keyClicks(pane->addressBar()->field(), m_pages.url(QStringLiteral("/b")));
        QTest::keyClick(pane->addressBar()->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(pane->page()->title(), QStringLiteral("Page B"), 20000);
        QVERIFY(running->menuItem(QStringLiteral("Show Web Inspector"))->isEnabled());
        QTRY_VERIFY(running->menuItem(QStringLiteral("Back"))->isEnabled());
        QVERIFY(!running->menuItem(QStringLiteral("Forward"))->isEnabled());
        running->menuItem(QStringLiteral("Back"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(pane->page()->title(), QStringLiteral("Page A"), 20000);
        QTRY_VERIFY(running->menuItem(QStringLiteral("Forward"))->isEnabled());
        running->menuItem(QStringLiteral("Forward"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(pane->page()->title(), QStringLiteral("Page B"), 20000);
    }

    // Ctrl+L with three browser tabs and the third in front: that tab stays in front, its
    // whole address is selected, and what is typed replaces it.
    void locationSelectsTheFrontTabsAddress()
    {
        auto running = start();
        QVERIFY(running);
        std::vector<QPointer<BrowserPane>> panes;
        for (int i = 0; i < 3; ++i) {
            press(*running, keys(*running, i == 0 ? "tool.browser" : "browser.newTab"));
            QTRY_COMPARE(tabs(*running, "g1").size(), size_t(i + 1));
            QTRY_VERIFY(shown<BrowserPane>(running->window()) && !std::count(panes.begin(), panes.end(), shown<BrowserPane>(running->window())));
            BrowserPane *pane = shown<BrowserPane>(running->window());
            QTRY_COMPARE(QApplication::focusWidget(), pane->addressBar()->field());
            QTest::keyClicks(pane->addressBar()->field(), m_pages.url(QString::fromLatin1(i == 1 ? "/b" : "/a")));
            QTest::keyClick(pane->addressBar()->field(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!pane->page()->title().isEmpty() && !pane->page()->isLoading(), 20000);
            panes.push_back(pane);
        }
        const ToolTab third = tabs(*running, "g1").back();
        QCOMPARE(running->state()->toolbox()->frontToolTab()->tab, third);
        // The keyboard in the page first.
        QTest::mouseClick(panes.back()->webView(), Qt::LeftButton, {}, panes.back()->webView()->rect().center());
        press(*running, keys(*running, "browser.location"));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QCOMPARE(running->state()->toolbox()->frontToolTab()->tab, third);
        QVERIFY(panes.back() && panes.back()->isVisible());
        QLineEdit *field = panes.back()->addressBar()->field();
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), field->text());
        QVERIFY(field->text().endsWith(QStringLiteral("/a")));
        QTest::keyClicks(field, QStringLiteral("abc"));
        QCOMPARE(field->text(), QStringLiteral("abc"));
    }

    // The canvas from the Toolbox menu, Inspect, Light/Dark Pages for a browser and for a
    // canvas (the menu and the canvas header's own button), and the Add menu's two tools.
    void menuCanvasDesignAndPageScheme()
    {
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        // The Add menu of the window's top row, while the toolbox is closed.
        QTRY_VERIFY(shown<AddMenuButton>(running->window()));
        QPointer<AddMenuButton> add = shown<AddMenuButton>(running->window());
        QVERIFY(add->isEnabled());
        QPointer<QMenu> menu = add->open();
        QVERIFY(menu);
        QAction *browser = nullptr;
        QAction *canvas = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("Browser"))
                browser = a;
            if (a->text() == QLatin1String("Canvas"))
                canvas = a;
        }
        QVERIFY(browser && browser->isEnabled());
        QVERIFY(canvas && canvas->isEnabled());
        browser->trigger();
        menu->close();
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        const ToolTab browserTab = state->toolbox()->frontToolTab()->tab;

        // Dark Pages flips what the front browser tab's page shows and names the other way.
        const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
        const QString first = appDark ? QStringLiteral("Light Pages") : QStringLiteral("Dark Pages");
        const QString second = appDark ? QStringLiteral("Dark Pages") : QStringLiteral("Light Pages");
        QAction *scheme = running->menuItem(first);
        QVERIFY(scheme && scheme->isEnabled());
        scheme->trigger();
        QCOMPARE(state->browsers()->scheme(browserTab.id, QStringLiteral("g1")), appDark ? BrowserScheme::light : BrowserScheme::dark);
        QVERIFY(running->menuItem(second));

        // Inspect needs a page with an address; then it starts and ends design mode.
        QCOMPARE(running->menuItem(QStringLiteral("Inspect"))->isEnabled(), false);
        state->browser()->openInBrowser(QUrl(m_pages.url(QStringLiteral("/b"))));
        QTRY_COMPARE_WITH_TIMEOUT(state->browser()->browserPage(QStringLiteral("g1"), browserTab)->title(), QStringLiteral("Page B"), 20000);
        QTRY_VERIFY(running->menuItem(QStringLiteral("Inspect"))->isEnabled());
        running->menuItem(QStringLiteral("Inspect"))->trigger();
        QCOMPARE(state->selection().designGroup(), std::optional<QString>(QStringLiteral("g1")));
        running->menuItem(QStringLiteral("Stop Inspecting"))->trigger();
        QCOMPARE(state->selection().designGroup(), std::nullopt);

        // Open Canvas from the menu: a canvas tab in front, its header with a scheme button.
        QAction *openCanvas = running->menuItem(QStringLiteral("Open Canvas"));
        QVERIFY(openCanvas && openCanvas->isEnabled());
        openCanvas->trigger();
        QTRY_COMPARE(front(*running), std::optional(Tool::canvas));
        const ToolTab canvasTab = state->toolbox()->frontToolTab()->tab;
        QTRY_VERIFY(shown<CanvasPane>(running->window()));
        QPointer<CanvasPane> pane = shown<CanvasPane>(running->window());
        QPointer<HeaderIconButton> button = pane->toolControls()->schemeButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->isChecked(), false);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(state->browsers()->canvasScheme(canvasTab.id, QStringLiteral("g1")), appDark ? BrowserScheme::light : BrowserScheme::dark);
        QVERIFY(button->isChecked());
        // The menu reads the canvas's scheme and flips it back.
        QAction *canvasScheme = running->menuItem(second);
        QVERIFY(canvasScheme);
        canvasScheme->trigger();
        QCOMPARE(state->browsers()->canvasScheme(canvasTab.id, QStringLiteral("g1")), appDark ? BrowserScheme::dark : BrowserScheme::light);
        QTRY_VERIFY(!button->isChecked());
        // The canvas's design item annotates.
        QVERIFY(running->menuItem(QStringLiteral("Annotate")));

        // Close Canvas from the menu closes that tab; the browser is in front again.
        running->menuItem(QStringLiteral("Close Canvas"))->trigger();
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        const auto left = tabs(*running, "g1");
        QVERIFY(std::find(left.begin(), left.end(), canvasTab) == left.end());
    }

    // A tab in front that has no page to colour: the Toolbox menu does not offer Dark or Light
    // Pages, which a browser in front then offers again.
    void pageSchemeNeedsAPage_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("changes") << int(Tool::changes);
        QTest::newRow("plan") << int(Tool::plan);
    }
    void pageSchemeNeedsAPage()
    {
        QFETCH(int, tool);
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        const ToolTab tab {Tool(tool), QStringLiteral("a")};
        state->browsers()->show(tab, QStringLiteral("g1"));
        QTRY_COMPARE(front(*running), std::optional(Tool(tool)));
        for (const QString &title : {QStringLiteral("Dark Pages"), QStringLiteral("Light Pages")})
            if (QAction *item = running->menuItem(title))
                QVERIFY2(!item->isEnabled(), qPrintable(title));
        running->menuItem(QStringLiteral("Open Browser"))->trigger();
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        const bool dark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
        QAction *scheme = running->menuItem(dark ? QStringLiteral("Light Pages") : QStringLiteral("Dark Pages"));
        QVERIFY(scheme && scheme->isEnabled());
    }

    // "Add to Toolbox…" with nothing in the toolbox opens the window's Add menu and makes no
    // tab; with a key tool window its group no longer lists, the toolbox counts as hidden.
    void addToAnEmptyToolboxOpensTheAddMenu()
    {
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        QVERIFY(tabs(*running, "g1").empty());
        QVERIFY(running->menuItem(QStringLiteral("Show Toolbox")));
        // The window's Add menu button is on screen in the top row.
        QTRY_VERIFY(shown<AddMenuButton>(running->window()));
        QAction *add = running->menuItem(QStringLiteral("Add to Toolbox\u2026"));
        QVERIFY(add && add->isEnabled());
        add->trigger();
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList offered;
        for (QAction *a : menu->actions())
            offered << a->text();
        QVERIFY2(offered.contains(QStringLiteral("Browser")) && offered.contains(QStringLiteral("Canvas")), qPrintable(offered.join(u',')));
        menu->close();
        QTest::qWait(200);
        QVERIFY(tabs(*running, "g1").empty());
        QVERIFY(!state->toolbox()->isMainToolboxOpen());

        state->toolbox()->setKeyToolWindow(ToolWindowRef {QStringLiteral("g1"), QStringLiteral("closed-window")});
        QVERIFY(!state->toolbox()->isToolboxShown());
        QVERIFY(running->menuItem(QStringLiteral("Show Toolbox")));
        QVERIFY(!running->menuItem(QStringLiteral("Hide Toolbox")));
        state->toolbox()->setKeyToolWindow(std::nullopt);
    }

    // A new design goes on a blank canvas: the group's canvas while it has no boards, else a
    // new one; the group's own canvas (no id) is never taken for one.
    void blankCanvasIsReusedUntilDrawnOn()
    {
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        state->browsers()->show(ToolTab {Tool::canvas, std::nullopt}, QStringLiteral("g1"));
        const auto first = state->canvases()->showBlankCanvas(QStringLiteral("g1"));
        QVERIFY(first && first->id);
        QCOMPARE(front(*running), std::optional(Tool::canvas));
        QCOMPARE(state->canvases()->showBlankCanvas(QStringLiteral("g1")), first);
        const auto folder = state->canvases()->canvasFolder(*first, QStringLiteral("g1"));
        QVERIFY(folder && QDir(*folder).exists());
        QVERIFY(folder->startsWith(m_dir->path()));
        QFile board(*folder + QStringLiteral("/R1 \u00B7 home.html"));
        QVERIFY(board.open(QIODevice::WriteOnly));
        board.write("<!doctype html><meta name=\"board\" content=\"800x600\"><p>home</p>");
        board.close();
        const auto second = state->canvases()->showBlankCanvas(QStringLiteral("g1"));
        QVERIFY(second && second->id && second != first);
        QCOMPARE(state->toolbox()->frontToolTab()->tab, *second);
    }

    // Hide Toolbox from the menu, the palette and its key all leave full screen, the toolbox's
    // focus and design mode behind; Show Toolbox gives the toolbox the keyboard again.
    void hidingTheToolboxCleansUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("palette") << "palette";
        QTest::newRow("key") << "key";
    }
    void hidingTheToolboxCleansUp()
    {
        QFETCH(QString, how);
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        state->browser()->openInBrowser(QUrl(m_pages.url(QStringLiteral("/a"))));
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        running->menuItem(QStringLiteral("Full Screen Toolbox"))->trigger();
        QVERIFY(state->presentation().isBrowserFullScreen());
        state->selection().setDesignGroup(QStringLiteral("g1"));
        QVERIFY(state->presentation().isBrowserFocused());

        if (how == QLatin1String("menu")) {
            running->menuItem(QStringLiteral("Hide Toolbox"))->trigger();
        } else if (how == QLatin1String("palette")) {
            QVERIFY(runFromPalette(*running, QStringLiteral(">hide toolbox"), QStringLiteral("Hide Toolbox")));
        } else {
            running->window()->activateWindow();
            press(*running, keys(*running, "toolbox.toggle"));
        }
        QTRY_VERIFY(!state->toolbox()->isMainToolboxOpen());
        QVERIFY(!state->presentation().isBrowserFullScreen());
        QVERIFY(!state->presentation().isBrowserFocused());
        QCOMPARE(state->selection().designGroup(), std::nullopt);
        // The tabs stay; the top row's button shows the toolbox with the keyboard in it.
        QVERIFY(!tabs(*running, "g1").empty());
        QTRY_VERIFY(shown<ToolboxToggleButton>(running->window()));
        QTest::mouseClick(shown<ToolboxToggleButton>(running->window()), Qt::LeftButton);
        QVERIFY(state->toolbox()->isMainToolboxOpen());
        QVERIFY(state->presentation().isBrowserFocused());
    }

    // The palette's Open Browser and Open Canvas rows, chosen by keys, do what they say; the
    // Close rows close; Check for Updates… is offered only with an update feed and checks it.
    void paletteToolRows()
    {
        auto running = start();
        QVERIFY(running);
        QVERIFY(runFromPalette(*running, QStringLiteral(">open browser"), QStringLiteral("Open Browser")));
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        QVERIFY(runFromPalette(*running, QStringLiteral(">open canvas"), QStringLiteral("Open Canvas")));
        QTRY_COMPARE(front(*running), std::optional(Tool::canvas));
        QVERIFY(runFromPalette(*running, QStringLiteral(">close canvas"), QStringLiteral("Close Canvas")));
        QTRY_COMPARE(front(*running), std::optional(Tool::browser));
        QVERIFY(runFromPalette(*running, QStringLiteral(">close browser"), QStringLiteral("Close Browser")));
        QTRY_VERIFY(!front(*running));
        // This build has no feed: no update row.
        QPointer<SearchPalette> palette = openPalette(*running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral(">check"));
        QVERIFY(!actionTitles(palette).contains(QStringLiteral("Check for Updates\u2026")));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
    }

    void paletteChecksForUpdates()
    {
        CannedHttp feed(200, "{\"version\":\"0.0.0\",\"page\":\"https://quorvel.dev/releases\"}");
        auto running = start({}, [&](Application::Environment &environment) {
            environment.updateFeed = QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(feed.port()));
        });
        QVERIFY(running);
        QVERIFY(running->app()->hasUpdateController());
        // The controller's own first check.
        QTRY_COMPARE(feed.requests(), 1);
        // The answer is a modal box with a loop of its own: read and closed from inside it.
        QString answer;
        QTimer closer;
        closer.setInterval(50);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answer = box->objectName() + QLatin1Char(':') + box->text();
                box->done(0);
            }
        });
        closer.start();
        QVERIFY(runFromPalette(*running, QStringLiteral(">updates"), QStringLiteral("Check for Updates\u2026")));
        QTRY_COMPARE(feed.requests(), 2);
        QTRY_COMPARE(answer, QStringLiteral("UpdateCheckAnswer:Quorvel is up to date."));
    }

    // Next and Previous Session, by their keys, walk the live sessions of the shown computer in
    // sidebar order and never land on an ended one.
    void nextAndPreviousSkipEndedSessions()
    {
        auto running = start();
        QVERIFY(running);
        Application *state = running->state();
        const auto order = sessionsInSidebarOrder(*state);
        QCOMPARE(QStringList(order.begin(), order.end()), QStringList({"a", "b", "c"}));
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            running->window()->activateWindow();
            press(*running, keys(*running, "session.next"));
            QTRY_VERIFY(state->selection().selection() && (visited.isEmpty() || *state->selection().selection() != visited.last()));
            visited << *state->selection().selection();
        }
        QCOMPARE(visited, QStringList({"b", "c", "a", "b"}));
        visited.clear();
        for (int i = 0; i < 3; ++i) {
            running->window()->activateWindow();
            press(*running, keys(*running, "session.previous"));
            QTRY_VERIFY(state->selection().selection() && (visited.isEmpty() || *state->selection().selection() != visited.last()));
            visited << *state->selection().selection();
        }
        QCOMPARE(visited, QStringList({"a", "c", "b"}));
        // An ended session selected by hand: the step goes on to a live one.
        state->selection().setSelection(QStringLiteral("ended"));
        running->menuItem(QStringLiteral("Next Session"))->trigger();
        QCOMPARE(state->selection().selection(), std::optional<QString>(QStringLiteral("a")));
    }

    // A page whose script never gives the thread back still answers every command: the script
    // with the no-answer failure, the screenshot within its deadline, release at once.
    void agentBrowserAnswersABlockedPage()
    {
        const QJsonObject daemon {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")},
                                  {QStringLiteral("browser"), 1}};
        auto running = start({{QStringLiteral("daemon"), daemon}});
        QVERIFY(running);
        Application *state = running->state();
        state->browser()->browserTimings.scriptDeadline = std::chrono::milliseconds(2000);
        state->browser()->browserTimings.pictureDeadline = std::chrono::milliseconds(2000);
        int next = 0;
        const auto send = [&](const QString &action, const QJsonObject &extra) {
            const QString id = QStringLiteral("cmd-%1").arg(++next);
            QJsonObject frame {{"type", "browser.command"}, {"id", id}, {"sessionId", "a"}, {"action", action}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                frame.insert(it.key(), it.value());
            running->push(frame);
            QJsonObject answer;
            QElapsedTimer clock;
            clock.start();
            (void)QTest::qWaitFor([&] {
                for (const QJsonValue &v : running->receivedFrames()) {
                    const QJsonObject f = v.toObject();
                    if (f.value("type") == QLatin1String("browser.result") && f.value("id") == id) {
                        answer = f;
                        return true;
                    }
                }
                return false;
            }, 20000);
            return std::pair {answer, clock.elapsed()};
        };
        const auto [opened, openTime] = send(QStringLiteral("open"), {{"url", m_pages.url(QStringLiteral("/a"))}});
        QVERIFY2(opened.value("ok").toBool(), qPrintable(opened.value("message").toString()));
        QTRY_VERIFY(state->browser()->browserPage(QStringLiteral("g1"), state->browser()->agentBrowsers().at("a").tab)->view());

        // The script holds the page's thread for longer than the test waits.
        const auto [held, heldTime] = send(QStringLiteral("eval"), {{"script", "const end = Date.now() + 25000; while (Date.now() < end) {}"}});
        QCOMPARE(held.value("ok").toBool(), false);
        QCOMPARE(held.value("message").toString(), QStringLiteral("The script failed: no answer within 2 seconds."));
        QVERIFY(heldTime < 10000);

        const auto [picture, pictureTime] = send(QStringLiteral("screenshot"), {});
        QVERIFY(!picture.isEmpty());
        QVERIFY(pictureTime < 10000);
        // Pictured whole, without the viewport the page could not tell.
        QVERIFY2(picture.value("ok").toBool(), qPrintable(picture.value("message").toString()));
        QCOMPARE(picture.value("mime").toString(), QStringLiteral("image/png"));

        const auto [released, releaseTime] = send(QStringLiteral("release"), {});
        QVERIFY(released.value("ok").toBool());
        QVERIFY(releaseTime < 10000);
    }
    // The palette fades in and out as a layer over a card with a shadow of its own: the window
    // painted meanwhile (each step of both fades) shows no view painting inside another's
    // paint pass, and Show Toolbox chosen in it opens the toolbox.
    void paletteFadesPaintCleanly()
    {
        auto running = start();
        QVERIFY(running);
        QVERIFY(!running->state()->toolbox()->isMainToolboxOpen());
        QVERIFY(QTest::qWaitFor([&] { return !shownPalette(*running); }, 5000));
        press(*running, keys(*running, "search"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            running->window()->repaint();
            QTest::qWait(10);
        }
        QPointer<SearchPalette> palette = shownPalette(*running);
        QVERIFY(palette);
        QTRY_COMPARE(QApplication::focusWidget(), palette->field());
        QTest::keyClicks(palette->field(), QStringLiteral(">show toolbox"));
        QCOMPARE(actionTitles(palette).value(0), QStringLiteral("Show Toolbox"));
        QTest::keyClick(palette->field(), Qt::Key_Return);
        clock.restart();
        while (palette && clock.elapsed() < 2000) {
            running->window()->repaint();
            QTest::qWait(10);
        }
        QVERIFY(!palette);
        QVERIFY(running->state()->toolbox()->isMainToolboxOpen());
        QTRY_VERIFY(shown<BrowserPane>(running->window()));
    }
};

QTEST_MAIN(TestToolboxCommands)
#include "test_toolbox_commands.moc"
