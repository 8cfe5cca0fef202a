/*
 * Turns a key combination into an X keycode and modifier mask, grabs that pair on the root window
 * and runs a callback when it is pressed. follow() feeds registerCombo() from the keymap, and
 * nativeEventFilter() compares incoming presses with the stored keycode and mask. ungrab()
 * releases by those same two fields, so they must describe the current grab until it has run.
 */
#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"

#include "Features/Keyboard/Model/KeyboardMap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include <array>
#include <cstdlib>

namespace quorvel {

namespace {

xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

// The lock modifiers the grab must not depend on: none, NumLock (Mod2), Caps Lock, both.
constexpr std::array<quint16, 4> kLockStates{0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

// Command becomes Control and control becomes Mod4, the same pairing as KeyCombo::qtModifiers(),
// so a combination is pressed alike inside and outside the application.
quint16 xModifiers(KeyCombo::Modifiers m)
{
    quint16 out = 0;
    if (m & KeyCombo::command)
        out |= XCB_MOD_MASK_CONTROL;
    if (m & KeyCombo::option)
        out |= XCB_MOD_MASK_1;
    if (m & KeyCombo::shift)
        out |= XCB_MOD_MASK_SHIFT;
    if (m & KeyCombo::control)
        out |= XCB_MOD_MASK_4;
    return out;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey()
{
    ungrab();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void GlobalHotKey::ungrab()
{
    xcb_connection_t *c = xConnection();
    if (m_registered && c) {
        const xcb_window_t root = rootWindow(c);
        for (quint16 lock : kLockStates)
            xcb_ungrab_key(c, m_keycode, root, m_modifiers | lock);
        // xcb buffers requests, so without the flush the server could go on holding the keys.
        xcb_flush(c);
    }
    m_registered = false;
    m_keycode = 0;
    m_modifiers = 0;
}

bool GlobalHotKey::registerCombo(const std::optional<KeyCombo> &combo)
{
    // The old grab goes first, while its keycode and mask are still stored; a failure below
    // therefore leaves nothing grabbed.
    ungrab();
    if (!combo)
        return false;
    const auto keysym = KeyCombo::hotKeySym(combo->key());
    if (!keysym)
        return false;
    xcb_connection_t *c = xConnection();
    const KeyboardMap *map = c ? KeyboardMap::reload() : nullptr;
    const quint32 keycode = map ? map->keycodeOf(*keysym) : 0;
    // Zero covers a missing connection, map or key, and an X keycode fits in 8 bits.
    if (!keycode || keycode > 255)
        return false;
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    const xcb_window_t root = rootWindow(c);
    const quint16 mods = xModifiers(combo->modifiers());
    std::array<xcb_void_cookie_t, 4> cookies;
    // Owner events are on (the 1), so a press meant for one of this application's own windows is
    // reported to that window and fails the root test in nativeEventFilter().
    for (size_t i = 0; i < kLockStates.size(); ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, root, mods | kLockStates[i], quint8(keycode), XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC);
    bool granted = true;
    // All four are sent before the first wait, and the loop goes on after a refusal so that each
    // error is fetched and freed.
    for (const auto &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            granted = false; // BadAccess: another client holds it
            std::free(error);
        }
    }
    // ungrab() sends nothing unless these are set, so they are stored before a partial grant is
    // undone.
    m_keycode = quint8(keycode);
    m_modifiers = mods;
    m_registered = true;
    if (!granted) {
        ungrab(); // what was granted of the four goes too
        return false;
    }
    return true;
}

void GlobalHotKey::follow(KeymapSettings *keys, const QString &id)
{
    disconnect(m_following);
    m_followed = keys;
    m_followedCombo = keys ? keys->combo(id) : std::nullopt;
    registerCombo(m_followedCombo);
    if (!keys)
        return;
    m_following = connect(keys, &KeymapSettings::keymapChanged, this, [this, id] {
        const std::optional<KeyCombo> now = m_followed ? m_followed->combo(id) : std::nullopt;
        // Another action's change leaves this grab as it is.
        if (now == m_followedCombo)
            return;
        m_followedCombo = now;
        registerCombo(now);
    });
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_registered || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // The lock bits are left out: Control with NumLock arrives as 0x14 and is compared as 0x04.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if (press->detail != m_keycode || (press->state & relevant) != m_modifiers || press->event != rootWindow(xConnection()))
        return false;
    // Set before the callback, which may read pressTime().
    m_pressTime = press->time;
    pressed();
    return true;
}

} // namespace quorvel
