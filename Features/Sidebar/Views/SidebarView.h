#pragma once

// The left column of the main window: the command center row, then the shown computer's
// groups in their stored order, each with its header and session cards, over a foot with the
// computer's status bar. It hosts the in-list drag of session cards and group headers (the
// list shows the drop's outcome while the pointer moves, a floating copy follows the
// pointer), the drops of dragged items on cards and headers, and the group rename alert.
//
// Updates are incremental: a changed session repaints its own card; cards and headers are
// kept by id and only moved between places when the grouping changes. Only the members near
// the list's view have cards: the rest stand as empty space as tall as their cards, so the
// list scrolls as if every card were there, and a card is made as it comes near the view.

#include "Features/Sidebar/Model/GroupRename.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Link/MacLink.h"
#include "Protocol/FrameCoalescer.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class MacLink;
class SidebarContext;
class GroupRenameDialog;

class SidebarView : public QWidget, public SidebarRowOwner {
    Q_OBJECT

public:
    // Below this the drag gestures of cards and headers do not start.
    static constexpr qreal kDragDistance = 4;

    explicit SidebarView(SidebarContext *context, QWidget *parent = nullptr);
    // Puts a view at the top of the foot's stack (the recent conversations).
    void setFootTop(QWidget *view);
    // Puts a bar just above the link status bar (the last-run bar).
    void setFootBar(QWidget *view);
    ~SidebarView() override;

    SidebarContext *context() const { return m_context; }
    SessionDragState *drag() const { return m_drag; }
    GroupRenameAlert *renameAlert() const { return m_rename; }
    GroupRenameDialog *renameDialog() const { return m_renameDialog; }
    qreal measuredHeight() const { return m_height; }

    // The groups as listed for a link, before the live reorder of a group drag.
    std::vector<SessionGroup> groups(MacLink *link) const;
    static std::vector<SessionGroup> liveOrder(std::vector<SessionGroup> groups, const std::optional<QString> &dragging,
                                               const std::optional<qint64> &slot);
    // What the list shows now.
    const std::vector<SessionGroup> &shownGroups() const { return m_shown; }

    // Brings the list up to date now (it otherwise updates once per event-loop turn).
    void refresh();

