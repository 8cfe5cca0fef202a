#pragma once

// The labels of the keyboard views: a font of the kit and one ink colour, either whole or, for
// action titles that must leave room for their key caps, elided.

#include "UI/Controls/ElidedLabel.h"
#include "UI/Typography.h"

#include <QColor>
#include <QLabel>

namespace quorvel::keyboardviews {

template <class Label>
Label *styled(Label *l, const ui::FontSpec &font, const QColor &color)
{
    l->setFont(font.font());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

inline QLabel *label(const QString &text, const ui::FontSpec &font, const QColor &color, QWidget *parent)
{
    return styled(new QLabel(text, parent), font, color);
}

inline ui::ElidedLabel *titleLabel(const QString &text, const ui::FontSpec &font, const QColor &color, QWidget *parent)
{
    auto *l = styled(new ui::ElidedLabel(text, parent), font, color);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

} // namespace quorvel::keyboardviews
