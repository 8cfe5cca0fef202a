#pragma once

// The mouse and menu layer over a feed of selectable pieces.
//
// SelectionSurfaceView lies over the whole feed and turns presses, drags, double and triple
// clicks, shift-clicks, Copy and Select All into calls on the feed's TextSelectionGroup.
// Controls inside the feed (a card's buttons) are marked as holes: the surface's mask
// leaves them out, so their clicks and cursors are their own.
//
// installSelectionSurface() places a surface over a feed's content and keeps it there, 16
// points beyond the content's left, right and top edges, with one hole per visible widget
// under the content that markSelectionSurfaceHole() marked.

#include "UI/Selection/TextSelectionGroup.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;

namespace quorvel::ui {

class SelectionSurfaceView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionSurfaceView(QWidget *parent = nullptr);

    // How far the pointer moves, button held, before a press becomes a drag.
    static constexpr qreal dragThreshold = 4;

    TextSelectionGroup *group() const { return m_group; }
    void setGroup(TextSelectionGroup *group);

    // Whether the surface takes the mouse at all. Turning it off removes the selection and
    // gives up the keyboard focus; clicks then reach the content.
    bool isSurfaceEnabled() const { return m_enabled; }
    void setSurfaceEnabled(bool enabled);

    // Rectangles in the surface's own coordinates that the surface leaves to what lies
    // beneath.
    const QList<QRectF> &holes() const { return m_holes; }
    void setHoles(const QList<QRectF> &holes);

    // Where the surface takes the mouse and shows the I-beam: its bounds with every hole
    // cut out, each hole from what the ones before it left.
    QList<QRectF> cursorRects() const;
    // What remains of `rect` once `hole` is cut out: up to four rectangles (above, below,
    // left, right of the overlap), none empty.
    static QList<QRectF> cutHole(const QRectF &rect, const QRectF &hole);
    // Whether a point in the surface's coordinates reaches the surface.
    bool takesPoint(QPointF local) const;

    // The Copy and Select All commands; Copy is enabled only while something is selected.
    void copy();
    void selectAll();
    bool canCopy() const;
    QAction *copyAction() const { return m_copyAction; }
    QAction *selectAllAction() const { return m_selectAllAction; }

    // Opens a link a plain click landed on; the desktop's handler by default.
    std::function<void(const QUrl &)> openLink;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void press(QMouseEvent *event, bool qtDoubleClick);
    void autoscroll(QMouseEvent *event);
    void updateHitArea();
    void updateActions();
    QPointF windowPoint(QMouseEvent *event) const;

    QPointer<TextSelectionGroup> m_group;
    QMetaObject::Connection m_groupConnection;
    bool m_enabled = true;
    QList<QRectF> m_holes;
    QAction *m_copyAction = nullptr;
    QAction *m_selectAllAction = nullptr;

    // The gesture in progress.
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_shiftHeld = false;
    QPointF m_start;
    // Click counting across presses (Qt reports double clicks but not triple ones).
    int m_lastClickCount = 0;
    QPointF m_lastPressAt;
    QElapsedTimer m_sinceLastPress;
};

// The declarative form: a surface for a group, on or off, with its holes.
struct SelectionSurface {
    TextSelectionGroup *group = nullptr;
    bool isEnabled = true;
    QList<QRectF> holes;

    SelectionSurfaceView *make(QWidget *parent) const;
    void update(SelectionSurfaceView *view) const;
};

SelectionSurfaceView *installSelectionSurface(QWidget *content, TextSelectionGroup *group,
                                              bool isEnabled = true);
// The surface installed over `content`, if any.
SelectionSurfaceView *selectionSurface(const QWidget *content);
void markSelectionSurfaceHole(QWidget *control);

// A code block that wants a copy button above the surface.
struct CodeCopyBlock {
    QString code;
    std::optional<QString> language;
};
void publishCodeCopyBlock(QWidget *block, const CodeCopyBlock &info);
// Places, above everything else over `content`, one button made by `makeButton` per
// published code block: at the block's top trailing corner, or at its trailing edge and
// vertically centred when the block is compact (no language and a single line).
using CodeCopyButtonFactory =
    std::function<QWidget *(const CodeCopyBlock &block, bool compact, QWidget *parent)>;
void installCodeCopyButtons(QWidget *content, CodeCopyButtonFactory makeButton);

} // namespace quorvel::ui
