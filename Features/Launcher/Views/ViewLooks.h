#pragma once

// Small look helpers the launcher's and the past conversations' views share.

#include "UI/Controls/RoundedFill.h"
#include "UI/ThemedPalette.h"

#include <QColor>
#include <QFont>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorvel {

// A text's font and colour.
inline void setTextLook(QWidget *widget, const QFont &font, const ui::ThemedColor &color)
{
    widget->setFont(font);
    ui::setThemedColor(widget, QPalette::WindowText, color);
}

// Takes every item out of the layout; its widgets go at the next turn of the event loop.
inline void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// Fills the widget's rectangle with rounded corners (a highlighted or selected row).
inline void fillRounded(QWidget *widget, const QColor &color, qreal radius)
{
    ui::paintRounded(widget, radius, color);
}

} // namespace quorvel
