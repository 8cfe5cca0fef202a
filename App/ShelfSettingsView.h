#pragma once

// The settings window's "Session Shelf" page: every control writes the shelf's settings at once,
// and the page follows changes made elsewhere (a drop of the strip, its menu, the keymap).

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvel {

class KeymapSettings;
class ShelfSettings;

namespace ui {
class MacSwitchToggle;
class SegmentSwitch;
}

class ShelfSettingsView : public QWidget {
    Q_OBJECT
public:
    // `hasTray` tells whether the desktop has a tray now (`desktopHasTray`): asked at every
    // sync, since a tray can come and go while the page shows.
    ShelfSettingsView(ShelfSettings *settings, KeymapSettings *keys, std::function<bool()> hasTray, QWidget *parent = nullptr);

    ui::MacSwitchToggle *onToggle() const { return m_on; }
    ui::SegmentSwitch *showIn() const { return m_showIn; }
    QWidget *placementSection() const { return m_section2; }
    QWidget *positionRow() const { return m_positionRow; }
    QPushButton *resetButton() const { return m_reset; }
    QString placementNote() const;
    QString keyText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    ShelfSettings *m_settings;
    KeymapSettings *m_keys;
    std::function<bool()> m_hasTray;
    ui::MacSwitchToggle *m_on;
    QWidget *m_section2;
    ui::SegmentSwitch *m_showIn;
    QWidget *m_positionRow;
    QPushButton *m_reset;
    QLabel *m_note;
    QLabel *m_key;
};

} // namespace quorvel
