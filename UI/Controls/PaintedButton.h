#pragma once

// A flat button drawn by its owner's paint function, with the pointing hand and no focus.

#include <QPainter>
#include <QToolButton>

#include <functional>

namespace quorvel::ui {

class PaintedButton : public QToolButton {
public:
    std::function<void(QPainter &, const QRect &, const PaintedButton *)> paint;
    explicit PaintedButton(QWidget *parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (paint)
            paint(p, rect(), this);
    }
};

} // namespace quorvel::ui
