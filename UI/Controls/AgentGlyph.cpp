/*
 * Draws one agent's mark, either as a character of the widget's font or as an SVG tinted through
 * an offscreen image. Both the size hint and the paint ask lookFor afresh, so the space requested
 * and the mark drawn follow from the same agent and size. No look or picture is kept between
 * paints, so a repaint is enough to pick up a changed colour.
 */
#include "UI/Controls/AgentGlyph.h"

#include "UI/Controls/OffscreenReport.h"
#include "UI/Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initAgentGlyphResources()
{
    Q_INIT_RESOURCE(AgentGlyph);
}

namespace quorvel::ui {

AgentGlyph::AgentGlyph(AgentKind agent, qreal size, QWidget *parent)
    : QWidget(parent), m_agent(std::move(agent)), m_size(size)
{
    // In a header or row cut at its start, it says when it is out of sight.
    reportOffscreen(this, QAccessible::Graphic);
    // The static's initialiser runs once, with the first glyph made, so the resource is registered
    // before any paint opens its path.
    static const bool loaded = [] {
        initAgentGlyphResources();
        return true;
    }();
    Q_UNUSED(loaded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_agent.displayName());
}

void AgentGlyph::setAgent(AgentKind agent)
{
    m_agent = std::move(agent);
    setAccessibleName(m_agent.displayName());
    updateGeometry();
    update();
}

// The match is case-sensitive, and any unmatched name gets the sparkle. At size 20 the image's
// side is 18 and the chevron's font size 16.6.
AgentGlyph::Look AgentGlyph::lookFor(const AgentKind &agent, qreal size)
{
    const QString &raw = agent.rawValue;
    if (raw == QLatin1String("claude"))
        return {Mark::asterisk, QStringLiteral("asterisk"), QString(QChar(0x2731)), size,
                QFont::Bold, Palette::orange.color()};
    if (raw == QLatin1String("codex"))
        return {Mark::openAI, QString(), QString(), 0.9 * size, QFont::Normal,
                Palette::inkSecondary.current()};
    if (raw == QLatin1String("shell"))
        return {Mark::chevron, QStringLiteral("chevron.right"), QString(QChar(0x276F)), 0.83 * size,
                QFont::Bold, Palette::inkSecondary.current()};
    return {Mark::sparkle, QStringLiteral("sparkle"), QString(QChar(0x2726)), 0.83 * size,
            QFont::DemiBold, Palette::inkSecondary.current()};
}

QFont AgentGlyph::symbolFont(const Look &look) const
{
    // Pixel sizes are whole, as everywhere in the type scale.
    QFont f = font();
    // 16.6 becomes 17 pixels; the floor of 1 is there because Qt rejects a pixel size of zero or
    // less.
    f.setPixelSize(std::max(1, int(std::lround(look.fontSize))));
    f.setWeight(look.weight);
    return f;
}

QSize AgentGlyph::sizeHint() const
{
    const Look look = lookFor(m_agent, m_size);
    if (look.mark == Mark::openAI) {
        const int side = int(std::ceil(look.fontSize));
        return {side, side};
    }
    const QFontMetricsF metrics(symbolFont(look));
    return QSizeF(metrics.horizontalAdvance(look.character), metrics.height()).toSize();
}

void AgentGlyph::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void AgentGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = lookFor(m_agent, m_size);
    if (look.mark == Mark::openAI) {
        const qreal side = look.fontSize;
        const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
        // A template image: only its shape is kept, filled with the glyph's colour.
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels to stay sharp: a side of 18 at a ratio of 1.5 gives 27 pixels.
        QImage shape(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter sp(&shape);
            sp.setRenderHint(QPainter::Antialiasing);
            QSvgRenderer(QStringLiteral(":/AgentGlyph/OpenAI.svg")).render(&sp);
            // SourceIn keeps the alpha already drawn and replaces its colour, which is why the
            // image had to start transparent.
            sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            sp.fillRect(shape.rect(), look.color);
        }
        // Set only after painting, so that the drawing above works in raw pixels and the 27 then
        // cover 18 points.
        shape.setDevicePixelRatio(dpr);
        p.drawImage(square.topLeft(), shape);
        return;
    }
    p.setFont(symbolFont(look));
    p.setPen(look.color);
    p.drawText(rect(), Qt::AlignCenter, look.character);
}

} // namespace quorvel::ui
