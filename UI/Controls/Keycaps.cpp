/*
 * Lays out and paints a row of key caps from a list of symbols. capRects is the one source of
 * geometry: sizeHint takes its extent from it and paintEvent draws into the same rectangles, so
 * the measured and the drawn row agree. Each symbol goes through linuxName for measuring, drawing
 * and the accessible name alike.
 */
#include "UI/Controls/Keycaps.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QEvent>
#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel::ui {

Keycaps::Keycaps(QStringList glyphs, Style style, QWidget *parent)
    : QWidget(parent), m_glyphs(std::move(glyphs)), m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(m_glyphs));
    tagComponent(this, QStringLiteral("Keycaps"));
}

void Keycaps::setGlyphs(QStringList glyphs)
{
    m_glyphs = std::move(glyphs);
    setAccessibleName(accessibleLabel(m_glyphs));
    // The size policy is Fixed, so the hint decides the width, and a layout must read it again
    // when the symbols change.
    updateGeometry();
    update();
}

void Keycaps::setStyle(Style style)
{
    m_style = style;
    // A style changes only colours, so the size stands and a repaint is enough.
    update();
}

QString Keycaps::linuxName(const QString &glyph)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("⌃"), QStringLiteral("Super")},
        {QStringLiteral("⌥"), QStringLiteral("Alt")},
        {QStringLiteral("⇧"), QStringLiteral("Shift")},
        {QStringLiteral("⌘"), QStringLiteral("Ctrl")},
        {QStringLiteral("⏎"), QStringLiteral("Enter")},
        {QStringLiteral("⇥"), QStringLiteral("Tab")},
        {QStringLiteral("⎋"), QStringLiteral("Esc")},
        {QStringLiteral("⌫"), QStringLiteral("Backspace")},
    };
    // A symbol without an entry is its own name, so "K" stays "K".
    return names.value(glyph, glyph);
}

QString Keycaps::accessibleLabel(const QStringList &glyphs)
{
    QStringList names;
    for (const QString &g : glyphs)
        names.append(linuxName(g));
    return names.join(QLatin1Char('+'));
}

QFont Keycaps::capFont() const
{
    return Typography::mono.font();
}

QList<QRectF> Keycaps::capRects() const
{
    const QFontMetricsF metrics(capFont());
    QList<QRectF> out;
    qreal x = 0;
    for (const QString &g : m_glyphs) {
        const qreal text = metrics.horizontalAdvance(linuxName(g));
        // Texts 25.3 and 7 wide give caps of 26 + 8 = 34 and, as 7 + 8 = 15 is under the minimum,
        // 20. The second starts at 34 + 2 = 36, so the row is 56 wide.
        const qreal w = std::max(minimumSide, std::ceil(text) + 2 * sideInset);
        const qreal h = std::max(minimumSide, std::ceil(metrics.height()));
        out.append(QRectF(x, 0, w, h));
        x += w + spacing;
    }
    // Caps are centred on the row's height.
    qreal rowHeight = 0;
    for (const QRectF &r : out)
        rowHeight = std::max(rowHeight, r.height());
    for (QRectF &r : out)
        r.moveTop((rowHeight - r.height()) / 2);
    return out;
}

QSize Keycaps::sizeHint() const
{
    QRectF all;
    // The extent ends at the last cap's right edge, without the spacing added after it; with no
    // symbols the hint is 0 by 0.
    for (const QRectF &r : capRects())
        all = all.united(r);
    return {int(std::ceil(all.right())), int(std::ceil(all.bottom()))};
}

void Keycaps::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void Keycaps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor text, fill, border;
    switch (m_style) {
    case Style::normal:
        text = Palette::ink, fill = Palette::line, border = Palette::lineStrong;
        break;
    case Style::changed:
        text = Palette::ink, fill = Palette::blueWash, border = Palette::blue;
        break;
    case Style::fixed:
        text = Palette::inkMuted, fill = Palette::sunken, border = Palette::well;
        break;
    }
    p.setFont(capFont());
    const QList<QRectF> rects = capRects();
    // A widget taller than its hint centres the row: a height of 30 with a hint of 20 moves the
    // caps down by 5.
    const qreal top = (height() - sizeHint().height()) / 2.0;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF r = rects[i].translated(0, top);
        QPainterPath shape;
        shape.addRoundedRect(r, cornerRadius, cornerRadius);
        p.fillPath(shape, fill);
        // The border lies inside the cap's edge.
        QPainterPath edge;
        // A pen one wide straddles its path, so moving the path in by half keeps the whole stroke
        // within the cap. The radius shrinks by the same half, 5 to 4.5, to keep the corners
        // concentric.
        edge.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
        p.setPen(text);
        p.drawText(r, Qt::AlignCenter, linuxName(m_glyphs[i]));
    }
}

} // namespace quorvel::ui
