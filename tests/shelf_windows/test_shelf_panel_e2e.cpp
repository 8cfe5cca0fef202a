// The shelf panel's window in the running state on a private X server under openbox, against
// the stand-in service: the bound key opens it with the talk field holding the keyboard, a quick
// second press is one, a click on another client's window closes it and one inside does not,
// Escape folds, clears and closes, a new binding takes over from the old; a row opens its session
// in the main window; under the tray icon in menu-bar mode; after a burst of last lines a row
// shows the last; pictures from the X screen.

#include "ShelfDesktop.h"

#include "App/Application.h"
#include "App/Selection.h"
#include "App/ShelfCoordinator.h"
#include "App/ComputersController.h"
#include "App/AppViews.h"
#include "App/ShelfPanel.h"
#include "App/ShelfPanelWindow.h"
#include "UI/Controls/Compositing.h"
#include "App/ShelfTalkField.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "TestApplication.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

test::WindowManager *desktop = nullptr;

ShelfPanelWindow *panelWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<ShelfPanelWindow *>(w))
            return panel;
    return nullptr;
}

// Where a widget of a shown window is on the X screen: the window's frame from the server.
QPoint onScreen(QWidget *widget)
{
    QWidget *top = widget->window();
    return desktop->xwininfo(windowId(top)).frame.topLeft() + widget->mapTo(top, widget->rect().center());
}

// Presses and key presses that reached a window of this application, seen before any widget.
class InputSeen : public QObject {
public:
    explicit InputSeen(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputSeen() override { qApp->removeEventFilter(this); }
    int releases = 0;
    QList<QKeyCombination> keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_window || w->window() != m_window)
            return false;
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;

        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->keyCombination();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// A window of another client, started and stopped by its process id.
class OtherClient {
public:
    bool start()
    {
        if (!m_process.start(desktop->display(), {u"xmessage"_s, u"-geometry"_s, u"300x120+80+80"_s, u"-buttons"_s, QString(),
                                                  u"another application"_s}))
            return false;
        return waitUntil([this] {
            m_id = desktop->clientWithClass(u"Xmessage"_s);
            return m_id && desktop->xwininfo(m_id).viewable;
        });
    }
    QRect frame() const { return desktop->xwininfo(m_id).frame; }
    quint32 id() const { return m_id; }

private:
    DisplayChild m_process;
    quint32 m_id = 0;
};

} // namespace

class TestShelfPanelE2e : public QObject {
    Q_OBJECT

    ShelfRun m_run;
    // The toggle guard's clock: it moves only when a case says so.
    std::chrono::nanoseconds m_now {std::chrono::hours(1)};
    int m_toggles = 0; // the clock is read once per toggle

