/*
 * Records one shortcut by putting an event filter on the whole application between start() and
 * stop(). The filter hands key events to handle(), which tracks the modifiers and has
 * ShortcutCheck judge the first real combination. The verdict decides whether the binding is
 * stored, whether a strip is shown, and whether recording ends or waits for another press.
 */
#include "Features/Keyboard/Model/ShortcutRecorder.h"

#include "Protocol/Observation.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quorvel {

namespace {

class KeyMonitor : public QObject {
public:
    KeyMonitor(ShortcutRecorder *recorder) : m_recorder(recorder) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_recorder)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // While recording no menu shortcut may take the press first: claim it, so that it
            // arrives as a key press.
            if (m_recorder->recording()) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
        // The answer of handle() is the filter's own: true ends the event here, false lets it
        // travel on to its receiver.
        case QEvent::KeyRelease: return m_recorder->handle(static_cast<QKeyEvent *>(event));
        default: return false;
        }
    }

private:
    // Turns null by itself when the recorder is destroyed, which matters because stop() frees the
    // monitor later and it can outlive the recorder.
    QPointer<ShortcutRecorder> m_recorder;
};

// Maps the physical key to the keymap's modifier names: Ctrl is command, Alt is option, Super is
// control. Zero means the key is not a modifier, and handle() relies on that.
KeyCombo::Modifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control: return KeyCombo::command;
    case Qt::Key_Alt: return KeyCombo::option;
    case Qt::Key_Shift: return KeyCombo::shift;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return KeyCombo::control;
    default: return 0;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(KeymapSettings *keys, QObject *parent) : QObject(parent), m_keys(keys) {}

// The monitor has no parent, so one still installed is deleted here; after stop() the pointer is
// null and nothing happens.
ShortcutRecorder::~ShortcutRecorder() { delete m_monitor; }

void ShortcutRecorder::setRecording(std::optional<QString> id)
{
    setIfChanged(m_recording, std::move(id), this, &ShortcutRecorder::recordingChanged);
}

void ShortcutRecorder::setHeld(KeyCombo::Modifiers held) { setIfChanged(m_held, held, this, &ShortcutRecorder::heldChanged); }

void ShortcutRecorder::setStrip(std::optional<Strip> strip)
{
    setIfChanged(m_strip, std::move(strip), this, &ShortcutRecorder::stripChanged);
}

void ShortcutRecorder::start(const QString &actionId)
{
    // Ends an earlier recording first, so that two filters are never installed by one recorder.
    stop();
    setStrip(std::nullopt);
    setRecording(actionId);
    m_monitor = new KeyMonitor(this);
    QCoreApplication::instance()->installEventFilter(m_monitor);
}

void ShortcutRecorder::stop()
{
    if (m_monitor) {
        // Stopping may happen inside the filter's own call: remove it now, free it later.
        QCoreApplication::instance()->removeEventFilter(m_monitor);
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
    setRecording(std::nullopt);
    // With the filter gone the release of a held key is no longer seen, so the modifiers are reset
    // here. The strip is left alone, as handle() sets it just before stopping.
    setHeld(0);
}

bool ShortcutRecorder::handle(QKeyEvent *event)
{
    if (!m_recording)
        return false;
    if (const KeyCombo::Modifiers changed = modifierOfKey(event->key())) {
        // The event's modifiers are those before or after the change depending on the
        // platform; the key itself says which way it went.
        KeyCombo::Modifiers now = KeyCombo::fromQtModifiers(event->modifiers());
        // If Shift is pressed while Ctrl is down, the result is both, whether or not the event
        // already counted Shift.
        now = event->type() == QEvent::KeyPress ? (now | changed) : (now & ~changed);
        setHeld(now);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    std::optional<KeyCombo> combo = KeyCombo::fromKeyEvent(*event);
    if (!combo)
        return true;
    const QString id = *m_recording;
    // Only the bare keys clear or cancel; with a modifier, Delete and Escape are judged like other
    // keys.
    if (combo->modifiers() == 0 && combo->key().kind == KeyCombo::KeyKind::named) {
        if (combo->key().named == KeyCombo::Named::delete_) {
            m_keys->set(std::nullopt, id);
            setStrip(std::nullopt);
            stop();
            return true;
        }
        if (combo->key().named == KeyCombo::Named::escape) {
            stop();
            return true;
        }
    }
    // Ctrl+3 is stored as Ctrl with the digits key, which the digit rule demands. The size test is
    // needed because strings compare by character: "12" also lies between "1" and "9".
    if (id == QLatin1String("computer.show") && combo->key().kind == KeyCombo::KeyKind::character
        && combo->key().character.size() == 1 && combo->key().character >= QLatin1String("1")
        && combo->key().character <= QLatin1String("9"))
        combo = KeyCombo(combo->modifiers(), KeyCombo::Key::digitsKey());
    const ShortcutCheck verdict = ShortcutCheck::verdict(*combo, id, m_keys->keymap());
    const QString words = verdict.words(*combo).value_or(QString());
    using K = ShortcutCheck::Kind;
    switch (verdict.kind) {
    case K::fine:
        m_keys->set(*combo, id);
        setStrip(std::nullopt);
        stop();
        break;
    case K::terminalKey:
        m_keys->set(*combo, id);
        setStrip(Strip{id, Strip::Kind::terminal, words, *combo, std::nullopt});
        stop();
        break;
    case K::taken:
        // Nothing is stored yet; the strip carries the combination and its owner, so that the
        // replacement can be made once confirmed.
        setStrip(Strip{id, Strip::Kind::conflict, words, *combo, verdict.takenId});
        stop();
        break;
    case K::system:
    case K::needsModifier:
    // No stop() here: recording goes on and the next press is judged afresh.
    case K::needsDigit: setStrip(Strip{id, Strip::Kind::refused, words, *combo, std::nullopt}); break;
    }
    return true;
}

} // namespace quorvel
