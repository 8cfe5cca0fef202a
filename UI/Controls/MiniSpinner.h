#pragma once

#include "UI/Controls/AnimationTick.h"

#include <QWidget>

namespace quorvel::ui {

// A small progress spinner: a three-quarter arc in the muted ink that turns once a second
// while it is on screen, with no track. Its frames come from the shared animation tick.
class MiniSpinner : public QWidget {
public:
    // `side` is the square's size; the arc sits `inset` inside it.
    MiniSpinner(int side, qreal inset, QWidget *parent = nullptr);
    // The plain colour under the spinner, when its owner knows it (see Backdrop).
    void setBackdrop(std::optional<ThemedColor> color) { m_backdrop.set(this, std::move(color)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_inset;
    Backdrop m_backdrop;
};

} // namespace quorvel::ui
