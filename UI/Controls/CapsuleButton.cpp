/*
 * Sizes, draws and hit-tests a push button shaped as a capsule. The style functions need no
 * widget: they take a rectangle, a label and the state, and the button passes in its own at every
 * paint. The size hint measures with the font that the paint draws with, and the hit test uses the
 * outline that the fill uses, so a change to either shared function moves both sides together.
 * Changing the style also renews the layout hints, since the style decides whether the button
 * stretches.
 */
#include "UI/Controls/CapsuleButton.h"

#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QFontMetricsF>
#include <QFocusEvent>
#include <QPainter>

#include <cmath>

namespace quorvel::ui {

CapsuleButtonStyle::Colors CapsuleButtonStyle::colors(bool enabled) const
{
    const QColor clear(Qt::transparent);
    Colors c;
    if (!enabled)
        c.text = Palette::inkDisabled;
    else if (kind == Kind::primary)
        c.text = Palette::nearBlack;
    else if (kind == Kind::secondary)
        c.text = Palette::ink;
    else
        c.text = Palette::red;
    // Gold needs both an enabled button and the primary kind, so a disabled primary gets the same
    // fill as the other two kinds.
    c.fill = enabled && kind == Kind::primary ? QColor(Palette::gold) : QColor(Palette::line);
    c.border = kind == Kind::primary ? clear : QColor(Palette::lineStrong);
    return c;
}

QFont CapsuleButtonStyle::labelFont()
{
    return Typography::bodyStrong.font();
}

QSizeF CapsuleButtonStyle::sizeFor(QSizeF label)
{
    // A label 41.3 by 17 gives 42 + 32 = 74 wide and 30 high.
    return {std::ceil(label.width()) + 2 * sideInset, std::max(minimumHeight, std::ceil(label.height()))};
}

QPainterPath CapsuleButtonStyle::capsule(const QRectF &rect)
{
    // Half the shorter side makes the short ends half circles: 74 by 30 gives a radius of 15.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void CapsuleButtonStyle::paint(QPainter &p, const QRectF &bounds, const QString &label,
                               bool pressed, bool enabled) const
{
    const Colors c = colors(enabled);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(pressed ? pressedOpacity : 1.0);
    p.fillPath(capsule(bounds), c.fill);
    if (c.border.alpha() > 0) {
        p.setPen(QPen(c.border, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel in, the 1 wide stroke lies wholly within the bounds.
        p.drawPath(capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    p.setPen(c.text);
    p.setFont(labelFont());
    p.drawText(bounds.adjusted(sideInset, 0, -sideInset, 0), Qt::AlignCenter, label);
    p.restore();
}

void CapsuleButtonStyle::paintFocusRing(QPainter &p, const QRectF &bounds)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(Palette::gold), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule(bounds.adjusted(0.75, 0.75, -0.75, -0.75)));
    p.restore();
}

CapsuleButton::CapsuleButton(const QString &text, CapsuleButtonStyle style, QWidget *parent)
    : QPushButton(text, parent), m_style(style)
{
    setFont(CapsuleButtonStyle::labelFont());
    setButtonStyle(style);
}

void CapsuleButton::setButtonStyle(CapsuleButtonStyle style)
{
    m_style = style;
    setSizePolicy(style.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(CapsuleButtonStyle::labelFont());
    // The huge rectangle leaves a label room to stay unwrapped, so only its own line breaks add
    // height.
    const QRectF label = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text());
    const QSizeF size = CapsuleButtonStyle::sizeFor(QSizeF(label.width(), label.height()));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize CapsuleButton::minimumSizeHint() const
{
    return sizeHint();
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_style.paint(p, QRectF(rect()), text(), isDown(), isEnabled());
    // The style's paint has restored the painter, so the ring keeps full opacity while the button
    // is pressed.
    if (showsKeyboardFocus())
        CapsuleButtonStyle::paintFocusRing(p, QRectF(rect()));
}

void CapsuleButton::focusInEvent(QFocusEvent *event)
{
    // Only a focus the keyboard moved here is marked; a click shows its press instead.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
    update();
}

void CapsuleButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
    update();
}

bool CapsuleButton::hitButton(const QPoint &pos) const
{
    // Tests the middle of the pixel: in a 74 by 30 button, pixel (0, 0) is tested at (0.5, 0.5),
    // outside the rounded corner.
    return CapsuleButtonStyle::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace quorvel::ui