    // The stand-in offers the command center's thread, so the talk field takes typing.
    bool startScripted(const QJsonArray &scripted)
    {
        const QJsonObject daemon {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"talk"_s, 1}};
        if (!m_run.startScripted(scripted, daemon))
            return false;
        if (!waitUntil([this] {
                MacCommandCenterThread *thread = state()->links().localLink()->client<MacCommandCenterThread>();
                return thread && thread->isOffered() && thread->agent();
            }))
            return false;
        m_run.shelf()->setClock([this] {
            ++m_toggles;
            return m_now;
        });
        return true;
    }
    bool start(const QList<QJsonObject> &sessions)
    {
        QJsonArray scripted;
        for (const QJsonObject &s : sessions)
            scripted.append(QJsonObject {{u"session"_s, s}});
        return startScripted(scripted);
    }
    // Past the toggle guard since the last toggle.
    void later() { m_now += std::chrono::seconds(1); }

    Application *state() const { return m_run.state(); }
    ShelfController *shelf() const { return m_run.shelf(); }

    // The panel stands open where the controller places a panel of its size, and the X server
    // shows it there.
    bool panelShown() const
    {
        ShelfPanelWindow *w = panelWindow();
        if (!w || !shelf()->isPanelOpen() || !w->isVisible())
            return false;
        const auto frame = shelf()->panelFrame(w->size());
        const WindowInfo info = desktop->xwininfo(windowId(w));
        return frame && info.viewable && info.frame == ShelfWindow::toQtWindow(*frame);
    }
    bool panelGone() const
    {
        ShelfPanelWindow *w = panelWindow();
        return !shelf()->isPanelOpen() && w && !w->isVisible() && !desktop->xwininfo(windowId(w)).viewable;
    }
    // The talk field has the keyboard, for the X server and for Qt.
    bool fieldFocused() const
    {
        ShelfPanelWindow *w = panelWindow();
        return w && desktop->inputFocus() == windowId(w) && desktop->activeWindow() == windowId(w)
            && QApplication::focusWidget() == w->panel()->talkField()->field();
    }
    // A press and release, seen by the panel's window before anything it holds.
    void clickPanelAt(QWidget *target)
    {
        InputSeen seen(panelWindow());
        QVERIFY(desktop->click(onScreen(target)));
        QVERIFY(waitUntil([&] { return seen.releases > 0; }));
        QCoreApplication::processEvents();
    }
    // What the panel's window and the keyboard are doing, for a failure's message.
    QString panelState() const
    {
        ShelfPanelWindow *w = panelWindow();
        if (!w)
            return u"no panel window"_s;
        const auto frame = shelf()->panelFrame(w->size());
        const WindowInfo info = desktop->xwininfo(windowId(w));
        QWidget *focus = QApplication::focusWidget();
        return u"qt %16,%17 window %18,%19 open %1 visible %2 viewable %3 at %4,%5 %6x%7 placed %8,%9 %10x%11 focus %12 active %13 window %14 focus widget %15"_s
            .arg(shelf()->isPanelOpen())
            .arg(w->isVisible())
            .arg(info.viewable)
            .arg(info.frame.x()).arg(info.frame.y()).arg(info.frame.width()).arg(info.frame.height())
            .arg(frame ? ShelfWindow::toQtWindow(*frame).x() : -1).arg(frame ? ShelfWindow::toQtWindow(*frame).y() : -1)
            .arg(frame ? ShelfWindow::toQtWindow(*frame).width() : -1).arg(frame ? ShelfWindow::toQtWindow(*frame).height() : -1)
            .arg(desktop->inputFocus(), 0, 16).arg(desktop->activeWindow(), 0, 16).arg(windowId(w), 0, 16)
            .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName() : u"none"_s)
            .arg(w->x()).arg(w->y()).arg(w->windowHandle()->x()).arg(w->windowHandle()->y())
            // Qt's two ideas of the active window, which can part.
            + u" active widget window %1 focus window %2 focus child %3"_s
                  .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : u"none"_s)
                  .arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName() : u"none"_s)
                  .arg(w->focusWidget() ? QString::fromLatin1(w->focusWidget()->metaObject()->className()) : u"none"_s);
    }
    // `typing`: the shown computer's field takes typing, and so the keyboard.
    void openWithKey(bool typing = true)
    {
        later();
        QVERIFY(desktop->key(u"ctrl+alt+s"_s));
        QVERIFY2(waitUntil([&] { return panelShown() && (!typing || fieldFocused()); }), qPrintable(panelState()));
        QCOMPARE(desktop->inputFocus(), windowId(panelWindow()));
    }

