#pragma once

// The kit's check box: a small rounded square, outlined in the muted ink while clear and filled
// in gold with a dark tick while checked, drawn in the appearance of the moment. Its words stand
// beside it, in the row that holds it; it carries them as its name.

#include <QAbstractButton>

class QPainter;
class QColor;
class QRectF;

namespace quorvel::ui {

// A check box's square in `box`: filled in gold with a dark tick when checked, else outlined in
// `edge`. The kit's check mark and the prompt card's choices draw it.
void paintCheckSquare(QPainter &p, const QRectF &box, bool checked, const QColor &edge);

class CheckMark : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckMark(QWidget *parent = nullptr);

    static constexpr int side = 16;

    QSize sizeHint() const override { return {side + 4, side + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel::ui
