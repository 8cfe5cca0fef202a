/*
 * Draws a session's state as a small square glyph and keeps its accessible name in step with that
 * state. The status, the waiting reason and the background flag go through lookFor, which picks a
 * drawing, a colour and a label; paintEvent then switches on the drawing. Pulse and spinner are
 * shown as whole pictures, backdrop included, from a set keyed by what goes into them, and each
 * paint asks the shared clock for the next one. The still drawings are painted straight onto the
 * widget and ask the clock for nothing.
 */
#include "Features/Feed/Views/StatusGlyph.h"

#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/Dots.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace quorvel::pane {

StatusGlyph::StatusGlyph(SessionStatus status, qreal size, std::optional<WaitingFor> waitingFor, bool inBackground,
                         QWidget *parent)
    : QWidget(parent), m_status(status), m_size(size), m_waitingFor(waitingFor), m_inBackground(inBackground)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // In a header or row cut at its end, it says when it is out of sight.
    ui::reportOffscreen(this, QAccessible::Graphic);
    // Layouts hold the glyph at sizeHint() and neither stretch nor squeeze it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(look().label);
}

void StatusGlyph::setState(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    // The same state again costs neither a repaint nor a change of the accessible name.
    if (status == m_status && waitingFor == m_waitingFor && inBackground == m_inBackground)
        return;
    m_status = status;
    m_waitingFor = waitingFor;
    m_inBackground = inBackground;
    setAccessibleName(look().label);
    update();
}

