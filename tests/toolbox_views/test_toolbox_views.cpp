// The toolbox's views over a real application state: strips and their tabs, the tab's menu,
// the placement menus and the full-screen button, the add-tool menu and its requests, address
// drops, and the box view with its dividers, active box and split highlight. The drag itself
// is the application state's; here a drag in progress is set on the state as the drag sets it.

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/CanvasController.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "App/AppToolboxContext.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Views/TabPlacement.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QMimeData>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

// The group that the strips, layouts and drags of these tests belong to. Tests that need a foreign
// group use another id, such as "other" or "g2", which has no layout here.
const QString G = QStringLiteral("g1");

// A null id gives a tab without an id, which is not the same as a tab whose id is an empty string.
// The id shows up in the tab's text: tab(Tool::plan, "p") reads "plan:p" in the expected lists.
ToolTab tab(Tool tool, const char *id = nullptr)
{
    return ToolTab {tool, id ? std::optional(QString::fromLatin1(id)) : std::nullopt};
}
ToolTab browser(const char *id) { return tab(Tool::browser, id); }

// Refers to a box by place and id without checking that it exists, so tests can also point at a
// box that is in no layout. The default id matches the first box that setMain is given.
BoxRef mainBox(const QString &id = QStringLiteral("main"))
{
    return BoxRef {ToolPlace::main(), id};
}

// Flattens tabs to their text form so that a failed comparison prints the two orders instead of
// opaque values.
QStringList texts(const std::vector<ToolTab> &tabs)
{
    QStringList out;
    for (const ToolTab &t : tabs)
        out << t.text();
    return out;
}

// Turns a menu into a list in which each separator is "-", so one comparison covers the items,
// their order and their grouping.
QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Finds the first action whose text matches exactly and gives null when there is none. Callers
// that trigger the result at once therefore depend on the item being in the menu.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Reads the saved JSON straight from the settings rather than through the store, to check what was
// written and not just what is held in memory. Its top-level keys are group ids. A missing or
// unreadable value comes back as an empty object.
QJsonObject storedToolboxes()
{
    return QJsonDocument::fromJson(SettingsStore::standard()->value(settings::groupBrowsers.key()).toByteArray()).object();
}

// Runs the event loop for a while, so queued updates, layout and timers take effect before a test
// looks at the widgets. Tests that read drag marks or pixels pass longer times, up to 400 ms.
void settle(int ms = 20)
{
    QTest::qWait(ms);
}

} // namespace

// Each test writes a layout to the store, builds a strip or a box view over it, acts on the
// widgets, and then checks both the widgets and the stored layout. Going through the store both
// ways is what shows that views and state are really connected. Application, hosts and parent
// widget are made anew for each test; the temporary folder lasts for the whole run.
class TestToolboxViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The order of these three members matters: they are destroyed in reverse, so the widgets go
    // before the hosts, and the hosts before the application they were given a pointer to.
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    // Parent of the strips and box views under test. These are made with plain new and never
    // deleted by hand; resetting this widget deletes them.
    std::unique_ptr<QWidget> m_host;

    // Comes from the hosts, so it can be used only after makeApp has run.
    ToolboxContext *context() { return m_hosts->toolbox; }
    ToolboxStore *store() { return m_app->browsers(); }

    // Builds an application on the temporary folder and marks it as under test. The hosts take a
    // raw pointer to it and so have to be built second. The toolbox settings key is handled
    // separately, by init.
    void makeApp()
    {
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir.path();
        environment.underTest = true;
        m_app = std::make_unique<Application>(environment);
        m_hosts = std::make_unique<AppHosts>(m_app.get());
    }

    // The group's main place as given: the first box is "main".
    void setMain(std::vector<ToolBox> boxes, std::optional<BoxAxis> axis = std::nullopt, std::optional<QString> active = std::nullopt)
    {
        // Replaces the main place's boxes, axis and active box together and leaves the rest of the
        // layout alone. An argument that is left out clears its field, so a second call does not
        // inherit the axis or active box of the first. In the box literals the fields are id,
        // tabs, front and share; empty braces leave the front or the share unset.
        store()->setLayout(G, [&](ToolboxLayout &layout) {
            layout.main = boxes;
            layout.mainAxis = axis;
            layout.mainActive = active;
        });
    }

    // Replaces the previous parent widget, which deletes every view that was built under it. The
    // returned pointer stays owned by m_host.
    QWidget *host(QSize size = {900, 600})
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(size);
        return m_host.get();
    }

    // Waits until the window is really exposed, because visibility checks, window handles and
    // laid-out geometry mean nothing before that. Children made before this call appear with their
    // parent; a child added later needs its own show().
    void show()
    {
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        settle();
    }

    // Stores one box named "main" and shows a strip for it. The layout is stored before the strip
    // is made, so the strip finds its tabs at once. The lead is 0, which is why tests expect the
    // first tab at x 10. The host gets the strip's width and a height of 44, so nothing else
    // shares the window.
    ToolboxTabs *strip(std::vector<ToolTab> tabs, std::optional<ToolTab> front, int width = 900, bool carries = false)
    {
        setMain({ToolBox {QStringLiteral("main"), tabs, front, {}}});
        auto *s = new ToolboxTabs(context(), G, mainBox(), 0, carries, host({width, 44}));
        s->setGeometry(0, 0, width, 44);
        show();
        return s;
    }

