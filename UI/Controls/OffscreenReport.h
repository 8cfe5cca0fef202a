#pragma once

// A part of a window that is scrolled out of its viewport or drawn over at times (a pane beside
// the toolbox, a feed's row, a button at the end of a pane the row cuts): its accessibility
// state says offscreen while nothing of it is on screen, so that a screen reader does not list
// it as showing. Qt's own interfaces report any widget that is not hidden as showing. A button
// keeps its name from its words and its press.

#include <QAccessible>

class QWidget;

namespace quorvel::ui {

// The widget's interface becomes the project's, a container of that role named by its
// accessible name, holding the menus it opens while they are open.
void reportOffscreen(QWidget *widget, QAccessible::Role role = QAccessible::Grouping);

// `state` (an interface's own, of `widget`) marked offscreen while the widget is shown and none
// of it is on screen: for a widget whose interface is the project's for other reasons too.
QAccessible::State withOffscreen(const QWidget *widget, QAccessible::State state);

} // namespace quorvel::ui
