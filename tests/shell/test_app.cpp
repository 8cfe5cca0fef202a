#include "TestApplication.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "App/MainWindow.h"
#include "App/Menus.h"
#include "App/RootView.h"
#include "App/SettingsWindow.h"
#include "UI/Controls/Switch.h"
#include "UI/Controls/TabStrip.h"
#include "App/WindowTopRow.h"
#include "App/WorkspaceView.h"
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/CustomSidebarSplit.h"
#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/SettingsStore.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include "../application/ApplicationPeers.h"
#include "TestArtifacts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace quorvel;
using Kind = Runtime::Phase::Kind;

namespace {

// How far from one flat colour a picture is: the share of pixels unlike the first one.
double variedShare(const QImage &image)
{
    // The top left pixel stands for the flat colour, and every fourth pixel of every fourth row is
    // compared with it, about a sixteenth of the picture, which is enough to tell a drawn window
    // from a blank one.
    const QRgb first = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first)
                ++differing;
    // The added ones keep the divisor above zero for a tiny or empty picture. They also make the
    // share slightly low when a side divides by four: 1440 by 900 gives 360 by 225 samples but a
    // divisor of 361 by 226, so passing 0.001 there takes 82 differing samples.
    return double(differing) / double((image.height() / 4 + 1) * (image.width() / 4 + 1));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// test and around each data row. A failed check only returns from the function it stands in, so
// teardown belongs in cleanup and not at the end of a test.
class TestApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder and before the windows, so that even plain destruction takes the
    // windows first, then the state they point to, then the folder the state was given.
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;

    // Replaces whatever application the test already has, which is how a restart is imitated: the
    // folder and the settings store stay, everything in memory is new. Tests that need no service
    // leave both ports at 1. A failed check in here returns to the caller, which then carries on.
    void makeApp(quint16 wsPort = 1, quint16 controlPort = 1)
    {
        // The windows must go before the state, since they were built on its raw pointer. On a
        // test's first call both pointers are still empty.
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path() + QStringLiteral("/app");
        environment.daemon.port = wsPort;
        environment.daemon.controlPort = controlPort;
        environment.underTest = false;
        // The environment is filled in completely before this point, because the state takes it at
        // construction. No launch follows here; a test that wants pairing calls it itself.
        m_state = std::make_unique<Application>(environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
    }

    // Looks the action up by its present title on each call. Titles follow the state, so after a
    // change the test asks again, with the new title, instead of keeping an old pointer.
    QAction *item(const QString &title) const { return m_app->commands()->action(title); }
    // Runs the event loop for 20 ms so that queued updates reach the menus and views. It is a
    // fixed wait and not a condition; whatever may take longer, such as a fade or an answer from
    // the service, is awaited with the QTRY macros or qWaitFor.
    void settle() { QTest::qWait(20); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        QApplication::setApplicationVersion(QStringLiteral("1.2"));
        ui::loadFonts();
        // Set once for the whole run; init leaves this key alone, so each test starts with it
        // true.
        SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
    }

    // Runs before each test and each data row. It clears the two settings that would otherwise
    // carry an appearance or a collapsed sidebar from one test into the next; other keys are
    // cleared by the tests that use them.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SettingsStore::standard()->remove(QStringLiteral("appearance"));
        SettingsStore::standard()->remove(settings::sidebarCollapsed.key());
    }

