/*
 * Draws the round talk button and turns its clicks into starting, pausing or resuming the
 * conversation, or opening the settings. Controller signals arrive on two paths: one retargets the
 * animated level and colour blend and repaints, the other refreshes tooltip and accessibility
 * texts. Painting reads the phase afresh, blends from the colours it last showed, and asks for
 * another frame while something still moves. The decision what a click does takes the controller
 * as an argument and uses none of the button's drawing state. Without a controller the button
 * shows a default phase and does nothing.
 */
#include "Features/CommandCenter/Views/CommandCenterButton.h"

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "Link/MacLink.h"
#include "Features/CommandCenter/Model/CommandCenterCircleShape.h"
#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "UI/Appearance.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Icons.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/PlainText.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace quorvel {

CommandCenterButton::CommandCenterButton(CommandCenterController *controller, std::function<void()> openSettings, int size, QWidget *parent)
    : QAbstractButton(parent), m_controller(controller), m_clock(motionClockOf(controller)),
      m_openSettings(std::move(openSettings)), m_size(size)
{
    setObjectName(QStringLiteral("talk-circle"));
    ui::tagComponent(this, QStringLiteral("CommandCenterButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { click(m_controller, m_openSettings); });
    m_side = MotionTrack(*m_clock, ui::Motion::standard, size);
    // While the diameter animates, a frame has to renew the layout as well as the picture: the
    // size policy is fixed, and sizeHint() follows the animated side.
    m_sizeFrames = new MotionFrames([this] {
        updateGeometry();
        update();
        return m_side.isMoving();
    }, this);
    // Look and level are seeded without motion, so the button appears in its current state and the
    // first follow() does not take that state for a change.
    m_look = lookKey();
    m_amplitude.setTarget(targetAmplitude(), false);
    if (controller) {
        // The level affects just the drawing and the key just the words, so they are connected on
        // separate lists; phase and mute affect both. A level change, which may come often, thus
        // leaves tooltip and accessibility texts alone.
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::levelChanged, &CommandCenterController::mutedChanged})
            connect(controller, signal, this, &CommandCenterButton::follow);
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::mutedChanged, &CommandCenterController::hasKeyChanged})
            connect(controller, signal, this, &CommandCenterButton::refreshWords);
    }
    refreshWords();
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::reduceMotionChanged, this, &CommandCenterButton::follow);
}

// Moves to a new diameter, gliding unless motion is reduced. An unchanged size returns early, so
// repeated calls from a layout don't disturb a running animation.
void CommandCenterButton::setDiameter(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    m_side.setTarget(size, !ui::EffectiveAppearance::reducesMotion());
    m_sizeFrames->start();
    updateGeometry();
    update();
}

// Reports the side as it is at this moment of the animation, rounded to whole points, so the
// layout grows or shrinks together with the circle.
QSize CommandCenterButton::sizeHint() const
{
    const int side = int(std::lround(displayedSide()));
    return {side, side};
}

qreal CommandCenterButton::displayedSide() const
{
    return m_side.value();
}

// The loudness the bars and halo move towards. Muted listening is held at 0, so that a button
// shown as muted does not react to sound; in other phases the level counts even when muted.
qreal CommandCenterButton::targetAmplitude() const
{
    if (!m_controller)
        return 0;
    if (m_controller->phase().kind == VoicePhaseKind::listening && m_controller->isMuted())
        return 0;
    return CommandCenterCircleShape::amplitude(m_controller->level());
}

// Packs what decides the colours into one number: twice the phase, plus 1 for muted listening.
// Doubling leaves the odd value free, so it can't collide with the next phase: phases 2 and 3 give
// 4 and 6, with 5 for a muted 2. Mute outside listening does not change the key, and so starts no
// blend.
int CommandCenterButton::lookKey() const
{
    const VoicePhase phase = m_controller ? m_controller->phase() : VoicePhase();
    const bool muted = m_controller && m_controller->isMuted();
    return int(phase.kind) * 2 + (phase.kind == VoicePhaseKind::listening && muted ? 1 : 0);
}

