/*
 * Loads xkbcommon keymaps, compiled from layout names or read from the X server's core keyboard,
 * and looks up characters by key code and key codes by keysym. One process-wide slot holds the
 * application's map: the first request fills it and later ones reuse it until a reload. A map
 * object takes over the context and keymap given to it and releases both when destroyed.
 */
#include "Features/Keyboard/Model/KeyboardMap.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace quorvel {

namespace {

std::unique_ptr<KeyboardMap> &currentSlot()
{
    static std::unique_ptr<KeyboardMap> map;
    return map;
}

// Set at the start of a read whatever its outcome, so that after a failure current() answers null
// instead of asking the X server again.
bool currentRead = false;

} // namespace

KeyboardMap::~KeyboardMap()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

std::unique_ptr<KeyboardMap> KeyboardMap::fromNames(const QString &layout, const QString &variant)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    const QByteArray l = layout.toUtf8(), v = variant.toUtf8();
    xkb_rule_names names{};
    names.layout = l.constData();
    names.variant = v.isEmpty() ? nullptr : v.constData();
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardMap>(new KeyboardMap(context, keymap));
}

const KeyboardMap *KeyboardMap::current()
{
    if (!currentRead)
        return reload();
    return currentSlot().get();
}

const KeyboardMap *KeyboardMap::reload()
{
    currentRead = true;
    // Frees the old map before the new read: pointers from earlier calls end here, and if a later
    // step fails, current() gives null and not the stale map.
    currentSlot().reset();
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    currentSlot().reset(new KeyboardMap(context, keymap));
    return currentSlot().get();
}

QString KeyboardMap::character(quint32 keycode, quint32 layout) const
{
    // An index past the key's own layouts falls back to the first: a key with one layout, asked
    // for layout 1, is read at 0.
    if (layout >= xkb_keymap_num_layouts_for_key(m_keymap, keycode))
        layout = 0;
    const xkb_keysym_t *syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &syms);
    // Several keysyms on one level make no single character, so they give the empty text.
    if (count != 1)
        return {};
    const char32_t u = xkb_keysym_to_utf32(syms[0]);
    return u ? QString::fromUcs4(&u, 1) : QString();
}

// Scans upwards and stops at the first hit, hence the lowest code. 0 can mean none because X key
// codes start at 8.
quint32 KeyboardMap::keycodeOf(quint32 keysym) const
{
    const xkb_keycode_t min = xkb_keymap_min_keycode(m_keymap), max = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t code = min; code <= max; ++code) {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == keysym)
                return code;
    }
    return 0;
}

} // namespace quorvel
