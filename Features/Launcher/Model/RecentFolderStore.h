#pragma once

// Per computer id: the folders sessions were recently started in (at most 5, newest first),
// the pinned folders and the folders taken off the recent list. Each map is one settings key
// of JSON, written after every change; a key that is absent or does not read keeps its initial
// map, so one corrupt key loses only that list.

#include "Features/System/Model/Setting.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <map>
#include <optional>

namespace quorvel {

// At most 5 normalised paths, none empty, none twice, the most recent first.
struct RecentFolders {
    QStringList paths;

    static RecentFolders make(const QStringList &paths);
    RecentFolders removing(const QString &path) const;
    bool operator==(const RecentFolders &) const = default;
};

namespace settings {
// Each computer's folders as JSON objects by computer id; a reset keeps all three.
inline const Setting<QByteArray> recentFolders {"quorvel.recentFolders", QByteArray()};
inline const Setting<QByteArray> pinnedFolders {"quorvel.pinnedFolders", QByteArray()};
inline const Setting<QByteArray> removedFolders {"quorvel.removedFolders", QByteArray()};
} // namespace settings

class RecentFolderStore : public QObject {
    Q_OBJECT

public:
    using Recent = std::map<QString, RecentFolders>;
    using Lists = std::map<QString, QStringList>;

    // Without `defaults` the store lives in memory only.
    RecentFolderStore(SettingsStore *defaults, Recent recent = {}, Lists pinned = {}, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }
    const Recent &byMac() const { return m_byMac; }
    const Lists &pinnedByMac() const { return m_pinnedByMac; }
    const Lists &removedByMac() const { return m_removedByMac; }

    QStringList recent(const QString &computer) const;
    QStringList pinned(const QString &computer) const;
    QSet<QString> removed(const QString &computer) const;

    void record(const QString &path, const QString &computer);
    void setPinned(bool pinned, const QString &path, const QString &computer);
    void remove(const QString &path, const QString &computer);
    void save() const;

signals:
    void byMacChanged();
    void pinnedByMacChanged();
    void removedByMacChanged();
    // Any of the three.
    void foldersChanged();

private:
    void setByMac(Recent value);
    void setPinnedByMac(Lists value);
    void setRemovedByMac(Lists value);

    SettingsStore *m_defaults;
    Recent m_byMac;
    Lists m_pinnedByMac;
    Lists m_removedByMac;
};

} // namespace quorvel
