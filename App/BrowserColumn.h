#pragma once

// The sessions column with the selected group's toolbox beside it: the content (the sessions
// area) on the left, a one-point draggable edge, and the toolbox column at the group's stored
// width (320 to 2400 points, leaving the content at least 360). Dragging the edge to the left
// widens the column; the width is stored for the group once, when the drag ends. In the
// toolbox's full screen the column takes the whole width and the content stays underneath,
// hidden.
// Of the application it uses: `browsers()`, `links()`, `presentation()`, `selection()`,
// `toolbox()`.

#include "App/BrowserChat.h"
#include "Features/Toolbox/Views/ToolboxView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quorvel {

class Application;
class ToolboxStore;
class Links;
class Presentation;
class Selection;
class ToolboxContext;
class ToolboxController;
namespace views {
class ComposerHost;
}
class SidebarContext;
class Watcher;

class BrowserColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumBoxWidth = 320;
    static constexpr double maximumWidth = 2400;
    static constexpr double defaultWidth = 520;
    static constexpr double roomForPanes = 360;
    static constexpr double windowButtonsInset = 122;

    BrowserColumn(Application *app, ToolboxContext *toolbox, views::ComposerHost *composer, SidebarContext *sidebar, QWidget *content,
                  QWidget *parent = nullptr);

    // max(320, min(width - 361, 2400)).
    static double maxBrowserWidth(double room);
    // The group's wanted width: the live drag width, else the stored one, else 520; at least
    // 320 per box side by side and a point per divider.
    double preferredWidth(const QString &group) const;

    QWidget *content() const { return m_content; }
    // The toolbox shown now, none while the selected group's main toolbox is closed.
    ToolboxView *toolbox() const { return m_toolbox; }
    BoxDivider *edge() const { return m_edge; }
    // The chat strip over the full-screen toolbox, for the shown computer's selected session.
    BrowserChat *chat() const { return m_chat; }
    // The toolbox column's width as laid out.
    int columnWidth() const;
    // The least width the toolbox column takes beside the panes: its minimum and its edge
    // while it is open beside them, nothing otherwise.
    double reservedWidth() const;

Q_SIGNALS:
    void reservedWidthChanged();

public:

    // The edge moved by `moved` points (to the right) since its drag began; then it ended.
    void dragEdge(double moved);
    void endEdgeDrag();

    void refresh();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutChildren();

    // Handed on to the chat strip it makes.
    Application *m_app;
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    ToolboxStore *m_toolboxStore;
    ToolboxController &m_toolboxController;
    ToolboxContext *m_toolboxContext;
    views::ComposerHost *m_composer;
    SidebarContext *m_sidebar;
    QWidget *m_content;
    BoxDivider *m_edge;
    QPointer<ToolboxView> m_toolbox;
    QPointer<QWidget> m_leadButtons;
    QPointer<BrowserChat> m_chat;
    QPointer<MacLink> m_sessionsLink;
    QMetaObject::Connection m_sessionsWatch;
    std::optional<QString> m_group;
    bool m_full = false;
    double m_reserved = 0;
    std::optional<double> m_dragWidth;
    std::optional<double> m_dragStart;
    Watcher *m_watcher;
};

} // namespace quorvel