QString CommandCenterButton::helpText(const VoicePhase &phase, bool hasKey)
{
    switch (phase.kind) {
    case VoicePhaseKind::ready: return hasKey ? QStringLiteral("Start talking") : QStringLiteral("Set up voice");
    case VoicePhaseKind::connecting: return QStringLiteral("Connecting");
    case VoicePhaseKind::listening:
    case VoicePhaseKind::thinking:
    case VoicePhaseKind::speaking: return QStringLiteral("Pause the conversation");
    case VoicePhaseKind::paused: return QStringLiteral("Resume the conversation");
    case VoicePhaseKind::failed: return QStringLiteral("Try again");
    }
    return {};
}

QString CommandCenterButton::valueText(const VoicePhase &phase, bool muted)
{
    return CommandCenterTypedWords::status(phase, muted);
}

void CommandCenterButton::refreshWords()
{
    const VoicePhase phase = m_controller ? m_controller->phase() : VoicePhase();
    const QString words = helpText(phase, m_controller && m_controller->hasKey());
    setToolTip(ui::plainTip(words));
    setAccessibleName(words);
    // The status word is the circle's value; the toolbar's talk button reports its own so too.
    setAccessibleDescription(valueText(phase, m_controller && m_controller->isMuted()));
}

// Retargets the animations after a change of state or of the reduced-motion setting. A new look
// restarts the blend; a mere level change leaves a running blend alone.
void CommandCenterButton::follow()
{
    const bool animated = !ui::EffectiveAppearance::reducesMotion();
    // The level follows the quick spring; a new look blends in on the standard one.
    m_amplitude.setTarget(targetAmplitude(), animated);
    const int key = lookKey();
    if (key != m_look) {
        // The start is what was last painted, which may itself be halfway through a blend, so a
        // quick second change goes on from the visible colours without a jump. Before the first
        // paint there is nothing to start from, and the new look is taken at once.
        m_from = m_shown;
        m_look = key;
        m_blend.restart(0, 1, animated && m_from.has_value());
    } else if (!animated) {
        // When motion gets reduced during a blend, the blend is finished immediately.
        m_blend.setTarget(1, false);
    }
    update();
}

// Maps the phase to the click's effect: the live conversation pauses, a paused one resumes, and a
// click while connecting is ignored. Ready and failed leave the switch together, so trying again
// passes the same key check as a first start.
void CommandCenterButton::click(CommandCenterController *controller, const std::function<void()> &openSettings)
{
    if (!controller)
        return;
    switch (controller->phase().kind) {
    case VoicePhaseKind::listening:
    case VoicePhaseKind::thinking:
    case VoicePhaseKind::speaking:
        controller->pause(std::nullopt, 300);
        return;
    case VoicePhaseKind::connecting:
        return;
    case VoicePhaseKind::paused:
        controller->resume();
        return;
    case VoicePhaseKind::ready:
    case VoicePhaseKind::failed:
        break;
    }
    startOrSetUp(controller, openSettings);
}

// Starts when a key or demo link allows it, otherwise opens the settings. With an empty
// `openSettings` and no way to start, nothing happens.
void CommandCenterButton::startOrSetUp(CommandCenterController *controller, const std::function<void()> &openSettings)
{
    if (!controller)
        return;
    if (startsWithoutSettings(controller))
        controller->start();
    else if (openSettings)
        openSettings();
}

bool CommandCenterButton::startsWithoutSettings(CommandCenterController *controller)
{
    // A demo link needs no key.
    for (MacLink *link : controller->links())
        if (link && link->isDemo())
            return true;
    return controller->keyReachable();
}

// Tells whether click() would have an effect, so its cases must be kept in step with click(). In
// the ready and failed phases that takes either settings to open or a way to start without them.
bool CommandCenterButton::acts(CommandCenterController *controller, bool canOpenSettings)
{
    if (!controller)
        return false;
    switch (controller->phase().kind) {
    case VoicePhaseKind::connecting: return false;
    case VoicePhaseKind::ready:
    case VoicePhaseKind::failed: return canOpenSettings || startsWithoutSettings(controller);
    default: return true;
    }
}

