#include "Features/Session/Views/Pane/StatusGlyph.h"

#include "UI/Controls/Dots.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QDateTime>
#include <QTimeZone>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel::pane {

namespace {

// Seconds since 1 January 2001, the reference the animations share.
double referenceSeconds()
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

} // namespace

StatusGlyph::StatusGlyph(SessionStatus status, qreal size, std::optional<WaitingFor> waitingFor, bool inBackground,
                         QWidget *parent)
    : QWidget(parent), m_status(status), m_size(size), m_waitingFor(waitingFor), m_inBackground(inBackground)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames.setInterval(1000 / 30);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAccessibleName(look().label);
}

void StatusGlyph::setState(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    if (status == m_status && waitingFor == m_waitingFor && inBackground == m_inBackground)
        return;
    m_status = status;
    m_waitingFor = waitingFor;
    m_inBackground = inBackground;
    setAccessibleName(look().label);
    updateTimer();
    update();
}

StatusGlyph::Look StatusGlyph::lookFor(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    Look look;
    look.label = accessibilityLabel(status, inBackground);
    switch (status) {
    case SessionStatus::waiting:
        look.drawing = Drawing::pulse;
        look.color = (waitingFor == WaitingFor::answer || waitingFor == WaitingFor::stopped) ? ui::Palette::gold.color()
                                                                                              : ui::Palette::green.color();
        break;
    case SessionStatus::working:
        look.drawing = inBackground ? Drawing::ring : Drawing::spinner;
        look.color = ui::Palette::blue.color();
        break;
    case SessionStatus::idle:
        look.drawing = Drawing::moon;
        look.color = ui::Palette::inkMuted.current();
        break;
    case SessionStatus::gone:
        look.drawing = Drawing::dashedRing;
        look.color = ui::Palette::inkFaint.current();
        break;
    }
    return look;
}

QString StatusGlyph::accessibilityLabel(SessionStatus status, bool inBackground)
{
    switch (status) {
    case SessionStatus::waiting: return QStringLiteral("Waiting for you");
    case SessionStatus::working: return inBackground ? QStringLiteral("In the background") : QStringLiteral("Working");
    case SessionStatus::idle: return QStringLiteral("Idle");
    case SessionStatus::gone: break;
    }
    return QStringLiteral("Gone");
}

qreal StatusGlyph::spinnerAngle(double seconds)
{
    return 360.0 * (seconds - std::floor(seconds));
}

QSize StatusGlyph::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void StatusGlyph::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void StatusGlyph::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

void StatusGlyph::updateTimer()
{
    const Drawing d = look().drawing;
    if (isVisible() && (d == Drawing::pulse || d == Drawing::spinner))
        m_frames.start();
    else
        m_frames.stop();
}

void StatusGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
    const QPointF centre = square.center();
    const Look l = look();
    switch (l.drawing) {
    case Drawing::pulse: {
        const qreal dot = 0.5 * s;
        const auto ring = ui::PulseDot::ringAt(referenceSeconds());
        QColor faded = l.color;
        faded.setAlphaF(ring.opacity);
        p.setPen(QPen(faded, 1.5));
        p.setBrush(Qt::NoBrush);
        const qreal grown = dot * ring.scale / 2;
        p.drawEllipse(centre, grown, grown);
        QColor soft = l.color;
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawEllipse(centre, dot / 2, dot / 2);
        const qreal w = lineWidth(s);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(l.color, w));
        const qreal r = (s - w) / 2;
        p.drawEllipse(centre, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(l.color);
        p.drawEllipse(centre, 0.15 * s, 0.15 * s);
        break;
    }
    case Drawing::spinner: {
        const qreal w = lineWidth(s);
        const QRectF box = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
        const QRectF circle = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ui::Palette::blueWash.current(), w, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(circle);
        p.setPen(QPen(l.color, w, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles turn anticlockwise from three o'clock; the arc starts there and turns clockwise.
        const qreal angle = spinnerAngle(referenceSeconds());
        p.drawArc(circle, int(-angle * 16), int(-90 * 16));
        break;
    }
    case Drawing::ring: {
        const qreal w = lineWidth(s);
        const QRectF box = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(l.color, w, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        break;
    }
    case Drawing::moon: {
        const qreal pad = 0.08 * s;
        ui::icons::paint(p, ui::icons::fromSymbol(u"moon.zzz.fill"), square.adjusted(pad, pad, -pad, -pad), l.color);
        break;
    }
    case Drawing::dashedRing: {
        QPen pen(l.color, 2.0, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths are in units of the pen width: 3 points on, 3 off.
        pen.setDashPattern({1.5, 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square.adjusted(2, 2, -2, -2));
        break;
    }
    }
}

} // namespace quorvel::pane
