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
    ShortcutSheet(KeymapSettings *keys, bool debugShown, std::function<void()> close, std::function<void()> openSettings,
                  QWidget *parent = nullptr);
    ~ShortcutSheet() override;

    QWidget *card() const { return m_card; }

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
    std::function<void()> m_close, m_openSettings;
    QWidget *m_card = nullptr;
    Watcher *m_watcher = nullptr;
    bool m_escapeInstalled = false;
};

} // namespace quorvel
