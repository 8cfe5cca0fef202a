#pragma once

// The pieces of the sidebar's list: the session card, the group header, the invitation row of
// an empty computer, the command center row and the computer's status bar at the foot.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "UI/Controls/ElidedLabel.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Protocol/CommandCenterRecords.h"
#include "UI/Icons.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;
class QToolButton;
class QLabel;

namespace quorvel {

class MacLink;
class SidebarContext;

namespace ui {
class MouseDownTrackerView;
}

class SidebarGroupHeader;
class SidebarRowButton;
class SidebarToolRow;

// What the sidebar's rows ask of the view that lays them out: the context menu to open, built
// as it opens (none: no menu), and whether dragged items dropped on a row were taken.
class SidebarRowOwner {
public:
    virtual QMenu *sessionCardMenu(const SidebarRowButton *card, QWidget *parent) = 0;
    virtual QMenu *toolRowMenu(const SidebarToolRow *row, QWidget *parent) = 0;
    virtual bool takeSessionDrop(const SidebarRowButton *card, const std::vector<SessionDragItem> &items) = 0;
    virtual bool takeGroupDrop(const SidebarGroupHeader *header, const std::vector<SessionDragItem> &items) = 0;
    // Before (false) or after (true) the row's tab.
    virtual bool takeToolDrop(const SidebarToolRow *row, const std::vector<SessionDragItem> &items, bool after) = 0;

protected:
    ~SidebarRowOwner() = default;
};

// The dragged items a drop carries: one SessionDragItem per readable payload.
std::vector<SessionDragItem> dragItems(const QMimeData *mime);
bool carriesDragItems(const QMimeData *mime);
// The keys held at the moment of the drop being handled; the keyboard's now outside a drop.
Qt::KeyboardModifiers dropModifiers();
// Marks the drop being handled while it lives.
class DropScope {
public:
    explicit DropScope(Qt::KeyboardModifiers modifiers);
    ~DropScope();
    DropScope(const DropScope &) = delete;
    DropScope &operator=(const DropScope &) = delete;

private:
    std::optional<Qt::KeyboardModifiers> m_outer;
};

// A small icon drawn in a colour that is asked for at paint time (so it follows hovers and
// the appearance).
class TintedIcon : public QWidget {
    Q_OBJECT
public:
    TintedIcon(ui::Iconoir icon, qreal side, std::function<QColor()> color, QWidget *parent = nullptr);
    void setIcon(ui::Iconoir icon);
    ui::Iconoir icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::Iconoir m_icon;
    qreal m_side;
    // A callback because each icon is given the colour it paints in, read at every paint.
    std::function<QColor()> m_color;
};

// ---- session card ------------------------------------------------------------------------------

class SidebarRowButton : public QWidget {
    Q_OBJECT

public:
    struct Look {
        bool isSelected = false;
        bool isPlaceholder = false;
        bool isLeaving = false;
        bool operator==(const Look &) const = default;
    };

    // The owner outlives the card.
    SidebarRowButton(SidebarRowOwner *owner, const Session &session, std::optional<Prompt::Kind> asking, QWidget *parent = nullptr);

    const Session &session() const { return m_row->session(); }
    SidebarRow *row() const { return m_row; }
    void set(const Session &session, std::optional<Prompt::Kind> asking) { m_row->set(session, asking); }
    const Look &look() const { return m_look; }
    void setLook(const Look &look);
    bool isTargeted() const { return m_targeted; }

    // The colours of the card for its state: background, border and border width, and the
    // placeholder's accent fill (transparent otherwise).
    struct Paint {
        QColor background;
        QColor border;
        qreal borderWidth = 1;
        QColor fill;
    };
    static Paint paintFor(const Look &look, bool targeted);
    // The plain colour under the row's status glyph, when the card has one (a placeholder's
    // fill is see-through).
    static std::optional<ui::ThemedColor> glyphBackdrop(const Look &look, bool targeted);

signals:
    // A click on the card.
    void selected();

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    void setTargeted(bool targeted);

