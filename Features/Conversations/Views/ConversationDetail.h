#pragma once

// One past conversation in the sessions area: its activity read from the computer's service
// as a read-only feed drawn by the session pane's own rows, Resume (a copy in a new session) and Move to Trash (confirmed, with the
// reasons it is refused). ConversationDetailArea makes a fresh detail for each previewed id.

#include "Protocol/Activity.h"
#include "Protocol/ConversationRecords.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quorvel {

class LauncherHost;
class PaneActivity;
class Watcher;

class ConversationDetail : public QWidget {
    Q_OBJECT

public:
    ConversationDetail(LauncherHost *host, MacLink *link, Conversation conversation, QWidget *parent = nullptr);

    const Conversation &conversation() const { return m_conversation; }
    std::optional<QString> trashRefusal() const;
    QString caption() const;
    QPushButton *trashButton() const { return m_trash; }
    QPushButton *resumeButton() const { return m_resume; }
    bool hasFailed() const { return m_failed; }
    const std::optional<std::vector<ActivityEntry>> &entries() const { return m_entries; }
    // The read-only feed of the entries.
    PaneActivity *feed() const { return m_feed; }
    // What a header button's label shows beside its text: the spinner while its work runs,
    // else its icon; and where, in the button.
    static bool showsSpinner(QPushButton *button);
    static std::optional<ui::Iconoir> buttonIcon(QPushButton *button);
    static QRect buttonMark(QPushButton *button);

    void load();
    void resume();
    // Asks first; a confirmed move runs moveToTrash().
    void confirmMoveToTrash();
    void moveToTrash();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void showEntries();

    LauncherHost *m_host;
    QPointer<MacLink> m_link;
    Conversation m_conversation;
    std::optional<std::vector<ActivityEntry>> m_entries;
    bool m_failed = false;
    bool m_isResuming = false;
    std::optional<QString> m_error;
    bool m_isDeleting = false;

    ui::ElidedLabel *m_caption;
    QPushButton *m_trash;
    QPushButton *m_resume;
    QStackedLayout *m_feedArea;
    QWidget *m_waiting;
    QWidget *m_spinner;
    QWidget *m_failedBox;
    PaneActivity *m_feed;
    Watcher *m_watcher;
};

// The sessions area's place for the detail: a new ConversationDetail whenever the previewed
// conversation changes.
class ConversationDetailArea : public QWidget {
    Q_OBJECT

public:
    ConversationDetailArea(LauncherHost *host, QWidget *parent = nullptr);
    ConversationDetail *detail() const { return m_detail; }

private:
    void refresh();

    LauncherHost *m_host;
    QPointer<ConversationDetail> m_detail;
    std::optional<QString> m_shownId;
    QPointer<MacLink> m_watchedLink;
};

} // namespace quorvel