    // Runs after a failed test too, so an application left behind by an early return is ended
    // here. The folder goes last because the application's own folder lies inside it.
    void cleanup()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_dir.reset();
    }

    // Each row starts from the full set of values and changes as little as it needs, so a failure
    // points at one rule. The parts come in a fixed order, version, build, commit, and a missing
    // part takes its separator with it.
    void aboutText_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("text"); // "-" for none
        const QVariantMap full{{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "45"},
                               {"QuorvelCommit", "abc1234"}, {"QuorvelModified", "YES"}};
        QTest::newRow("modified") << full << QString::fromUtf8("1.2 · Build 45 · abc1234 (modified)");
        // The mark is compared exactly: "yes" does not count as "YES", so the commit stays and
        // only "(modified)" drops out.
        QVariantMap lower = full;
        lower["QuorvelModified"] = "yes";
        QTest::newRow("modified in lower case") << lower << QString::fromUtf8("1.2 · Build 45 · abc1234");
        QVariantMap noCommit = full;
        noCommit.remove("QuorvelCommit");
        QTest::newRow("no commit") << noCommit << QString::fromUtf8("1.2 · Build 45");
        // An empty build counts as a missing one, giving "1.2 · abc1234" with no bare "Build"
        // between the two.
        QVariantMap emptyBuild = full;
        emptyBuild["CFBundleVersion"] = "";
        emptyBuild.remove("QuorvelModified");
        QTest::newRow("empty build") << emptyBuild << QString::fromUtf8("1.2 · abc1234");
        // A version stored as a number is not turned into text. Without a version there is no text
        // at all, even though the build and commit are present.
        QVariantMap numeric = full;
        numeric["CFBundleShortVersionString"] = 1.2;
        QTest::newRow("version not text") << numeric << "-";
        QTest::newRow("nothing") << QVariantMap() << "-";
    }

    void aboutText()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, text);
        // An absent result is folded into "-", so one column can hold both the expected texts and
        // the expectation of none.
        QCOMPARE(aboutVersionText(info).value_or(QStringLiteral("-")), text);
    }

    void appearanceSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("scheme"); // -1 follows the desktop
        QTest::newRow("dark") << "dark" << int(ui::ColorScheme::dark);
        QTest::newRow("light") << "light" << int(ui::ColorScheme::light);
        QTest::newRow("system") << "system" << -1;
        // An unknown word falls back to the desktop's scheme, exactly as "system" does.
        QTest::newRow("not one of the three") << "sepia" << -1;
    }

    void appearanceSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, scheme);
        // Stored before the application is made, because the scheme is read back straight after
        // construction with no settling in between.
        SettingsStore::standard()->setValue(QStringLiteral("appearance"), stored);
        makeApp();
        const auto chosen = ui::EffectiveAppearance::instance().chosenScheme();
        // For "sepia" the expected scheme is -1, so no choice may exist and the next comparison is
        // skipped; for "dark" a choice must exist and its number must match.
        QCOMPARE(chosen.has_value(), scheme >= 0);
        if (chosen)
            QCOMPARE(int(*chosen), scheme);
        // Choosing in the menu stores and applies at once.
        item(QStringLiteral("System"))->trigger();
        QCOMPARE(SettingsStore::standard()->value(QStringLiteral("appearance")).toString(), QStringLiteral("system"));
        QVERIFY(!ui::EffectiveAppearance::instance().chosenScheme());
    }

    // Nothing launches the application or sets its phase, so it stays in the state it is built in.
    // Items that need a ready window must be present but disabled; the title is passed as the
    // message so that a failure names the item.
    void beforeReady()
    {
        makeApp();
        m_app->mainWindow()->show();
        settle();
        for (const char *title : {"New Group…", "New Session…", "Pair a Phone or Computer…", "Published Links…",
                                  "Add Computer…", "New Session Here", "Add…", "Search…", "Keyboard Shortcuts"}) {
            QAction *a = item(QString::fromUtf8(title));
            QVERIFY2(a, title);
            QVERIFY2(!a->isEnabled(), title);
        }
        // Close Window would close the main window, which stays open: the item is disabled.
        QAction *close = item(QStringLiteral("Close Window"));
        QVERIFY(close);
        QVERIFY(!close->isEnabled());
        // Calls the command directly, past the disabled item, to show that the command itself
        // leaves the main window open and does not rely on the menu for that.
        CloseCommand::perform(*m_state);
        QVERIFY(m_app->mainWindow()->isVisible());
        // The set-up screen covers the workspace while the phase is not ready.
        QCOMPARE(m_app->mainWindow()->rootView()->shownCover(), RootView::Cover::setup);
        QCOMPARE(m_app->mainWindow()->minimumSize(), QSize(980, 620));
    }

    // Every command that opens one of the application's views is on once the window is ready:
    // the views are part of the application, with nothing to install first.
    void everyViewsCommandIsOnOnceReady()
    {
        makeApp();
        m_app->mainWindow()->show();
        // The phase is set by hand, so the commands are judged on readiness alone, with no
        // service, computer or session behind them.
        m_state->runtime().setPhase(Runtime::Phase::ready());
        settle();
        // The menus are built anew so that the enabled states checked below come from the ready
        // phase and not from the build made before it.
        m_app->commands()->rebuild();
        for (const char *title : {"New Group…", "New Session…", "Pair a Phone or Computer…", "Published Links…",
                                  "Add Computer…", "New Session Here", "Search…", "Keyboard Shortcuts", "Open Session Shelf",
                                  "Report a Problem…", "Reset Settings…"}) {
            QAction *a = item(QString::fromUtf8(title));
            QVERIFY2(a, title);
            QVERIFY2(a->isEnabled(), title);
        }
        // The search palette itself shows over the workspace.
        item(QStringLiteral("Search…"))->trigger();
        settle();
        QCOMPARE(m_app->mainWindow()->rootView()->shownPalette(), RootView::Palette::search);
        QTRY_VERIFY(m_app->mainWindow()->rootView()->findChild<QWidget *>(QStringLiteral("SearchPalette")));
    }

    // Several layers are asked for at once to fix which one wins: recovery over set-up among the
    // covers, search over shortcuts among the palettes. The window is never shown here, as the
    // root reports its choice without being visible.
    void layersOfTheRoot()
    {
        makeApp();
        RootView *root = m_app->mainWindow()->rootView();
        // Both requests are made before the window is ready. They are held back, not dropped: once
        // the phase is ready the search palette appears without being asked for again.
        m_state->presentation().setSearching(true);
        m_state->presentation().setShowingShortcuts(true);
        settle();
        // No palette before ready; the set-up screen covers the window.
        QCOMPARE(root->shownPalette(), RootView::Palette::none);
        QCOMPARE(root->shownCover(), RootView::Cover::setup);
        m_state->runtime().recovery()->setScreen(Recovery::Reason::asked);
        settle();
        QCOMPARE(root->shownCover(), RootView::Cover::recovery);
        m_state->runtime().recovery()->setScreen(std::nullopt);
        m_state->runtime().setPhase(Runtime::Phase::ready());
        settle();
        QCOMPARE(root->shownCover(), RootView::Cover::none);
        QCOMPARE(root->shownPalette(), RootView::Palette::search);
        m_state->presentation().setSearching(false);
        settle();
        // The shortcuts request was still standing beneath the search, so ending the search
        // uncovers it.
        QCOMPARE(root->shownPalette(), RootView::Palette::shortcuts);
    }

    // A layer that goes fades out, taking no clicks meanwhile, as a new one fades in.
    void layersFadeOutAsWellAsIn()
    {
        makeApp();
        RootView *root = m_app->mainWindow()->rootView();
        m_app->mainWindow()->show();
        settle();
        // A guarded pointer, because the test has to see two things: that the widget still exists
        // while it fades and that it is deleted afterwards.
        QPointer<QWidget> setup = root->coverWidget();
        QVERIFY(setup);
        m_state->runtime().setPhase(Runtime::Phase::ready());
        m_state->presentation().setSearching(true);
        // Refreshing directly applies the change now, so the checks below run before the event
        // loop can advance the fade. Settling here instead would let part of it pass.
        root->refresh();
        QCOMPARE(root->shownCover(), RootView::Cover::none);
        // The root gives up the old cover at once, although its widget lives on among the leaving
        // layers until the fade ends.
        QVERIFY(!root->coverWidget());
        QVERIFY(setup);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(setup->graphicsEffect()));
        QVERIFY(setup->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(root->leavingLayers(), std::vector<QWidget *> {setup.data()});
        QTRY_VERIFY(setup.isNull());
        QVERIFY(root->leavingLayers().empty());

        QPointer<QWidget> search = root->findChild<QWidget *>(QStringLiteral("SearchPalette"));
        QVERIFY(search);
        // The opacity effect is removed when the fade in is done. Waiting for that matters: the
        // effect found on the palette further down must be the one for fading out, not a leftover
        // from fading in.
        QTRY_VERIFY(!search->graphicsEffect()); // faded in
        m_state->presentation().setSearching(false);
        root->refresh();
        QCOMPARE(root->shownPalette(), RootView::Palette::none);
        QVERIFY(search);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(search->graphicsEffect()));
        QTRY_VERIFY(search.isNull());
    }

    // The keymap's "cmd" becomes Ctrl in the menu's shortcuts, so "shift+cmd+down" is expected as
    // Ctrl+Shift+Down. Setting a command to no combination takes its key away, and the menus
    // follow each change after settling.
    void menusTakeTheKeymapsKeys()
    {
        makeApp();
        KeymapSettings *keys = m_state->keymap();
        QCOMPARE(item(QStringLiteral("New Session…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(item(QStringLiteral("New Session…"))->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+N"));
        QCOMPARE(item(QStringLiteral("Close Window"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
        keys->set(KeyCombo::fromText(QStringLiteral("shift+cmd+down")), QStringLiteral("session.next"));
        keys->set(std::nullopt, QStringLiteral("session.new"));
        settle();
        QCOMPARE(item(QStringLiteral("Next Session"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Down")));
        QVERIFY(item(QStringLiteral("New Session…"))->shortcut().isEmpty());
        // A digits binding on an ordinary item gives no key.
        keys->set(KeyCombo::fromText(QStringLiteral("opt+digits")), QStringLiteral("search"));
        settle();
        QVERIFY(item(QStringLiteral("Search…"))->shortcut().isEmpty());
        // A binding without modifiers gives a key without modifiers.
        keys->set(KeyCombo::fromText(QStringLiteral("f6")), QStringLiteral("search"));
        settle();
        QCOMPARE(item(QStringLiteral("Search…"))->shortcut(), QKeySequence(Qt::Key_F6));
    }

    // Fixes what one close command acts on, from the top down: the gallery, then a previewed
    // conversation, then the window. The target is worked out from the state on each call, so only
    // the checks on the menu item need settling.
    void closeTargets()
    {
        makeApp();
        m_state->runtime().setPhase(Runtime::Phase::ready());
        settle();
        QCOMPARE(CloseCommand::title(CloseCommand::target(*m_state)), QStringLiteral("Close Window"));
        m_state->selection().setPreviewing(QStringLiteral("conv-1"));
        QCOMPARE(CloseCommand::title(CloseCommand::target(*m_state)), QStringLiteral("Close Conversation"));
        m_state->presentation().setShowsGallery(true);
        QCOMPARE(CloseCommand::title(CloseCommand::target(*m_state)), QStringLiteral("Close Component Gallery"));
        settle();
        QVERIFY(item(QStringLiteral("Close Component Gallery")));
        item(QStringLiteral("Close Component Gallery"))->trigger();
        QVERIFY(!m_state->presentation().showsGallery());
        // The preview was set before the gallery opened over it, so closing the gallery makes the
        // conversation the target again; one close takes away one layer.
        QCOMPARE(CloseCommand::title(CloseCommand::target(*m_state)), QStringLiteral("Close Conversation"));
        CloseCommand::perform(*m_state);
        QVERIFY(!m_state->selection().previewing());
        QCOMPARE(CloseCommand::title(CloseTarget::ofTool(Tool::terminal)), QStringLiteral("Close Terminal"));
    }

    // Asks the monitor directly whether a key press in a given window is the close key. Extra
    // modifiers spoil the match, and so does a press in the settings window, even with the right
    // key.
    void closeKey()
    {
        makeApp();
        m_app->mainWindow()->show();
        CloseKeyMonitor monitor(m_state.get());
        QWidget *main = m_app->mainWindow();
        QVERIFY(monitor.matches(Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"), main));
        QVERIFY(!monitor.matches(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("W"), main));
        SettingsWindow settings(m_state.get());
        QVERIFY(!monitor.matches(Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"), &settings));
        // A digits binding covers a range of keys: 3 matches and 0 does not.
        m_state->keymap()->set(KeyCombo::fromText(QStringLiteral("cmd+digits")), QStringLiteral("close"));
        QVERIFY(monitor.matches(Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"), main));
        QVERIFY(!monitor.matches(Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"), main));
        // With the binding removed, even the default Ctrl+W no longer matches, so the monitor has
        // no fixed key to fall back on.
        m_state->keymap()->set(std::nullopt, QStringLiteral("close"));
        QVERIFY(!monitor.matches(Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"), main));
    }

    // The collapsed flag changes as soon as the item is triggered, but the title follows only
    // after settling, so each lookup by a new title waits first.
    void sidebarItem()
    {
        makeApp();
        QVERIFY(item(QStringLiteral("Hide Sidebar")));
        m_state->presentation().setSidebarCollapsed(true);
        settle();
        QVERIFY(item(QStringLiteral("Show Sidebar")));
        item(QStringLiteral("Show Sidebar"))->trigger();
        QVERIFY(!m_state->presentation().isSidebarCollapsed());
        settle();
        QVERIFY(item(QStringLiteral("Hide Sidebar")));
    }

    // The area is chosen from the state alone, so no window needs showing and no settling is
    // needed between a change and its check.
    void sessionsArea()
    {
        makeApp();
        QCOMPARE(WorkspaceView::chooseArea(*m_state).title, QStringLiteral("Quorvel"));
        QVERIFY(!WorkspaceView::chooseArea(*m_state).subtitle);
        m_state->presentation().setShowsCommandCenter(true);
        // A command center request without a shown computer falls through to the start screen.
        QCOMPARE(WorkspaceView::chooseArea(*m_state).area, WorkspaceView::Area::empty);
        // The command center request is still set, so this also shows that the gallery comes
        // before it.
        m_state->presentation().setShowsGallery(true);
        const auto gallery = WorkspaceView::chooseArea(*m_state);
        QCOMPARE(gallery.area, WorkspaceView::Area::gallery);
        QCOMPARE(gallery.subtitle, std::optional<QString>(QStringLiteral("Every conversation and card, on sample data")));
        // The upper limit is the smaller of 840 and the window's width less 361, and the lower
        // limit of 300 wins when the two cross. At 2000 the cap is 840; at 800 it is 800 - 361 =
        // 439; at 500 only 139 would be left, so the result is 300.
        QCOMPARE(WorkspaceView::clampSidebarWidth(1000, 2000), 840);
        QCOMPARE(WorkspaceView::clampSidebarWidth(100, 2000), 300);
        QCOMPARE(WorkspaceView::clampSidebarWidth(600, 800), 439);
        QCOMPARE(WorkspaceView::clampSidebarWidth(600, 500), 300);
    }

    void settingsWindow()
    {
        makeApp();
        // Cleared before the settings window is built, so the switch shows its default, which is
        // on.
        SettingsStore::standard()->remove(settings::sidebarShowsTools.key());
        auto labels = [](const SettingsWindow &window) {
            QStringList out;
            for (int i = 0; i < window.tabs()->count(); ++i)
                out << window.tabs()->tabText(i);
            return out;
        };
        SettingsWindow window(m_state.get());
        QCOMPARE(labels(window), (QStringList {"Keyboard", "Session Shelf", "Sharing", "Sidebar"}));
        QCOMPARE(window.tabs()->currentIndex(), 0);
        QVERIFY(window.showsToolsToggle()->isChecked());
        // The change is in the store as soon as the switch moves; there is no separate step to
        // confirm it.
        window.showsToolsToggle()->setChecked(false);
        QCOMPARE(SettingsStore::standard()->value(settings::sidebarShowsTools.key()).toBool(), false);
    }

    // The sidebar's width set by dragging its edge is the width the next start shows.
    void sidebarWidthSurvivesRestart()
    {
        // Without a stored width the sidebar starts at its default of 600, the number the drag
        // below is measured from.
        SettingsStore::standard()->remove(settings::customSidebarWidth.key());
        makeApp();
        m_state->runtime().setPhase(Runtime::Phase::ready());
        MainWindow *window = m_app->mainWindow();
        window->resize(1400, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WorkspaceView *workspace = window->rootView()->workspace();
        QTRY_COMPARE(workspace->sidebarColumn()->width(), 600);
        SidebarEdge *edge = workspace->split()->edge();
        // The mouse events go to the native window, so the middle of the edge is translated into
        // window coordinates first.
        const QPoint at = edge->mapTo(window, edge->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window->windowHandle(), at + QPoint(40, 0));
        QTest::mouseMove(window->windowHandle(), at + QPoint(80, 0));
        // The width follows the pointer from where it was pressed: 600 plus 80 is 680, not 600
        // plus both offsets. At 1400 wide the limit is 840, so nothing is clamped here.
        QCOMPARE(workspace->sidebarColumn()->width(), 680);
        // Written once, when the drag ends.
        QVERIFY(!SettingsStore::standard()->contains(settings::customSidebarWidth.key()));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at + QPoint(80, 0));
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 680.0);

        // The second application stands for the next start. The window, workspace and edge taken
        // from the first one are gone after this call, so the window is fetched again.
        makeApp();
        m_state->runtime().setPhase(Runtime::Phase::ready());
        window = m_app->mainWindow();
        window->resize(1400, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(window->rootView()->workspace()->sidebarColumn()->width(), 680);
        // A narrower window shows it clamped and leaves the setting alone.
        window->resize(1000, 800);
        // 1000 less 361 leaves 639, below the stored 680. Only the shown width shrinks; the store
        // keeps what the person chose.
        QTRY_COMPARE(window->rootView()->workspace()->sidebarColumn()->width(), 639);
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 680.0);
        // init does not clear this key, so the test takes its own value out again.
        SettingsStore::standard()->remove(settings::customSidebarWidth.key());
    }

    // The calls build on one another: "None" changes nothing, no setting at all maximizes, and
    // "Maximize" on a window already maximized restores it.
    void doubleClickRule()
    {
        QWidget w;
        w.show();
        WindowDragArea::applyDoubleClick(&w, QStringLiteral("None"));
        QVERIFY(!w.isMaximized() && !w.isMinimized());
        WindowDragArea::applyDoubleClick(&w, std::nullopt);
        QVERIFY(w.isMaximized());
        WindowDragArea::applyDoubleClick(&w, QStringLiteral("Maximize"));
        QVERIFY(!w.isMaximized());
    }

    // The application against the stand-in service: it pairs, shows its window with both top
    // rows, the sidebar and the sessions area, and steps through the sessions.
    void againstTheStandin()
    {
        const quint16 ws = test::freePort();
        const quint16 control = test::freePort();
        QFile script(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        // The service gets the same two ports as the application below, and its script supplies
        // the sessions the rest of the test walks through.
        test::StandinProcess service(m_dir->path(), ws, control);
        QVERIFY(service.start(QStringLiteral("0.2.0"), script.readAll()));
        SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);

        makeApp(ws, control);
        MainWindow *window = m_app->mainWindow();
        window->show();
        m_app->launch();
        // The phase is reached through real pairing here, hence the long limit. On a timeout the
        // message gives the number of the phase it was stuck in.
        QVERIFY2(QTest::qWaitFor([&] { return m_state->runtime().phase().isReady(); }, 15000),
                 qPrintable(QString::number(int(m_state->runtime().phase().kind))));
        // A ready phase does not yet mean that sessions have arrived, so the link is awaited until
        // it holds some; the steps below need them.
        QVERIFY(QTest::qWaitFor([&] { return m_state->links().localLink() && !m_state->links().localLink()->sessions().empty(); }, 10000));
        settle();

        RootView *root = window->rootView();
        QCOMPARE(root->shownCover(), RootView::Cover::none);
        WorkspaceView *workspace = root->workspace();
        QVERIFY(workspace->sidebarColumn()->isVisible());
        QVERIFY(workspace->sessionsArea()->isVisible());
        QCOMPARE(workspace->sessionsTopRow()->height(), toprow::height);
        QCOMPARE(workspace->sidebarTopRow()->height(), toprow::height);
        QVERIFY(workspace->findChild<QWidget *>(QStringLiteral("SidebarView"))->isVisible());
        // The top rows carry the sidebar's own buttons, in their order, and the Add button.
        QStringList buttons;
        for (QToolButton *b : workspace->sidebarTopRow()->findChildren<QToolButton *>())
            buttons << b->objectName();
        QCOMPARE(buttons, QStringList({"SidebarToggleButton", "SearchButton", "NewGroupButton"}));
        auto *toggle = workspace->sidebarTopRow()->findChild<QToolButton *>(QStringLiteral("SidebarToggleButton"));
        QVERIFY(toggle->toolTip().startsWith(QStringLiteral("Hide the sidebar")));
        AddMenuButton *add = workspace->sessionsTopRow()->findChild<AddMenuButton *>();
        QVERIFY(add);
        QVERIFY(add->toolTip().startsWith(QStringLiteral("Add a session, a browser or a terminal to this group")));
        // The talk button stands in the sessions row only while some computer has a voice key
        // (a demo computer counts as one) or a talk is live; at rest without a key it is absent.
        QVERIFY(!workspace->sessionsTopRow()->findChild<CommandCenterToolbarButton *>());
        PairedDaemon d;
        d.id = QStringLiteral("demo");
        d.name = QStringLiteral("Demo");
        d.host = QStringLiteral("127.0.0.1");
        // The test owns the demo link and hands over only a raw pointer. It has to be withdrawn
        // from the links before it is destroyed, which is why the reset comes after the empty list
        // further down.
        std::unique_ptr<MacLink> demo(demoLink(d, {}, std::vector<Prompt> {}));
        m_state->links().setRemoteLinks({demo.get()});
        QTRY_VERIFY(workspace->sessionsTopRow()->findChild<CommandCenterToolbarButton *>());
        // Guarded, so that a button deleted and replaced during a redraw would show up: the guard
        // would turn null and no longer equal the button found in the row.
        QPointer<CommandCenterToolbarButton> talk = workspace->sessionsTopRow()->findChild<CommandCenterToolbarButton *>();
        QVERIFY(talk->isEnabled());
        // The row's redraws keep the same button, so its change of form can run its course.
        m_state->presentation().setSidebarCollapsedByPerson(true);
        m_state->presentation().setSidebarCollapsedByPerson(false);
        settle();
        QCOMPARE(workspace->sessionsTopRow()->findChild<CommandCenterToolbarButton *>(), talk.data());
        m_state->links().setRemoteLinks({});
        QTRY_VERIFY(!workspace->sessionsTopRow()->findChild<CommandCenterToolbarButton *>());
        demo.reset();

        // Pressing the toggle collapses the sidebar, and the sessions row takes the buttons.
        toggle->click();
        // The click changes the state at once; the split and the move of the buttons into the
        // other row follow in the event loop and are waited for.
        QVERIFY(m_state->presentation().isSidebarCollapsed());
        QTRY_VERIFY(workspace->split()->isSidebarHidden());
        QTRY_VERIFY(workspace->sessionsTopRow()->hasLeadButtons());
        QTRY_VERIFY(workspace->sessionsTopRow()->findChild<QToolButton *>(QStringLiteral("SidebarToggleButton")));
        m_state->presentation().setSidebarCollapsedByPerson(false);
        QTRY_VERIFY(!workspace->split()->isSidebarHidden());
        QTRY_VERIFY(workspace->sidebarColumn()->isVisible());
        QCOMPARE(workspace->sessionsTopRow()->titleInset(), toprow::titleInset);
        m_state->selection().setSelection(std::nullopt);
        settle();
        QCOMPARE(workspace->shownArea(), WorkspaceView::Area::empty);
        QCOMPARE(workspace->sessionsTopRow()->title(), QStringLiteral("Quorvel"));
        QCOMPARE(workspace->sessionsTopRow()->subtitle(), QString());
        // Next Session walks the shown sessions.
        const auto order = sessionsInSidebarOrder(*m_state);
        QVERIFY(order.size() >= 2);
        QAction *next = item(QStringLiteral("Next Session"));
        QVERIFY(next->isEnabled());
        next->trigger();
        // With nothing selected, Next starts at the first session. Previous from there wraps round
        // to the last one, as the step below checks.
        QCOMPARE(m_state->selection().selection(), std::optional<QString>(order.front()));
        settle();
        QCOMPARE(workspace->shownArea(), WorkspaceView::Area::groupPanes);
        QVERIFY(workspace->sessionsTopRow()->subtitle().endsWith(QStringLiteral("session")) ||
                workspace->sessionsTopRow()->subtitle().endsWith(QStringLiteral("sessions")));
        item(QStringLiteral("Previous Session"))->trigger();
        QCOMPARE(m_state->selection().selection(), std::optional<QString>(order.back()));
        settle();
        QVERIFY(item(QStringLiteral("End Session")) || item(QStringLiteral("Remove Session")));

        // Next Recent Session walks back through the sessions used last, newest first.
        m_state->selection().setSelection(order[0]);
        m_state->selection().setSelection(order[1]);
        m_state->selection().setSelection(order[2]);
        settle();
        QAction *recent = item(QStringLiteral("Next Recent Session"));
        QVERIFY(recent->isEnabled());
        recent->trigger();
        QCOMPARE(m_state->selection().selection(), std::optional<QString>(order[1]));
        settle();
        item(QStringLiteral("Next Recent Session"))->trigger();
        QCOMPARE(m_state->selection().selection(), std::optional<QString>(order[0]));
        // The walk did not touch the list: the newest is still the one chosen last by hand.
        QCOMPARE(m_state->selection().recentSessions.ids.first(), order[2]);

        // The close key ends the selected session through the service.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Copied now, because ending the session may change the selection while the test still
        // needs the id.
        const QString ending = *m_state->selection().selection();
        // The launch made a new local link: the key acts on it once it holds the sessions,
        // and a wait on a link without them would pass at once.
        const auto linkHolds = [&](const QString &id) {
            // The link is fetched on each call and not kept, since it can be replaced during the
            // launch; no link counts as not holding the session.
            MacLink *link = m_state->links().localLink();
            return link && std::any_of(link->sessions().begin(), link->sessions().end(), [&](const Session &s) { return s.id == id; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(linkHolds(ending), 10000);
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        // Either outcome counts as ended: the session is still listed with the status gone, or it
        // has left the list and the loop finds nothing.
        QVERIFY(QTest::qWaitFor([&] {
            for (const Session &s : m_state->links().localLink()->sessions())
                if (s.id == ending)
                    return s.status == SessionStatus::gone;
            return true;
        }, 5000));

        // A press on a session's card selects it, and the sessions area shows its pane.
        {
            // The selection is cleared first, so that what is selected afterwards can only come
            // from the press on the card.
            m_state->selection().setSelection(std::nullopt);
            settle();
            const auto &groups = workspace->sidebarView()->shownGroups();
            QTRY_VERIFY(!groups.empty() && !groups.front().members.empty());
            const QString first = groups.front().members.front().id;
            SidebarRowButton *card = workspace->sidebarView()->card(first);
            QVERIFY(card);
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window, QPoint(20, 10)));
            QCOMPARE(m_state->selection().selection(), std::optional<QString>(first));
            QTRY_COMPARE(workspace->shownArea(), WorkspaceView::Area::groupPanes);
            GroupPanesView *panes = workspace->findChild<GroupPanesView *>();
            QVERIFY(panes);
            // The whole search is repeated on each retry, as the pane may be created or shown
            // late. A pane for the session that is still hidden does not count.
            QTRY_VERIFY([&] {
                for (PaneView *pane : panes->panes())
                    if (pane->session().id == first && pane->isVisible())
                        return true;
                return false;
            }());
        }

        // The window in both appearances, kept for people to look at.
        window->resize(1440, 900);
        for (auto [name, scheme] : {std::pair{"light", ui::ColorScheme::light}, std::pair{"dark", ui::ColorScheme::dark}}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            settle();
            const QString path = test::saveArtifact(window, QStringLiteral("shell-main-window-") + QLatin1String(name));
            const QImage image(path);
            // The picture is read back from the saved file and counted in device pixels. At a
            // ratio of 2, one of 2880 by 1800 pixels answers to a window of 1440 by 900.
            QCOMPARE(image.size() / image.devicePixelRatio(), window->size());
            // Most of the window is the background until the sidebar and panes fill it.
            QVERIFY2(variedShare(image) > 0.001, name);
            // One pixel just inside the bottom right corner tells the schemes apart. Lightness
            // runs from 0 to 255, and the gap between 80 and 180 means that a picture in the wrong
            // scheme, or in a middling grey, fails.
            const QColor corner = image.pixelColor(image.width() - 5, image.height() - 5);
            if (scheme == ui::ColorScheme::dark)
                QVERIFY(corner.lightness() < 80);
            else
                QVERIFY(corner.lightness() > 180);
        }
        // The appearance is one shared instance that outlives the application, so it is handed
        // back to the desktop's choice.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        // Ended here and not left to cleanup, so that the application is gone before its service
        // stops. cleanup then finds both pointers empty.
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        service.stop();
    }
};

// Supplies main with the application object the widgets need and runs the slots above. The
// generated file is included after it because the class with Q_OBJECT is declared in this source
// and not in a header.
QTEST_MAIN(TestApp)
#include "test_app.moc"
