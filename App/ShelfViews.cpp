// The shelf's windows in the running application: the strip, the menu-bar item and the notice
// follow the state's shelf controller, and the "shelf.toggle" key and command reach it.
// Of the application it uses: `keymap()`, `shelf()`, `shelfApp()`, `shelfSettings()`.

#include "App/Application.h"
#include "App/ShelfCoordinator.h"
#include "App/AppViews.h"
#include "App/ShelfPanel.h"
#include "App/ShelfPanelWindow.h"

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Views/ShelfWindows.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace quorvel {

namespace {

// What the shelf's menus ask of the application: the panel's state and the toggle's shortcut.
class AppShelfMenuHost final : public QObject, public ShelfMenuHost {
public:
    explicit AppShelfMenuHost(Application *app) : m_app(app), m_shelf(app->shelf()), m_keymap(app->keymap()) {}
    bool shelfPanelIsOpen() const override { return m_app && m_shelf->isPanelOpen(); }
    std::optional<QKeySequence> shelfToggleShortcut() const override
    {
        return m_app && m_keymap ? m_keymap->shortcut(QStringLiteral("shelf.toggle")) : std::nullopt;
    }

private:
    // Only a guard: the menus may outlive the root.
    QPointer<Application> m_app;
    ShelfController *m_shelf;
    KeymapSettings *m_keymap;
};

} // namespace

QObject *makeShelfWindows(Application *app, QObject *parent)
{
    // The guard: the windows may outlive the root, and nothing is asked of it once it has gone.
    QPointer<Application> state(app);
    ShelfController *shelf = app->shelf();
    ShelfSettings *settings = app->shelfSettings();
    ShelfCoordinator *coordinator = app->shelfApp();
    auto *host = new AppShelfMenuHost(app);
    auto *windows = new ShelfWindows(shelf, host, parent);
    // Gone with the windows, after them.
    host->setParent(windows);
    QObject::connect(windows, &ShelfWindows::hideRequested, windows, [state, coordinator] {
        if (state)
            coordinator->hideShelfUntilNeeded();
    });
    QObject::connect(windows, &ShelfWindows::turnOffRequested, windows, [state, coordinator] {
        if (state)
            coordinator->turnOffShelf();
    });
    QObject::connect(windows, &ShelfWindows::moveRequested, windows, [state, shelf, settings] {
        if (!state)
            return;
        shelf->closePanel();
        settings->setInMenuBar(!settings->inMenuBar());
    });
    QObject::connect(windows, &ShelfWindows::settingsRequested, windows, [] {
        // The application comes forward with its settings window.
        for (QWidget *w : QApplication::topLevelWidgets())
            for (QAction *a : w->findChildren<QAction *>())
                if (a->property("actionId").toString() == QLatin1String("settings")) {
                    w->activateWindow();
                    a->trigger();
                    return;
                }
    });
    // The panel's window lives as long as the strip's; it follows the controller's panel flag.
    auto *panel = new ShelfPanelWindow(app);
    QObject::connect(panel->panel(), &ShelfPanel::sessionOpenRequested, panel, [state, coordinator](const QString &sessionId) {
        if (state)
            coordinator->openShelfSession(sessionId);
        Application::showMainWindow();
    });
    QObject::connect(panel->panel(), &ShelfPanel::mainWindowRequested, panel, &Application::showMainWindow);
    // The strip, and any tray icon of ours: the shelf's own toggles the panel, and the tray
    // menu's opens a menu whose "Session Shelf" verbs close it.
    panel->setTogglers([windows = QPointer<ShelfWindows>(windows)](const QWidget *w) {
        return windows && w && (w == windows->strip() || w->inherits("QSystemTrayIconSys"));
    });
    QObject::connect(windows, &QObject::destroyed, [panel = QPointer<ShelfPanelWindow>(panel)] { delete panel; });
    return windows;
}

} // namespace quorvel
