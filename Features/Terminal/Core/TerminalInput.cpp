/*
 * Translates keys, typed text, pastes and mouse events into the byte strings a terminal program
 * reads. The functions keep no state: what the program has switched on arrives through the Modes
 * argument or a flag, so the caller passes the current values with each event. An empty result
 * means there is nothing to send.
 */
#include "Features/Terminal/Core/TerminalInput.h"

namespace quorvel::term {

namespace {

// Adds the modifier weights to a base of 1: Shift with Control gives 1 + 1 + 4 = 6.
int modifierParam(unsigned mods)
{
    return 1 + ((mods & Shift) ? 1 : 0) + ((mods & Alt) ? 2 : 0) + ((mods & Control) ? 4 : 0);
}

// "ESC [ 1 ; m X", or the unmodified form given.
std::string withMods(unsigned mods, const char *plain, char final)
{
    // The plain form is used without modifiers only. Control with Up gives ESC [ 1 ; 5 A even in
    // application cursor mode.
    if (!mods) return plain;
    return "\x1b[1;" + std::to_string(modifierParam(mods)) + final;
}

std::string tilde(int code, unsigned mods)
{
    if (!mods) return "\x1b[" + std::to_string(code) + "~";
    return "\x1b[" + std::to_string(code) + ";" + std::to_string(modifierParam(mods)) + "~";
}

} // namespace

std::string keyBytes(Key key, unsigned mods, const Modes &modes)
{
    const bool app = modes.cursorKeysApp;
    // Other bits are masked off, since a stray one would make withMods and tilde choose the
    // modified form with a parameter of 1.
    const unsigned keyMods = mods & (Shift | Alt | Control);
    switch (key) {
    case Key::Up: return withMods(keyMods, app ? "\x1bOA" : "\x1b[A", 'A');
    case Key::Down: return withMods(keyMods, app ? "\x1bOB" : "\x1b[B", 'B');
    case Key::Right: return withMods(keyMods, app ? "\x1bOC" : "\x1b[C", 'C');
    case Key::Left: return withMods(keyMods, app ? "\x1bOD" : "\x1b[D", 'D');
    case Key::Home: return withMods(keyMods, app ? "\x1bOH" : "\x1b[H", 'H');
    case Key::End: return withMods(keyMods, app ? "\x1bOF" : "\x1b[F", 'F');
    case Key::Insert: return tilde(2, keyMods);
    case Key::Delete: return tilde(3, keyMods);
    case Key::PageUp: return tilde(5, keyMods);
    case Key::PageDown: return tilde(6, keyMods);
    case Key::F1: return withMods(keyMods, "\x1bOP", 'P');
    case Key::F2: return withMods(keyMods, "\x1bOQ", 'Q');
    case Key::F3: return withMods(keyMods, "\x1bOR", 'R');
    case Key::F4: return withMods(keyMods, "\x1bOS", 'S');
    case Key::F5: return tilde(15, keyMods);
    case Key::F6: return tilde(17, keyMods);
    case Key::F7: return tilde(18, keyMods);
    case Key::F8: return tilde(19, keyMods);
    case Key::F9: return tilde(20, keyMods);
    case Key::F10: return tilde(21, keyMods);
    case Key::F11: return tilde(23, keyMods);
    case Key::F12: return tilde(24, keyMods);
    // Shift and Control make no difference to Enter; Alt puts an ESC in front.
    case Key::Enter: return (mods & Alt) ? "\x1b\r" : "\r";
    case Key::Tab:
        // Shift is tested first, so Shift with Alt sends the same back-tab as Shift alone.
        if (mods & Shift) return "\x1b[Z";
        return (mods & Alt) ? "\x1b\t" : "\t";
    case Key::Backspace:
        // Control switches the byte from DEL (0x7f) to BS (0x08), and Alt prefixes either one with
        // ESC.
        if (mods & Control) return (mods & Alt) ? "\x1b\x08" : "\x08";
        return (mods & Alt) ? "\x1b\x7f" : "\x7f";
    case Key::Escape: return (mods & Alt) ? "\x1b\x1b" : "\x1b";
    }
    return {};
}

std::string textBytes(std::string_view utf8, unsigned mods, bool altAsEsc)
{
    std::string out;
    // Added before the Control handling, so Alt with Control and c gives ESC followed by 0x03.
    if ((mods & Alt) && altAsEsc) out += '\x1b';
    // Control applies to a single byte; longer text, including any multi-byte UTF-8 character, is
    // sent as it came.
    if ((mods & Control) && utf8.size() == 1) {
        char c = utf8[0];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Keeping the low five bits maps both cases alike: 'c' (0x63) and 'C' (0x43) become
            // 0x03.
            out += char(c & 0x1F);
            return out;
        }
        switch (c) {
        // The result holds a real NUL byte, so callers must go by its size and not treat it as a C
        // string.
        case '@': case ' ': case '2': out += '\0'; return out;
        case '[': case '3': out += '\x1b'; return out;
        case '\\': case '4': out += '\x1c'; return out;
        case ']': case '5': out += '\x1d'; return out;
        case '^': case '6': out += '\x1e'; return out;
        case '_': case '-': case '/': case '7': out += '\x1f'; return out;
        case '8': case '?': out += '\x7f'; return out;
        default: break;
        }
    }
    out += utf8;
    return out;
}

