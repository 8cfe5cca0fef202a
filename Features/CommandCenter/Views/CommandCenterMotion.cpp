/*
 * Provides the timing and the helpers with which controls slide and fade. A MotionTrack keeps only
 * its start, its ends and its curve, and works out its value from the clock whenever it is asked;
 * a MotionFrames timer merely prompts the owner to look again. MotionGhost joins the two to play
 * out a picture of a view that is being hidden.
 */
#include "Features/CommandCenter/Views/CommandCenterMotion.h"

#include "UI/Appearance.h"
#include "UI/Controls/AnimationTick.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quorvel {

double MotionClock::now() const
{
    if (m_source)
        return m_source();
    // The wall clock counts from 1970, so the offset moves it to 2001: a Unix time of 978307201.5
    // reads as 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

std::shared_ptr<const MotionClock> MotionClock::wall()
{
    static const std::shared_ptr<const MotionClock> clock = std::make_shared<const MotionClock>();
    return clock;
}

void MotionTrack::setTarget(double target, bool animated)
{
    // Asking again for the same target lets a running motion go on undisturbed. Only a request
    // without animation cuts it short and lands on the target.
    if (target == m_to && (animated || !m_moving))
        return;
    restart(value(), target, animated);
}

void MotionTrack::restart(double from, double to, bool animated)
{
    m_from = from;
    m_to = to;
    m_start = m_clock->now();
    // A zero duration never counts as moving, which also keeps progress from dividing by zero,
    // because isMoving tests this flag first.
    m_moving = animated && from != to && m_spec.durationMs() > 0;
}

double MotionTrack::progress() const
{
    const double seconds = m_spec.durationMs() / 1000.0;
    const double p = (m_clock->now() - m_start) / seconds;
    // Within a microsecond of the end counts as there: clock readings are large numbers.
    return p >= 1 - 1e-6 / seconds ? 1.0 : std::clamp(p, 0.0, 1.0);
}

double MotionTrack::value() const
{
    if (!isMoving())
        return m_to;
    return m_from + (m_to - m_from) * m_spec.easingCurve().valueForProgress(progress());
}

bool MotionTrack::isMoving() const
{
    return m_moving && progress() < 1;
}

MotionFrames::MotionFrames(std::function<bool()> step, QObject *parent) : QObject(parent), m_step(std::move(step))
{
    m_timer.setInterval(1000 / ui::AnimationTick::framesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_step())
            m_timer.stop();
    });
}

void MotionFrames::start()
{
    // Starting an active timer again would put off its next tick, so repeated calls could hold the
    // motion back.
    if (!m_timer.isActive())
        m_timer.start();
}

void setFade(QWidget *view, std::optional<double> opacity)
{
    if (!opacity) {
        // The widget owns its effect, so clearing or replacing it here also deletes the old one.
        if (view->graphicsEffect())
            view->setGraphicsEffect(nullptr);
        return;
    }
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(fade);
    }
    fade->setOpacity(std::clamp(*opacity, 0.0, 1.0));
}

MotionGhost *MotionGhost::leave(QWidget *view, std::shared_ptr<const MotionClock> clock, ui::AnimationSpec spec, Leave how)
{
    QWidget *host = view ? view->parentWidget() : nullptr;
    if (!host || !view->isVisible() || view->size().isEmpty() || ui::EffectiveAppearance::reducesMotion())
        return nullptr;
    auto *ghost = new MotionGhost(view->grab(), std::move(clock), spec, how, host);
    auto *box = qobject_cast<QBoxLayout *>(host->layout());
    const int index = box ? box->indexOf(view) : -1;
    // Moving down needs a box layout that holds the view directly. The ghost goes in at the view's
    // index and closes that gap by shrinking; otherwise it lies over the view's old geometry and
    // just fades.
    if (how == Leave::moveDown && index >= 0) {
        box->insertWidget(index, ghost);
        ghost->setFixedHeight(view->height());
    } else {
        ghost->m_how = Leave::fade;
        ghost->setGeometry(view->geometry());
    }
    ghost->raise();
    ghost->show();
    ghost->m_frames->start();
    return ghost;
}

// The track refers to the ghost's own clock member, which is declared before it and keeps the
// clock alive.
MotionGhost::MotionGhost(const QPixmap &picture, std::shared_ptr<const MotionClock> clock, ui::AnimationSpec spec, Leave how,
                         QWidget *parent)
    : QWidget(parent), m_clock(std::move(clock)), m_picture(picture), m_height(int(picture.height() / picture.devicePixelRatio())),
      m_how(how), m_presence(*m_clock, spec, 1)
{
    setObjectName(QStringLiteral("motion-ghost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_presence.setTarget(0, true);
    m_frames = new MotionFrames([this] { return advance(); }, this);
}

bool MotionGhost::advance()
{
    if (!m_presence.isMoving()) {
        hide();
        // Deletion is deferred because this runs inside the ghost's own timer callback, which
        // still has to stop the timer.
        deleteLater();
        return false;
    }
    if (m_how == Leave::moveDown)
        setFixedHeight(qMax(0, int(std::lround(m_height * std::clamp(presence(), 0.0, 1.0)))));
    update();
    return true;
}

void MotionGhost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(std::clamp(presence(), 0.0, 1.0));
    p.drawPixmap(0, 0, m_picture);
}

} // namespace quorvel
