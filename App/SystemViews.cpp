// The diagnostics' views over the application state: the recovery screen, the last-run bar,
// and the report and reset sheets that the root view presents on the recovery's flags; and the
// tray menu, the desktop's stand-in for the dock menu.
// Of the application it uses: `browsers()`, `computers()`, `presentation()`, `problemReport()`,
// `runtime()`, `shelf()`, `shelfApp()`, `shelfSettings()`.

#include "App/Application.h"
#include "App/ComputersController.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/ShelfCoordinator.h"
#include "App/AppViews.h"
#include "App/ToolboxController.h"

#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfMenuVerbs.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/SettingsReset.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/System/Views/LastRunBar.h"
#include "Features/System/Views/RecoveryView.h"
#include "Features/System/Views/ReportSheet.h"
#include "Features/System/Views/ResetSheet.h"
#include "Features/System/Views/TrayMenu.h"
#include "Features/Toolbox/Model/ToolboxStore.h"

#include <QApplication>
#include <QPointer>

namespace quorvel {

QWidget *makeRecoveryScreen(Application *app, QWidget *parent)
{
    const Recovery::Reason reason = app->runtime().recovery()->screen().value_or(Recovery::Reason::asked);
    auto *view = new RecoveryView(app->runtime().recovery(), reason, parent);
    QObject::connect(view, &RecoveryView::cleanLayoutAsked, app, [app] {
        app->browsers()->resetLayouts();
        sessionViewMode::write(SessionViewMode::activity);
    });
    QObject::connect(view, &RecoveryView::launchAsked, &app->runtime(), &Runtime::launch);
    return view;
}

QWidget *makeReportSheet(Application *app, QWidget *parent)
{
    QPointer<Recovery> recovery(app->runtime().recovery());
    auto *sheet = new ReportSheet(app->problemReport(), app->runtime().recovery(), ReportSheetHost::standard(), parent);
    QObject::connect(sheet, &ReportSheet::dismissed, sheet, [recovery] {
        if (recovery)
            recovery->setReporting(false);
    });
    return sheet;
}

QWidget *makeResetSheet(Application *app, QWidget *parent)
{
    QPointer<Recovery> recovery(app->runtime().recovery());
    auto dismiss = [recovery] {
        if (recovery)
            recovery->setResetting(false);
    };
    auto resetAndReopen = [] {
        settings::resetRequested.set(true);
        SettingsStore::standard()->sync();
        // The waiter starts this program again once this process is gone; if it cannot
        // start, the reset waits for the next time the person opens the application.
        SettingsReset::startRelauncher(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid());
        ToolboxController::markTerminating();
        QApplication::quit();
    };
    return new ResetSheet(std::move(dismiss), std::move(resetAndReopen), parent);
}

QWidget *makeLastRunBar(Application *app, QWidget *parent)
{
    return new LastRunBar(app->runtime().recovery(), parent);
}

TrayMenu *makeTrayMenu(Application *app, QObject *parent)
{
    QPointer<Application> state(app);
    // A fixed item sets its flag and brings the main window forward.
    auto thenShow = [state](void (Presentation::*set)(bool)) -> std::function<void()> {
        return [state, set] {
            if (!state)
                return;
            (state->presentation().*set)(true);
            Application::showMainWindow();
        };
    };
    TrayMenu::Actions actions {
        .isReady = [state] { return state && state->runtime().phase().isReady(); },
        .computers = [state] { return state ? state->shelfApp()->dockComputers() : std::vector<DockComputer> {}; },
        .openSession =
            [state](const QString &id) {
                if (state)
                    state->computers()->openSession(id);
                Application::showMainWindow();
            },
        .newSession = thenShow(&Presentation::setCreatingSession),
        .openCommandCenter = thenShow(&Presentation::setShowsCommandCenter),
        .pairPhone = thenShow(&Presentation::setPairingPhone),
        .shelfVerbs =
            [state] {
                if (!state)
                    return std::vector<ShelfMenuVerbs::Item> {};
                return ShelfMenuVerbs::items(state->shelfSettings()->isOn(), state->shelfApp()->shelfHide().has_value(), state->shelf()->isPanelOpen());
            },
        // The shelf's verbs leave the main window where it is.
        .runShelfVerb =
            [state](ShelfMenuVerbs::Does does) {
                if (!state)
                    return;
                switch (does) {
                case ShelfMenuVerbs::Does::toggle:
                    state->shelfApp()->showShelf();
                    break;
                case ShelfMenuVerbs::Does::hide:
                    state->shelfApp()->hideShelfUntilNeeded();
                    break;
                case ShelfMenuVerbs::Does::turnOff:
                    state->shelfApp()->turnOffShelf();
                    break;
                }
            },
    };
    return new TrayMenu(std::move(actions), parent);
}

} // namespace quorvel
