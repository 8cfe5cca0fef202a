// The tray menu of the running application, on a private X server under openbox with trayer as
// the tray, against the stand-in service, chosen with the X server's own pointer: its session
// rows wear the dots of their kinds and open their session in the main window, brought forward;
// its "Session Shelf" submenu holds the shelf's verbs for the shelf's state, each of which has
// its effect on the shelf and leaves the main window behind the window in front.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "../shelf/ShelfSessions.h"
#include "TestArtifacts.h"
#include "WindowManager.h"

#include "App/AppViews.h"
#include "App/ShelfCoordinator.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/System/Views/TrayMenu.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

WindowManager *desktop = nullptr;

// The entries as they read: a separator without a title as "-", a section by its title.
QStringList entries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("-") : a->text());
    return out;
}

QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The colour in the middle of a row's dot.
QRgb dotColour(const QAction *row) { return row->icon().pixmap(8, 8).toImage().pixelColor(4, 4).rgb(); }

QWidget *trayWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys"))
            return w;
    return nullptr;
}

} // namespace

class TestSystemTrayApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    DisplayChild m_other;
    quint32 m_otherId = 0;
    QPoint m_icon;
    int m_side = 1;
    QPointer<TrayMenu> m_tray;

    // A right click on the tray icon; the menu, built as it opens, once it shows.
    QMenu *openMenu()
    {
        // Each press a few pixels from the one before: two quick presses on one spot reach the
        // icon as a double click, which opens no menu.
        m_side = -m_side;
        if (!desktop->click(m_icon + QPoint(m_side * 2 * QGuiApplication::styleHints()->mouseDoubleClickDistance(), 0), 3)
            || !shown(m_tray->menu()))
            return nullptr;
        return m_tray->menu();
    }
    // Clicks an entry of a shown menu where the server shows it.
    static bool click(QMenu *menu, QAction *action)
    {
        return action && desktop->click(menu->mapToGlobal(menu->actionGeometry(action).center()));
    }
    // Session Shelf ▸ `verb`, with the pointer; the shelf's entries as they were offered.
    QStringList chooseShelfVerb(const QString &verb)
    {
        QMenu *menu = openMenu();
        if (!menu)
            return {QStringLiteral("no menu")};
        QAction *shelf = entry(menu, QStringLiteral("Session Shelf"));
        if (!shelf || !shelf->isEnabled() || !shelf->menu() || !click(menu, shelf)
            || !shown(shelf->menu()))
            return {QStringLiteral("no shelf submenu")};
        QMenu *sub = shelf->menu();
        QStringList offered = entries(sub);
        if (!click(sub, entry(sub, verb)) || !closed(menu))
            return offered << QStringLiteral("not chosen");
        return offered;
    }
    // Shown as the X server sees it too: Qt calls a popup visible before the server has mapped
    // it, and a click sent in between lands on whatever lies under the pointer.
    static bool shown(QMenu *menu)
    {
        return waitUntil([menu] { return menu->isVisible() && desktop->xwininfo(quint32(menu->winId())).viewable; });
    }
    // Closed as the X server sees it too: its window unmapped, and the pointer free again for
    // the next click.
    static bool closed(QMenu *menu)
    {
        return waitUntil([menu] { return !menu->isVisible() && !desktop->xwininfo(quint32(menu->winId())).viewable; });
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }

    void cleanupTestCase() { m_other.stop(); }

    void trayMenuOfTheRunningApplication()
    {
        forgetShelfSettings();
        RunningApp running(m_dir.path());
        QVERIFY(running.start({sessionJson(QStringLiteral("ask"), QStringLiteral("waiting"), QStringLiteral("answer")),
                               sessionJson(QStringLiteral("done"), QStringLiteral("waiting"), QStringLiteral("done")),
                               sessionJson(QStringLiteral("busy"), QStringLiteral("working")),
                               sessionJson(QStringLiteral("rest"), QStringLiteral("idle"))}));
        Application *state = running.state();
        running.window()->setGeometry(QRect(40, 80, 1000, 680));
        QVERIFY(QTest::qWaitForWindowExposed(running.window()));
        const quint32 mainId = quint32(running.window()->winId());
        m_tray = makeTrayMenu(state, running.app());
        // Every toggle is far from the one before: the panel's guard against a double press
        // never holds one back here.
        state->shelf()->setClock([t = std::chrono::nanoseconds(0)]() mutable { return t += std::chrono::hours(1); });

        // trayer embeds the icon; its place is read once the tray has mapped it there.
        QPointer<QWidget> icon;
        QVERIFY(waitUntil([&] { return (icon = trayWindow()) && icon->isVisible(); }));
        const quint32 iconId = quint32(icon->winId());
        QVERIFY(waitUntil([&] { return desktop->isEmbedded(iconId); }));
        QVERIFY(waitUntil([&] { return !desktop->xwininfo(iconId).frame.isEmpty(); }));
        m_icon = desktop->xwininfo(iconId).frame.center();

        // Another client's window in front, chosen by a click: the main window is behind it.
        QVERIFY(m_other.start(desktop->display(), {QStringLiteral("xmessage"), QStringLiteral("-geometry"),
                                                   QStringLiteral("300x120+1200+400"), QStringLiteral("-buttons"), QString(),
                                                   QStringLiteral("another application")}));
        QVERIFY(waitUntil([&] { return (m_otherId = desktop->clientWithClass(QStringLiteral("Xmessage"))) && desktop->xwininfo(m_otherId).viewable; }));
        QVERIFY(desktop->click(desktop->xwininfo(m_otherId).frame.center()));
        QVERIFY(waitUntil([&] { return desktop->activeWindow() == m_otherId; }));

        // The rows by what the sessions need, each beside its kind's dot, then the fixed items.
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(entries(menu), (QStringList {"Needs an answer", "ask", "Done", "done", "Working", "busy", "1 idle", "-",
                                              "New Session\u2026", "Open Command Center", "Session Shelf",
                                              "Pair a Phone or Computer\u2026"}));
        saveArtifact(menu, QStringLiteral("tray-menu"));
        QCOMPARE(dotColour(entry(menu, "ask")), ui::Palette::gold.color().rgb());
        QCOMPARE(dotColour(entry(menu, "done")), ui::Palette::green.color().rgb());
        QCOMPARE(dotColour(entry(menu, "busy")), ui::Palette::blue.color().rgb());
        QMenu *idle = entry(menu, "1 idle")->menu();
        QVERIFY(idle);
        QCOMPARE(entries(idle), QStringList {"rest"});
        QCOMPARE(dotColour(idle->actions().front()), ui::Palette::inkFaint.current().rgb());
        menu->close();
        QVERIFY(closed(menu));

        // The shelf's verbs for a shelf that is on, shown and closed; opening it leaves the
        // main window where it was.
        QCOMPARE(chooseShelfVerb(QStringLiteral("Open Shelf")),
                 (QStringList {"Open Shelf", "-", "Hide Until Something Needs You", "Turn Off Session Shelf"}));
        QVERIFY(waitUntil([&] { return state->shelf()->isPanelOpen(); }));
        QVERIFY(desktop->activeWindow() != mainId);
        // While the panel shows, the first verb closes it.
        QCOMPARE(chooseShelfVerb(QStringLiteral("Close Shelf")).value(0), QStringLiteral("Close Shelf"));
        QVERIFY(waitUntil([&] { return !state->shelf()->isPanelOpen(); }));

        // Hidden until something needs the person: the verbs for a hidden shelf.
        QCOMPARE(chooseShelfVerb(QStringLiteral("Hide Until Something Needs You")),
                 (QStringList {"Open Shelf", "-", "Hide Until Something Needs You", "Turn Off Session Shelf"}));
        QVERIFY(waitUntil([&] { return state->shelfApp()->shelfHide().has_value(); }));
        QVERIFY(desktop->activeWindow() != mainId);
        QCOMPARE(chooseShelfVerb(QStringLiteral("Turn Off Session Shelf")), (QStringList {"Show Shelf", "-", "Turn Off Session Shelf"}));
        QVERIFY(waitUntil([&] { return !state->shelfSettings()->isOn(); }));
        QVERIFY(desktop->activeWindow() != mainId);
        // Off: one verb, which turns it on and opens the panel.
        QCOMPARE(chooseShelfVerb(QStringLiteral("Turn On Session Shelf")), QStringList {"Turn On Session Shelf"});
        QVERIFY(waitUntil([&] { return state->shelfSettings()->isOn() && !state->shelfApp()->shelfHide() && state->shelf()->isPanelOpen(); }));
        QVERIFY(desktop->activeWindow() != mainId);
        state->shelf()->closePanel();

        // A row opens its session in the main window, which comes forward.
        menu = openMenu();
        QVERIFY(menu);
        QVERIFY(click(menu, entry(menu, "ask")));
        QVERIFY(waitUntil([&] { return state->selection().selection() == std::optional<QString>(QStringLiteral("ask")); }));
        QVERIFY(waitUntil([&] { return desktop->activeWindow() == mainId; }));
        delete m_tray.data();
    }
};

int main(int argc, char **argv)
{
    return runOnDesktop<TestSystemTrayApp, QApplication>(argc, argv, desktop, true);
}

#include "test_system_tray_app.moc"
