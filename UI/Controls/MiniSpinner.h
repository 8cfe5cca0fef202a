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
    // How many frames a second the arc turns at: each moves its tip at most a device pixel.
    static int framesPerSecond(int side, qreal inset, qreal dpr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct FrameInputs {
        QRgb ink = 0;
        QRgb backdrop = 0;
        QSize box;
        qreal dpr = 0;
        bool operator==(const FrameInputs &) const = default;
    };
    qreal m_inset;
    Backdrop m_backdrop;
    FramePicturesFor<FrameInputs> m_frames;
};

} // namespace quorvel::ui
