// The shelf's windows in the running application: the strip, the menu-bar item and the notice
// follow the state's shelf controller, and the "shelf.toggle" key and command reach it.

#include "App/AppState.h"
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

QObject *makeShelfWindows(AppState *app, QObject *parent)
{
    QPointer<AppState> state(app);
    ShelfWindows::Commands commands {
        [state] { if (state) state->shelfApp()->hideShelfUntilNeeded(); },
        [state] { if (state) state->shelfApp()->turnOffShelf(); },
        [state] {
            if (!state)
                return;
            state->shelf()->closePanel();
            state->shelfSettings()->setInMenuBar(!state->shelfSettings()->inMenuBar());
        },
        [] {
            // The application comes forward with its settings window.
            for (QWidget *w : QApplication::topLevelWidgets())
                for (QAction *a : w->findChildren<QAction *>())
                    if (a->property("actionId").toString() == QLatin1String("settings")) {
                        w->activateWindow();
                        a->trigger();
                        return;
                    }
        },
        [state]() -> std::optional<QKeySequence> {
            return state && state->keymap() ? state->keymap()->shortcut(QStringLiteral("shelf.toggle")) : std::nullopt;
        },
    };
    auto *windows = new ShelfWindows(app->shelf(), std::move(commands), parent);
    // The panel's window lives as long as the strip's; it follows the controller's panel flag.
    auto *panel = new ShelfPanelWindow(app);
    QObject::connect(panel->panel(), &ShelfPanel::sessionOpenRequested, panel, [state](const QString &sessionId) {
        if (state)
            state->shelfApp()->openShelfSession(sessionId);
        AppState::showMainWindow();
    });
    QObject::connect(panel->panel(), &ShelfPanel::mainWindowRequested, panel, &AppState::showMainWindow);
    // The strip, and any tray icon of ours: the shelf's own toggles the panel, and the tray
    // menu's opens a menu whose "Session Shelf" verbs close it.
    panel->setTogglers([windows = QPointer<ShelfWindows>(windows)](const QWidget *w) {
        return windows && w && (w == windows->strip() || w->inherits("QSystemTrayIconSys"));
    });
    QObject::connect(windows, &QObject::destroyed, [panel = QPointer<ShelfPanelWindow>(panel)] { delete panel; });
    return windows;
}

} // namespace quorvel
