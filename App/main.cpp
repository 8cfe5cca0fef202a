#include "App/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Windows are placed at screen coordinates (shelf, tool windows, tab drags), which
    // Wayland does not allow; run through XWayland unless the person chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("quorvel-desktop"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    quorvel::MainWindow window;
    window.show();
    return app.exec();
}
