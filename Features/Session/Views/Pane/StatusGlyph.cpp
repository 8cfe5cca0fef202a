/*
 * Draws a session's status as a small fixed-size glyph: a pulse, a turning arc, a plain ring, a
 * moon or a dashed ring. The status, what it waits for and the background flag are turned into a
 * drawing, a colour and a spoken label, and painting follows that choice. The two moving drawings
 * keep no animation state: each paint works out its phase from the clock, lays the moving part
 * against a cached picture of the still parts, and asks for another frame. A state change
 * therefore only has to store the new values, renew the accessible name and schedule a repaint.
 */
#include "Features/Session/Views/Pane/StatusGlyph.h"

#include "UI/Controls/Dots.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QDateTime>
#include <QTimeZone>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace quorvel::pane {

namespace {

// Seconds since 1 January 2001, the reference the animations share.
double referenceSeconds()
{
    // Worked out once, and in UTC, so the computer's time zone does not shift the phase.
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
    setAccessibleName(look().label);
}

// An unchanged state returns early, so repeated updates from the owner cost no repaint.
void StatusGlyph::setState(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    if (status == m_status && waitingFor == m_waitingFor && inBackground == m_inBackground)
        return;
    m_status = status;
    m_waitingFor = waitingFor;
    m_inBackground = inBackground;
    setAccessibleName(look().label);
    update();
}

// waitingFor only affects the colour of a waiting session, and inBackground only matters for a
// working one; other statuses ignore both.
StatusGlyph::Look StatusGlyph::lookFor(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    Look look;
    look.label = accessibilityLabel(status, inBackground);
    switch (status) {
    case SessionStatus::waiting:
        look.drawing = Drawing::pulse;
        // An empty waitingFor equals neither value, so a waiting session with no stated reason is
        // green.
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
    // Reached by gone, and also by a value outside the enum, so a label is always returned.
    return QStringLiteral("Gone");
}

// One full turn a second: 12.25 s leaves a fraction of 0.25 and gives 90 degrees. Using floor
// keeps the result from 0 up to 360, even for times before the reference.
qreal StatusGlyph::spinnerAngle(double seconds)
{
    return 360.0 * (seconds - std::floor(seconds));
}

QSize StatusGlyph::sizeHint() const
{
    // Rounded up so a fractional size is not cut off: 12.5 asks for 13, and painting centres the
    // glyph with 0.25 to spare on each side.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

// Has to name the same drawings as the frame request at the end of paintEvent.
bool StatusGlyph::moves() const
{
    const Drawing d = look().drawing;
    return d == Drawing::pulse || d == Drawing::spinner;
}

bool StatusGlyph::isAnimating() const
{
    return moves() && ui::AnimationTick::instance()->isWaiting(this);
}

// Rebuilds the picture only when the drawing, a colour, the widget's size or the pixel ratio
// differs from the last key. m_size is not in the key, so changing it without a resize would leave
// the old picture in place. paintEvent calls this for the pulse and the spinner only; whatever is
// not a pulse gets the spinner's track.
const QPixmap &StatusGlyph::stillLayers(const Look &l)
{
    const qreal dpr = devicePixelRatioF();
    const QColor track = ui::Palette::blueWash.current();
    const StillKey key{l.drawing, l.color.rgba(), track.rgba(), size(), dpr};
    if (m_still.isNull() || !(key == m_stillKey)) {
        m_stillKey = key;
        // Allocated in device pixels, so a 13-point widget at ratio 2 gets 26 by 26. Setting the
        // ratio afterwards lets the painter below work in the widget's own coordinates.
        m_still = QPixmap((QSizeF(size()) * dpr).toSize());
        m_still.setDevicePixelRatio(dpr);
        // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
        m_still.fill(Qt::transparent);
        QPainter p(&m_still);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = m_size;
        const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
        const QPointF centre = square.center();
        const qreal w = lineWidth(s);
        if (l.drawing == Drawing::pulse) {
            // The pulse's own dot, the ring and the centre dot.
            const qreal dot = 0.5 * s;
            p.setPen(Qt::NoPen);
            p.setBrush(l.color);
            p.drawEllipse(centre, dot / 2, dot / 2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(l.color, w));
            // A stroke straddles its path, so the radius gives up half the line width: size 20
            // with a width of 2 gives 9, and the outer edge lands on 10.
            const qreal r = (s - w) / 2;
            p.drawEllipse(centre, r, r);
            p.setPen(Qt::NoPen);
            p.setBrush(l.color);
            p.drawEllipse(centre, 0.15 * s, 0.15 * s);
        } else {
            const QRectF box = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(track, w, Qt::SolidLine, Qt::FlatCap));
            // The same box and inset as the arc's circle in paintEvent; change both together or
            // the arc leaves its track.
            p.drawEllipse(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        }
    }
    return m_still;
}

void StatusGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Goes first because everything after it is drawn on top.
    m_backdrop.paint(p, this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
    const QPointF centre = square.center();
    const Look l = look();
    switch (l.drawing) {
    case Drawing::pulse: {
        // The growing ring at the bottom; the still layers over it come from a picture.
        const qreal dot = 0.5 * s;
        const auto ring = ui::PulseDot::ringAt(referenceSeconds());
        QColor faded = l.color;
        faded.setAlphaF(ring.opacity);
        p.setPen(QPen(faded, 1.5));
        p.setBrush(Qt::NoBrush);
        // A scale of 1 matches the still dot's radius, which hides most of the ring; at size 20 a
        // scale of 2 gives a radius of 10.
        const qreal grown = dot * ring.scale / 2;
        p.drawEllipse(centre, grown, grown);
        p.drawPixmap(0, 0, stillLayers(l));
        break;
    }
    case Drawing::spinner: {
        // The track from a picture, the turning arc over it.
        p.drawPixmap(0, 0, stillLayers(l));
        const qreal w = lineWidth(s);
        const QRectF box = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
        const QRectF circle = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setPen(QPen(l.color, w, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles turn anticlockwise from three o'clock; the arc starts there and turns clockwise.
        const qreal angle = spinnerAngle(referenceSeconds());
        // drawArc takes sixteenths of a degree, and negative values run clockwise. At an angle of
        // 90 both numbers are -1440, so the quarter arc runs from six o'clock to nine.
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
        // Padding scales with the glyph: size 25 leaves 2 on each side and 21 for the icon.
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
        // The inset is fixed rather than scaled. With a pen 2 wide, the stroke's outer edge stays
        // 1 inside the square.
        p.drawEllipse(square.adjusted(2, 2, -2, -2));
        break;
    }
    }
    // The moving states ask for their next frame; the still ones are painted only when
    // something changes.
    if (l.drawing == Drawing::pulse || l.drawing == Drawing::spinner)
        ui::AnimationTick::requestFrame(this);
}

} // namespace quorvel::pane
