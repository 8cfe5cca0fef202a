/*
 * Sizes a pixmap from the title's font metrics, then paints card, outline, icon and title into it
 * in points.
 */
#include "UI/Controls/DragPicture.h"

#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel::ui {

QPixmap DragPicture::render(qreal devicePixelRatio) const
{
    constexpr qreal iconSlot = 13;
    constexpr qreal iconGap = 6;
    const QFont font = Typography::bodyStrong.font();
    const QFontMetricsF fm(font);
    // With an icon the title starts at 12 + 13 + 6 = 31, without one at 12.
    const qreal textX = 12 + (icon ? iconSlot + iconGap : 0);
    const QSizeF size(textX + fm.horizontalAdvance(title) + 12, 6 + fm.height() + 6);
    QPixmap picture((size * devicePixelRatio).toSize());
    // Set before the painter opens, so that everything below is drawn in points at any ratio.
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half the pen's width, which keeps the whole outline within the picture.
    const qreal inset = outline ? 0.5 : 0;
    card.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), 8, 8);
    p.fillPath(card, fill);
    if (outline) {
        p.setPen(QPen(*outline, 1));
        p.drawPath(card);
    }
    if (icon)
        icons::paint(p, *icon, QRectF(12, (size.height() - iconSlot) / 2, iconSlot, iconSlot), Palette::ink.current(),
                     icons::strokeWidthForWeight(QFont::DemiBold));
    p.setFont(font);
    p.setPen(Palette::ink.current());
    // drawText takes the baseline, hence the ascent below the top padding.
    p.drawText(QPointF(textX, 6 + fm.ascent()), title);
    return picture;
}

} // namespace quorvel::ui
