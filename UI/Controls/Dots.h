#pragma once

// Two small round marks: Dot, a still dot (filled or a ring), and PulseDot, a filled dot
// that sends out an expanding, fading ring (its frames come from the shared animation tick).
// Both take colour and size from the caller.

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ThemedColor m_color;
    qreal m_size;
};

} // namespace quorvel::ui
