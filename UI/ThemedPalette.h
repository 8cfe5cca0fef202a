#pragma once

// Colours a standard widget keeps in its palette (a label's words, a field's ground) follow the
// appearance: they are resolved now and again at every switch, so the widget is never left in
// the colours of the appearance it was built in.

#include "UI/Palette.h"

#include <QPalette>

#include <initializer_list>
#include <utility>

class QWidget;

namespace quorvel::ui {

// Gives `widget` `color` in `role` of its palette, in every colour group, now and after every
// appearance switch; a later call for the same role replaces it. Words in a status colour take
// its text tone (`ThemedColor::forWords`) where the role is one of text.
void setThemedColor(QWidget *widget, QPalette::ColorRole role, ThemedColor color);
// The same for one colour group only (a disabled button's words), over what the role has in all.
void setThemedColor(QWidget *widget, QPalette::ColorGroup group, QPalette::ColorRole role, ThemedColor color);
void setThemedColors(QWidget *widget, std::initializer_list<std::pair<QPalette::ColorRole, ThemedColor>> colors);

} // namespace quorvel::ui
