#pragma once

// The application side of the keyboard: the interrupt key, an application event filter that
// sees every key press before any view and swallows the bound "session.interrupt" key when it
// stops the selected session. It reads the keymap, the phase, what the window shows and the
// selection.

#include <QObject>

class QKeyEvent;

namespace quorvel {

class KeymapSettings;
class Links;
class Presentation;
class Runtime;
class Selection;

class KeyboardController final : public QObject {
    Q_OBJECT

public:
    KeyboardController(Links &links, Selection &selection, Presentation &presentation, Runtime &runtime, KeymapSettings &keymap,
                       QObject *parent);

    // Installs the interrupt key's filter once per state.
    void installInterruptMonitor();
    bool matchesInterruptKey(const QKeyEvent &event) const;
    bool interruptSelectedSession(const QKeyEvent &event);

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Runtime &m_runtime;
    KeymapSettings &m_keymap;
};

} // namespace quorvel
