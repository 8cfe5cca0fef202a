/*
 * Draws an on/off switch from one progress number, 0 at off and 1 at on, and animates that number
 * when the value changes. The plain switch and the labelled toggle each keep their own progress
 * and animation but share the timing, the rule for starting a change and the painting routine. The
 * value flips at once and the picture follows: each animation step stores the progress and asks
 * for a repaint. The toggle also registers an accessibility interface that presents the whole row
 * as a check box.
 */
#include "UI/Controls/Switch.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel::ui {

namespace {

// Blends each channel, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped, so callers
// keep it between 0 and 1.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    auto lerp = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

void configure(QVariantAnimation &animation)
{
    animation.setDuration(MacSwitch::animationMs);
    animation.setEasingCurve(QEasingCurve::InOutQuad);
}

// A change made while nothing is on screen shows its end state at once.
void animateTo(QVariantAnimation &animation, QWidget *view, qreal &progress, qreal to)
{
    // A running animation is stopped first, or its next step would overwrite the progress set
    // below.
    animation.stop();
    // Starting from what is drawn now avoids a jump when a change is reversed midway: turned off
    // at 0.6, the knob runs from 0.6 to 0, over the full duration.
    const qreal from = progress;
    if (!view->isVisible()) {
        progress = to;
        view->update();
        return;
    }
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

// The row is one standard toggle for assistive technologies; the drawn switch is no
// element of its own.
class ToggleAccessible : public QAccessibleWidget {
public:
    explicit ToggleAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::CheckBox)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    // The cast holds because toggleFactory() builds this interface for MacSwitchToggle objects
    // only.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set by the owner wins; the label stands in when there is none.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        return {toggleAction()};
    }

    void doAction(const QString &name) override
    {
        // click() takes the same path as a mouse click, so the toggled signal and the animation
        // follow. Other action names are ignored.
        if (name == toggleAction() && button()->isEnabled())
            button()->click();
    }
};

QAccessibleInterface *toggleFactory(const QString &, QObject *object)
{
    if (auto *toggle = qobject_cast<MacSwitchToggle *>(object))
        return new ToggleAccessible(toggle);
    // Null tells Qt that this factory doesn't handle the object, so other factories get their
    // turn.
    return nullptr;
}

} // namespace

// ---- MacSwitch ---------------------------------------------------------------------------

MacSwitch::MacSwitch(bool isOn, QWidget *parent)
    : QWidget(parent), m_isOn(isOn), m_progress(isOn ? 1 : 0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    configure(m_animation);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    tagComponent(this, QStringLiteral("MacSwitch"));
}

void MacSwitch::setOn(bool on)
{
    // Setting the current value again must not restart an animation that is already heading there.
    if (on == m_isOn)
        return;
    m_isOn = on;
    animateTo(m_animation, this, m_progress, on ? 1.0 : 0.0);
}

QRectF MacSwitch::knobRect(const QRectF &track, qreal progress)
{
    // On the 38 by 22 track the travel is 38 - 18 - 4 = 16, so the knob's left edge goes from 2 at
    // off through 10 halfway to 18 at on.
    const qreal travel = track.width() - knobSide - 2 * knobInset;
    return QRectF(track.left() + knobInset + travel * progress,
                  track.top() + (track.height() - knobSide) / 2, knobSide, knobSide);
}

// Static, so that the toggle can draw the same switch inside its own row. The painter's state is
// restored at the end, and an opacity set by the caller applies to everything drawn here.
void MacSwitch::paint(QPainter &p, const QRectF &track, qreal progress)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    p.fillPath(shape, mix(Palette::line, Palette::gold, progress));
    // The border belongs to the off look and fades out towards on.
    QColor border = Palette::lineStrong;
    border.setAlphaF(float(border.alphaF() * (1 - progress)));
    if (border.alpha() > 0) {
        QPainterPath edge;
        // Inset by half the pen width so that the whole stroke lies inside the track; the radius
        // shrinks with it, from 11 to 10.5.
        edge.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
    const QRectF knob = knobRect(track, progress);
    // A soft shadow: black at 0.18, 1 point of blur, half a point down.
    p.setPen(Qt::NoPen);
    // The blur is imitated by three stacked ellipses, 1, 0.5 and 0 points larger than the knob.
    // Each has alpha 15 of 255, which adds up to about 0.17 where all three overlap and thins out
    // towards the rim.
    for (int i = 0; i < 3; ++i) {
        const qreal spread = 1.0 - i * 0.5;
        p.setBrush(QColor(0, 0, 0, int(255 * 0.18 / 3)));
        p.drawEllipse(knob.translated(0, 0.5).adjusted(-spread, -spread, spread, spread));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    p.restore();
}

void MacSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF track(QPointF((width() - trackSize.width()) / 2, (height() - trackSize.height()) / 2),
                       trackSize);
    paint(p, track, m_progress);
}

// ---- MacSwitchToggle ---------------------------------------------------------------------

MacSwitchToggle::MacSwitchToggle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    // The static initialiser runs once per process, however many toggles are made, and before the
    // first of them can be asked for its interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(toggleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setText(label);
    // Must come before any setChecked(), which has no effect on a button that isn't checkable.
    setCheckable(true);
    setFont(Typography::body.font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    configure(m_animation);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    tagComponent(this, QStringLiteral("MacSwitch"));
}

QRectF MacSwitchToggle::switchRect() const
{
    const QSizeF s = MacSwitch::trackSize;
    return QRectF(QPointF(width() - s.width(), (height() - s.height()) / 2), s);
}

QSize MacSwitchToggle::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Measured in a huge rectangle so the label doesn't wrap. A label 100.4 wide is rounded up to
    // 101 and gives a row of 101 + 12 + 38 = 151.
    const QRectF label = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text());
    const qreal w = std::ceil(label.width()) + spacing + MacSwitch::trackSize.width();
    const qreal h = std::max(std::ceil(label.height()), MacSwitch::trackSize.height());
    return {int(w), int(h)};
}

QSize MacSwitchToggle::minimumSizeHint() const
{
    // The label may shrink to nothing, the gap and the switch may not: 12 + 38 = 50.
    return {int(spacing + MacSwitch::trackSize.width()), sizeHint().height()};
}

// The flip itself is immediate; the switch animates whenever the value changes, also when it
// is set with its signals blocked (a bound setting following a write made elsewhere).
void MacSwitchToggle::checkStateSet() { animateTo(m_animation, this, m_progress, isChecked() ? 1.0 : 0.0); }

void MacSwitchToggle::nextCheckState()
{
    // The base call flips the value first, so isChecked() below is the new one. QAbstractButton
    // holds back checkStateSet() during a click, so the animation has to be started here as well.
    QAbstractButton::nextCheckState();
    animateTo(m_animation, this, m_progress, isChecked() ? 1.0 : 0.0);
}

void MacSwitchToggle::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The disabled look is only an opacity chosen while painting, so a change of the enabled state
    // needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void MacSwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : disabledOpacity);
    const QRectF sw = switchRect();
    // The label gets what the switch and the gap leave, never less than zero: in a row 200 wide
    // the switch starts at 162 and the label has 150.
    const QRectF label(0, 0, std::max<qreal>(0, sw.left() - spacing), height());
    p.setPen(QColor(Palette::ink));
    p.setFont(font());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    MacSwitch::paint(p, sw, m_progress);
}

} // namespace quorvel::ui