StatusGlyph::Look StatusGlyph::lookFor(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground)
{
    // Colours are read from the palette at each call and paintEvent calls this anew, so the glyph
    // stores no colour that could go stale.
    Look look;
    look.label = accessibilityLabel(status, inBackground, waitingFor);
    switch (status) {
    case SessionStatus::waiting:
        look.drawing = Drawing::pulse;
        // An empty optional equals no value, so waiting without a reason is green.
        // accessibilityLabel makes the same test; changing one alone would let colour and label
        // disagree.
        look.color = (waitingFor == WaitingFor::answer || waitingFor == WaitingFor::stopped) ? ui::Palette::gold.color()
                                                                                              : ui::Palette::green.color();
        break;
    case SessionStatus::working:
        // The flag counts only while working, where it swaps the moving arc for a still ring.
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

// The flag comes before the waiting reason here, the other way round from lookFor.
QString StatusGlyph::accessibilityLabel(SessionStatus status, bool inBackground, std::optional<WaitingFor> waitingFor)
{
    switch (status) {
    case SessionStatus::waiting:
        // The green dot of a finished turn says so; only the amber one waits for an answer.
        return waitingFor == WaitingFor::answer || waitingFor == WaitingFor::stopped ? QStringLiteral("Waiting for you")
                                                                                      : QStringLiteral("Finished");
    case SessionStatus::working: return inBackground ? QStringLiteral("In the background") : QStringLiteral("Working");
    case SessionStatus::idle: return QStringLiteral("Idle");
    case SessionStatus::gone: break;
    }
    return QStringLiteral("Gone");
}

// Only the fraction of the second counts: 2.25 gives 90 degrees. Rounding down rather than towards
// zero keeps moments before the reference in range too, so -0.25 gives 270.
qreal StatusGlyph::spinnerAngle(double seconds)
{
    return 360.0 * (seconds - std::floor(seconds));
}

QSize StatusGlyph::sizeHint() const
{
    // Rounded up so that a fractional size fits: 13.5 asks for 14 by 14, and the paint code
    // centres the exact square with 0.25 to spare on each side.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

bool StatusGlyph::moves() const
{
    // These must be the drawings for which paintEvent requests another frame.
    const Drawing d = look().drawing;
    return d == Drawing::pulse || d == Drawing::spinner;
}

bool StatusGlyph::isAnimating() const
{
    // The state is asked as well, so a request left from a moving state does not count once the
    // glyph is still.
    return moves() && ui::AnimationTick::instance()->isWaiting(this);
}

int StatusGlyph::pulseSteps(qreal size, qreal dpr)
{
    // The pulse's dot is half the glyph; its ring grows to 2.4 times the dot.
    return ui::PulseDot::stepsFor(0.7 * 0.5 * size * dpr);
}

int StatusGlyph::spinnerFramesPerSecond(qreal size, qreal dpr)
{
    const qreal w = lineWidth(size);
    const qreal radius = (size - 2 * spinnerPadding(size) - w) / 2;
    return ui::AnimationTick::framesPerSecondFor(2 * M_PI * radius * dpr);
}

ui::FramePictures &StatusGlyph::frames(const FrameInputs &in)
{
    return m_frames.get(
        in,
        [&] {
            // The name holds m_size although the inputs do not. One glyph's size never changes,
            // but glyphs of 13.2 and 13.8 both have a box of 14 and must not share pictures.
            return QStringLiteral("status-glyph/%1/%2/%3/%4/%5/%6x%7/%8/%9")
                .arg(int(in.drawing)).arg(in.color).arg(in.track).arg(in.backdrop).arg(m_size).arg(in.box.width())
                .arg(in.box.height()).arg(in.dpr).arg(in.count);
        },
        in.count, in.box, in.dpr);
}

void StatusGlyph::drawPulse(QPainter &p, const QColor &color, int step, int steps) const
{
    const qreal s = m_size;
    const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
    const QPointF centre = square.center();
    const qreal w = lineWidth(s);
    const qreal dot = 0.5 * s;
    // Bottom to top: the pulse's growing ring and its dot, the ring, the centre dot.
    const auto ring = ui::PulseDot::ringOfStep(step, steps);
    QColor faded = color;
    // This replaces the colour's own alpha rather than scaling it.
    faded.setAlphaF(ring.opacity);
    p.setPen(QPen(faded, 1.5));
    p.setBrush(Qt::NoBrush);
    // The scale applies to the dot's diameter, while drawEllipse takes radii, hence the half.
    const qreal grown = dot * ring.scale / 2;
    p.drawEllipse(centre, grown, grown);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, dot / 2, dot / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, w));
    // The pen straddles its path, so the radius stays half a line inside: at size 20 the line is
    // 2.5 and the radius 8.75, and the stroke ends exactly at the square's edge.
    const qreal r = (s - w) / 2;
    p.drawEllipse(centre, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, 0.15 * s, 0.15 * s);
}

void StatusGlyph::drawSpinner(QPainter &p, const QColor &color, const QColor &track, int frame) const
{
    const qreal s = m_size;
    const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
    const qreal w = lineWidth(s);
    const QRectF padded = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
    const QRectF circle = padded.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles turn anticlockwise from three o'clock; the arc starts there and turns
    // clockwise, a thirtieth of a turn each frame of the clock.
    const qreal angle = 360.0 * frame / ui::AnimationTick::framesPerSecond;
    // drawArc counts in sixteenths of a degree, and negative values run clockwise. Frame 10 of 30
    // starts at -120 degrees, passed as -1920, and the arc spans a quarter turn.
    p.drawArc(circle, int(-angle * 16), int(-90 * 16));
}

void StatusGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal s = m_size;
    const QRectF square((width() - s) / 2, (height() - s) / 2, s, s);
    const Look l = look();
    switch (l.drawing) {
    case Drawing::pulse: {
        const qreal dpr = devicePixelRatioF();
        const int steps = pulseSteps(s, dpr);
        // Read once, so that the step shown and the moment of the next step come from the same
        // time.
        const double t = ui::AnimationTick::frameSeconds();
        // Whatever the drawing callback uses must be among these inputs, or a picture made for
        // other values would be shown. A pulse has no track, so that field is 0.
        ui::FramePictures &set = frames({l.drawing, l.color.rgba(), 0, m_backdrop.rgb(), size(), dpr, steps});
        m_backdrop.drawFrame(p, set.frame(ui::PulseDot::stepAt(t, steps), [&](QPainter &q, int step) {
            m_backdrop.fill(q, size());
            drawPulse(q, l.color, step, steps);
        }));
        // The next picture when the ring has grown another step.
        ui::AnimationTick::requestFrameAt(this, ui::PulseDot::nextStepAt(t, steps));
        break;
    }
    case Drawing::spinner: {
        // The arc's turn follows the clock's frames, a whole turn each second.
        const qreal dpr = devicePixelRatioF();
        const QColor track = ui::Palette::blueWash.current();
        ui::FramePictures &set = frames({l.drawing, l.color.rgba(), track.rgba(), m_backdrop.rgb(), size(), dpr, ui::AnimationTick::framesPerSecond});
        // One turn takes one second, so the pictures repeat after that many frames: with 30 a
        // second, index 65 shows picture 5, turned by 60 degrees.
        const int frame = int(ui::AnimationTick::frameIndex() % ui::AnimationTick::framesPerSecond);
        m_backdrop.drawFrame(p, set.frame(frame, [&](QPainter &q, int f) {
            m_backdrop.fill(q, size());
            drawSpinner(q, l.color, track, f);
        }));
        // A small glyph may ask for fewer frames than the clock has. The picture comes from the
        // clock's index, so skipped frames do not slow the turn.
        ui::AnimationTick::requestFrameEvery(this, spinnerFramesPerSecond(s, dpr));
        break;
    }
    case Drawing::ring: {
        m_backdrop.paint(p, this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = lineWidth(s);
        const QRectF box = square.adjusted(spinnerPadding(s), spinnerPadding(s), -spinnerPadding(s), -spinnerPadding(s));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(l.color, w, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        break;
    }
    case Drawing::moon: {
        m_backdrop.paint(p, this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pad = 0.08 * s;
        ui::icons::paint(p, ui::icons::fromSymbol(u"moon.zzz.fill"), square.adjusted(pad, pad, -pad, -pad), l.color);
        break;
    }
    case Drawing::dashedRing: {
        m_backdrop.paint(p, this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(l.color, 2.0, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths are in units of the pen width: 3 points on, 3 off.
        pen.setDashPattern({1.5, 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The centre line runs 2 inside the square, so the 2-point stroke leaves 1 free around it.
        p.drawEllipse(square.adjusted(2, 2, -2, -2));
        break;
    }
    }
    m_backdrop.finish(p, this);
}

} // namespace quorvel::pane
