#pragma once

// The content of the "New Session" sheet: its title over a folder launcher with Cancel. A
// created session starts a group of its own when asked to, becomes the selection, and the
// sheet closes; Escape and a click beside the sheet close it too (ui::Sheet).

#include <QWidget>

namespace quorvel {

class FolderLauncher;
class FolderLauncherModel;
class LauncherHost;

class NewSessionSheet : public QWidget {
    Q_OBJECT

public:
    NewSessionSheet(LauncherHost *host, QWidget *parent = nullptr);

    FolderLauncher *launcher() const { return m_launcher; }
    FolderLauncherModel *model() const { return m_model; }

private:
    void created(const QString &sessionId);

    LauncherHost *m_host;
    bool m_startsGroup;
    FolderLauncherModel *m_model = nullptr;
    FolderLauncher *m_launcher = nullptr;
};

} // namespace quorvel
