#pragma once

// Motion of the talk controls: values that follow their targets along the view kit's springs
// and curves, read at the motion clock's time so that a test can read them at fixed times.
// With reduce motion on a value is at its target at once.

#include "UI/Typography.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

struct MotionClock {
    // Seconds since 2001-01-01 00:00 UTC: the wall clock, unless a test set its own.
    static double now();
    // An empty function brings the wall clock back.
    static void set(std::function<double()> clock);
};

class MotionTrack {
public:
    explicit MotionTrack(ui::AnimationSpec spec = ui::Motion::standard, double value = 0) : m_spec(spec), m_from(value), m_to(value) {}

    // Heads for the target from where it stands now; without animation it is there at once.
    void setTarget(double target, bool animated);
    // Starts over from `from`, heading for `to`.
    void restart(double from, double to, bool animated);
    double target() const { return m_to; }
    double value() const;
    bool isMoving() const;

private:
    double progress() const;
    ui::AnimationSpec m_spec;
    double m_from;
    double m_to;
    double m_start = 0;
    bool m_moving = false;
};

// Calls `step` at the frame rate while it answers true; starting again while running is free.
class MotionFrames : public QObject {
public:
    MotionFrames(std::function<bool()> step, QObject *parent);
    void start();
    bool isRunning() const { return m_timer.isActive(); }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
};

// Draws the view at the opacity, or plainly again (no effect) when there is none.
void setFade(QWidget *view, std::optional<double> opacity);

// The picture of a view that just went, playing its leaving where the view was: a fade, or in
// a box layout a move out through the bottom edge combined with a fade while its place closes.
// It takes no clicks and deletes itself at the end.
class MotionGhost : public QWidget {
    Q_OBJECT
public:
    enum class Leave { fade, moveDown };
    // None when there is nothing to show or motion is reduced.
    static MotionGhost *leave(QWidget *view, ui::AnimationSpec spec, Leave how);

    double presence() const { return m_presence.value(); }
    // One frame on the motion clock; false once it has finished.
    bool advance();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MotionGhost(const QPixmap &picture, ui::AnimationSpec spec, Leave how, QWidget *parent);
    QPixmap m_picture;
    int m_height;
    Leave m_how;
    MotionTrack m_presence;
    MotionFrames *m_frames;
};

} // namespace quorvel