std::string pasteBytes(std::string_view utf8, bool bracketed)
{
    std::string out;
    // The two bracket markers take six bytes each, and no input byte yields more than one, so the
    // string never has to grow.
    out.reserve(utf8.size() + 12);
    if (bracketed) out += "\x1b[200~";
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '\r') {
            out += '\r';
            // Skips the LF of a CR LF pair, so "a\r\nb" sends one CR between the letters and not
            // two.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += '\r';
        } else if (bracketed && c == '\x1b') {
            // Dropped: an ESC [ 201 ~ in the text would end the bracket early.
        } else {
            out += c;
        }
    }
    if (bracketed) out += "\x1b[201~";
    return out;
}

std::string mouseBytes(MouseAction action, MouseButton button, int x, int y, unsigned mods,
                       const Modes &modes)
{
    if (modes.mouse == MouseMode::Off || x < 0 || y < 0) return {};
    const bool wheel = button == MouseButton::WheelUp || button == MouseButton::WheelDown;
    if (action == MouseAction::Move) {
        if (wheel) return {};
        // Movement without a button is reported in Motion mode alone; with a button held, Drag
        // mode reports it too.
        if (button == MouseButton::None ? modes.mouse != MouseMode::Motion : modes.mouse == MouseMode::Click)
            return {};
    }
    if (action == MouseAction::Release && wheel) return {};
    if (action != MouseAction::Move && button == MouseButton::None) return {};

    // The low two bits hold the button and 64 marks the wheel; movement and modifiers are added on
    // top. Dragging with Left and Control held gives 0 + 32 + 16 = 48.
    int code = 0;
    switch (button) {
    case MouseButton::Left: code = 0; break;
    case MouseButton::Middle: code = 1; break;
    case MouseButton::Right: code = 2; break;
    case MouseButton::None: code = 3; break;
    case MouseButton::WheelUp: code = 64; break;
    case MouseButton::WheelDown: code = 65; break;
    }
    if (action == MouseAction::Move) code += 32;
    if (mods & Shift) code += 4;
    if (mods & Alt) code += 8;
    if (mods & Control) code += 16;

    // Cells are sent 1-based in decimal, so there is no upper limit on position. The final letter
    // tells a release from a press, which lets the code keep its button.
    if (modes.mouseSgr) {
        return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
               (action == MouseAction::Release ? "m" : "M");
    }
    // The old form has no release letter, so button bits of 3 stand for it while the modifiers
    // stay: Right with Shift is 2 + 4 = 6 and is released as 3 + 4 = 7.
    if (action == MouseAction::Release) code = 3 + (code & ~3 & ~32);
    // The old encoding carries positions up to 223 only.
    if (x + 1 > 223 || y + 1 > 223) return {};
    std::string out = "\x1b[M";
    // Each value is offset by 32 to stay clear of control bytes: cell 0 is sent as 33, and
    // position 223 as 255, the most one byte holds.
    out += char(32 + code);
    out += char(32 + x + 1);
    out += char(32 + y + 1);
    return out;
}

} // namespace quorvel::term
