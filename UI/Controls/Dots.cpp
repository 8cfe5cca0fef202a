#include "UI/Controls/Dots.h"

#include "UI/Controls/AnimationTick.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

namespace {

int side(qreal size)
{
    return int(std::ceil(size));
}

} // namespace

Dot::Dot(ThemedColor color, qreal size, bool hollow, QWidget *parent)
    : QWidget(parent), m_color(color), m_size(size), m_hollow(hollow)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Dot::setColor(ThemedColor color)
{
    m_color = color;
    update();
}

void Dot::setHollow(bool hollow)
{
    m_hollow = hollow;
    update();
}

QSize Dot::sizeHint() const
{
    return {side(m_size), side(m_size)};
}

void Dot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    if (m_hollow) {
        // Stroked inside the frame, so the ring's outer edge touches it.
        const qreal inset = ringWidth / 2;
        p.setPen(QPen(m_color.current(), ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.current());
        p.drawEllipse(frame);
    }
}

PulseDot::PulseDot(ThemedColor color, qreal size, QWidget *parent)
    : QWidget(parent), m_color(color), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PulseDot::setColor(ThemedColor color)
{
    m_color = color;
    update();
}

PulseDot::Ring PulseDot::ringAt(double t)
{
    double p = std::fmod(t, cycleSeconds) / cycleSeconds;
    if (p < 0)
        p += 1;
    const double e = 1 - (1 - p) * (1 - p);
    return {1 + 1.4 * e, 0.8 * (1 - e)};
}

int PulseDot::stepsFor(qreal growthDevicePixels)
{
    // Never fewer than 8, so that the ring fades by at most a tenth a step.
    return AnimationTick::stepsFor(growthDevicePixels, 0.5, 8);
}

namespace {

// The cycle a moment is in and its phase in it, from 0 up to 1; a moment a hair before a
// cycle's start (frames counted in thirtieths of a second since 2001 come out within a
// microsecond) counts as its start.
std::pair<double, double> cycleOf(double t)
{
    const double cycles = t / PulseDot::cycleSeconds;
    const double start = std::floor(cycles + 1e-6);
    return {start, std::max(0.0, cycles - start)};
}

} // namespace

int PulseDot::stepAt(double t, int steps)
{
    const double p = cycleOf(t).second;
    const double e = 1 - (1 - p) * (1 - p);
    // A frame that starts a hair before a step (see AnimationTick::requestFrameAt) shows it.
    return std::clamp(int(std::floor(e * steps + 1e-2)), 0, steps - 1);
}

double PulseDot::nextStepAt(double t, int steps)
{
    const double start = cycleOf(t).first * cycleSeconds;
    const int next = stepAt(t, steps) + 1;
    if (next >= steps)
        return start + cycleSeconds;
    // The eased phase reaches next / steps at p = 1 - sqrt(1 - next / steps).
    return start + cycleSeconds * (1 - std::sqrt(1 - double(next) / steps));
}

PulseDot::Ring PulseDot::ringOfStep(int step, int steps)
{
    const double e = double(step) / steps;
    return {1 + 1.4 * e, 0.8 * (1 - e)};
}

double PulseDot::now()
{
    // 2001-01-01 00:00:00 UTC in milliseconds since 1970.
    constexpr qint64 reference = 978307200000LL;
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

QSize PulseDot::sizeHint() const
{
    return {side(2.5 * m_size), side(2.5 * m_size)};
}

void PulseDot::paintEvent(QPaintEvent *)
{
    const QColor color = m_color.current();
    const qreal dpr = devicePixelRatioF();
    const int steps = stepsFor(0.7 * m_size * dpr);
    const double t = AnimationTick::frameSeconds();
    const int step = stepAt(t, steps);
    const QSize box = size();
    const qreal dot = m_size;
    FramePictures &set = m_frames.get(
        {color.rgba(), box, dpr, steps},
        [&] { return QStringLiteral("pulse-dot/%1/%2/%3x%4/%5/%6").arg(color.rgba()).arg(dot).arg(box.width()).arg(box.height()).arg(dpr).arg(steps); },
        steps, box, dpr);
    const QPixmap &frame = set.frame(step, [&](QPainter &p, int shown) {
        const QPointF centre(box.width() / 2.0, box.height() / 2.0);
        const Ring ring = ringOfStep(shown, steps);
        p.save();
        p.translate(centre);
        p.scale(ring.scale, ring.scale);
        p.setOpacity(ring.opacity);
        // The line width scales with the ring, as a scaled view's stroke does.
        p.setPen(QPen(color, Dot::ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), dot / 2, dot / 2);
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(centre, dot / 2, dot / 2);
    });
    QPainter(this).drawPixmap(0, 0, frame);
    AnimationTick::requestFrameAt(this, nextStepAt(t, steps));
}

} // namespace quorvel::ui
