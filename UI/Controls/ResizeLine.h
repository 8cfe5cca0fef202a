#pragma once

// The visible part of a draggable divider: a one-point rule that lights up while its edge
// is hovered or dragged. It takes no clicks, hovers or drags; the edge view that places it
// handles those and says when it is lit.
//
// Lit, the line is two points thick over a one-point layout. A widget cannot draw outside
// itself, so the lit line is a second, mouse-transparent widget laid over the rule's place
// in the same parent.

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvel::ui {

class ResizeLine : public QWidget {
    Q_OBJECT
public:
    // Qt::Vertical: runs top to bottom, one point wide; Qt::Horizontal: left to right.
    ResizeLine(Qt::Orientation axis, bool isLit = false, QWidget *parent = nullptr);
    ~ResizeLine() override;

    Qt::Orientation axis() const { return m_axis; }
    bool isLit() const { return m_isLit; }
    void setLit(bool lit);

    // The lit line's thickness (1 to 2) and opacity (0 to 1) as they stand.
    qreal litThickness() const { return 1 + m_progress; }
    qreal litOpacity() const { return m_progress; }
    // The lit line's rectangle in the parent's coordinates.
    QRectF litRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool event(QEvent *) override;

private:
    class Glow;
    void placeGlow();

    Qt::Orientation m_axis;
    bool m_isLit;
    qreal m_progress;
    QVariantAnimation m_animation;
    QPointer<Glow> m_glow;
};

} // namespace quorvel::ui
