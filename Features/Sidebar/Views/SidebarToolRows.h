#pragma once

// The rows of a group's open tool tabs under its sessions: browser, canvas, plan, terminal and
// changes. They share one card: selected on the mouse press, a context menu that places or
// closes the tab, a drag of browser and canvas tabs, and a drop of dragged tabs before or after
// the row's own tab.

#include "Features/Sidebar/Views/SidebarCards.h"
#include "UI/Controls/ElidedLabel.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace quorvel {

class SidebarContext;

// What one tool row shows, worked out from the tab and the state around it.
struct ToolRowContent {
    Tool tool = Tool::browser;
    QString title;
    std::optional<QString> secondLine;
    Qt::TextElideMode secondElide = Qt::ElideRight;
    // The second line is a file's path or name: its folder gives way before the name.
    bool secondIsPath = false;
    QString help;
    QString accessibleLabel;
    bool spinner = false;
    // The tab lives in a tool window of its own (browser rows only).
    bool windowMark = false;
    std::optional<QUrl> published;
    int unreadComments = 0;
    bool operator==(const ToolRowContent &) const = default;

    static ToolRowContent of(const SidebarContext &context, const QString &group, const ToolTab &tab);
    // A changes tab's row for the session it names (none: not found).
    static ToolRowContent changes(const std::optional<Session> &session);
    // A terminal tab's row for the session it names (none: not found), under the given home.
    static ToolRowContent terminal(const std::optional<Session> &session, const QString &home);

    ui::Iconoir icon() const;
    ui::ThemedColor iconColor() const;
    QString closeTitle() const;
    QString componentName() const;
    bool isDraggable() const { return tool == Tool::browser || tool == Tool::canvas; }

    // Pieces the rows share.
    static QString terminalTitle(const std::optional<Session> &session);
    // An address as the address bar shows it: a lone "/" after a bare host is dropped.
    static QString displayString(const std::optional<QUrl> &url);
    static QString homeShortened(const QString &path, const QString &home);
};

// A tool tab dragged out of a row, as the sidebar's drag payload carries it.
QMimeData *toolDragData(const QString &group, const ToolTab &tab);

class SidebarToolRow : public QWidget {
    Q_OBJECT

public:
    // The owner outlives the row; nullptr for a sample row, which offers no menu and takes no
    // drop.
    SidebarToolRow(SidebarRowOwner *owner, const QString &group, const ToolTab &tab, QWidget *parent = nullptr);

    const QString &group() const { return m_group; }
    const ToolTab &tab() const { return m_tab; }
    const ToolRowContent &content() const { return m_content; }
    void setContent(const ToolRowContent &content);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Where a hovering drop would land: none, before (false) or after (true) the row's tab.
    std::optional<bool> dropSide() const { return m_after; }
    void clearDropSide();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The card's fill and border for its selected state.
    static std::pair<QColor, QColor> cardColors(bool selected);
    // The tip shown with the pointer at that point of the row.
    QString toolTipAt(QPoint at) const;
    // Where the published mark was last drawn (empty: none).
    QRectF globeRect() const { return m_globe; }

signals:
    // A click on the row.
    void selected();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    void refreshAccessibility();

    SidebarRowOwner *m_owner;
    QString m_group;
    ToolTab m_tab;
    ToolRowContent m_content;
    bool m_selected = false;
    std::optional<bool> m_after;
    std::optional<QPoint> m_pressAt;
    QRectF m_globe;
    QWidget *m_spinner = nullptr;
    ui::MouseDownTrackerView *m_tracker = nullptr;
    mutable ui::ElidedText m_titleElision;
    mutable ui::ElidedText m_secondElision;
};

// The command center's menu: today's cost, opening or closing its page, ending a conversation
// under way, its settings.
struct CommandCenterMenuItems {
    struct Item {
        enum class Kind { cost, divider, toggle, end, settings };
        Kind kind;
        QString title;
        bool operator==(const Item &) const = default;
    };
    static std::vector<Item> items(bool showsPage, const VoicePhase &phase, double costToday);
    static QString costLine(double dollars);
    static QMenu *build(SidebarContext *context, QWidget *parent);
};

} // namespace quorvel
