#pragma once

// The kit's check box: a small rounded square, outlined in the muted ink while clear and filled
// in gold with a dark tick while checked, drawn in the appearance of the moment. Its words stand
// beside it, in the row that holds it; it carries them as its name.

#include <QAbstractButton>

namespace quorvel::ui {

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
