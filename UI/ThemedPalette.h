#pragma once

// The one way a view colours a standard widget: it names a colour of the palette (ink, muted ink,
// a ground, a status colour's text tone) for a role of the widget's palette or a place in its
// style sheet, and the kit resolves it now and again at every appearance switch, so the widget is
// never left in the colours of the appearance it was built in. Views never copy a colour's value
// into a palette, a style sheet or a member.

#include "UI/Palette.h"

#include <QPalette>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QLabel;
class QWidget;

namespace quorvel::ui {

// Gives `widget` `color` in `role` of its palette, in every colour group, now and after every
// appearance switch; a later call for the same role replaces it. Words in a status colour take
// its text tone (`ThemedColor::forWords`) where the role is one of text.
void setThemedColor(QWidget *widget, QPalette::ColorRole role, ThemedColor color);
// The same for one colour group only (a disabled button's words), over what the role has in all.
void setThemedColor(QWidget *widget, QPalette::ColorGroup group, QPalette::ColorRole role, ThemedColor color);
void setThemedColors(QWidget *widget, std::initializer_list<std::pair<QPalette::ColorRole, ThemedColor>> colors);
// The colour named for `role` of `widget` in `group` (a group's own, else the one of every group),
// as the appearance in force resolves it; nothing when none was named. A widget given a colour for
// Window or WindowText paints in those roles wherever it is placed, inside a button too.
std::optional<QColor> namedColor(const QWidget *widget, QPalette::ColorGroup group, QPalette::ColorRole role);

// Gives `widget` the style sheet `sheet` whose %1, %2, ... are `colors` in that order, each
// written as the appearance in force resolves it, now and after every switch; a later call
// replaces it. Words in a status colour are given its text tone by naming that tone
// (Palette::goldText, ...).
void setThemedStyleSheet(QWidget *widget, const QString &sheet, std::initializer_list<ThemedColor> colors);
// Gives `label` the rich text `make` writes, now and again at every switch, for the markup the
// application writes itself around escaped text in palette colours: `make` reads each colour as
// the appearance in force resolves it (ThemedColor::current) while it writes.
void setThemedRichText(QLabel *label, std::function<QString()> make);

} // namespace quorvel::ui
