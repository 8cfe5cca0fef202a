/*
 * Draws a text-only button by hand: the size hint measures the full text, while painting shortens
 * it to the actual width and uses that shortened string for both the words and the focus line.
 */
#include "UI/Controls/LinkTextButton.h"

#include "UI/Typography.h"

#include <QPainter>

#include <algorithm>

namespace quorvel::ui {

LinkTextButton::LinkTextButton(const QString &text, ThemedColor ink, QWidget *parent)
    : QAbstractButton(parent), m_ink(ink), m_disabledInk(ink)
{
    setText(text);
    setFont(Typography::caption.font());
    setCursor(Qt::PointingHandCursor);
}

QSize LinkTextButton::sizeHint() const
{
    // The height never goes below 20, so a font 15 high still gives 20 and one 24 high gives 24.
    return {fontMetrics().horizontalAdvance(text()) + 2, std::max(20, fontMetrics().height())};
}

void LinkTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor ink = (isEnabled() ? m_ink : m_disabledInk).current();
    if (isDown())
        ink.setAlphaF(0.7);
    p.setPen(ink);
    p.setFont(font());
    const QString &shown = m_shown.elided(text(), font(), width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (hasFocus()) {
        p.setPen(QPen(ThemedColor(Palette::gold).current(), 1));
        p.drawLine(QPointF(0, height() - 1.5), QPointF(fontMetrics().horizontalAdvance(shown), height() - 1.5));
    }
}

} // namespace quorvel::ui
