#pragma once

// Recent, pinned and removed folders per computer id, each kept as a JSON object of lists of
// paths under its own settings key. A key that is absent or does not read keeps the fallback.

#include "Features/System/Model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <map>

namespace quorvel {

class RecentFolderStore : public QObject {
    Q_OBJECT

public:
    using ByMac = std::map<QString, QStringList>;
    static inline const QString recentKey = QStringLiteral("quorvel.recentFolders");
    static inline const QString pinnedKey = QStringLiteral("quorvel.pinnedFolders");
    static inline const QString removedKey = QStringLiteral("quorvel.removedFolders");

    RecentFolderStore(SettingsStore *defaults, ByMac recentFallback, ByMac pinnedFallback, QObject *parent = nullptr)
        : QObject(parent), m_defaults(defaults)
    {
        m_byMac = read(recentKey).value_or(std::move(recentFallback));
        m_pinnedByMac = read(pinnedKey).value_or(std::move(pinnedFallback));
        m_removedByMac = read(removedKey).value_or(ByMac {});
    }

    SettingsStore *defaults() const { return m_defaults; }
    const ByMac &byMac() const { return m_byMac; }
    const ByMac &pinnedByMac() const { return m_pinnedByMac; }
    const ByMac &removedByMac() const { return m_removedByMac; }

signals:
    void foldersChanged();

private:
    std::optional<ByMac> read(const QString &key) const
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(m_defaults->value(key).toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        ByMac out;
        const QJsonObject all = doc.object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!it.value().isArray())
                return std::nullopt;
            QStringList paths;
            for (const QJsonValue &path : it.value().toArray()) {
                if (!path.isString())
                    return std::nullopt;
                paths.append(path.toString());
            }
            out[it.key()] = paths;
        }
        return out;
    }

    SettingsStore *m_defaults;
    ByMac m_byMac;
    ByMac m_pinnedByMac;
    ByMac m_removedByMac;
};

} // namespace quorvel
