#pragma once

// A key combination that reaches the application while another application has the keyboard.
// On X11 it is a passive grab of the combination's key on the root window, once for each state
// of NumLock and Caps Lock; presses arrive through a native event filter of Qt's X connection.

#include "Features/Keyboard/Model/KeyCombo.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quorvel {

class KeymapSettings;

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Replaces what was grabbed with `combo`; true when the X server granted every grab. No
    // combo, a key without a hot-key code, a key missing from the keyboard map, a grab another
    // client holds (BadAccess) and a platform other than X11 all leave nothing grabbed.
    bool registerCombo(const std::optional<KeyCombo> &combo);
    bool isRegistered() const { return m_registered; }
    // Keeps the combo of keymap action `id` registered: now and after every change of the
    // keymap that changes that combo (no shortcut ungrabs it). The result is not kept.
    void follow(KeymapSettings *keys, const QString &id);
    // The X server time of the last press, for taking the keyboard focus with it.
    quint32 pressTime() const { return m_pressTime; }

    std::function<void()> pressed = [] {};

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool m_registered = false;

private:
    void ungrab();

    quint8 m_keycode = 0;
    quint16 m_modifiers = 0;
    quint32 m_pressTime = 0;
    bool m_filterInstalled = false;
    QPointer<KeymapSettings> m_followed;
    QMetaObject::Connection m_following;
    std::optional<KeyCombo> m_followedCombo;
};

} // namespace quorvel
