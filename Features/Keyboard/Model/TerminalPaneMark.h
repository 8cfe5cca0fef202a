#pragma once

// A view that takes every key for itself, as a terminal pane does, carries this mark; keyboard
// routing leaves keys alone while the focus is inside a marked view (or a web view).

#include <QObject>
#include <QVariant>

namespace quorvel {

inline void markTerminalPane(QObject *view) { view->setProperty("quorvel.terminalPane", true); }
inline bool isTerminalPane(const QObject *view) { return view->property("quorvel.terminalPane").toBool(); }

// The presses a terminal pane with the keyboard keeps from every shortcut: Ctrl with a key and
// without Shift (the control bytes), its own copy and paste (Ctrl+Shift+C and Ctrl+Shift+V with
// nothing more held), and every key held without Ctrl or Super (typing, Alt's meta keys, the
// F-keys).
inline bool terminalKeepsKey(Qt::KeyboardModifiers modifiers, int qtKey)
{
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = held & Qt::ControlModifier;
    const bool shift = held & Qt::ShiftModifier;
    return (ctrl && !shift) || (held == (Qt::ControlModifier | Qt::ShiftModifier) && (qtKey == Qt::Key_C || qtKey == Qt::Key_V))
        || (!ctrl && !(held & Qt::MetaModifier));
}

} // namespace quorvel