private slots:
    // Runs once before all tests, while init runs before each. The fonts therefore need loading
    // only here.
    void initTestCase()
    {
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
    }

    // The saved layouts are removed before the application is built, so a store that reads them
    // while starting up cannot bring in boxes from the test before.
    void init()
    {
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        makeApp();
    }

    // Tears down from the outside in: views, then hosts, then application, so no widget outlives
    // the state it shows. The colour scheme belongs to a shared instance that survives the
    // application and has to be put back by hand. Qt Test also calls this after a failed test, so
    // a check that returns early leaves nothing behind for the next one.
    void cleanup()
    {
        m_host.reset();
        m_hosts.reset();
        m_app.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // ---- the strip --------------------------------------------------------------------------

    void stripShowsTheBoxTabsInOrder()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B"), tab(Tool::plan, "p")}, browser("B"));
        QCOMPARE(texts(s->shownTabs()), QStringList({"browser:A", "browser:B", "plan:p"}));
        QCOMPARE(s->frontTab(), std::optional(browser("B")));
        QVERIFY(!s->showsCompact());
        std::vector<ToolTabView *> views = s->tabViews();
        QCOMPARE(views.size(), size_t(3));
        QVERIFY(!views[0]->isFront() && views[1]->isFront() && !views[2]->isFront());
        // Left to right, with the add button after the last tab.
        QVERIFY(views[0]->x() < views[1]->x() && views[1]->x() < views[2]->x());
        QVERIFY(s->addButton()->x() > views[2]->geometry().right());
        // The leading room is the lead and 10 points.
        QCOMPARE(views[0]->x(), 10);
        // Only the front tab shows its close button.
        QVERIFY(views[1]->closeButton()->isVisible());
        QVERIFY(!views[0]->closeButton()->isVisible());
        QCOMPARE(views[1]->closeButton()->toolTip(), QStringLiteral("Close Browser"));
        QCOMPARE(views[2]->closeButton()->accessibleName(), QStringLiteral("Close Plan"));
    }

    // A stored front may name a tab that the box does not hold. The strip then treats the first
    // tab as the front instead of showing none, so a box with tabs still has one in front.
    void stripFrontFallsBackToTheFirstTab()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("gone"));
        QCOMPARE(s->frontTab(), std::optional(browser("A")));
        QVERIFY(s->tabViews()[0]->isFront());
    }

    // Two different causes with the same result: a box that exists but holds no tabs, and a
    // reference to a box that is not in the layout. The strip must take the second as empty and
    // not as an error.
    void emptyAndMissingBoxesShowOnlyTheAddButton()
    {
        ToolboxTabs *s = strip({}, std::nullopt);
        QVERIFY(s->shownTabs().empty());
        QVERIFY(s->addButton()->isVisible());
        // Added after the host was shown and never shown itself, so it is asked only for its tabs
        // and not for visibility.
        auto *missing = new ToolboxTabs(context(), G, mainBox(QStringLiteral("NOPE")), 0, false, m_host.get());
        QVERIFY(missing->shownTabs().empty());
    }

    void narrowStripShowsTheCompactRow()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B"), browser("C")}, browser("B"), 900);
        QVERIFY(!s->showsCompact());
        // At 900 points the three tabs fit in full; at 150 they do not. Resizing the live strip,
        // rather than building a narrow one, checks that the switch happens on resize. The front
        // tab keeps its full form and the others shrink.
        s->resize(150, 44);
        settle();
        QVERIFY(s->showsCompact());
        const auto views = s->tabViews();
        QVERIFY(views[0]->isCompact() && !views[1]->isCompact() && views[2]->isCompact());
        // A compact tab has its title as tooltip and names tool and title to accessibility.
        QCOMPARE(views[0]->toolTip(), QStringLiteral("Browser"));
        QCOMPARE(views[0]->accessibleName(), QStringLiteral("Browser, Browser"));
        QVERIFY(!views[0]->closeButton()->isVisible());
        // The midpoints follow the row on screen.
        const auto mids = s->publishedMids();
        // The midpoints are keyed by tab text and use the same coordinates as the tabs' geometry.
        // They are compared through QRectF because QRect::center() rounds down: a tab at x 10 with
        // width 33 has its middle at 26.5, where QRect would give 26.
        QCOMPARE(mids.size(), size_t(3));
        QVERIFY(mids.at("browser:A") < mids.at("browser:B") && mids.at("browser:B") < mids.at("browser:C"));
        QCOMPARE(mids.at("browser:A"), QRectF(views[0]->geometry()).center().x());
    }

    void trailingRoomForTheFullScreenControls_data()
    {
        QTest::addColumn<bool>("carries");
        QTest::addColumn<bool>("hasButton");
        QTest::newRow("without") << false << false;
        QTest::newRow("with") << true << true;
    }
    void trailingRoomForTheFullScreenControls()
    {
        QFETCH(bool, carries);
        QFETCH(bool, hasButton);
        ToolboxTabs *s = strip({browser("A")}, browser("A"), 600, carries);
        QCOMPARE(bool(s->fullScreenButton()), hasButton);
        if (hasButton) {
            // QRect::right() is the last column inside the rectangle, so a button flush with the
            // edge of a strip 600 wide ends at 599.
            QCOMPARE(s->fullScreenButton()->geometry().right(), s->width() - 1);
            QCOMPARE(s->fullScreenButton()->height(), s->height());
            QVERIFY(s->fullScreenButton()->toggle() != nullptr);
        }
    }

    // ---- the tab ------------------------------------------------------------------------------

    void clickBringsTheTabToTheFront()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        // Checked before the click, so that the same flag being set afterwards can only come from
        // the click.
        QVERIFY(!m_app->presentation().isBrowserFocused());
        // The click lands close to the leading edge, away from the trailing edge where a tab's
        // close button lies.
        ToolTabView *b = s->tabView(browser("B"));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 16));
        settle();
        QCOMPARE(store()->state(G).layout().box(mainBox())->front, std::optional(browser("B")));
        QVERIFY(m_app->presentation().isBrowserFocused());
        // The view is looked up again instead of reusing b, so the check holds whether the strip
        // kept its tab views or rebuilt them after the store changed.
        QVERIFY(s->tabView(browser("B"))->isFront());
    }

    void contextMenuItems_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("disabled");
        // With a single tab there is nowhere to move within the strip, so the four move items are
        // left out entirely rather than disabled. "Move to Group" is off in all rows because no
        // other group exists here.
        QTest::newRow("one tab") << 1 << 0
                                 << QStringList {"Move to New Window", "Move to Group", "-", "Close Browser"} << QStringList {"Move to Group"};
        // At an end, both items that point past it are off: index 0 of two loses "Move Left" and
        // "Move to Start", while index 1 loses "Move Right" and "Move to End".
        QTest::newRow("first of two") << 2 << 0
                                      << QStringList {"Move Left", "Move Right", "Move to Start", "Move to End", "-",
                                                      "Move to New Window", "Move to Group", "-", "Close Browser"}
                                      << QStringList {"Move Left", "Move to Start", "Move to Group"};
        QTest::newRow("second of two") << 2 << 1
                                       << QStringList {"Move Left", "Move Right", "Move to Start", "Move to End", "-",
                                                       "Move to New Window", "Move to Group", "-", "Close Browser"}
                                       << QStringList {"Move Right", "Move to End", "Move to Group"};
    }
    void contextMenuItems()
    {
        QFETCH(int, tabs);
        QFETCH(int, index);
        QFETCH(QStringList, items);
        QFETCH(QStringList, disabled);
        std::vector<ToolTab> list {browser("A"), browser("B")};
        // Cuts the pair down to one tab for the first row and leaves it alone for the others.
        list.resize(size_t(tabs));
        ToolboxTabs *s = strip(list, list.front());
        // The menu is made without a parent, so the unique pointer is its sole owner.
        std::unique_ptr<QMenu> menu(s->tabViews()[size_t(index)]->makeContextMenu(nullptr));
        QCOMPARE(actionTexts(menu.get()), items);
        // Compares in both directions: an item that is off without being listed fails just as one
        // that is listed but on.
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                QCOMPARE(!a->isEnabled(), disabled.contains(a->text()));
    }

    // The order as it goes: A B C, then A to the end gives B C A, C to the start gives C B A, and
    // B one step right gives C A B. B is in front throughout, which shows that moving a tab does
    // not bring it forward.
    void movingToTheEnds()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B"), browser("C")}, browser("B"));
        std::unique_ptr<QMenu> menu(s->tabView(browser("A"))->makeContextMenu(nullptr));
        action(menu.get(), "Move to End")->trigger();
        QCOMPARE(texts(store()->state(G).layout().box(mainBox())->tabs), QStringList({"browser:B", "browser:C", "browser:A"}));
        settle();
        // A menu belongs to the tab that made it, so each move asks the tab concerned for a new
        // one. The wait before it lets the strip take up the order just stored.
        menu.reset(s->tabView(browser("C"))->makeContextMenu(nullptr));
        action(menu.get(), "Move to Start")->trigger();
        QCOMPARE(texts(store()->state(G).layout().box(mainBox())->tabs), QStringList({"browser:C", "browser:B", "browser:A"}));
        // The front stays as it was.
        QCOMPARE(store()->state(G).layout().box(mainBox())->front, std::optional(browser("B")));
        settle();
        menu.reset(s->tabView(browser("B"))->makeContextMenu(nullptr));
        action(menu.get(), "Move Right")->trigger();
        QCOMPARE(texts(store()->state(G).layout().box(mainBox())->tabs), QStringList({"browser:C", "browser:A", "browser:B"}));
    }

    // Assistive tools reach the same moves as the context menu, as named actions on the tab. The
    // store is read right after each action with no wait, so an action has to take effect before
    // it returns.
    void accessibleTab()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(s->tabView(browser("A")));
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Browser"));
        QVERIFY(a->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(s->tabView(browser("B")))->state().selected);
        QAccessibleActionInterface *actions = a->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains("Move right"));
        QVERIFY(actions->actionNames().contains("Move to new window"));
        // Past the start nothing moves; to the right it does.
        actions->doAction("Move left");
        // A is already first, so the move changes nothing; the action is simply without effect and
        // does not wrap A round to the end.
        QCOMPARE(texts(store()->state(G).layout().allTabs()), QStringList({"browser:A", "browser:B"}));
        actions->doAction("Move right");
        QCOMPARE(texts(store()->state(G).layout().allTabs()), QStringList({"browser:B", "browser:A"}));
        settle();
        // pressAction() is Qt's standard name for activating an element. It has to do what a click
        // does, here bringing B to the front.
        QAccessible::queryAccessibleInterface(s->tabView(browser("B")))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(store()->state(G).layout().box(mainBox())->front, std::optional(browser("B")));
    }

    // The two ways to close a tab. A is in front, so its close button is on show and can be
    // clicked; B, the one left, is then closed from its menu, which leaves the layout without any
    // tabs.
    void closingFromTheMenuAndTheButton()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        QTest::mouseClick(s->tabView(browser("A"))->closeButton(), Qt::LeftButton);
        settle();
        QCOMPARE(texts(store()->state(G).layout().allTabs()), QStringList({"browser:B"}));
        std::unique_ptr<QMenu> menu(s->tabView(browser("B"))->makeContextMenu(nullptr));
        action(menu.get(), "Close Browser")->trigger();
        QVERIFY(store()->state(G).layout().allTabs().empty());
    }

    void tabTexts()
    {
        // Canvas board counts and a browser on a local port.
        const ToolTab canvas = tab(Tool::canvas, "canvas-3");
        // The count and the address are set before the strip exists, so the first checks cover
        // what a new tab reads. The later changes, to one board and to busy, happen while the
        // strip is showing and cover the live update. The counts are kept per page key, made from
        // the group and the tab.
        m_app->canvases()->setCanvasBoardCounts({{toolMoves::pageKey(G, canvas), 3}});
        store()->setURL(QUrl("http://localhost:5173/"), QStringLiteral("A"), G);
        ToolboxTabs *s = strip({browser("A"), canvas, tab(Tool::changes)}, browser("A"));
        QCOMPARE(s->tabView(browser("A"))->content().title, QStringLiteral("localhost"));
        QCOMPARE(s->tabView(browser("A"))->content().secondary, std::optional<QString>(":5173"));
        QCOMPARE(s->tabView(canvas)->content().secondary, std::optional<QString>("3 boards"));
        // The number in the title comes from the id: "canvas-3" is shown as "Canvas 3".
        QCOMPARE(s->tabView(canvas)->content().title, QStringLiteral("Canvas 3"));
        QCOMPARE(s->tabView(tab(Tool::changes))->content().title, QStringLiteral("Changes"));
        QVERIFY(!s->tabView(tab(Tool::changes))->content().secondary);
        m_app->canvases()->setCanvasBoardCounts({{toolMoves::pageKey(G, canvas), 1}});
        settle();
        // One board takes the singular; the count of 3 above took the plural.
        QCOMPARE(s->tabView(canvas)->content().secondary, std::optional<QString>("1 board"));
        // A busy canvas shows the spinner instead of its icon.
        m_app->canvases()->setCanvasBusy({toolMoves::pageKey(G, canvas)});
        settle();
        QVERIFY(s->tabView(canvas)->content().busy);
    }

    // ---- placement menus and the full-screen button -----------------------------------------

    void placeItemsFollowWhereTheTabIs()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}});
        // Puts W into a tool window of its own while A stays in the main place, so the same group
        // has a tab in each kind of place.
        store()->drop(browser("W"), ToolDropTarget::newWindow(100, 700), G, QStringLiteral("WIN1"));
        // The menus are filled from outside and live on the stack. A tab in the main place is
        // offered only a new window; a tab in a window is offered the way back first, and still a
        // new window after it.
        QMenu inMain, inWindow;
        addToolPlaceItems(&inMain, context(), G, browser("A"));
        addToolPlaceItems(&inWindow, context(), G, browser("W"));
        QCOMPARE(actionTexts(&inMain), QStringList({"Move to New Window"}));
        QCOMPARE(actionTexts(&inWindow), QStringList({"Move to Main Window", "Move to New Window"}));
    }

    // One row for each kind of tool as it bears on changing groups. A non-empty refusal means that
    // the tool must be refused; the tooltip itself is compared with what moveRefusal gives. Of
    // these rows, only the canvas with an id is also offered as a copy.
    void groupItemsByTool_data()
    {
        QTest::addColumn<ToolTab>("tool");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("copies");
        QTest::newRow("plan") << tab(Tool::plan, "p") << "A plan stays with its session\u2019s group." << false;
        QTest::newRow("terminal") << tab(Tool::terminal, "t") << "A terminal stays with its group." << false;
        QTest::newRow("changes") << tab(Tool::changes, "c") << "Changes stay with their session\u2019s group." << false;
        QTest::newRow("own canvas") << tab(Tool::canvas) << QString() << false;
        QTest::newRow("canvas with an id") << tab(Tool::canvas, "canvas-2") << QString() << true;
        QTest::newRow("browser") << browser("b") << QString() << false;
    }
    void groupItemsByTool()
    {
        QFETCH(ToolTab, tool);
        QFETCH(QString, refusal);
        QFETCH(bool, copies);
        QMenu menu;
        addMoveToGroupItems(&menu, context(), G, tool);
        QStringList expected {"Move to Group"};
        if (copies)
            expected << "Copy to Group";
        QCOMPARE(actionTexts(&menu), expected);
        // No other group to go to: both are off; the refusal is the tooltip.
        QVERIFY(!action(&menu, "Move to Group")->isEnabled());
        // A QAction with no tooltip of its own returns its text as the tooltip. "Move to Group"
        // therefore counts as no refusal and is turned into an empty string before the comparison.
        const QString tip = action(&menu, "Move to Group")->toolTip();
        const auto expectedRefusal = m_app->toolbox()->moveRefusal(tool, G);
        QCOMPARE(tip == QStringLiteral("Move to Group") ? QString() : tip, expectedRefusal.value_or(QString()));
        if (!refusal.isEmpty())
            QVERIFY(expectedRefusal.has_value());
        if (copies)
            QVERIFY(!action(&menu, "Copy to Group")->isEnabled());
    }

    void fullScreenButtonTexts_data()
    {
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("isOn");
        QTest::newRow("main, off") << false << false << "Fill the window with the toolbox" << false;
        QTest::newRow("main, on") << false << true << "Show the panes again" << true;
        // The full-screen flag is on in this row and the button still reads as off: the flag
        // concerns the main place, and the button of a tool window does not follow it.
        QTest::newRow("tool window") << true << true << "Fill the screen with this window" << false;
    }
    void fullScreenButtonTexts()
    {
        QFETCH(bool, inWindow);
        QFETCH(bool, fullScreen);
        QFETCH(QString, help);
        QFETCH(bool, isOn);
        // Set before the button is made, so the button has to read the current state when it is
        // built or asked, without waiting for a change.
        m_app->presentation().setBrowserFullScreen(fullScreen);
        ToolboxFullScreenButton button(context(), inWindow ? ToolPlace::inWindow("W") : ToolPlace::main());
        QVERIFY(button.helpText().startsWith(help));
        // What follows the sentence must be exactly the keymap's hint for the command. It is taken
        // from the keymap rather than written out, so the test holds whatever shortcut is
        // assigned.
        QCOMPARE(button.helpText().mid(help.size()), m_app->keymap()->menuHint(QStringLiteral("toolbox.fullScreen")));
        QCOMPARE(button.isOn(), isOn);
        // Only the main place's button has the toggle; in a tool window there is none, and callers
        // must expect null.
        QCOMPARE(button.toggle() != nullptr, !inWindow);
        QCOMPARE(button.button()->accessibleName(), QStringLiteral("Full screen toolbox"));
    }

    // ---- the add-tool menu ------------------------------------------------------------------

    void addMenuItems()
    {
        ToolboxTabs *s = strip({browser("A")}, browser("A"));
        AddToolMenu *add = s->addButton();
        QVERIFY(add->toolTip().startsWith(QStringLiteral("Add a tool")));
        QCOMPARE(add->accessibleName(), QStringLiteral("Add a tool"));
        std::unique_ptr<QMenu> menu(add->makeMenu(nullptr));
        const QStringList items = actionTexts(menu.get());
        // Only the first three entries are fixed here, so entries further down may change without
        // touching this test.
        QCOMPARE(items.mid(0, 3), QStringList({"New Browser", "New Canvas", "New Terminal"}));
        QVERIFY(action(menu.get(), "New Browser")->isEnabled());
        QVERIFY(action(menu.get(), "New Canvas")->isEnabled());
        QVERIFY(!action(menu.get(), "New Terminal")->isEnabled());
        // A new browser goes last into this box, in front, with the toolbox focused.
        action(menu.get(), "New Browser")->trigger();
        // The layout is kept in a local because box points into it; in a chained call it would be
        // gone at the end of the statement.
        const ToolboxLayout layout = store()->state(G).layout();
        const ToolBox *box = layout.box(mainBox());
        QCOMPARE(box->tabs.size(), size_t(2));
        QCOMPARE(box->front, std::optional(box->tabs.back()));
        QCOMPARE(box->tabs.back().tool, Tool::browser);
        QVERIFY(m_app->presentation().isBrowserFocused());
    }

    // A request names a group and a box, and every strip on screen can see it. Only the strip that
    // matches both may open its menu, and it then clears the request so that it is not answered
    // twice.
    void addRequestsOpenOnlyTheirBox()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}, ToolBox {QStringLiteral("B2"), {browser("B")}, {}, {}}});
        ToolboxView *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host());
        view->setGeometry(0, 0, 900, 600);
        show();
        AddToolMenu *first = view->boxViews()[0]->strip()->addButton();
        AddToolMenu *second = view->boxViews()[1]->strip()->addButton();
        const QUuid id = QUuid::createUuid();
        m_app->toolbox()->setToolboxAddRequest(ToolboxAddRequest {G, QStringLiteral("B2"), id});
        settle(30);
        // Both halves matter: the second box opens its menu and the first one stays closed
        // although it saw the same request.
        QVERIFY(!first->openMenu());
        QVERIFY(second->openMenu());
        QVERIFY(!m_app->toolbox()->toolboxAddRequest());
        // The open menu is closed so that it does not stay up during the second half of the test.
        second->openMenu()->close();
        // A request for another group is left for its own toolbox.
        m_app->toolbox()->setToolboxAddRequest(ToolboxAddRequest {QStringLiteral("other"), QStringLiteral("main"), QUuid::createUuid()});
        settle(30);
        // The request names box "main", which also exists in the shown group. Matching on the box
        // id alone would have opened the wrong menu and used up the request, so the group has to
        // be compared too.
        QVERIFY(m_app->toolbox()->toolboxAddRequest());
    }

    // ---- address drops ----------------------------------------------------------------------

    void oneAddressBecomesTheFrontBrowser()
    {
        // The toolbox starts closed, so the isOpen check below proves that the drop opened it.
        store()->setOpen(false, G);
        ToolboxTabs *s = strip({browser("A")}, browser("A"));
        QVERIFY(s->dropURLs({QUrl("https://example.org/docs")}));
        // One snapshot of the state serves both the layout and the open flag, so all the checks
        // look at the same moment.
        const ToolboxStore::State state = store()->state(G);
        const ToolboxLayout layout = state.layout();
        const ToolBox *box = layout.box(mainBox());
        QCOMPARE(box->tabs.size(), size_t(2));
        const ToolTab added = box->tabs.back();
        QCOMPARE(box->front, std::optional(added));
        QVERIFY(state.isOpen);
        // The new tab is identified by the id it was given when it was placed, and the address is
        // filed under that id and group.
        QCOMPARE(store()->url(added.id, G), std::optional(QUrl("https://example.org/docs")));
        // Stored under its own id in the settings.
        QVERIFY(storedToolboxes().value(G).toObject().value("moreBrowsers").toObject().contains(*added.id));
    }

    // Rows for what counts as a web address. One usable address is enough for the drop to be
    // accepted; the others are passed over without opening a tab.
    void dropsKeepOnlyWebAddresses_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("added");
        QTest::newRow("a file") << QList<QUrl> {QUrl("file:///etc/hosts")} << false << 0;
        // QUrl turns the scheme into lower case while parsing, so this is an ordinary https
        // address by the time it is checked.
        QTest::newRow("capital scheme") << QList<QUrl> {QUrl("HTTPS://example.org/")} << true << 1;
        // Without a scheme QUrl reads this as a relative path, not as a host, so it is not taken
        // for a web address.
        QTest::newRow("no scheme") << QList<QUrl> {QUrl("example.org")} << false << 0;
        QTest::newRow("mixed") << QList<QUrl> {QUrl("file:///x"), QUrl("http://a.test/")} << true << 1;
    }
    void dropsKeepOnlyWebAddresses()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, accepted);
        QFETCH(int, added);
        ToolboxTabs *s = strip({browser("A")}, browser("A"));
        QCOMPARE(s->dropURLs(urls), accepted);
        // The strip starts with one tab, hence 1 plus the number added: the mixed row ends with
        // two tabs.
        QCOMPARE(int(store()->state(G).layout().allTabs().size()), 1 + added);
    }

    // The addresses go in one after the other at the same spot behind the existing tabs, so a
    // later one pushes the earlier one back: A B, then A B x, then A B y x. The last one placed, y
    // at index 2, ends up in front.
    void twoAddressesLandInReverseOrder()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        QVERIFY(s->dropURLs({QUrl("https://x.test/"), QUrl("https://y.test/")}));
        const ToolboxLayout layout = store()->state(G).layout();
        const ToolBox *box = layout.box(mainBox());
        QCOMPARE(box->tabs.size(), size_t(4));
        QCOMPARE(store()->url(box->tabs[2].id, G), std::optional(QUrl("https://y.test/")));
        QCOMPARE(store()->url(box->tabs[3].id, G), std::optional(QUrl("https://x.test/")));
        QCOMPARE(box->front, std::optional(box->tabs[2]));
    }

    void addressDropOnAMissingBoxIsRefused()
    {
        // Nothing was placed, so the drop is refused and the address set nowhere.
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}});
        auto *s = new ToolboxTabs(context(), G, mainBox(QStringLiteral("GONE")), 0, false, host());
        show();
        // The whole saved object is compared before and after, so even an address filed under an
        // id that no tab uses would show up as a difference.
        const QJsonObject before = storedToolboxes();
        QVERIFY(!s->dropURLs({QUrl("https://example.org/")}));
        QCOMPARE(texts(store()->state(G).layout().allTabs()), QStringList({"browser:A"}));
        QCOMPARE(storedToolboxes(), before);
    }

    // Covers the event path, where the earlier tests call dropURLs directly. Whether the drop
    // event ends up accepted is what the source of the drag gets to see.
    void refusedAddressDropEvent()
    {
        // The drop event itself is refused, so the source keeps what it offered.
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}});
        auto *s = new ToolboxTabs(context(), G, mainBox(QStringLiteral("GONE")), 0, false, host());
        s->resize(600, 44);
        show();
        QMimeData mime;
        mime.setUrls({QUrl("https://example.org/")});
        // As the window system delivers a drop: entered, moved over, then dropped.
        auto sendDrop = [&mime](QWidget *target) {
            // The events are made afresh on each call, so the accepted flag from one target cannot
            // carry over to the next. sendEvent delivers at once, and the flag can be read as soon
            // as it returns.
            QDragEnterEvent enter(QPoint(30, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(QPoint(30, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(30, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(target, &drop);
            return drop.isAccepted();
        };
        QVERIFY(!sendDrop(s));
        // The counter-check: the same data and the same events on a strip whose box exists are
        // accepted. Without it, a strip that refused every drop would pass too.
        auto *placed = new ToolboxTabs(context(), G, mainBox(), 0, false, m_host.get());
        placed->setGeometry(0, 50, 600, 44);
        // The host is already on screen, so a child added now stays hidden until it is shown
        // itself.
        placed->show();
        QVERIFY(sendDrop(placed));
        // A and the one address from the second drop; the refused drop added nothing.
        QCOMPARE(store()->state(G).layout().allTabs().size(), size_t(2));
    }

    // ---- drag marks -------------------------------------------------------------------------

    void stripMarksFollowTheDrag()
    {
        // The drag is set in steps on the application state: first lifted with no target, then
        // aimed at a gap, then refused, then ended. The store is not touched at any step, which is
        // why all three tabs are back at the end.
        ToolboxTabs *s = strip({browser("A"), browser("B"), browser("C")}, browser("A"));
        ToolDrag drag;
        drag.group = G;
        drag.payload = ToolDragPayload::ofTab(browser("B"));
        drag.from = mainBox();
        drag.title = QStringLiteral("B");
        m_app->toolbox()->setToolDrag(drag);
        settle();
        // The dragged tab leaves its strip.
        QCOMPARE(texts(s->shownTabs()), QStringList({"browser:A", "browser:C"}));
        // A drag that has no target yet takes the tab out but marks no landing place.
        QVERIFY(!s->dropIndex());
        // The index counts the tabs as shown, without the dragged one. With A and C left, 1 is the
        // gap between them, which the caret checks confirm.
        drag.target = ToolDropTarget::strip(mainBox(), 1);
        drag.targetGroup = G;
        m_app->toolbox()->setToolDrag(drag);
        settle(400);
        QCOMPARE(s->dropIndex(), std::optional<qsizetype>(1));
        const auto caret = s->caretRect();
        QVERIFY(caret);
        QVERIFY(caret->left() > s->tabView(browser("A"))->geometry().right());
        QVERIFY(caret->right() < s->tabView(browser("C"))->geometry().left());
        QImage image = s->grab().toImage();
        // Sampled near the trailing edge and the bottom of the 44-point strip, well clear of the
        // tabs and the caret, so the colour is that of the mark and not of a tab.
        QVERIFY(image.pixelColor(s->width() - 5, 42).blue() > 200);
        // Refused: gold, no caret.
        drag.refused = QStringLiteral("A plan stays with its session\u2019s group.");
        // The target is still set at this point. A refusal outranks it: the drop index goes away
        // and the strip shows itself as refusing instead.
        m_app->toolbox()->setToolDrag(drag);
        settle(400);
        QVERIFY(!s->dropIndex());
        QVERIFY(s->isRefusedHere());
        image = s->grab().toImage();
        // The mask drops the alpha byte, so only red, green and blue are compared.
        QCOMPARE(image.pixelColor(s->width() - 5, 43).rgb() & 0xFFFFFF, ui::Palette::gold.color().rgb() & 0xFFFFFF);
        m_app->toolbox()->setToolDrag(std::nullopt);
        settle();
        QCOMPARE(s->shownTabs().size(), size_t(3));
        QVERIFY(!s->isRefusedHere());
    }

    // A tab pulled by the pointer: it leaves its strip at once, the other box's strip shows
    // where it would land, and the release puts it there.
    void pullingATabIntoAnotherStrip()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A"), browser("B")}, browser("A"), {}},
                 ToolBox {QStringLiteral("B2"), {browser("C"), browser("D")}, browser("C"), {}}});
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host({1000, 500}));
        view->setGeometry(0, 0, 1000, 500);
        show();
        ToolboxTabs *from = view->boxViews()[0]->strip();
        ToolboxTabs *to = view->boxViews()[1]->strip();
        // The pointer events go to the window and not to the tab, so Qt picks the receiver as it
        // does for a real pointer, also once the pointer is over the other strip. Positions are
        // therefore mapped to the host first.
        QWindow *window = m_host->windowHandle();
        ToolTabView *b = from->tabView(browser("B"));
        const QPoint start = b->mapTo(m_host.get(), QPoint(12, 16));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Two points of travel must still count as a click in the making; only the next move, to
        // eight points, starts the drag. Starting at once would turn a slightly shaky click into a
        // move.
        QTest::mouseMove(window, start + QPoint(2, 0));
        settle();
        QVERIFY(!m_app->toolbox()->toolDrag());
        QTest::mouseMove(window, start + QPoint(8, 0));
        settle();
        QVERIFY(m_app->toolbox()->toolDrag());
        QCOMPARE(texts(from->shownTabs()), QStringList({"browser:A"}));
        QVERIFY(from->hasLeftStrip());
        // Between C and D of the other strip.
        const QPoint between = to->mapTo(m_host.get(), QPoint(int((to->publishedMids().at("browser:C") + to->publishedMids().at("browser:D")) / 2), 22));
        QTest::mouseMove(window, between);
        settle(300);
        // Index 1 is the gap after C. The release uses the same spot, so the stored order becomes
        // C, B, D.
        QCOMPARE(to->dropIndex(), std::optional<qsizetype>(1));
        QVERIFY(to->caretRect());
        QTest::mouseRelease(window, Qt::LeftButton, {}, between);
        settle();
        QVERIFY(!m_app->toolbox()->toolDrag());
        const ToolboxLayout layout = store()->state(G).layout();
        // Both boxes are checked, since a move has to take the tab out of one as well as put it
        // into the other.
        QCOMPARE(texts(layout.box(mainBox())->tabs), QStringList({"browser:A"}));
        QCOMPARE(texts(layout.box(mainBox(QStringLiteral("B2")))->tabs), QStringList({"browser:C", "browser:B", "browser:D"}));
        // The mark that a tab has left the strip must go with the drag, or the strip would go on
        // treating the tab as gone.
        QVERIFY(!from->hasLeftStrip());
        // A click right after the drag ended does not count.
        QVERIFY(!from->mayClick());
    }

    void escapeCancelsAPulledTab()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        QWindow *window = m_host->windowHandle();
        const QPoint start = s->tabView(browser("B"))->mapTo(m_host.get(), QPoint(12, 16));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(10, 0));
        settle();
        QVERIFY(m_app->toolbox()->toolDrag());
        QCOMPARE(s->shownTabs().size(), size_t(1));
        // Escape ends the drag while the button is still held. The tab returns to its old position
        // because nothing was stored during the drag.
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        QVERIFY(!m_app->toolbox()->toolDrag());
        QCOMPARE(texts(s->shownTabs()), QStringList({"browser:A", "browser:B"}));
        QVERIFY(!s->hasLeftStrip());
        // The button is still down: pulling further starts a new drag, which Escape ends too.
        QTest::mouseMove(window, start + QPoint(20, 0));
        settle();
        QVERIFY(m_app->toolbox()->toolDrag());
        QVERIFY(s->hasLeftStrip());
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        QVERIFY(!m_app->toolbox()->toolDrag());
        // The release after a cancelled drag must not count as a drop, so the stored order is
        // checked once more after it.
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(20, 0));
        QCOMPARE(texts(store()->state(G).layout().allTabs()), QStringList({"browser:A", "browser:B"}));
    }

    // The application-wide drop zones are how a drag finds a strip under the pointer, so a strip
    // has to register itself there under its group and box as soon as it is shown. The midpoints
    // are listed in tab order, each with its tab, in the strip's own coordinates.
    void stripPublishesItsMidpoints()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        const auto zones = m_app->dropZones()->zones();
        const auto it = zones.find(ToolDropZones::Key::strip(G, mainBox()));
        QVERIFY(it != zones.end());
        QCOMPARE(it->view.data(), static_cast<QWidget *>(s));
        QCOMPARE(it->mids.size(), size_t(2));
        QCOMPARE(it->mids[0].first, browser("A"));
        QCOMPARE(it->mids[0].second, QRectF(s->tabView(browser("A"))->geometry()).center().x());
        QVERIFY(zones.contains(ToolDropZones::Key::strip(G, mainBox())));
    }

    void hoverShowsTheCloseButtonOverTheEdge()
    {
        ToolboxTabs *s = strip({browser("A"), browser("B")}, browser("A"));
        // B is not in front, so hovering is the only thing that can bring up its close button.
        ToolTabView *b = s->tabView(browser("B"));
        QVERIFY(!b->closeButton()->isVisible());
        // The enter event is sent by hand, so the result does not depend on where the real pointer
        // happens to be.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(b, &enter);
        QVERIFY(b->isHovered());
        QVERIFY(b->closeButton()->isVisible());
        // Laid over the trailing edge: the tab keeps its width.
        QCOMPARE(b->width(), b->sizeHint().width());
        // With right() as the last column inside the button, this leaves 6 points free: in a tab
        // 100 wide the button ends at column 93 and columns 94 to 99 stay clear.
        QCOMPARE(b->closeButton()->geometry().right(), b->width() - 7);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(b, &leave);
        QVERIFY(!b->closeButton()->isVisible());
    }

    // ---- the box view -----------------------------------------------------------------------

    void oneBoxCarriesEverything()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}});
        // The lead of 122 is room kept free before the first tab. Together with the strip's own 10
        // it puts that tab at 132.
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 122, host());
        view->setGeometry(0, 0, 800, 500);
        show();
        QCOMPARE(view->boxViews().size(), size_t(1));
        QVERIFY(view->dividers().empty());
        ToolBoxView *box = view->boxViews()[0];
        // With a single box there is no choice to show, so the active mark is left off.
        QVERIFY(!box->isActiveMarked());
        QVERIFY(box->strip()->fullScreenButton());
        QCOMPARE(box->strip()->tabViews()[0]->x(), 132);
        QCOMPARE(box->strip()->height(), 44);
        // The browser tab's pane fills the box's page, for that group and tab.
        auto *pane = qobject_cast<BrowserPane *>(box->pane());
        // Null if the page holds some other kind of pane, so the checks after it may use the
        // pointer freely.
        QVERIFY(pane);
        QCOMPARE(pane->group(), G);
        QCOMPARE(pane->tab(), browser("A"));
        QCOMPARE(pane->parentWidget()->size(), pane->size());
        QCOMPARE(box->shownTab(), std::optional(browser("A")));
    }

    void threeBoxesShareTheRoom_data()
    {
        QTest::addColumn<BoxAxis>("axis");
        QTest::addColumn<int>("carrier");
        // The full-screen button belongs in the top trailing corner of the whole place. In a row
        // that is the last box, index 2; in a column it is the top one, index 0.
        QTest::newRow("row") << BoxAxis::row << 2;
        QTest::newRow("column") << BoxAxis::column << 0;
    }
    void threeBoxesShareTheRoom()
    {
        QFETCH(BoxAxis, axis);
        QFETCH(int, carrier);
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, 1.0}, ToolBox {QStringLiteral("B2"), {browser("B")}, {}, 1.0},
                 ToolBox {QStringLiteral("B3"), {browser("C")}, {}, 2.0}},
                axis, QStringLiteral("B2"));
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 50, host());
        // The size is chosen for whole numbers: 402 less two dividers of 1 point leaves 400, and
        // shares of 1, 1 and 2 split that into 100, 100 and 200. It is square so that the same
        // figures hold along either axis.
        view->setGeometry(0, 0, 402, 402);
        show();
        const auto boxes = view->boxViews();
        QCOMPARE(boxes.size(), size_t(3));
        QCOMPARE(view->dividers().size(), size_t(2));
        // Measures a box along the direction in which the boxes are laid out, so one set of
        // expected sizes serves both rows.
        auto along = [&](QWidget *w) { return axis == BoxAxis::row ? w->width() : w->height(); };
        QCOMPARE(along(boxes[0]), 100);
        QCOMPARE(along(boxes[1]), 100);
        QCOMPARE(along(boxes[2]), 200);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bool(boxes[size_t(i)]->strip()->fullScreenButton()), i == carrier);
        // Only the first box's strip keeps the lead; only the active box is marked.
        QCOMPARE(boxes[0]->strip()->tabViews()[0]->x(), 60);
        QCOMPARE(boxes[1]->strip()->tabViews()[0]->x(), 10);
        QVERIFY(!boxes[0]->isActiveMarked() && boxes[1]->isActiveMarked() && !boxes[2]->isActiveMarked());
    }

    // While a divider is dragged, the new shares live only in the view; the store is written once,
    // at the end. Writing on each move would send a change through all its listeners for every
    // pointer step.
    void dividerDragStoresOnce()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}, ToolBox {QStringLiteral("B2"), {browser("B")}, {}, {}}});
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host({1000, 500}));
        view->setGeometry(0, 0, 1000, 500);
        show();
        // Set up after the layout is stored and the view is shown, so it counts only what the drag
        // itself writes.
        QSignalSpy writes(store(), &ToolboxStore::statesChanged);
        view->moveDivider(0, 300);
        view->moveDivider(0, 600);
        QCOMPARE(writes.size(), 0);
        QCOMPARE(view->draggedDivider(), std::optional<size_t>(0));
        QVERIFY(view->dividers()[0]->isLit());
        // This is the limit, not the plain result. The two unset shares count as 1 each, 2 in all
        // over about 1000 points, so 600 points would add about 1.2 and give 2.2. The neighbour is
        // held at 0.3, which leaves 1.7.
        QVERIFY(std::abs(view->shownShares()[0] - 1.7) < 1e-9);
        // A share of 1.7 out of 2 is about 850 of the 1000 points, so the boxes follow the drag
        // before anything is stored.
        QVERIFY(view->boxViews()[0]->width() > 800);
        view->endDividerDrag();
        QCOMPARE(writes.size(), 1);
        const auto boxes = store()->state(G).layout().boxes(ToolPlace::main());
        // Both shares are written, including the neighbour's that was unset before. They still add
        // up to 2, so the boxes keep their common room.
        QVERIFY(std::abs(*boxes[0].share - 1.7) < 1e-9);
        QVERIFY(std::abs(*boxes[1].share - 0.3) < 1e-9);
        QVERIFY(!view->draggedDivider());
    }

    // The same drag through real mouse events on the divider. Only the direction and the sum of
    // the shares are checked, not an exact share as in the test above.
    void dividerDragWithThePointer()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}, ToolBox {QStringLiteral("B2"), {browser("B")}, {}, {}}});
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host({1000, 500}));
        view->setGeometry(0, 0, 1000, 500);
        show();
        BoxDivider *divider = view->dividers()[0];
        const QPoint mid(divider->width() / 2, 250);
        QTest::mousePress(divider, Qt::LeftButton, {}, mid);
        QTest::mouseMove(divider, mid + QPoint(100, 0));
        QTest::mouseRelease(divider, Qt::LeftButton, {}, mid + QPoint(100, 0));
        settle();
        const auto boxes = store()->state(G).layout().boxes(ToolPlace::main());
        // The share is optional and was unset at the start, so it is tested for a value before it
        // is read.
        QVERIFY(boxes[0].share && *boxes[0].share > 1.0);
        QVERIFY(std::abs(*boxes[0].share + *boxes[1].share - 2.0) < 1e-9);
    }

    void mouseDownMakesTheBoxActive()
    {
        setMain({ToolBox {QStringLiteral("main"), {browser("A")}, {}, {}}, ToolBox {QStringLiteral("B2"), {browser("B")}, {}, {}}});
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host());
        view->setGeometry(0, 0, 900, 600);
        show();
        QWidget *page = view->boxViews()[1]->page();
        // The click goes through the window to whatever lies at that spot in the box's page. The
        // box has to become active even when its content is what receives the press.
        QTest::mouseClick(page->window()->windowHandle(), Qt::LeftButton, {}, page->mapTo(page->window(), QPoint(40, 100)));
        settle();
        QCOMPARE(store()->state(G).layout().activeRef(), std::optional(mainBox(QStringLiteral("B2"))));
        QVERIFY(view->boxViews()[1]->isActiveMarked());
        // The first box again: "main" is the default, so nothing names it.
        page = view->boxViews()[0]->page();
        QTest::mouseClick(page->window()->windowHandle(), Qt::LeftButton, {}, page->mapTo(page->window(), QPoint(40, 100)));
        settle();
        // activeRef gives the first box whether it is named or merely the default, so callers need
        // not treat the two apart.
        QCOMPARE(store()->state(G).layout().activeRef(), std::optional(mainBox()));
    }

    // The highlight has to match the target group as well as the box: the last row aims at a box
    // with the right id but in another group and must show nothing. A refused drag shows nothing
    // either.
    void splitHighlightFollowsTheDrag_data()
    {
        QTest::addColumn<QString>("targetGroup");
        QTest::addColumn<BoxAxis>("axis");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("shown");
        QTest::newRow("right") << G << BoxAxis::row << false << true;
        QTest::newRow("below") << G << BoxAxis::column << false << true;
        QTest::newRow("refused") << G << BoxAxis::row << true << false;
        QTest::newRow("another group") << "g2" << BoxAxis::row << false << false;
    }
    void splitHighlightFollowsTheDrag()
    {
        QFETCH(QString, targetGroup);
        QFETCH(BoxAxis, axis);
        QFETCH(bool, refused);
        QFETCH(bool, shown);
        setMain({ToolBox {QStringLiteral("main"), {browser("A"), browser("B")}, {}, {}}});
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host());
        view->setGeometry(0, 0, 800, 500);
        show();
        ToolDrag drag;
        drag.group = G;
        drag.payload = ToolDragPayload::ofTab(browser("B"));
        drag.from = mainBox();
        drag.target = ToolDropTarget::split(mainBox(), axis);
        drag.targetGroup = targetGroup;
        if (refused)
            drag.refused = QStringLiteral("no");
        m_app->toolbox()->setToolDrag(drag);
        settle(400);
        // The highlight exists in the box view whether or not a drag is on; an empty axis is what
        // says that nothing is shown.
        SplitHighlight *h = view->boxViews()[0]->highlight();
        QCOMPARE(h->axis().has_value(), shown);
        if (shown) {
            const QRectF page = QRectF(h->rect());
            const QRectF zone = *h->zone();
            if (axis == BoxAxis::row) {
                // To the right the zone is the second half of the page: on a page 800 wide it
                // starts at 400 and is 400 wide.
                QCOMPARE(zone, QRectF(page.width() / 2, 0, page.width() / 2, page.height()));
                QCOMPARE(h->label(), QStringLiteral("New box to the right"));
            } else {
                // Below, the zone takes the lowest three tenths: on a page 400 high it starts at
                // 280 and is 120 high.
                QCOMPARE(zone, QRectF(0, page.height() * 0.7, page.width(), page.height() * 0.3));
                QCOMPARE(h->label(), QStringLiteral("New box below"));
            }
            // The highlight lies over the page, so mouse events have to pass through it to what is
            // underneath.
            QVERIFY(h->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        m_app->toolbox()->setToolDrag(std::nullopt);
        settle();
        QVERIFY(!h->axis());
    }

    // A main toolbox of two boxes with a split highlight, in both appearances.
    void screenshots()
    {
        // Gives the tabs their secondary texts, a board count and a port, so that the pictures
        // show them as well.
        m_app->canvases()->setCanvasBoardCounts({{toolMoves::pageKey(G, tab(Tool::canvas, "canvas-1")), 2}});
        store()->setURL(QUrl("http://localhost:5173/"), QStringLiteral("A"), G);
        // The canvas in front: its page (empty until the canvas is built) is the appearance's
        // background, where a browser tab would show its web page.
        setMain({ToolBox {QStringLiteral("main"), {browser("A"), tab(Tool::canvas, "canvas-1"), tab(Tool::plan, "p")}, tab(Tool::canvas, "canvas-1"), {}},
                 ToolBox {QStringLiteral("B2"), {tab(Tool::changes, "c"), browser("B")}, browser("B"), {}}},
                BoxAxis::row, QStringLiteral("B2"));
        m_app->presentation().setBrowserFocused(true);
        auto *view = new ToolboxView(context(), G, ToolPlace::main(), 0, host({1100, 640}));
        view->setGeometry(0, 0, 1100, 640);
        show();
        ToolDrag drag;
        drag.group = G;
        drag.payload = ToolDragPayload::ofTab(tab(Tool::plan, "p"));
        drag.from = mainBox();
        // A split below the second box, with a tab dragged out of the first, so one picture holds
        // the shortened strip and the highlight together.
        drag.target = ToolDropTarget::split(mainBox(QStringLiteral("B2")), BoxAxis::column);
        drag.targetGroup = G;
        m_app->toolbox()->setToolDrag(drag);
        for (ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // Switched while the view is on screen, so the second pass also shows that a live view
            // takes up the new scheme. cleanup sets the choice back.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            settle(400);
            const QImage shot = view->grab().toImage();
            // The page shows the appearance's background, the zone its blue.
            const QColor background = ui::Palette::background.current();
            // The point lies in the first box's page, outside the highlighted box, so it has to be
            // the plain background without any tint.
            QCOMPARE(shot.pixelColor(20, 300).rgb() & 0xFFFFFF, background.rgb() & 0xFFFFFF);
            // Twenty points in from the lower leading corner of the second box, which is inside
            // the lower zone. The point is mapped to the view because the picture was taken of the
            // view.
            const QPoint inZone = view->boxViews()[1]->mapTo(view, QPoint(20, view->boxViews()[1]->height() - 20));
            // Compares blue with red instead of asking for a fixed colour, so one check serves
            // both the light and the dark background.
            QVERIFY(shot.pixelColor(inZone).blue() > shot.pixelColor(inZone).red());
            test::saveArtifact(view, scheme == ui::ColorScheme::light ? QStringLiteral("toolbox-two-boxes-split-light")
                                                                        : QStringLiteral("toolbox-two-boxes-split-dark"));
        }
    }
};

// Supplies main(), which sets up the application object and runs the private slots as tests. The
// class is declared in a source file and has Q_OBJECT, so the generated moc code is included after
// it, where the full class is known.
QTEST_MAIN(TestToolboxViews)
#include "test_toolbox_views.moc"
