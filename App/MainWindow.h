#pragma once

#include <QMainWindow>

namespace quorvel {

// The main window; its workspace is filled in by the application shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace quorvel
