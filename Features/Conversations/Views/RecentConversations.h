#pragma once

// The sidebar's recent conversations of the shown computer, grouped by folder, newest first:
// the newest 12 unless "Show all", folders folded and the section opened or closed as stored
// settings shared by every computer. The list is asked for on connect and disconnect, every
// reload interval while on screen, and whenever the set of live sessions changes.

#include "Features/System/Model/Setting.h"
#include "Protocol/ConversationRecords.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace quorvel {

class LauncherHost;
class Watcher;

namespace ui {
class LazyColumn;
}

namespace settings {
// Whether the launcher's list of recent conversations is open.
inline const Setting<bool> recentConversationsOpen {"recentConversationsOpen", true};
// The folders folded in that list, one per line.
inline const Setting<QString> recentConversationsFolded {"recentConversationsFolded", QString()};
} // namespace settings

class RecentConversations : public QWidget {
    Q_OBJECT

public:
    static constexpr size_t kNewest = 12;

    // `measured` is the sidebar: the list grows to 0.45 of its height.
    RecentConversations(LauncherHost *host, QWidget *measured, QWidget *parent = nullptr);

    MacLink *link() const { return m_link; }
    std::vector<Conversation> visible() const;
    bool isOpen() const;
    void toggleOpen();
    bool isFolded(const QString &folder) const;
    void toggleFold(const QString &folder);
    bool showsAll() const { return m_showsAll; }
    void setShowsAll(bool all);
    void open(const Conversation &conversation);
    void moveToTrash(const Conversation &conversation);
    QWidget *list() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relink();
    void rebuild();
    void reload();
    void showMenu(const Conversation &conversation, const QPoint &global);
    void resume(const Conversation &conversation);
    void confirmDelete(const Conversation &conversation);
    QStringList foldedFolders() const;
    bool isSelected(const Conversation &conversation) const;
    // Moves the keyboard from the block at `from` to the next row or folder `step` away, making it
    // where it is not made.
    void stepFocus(int from, int step);
    // The block's widget, made and scrolled to where it was not.
    QWidget *madeBlock(int index);
    // Where a block made after its neighbours stands in the Tab order: after the one above it.
    void placeInFocusChain(int index, QWidget *view);

    LauncherHost *m_host;
    QPointer<QWidget> m_measured;
    QPointer<MacLink> m_link;
    Watcher *m_watcher;
    QTimer *m_reload;
    QPushButton *m_header;
    QScrollArea *m_scroll;
    // Only the rows near where the list shows are made: a computer may have thousands.
    ui::LazyColumn *m_content;
    // Each block's key (see rebuild), to find a row again among the made ones.
    QStringList m_keys;
    bool m_showsAll = false;
    std::optional<bool> m_connected;
    QStringList m_liveIds;
    // The list's height: its rows', up to a share of the height it is measured against.
    void measure();
    // What the rows show, but for which is selected (see rebuild).
    QStringList m_shape;
    QList<QMetaObject::Connection> m_linkConnections;
};

} // namespace quorvel
