#pragma once

// Where a widget made after its neighbours stands in the Tab order. Qt appends a new widget
// to the end of its window's focus chain, so a card put into a slot later would be reached
// only after everything else in the window; this puts it where it stands on screen.

#include <QList>

class QScrollArea;
class QWidget;

namespace quorvel::ui {

// Moves `added` and every descendant of it that takes Tab, in their own order, to follow
// `anchor` in the focus chain.
void followInFocusChain(QWidget *anchor, QWidget *added);

// Moves `stops`, in their order, to stand just before `next` in the focus chain: a row made
// afresh after what stands under it is reached before it, as it reads.
void precedeInFocusChain(QWidget *next, const QList<QWidget *> &stops);

// The last widget inside `holder` (or `holder` itself) that takes Tab, following the focus chain
// round from `holder`; none when nothing there takes Tab.
QWidget *lastInFocusChain(QWidget *holder);

// The first widget inside `column`, other than those inside `except`, that Tab reaches from
// outside it, following the focus chain from the window's start: where Tab enters the column.
QWidget *entryInFocusChain(QWidget *column, const QWidget *except = nullptr);

// Scrolls `area` to whatever inside it takes the keyboard, also when Tab comes from outside
// it (Qt scrolls only for Tab pressed inside), so that no Tab stop is out of sight.
void keepFocusInSight(QScrollArea *area);

} // namespace quorvel::ui
