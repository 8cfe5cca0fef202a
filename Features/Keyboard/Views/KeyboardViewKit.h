#pragma once

// What the keyboard views draw alike: labels in a font of the kit and one ink colour (whole, or
// elided for action titles that must leave room for their key caps), and rounded cards.

#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::keyboardviews {

template <class Label>
Label *styled(Label *l, const ui::FontSpec &font, const ui::ThemedColor &color)
{
    l->setFont(font.font());
    ui::setThemedColor(l, QPalette::WindowText, color);
    return l;
}

inline QLabel *label(const QString &text, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return styled(l, font, color);
}

inline ui::ElidedLabel *titleLabel(const QString &text, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = styled(new ui::ElidedLabel(text, parent), font, color);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut with an ellipsis where the key caps leave too little room, never clipped mid-word.
    l->setElideMode(Qt::ElideRight);
    return l;
}

// A rounded card filled and outlined with a 1-point line inside its edge.
inline void paintCard(QWidget *card, qreal radius, const QColor &fill, const QColor &line)
{
    ui::paintRounded(card, radius, fill, line);
}

} // namespace quorvel::keyboardviews
