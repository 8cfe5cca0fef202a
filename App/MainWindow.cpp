#include "App/MainWindow.h"

namespace quorvel {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setMinimumSize(720, 480);
    resize(1200, 800);
}

} // namespace quorvel