    // ---- the list's pieces (tests and the floating copies read them) ----------------------------
    SidebarRowButton *card(const QString &sessionId) const;
    SidebarGroupHeader *header(const QString &groupId) const;
    // A group's tool rows in order, and one of them.
    std::vector<SidebarToolRow *> toolRows(const QString &groupId) const;
    SidebarToolRow *toolRow(const QString &groupId, const ToolTab &tab) const;
    // The group block's tool-drop highlight: none, or whether the hovering drag is refused.
    std::optional<bool> toolDropHighlight(const QString &groupId) const;
    QWidget *placeholderCard() const;
    SidebarCommandCenterRow *commandCenterRow() const { return m_commandCenter; }
    SidebarEmptyRow *emptyRow() const { return m_empty; }
    LinkStatusBar *statusBar() const { return m_status; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The blocks' separators that are shown, in order.
    int shownSeparatorCount() const;

    // ---- what the rows and headers ask -----------------------------------------------------------
    QMenu *sessionCardMenu(const SidebarRowButton *card, QWidget *parent) override;
    QMenu *toolRowMenu(const SidebarToolRow *row, QWidget *parent) override;
    bool takeSessionDrop(const SidebarRowButton *card, const std::vector<SessionDragItem> &items) override;
    bool takeGroupDrop(const SidebarGroupHeader *header, const std::vector<SessionDragItem> &items) override;
    bool takeToolDrop(const SidebarToolRow *row, const std::vector<SessionDragItem> &items, bool after) override;

    // ---- what the rows and headers do -----------------------------------------------------------
    void selectGroup(const SessionGroup &group);
    void newSession(const SessionGroup &group);
    void beginRename(const SessionGroup &group);
    bool dropOnHeader(const std::vector<SessionDragItem> &items, const SessionGroup &group);
    bool dropOnCard(const std::vector<SessionDragItem> &items, const Session &session);
    // A dragged item dropped on a tool row, before or after that row's tab.
    bool dropOnToolRow(const std::vector<SessionDragItem> &items, bool after, const QString &groupId, const ToolTab &tab);
    void selectTool(const ToolTab &tab, const QString &groupId);
    void closeTool(const ToolTab &tab, const QString &groupId);
    // A tool row's context menu: where the tab lives, the groups it may move to, closing it.
    QMenu *toolMenu(const QString &groupId, const ToolTab &tab, QWidget *parent);
    static bool showsTools();
    void endSession(const Session &session);

    // ---- the in-list drag -----------------------------------------------------------------------
    void sessionDragChanged(const Session &session, const QString &key, QPointF start, QPointF current, MacLink *link);
    void sessionDragEnded(MacLink *link);
    void groupDragChanged(const SessionGroup &group, QPointF start, QPointF current, MacLink *link);
    void groupDragEnded(MacLink *link);
    // Escape: the drag ends where it started, nothing is sent.
    void cancelDrag();
    std::optional<QRectF> groupFrame(const SessionGroup &group) const;
    SessionDrop::Layout dropLayout(MacLink *link) const;
    static std::optional<QString> badgeText(const std::optional<SessionDrop::Move> &move, const std::vector<Session> &sessions);
    // Writes the current frames of the headers, cards, placeholder and the list into drag().
    void updateFrames();
    // Tells the application where each group's block is, for tool tabs dragged onto it.
    void registerToolZones();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The status bar after `view` in the Tab order, as it lies under it.
    void keepStatusLast(QWidget *view);
    // The list's Tab stops in the order they show, after the top row and before the foot.
    void threadTabOrder();
    struct Block;
    class Overlay;
    friend class Overlay;

    void schedule();
    void watchLink(MacLink *link);
    Block *blockFor(const SessionGroup &group);
    SidebarRowButton *cardFor(const Session &session, MacLink *link);
    SidebarToolRow *toolRowFor(Block &block, const ToolTab &tab);
    // A dropped item's tool tab and the group it comes from.
    static std::optional<std::pair<ToolTab, QString>> draggedTool(const SessionDragItem &item);
    void layBlock(Block &block, const SessionGroup &group, const SessionDrop::Preview &preview, MacLink *link);
    // The members of a group that get cards: those near the list's view, and those that must
    // have one (the selection, a card with the keyboard, the dragged one, the drop place).
    std::vector<bool> carded(const Block &block, const SessionGroup &group, const SessionDrop::Preview &preview) const;
    // The height of a session's card.
    int cardHeight(const Session &session) const;
    void startPress(QObject *target, QPointF windowPoint);
    void finishPress(bool commit);
    QPointF toWindow(QPointF global) const;

    SidebarContext *m_context;
    SessionDragState *m_drag;
    GroupRenameAlert *m_rename;
    GroupRenameDialog *m_renameDialog;
    QPointer<MacLink> m_link;
    std::vector<QMetaObject::Connection> m_linkConnections;
    bool m_scheduled = false;
    FrameCoalescer *m_frame = nullptr;
    qreal m_height = 600;

    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    SidebarCommandCenterRow *m_commandCenter;
    QWidget *m_topRule;
    SidebarEmptyRow *m_empty;
    QWidget *m_foot;
    LinkStatusBar *m_status;
    Overlay *m_overlay;
    QWidget *m_placeholder;
    SidebarRow *m_placeholderRow;

    std::map<QString, std::unique_ptr<Block>> m_blocks;
    std::vector<Block *> m_blockOrder;
    std::map<QString, SidebarRowButton *> m_cards;
    // A card's height without and with a summary, as the fonts make them.
    mutable std::optional<std::pair<int, int>> m_cardHeights;
    std::vector<SessionGroup> m_shown;

    // The press that may become a drag.
    struct Press {
        enum class Kind { session, group } kind;
        QString id;
        QPointF start;
        bool dragging = false;
    };
    std::optional<Press> m_press;
};

// The alert that asks for a group's new name, shown while the rename model holds a group.
class GroupRenameDialog : public QObject {
    Q_OBJECT
public:
    GroupRenameDialog(GroupRenameAlert *alert, QWidget *host);
    QDialog *dialog() const;
    QLineEdit *field() const;
    void accept();
    void reject();

private:
    void sync();
    GroupRenameAlert *m_alert;
    QWidget *m_host;
    QPointer<QDialog> m_dialog;
    QLineEdit *m_field = nullptr;
};

} // namespace quorvel
