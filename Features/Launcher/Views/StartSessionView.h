#pragma once

#include "Link/MacLink.h"

// The start screen: "New Session" with the folder launcher on the page, and up to three of
// the computer's newest resumable conversations to look at or resume.

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class FolderLauncher;
class FolderLauncherModel;
class LauncherHost;
class Watcher;
struct Conversation;

class StartSessionView : public QWidget {
    Q_OBJECT

public:
    StartSessionView(LauncherHost *host, MacLink *link, QWidget *parent = nullptr);

    MacLink *link() const { return m_link; }
    FolderLauncher *launcher() const { return m_launcher; }
    // The conversations offered: resumable, not archived, newest first, at most three.
    std::vector<Conversation> recents() const;
    void resume(const Conversation &conversation);
    void showConversation(const Conversation &conversation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshRecents();

    LauncherHost *m_host;
    QPointer<MacLink> m_link;
    FolderLauncherModel *m_model;
    FolderLauncher *m_launcher;
    QLabel *m_failureLine;
    QWidget *m_recentsBlock;
    QVBoxLayout *m_recentRows;
    Watcher *m_watcher;
    std::optional<QString> m_failure;
    std::optional<QString> m_resuming;
};

// The workspace's place for the start screen: a fresh StartSessionView whenever the shown
// computer changes, nothing while none is shown.
class StartSessionArea : public QWidget {
    Q_OBJECT

public:
    StartSessionArea(LauncherHost *host, QWidget *parent = nullptr);
    StartSessionView *view() const { return m_view; }

private:
    void refresh();

    LauncherHost *m_host;
    QPointer<StartSessionView> m_view;
};

} // namespace quorvel
