#pragma once

// The application's one observable holder of the keymap. Only the person's changes are kept in
// keymap.json in the application-data folder; every other action follows the catalogue.

#include "Features/Keyboard/Model/Keymap.h"
#include "Features/Keyboard/Model/MenuCommand.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class KeymapSettings : public QObject {
    Q_OBJECT
public:
    // Reads the person's file at `path` (empty: nothing is read or written) over `catalog`. A
    // file that exists but cannot be read or decoded is moved aside as
    // "keymap.json.unreadable-<UTC time>", so that no save overwrites the person's bindings.
    explicit KeymapSettings(const KeymapCatalog &catalog, const QString &path = {}, QObject *parent = nullptr);
    // The standard catalogue and keymap.json in the application-data folder.
    static QString defaultPath();
    // The largest keymap file read; a keymap of every action is some kilobytes.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    const Keymap &keymap() const { return m_keymap; }
    // Notifies only when the changes differ; does not save.
    void setKeymap(const Keymap &keymap);
    const QString &path() const { return m_path; }

    std::optional<KeyCombo> combo(const QString &id) const { return m_keymap.combo(id); }
    // The menu shortcut of an action: none without a combo and for a digits combo.
    std::optional<QKeySequence> shortcut(const QString &id) const;
    // " (Ctrl+K)" for a bound command, the empty text otherwise.
    QString menuHint(MenuCommand command) const;
    QString menuHint(const QString &id) const;
    // The shortcut text of the computer at a 0-based index, from a digits "computer.show".
    std::optional<QString> computerShortcut(int index) const;
    // The menu shortcut of the computer at a 0-based index.
    std::optional<QKeySequence> computerKeySequence(int index) const;

    void set(std::optional<KeyCombo> combo, const QString &id);
    void restore(const QString &id);
    void restoreAllDefaults();
    void reassign(const KeyCombo &combo, const QString &owner, const QString &target);
    // Writes the file; a failure is logged and leaves the keymap as it is in memory.
    bool save();
    QByteArray exportData() const { return m_keymap.file().encode(); }

signals:
    void keymapChanged();

private:
    std::optional<KeyCombo> computerCombo(int index) const;

    Keymap m_keymap;
    QString m_path;
    bool m_readOnly = false; // an unreadable file could not be moved aside
};

} // namespace quorvel