    SidebarRowOwner *m_owner;
    SidebarRow *m_row;
    Look m_look;
    bool m_targeted = false;
    ui::MouseDownTrackerView *m_tracker = nullptr;
};

// The context menu of a session's card: join another group, take it out into a group of its
// own, hand a Claude Code session here to the desktop application, end or remove it.
struct SidebarRowMenu {
    struct Item {
        enum class Kind { groupWith, ownGroup, divider, claudeDesktop, end };
        Kind kind;
        QString title;
        // groupWith: the entries, each a title and a group id.
        std::vector<std::pair<QString, QString>> entries;
        bool operator==(const Item &) const = default;
    };
    static std::vector<Item> items(const Session &session, const std::vector<Session> &sessions, bool onThisComputer);
    // The native menu; `end` ends the session.
    static QMenu *build(const Session &session, MacLink *link, bool onThisComputer, std::function<void()> end,
                        QWidget *parent);
};

// ---- group header ------------------------------------------------------------------------------

class SidebarGroupHeader : public QWidget {
    Q_OBJECT

public:
    // The owner outlives the header.
    SidebarGroupHeader(SidebarRowOwner *owner, const SessionGroup &group, QWidget *parent = nullptr);

    const SessionGroup &group() const { return m_group; }
    void setGroup(const SessionGroup &group);
    bool isPlaceholder() const { return m_placeholder; }
    void setPlaceholder(bool placeholder);
    bool canRename() const { return m_canRename; }
    void setCanRename(bool canRename);
    bool isTargeted() const { return m_targeted; }

    static bool hasLiveMember(const SessionGroup &group);

    // Whether the header shows its add button (`addAsked`) while a member lives.
    void setOffersAdd(bool offers);

    QToolButton *moreButton() const { return m_more; }
    QToolButton *addButton() const { return m_add; }
    QString shownName() const;

signals:
    // A click on the header; the more menu's Rename Group….
    void selected();
    void renameAsked();
    // The add button: a new session in the group.
    void addAsked();

protected:
    void paintEvent(QPaintEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void layOut();
    void setTargeted(bool targeted);

    SessionGroup m_group;
    int m_nameRight = 0;
    bool m_placeholder = false;
    bool m_canRename = false;
    bool m_targeted = false;
    TintedIcon *m_icon;
    QToolButton *m_more;
    QToolButton *m_add;
    SidebarRowOwner *m_owner;
    bool m_offersAdd = false;
    QMenu *m_moreMenu;
    ui::MouseDownTrackerView *m_tracker = nullptr;
    mutable ui::ElidedText m_nameElision;
};

// ---- empty computer ------------------------------------------------------------------------------

class SidebarEmptyRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarEmptyRow(QWidget *parent = nullptr);
    // "Start a new group with a new session" and the New Group command's key hint.
    void setKeyHint(const QString &hint);
    static QString toolTipFor(const QString &hint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
};

// ---- command center row --------------------------------------------------------------------------

class MacCommandCenterThread;

class SidebarCommandCenterRow : public QWidget {
    Q_OBJECT
public:
    explicit SidebarCommandCenterRow(SidebarContext *context, QWidget *parent = nullptr);

    // The line under the title.
    static QString statusLine(const VoicePhase &phase, bool muted, bool hasLink, bool offered, bool busy,
                              const std::vector<CommandCenterEntry> &lines);
    static QString phaseWord(const VoicePhase &phase, bool muted);
    QString shownStatus() const { return m_status; }
    bool isLive() const { return m_live; }
    bool isShown() const { return m_shown; }

    void refresh();
    void toggle();
    // The secondary-click menu, the command center's own.
    QMenu *buildMenu(QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    // Follows the shown computer's thread itself: its busy flag and entries change without the
    // link noticing.
    void watch(MacCommandCenterThread *thread);

    SidebarContext *m_context;
    QPointer<MacCommandCenterThread> m_watched;
    std::vector<QMetaObject::Connection> m_watch;
    QString m_status;
    bool m_live = false;
    bool m_shown = false;
    ui::MouseDownTrackerView *m_tracker = nullptr;
    mutable ui::ElidedText m_statusElision;
};

// ---- link status bar -----------------------------------------------------------------------------

class LinkStatusBar : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkStatusBar(SidebarContext *context, QWidget *parent = nullptr);

    MacLink *link() const { return m_link; }
    void setLink(MacLink *link);
    void refresh();

    bool isThisComputer() const;
    bool isConnected() const;
    bool isRelayed() const;
    QString name() const;
    QString title() const;
    std::optional<QString> statusLine() const;
    // The menu as it opens now (the tests read its actions).
    QMenu *buildMenu(QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void openMenu();

    SidebarContext *m_context;
    MacLink *m_link = nullptr;
    bool m_hovered = false;
    mutable ui::ElidedText m_titleElision;
};

} // namespace quorvel
