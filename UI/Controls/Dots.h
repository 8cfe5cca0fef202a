#pragma once

// Two small round marks: Dot, a still dot (filled or a ring), and PulseDot, a filled dot
// that sends out an expanding, fading ring (its frames come from the shared animation tick).
// Both take colour and size from the caller.

#include "UI/Controls/AnimationTick.h"
#include "UI/Palette.h"

#include <QWidget>

namespace quorvel::ui {

class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(ThemedColor color, qreal size, bool hollow = false, QWidget *parent = nullptr);

    void setColor(ThemedColor color);
    void setHollow(bool hollow);
    bool isHollow() const { return m_hollow; }
    qreal dotSize() const { return m_size; }

    static constexpr qreal ringWidth = 1.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ThemedColor m_color;
    qreal m_size;
    bool m_hollow;
};

class PulseDot : public QWidget {
    Q_OBJECT
public:
    PulseDot(ThemedColor color, qreal size, QWidget *parent = nullptr);

    void setColor(ThemedColor color);
    qreal dotSize() const { return m_size; }

    // The ring at a moment given in seconds since 2001-01-01 00:00:00 UTC: the phase comes
    // from the clock, so every pulse dot on screen pulses in step.
    struct Ring {
        qreal scale;
        qreal opacity;
    };
    static Ring ringAt(double secondsSinceReference);
    static double now();

    static constexpr double cycleSeconds = 1.6;

    // The ring is drawn in equal steps of its eased phase, each growing it by at most half a
    // device pixel, so a pulse needs a frame only when its ring has moved that far: fast at
    // the start of a cycle, seldom as it slows and fades. `growth` is how far the ring's
    // radius grows over a cycle in device pixels: 0.7 times the dot's size times the ratio.
    static int stepsFor(qreal growthDevicePixels);
    // The step a moment shows, and the moment the next step starts.
    static int stepAt(double seconds, int steps);
    static double nextStepAt(double seconds, int steps);
    static Ring ringOfStep(int step, int steps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct FrameInputs {
        QRgb color = 0;
        QSize box;
        qreal dpr = 0;
        int steps = 0;
        bool operator==(const FrameInputs &) const = default;
    };
    ThemedColor m_color;
    qreal m_size;
    FramePicturesFor<FrameInputs> m_frames;
};

} // namespace quorvel::ui