// Uses the animated side, so the clickable circle matches the drawn one during a resize. At a side
// of 64 the radius is 32, and the corners of the square don't count.
bool CommandCenterButton::hitButton(const QPoint &pos) const
{
    const QPointF c = QRectF(rect()).center();
    const qreal r = displayedSide() / 2.0;
    const QPointF d = QPointF(pos) - c;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

namespace {

namespace P = ui::Palette;

// The clamp keeps a blend value outside 0 to 1 from pushing a channel out of range. A channel
// going from 0.2 to 0.6 at t = 0.25 gives 0.3.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Draws around the origin, so the painter must already be moved to the button's centre; the same
// holds for ringInside().
void circle(QPainter &p, qreal diameter, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
}

void ringInside(QPainter &p, qreal diameter, const QColor &color)
{
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    // Half the pen width is taken off so that the ring stays within the diameter: at 100 the
    // radius is 49.5 and the stroke covers 49 to 50.
    const qreal r = diameter / 2 - 0.5;
    p.drawEllipse(QPointF(0, 0), r, r);
}

} // namespace

void CommandCenterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VoicePhase phase = m_controller ? m_controller->phase() : VoicePhase();
    const bool muted = m_controller && m_controller->isMuted();
    const bool reduce = ui::EffectiveAppearance::reducesMotion();
    // The large drawing serves 152 points and more, the compact one smaller sizes.
    const qreal side = displayedSide();
    const CommandCenterCircleShape shape {side >= 152 ? 0.0 : 1.0};
    const qreal s = shape.shrink;
    p.translate(QRectF(rect()).center());
    // From here on lengths are in the shape's own units, and the scale fits the shape to the
    // animated side.
    p.scale(side / shape.side(), side / shape.side());
    const double t = m_clock->now();
    using K = VoicePhaseKind;
    const bool listeningLive = phase.kind == K::listening && !muted;
    const qreal amplitude = displayedAmplitude();
    bool moving = m_amplitude.isMoving() || m_blend.isMoving();

    // The halo.
    if (listeningLive || phase.kind == K::speaking) {
        // Two discs share the shrink value s. Listening in the large drawing (s = 0) gives the
        // outer one alpha 0.08 and the inner 0.2; in the compact one (s = 1) the outer gets 0.16
        // and the inner vanishes. The inner disc also swells with the level, by up to 14 % at an
        // amplitude of 1 in the large drawing.
        QColor c = listeningLive ? QColor(P::gold.color()) : ui::ThemedColor(P::ink).current();
        const qreal a = listeningLive ? 0.08 : 0.06;
        const qreal b = listeningLive ? 0.2 : 0.14;
        c.setAlphaF(float(std::clamp(a * (1 + s), 0.0, 1.0)));
        circle(p, shape.side(), c);
        c.setAlphaF(float(std::clamp(b * (1 - s), 0.0, 1.0)));
        circle(p, shape.halo() * (1 + 0.14 * amplitude * (1 - s)), c);
    } else if (phase.kind == K::connecting || phase.kind == K::thinking) {
        const qreal r = shape.spinner() / 2;
        const QRectF box(-r, -r, 2 * r, 2 * r);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ui::ThemedColor(phase.kind == K::thinking ? ui::ThemedColor(P::blueWash) : ui::ThemedColor(P::well)).current(), 2,
                      Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(box);
        p.save();
        // Saved and restored around the arc, or the rotation would tilt the disc's content as
        // well. Qt counts arcs in sixteenths of a degree: 0.22 * 360 * 16 is cut to 1267, about 79
        // degrees.
        p.rotate(CommandCenterCircleShape::spinnerAngle(t, reduce));
        p.setPen(QPen(phase.kind == K::thinking ? QColor(P::blue.color()) : ui::ThemedColor(P::inkMuted).current(), 2, Qt::SolidLine,
                      Qt::RoundCap));
        // The first 22 % of the outline, from three o'clock clockwise.
        p.drawArc(box, 0, -int(0.22 * 360 * 16));
        p.restore();
        // The spinner has no end of its own, so frames go on for as long as the phase lasts,
        // unless motion is reduced.
        moving = !reduce;
    } else if (phase.kind == K::paused && s < 1) {
        p.setOpacity(1 - s);
        ringInside(p, shape.halo(), ui::ThemedColor(P::lineBold).current());
        p.setOpacity(1);
    }

    // The disc and its content.
    struct Look {
        ui::ThemedColor fill;
        std::optional<ui::ThemedColor> border;
        const char *symbol; // none: the level bars
        ui::ThemedColor ink;
    };
    // The starting value is the ready look, so that case changes nothing and connecting changes
    // just the ink.
    Look look {P::raised, ui::ThemedColor(P::lineBold), "mic", P::ink};
    switch (phase.kind) {
    case K::ready: break;
    case K::connecting: look.ink = P::inkMuted; break;
    case K::listening:
        look = muted ? Look {P::line, ui::ThemedColor(P::lineBold), nullptr, P::inkMuted} : Look {P::gold, std::nullopt, nullptr, P::nearBlack};
        break;
    // A status colour's mark on the light disc takes the colour's deeper tone, so that it reads
    // at 3:1 as a control's mark does.
    case K::thinking: look = {P::raised, ui::ThemedColor(P::blue).forWords(), "ellipsis", ui::ThemedColor(P::blue).forWords()}; break;
    case K::speaking: look = {P::ink, std::nullopt, nullptr, P::background}; break;
    case K::paused: look = {P::line, ui::ThemedColor(P::lineBold), "play.fill", P::ink}; break;
    case K::failed: look = {P::raised, ui::ThemedColor(P::gold).forWords(), "arrow.clockwise", ui::ThemedColor(P::gold).forWords()}; break;
    }
    // The colours blend from the look before the last change.
    Shown now {look.fill.current(), look.border ? look.border->current() : look.fill.current(), look.ink.current(), look.border.has_value()};
    const qreal blend = m_blend.value();
    // A look without a border carries its fill colour in the border slot, so a ring fades into or
    // out of the disc. The ring is drawn during the blend if either end has one: from paused to
    // live listening it turns gold with the disc and is then left out.
    if (m_from && m_blend.isMoving())
        now = Shown {mix(m_from->fill, now.fill, blend), mix(m_from->border, now.border, blend), mix(m_from->ink, now.ink, blend),
                     now.hasBorder || m_from->hasBorder};
    // Remembered for follow(), which blends from these colours at the next change of look.
    m_shown = now;
    circle(p, shape.disc(), now.fill);
    if (now.hasBorder)
        ringInside(p, shape.disc(), now.border);
    // Symbol and bars are laid out at a nominal size, the symbol in a box of 48, and scaled
    // together to fit the disc.
    const qreal k = shape.contentScale();
    p.scale(k, k);
    const QColor ink = now.ink;
    if (look.symbol) {
        ui::icons::paint(p, ui::icons::standInForSymbol(QString::fromLatin1(look.symbol)), QRectF(-24, -24, 48, 48), ink);
    } else {
        const auto heights = CommandCenterCircleShape::barHeights(amplitude, t, reduce);
        // Five bars of 8 with four gaps of 7 make 68. The first starts at -34, the step is 8 + 7 =
        // 15, and the last runs from 26 to 34, so the group is centred. The 5 here has to match
        // the number of heights returned.
        const qreal width = 5 * 8 + 4 * 7;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (size_t i = 0; i < heights.size(); ++i)
            p.drawRoundedRect(QRectF(-width / 2 + qreal(i) * 15, -heights[i] / 2, 8, heights[i]), 4, 4);
        // Bars at zero amplitude ask for no frames, so a silent or muted button stops repainting;
        // a later level signal wakes it through follow().
        moving = moving || (!reduce && amplitude > 0);
    }
    // One further frame is requested per paint, so the animation ends by itself with the first
    // paint that finds nothing moving.
    if (moving)
        ui::AnimationTick::requestFrame(this);
}

} // namespace quorvel
