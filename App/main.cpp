#include "App/AppState.h"
#include "App/LauncherViews.h"
#include "App/MainWindow.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QTimer>
#include <QWebEngineUrlScheme>

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0.0.0"
#endif

int main(int argc, char *argv[])
{
    // Windows are placed at screen coordinates (shelf, tool windows, tab drags), which
    // Wayland does not allow; run through XWayland unless the person chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // The canvas pages' scheme must be known before the application object exists.
    QWebEngineUrlScheme canvas("quorvel-canvas");
    canvas.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(canvas);

    QApplication app(argc, argv);
    // Only the application name, so that the standard folders are ~/.config/Quorvel and
    // ~/.local/share/Quorvel.
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quorvel-desktop"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    quorvel::ui::loadFonts();

    quorvel::registerLauncherViews();
    quorvel::AppState state;
    quorvel::QuorvelApp application(&state);
    application.mainWindow()->show();
    QTimer::singleShot(0, &application, [&application] { application.launch(); });
    return app.exec();
}
