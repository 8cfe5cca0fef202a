#pragma once

// What a picture shows of the talk circle and of the words beside it.

#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "UI/Controls/ElidedLabel.h"
#include "tests/support/PictureProbe.h"

#include <QLabel>

namespace quorvel::test {

// The disc's colour: a point below its middle, inside the disc (its radius is 80/272 of a large
// circle's side, 30/88 of a compact one's) and clear of its outline, symbol and level bars.
inline QColor discColour(const QImage &shot, QWidget *whole, CommandCenterButton *circle)
{
    const qreal side = circle->displayedSide();
    return colourAt(shot, whole, circle, QRectF(circle->rect()).center() + QPointF(0, (side >= 152 ? 0.22 : 0.2) * side));
}

// The pixels drawn in `ink` where the label in `within` that reads `words` lies; -1 when no
// label shown there reads them.
inline int inkedWords(const QImage &shot, QWidget *whole, QWidget *within, const QString &words, const QColor &ink)
{
    QList<QWidget *> parts = within->findChildren<QWidget *>();
    parts.prepend(within);
    for (QWidget *w : parts) {
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *elided = qobject_cast<ui::ElidedLabel *>(w);
        if (((label && label->text() == words) || (elided && elided->text() == words)) && w->isVisibleTo(whole))
            return inkedPixels(shot, whole, w, ink);
    }
    return -1;
}

// Two colours a picture cannot tell apart: the same up to rounding, or a blend nearly done.
inline bool sameColour(const QColor &a, const QColor &b) { return colourDistance(a, b) <= 12; }

} // namespace quorvel::test
