#pragma once

// The application side of the keyboard: the interrupt key, an application event filter that
// sees every key press before any view and swallows the bound "session.interrupt" key when it
// stops the selected session. Owned by Application, which it reads for the keymap, the phase and
// the selection.

#include <QObject>

class QKeyEvent;

namespace quorvel {

class Application;

class KeyboardController final : public QObject {
    Q_OBJECT

public:
    explicit KeyboardController(Application &app);

    // Installs the interrupt key's filter once per state.
    void installInterruptMonitor();
    bool matchesInterruptKey(const QKeyEvent &event) const;
    bool interruptSelectedSession(const QKeyEvent &event);

private:
    Application &m_app;
};

} // namespace quorvel
