#pragma once

// The key each keymap action is reached by while a terminal pane has the keyboard. A binding
// the terminal lets through is reached as it is; one the terminal keeps (Ctrl+L, Alt+Down, F5)
// is reached with Ctrl and Shift added; where that is bound itself (Ctrl+Shift+L is Published
// Links), the terminal's own or the desktop's, with Ctrl in place of Alt (Alt+Down as
// Ctrl+Shift+Down), else with Alt, then Super, then both added as well: the first of these that
// no binding, no reserved combination and no other action's terminal key holds. Every terminal
// key is one the terminal lets through.

#include "Features/Keyboard/Model/Keymap.h"

#include <QHash>
#include <QString>

#include <optional>

namespace quorvel {

namespace terminalKeys {

// Whether a terminal pane with the keyboard keeps this combination for itself.
bool keeps(const KeyCombo &combo);

// Whether the action is one a terminal's keys can reach at all: not a key of the composer or
// the search palette, of the inspector's Escape, nor the interrupt key (the terminal's own
// Ctrl+C interrupts there).
bool reachable(const KeymapCatalog::Action &action);

// The terminal key of every reachable action with a binding, by action id.
QHash<QString, KeyCombo> all(const Keymap &keymap);

// The terminal key of one action; nothing without a binding, for an action no terminal key
// reaches, or when every candidate is held.
std::optional<KeyCombo> of(const Keymap &keymap, const QString &id);

// The binding a press in a terminal stands for when it is an action's terminal key and not that
// binding itself: the binding with the pressed digit where it is the digits key. Nothing for any
// other press.
std::optional<KeyCombo> bindingReachedBy(const Keymap &keymap, const KeyCombo &pressed);

} // namespace terminalKeys

} // namespace quorvel
