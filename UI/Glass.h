#pragma once

// Glass surfaces behind small controls. One rule picks the look from where the surface
// stands: solid in a lifted area, a white gradient on frosted glass, a quiet tinted fill on
// any other glass, and otherwise the glass itself, here a translucent tinted fill in the shape
// (there is no system glass material to stand on).
//
// "Where it stands" is read up the widget tree: a widget can mark itself and what it holds as
// lifted, and a surface drawn as glass tells everything inside it that it stands on glass of
// its tone.

#include "UI/Palette.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace quorvel::ui {

enum class GlassTone { plain, selected, accent, danger, frosted };

// The tint of a tone's glass; plain has none.
std::optional<QColor> glassTint(GlassTone tone, ColorScheme scheme);

// What a view reads about the glass it stands on.
struct GlassEnvironment {
    bool isLifted = false;
    bool isOnGlass = false;
    std::optional<GlassTone> glassUnderneath;

    bool operator==(const GlassEnvironment &) const = default;
};

enum class GlassLook {
    solid,           // lifted: opaque fill and outline
    frostedGradient, // plain or frosted on frosted glass: white gradients
    tinted,          // on any other glass: ink-tinted fill and outline
    glass,           // on ordinary content: the glass itself; its content is on glass
};

GlassLook chooseGlassLook(GlassTone tone, const GlassEnvironment &environment);

// Fill and outline of the solid and tinted looks.
struct GlassColors {
    QColor fill;
    QColor outline;
};
GlassColors solidGlassColors(GlassTone tone, ColorScheme scheme);
GlassColors tintedGlassColors(GlassTone tone, ColorScheme scheme);

// Opacities of white in the frosted-on-frosted gradients.
struct GlassGradient {
    qreal fillTop, fillBottom, borderTop, borderBottom;
};
GlassGradient frostedGradient(ColorScheme scheme);

// The outline of a surface.
struct GlassShape {
    enum class Kind { capsule, circle, roundedRect };
    Kind kind = Kind::capsule;
    qreal cornerRadius = 0;

    static GlassShape capsule() { return {Kind::capsule, 0}; }
    static GlassShape circle() { return {Kind::circle, 0}; }
    static GlassShape roundedRect(qreal radius) { return {Kind::roundedRect, radius}; }

    // The shape in `rect`, inset by `inset` on every side.
    QPainterPath path(const QRectF &rect, qreal inset = 0) const;
};

// Pointer state of an interactive glass.
struct GlassPointer {
    bool hovered = false;
    bool pressed = false;
};

// Painting for controls that draw their own surface: the part behind the content, then the
// part over it. `paintGlass` does both for a surface with nothing drawn in between.
void paintGlassBehind(QPainter &painter, const QRectF &rect, const GlassShape &shape,
                      GlassTone tone, const GlassEnvironment &environment, ColorScheme scheme,
                      bool interactive = false, GlassPointer pointer = {});
void paintGlassOver(QPainter &painter, const QRectF &rect, const GlassShape &shape,
                    GlassTone tone, const GlassEnvironment &environment, ColorScheme scheme);
void paintGlass(QPainter &painter, const QRectF &rect, const GlassShape &shape, GlassTone tone,
                const GlassEnvironment &environment, ColorScheme scheme, bool interactive = false,
                GlassPointer pointer = {});

namespace glass {

// Marks a widget and everything in it as lifted (or explicitly not lifted).
void setLifted(QWidget *widget, bool lifted);
// Declares that a widget drawing its own glass (with paintGlassBehind) holds its children on
// glass of this tone; nothing withdraws the declaration.
void setHoldsGlass(QWidget *widget, std::optional<GlassTone> tone);
// The environment a widget reads: from itself and its ancestors, where the glass a widget
// stands on is that of an ancestor, never its own.
GlassEnvironment environmentOf(const QWidget *widget);

} // namespace glass

// A container drawn on a glass surface; its content goes in its layout or as its children.
class GlassSurface : public QWidget {
    Q_OBJECT

public:
    GlassSurface(GlassTone tone, GlassShape shape, bool interactive, QWidget *parent = nullptr);
    ~GlassSurface() override;

    GlassTone tone() const { return m_tone; }
    void setTone(GlassTone tone);
    GlassShape shape() const { return m_shape; }
    void setShape(GlassShape shape);
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);

    // Where the surface stands, and the look it takes there.
    GlassEnvironment environment() const { return glass::environmentOf(this); }
    GlassLook look() const { return chooseGlassLook(m_tone, environment()); }

    // The rectangle the shape is drawn in: the widget inset by half a point, so the centred
    // one-point outline stays inside the widget.
    QRectF shapeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Overlay;
    void updateAll();

    GlassTone m_tone;
    GlassShape m_shape;
    bool m_interactive;
    GlassPointer m_pointer;
    Overlay *m_overlay = nullptr;
};

} // namespace quorvel::ui
