#pragma once

// The labels the computer views are made of: a text in one of the kit's fonts and colours.

#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QLabel>

namespace quorvel::pairingviews {

inline QLabel *text(const QString &content, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent,
                    bool selectable = false, bool wraps = true)
{
    auto *label = new QLabel(content, parent);
    label->setFont(font.font());
    ui::setThemedColor(label, QPalette::WindowText, color);
    label->setWordWrap(wraps);
    label->setTextFormat(Qt::PlainText);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

inline void recolor(QLabel *label, const ui::ThemedColor &color) { ui::setThemedColor(label, QPalette::WindowText, color); }

// The colour of a computer's tile.
inline QColor inkColor(int inkIndex)
{
    const auto color = ui::ComputerInkColors::byIndex(inkIndex);
    return color ? color->color() : ui::ComputerInkColors::teal.color();
}

} // namespace quorvel::pairingviews
