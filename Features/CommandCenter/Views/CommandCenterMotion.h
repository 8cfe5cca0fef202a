#pragma once

// Motion of the talk controls: values that follow their targets along the view kit's springs
// and curves, read at the time of the clock their owner gives them, so that a test can read
// them at fixed times. With reduce motion on a value is at its target at once.

#include "UI/Typography.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The time motion is read at. The controller keeps one for the talk controls that show it; they
// share it, so that a control outliving its controller still moves.
class MotionClock {
public:
    // Seconds since 2001-01-01 00:00 UTC: the wall clock, unless the owner set its own.
    double now() const;
    // An empty function brings the wall clock back.
    void set(std::function<double()> source) { m_source = std::move(source); }
    // The wall clock, for a control that shows no controller; it cannot be set.
    static std::shared_ptr<const MotionClock> wall();

private:
    // A callback by nature: whoever owns the clock says what time it is.
    std::function<double()> m_source;
};

class MotionTrack {
public:
    // The clock outlives the track: the view holding the track holds the clock too.
    explicit MotionTrack(const MotionClock &clock, ui::AnimationSpec spec = ui::Motion::standard, double value = 0)
        : m_clock(&clock), m_spec(spec), m_from(value), m_to(value)
    {
    }

    // Heads for the target from where it stands now; without animation it is there at once.
    void setTarget(double target, bool animated);
    // Starts over from `from`, heading for `to`.
    void restart(double from, double to, bool animated);
    double target() const { return m_to; }
    double value() const;
    bool isMoving() const;

private:
    double progress() const;
    const MotionClock *m_clock;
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
    // A callback by nature: each frame is the owner's to draw, and it alone knows when to stop.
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
    // None when there is nothing to show or motion is reduced. It plays on the view's clock.
    static MotionGhost *leave(QWidget *view, std::shared_ptr<const MotionClock> clock, ui::AnimationSpec spec, Leave how);

    double presence() const { return m_presence.value(); }
    // One frame on the motion clock; false once it has finished.
    bool advance();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MotionGhost(const QPixmap &picture, std::shared_ptr<const MotionClock> clock, ui::AnimationSpec spec, Leave how, QWidget *parent);
    std::shared_ptr<const MotionClock> m_clock;
    QPixmap m_picture;
    int m_height;
    Leave m_how;
    MotionTrack m_presence;
    MotionFrames *m_frames;
};

} // namespace quorvel
