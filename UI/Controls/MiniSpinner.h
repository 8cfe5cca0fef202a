#pragma once

#include <QTimer>
#include <QWidget>

namespace quorvel::ui {

// A small progress spinner: a three-quarter arc in the muted ink that turns once a second
// while it is shown, with no track.
class MiniSpinner : public QWidget {
public:
    // `side` is the square's size; the arc sits `inset` inside it.
    MiniSpinner(int side, qreal inset, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_inset;
    QTimer m_timer;
};

} // namespace quorvel::ui
