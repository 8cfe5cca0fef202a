#include "App/ProcessStart.h"
#include "App/Application.h"
#include "App/ShelfCoordinator.h"
#include "App/ApplicationParts.h"
#include "App/KeptOverReset.h"
#include "App/MainWindow.h"
#include "Features/System/Model/KeepAwake.h"
#include "Features/System/Model/QuitSignals.h"
#include "Features/System/Model/SettingsReset.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/System/Views/AppIcon.h"
#include "Features/System/Views/DockIntegration.h"
#include "Features/System/Views/TrayMenu.h"
#include "App/AppViews.h"
#include "App/ToolboxController.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0.0.0"
#endif

int main(int argc, char *argv[])
{
    // Windows are placed at screen coordinates (shelf, tool windows, tab drags), which
    // Wayland does not allow; run through XWayland unless the person chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    quorvel::prepareApplicationProcess();

    QApplication qtApp(argc, argv);
    // Only the application name, so that the standard folders are ~/.config/Quorvel and
    // ~/.local/share/Quorvel.
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quorvel-desktop"));
    // Before any window, the tray and the dock ring, which all draw over it.
    QApplication::setWindowIcon(quorvel::AppIcon::icon());
    quorvel::ui::loadFonts();
    // A logout's signals quit as the Quit command does: the tool windows keep their tabs.
    quorvel::installQuitSignals(&qtApp, &quorvel::ToolboxController::markTerminating);

    // Every window's focus ring, style and menus, before the application is made.
    quorvel::installApplicationParts();
    // A reset the previous run asked for comes before anything reads a setting.
    quorvel::SettingsReset::resetIfRequested(quorvel::SettingsStore::standard(), quorvel::settings::keptOverReset());
    // Before any window: a stored "keep awake" is held again from the start.
    quorvel::KeepAwake keepAwake(quorvel::SettingsStore::standard());
    quorvel::KeepAwake::setInstance(&keepAwake);
    quorvel::Application app;
    quorvel::AppWindows windows(&app);
    // The icon's ring and the launcher's count show the counts of the shelf's refresh.
    quorvel::DockIntegration dock;
    app.shelfApp()->setDockTile([held = QPointer<quorvel::DockIntegration>(&dock)](const quorvel::DockCounts &counts) {
        if (held)
            held->show(counts);
    });
    // The tray stands in for a dock menu.
    quorvel::TrayMenu *tray = quorvel::makeTrayMenu(&app, &windows);
    // The tray's icon carries the ring as the window's does.
    QObject::connect(&dock, &quorvel::DockIntegration::iconChanged, tray,
                     [tray] { tray->icon()->setIcon(QGuiApplication::windowIcon()); });
    windows.mainWindow()->show();
    QTimer::singleShot(0, &windows, [&windows] { windows.launch(); });
    return qtApp.exec();
}
