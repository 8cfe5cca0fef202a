#pragma once

// Turns the next key press into a new shortcut for one keymap action. While it records, an
// application event filter sees every key first: key presses are swallowed and judged by
// `ShortcutCheck`, changes of the modifier keys update `held` and pass on.

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/ShortcutCheck.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;

namespace quorvel {

class ShortcutRecorder : public QObject {
    Q_OBJECT
public:
    struct Strip {
        enum class Kind { refused, conflict, terminal };
        QString id;
        Kind kind = Kind::refused;
        QString words;
        KeyCombo combo;
        std::optional<QString> owner;
        bool operator==(const Strip &) const = default;
    };

    explicit ShortcutRecorder(KeymapSettings *keys, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    const std::optional<QString> &recording() const { return m_recording; }
    KeyCombo::Modifiers held() const { return m_held; }
    const std::optional<Strip> &strip() const { return m_strip; }
    void setStrip(std::optional<Strip> strip);
    KeymapSettings *keys() const { return m_keys; }
    // Whether the key filter is installed (only while recording).
    bool isListening() const { return m_monitor != nullptr; }

    void start(const QString &actionId);
    void stop();
    // One key press or modifier change; true when it is consumed.
    bool handle(QKeyEvent *event);

signals:
    void recordingChanged();
    void heldChanged();
    void stripChanged();

private:
    void setRecording(std::optional<QString> id);
    void setHeld(KeyCombo::Modifiers held);

    std::optional<QString> m_recording;
    KeyCombo::Modifiers m_held = 0;
    std::optional<Strip> m_strip;
    QObject *m_monitor = nullptr;
    KeymapSettings *m_keys;
};

} // namespace quorvel
