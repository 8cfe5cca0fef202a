/*
 * Decides how a glass surface looks from where it stands in the widget tree, then paints it in two
 * passes, one behind the content and one over it. environmentOf walks up from a widget,
 * chooseGlassLook turns the result and the tone into a look, and both passes ask for that look
 * themselves, so they agree. GlassSurface runs the first pass in its paintEvent and leaves the
 * second to a child overlay kept on top. The surroundings are not cached but read at each paint,
 * so code that changes a tone, a shape or a mark also schedules repaints down the tree.
 */
#include "UI/Glass.h"

#include "UI/Appearance.h"

#include <QChildEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace quorvel::ui {

namespace {

// Shared by the setters and environmentOf. A name that differs on one side would simply read as an
// unset property.
const char *const kLiftedProperty = "quorvelGlassLifted";
const char *const kHoldsGlassProperty = "quorvelGlassHeld";

template <class C>
QColor at(const C &color, qreal opacity, ColorScheme scheme)
{
    QColor c = color.resolve(scheme);
    // Multiplies the colour's own alpha instead of replacing it: alpha 0.5 at opacity 0.8 gives
    // 0.4.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

// The stand-in for the glass material: a translucent fill of the raised colour, so content
// behind it shows through, with a faint edge to separate it from what it stands on.
constexpr qreal kGlassBaseOpacity = 0.72;
constexpr qreal kGlassEdgeOpacity = 0.10;
constexpr qreal kGlassHoverOpacity = 0.05;
constexpr qreal kGlassPressOpacity = 0.10;

} // namespace

std::optional<QColor> glassTint(GlassTone tone, ColorScheme scheme)
{
    switch (tone) {
    case GlassTone::plain:
        return std::nullopt;
    case GlassTone::selected:
        return at(Palette::ink, 0.14, scheme);
    case GlassTone::accent:
        return at(Palette::gold, 0.8, scheme);
    case GlassTone::danger:
        return at(Palette::red, 0.8, scheme);
    case GlassTone::frosted:
        return at(Palette::raised, 0.6, scheme);
    }
    // Every declared tone returns above; this covers a value outside the enumerators.
    return std::nullopt;
}

GlassLook chooseGlassLook(GlassTone tone, const GlassEnvironment &env)
{
    // Tested first, so a lifted area wins even when an ancestor is drawn as glass.
    if (env.isLifted)
        return GlassLook::solid;
    // Has to come before the general case, which would otherwise take it. On frosted glass a plain
    // tone gets the gradient and an accent tone goes on to tinted; on accent glass a plain tone is
    // tinted as well.
    if (env.isOnGlass && env.glassUnderneath == GlassTone::frosted
        && (tone == GlassTone::plain || tone == GlassTone::frosted))
        return GlassLook::frostedGradient;
    if (env.isOnGlass)
        return GlassLook::tinted;
    return GlassLook::glass;
}

GlassColors solidGlassColors(GlassTone tone, ColorScheme scheme)
{
    switch (tone) {
    case GlassTone::selected:
        return {Palette::line.resolve(scheme), Palette::lineBold.resolve(scheme)};
    case GlassTone::accent:
        // Fill and outline are the same colour here, so the outline merges into the fill.
        return {Palette::gold.resolve(scheme), Palette::gold.resolve(scheme)};
    case GlassTone::danger:
        return {Palette::red.resolve(scheme), Palette::red.resolve(scheme)};
    case GlassTone::plain:
    case GlassTone::frosted:
        break;
    }
    return {Palette::raised.resolve(scheme), Palette::lineStrong.resolve(scheme)};
}

GlassColors tintedGlassColors(GlassTone tone, ColorScheme scheme)
{
    switch (tone) {
    case GlassTone::selected:
        return {at(Palette::ink, 0.14, scheme), at(Palette::ink, 0.28, scheme)};
    case GlassTone::accent:
        // Takes the palette colour without an opacity factor, unlike glassTint, which scales it by
        // 0.8.
        return {Palette::gold.resolve(scheme), Palette::gold.resolve(scheme)};
    case GlassTone::danger:
        return {Palette::red.resolve(scheme), Palette::red.resolve(scheme)};
    case GlassTone::plain:
    case GlassTone::frosted:
        break;
    }
    return {at(Palette::ink, 0.06, scheme), at(Palette::ink, 0.14, scheme)};
}

GlassGradient frostedGradient(ColorScheme scheme)
{
    // The order is fill top, fill bottom, border top, border bottom: in the light scheme the fill
    // fades from 0.85 to 0.5 and the border from 1.0 to 0.55.
    if (scheme == ColorScheme::light)
        return {0.85, 0.5, 1.0, 0.55};
    return {0.13, 0.05, 0.26, 0.08};
}

QPainterPath GlassShape::path(const QRectF &rect, qreal inset) const
{
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath p;
    // An inset can use up the whole rectangle. Returning here also keeps the upper bound of the
    // clamp below above zero, as std::clamp needs bounds in order.
    if (r.isEmpty())
        return p;
    switch (kind) {
    case Kind::circle: {
        // The largest circle that fits, centred: 40 by 24 gives a diameter of 24, starting 8 from
        // the left.
        const qreal d = std::min(r.width(), r.height());
        p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        break;
    }
    case Kind::capsule: {
        const qreal radius = std::min(r.width(), r.height()) / 2;
        p.addRoundedRect(r, radius, radius);
        break;
    }
    case Kind::roundedRect: {
        // The radius shrinks with the inset, so the inner curve stays concentric with the outer
        // one: 8 inset by 0.5 gives 7.5. The clamp holds it between square corners and half the
        // shorter side.
        const qreal radius =
            std::clamp(cornerRadius - inset, 0.0, std::min(r.width(), r.height()) / 2);
        p.addRoundedRect(r, radius, radius);
        break;
    }
    }
    p.setFillRule(Qt::WindingFill);
    return p;
}

void paintGlassBehind(QPainter &painter, const QRectF &rect, const GlassShape &shape,
                      GlassTone tone, const GlassEnvironment &env, ColorScheme scheme,
                      bool interactive, GlassPointer pointer)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape.path(rect);
    switch (chooseGlassLook(tone, env)) {
    case GlassLook::solid:
        painter.fillPath(path, solidGlassColors(tone, scheme).fill);
        break;
    case GlassLook::tinted:
        painter.fillPath(path, tintedGlassColors(tone, scheme).fill);
        break;
    case GlassLook::frostedGradient: {
        const GlassGradient g = frostedGradient(scheme);
        // Spans the same rect as the border gradient in paintGlassOver, so fill and border fade
        // over the same distance.
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, white(g.fillTop));
        fill.setColorAt(1, white(g.fillBottom));
        painter.fillPath(path, fill);
        break;
    }
    case GlassLook::glass: {
        QColor base = Palette::raised.resolve(scheme);
        base.setAlphaF(float(kGlassBaseOpacity));
        painter.fillPath(path, base);
        if (auto tint = glassTint(tone, scheme))
            painter.fillPath(path, *tint);
        // Pointer feedback belongs to this look alone. Press takes the place of hover, so the two
        // opacities do not add up.
        if (interactive && (pointer.hovered || pointer.pressed)) {
            QColor ink = Palette::ink.resolve(scheme);
            ink.setAlphaF(float(pointer.pressed ? kGlassPressOpacity : kGlassHoverOpacity));
            painter.fillPath(path, ink);
        }
        QColor edge = Palette::ink.resolve(scheme);
        edge.setAlphaF(float(kGlassEdgeOpacity));
        painter.setPen(QPen(edge, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the line lies within the filled shape.
        painter.drawPath(shape.path(rect, 0.5));
        break;
    }
    }
    painter.restore();
}

void paintGlassOver(QPainter &painter, const QRectF &rect, const GlassShape &shape,
                    GlassTone tone, const GlassEnvironment &env, ColorScheme scheme)
{
    const GlassLook look = chooseGlassLook(tone, env);
    // The glass look got its edge in paintGlassBehind; an outline here would be a second line over
    // the content.
    if (look == GlassLook::glass)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (look == GlassLook::frostedGradient) {
        const GlassGradient g = frostedGradient(scheme);
        QLinearGradient border(rect.topLeft(), rect.bottomLeft());
        border.setColorAt(0, white(g.borderTop));
        border.setColorAt(1, white(g.borderBottom));
        painter.setPen(QPen(QBrush(border), 1.0));
        painter.drawPath(shape.path(rect, 0.5));
    } else {
        const GlassColors colors =
            look == GlassLook::solid ? solidGlassColors(tone, scheme) : tintedGlassColors(tone, scheme);
        painter.setPen(QPen(colors.outline, 1.0));
        // Centred on the shape's edge, so half the line falls outside rect.
        // GlassSurface::shapeRect leaves that half unit free.
        painter.drawPath(shape.path(rect));
    }
    painter.restore();
}

void paintGlass(QPainter &painter, const QRectF &rect, const GlassShape &shape, GlassTone tone,
                const GlassEnvironment &env, ColorScheme scheme, bool interactive,
                GlassPointer pointer)
{
    paintGlassBehind(painter, rect, shape, tone, env, scheme, interactive, pointer);
    paintGlassOver(painter, rect, shape, tone, env, scheme);
}

namespace glass {

namespace {
void updateTree(QWidget *widget)
{
    widget->update();
    // findChildren searches recursively by default, so deeper descendants repaint too. The marks
    // are read while painting, and a new value shows nothing until then.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}
} // namespace

void setLifted(QWidget *widget, bool lifted)
{
    widget->setProperty(kLiftedProperty, lifted);
    updateTree(widget);
}

void setHoldsGlass(QWidget *widget, std::optional<GlassTone> tone)
{
    // An invalid QVariant removes the dynamic property, so an empty tone clears the mark.
    widget->setProperty(kHoldsGlassProperty, tone ? QVariant(int(*tone)) : QVariant());
    updateTree(widget);
}

GlassEnvironment environmentOf(const QWidget *widget)
{
    GlassEnvironment env;
    bool liftedKnown = false;
    bool glassKnown = false;
    // The nearest answer wins for each of the two questions; the walk ends once both are settled
    // or the root is passed.
    for (const QWidget *w = widget; w && !(liftedKnown && glassKnown); w = w->parentWidget()) {
        if (!liftedKnown) {
            const QVariant lifted = w->property(kLiftedProperty);
            // Validity ends the search, not truth: an explicit false on an inner widget shields
            // its content from a true further up.
            if (lifted.isValid()) {
                env.isLifted = lifted.toBool();
                liftedKnown = true;
            }
        }
        // The widget itself is skipped: look() calls back into this function, so a surface asking
        // about itself would recurse without end.
        if (!glassKnown && w != widget) {
            std::optional<GlassTone> held;
            if (auto *surface = qobject_cast<const GlassSurface *>(w)) {
                // A surface not drawn as glass leaves held empty and the walk goes on: a widget in
                // a tinted surface on accent glass reads accent. The property is not consulted for
                // a GlassSurface.
                if (surface->look() == GlassLook::glass)
                    held = surface->tone();
            } else if (const QVariant v = w->property(kHoldsGlassProperty); v.isValid()) {
                held = GlassTone(v.toInt());
            }
            if (held) {
                env.isOnGlass = true;
                env.glassUnderneath = held;
                glassKnown = true;
            }
        }
    }
    return env;
}

} // namespace glass

// ---- GlassSurface --------------------------------------------------------------------------

// Draws the outline over the content: a transparent child kept above its siblings.
class GlassSurface::Overlay : public QWidget {
public:
    explicit Overlay(GlassSurface *surface) : QWidget(surface), m_surface(surface)
    {
        // The overlay covers the whole surface and would otherwise take the clicks meant for the
        // content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Both widgets share the same rect, so the surface's shapeRect is valid here. The
        // environment is the surface's too: asked about itself, the overlay could find its own
        // surface as the glass underneath.
        paintGlassOver(p, m_surface->shapeRect(), m_surface->shape(), m_surface->tone(),
                       m_surface->environment(), EffectiveAppearance::current());
    }

private:
    GlassSurface *m_surface;
};

GlassSurface::GlassSurface(GlassTone tone, GlassShape shape, bool interactive, QWidget *parent)
    : QWidget(parent), m_tone(tone), m_shape(shape), m_interactive(interactive)
{
    // Creating the child sends ChildAdded to this object before m_overlay is assigned, hence the
    // null tests in event().
    m_overlay = new Overlay(this);
    // Without it HoverEnter and HoverLeave would not arrive.
    setAttribute(Qt::WA_Hover);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

GlassSurface::~GlassSurface() = default;

void GlassSurface::setTone(GlassTone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    updateAll();
}

void GlassSurface::setShape(GlassShape shape)
{
    m_shape = shape;
    updateAll();
}

void GlassSurface::setInteractive(bool interactive)
{
    if (m_interactive == interactive)
        return;
    m_interactive = interactive;
    // Earlier hover and press state is dropped. The look does not depend on interactivity, so
    // nested surfaces need no repaint.
    m_pointer = {};
    update();
}

QRectF GlassSurface::shapeRect() const
{
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

void GlassSurface::updateAll()
{
    // Nested surfaces choose their look from this one.
    update();
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void GlassSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGlassBehind(p, shapeRect(), m_shape, m_tone, environment(), EffectiveAppearance::current(),
                     m_interactive, m_pointer);
}

bool GlassSurface::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The overlay is in no layout, so its size has to follow the surface by hand.
        if (m_overlay)
            m_overlay->setGeometry(rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // The outline stays over whatever content is added.
        if (m_overlay && static_cast<QChildEvent *>(event)->child() != m_overlay)
            m_overlay->raise();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        // The state is tracked even when not interactive; just the repaint is conditional. Leaving
        // also ends a press.
        m_pointer.hovered = event->type() == QEvent::HoverEnter;
        if (!m_pointer.hovered)
            m_pointer.pressed = false;
        if (m_interactive)
            update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // A release gives false whatever the button; a press counts for the left button alone.
        m_pointer.pressed = event->type() == QEvent::MouseButtonPress
                            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        if (m_interactive)
            update();
        break;
    case QEvent::ParentChange:
        // A new parent can mean another environment, so this surface and those nested in it choose
        // their looks again.
        updateAll();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace quorvel::ui
