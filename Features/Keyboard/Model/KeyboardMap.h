#pragma once

// The characters and key codes of a keyboard map (xkbcommon). A key press names its key by the
// key's own, unshifted character in the map the person types with, so that Ctrl+Shift+3 is
// "shift+cmd+3" on every layout; the global hot key grabs the key code that carries a keysym.

#include <QString>

#include <memory>

struct xkb_context;
struct xkb_keymap;

namespace quorvel {

class KeyboardMap {
public:
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap &) = delete;
    KeyboardMap &operator=(const KeyboardMap &) = delete;

    // The X server's core keyboard as it is now, read from the application's X connection;
    // nothing on other platforms. `reload` reads it again after the person changed layouts.
    static const KeyboardMap *current();
    static const KeyboardMap *reload();
    // A map from the system's layout files ("us", "de"), for tests.
    static std::unique_ptr<KeyboardMap> fromNames(const QString &layout, const QString &variant = {});

    // The character on level 0 of an X key code in a layout; empty for a key that types none.
    QString character(quint32 keycode, quint32 layout = 0) const;
    // The lowest key code whose level 0 in the first layout is the keysym; 0 when none is.
    quint32 keycodeOf(quint32 keysym) const;

private:
    KeyboardMap(xkb_context *context, xkb_keymap *keymap) : m_context(context), m_keymap(keymap) {}
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
};

} // namespace quorvel
