// Tool windows of the running application against the stand-in service, under an X server the
// test starts itself: a window comes back at its stored frame and stores it again when moved;
// its close button (the window manager's close request) closes its tabs; "Back to main window"
// keeps them; tabs dragged with the X server's own pointer (xdotool) into a tool window and
// back, over the desktop, over another program's window (xmessage) covering our strip, and
// refused over another group's strip; and quitting through the Quit command keeps the windows,
// which the next start opens again where they were.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "../support/PictureProbe.h"
#include "../support/TestArtifacts.h"
#include "../support/ToolTabs.h"
#include "../support/Xvfb.h"

#include "App/Menus.h"
#include "App/ScreenFrames.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QProcess>
#include <QTimer>

#include <xcb/xcb.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tests here drive a complete application inside the test process. Each one seeds a group's
// layout, opens tool windows through the toolbox controller, acts on them through Qt or the X
// server, and reads the layout back to see what was kept. Results of X traffic arrive later, so
// they are awaited with the QTRY macros, which keep the event loop turning. The server pointer is
// set once in main and used by the close request and the pointer helpers. Settings, the chosen
// colour scheme and the terminating mark belong to the process, so the tests clear the first two
// and leave quitting to the end.
Xvfb *xserver = nullptr;

// Builds a window with a single box, which is why the checks below look at boxes.front(). Without
// a frame, the state keeps its default one. Frames go through the same conversion that the checks
// use, so no test depends on the stored number format.
ToolWindowState windowOf(const QString &id, std::vector<const char *> tabs, std::optional<QRect> frame)
{
    ToolWindowState w;
    w.id = id;
    ToolBox box;
    box.id = QStringLiteral("main");
    for (const char *t : tabs)
        box.tabs.push_back(tab(t));
    w.boxes = {box};
    if (frame)
        w.frame = screenFrames::toStored(*frame);
    return w;
}

// Counts visible windows only: one that is hidden but not yet deleted is already left out. The
// pointers are not owned, and the vector is a snapshot.
std::vector<ToolWindow *> openToolWindows()
{
    std::vector<ToolWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<ToolWindow *>(w); t && t->isVisible())
            out.push_back(t);
    return out;
}

// Matches the id alone and not the group, so a test that opens windows of two groups needs
// different ids, as with W1 in g and W2 in h. Null means that no visible window has the id.
ToolWindow *openWindow(const QString &id)
{
    for (ToolWindow *w : openToolWindows())
        if (w->ref().id == id)
            return w;
    return nullptr;
}

// What a window manager sends when its close button is pressed; false when the server did
// not take it.
bool sendCloseRequest(QWidget *window)
{
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed connection still has to be disconnected.
    xcb_connection_t *c = xcb_connect(xserver->display().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    // The 0 lets the server create an atom that does not exist yet. A missing reply becomes
    // XCB_ATOM_NONE, which the result below checks for; the reply is allocated by xcb and freed
    // here.
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return a;
    };
    // A close request is a WM_PROTOCOLS client message whose first 32-bit value is
    // WM_DELETE_WINDOW and whose second is a timestamp. Format 32 tells the server to treat the
    // data as 32-bit values.
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is Qt's own connection in this process. The checked form waits for the
    // server's answer, so the request has been handled before the disconnect below.
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event)));
    // No error is not enough: a message built from a missing atom would not be a close request, so
    // both atoms must be there too.
    const bool sent = !error && event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE;
    if (error)
        qWarning() << "close request refused, error" << error->error_code;
    free(error);
    xcb_disconnect(c);
    return sent;
}

// Session a is in group g and b in group h, so selecting one or the other switches the selected
// group.
QJsonArray sessions()
{
    return {standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
            standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("h"))};
}

} // namespace

class TestToolWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Replaces the windows and leaves browser:m as the only tab in the first main box, so later
    // checks can name the exact tabs that remain. The lambda refers to the parameter, so it has to
    // run before this function returns.
    static void setWindows(Application *state, const QString &group, std::vector<ToolWindowState> windows)
    {
        state->browsers()->setLayout(group, [&](ToolboxLayout &l) {
            l.main.front().tabs = {tab("browser:m")};
            l.windows = windows;
        });
    }
    // Returns a copy, so a check that waits for a change has to call this again on each try.
    static ToolboxLayout layout(Application *state, const QString &group) { return state->browsers()->state(group).layout(); }
    // Nullopt stands both for a window that is not in the layout and for one without a frame.
    // QTRY_COMPARE evaluates the call again on each try, which lets the tests wait for a store to
    // happen.
    static std::optional<std::vector<double>> storedFrame(Application *state, const QString &group, const QString &id)
    {
        for (const ToolWindowState &w : layout(state, group).windows)
            if (w.id == id)
                return w.frame;
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        // Every test gets an empty directory for its application data, and the keys left in the
        // shared settings by the test before are removed.
        m_dir = std::make_unique<QTemporaryDir>();
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
    }
    void cleanup()
    {
        // Qt Test calls this after a failed test as well, so tool windows that are still visible
        // are deleted here and do not count in the next test. The list is a copy, so deleting
        // while walking it is fine. The test's local application has already been destroyed by
        // then.
        for (ToolWindow *w : openToolWindows())
            delete w;
        m_dir.reset();
    }

    void comesBackAtItsStoredFrame()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        const QRect kept(300, 200, 500, 400);
        setWindows(state, "g", {windowOf("W1", {"browser:a"}, kept), windowOf("W2", {"browser:b"}, std::nullopt)});
        // windowOf can only produce a frame converted from a rectangle, so the malformed one is
        // written in a second step, before the window opens.
        state->browsers()->setLayout("g", [](ToolboxLayout &l) { l.windows[1].frame = std::vector<double> {1, 2, 3}; });
        state->toolbox()->openToolWindow(ToolWindowRef {"g", "W1"});
        state->toolbox()->openToolWindow(ToolWindowRef {"g", "W2"});
        QTRY_VERIFY(openWindow("W1") && openWindow("W2"));
        ToolWindow *first = openWindow("W1");
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QTRY_COMPARE(first->frameGeometry(), kept);
        // A frame of three numbers is ignored: the default size, and that frame is stored.
        ToolWindow *second = openWindow("W2");
        QVERIFY(QTest::qWaitForWindowExposed(second));
        QTRY_COMPARE(second->frameGeometry().size(), QSize(ToolWindow::kDefaultWidth, ToolWindow::kDefaultHeight));
        // The position is not fixed by the test; the stored frame has to match wherever the window
        // really ended up.
        QTRY_COMPARE(storedFrame(state, "g", "W2"), std::optional(screenFrames::toStored(second->frameGeometry())));

        // A second opening of W1 brings the first forward; there is still one window for it.
        state->toolbox()->openToolWindow(ToolWindowRef {"g", "W1"});
        QCOMPARE(openToolWindows().size(), size_t(2));
        QTRY_VERIFY(QApplication::activeWindow() == first);
        QCOMPARE(state->toolbox()->keyToolWindow(), std::optional(ToolWindowRef {"g", "W1"}));

        // Moved by another client, it stores its new frame.
        QVERIFY(xserver->xdotool({"windowmove", QString::number(first->winId()), "420", "260"}));
        // Only the position was changed, so the size must still be the 500 by 400 it opened with.
        QTRY_COMPARE(storedFrame(state, "g", "W1"), std::optional(screenFrames::toStored(QRect(420, 260, 500, 400))));
        // The "a" is from the group's session, not from the tab: in the last test W2 holds
        // browser:b in the same group and has the same title.
        QCOMPARE(first->windowTitle(), QStringLiteral("a \u00B7 Browser"));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            first->update();
            // The window shows its way back and its browser's empty page, on a ground of the
            // appearance it is in.
            const QImage shot = picture(first);
            auto *back = first->findChild<QAbstractButton *>(QStringLiteral("BackToMainButton"));
            QVERIFY(back && back->isVisible());
            QVERIFY(readableInk(shot, first, back) >= 40);
            auto *empty = first->findChild<BrowserEmpty *>();
            QVERIFY(empty && empty->isVisible());
            QVERIFY(readableInk(shot, first, empty) >= 100);
            // Sampled 4 px in from the corner of the empty page, to read the ground and not the
            // text.
            const QColor ground = colourAt(shot, first, empty, QPointF(4, 4));
            // Lightness runs from 0 to 255, and the limits are far apart on purpose: a mid grey of
            // 128 fails in both schemes, so a ground that ignores the scheme cannot pass.
            QVERIFY2(scheme == ui::ColorScheme::light ? ground.lightness() > 180 : ground.lightness() < 80, qPrintable(ground.name()));
            saveArtifact(shot, scheme == ui::ColorScheme::light ? "toolwindow-light" : "toolwindow-dark");
        }
        // The appearance object is shared by the process; without this, later tests would start in
        // the dark scheme chosen last.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // The window with the keyboard is the toolbox controller's to know and to announce: the
    // toolbox commands then act on that window's group and front tab, and on the selected
    // group's again once the main window has the keyboard back.
    void theKeyWindowDecidesWhatTheToolboxActsOn()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        ToolboxController *toolbox = state->toolbox();
        // The selected group is h while the tool window belongs to g, so the focused group shows
        // which of the two the controller is following.
        state->selection().select(QStringLiteral("b"));
        QTRY_COMPARE(toolbox->focusedGroup(), std::optional(QStringLiteral("h")));
        QCOMPARE(toolbox->keyToolWindow(), std::nullopt);
        setWindows(state, "g", {windowOf("W1", {"browser:a"}, QRect(200, 150, 500, 400))});
        // Attached before the window opens, so that an announcement made during the opening is
        // counted too.
        QSignalSpy keys(toolbox, &ToolboxController::keyToolWindowChanged);

        toolbox->openToolWindow(ToolWindowRef {"g", "W1"});
        QTRY_VERIFY(openWindow("W1"));
        ToolWindow *window = openWindow("W1");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(QApplication::activeWindow() == window);
        QTRY_COMPARE(toolbox->keyToolWindow(), std::optional(ToolWindowRef {"g", "W1"}));
        QVERIFY(!keys.isEmpty());
        // The number of signals sent while the window opens is not fixed, so it is noted here and
        // the later check only asks for more.
        const qsizetype announced = keys.count();
        QCOMPARE(toolbox->focusedGroup(), std::optional(QStringLiteral("g")));
        QCOMPARE(toolbox->frontToolTab(), std::optional(ToolboxController::FrontToolTab {QStringLiteral("g"), tab("browser:a")}));
        QCOMPARE(toolbox->frontTool(), std::optional(Tool::browser));
        QVERIFY(toolbox->isToolboxShown());
        // W1 holds a single tab, so there is none to step to.
        QVERIFY(!toolbox->hasNeighbourTab(1));
        QCOMPARE(window->windowTitle(), QStringLiteral("a \u00B7 Browser"));

        MainWindow *main = running.window();
        main->show();
        main->raise();
        main->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == main);
        QTRY_COMPARE(toolbox->keyToolWindow(), std::nullopt);
        QVERIFY(keys.count() > announced);
        // The selection was never changed: h returns because the tool window no longer has the
        // keyboard.
        QCOMPARE(toolbox->focusedGroup(), std::optional(QStringLiteral("h")));
        // The selected group's main toolbox is closed: no front tab, nothing shown.
        QCOMPARE(toolbox->frontToolTab(), std::nullopt);
        QVERIFY(!toolbox->isToolboxShown());
    }

    void closeButtonClosesItsTabs()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions()));
        Application *state = running.state();
        setWindows(state, "g", {windowOf("W1", {"browser:a", "browser:c"}, QRect(200, 150, 500, 400))});
        state->toolbox()->openToolWindow(ToolWindowRef {"g", "W1"});
        QTRY_VERIFY(openWindow("W1"));
        // The QPointer turns null when the window is destroyed, so the wait below proves deletion
        // and not merely hiding.
        QPointer<ToolWindow> window = openWindow("W1");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(sendCloseRequest(window));
        QTRY_VERIFY(!window);
        QVERIFY(layout(state, "g").windows.empty());
        // browser:a and browser:c are gone altogether. Had they moved to the main window, as the
        // back button does it, they would be listed beside browser:m.
        QCOMPARE(layout(state, "g").allTabs(), (std::vector<ToolTab> {tab("browser:m")}));
        QVERIFY(!state->toolbox()->toolWindows.count("W1"));
    }

    void backToMainKeepsTheTabs()
    {
        RunningApp running(m_dir->path());
        // The terminal tab's shell session is listed live, so the reconcile keeps the tab.
        QJsonArray listed = sessions();
        listed.append(standinSession(QStringLiteral("t"), QStringLiteral("idle"), QStringLiteral("h")));
        QVERIFY(running.start(listed));
        Application *state = running.state();
        // Starts on group g, so that the selection of b at the end can only come from the button.
        state->selection().setSelection(QStringLiteral("a"));
        setWindows(state, "h", {windowOf("W3", {"browser:a", "terminal:t"}, QRect(200, 150, 500, 400))});
        state->toolbox()->openToolWindow(ToolWindowRef {"h", "W3"});
        QTRY_VERIFY(openWindow("W3"));
        QPointer<ToolWindow> window = openWindow("W3");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->backButton()->isVisible());
        QTest::mouseClick(window->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!window);
        QVERIFY(layout(state, "h").windows.empty());
        // Three tabs: browser:m, which setWindows put there, plus browser:a and terminal:t from
        // the window.
        QCOMPARE(layout(state, "h").mainTabs().size(), size_t(3));
        // The window's group is selected, and the main window is in front.
        QCOMPARE(state->selection().selection(), std::optional<QString>("b"));
        QTRY_VERIFY(QApplication::activeWindow() == running.window());
    }

    // ---- drags across windows, with the X server's own pointer ------------------------------------

    // The main window at the top left with g's toolbox open, and g's and h's tool windows.
    std::unique_ptr<RunningApp> startWithToolbox()
    {
        // Gives null when the start fails or the windows do not reach their places in time.
        // QVERIFY cannot be used here because it returns without a value, so the callers verify
        // the pointer.
        auto running = std::make_unique<RunningApp>(m_dir->path());
        if (!running->start(sessions()))
            return nullptr;
        Application *state = running->state();
        // The three windows are laid out without overlap so that every strip can be reached by the
        // pointer. The main window ends at x 999 and y 699, and the tool windows begin at x 1040,
        // W1 from y 60 to 459 and W2 from y 520.
        running->window()->setGeometry(QRect(0, 0, 1000, 700));
        state->browsers()->setLayout("g", [](ToolboxLayout &l) {
            l.main.front().tabs = {tab("browser:x1"), tab("plan:p"), tab("browser:x2")};
            l.windows = {windowOf("W1", {"browser:w1"}, QRect(1040, 60, 520, 400))};
        });
        state->browsers()->setLayout("h", [](ToolboxLayout &l) {
            l.main.front().tabs = {tab("browser:y")};
            l.windows = {windowOf("W2", {"browser:y2"}, QRect(1040, 520, 520, 400))};
        });
        // The main strip is looked up among visible strips, so g's toolbox has to be open and g
        // selected before a drag can start from it.
        state->browsers()->setOpen(true, "g");
        state->selection().setSelection(QStringLiteral("a"));
        state->toolbox()->openToolWindow(ToolWindowRef {"g", "W1"});
        state->toolbox()->openToolWindow(ToolWindowRef {"h", "W2"});
        // The drags compute screen coordinates from these widgets, so both windows must be in
        // place and the last main tab must have its view first.
        const bool up = QTest::qWaitFor([&] {
            ToolWindow *one = openWindow("W1");
            ToolWindow *two = openWindow("W2");
            return one && two && one->frameGeometry() == QRect(1040, 60, 520, 400) && two->frameGeometry().topLeft() == QPoint(1040, 520)
                && mainStrip(state) && mainStrip(state)->tabView(tab("browser:x2"));
        }, 10000);
        if (!up)
            return nullptr;
        QTest::qWait(200);
        return running;
    }
    // Finds the first visible strip in the main window, or null while the toolbox is closed.
    static ToolboxTabs *mainStrip(Application *state)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("main"))
                for (ToolboxTabs *strip : w->findChildren<ToolboxTabs *>())
                    if (strip->isVisible())
                        return strip;
        return nullptr;
    }
    // Returns the strip of the window's first box, or null while the window, its content or its
    // boxes are not there yet, so it can be polled.
    static ToolboxTabs *windowStrip(const QString &id)
    {
        ToolWindow *w = openWindow(id);
        return w && w->content() && !w->content()->boxViews().empty() ? w->content()->boxViews().front()->strip() : nullptr;
    }
    // A point 14 px from the tab's left edge and halfway down, in screen coordinates. The strip
    // must already have a view for the tab, since the result is used unchecked.
    static QPoint tabCentre(ToolboxTabs *strip, const char *t)
    {
        QWidget *view = strip->tabView(tab(t));
        return view->mapToGlobal(QPoint(14, view->height() / 2));
    }
    // A drop point behind the last tab: 40 px past the largest published middle. With middles at
    // 60 and 180 that is x 220 in the strip; with none it is 40. A tab dropped here is expected at
    // the end of the order.
    static QPoint stripEnd(ToolboxTabs *strip)
    {
        const auto &mids = strip->publishedMids();
        qreal last = 0;
        for (const auto &[key, x] : mids)
            last = std::max(last, x);
        return strip->mapToGlobal(QPoint(int(last) + 40, strip->height() / 2));
    }
    // Pointer steps of the X server's own pointer, each given time to arrive.
    static void pointerTo(QPoint p)
    {
        // The application runs in this same process, so the wait has to turn the event loop or the
        // movement would never be handled. A failed QVERIFY leaves only this helper; the test is
        // marked as failed but its caller goes on.
        QVERIFY(xserver->xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
        QTest::qWait(60);
    }
    static void button(bool down)
    {
        QVERIFY(xserver->xdotool({down ? "mousedown" : "mouseup", "1"}));
        QTest::qWait(80);
    }
    // Press on `from`, pull past 4 px and over to `to`; released unless told.
    static void pull(Application *state, QPoint from, QPoint to, bool release = true)
    {
        // From (100, 20) to (1200, 80) the pointer presses at (100, 20), moves to (110, 20) to
        // start the drag, passes (650, 50) and ends at (1200, 80). The drag must exist before the
        // long move, and the midpoint gives it a movement on the way.
        pointerTo(from);
        button(true);
        pointerTo(from + QPoint(10, 0));
        QTRY_VERIFY(state->toolbox()->toolDrag());
        pointerTo((from + to) / 2);
        pointerTo(to);
        // With release false the button stays down and the drag stays alive, so the caller has to
        // call button(false) itself.
        if (release) {
            button(false);
            QTRY_VERIFY(!state->toolbox()->toolDrag());
        }
    }

    void dragIntoAToolWindowAndBack()
    {
        auto running = startWithToolbox();
        QVERIFY(running);
        Application *state = running->state();
        pull(state, tabCentre(mainStrip(state), "browser:x2"), stripEnd(windowStrip("W1")));
        QCOMPARE(layout(state, "g").mainTabs(), (std::vector<ToolTab> {tab("browser:x1"), tab("plan:p")}));
        QCOMPARE(layout(state, "g").windows.front().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:w1"), tab("browser:x2")}));

        // Both tabs back into the main window: the emptied tool window closes itself.
        QTRY_VERIFY(windowStrip("W1") && windowStrip("W1")->tabView(tab("browser:w1")) && windowStrip("W1")->mayClick());
        pull(state, tabCentre(windowStrip("W1"), "browser:w1"), stripEnd(mainStrip(state)));
        QTRY_VERIFY(windowStrip("W1") && windowStrip("W1")->tabView(tab("browser:x2")) && windowStrip("W1")->mayClick());
        // The end of the main strip is computed again, because it moved when browser:w1 arrived.
        // Dropping each tab at the end gives the order x1, p, w1, x2.
        pull(state, tabCentre(windowStrip("W1"), "browser:x2"), stripEnd(mainStrip(state)));
        QTRY_VERIFY(!openWindow("W1"));
        const ToolboxLayout l = layout(state, "g");
        QCOMPARE(l.windows.size(), size_t(0));
        QCOMPARE(l.mainTabs(), (std::vector<ToolTab> {tab("browser:x1"), tab("plan:p"), tab("browser:w1"), tab("browser:x2")}));
    }

    void releaseOverTheDesktop()
    {
        auto running = startWithToolbox();
        QVERIFY(running);
        Application *state = running->state();
        // Below the main window, which ends at y 699, and left of the tool windows, which start at
        // x 1040, so none of the application's windows is under the pointer.
        const QPoint desktop(400, 850);
        pull(state, tabCentre(mainStrip(state), "browser:x2"), desktop);
        const ToolboxLayout l = layout(state, "g");
        // W1 and the new window, which is added at the back. Its id is not known beforehand, so it
        // is read from the layout.
        QCOMPARE(l.windows.size(), size_t(2));
        QCOMPARE(l.windows.back().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:x2")}));
        // The release point becomes the top left corner of the new window.
        QCOMPARE(screenFrames::fromStored(*l.windows.back().frame)->topLeft(), desktop);
        QTRY_VERIFY(openWindow(l.windows.back().id));
    }

    // Another program's window over our strip: the release goes to a new tool window there, not
    // into the strip beneath.
    void releaseOverAnotherProgramsWindow()
    {
        auto running = startWithToolbox();
        QVERIFY(running);
        Application *state = running->state();
        const QPoint over = stripEnd(windowStrip("W1"));
        QProcess other;
        // Puts xmessage on the private X server, where the pointer moves.
        other.setProcessEnvironment(xserver->environment());
        // Placed 200 px left of and 60 px above the release point, so that the point is well
        // inside its 420 by 160 area. For a release at (1200, 90) it is asked to start at (1000,
        // 30).
        other.start(QStringLiteral("xmessage"), {"-geometry", QStringLiteral("420x160+%1+%2").arg(over.x() - 200).arg(over.y() - 60),
                                                  "another program"});
        QVERIFY(other.waitForStarted());
        // A started process does not yet have a window on screen. The search succeeds only once a
        // visible one is found; dragging earlier could drop the tab on the strip itself.
        QTRY_VERIFY_WITH_TIMEOUT(xserver->xdotool({"search", "--onlyvisible", "--class", "Xmessage"}), 10000);
        QTest::qWait(200);
        pull(state, tabCentre(mainStrip(state), "browser:x2"), over);
        // Ended before the checks, since a failing one leaves the test at once.
        other.kill();
        other.waitForFinished();
        const ToolboxLayout l = layout(state, "g");
        QCOMPARE(l.windows.front().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:w1")}));
        QCOMPARE(l.windows.size(), size_t(2));
        QCOMPARE(l.windows.back().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:x2")}));
        QCOMPARE(screenFrames::fromStored(*l.windows.back().frame)->topLeft(), over);
    }

    // A plan held over another group's strip: refused there, with the ghost in gold; released,
    // it stays and the sentence is shown.
    void refusedOverAnotherGroupsStrip()
    {
        auto running = startWithToolbox();
        QVERIFY(running);
        Application *state = running->state();
        ToolboxTabs *other = windowStrip("W2");
        // Held and not released, so that the refusal can be looked at while the drag is still
        // going on.
        pull(state, tabCentre(mainStrip(state), "plan:p"), stripEnd(other), false);
        QCOMPARE(state->toolbox()->toolDrag()->refused, std::optional<QString>("A plan stays with its session's group."));
        QTRY_VERIFY(other->isRefusedHere());
        QVERIFY(state->toolbox()->dragGhost() && state->toolbox()->dragGhost()->refused() && !state->toolbox()->dragGhost()->grows());
        QVERIFY(state->toolbox()->dragGhost()->panel()->isVisible());
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // Gives the windows time to repaint in the new scheme before their pictures are saved.
            QTest::qWait(200);
            const QString look = scheme == ui::ColorScheme::light ? "light" : "dark";
            saveArtifact(openWindow("W2"), "tool-drag-refused-over-strip-" + look);
            saveArtifact(state->toolbox()->dragGhost()->panel(), "tool-drag-ghost-refused-xvfb-" + look);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        button(false);
        QTRY_VERIFY(!state->toolbox()->toolDrag());
        // The drag is gone by now, so the reason is read from the controller, which keeps it after
        // the release.
        QCOMPARE(state->toolbox()->toolMoveProblem(), std::optional<QString>("A plan stays with its session's group."));
        QCOMPARE(layout(state, "g").mainTabs(), (std::vector<ToolTab> {tab("browser:x1"), tab("plan:p"), tab("browser:x2")}));
        QCOMPARE(layout(state, "h").windows.front().boxes.front().tabs, (std::vector<ToolTab> {tab("browser:y2")}));
    }

    // Last: quitting marks the application as terminating for the rest of the process.
    void quitKeepsTheWindowsAndTheNextStartOpensThem()
    {
        // The inner block destroys the first application before the second one starts on the same
        // directory. What the second shows can therefore only come from what was stored.
        const QRect one(150, 120, 500, 400), two(700, 300, 420, 360);
        {
            RunningApp running(m_dir->path());
            QVERIFY(running.start(sessions()));
            Application *state = running.state();
            setWindows(state, "g", {windowOf("W1", {"browser:a"}, one), windowOf("W2", {"browser:b"}, two)});
            state->toolbox()->openToolWindow(ToolWindowRef {"g", "W1"});
            state->toolbox()->openToolWindow(ToolWindowRef {"g", "W2"});
            QTRY_COMPARE(openToolWindows().size(), size_t(2));
            // Both windows must have reached their frames before the quit, or the stored frames
            // compared below could be those of a window still on its way.
            QTRY_VERIFY(openWindow("W1")->frameGeometry() == one && openWindow("W2")->frameGeometry() == two);
            // Found when it runs: the menus are rebuilt as the state changes.
            bool found = false;
            // Exiting has no effect before the event loop runs, so the command is triggered from a
            // timer that fires inside exec().
            QTimer::singleShot(0, [&] {
                running.app()->commands()->rebuild();
                if (QAction *quit = running.app()->commands()->action(QStringLiteral("Quit Quorvel"))) {
                    found = true;
                    quit->trigger();
                } else {
                    // A nonzero code makes the comparison with 0 below fail, so a missing command
                    // is not taken for a proper quit; the time limit uses 2 to be told apart.
                    QCoreApplication::exit(1);
                }
            });
            // A quit that never comes fails instead of hanging.
            QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(found);
            QVERIFY(ToolboxController::isTerminating());
            // The windows leave the screen but stay in the layout, unlike a close request, which
            // removes the window together with its tabs.
            QVERIFY(openToolWindows().empty());
            const ToolboxLayout kept = layout(state, "g");
            QCOMPARE(kept.windows.size(), size_t(2));
            QCOMPARE(storedFrame(state, "g", "W1"), std::optional(screenFrames::toStored(one)));
            QCOMPARE(storedFrame(state, "g", "W2"), std::optional(screenFrames::toStored(two)));
            // browser:m in the main window, browser:a and browser:b in the tool windows.
            QCOMPARE(kept.allTabs().size(), size_t(3));
        }
        RunningApp again(m_dir->path());
        QVERIFY(again.start(sessions()));
        // No window is opened by hand here: the start itself has to bring back both.
        QTRY_COMPARE(openToolWindows().size(), size_t(2));
        QTRY_COMPARE(openWindow("W1")->frameGeometry(), one);
        QTRY_COMPARE(openWindow("W2")->frameGeometry(), two);
        // Named by the group's sessions once the service has listed them.
        QTRY_COMPARE(openWindow("W2")->windowTitle(), QStringLiteral("a \u00B7 Browser"));
    }
};

int main(int argc, char *argv[])
{
    // Real windows: a private X server, started before the application object.
    Xvfb server;
    if (!server.start()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Has to come before the application object, because Qt connects to the display while that is
    // being constructed.
    server.useInThisProcess();
    // Points to a local of main, which stays valid for the whole run: the test and the application
    // are destroyed before the server.
    xserver = &server;
    QApplication app(argc, argv);
    TestToolWindows test;
    // The exit status is the number of failed tests, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_toolwindows.moc"
