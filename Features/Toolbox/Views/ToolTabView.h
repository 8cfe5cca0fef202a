#pragma once

// One tab of a box's strip: the tool's icon (a spinner while it is busy), its title, a short
// secondary text, the published mark and the new-comment badge, and the close button of the
// front tab (or of a hovered one). A click brings it to the front and gives the toolbox the
// keyboard; a press pulled more than 4 points away is handed to the strip as a drag. It keeps
// nothing but its hover state: what it shows is read from the context on every refresh.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace quorvel {

class TabPress;
class ToolboxContext;

namespace ui {
class MiniSpinner;
}

class ToolTabView : public QWidget {
    Q_OBJECT
public:
    // What the tab shows, derived from the context.
    struct Content {
        QString title;
        std::optional<QString> secondary;
        bool busy = false;
        bool published = false;
        int comments = 0;
    };
    static Content contentOf(const ToolboxContext &context, const QString &group, const ToolTab &tab);

    ToolTabView(ToolboxContext *context, QString group, ToolTab tab, QWidget *parent = nullptr);

    const ToolTab &tab() const { return m_tab; }
    // Set by the strip before every layout.
    void setState(std::vector<ToolTab> tools, bool isFront, bool compact);
    bool isFront() const { return m_isFront; }
    bool isCompact() const { return m_compact; }
    bool isHovered() const { return m_hovering || m_hoveringLabel; }
    const Content &content() const { return m_content; }
    // Reads what the tab shows again.
    void refresh();

    // Whether a click selects the tab now. A callback because the strip that lays the tab out
    // answers it for each of its tabs.
    std::function<bool()> mayClick;

    // The close button laid in the row (front) or over the trailing edge (hovered); hidden
    // otherwise.
    QAbstractButton *closeButton() const { return m_close; }
    // The context menu as it opens now; the caller owns it.
    QMenu *makeContextMenu(QWidget *parent);
    // The click's effect: to the front, and the keyboard to the toolbox.
    void select();
    // Within the strip by the offset (nothing past either end), or into a new tool window.
    void moveBy(int offset);
    void moveToNewWindow();

    // Where the published mark and the new-comment badge sit in the tab, when shown.
    struct Marks {
        std::optional<QRectF> published;
        std::optional<QRectF> comments;
    };
    Marks marks() const;
    // What the tab draws: all of its content, or, where it is placed narrower than that, the
    // secondary text cut in its middle or left out, then the marks left out, then the title
    // cut at its end with an ellipsis.
    struct Shown {
        QString title;
        std::optional<QString> secondary;
        bool published = false;
        bool comments = false;
    };
    Shown shown() const;
    QString shownTitle() const;
    // The secondary text as drawn, when it is.
    std::optional<QString> shownSecondary() const { return shown().secondary; }
    // The least width that keeps the head of its title (and, in front, its close button).
    int leastWidth() const;
    // The tip at a point of the tab: a mark's own, else the tab's (its title when compact).
    QString toolTipAt(QPointF point) const;
    static QString commentsTip(int count);

    QSize sizeHint() const override { return sizeFor(m_isFront, m_compact); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The size the tab would have in front or not, compact or not.
    QSize sizeFor(bool isFront, bool compact) const;

    static constexpr int height = 32;

signals:
    // The tab is dragged past the press distance (on every move), and the drag ended.
    void dragged();
    void dragEnded();
    // An arrow key asks for the tab beside this one: -1 before it, 1 after it.
    void stepRequested(int step);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    // The title's first characters and an ellipsis: the least of it a tab shows.
    QString titleHead() const;
    static bool isPort(const std::optional<QString> &secondary);
    void placeChildren();
    void setHovering(bool on);
    qreal labelWidth(bool isFront, bool compact) const;
    qreal badgeWidth() const;

    ToolboxContext *m_context;
    QString m_group;
    ToolTab m_tab;
    std::vector<ToolTab> m_tools;
    bool m_isFront = false;
    bool m_compact = false;
    bool m_hovering = false;
    Content m_content;
    QAbstractButton *m_close;
    ui::MiniSpinner *m_spinner;
    bool m_hoveringLabel = false;
    TabPress *m_press;
};

} // namespace quorvel
