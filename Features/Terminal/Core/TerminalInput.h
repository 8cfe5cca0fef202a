#pragma once

// What the person does, as the bytes an xterm sends for it. Plain C++, no Qt.

#include "Features/Terminal/Core/TerminalCore.h"

#include <string>
#include <string_view>

namespace quorvel::term {

enum class Key {
    Up, Down, Right, Left, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Enter, Tab, Backspace, Escape,
};

enum Mod : unsigned { Shift = 1, Alt = 2, Control = 4 };

// A named key with modifiers (a Mod mask).
std::string keyBytes(Key key, unsigned mods, const Modes &modes);
// Typed text (UTF-8); with Control a letter becomes its control byte; altAsEsc puts ESC in
// front when Alt is held.
std::string textBytes(std::string_view utf8, unsigned mods, bool altAsEsc);
// Pasted text: line breaks sent as CR; inside a bracketed paste the end marker and other
// escape bytes of the text are dropped so a paste cannot end the bracket early.
std::string pasteBytes(std::string_view utf8, bool bracketed);

enum class MouseButton { Left, Middle, Right, None, WheelUp, WheelDown };
enum class MouseAction { Press, Release, Move };
// A mouse event at cell (x, y), 0-based, as the current mouse mode reports it; "" when the
// mode does not report this event.
std::string mouseBytes(MouseAction action, MouseButton button, int x, int y, unsigned mods,
                       const Modes &modes);

} // namespace quorvel::term
