#pragma once

// The picture under the pointer while something is dragged out of a view: a title in the
// strong body face on a small rounded card (corner radius 8, 12 points in from the sides, 6
// from top and bottom), with an icon before the title where the dragged thing has one.

#include "UI/Icons.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <optional>

namespace quorvel::ui {

struct DragPicture {
    QString title;
    QColor fill;
    std::optional<QColor> outline; // 1 point, inside the card's edge
    std::optional<Iconoir> icon; // in a 13-point slot, 6 points before the title

    QPixmap render(qreal devicePixelRatio) const;
};

} // namespace quorvel::ui
