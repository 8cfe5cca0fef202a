#pragma once

// The "Keyboard" page of the settings window: every catalogue action with its shortcut, grouped
// in the catalogue's sections, searchable and filterable, each shortcut a control that records
// a new one through the page's own `ShortcutRecorder`. It owns no keymap data: it reads and
// changes the application's `KeymapSettings`, which every menu and key monitor follows.

#include "Features/Keyboard/Model/KeymapListing.h"
#include "Features/Keyboard/Model/ShortcutRecorder.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class Watcher;

// One row's strip: what the recorder has to say about the last combination typed for it.
class KeymapStrip : public QWidget {
    Q_OBJECT
public:
    KeymapStrip(const ShortcutRecorder::Strip &strip, ShortcutRecorder *recorder, QWidget *parent = nullptr);
    // The button Return presses, if the strip has one.
    QPushButton *defaultButton() const { return m_default; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ShortcutRecorder::Strip m_strip;
    QPushButton *m_default = nullptr;
};

// One action: its title, a mark and a restore button when changed, and its shortcut control.
class KeymapRow : public QWidget {
    Q_OBJECT
public:
    KeymapRow(const KeymapCatalog::Action &action, KeymapSettings *keys, ShortcutRecorder *recorder,
              QWidget *parent = nullptr);
    const QString &actionId() const { return m_action.id; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QWidget *line();
    KeymapCatalog::Action m_action;
    KeymapSettings *m_keys;
    ShortcutRecorder *m_recorder;
    bool m_capturing = false;
    bool m_hovering = false;
};

class KeymapSectionCard : public QWidget {
    Q_OBJECT
public:
    KeymapSectionCard(const KeymapListing::Section &section, KeymapSettings *keys, ShortcutRecorder *recorder,
                      QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class KeyboardSettingsView : public QWidget {
    Q_OBJECT
public:
    KeyboardSettingsView(KeymapSettings *keys, bool debugShown, QWidget *parent = nullptr);

    ShortcutRecorder *recorder() const { return m_recorder; }
    // Import and export without their file dialogs; the buttons run these after the dialog.
    void importFrom(const QString &path);
    void exportTo(const QString &path);
    // The message of the file alert while it shows.
    const std::optional<QString> &fileProblem() const { return m_fileProblem; }
    // Builds the listing now instead of at the next turn of the event loop.
    void flush();

protected:
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();
    void restoreAllDefaults();
    void showFileProblem(const QString &message);

    KeymapSettings *m_keys;
    bool m_debugShown;
    ShortcutRecorder *m_recorder;
    QString m_query;
    KeymapListing::Filter m_filter = KeymapListing::Filter::all;
    std::optional<QString> m_fileProblem;
    std::optional<ShortcutRecorder::Strip> m_focusedStrip;
    QPointer<QMessageBox> m_alert;

    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_restoreAll = nullptr;
    Watcher *m_watcher = nullptr;
};

} // namespace quorvel
