/*
 * Keeps three maps by computer id in memory and mirrors them to settings as JSON. The constructor
 * reads each key, falling back to a given map or an empty one. Changes follow one path: copy a
 * map, edit the copy, hand it to its setter, which signals only on a real difference, then save.
 * Recording or pinning a folder also takes it off the removed list, while removing one leaves its
 * pin alone.
 */
#include "Features/Launcher/Model/RecentFolderStore.h"

#include "Features/Launcher/Model/FolderChoices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Applied in RecentFolders::make; a list read from settings keeps its stored length until the next
// change.
constexpr int kRecentLimit = 5;

// All or nothing: one element that is not a string rejects the whole array. An empty array is
// valid and gives an empty list, not nullopt.
std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

// nullopt covers a null store, a parse error and a root that is not an object, so callers need a
// single fallback.
std::optional<QJsonObject> storedObject(const SettingsStore *defaults, const Setting<QByteArray> &setting)
{
    if (!defaults)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(setting.value(defaults), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// One computer with a bad list rejects the whole map, not just that entry.
std::optional<RecentFolderStore::Lists> readLists(const SettingsStore *defaults, const Setting<QByteArray> &setting)
{
    const auto object = storedObject(defaults, setting);
    if (!object)
        return std::nullopt;
    RecentFolderStore::Lists out;
    for (auto it = object->begin(); it != object->end(); ++it) {
        auto list = stringList(it.value());
        if (!list)
            return std::nullopt;
        out[it.key()] = *list;
    }
    return out;
}

std::optional<RecentFolderStore::Recent> readRecent(const SettingsStore *defaults)
{
    const auto object = storedObject(defaults, settings::recentFolders);
    if (!object)
        return std::nullopt;
    RecentFolderStore::Recent out;
    for (auto it = object->begin(); it != object->end(); ++it) {
        // Each computer's value is an object holding "paths", unlike the bare arrays that
        // readLists expects.
        auto paths = it.value().isObject() ? stringList(it.value().toObject().value("paths"_L1)) : std::nullopt;
        if (!paths)
            return std::nullopt;
        out[it.key()] = RecentFolders {*paths}; // as stored, not cleaned again
    }
    return out;
}

QJsonArray array(const QStringList &list) { return QJsonArray::fromStringList(list); }

QStringList without(QStringList list, const QString &path)
{
    list.removeAll(path);
    return list;
}

} // namespace

// Repeats go before the cut to 5, so a repeated folder does not use up a place.
RecentFolders RecentFolders::make(const QStringList &paths)
{
    QStringList normalised;
    for (const QString &p : paths)
        normalised.append(normalizedFolderPath(p));
    return {uniqueFolders(normalised).mid(0, kRecentLimit)};
}

RecentFolders RecentFolders::removing(const QString &path) const
{
    return make(without(paths, normalizedFolderPath(path)));
}

RecentFolderStore::RecentFolderStore(SettingsStore *defaults, Recent recent, Lists pinned, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // Stored lists win over the constructor's arguments, which serve only when the key does not
    // read. The members are set directly, so no signal is emitted here.
    m_byMac = readRecent(defaults).value_or(std::move(recent));
    m_pinnedByMac = readLists(defaults, settings::pinnedFolders).value_or(std::move(pinned));
    m_removedByMac = readLists(defaults, settings::removedFolders).value_or(Lists {});
}

QStringList RecentFolderStore::recent(const QString &computer) const
{
    // find rather than operator[], so asking about an unknown computer adds no entry.
    const auto it = m_byMac.find(computer);
    return it == m_byMac.end() ? QStringList() : it->second.paths;
}

QStringList RecentFolderStore::pinned(const QString &computer) const
{
    const auto it = m_pinnedByMac.find(computer);
    return it == m_pinnedByMac.end() ? QStringList() : it->second;
}

QSet<QString> RecentFolderStore::removed(const QString &computer) const
{
    const auto it = m_removedByMac.find(computer);
    return it == m_removedByMac.end() ? QSet<QString>() : QSet<QString>(it->second.cbegin(), it->second.cend());
}

// Puts the folder at the front: a, b, c, d, e with f recorded becomes f, a, b, c, d. Signals go
// out from the setters, before save writes the result.
void RecentFolderStore::record(const QString &path, const QString &computer)
{
    const QString p = displayFolderPath(path);
    Recent recent = m_byMac;
    recent[computer] = RecentFolders::make(QStringList {p} + this->recent(computer));
    setByMac(std::move(recent));
    // The check keeps operator[] from creating an empty removed list for this computer.
    if (m_removedByMac.contains(computer)) {
        Lists removed = m_removedByMac;
        removed[computer] = without(removed[computer], p);
        setRemovedByMac(std::move(removed));
    }
    save();
}

void RecentFolderStore::setPinned(bool pin, const QString &path, const QString &computer)
{
    const QString p = displayFolderPath(path);
    Lists pinned = m_pinnedByMac;
    // Taken out before being added, so pinning again moves the folder to the end instead of
    // listing it twice.
    QStringList list = without(this->pinned(computer), p);
    if (pin)
        list.append(p);
    // Unpinning the last folder drops the computer's entry altogether.
    if (list.isEmpty() && !pin)
        pinned.erase(computer);
    else
        pinned[computer] = list;
    setPinnedByMac(std::move(pinned));
    // Unpinning does not touch the removed list.
    if (pin && m_removedByMac.contains(computer)) {
        Lists removed = m_removedByMac;
        removed[computer] = without(removed[computer], p);
        setRemovedByMac(std::move(removed));
    }
    save();
}

void RecentFolderStore::remove(const QString &path, const QString &computer)
{
    const QString p = displayFolderPath(path);
    // The iterator points into m_byMac, so it must not be used after setByMac replaces the map.
    if (const auto it = m_byMac.find(computer); it != m_byMac.end()) {
        Recent recent = m_byMac;
        const RecentFolders left = it->second.removing(p);
        if (left.paths.isEmpty())
            recent.erase(computer);
        else
            recent[computer] = left;
        setByMac(std::move(recent));
    }
    // Noted even when the folder was not in the recent list. operator[] creates the entry in the
    // copy, and the check keeps a path from being added twice.
    Lists removed = m_removedByMac;
    if (!removed[computer].contains(p))
        removed[computer].append(p);
    setRemovedByMac(std::move(removed));
    save();
}

// Writes all three keys whichever map changed; without a settings store it does nothing.
void RecentFolderStore::save() const
{
    if (!m_defaults)
        return;
    QJsonObject recent;
    // The "paths" wrapper must match what readRecent looks for, or the key would be rejected at
    // the next start.
    for (const auto &[computer, folders] : m_byMac)
        recent.insert(computer, QJsonObject {{"paths"_L1, array(folders.paths)}});
    QJsonObject pinned, removed;
    for (const auto &[computer, list] : m_pinnedByMac)
        pinned.insert(computer, array(list));
    for (const auto &[computer, list] : m_removedByMac)
        removed.insert(computer, array(list));
    settings::recentFolders.set(QJsonDocument(recent).toJson(QJsonDocument::Compact), m_defaults);
    settings::pinnedFolders.set(QJsonDocument(pinned).toJson(QJsonDocument::Compact), m_defaults);
    settings::removedFolders.set(QJsonDocument(removed).toJson(QJsonDocument::Compact), m_defaults);
}

void RecentFolderStore::setByMac(Recent value)
{
    // An equal map stops here, so listeners are not woken for nothing. Otherwise the member is
    // replaced before the signals, and a handler reads the new value.
    if (value == m_byMac)
        return;
    m_byMac = std::move(value);
    emit byMacChanged();
    emit foldersChanged();
}

void RecentFolderStore::setPinnedByMac(Lists value)
{
    if (value == m_pinnedByMac)
        return;
    m_pinnedByMac = std::move(value);
    emit pinnedByMacChanged();
    emit foldersChanged();
}

void RecentFolderStore::setRemovedByMac(Lists value)
{
    if (value == m_removedByMac)
        return;
    m_removedByMac = std::move(value);
    emit removedByMacChanged();
    emit foldersChanged();
}

} // namespace quorvel
