// The main window: finding it and bringing it, or any window, forward.

#include "App/Application.h"

#include <QApplication>
#include <QWidget>

namespace quorvel {

QWidget *Application::mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("main")))
            return w;
    return nullptr;
}

void Application::bringForward(QWidget *window)
{
    if (!window)
        return;
    // A minimised window is not mapped, and the window manager is never asked to activate it.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void Application::showMainWindow()
{
    bringForward(mainWindow());
}

} // namespace quorvel