private slots:
    void initTestCase()
    {
        // Every click a press: a quick second one would otherwise arrive as a double click,
        // depending on how fast the machine runs the case.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    }
    void init() { forgetShelfSettings(); }
    void cleanup()
    {
        m_run.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void boundKeyOpensWithTheFieldFocusedAndClicksElsewhereClose()
    {
        OtherClient other;
        QVERIFY(other.start());
        QVERIFY(start({sessionJson(u"w"_s, u"waiting"_s, u"answer"_s), sessionJson(u"a"_s, u"working"_s)}));
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        QVERIFY(panelWindow());
        QVERIFY(!panelWindow()->isVisible());
        const int openings = state()->shelfApp()->shelfOpenings();

        // Two presses inside the guard open the panel once, the field taking the keyboard.
        later();
        const int toggles = m_toggles;
        QVERIFY(desktop->xdotool({u"key"_s, u"ctrl+alt+s"_s, u"ctrl+alt+s"_s}));
        QVERIFY(waitUntil([&] { return m_toggles == toggles + 2; }));
        QVERIFY2(waitUntil([&] { return panelShown() && fieldFocused(); }), qPrintable(panelState()));
        QCOMPARE(state()->shelfApp()->shelfOpenings(), openings + 1);

        // Typing lands in the field.
        QVERIFY(desktop->xdotool({u"type"_s, u"hello"_s}));
        QTRY_COMPARE(panelWindow()->panel()->draft(), u"hello"_s);

        // A click inside keeps it open; one on another client's window closes it.
        clickPanelAt(panelWindow()->panel()->findChild<QWidget *>(u"shelf-foot"_s));
        QVERIFY(panelShown());
        const QRect elsewhere = other.frame();
        QVERIFY(desktop->click(elsewhere.topLeft() + QPoint(20, 20)));
        QVERIFY2(waitUntil([&] { return panelGone(); }), qPrintable(panelState()));
        QTRY_COMPARE(desktop->activeWindow(), other.id());

        // A click on the strip with the panel open closes it too: the strip's click is a toggle.
        openWithKey();
        QCOMPARE(panelWindow()->panel()->draft(), u"hello"_s); // the draft outlives the closing
        later();
        InputSeen onStrip(m_run.strip());
        QVERIFY(desktop->click(ShelfWindow::toQtWindow(shelf()->stripFrame()).center()));
        QVERIFY(waitUntil([&] { return onStrip.releases > 0; }));
        QCoreApplication::processEvents();
        QVERIFY2(waitUntil([&] { return panelGone(); }), qPrintable(panelState()));
        QVERIFY(!shelf()->isPanelOpen());
    }

    void escapeFoldsClearsThenCloses()
    {
        QVERIFY(start({sessionJson(u"w"_s, u"waiting"_s, u"answer"_s)}));
        state()->links().setRemoteLinks({makeLink(pairedRecord(u"Studio"_s))});
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        openWithKey();
        ShelfPanel *panel = panelWindow()->panel();
        QVERIFY(desktop->xdotool({u"type"_s, u"draft"_s}));
        QTRY_COMPARE(panel->draft(), u"draft"_s);
        // The folded head's tile unfolds the tiles, and the window keeps its place beside the strip.
        QVERIFY(panel->head()->foldedTile());
        clickPanelAt(panel->head()->foldedTile());
        QTRY_VERIFY(panel->headOpen());
        QTRY_COMPARE(panel->head()->tiles().size(), 2);
        QVERIFY2(waitUntil([&] { return panelShown(); }), qPrintable(panelState()));
        // The tile's click left the keyboard with the field.
        QVERIFY(fieldFocused());

        QVERIFY(desktop->key(u"Escape"_s));
        QTRY_VERIFY(!panel->headOpen());
        QCOMPARE(panel->draft(), u"draft"_s);
        QVERIFY(shelf()->isPanelOpen());
        QVERIFY(desktop->key(u"Escape"_s));
        QTRY_COMPARE(panel->draft(), QString());
        QVERIFY(shelf()->isPanelOpen());
        QVERIFY(desktop->key(u"Escape"_s));
        QVERIFY2(waitUntil([&] { return panelGone(); }), qPrintable(panelState()));

        // Opened again at once, well within the time Qt waits before it lets a lost focus go,
        // the field takes the keyboard again.
        openWithKey();
    }

    void rebindingMovesTheKey()
    {
        QVERIFY(start({sessionJson(u"a"_s, u"idle"_s)}));
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        state()->keymap()->set(KeyCombo::fromText(u"opt+cmd+g"_s), u"shelf.toggle"_s);
        QVERIFY(state()->shelfHotKey()->isRegistered());
        const int openings = state()->shelfApp()->shelfOpenings();

        // The old combination is nobody's grab any more: it reaches the window that has the keyboard.
        QWidget focused;
        focused.setWindowTitle(u"keys"_s);
        focused.setGeometry(100, 100, 300, 200);
        focused.show();
        QVERIFY(waitUntil([&] { return desktop->xwininfo(windowId(&focused)).viewable; }));
        InputSeen seen(&focused);
        QVERIFY(desktop->click(desktop->xwininfo(windowId(&focused)).frame.center()));
        QVERIFY(waitUntil([&] { return desktop->inputFocus() == windowId(&focused); }));
        later();
        QVERIFY(desktop->key(u"ctrl+alt+s"_s));
        QVERIFY(waitUntil([&] {
            return seen.keys.contains(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S));
        }));
        QCoreApplication::processEvents();
        QVERIFY(!shelf()->isPanelOpen());
        QCOMPARE(state()->shelfApp()->shelfOpenings(), openings);

        // The new one opens the panel, from another window of ours that held the keyboard.
        later();
        QVERIFY(desktop->key(u"ctrl+alt+g"_s));
        QVERIFY2(waitUntil([&] { return panelShown() && fieldFocused(); }), qPrintable(panelState()));
        QCOMPARE(state()->shelfApp()->shelfOpenings(), openings + 1);
        QVERIFY(panelWindow()->panel()->footLine().endsWith(u" opens it from any app"_s));
    }

    void aRowOpensItsSessionInTheMainWindow()
    {
        QVERIFY(start({sessionJson(u"d"_s, u"waiting"_s, u"done"_s), sessionJson(u"a"_s, u"working"_s)}));
        state()->links().setRemoteLinks({makeLink(pairedRecord(u"Studio"_s))});
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        QWidget main;
        main.setObjectName(u"mainWindow"_s);
        main.setGeometry(100, 100, 500, 400);
        QCOMPARE(Application::mainWindow(), &main);
        // The main window shows the other computer: the shelf opens on it, Ctrl+1 comes back here.
        state()->computers()->showComputer(u"Studio"_s);
        QCOMPARE(state()->links().shownLink()->id(), u"Studio"_s);
        openWithKey(false);
        ShelfPanel *panel = panelWindow()->panel();
        QTRY_COMPARE(panel->shown()->id, u"Studio"_s);
        QVERIFY(desktop->key(u"ctrl+1"_s));
        QTRY_COMPARE(panel->shown()->id, state()->links().localLink()->id());
        QTRY_COMPARE(panel->rows().size(), 2);
        QVERIFY2(waitUntil([&] { return panelShown(); }), qPrintable(panelState()));

        QPointer<ShelfSessionRow> row = panel->rows().first(); // the finished one before the working
        QCOMPARE(row->sessionId(), u"d"_s);
        QVERIFY(desktop->click(onScreen(row)));
        QVERIFY2(waitUntil([&] { return panelGone(); }), qPrintable(panelState()));
        QCOMPARE(state()->selection().selection(), std::optional(u"d"_s));
        QCOMPARE(state()->links().shownLink(), state()->links().localLink());
        QVERIFY(waitUntil([&] { return main.isVisible() && desktop->xwininfo(windowId(&main)).viewable; }));
    }

    // A working session's last line changes many times a frame; the open panel's row shows the
    // burst's last line once it has passed.
    void aBurstOfLastLinesEndsOnTheLastOne()
    {
        QVERIFY(start({sessionJson(u"d"_s, u"waiting"_s, u"done"_s), sessionJson(u"a"_s, u"working"_s)}));
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        openWithKey();
        ShelfPanel *panel = panelWindow()->panel();
        QTRY_COMPARE(panel->rows().size(), 2);
        auto lineOf = [&]() -> QLabel * {
            for (ShelfSessionRow *row : panel->rows())
                if (row->sessionId() == u"a"_s)
                    return row->findChild<QLabel *>(u"shelf-row-line"_s);
            return nullptr;
        };
        for (int burst = 0; burst < 3; ++burst) {
            QList<QJsonObject> updates;
            for (int i = 1; i <= 150; ++i) {
                QJsonObject s = sessionJson(u"a"_s, u"working"_s);
                s.insert(u"lastLine"_s, u"Burst %1, line %2"_s.arg(burst).arg(i));
                updates << s;
            }
            QVERIFY(pushSessions(m_run.service(), updates));
            const QString last = u"Burst %1, line 150"_s.arg(burst);
            QTRY_COMPARE_WITH_TIMEOUT(state()->links().localLink()->session(u"a"_s)->lastLine, last, 10000);
            QTRY_VERIFY(lineOf() && lineOf()->text() == last);
            QTest::qWait(60);
            QLabel *line = lineOf();
            QVERIFY(line && line->isVisible());
            QCOMPARE(line->text(), last);
            QVERIFY(!line->visibleRegion().isEmpty());
            QVERIFY2(panelShown(), qPrintable(panelState()));
        }
    }

    void picturesOfTheOpenPanel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void picturesOfTheOpenPanel()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        const QJsonArray scripted {
            QJsonObject {{u"session"_s, sessionJson(u"w"_s, u"waiting"_s, u"answer"_s)},
                         {u"prompts"_s, QJsonArray {QJsonObject {{u"promptId"_s, u"p1"_s}, {u"since"_s, kShelfSince},
                                                                  {u"kind"_s, u"permission"_s}, {u"tool"_s, u"Bash"_s},
                                                                  {u"detail"_s, u"rm -rf build"_s}}}}},
            QJsonObject {{u"session"_s, sessionJson(u"d"_s, u"waiting"_s, u"done"_s)}},
        };
        QVERIFY(startScripted(scripted));
        state()->links().setRemoteLinks({makeLink(pairedRecord(u"Studio"_s))});
        QVERIFY(waitUntil([&] { return m_run.stripSettled(*desktop); }));
        openWithKey();
        ShelfPanel *panel = panelWindow()->panel();
        QTRY_COMPARE(panel->promptCards().size(), 1);
        clickPanelAt(panel->head()->foldedTile());
        QTRY_COMPARE(panel->head()->tiles().size(), 2);
        QVERIFY(waitUntil([&] { return panelShown() && panel->promptCards().first()->isVisible(); }));
        QTest::qWait(100); // one paint
        const QRect frame = desktop->xwininfo(windowId(panelWindow())).frame;
        const QImage picture = saveScreen(frame, dark ? u"shelf-panel-screen-dark"_s : u"shelf-panel-screen-light"_s);
        QCOMPARE(picture.size(), frame.adjusted(-24, -24, 24, 24).size());
        QVERIFY(isDrawn(picture));
        // The panel's own middle is painted, not the bare screen.
        QVERIFY(isDrawn(picture.copy(QRect(24, 24, frame.width(), frame.height()))));
        // A row's title is drawn in the appearance's ink, in the dark too.
        QLabel *title = panel->rows().first()->findChild<QLabel *>(u"shelf-row-title"_s);
        QVERIFY(title);
        const QImage drawn = picture.copy(QRect(QPoint(24, 24) + title->mapTo(panelWindow(), QPoint(0, 0)), title->size()));
        const QColor ink = ui::Palette::ink.current();
        bool inked = false;
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                inked = std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60;
            }
        QVERIFY2(inked, qPrintable(ink.name()));
        // This desktop composes nothing: the window takes the card's rounded shape, so that its
        // corners show what lies under them rather than black squares, as the strip's do.
        QVERIFY(!ui::compositingManagerRuns());
        const QRegion shape = panelWindow()->mask();
        QVERIFY(!shape.isEmpty());
        QVERIFY(!shape.contains(QPoint(1, 1)));
        QVERIFY(!shape.contains(QPoint(panelWindow()->width() - 2, panelWindow()->height() - 2)));
        QVERIFY(shape.contains(QPoint(panelWindow()->width() / 2, panelWindow()->height() / 2)));
    }

    void underTheTrayIconInMenuBarMode()
    {
        QVERIFY(desktop->startTray());
        QVERIFY(start({sessionJson(u"w"_s, u"waiting"_s, u"answer"_s)}));
        state()->shelfSettings()->setInMenuBar(true);
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::menuBar);
        ShelfMenuBarItem *item = m_run.windows()->menuBarItem();
        QVERIFY(item->isInstalled());
        // trayer embeds the icon, and the shelf knows where.
        QPointer<QWidget> icon;
        QVERIFY(waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QSystemTrayIconSys") && w->isVisible())
                    icon = w;
            return icon && desktop->isEmbedded(windowId(icon));
        }));
        QRect iconFrame;
        QVERIFY(waitUntil([&] {
            iconFrame = desktop->xwininfo(windowId(icon)).frame;
            return !iconFrame.isEmpty() && item->anchor() == ShelfWindow::fromQt(QRectF(iconFrame));
        }));

        later();
        QVERIFY(desktop->click(iconFrame.center()));
        QVERIFY2(waitUntil([&] { return panelShown(); }), qPrintable(panelState()));
        // Under the icon, 8 points down, centred on it as far as the screen lets it.
        ShelfPanelWindow *window = panelWindow();
        const QRect frame = desktop->xwininfo(windowId(window)).frame;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(frame.top(), iconFrame.bottom() + 1 + 8);
        const int centred = qRound(iconFrame.x() + iconFrame.width() / 2.0 - frame.width() / 2.0);
        QCOMPARE(frame.left(), std::clamp(centred, screen.left(), screen.right() + 1 - frame.width()));
        QCOMPARE(frame.width(), ShelfPanel::kWidth);

        // The icon again closes it.
        later();
        InputSeen onIcon(icon);
        QVERIFY(desktop->click(iconFrame.center()));
        QVERIFY(waitUntil([&] { return onIcon.releases > 0; }));
        QCoreApplication::processEvents();
        QVERIFY2(waitUntil([&] { return panelGone(); }), qPrintable(panelState()));
        QCoreApplication::processEvents();
        QVERIFY(!shelf()->isPanelOpen());
    }
};

int main(int argc, char **argv)
{
    return test::runOnDesktop<TestShelfPanelE2e, QApplication>(argc, argv, desktop, false);
}

#include "test_shelf_panel_e2e.moc"
