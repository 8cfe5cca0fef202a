#pragma once

// The card look: a continuous rounded rectangle filled behind the content and outlined 1
// point wide over it. The feed's cards share one frame: a leading-aligned column 12 points
// apart, padded 16, radius 16, on the raised colour with the accent at 45 % as outline.

#include "UI/Palette.h"

#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

class RoundedCard : public QWidget {
    Q_OBJECT
public:
    RoundedCard(qreal radius, ui::ThemedColor fill, ui::ThemedColor stroke, QWidget *parent = nullptr);

    // A feed card: padded 16, rows 12 apart, radius 16, raised fill, the accent at 45 %.
    static RoundedCard *feedCard(ui::ThemedColor accent, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    qreal radius() const { return m_radius; }
    const ui::ThemedColor &fill() const { return m_fill; }
    const ui::ThemedColor &stroke() const { return m_stroke; }
    void setStroke(ui::ThemedColor stroke);
    void setFill(ui::ThemedColor fill);

    // The card's shape for a frame: corners of the given radius.
    static QPainterPath shape(const QRectF &frame, qreal radius);

    // Whether an area of the card lies all in its fill, clear of the edge line and corners.
    bool isInside(const QRect &area) const;
    // That area: all the card but a band of 2 along the edge and the corners' squares.
    QRegion inside() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    class Outline;
    qreal m_radius;
    ui::ThemedColor m_fill;
    ui::ThemedColor m_stroke;
    QVBoxLayout *m_column;
    Outline *m_outline = nullptr;
};

} // namespace quorvel
