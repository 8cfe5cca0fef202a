#include "UI/Controls/Dots.h"

#include "UI/Controls/AnimationTick.h"

#include <QDateTime>
#include <QPainter>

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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QColor color = m_color.current();
    const Ring ring = ringAt(now());

    p.save();
    p.translate(centre);
    p.scale(ring.scale, ring.scale);
    p.setOpacity(ring.opacity);
    // The line width scales with the ring, as a scaled view's stroke does.
    p.setPen(QPen(color, Dot::ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), m_size / 2, m_size / 2);
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, m_size / 2, m_size / 2);
    AnimationTick::requestFrame(this);
}

} // namespace quorvel::ui
