/*
 * Widgets that store ui::ThemedColor values rather than resolved colours. ThemedLabel sends
 * construction, setColor and text-scale changes through apply, and on a width change asks its
 * layout to read the size hints again. Card and Rule look their colours up in each paintEvent.
 */
#include "Features/System/Views/SystemViewKit.h"

#include "UI/Appearance.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/ThemedPalette.h"

#include <QPainter>
#include <QResizeEvent>

namespace quorvel::systemviews {

ThemedLabel::ThemedLabel(const QString &text, ui::FontSpec font, ui::ThemedColor color, bool wraps, QWidget *parent)
    : QLabel(text, parent), m_font(font), m_color(color)
{
    setWordWrap(wraps);
    // Plain text keeps Qt from reading markup in the string: "<b>" shows as typed.
    setTextFormat(Qt::PlainText);
    auto &appearance = ui::EffectiveAppearance::instance();
    connect(&appearance, &ui::EffectiveAppearance::textScaleChanged, this, &ThemedLabel::apply);
    apply();
}

void ThemedLabel::setColor(ui::ThemedColor color)
{
    m_color = color;
    apply();
}

void ThemedLabel::apply()
{
    setFont(m_font.font());
    ui::setThemedColors(this, {{QPalette::WindowText, m_color}, {QPalette::Text, m_color}});
}

QSize ThemedLabel::minimumSizeHint() const
{
    const QSize base = QLabel::minimumSizeHint();
    // Without a width there is nothing to wrap to, so QLabel's own hint stands.
    if (!wordWrap() || width() <= 0)
        return base;
    return QSize(base.width(), heightForWidth(width()));
}

QSize ThemedLabel::sizeHint() const
{
    const QSize base = QLabel::sizeHint();
    if (!wordWrap() || width() <= 0)
        return base;
    return QSize(base.width(), heightForWidth(width()));
}

void ThemedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Only a width change alters the wrapped height. Reacting to height as well would ask for a
    // new layout after the very resize this call brings about.
    if (wordWrap() && event->oldSize().width() != width())
        updateGeometry();
}

Card::Card(qreal radius, ui::ThemedColor fill, std::optional<ui::ThemedColor> line, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_line(line)
{
}

void Card::paintEvent(QPaintEvent *)
{
    ui::paintRounded(this, m_radius, m_fill.current(), m_line ? std::optional(m_line->current()) : std::nullopt);
}

Rule::Rule(ui::ThemedColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color.current());
}

} // namespace quorvel::systemviews
