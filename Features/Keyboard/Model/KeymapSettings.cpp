/*
 * Holds the current keymap, loads it from disk at construction and writes it back after each edit.
 * An edit works on a copy, hands it to setKeymap(), which stores it and notifies if the changes
 * differ, and then saves. Listeners therefore run before the file is written, and a failed write
 * does not undo the edit. The remaining methods turn the combo in force into menu shortcuts and
 * hint texts.
 */
#include "Features/Keyboard/Model/KeymapSettings.h"

#include "Features/Storage/Model/PrivateFolder.h"
#include "Features/System/Model/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtGlobal>

namespace quorvel {

KeymapSettings::KeymapSettings(const KeymapCatalog &catalog, const QString &path, QObject *parent)
    : QObject(parent), m_keymap(catalog, {}), m_path(path)
{
    if (m_path.isEmpty())
        return;
    // exists() follows links and is false for a dangling one, so the link is tested as well. Only
    // a name with nothing at all under it counts as a first start.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
        return;
    // Any program of this account can put something else under the name: only a regular
    // file of a keymap's size is read; anything else is unreadable and moved aside.
    std::optional<Keymap::File> f;
    const RegularFileRead read = readRegularFile(QFileInfo(m_path).absoluteFilePath(), kMaxFileBytes);
    if (read.outcome == RegularFileRead::Outcome::read)
        f = Keymap::File::decode(read.data);
    if (f) {
        m_keymap = Keymap::fromBindings(catalog, f->bindings);
        return;
    }
    // The next save would replace the person's bindings; keep the file beside it instead.
    const QString aside = m_path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite, so a file already under the new name makes it fail too.
    // The flag then makes every save() refuse for the life of this object, which leaves the unread
    // file in place.
    if (!QFile::rename(m_path, aside)) {
        qWarning("Quorvel: could not move the unreadable keymap aside: %s", qPrintable(m_path));
        m_readOnly = true;
    }
}

QString KeymapSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/keymap.json");
}

void KeymapSettings::setKeymap(const Keymap &keymap)
{
    if (keymap == m_keymap)
        return;
    // Stored before the signal, so that a slot reading keymap() sees the new state.
    m_keymap = keymap;
    emit keymapChanged();
}

std::optional<QKeySequence> KeymapSettings::shortcut(const QString &id) const
{
    const auto c = m_keymap.combo(id);
    return c ? c->shortcut() : std::nullopt;
}

QString KeymapSettings::menuHint(MenuCommand command) const { return menuHint(menuActionId(command)); }

QString KeymapSettings::menuHint(const QString &id) const
{
    const auto c = m_keymap.combo(id);
    return c ? QStringLiteral(" (") + c->displayText() + QLatin1Char(')') : QString();
}

// Puts one digit in place of the range and keeps the modifiers: with cmd and the digits key, index
// 0 gives cmd+1 and index 8 gives cmd+9. Index 9, a negative index or a combo on an ordinary key
// gives nothing.
std::optional<KeyCombo> KeymapSettings::computerCombo(int index) const
{
    const auto c = m_keymap.combo(QStringLiteral("computer.show"));
    if (!c || !c->isDigits())
        return std::nullopt;
    const int n = index + 1;
    if (n < 1 || n > 9)
        return std::nullopt;
    return KeyCombo(c->modifiers(), KeyCombo::Key::ofCharacter(QString::number(n)));
}

std::optional<QString> KeymapSettings::computerShortcut(int index) const
{
    const auto c = computerCombo(index);
    return c ? std::optional<QString>(c->displayText()) : std::nullopt;
}

std::optional<QKeySequence> KeymapSettings::computerKeySequence(int index) const
{
    const auto c = computerCombo(index);
    return c ? c->shortcut() : std::nullopt;
}

void KeymapSettings::set(std::optional<KeyCombo> combo, const QString &id)
{
    Keymap next = m_keymap;
    next.set(std::move(combo), id);
    setKeymap(next);
    save();
}

void KeymapSettings::restore(const QString &id)
{
    Keymap next = m_keymap;
    next.restore(id);
    setKeymap(next);
    save();
}

void KeymapSettings::restoreAllDefaults()
{
    setKeymap(Keymap(m_keymap.catalog(), {}));
    save();
}

// Moves a combo between actions: the owner gives it up first, then the target takes it, and one
// save covers both. Listeners can be notified twice and see a state in between where the owner has
// already lost it.
void KeymapSettings::reassign(const KeyCombo &combo, const QString &owner, const QString &target)
{
    if (const auto *a = m_keymap.catalog().action(owner); a && !a->isFixed()) {
        Keymap next = m_keymap;
        // An owner with a default needs an explicit empty entry, or the default would come back.
        // Without a default, removing its entry is enough.
        if (a->defaultCombo())
            next.set(std::nullopt, owner);
        else
            next.restore(owner);
        setKeymap(next);
    }
    if (const auto *a = m_keymap.catalog().action(target); a && !a->isFixed()) {
        Keymap next = m_keymap;
        const auto def = a->defaultCombo();
        if (def && *def == combo)
            next.restore(target);
        else
            next.set(combo, target);
        setKeymap(next);
    }
    save();
}

bool KeymapSettings::save()
{
    // Without a path the keymap lives in memory only, and that counts as success.
    if (m_path.isEmpty())
        return true;
    if (m_readOnly) {
        qWarning("Quorvel: could not save the keymap: an unreadable keymap.json is in the way");
        return false;
    }
    // Private, as the settings are: 0600 in a 0700 folder.
    if (writePrivateFile(m_path, exportData()))
        return true;
    qWarning("Quorvel: could not save the keymap: %s", qPrintable(m_path));
    return false;
}

} // namespace quorvel
