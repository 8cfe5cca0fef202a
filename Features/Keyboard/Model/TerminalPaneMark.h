#pragma once

// A view that takes every key for itself, as a terminal pane does, carries this mark; keyboard
// routing leaves keys alone while the focus is inside a marked view (or a web view).

#include <QObject>
#include <QVariant>

namespace quorvel {

inline void markTerminalPane(QObject *view) { view->setProperty("quorvel.terminalPane", true); }
inline bool isTerminalPane(const QObject *view) { return view->property("quorvel.terminalPane").toBool(); }

} // namespace quorvel
