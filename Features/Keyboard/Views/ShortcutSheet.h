#pragma once

// The read-only overview of every shortcut the person has: a card over the dimmed window with
// the keymap's bound actions in three balanced columns. A click on the backdrop, Escape and
// "Open Settings" close it.

#include "Features/Keyboard/Model/KeymapSettings.h"

#include <QWidget>

#include <functional>

namespace quorvel {

class Watcher;

class ShortcutSheet : public QWidget {
    Q_OBJECT
public:
    ShortcutSheet(KeymapSettings *keys, bool debugShown, QWidget *parent = nullptr);
    ~ShortcutSheet() override;

    QWidget *card() const { return m_card; }

signals:
    // Escape, or a click beside the card.
    void closeAsked();
    // Open Settings: the sheet closes, then the settings open. The sheet may be gone once it
    // has closed, so one signal asks for both.
    void settingsAsked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();

    KeymapSettings *m_keys;
    bool m_debugShown;
    QWidget *m_card = nullptr;
    Watcher *m_watcher = nullptr;
    bool m_escapeInstalled = false;
};

} // namespace quorvel
