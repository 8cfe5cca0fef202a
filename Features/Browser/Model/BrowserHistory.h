#pragma once

// The pages visited in the toolbox browsers, kept under quorvel.mac.browserHistory as a JSON
// array of objects. Entries that are not objects are dropped.

#include "Features/System/Model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <vector>

namespace quorvel {

class BrowserHistory : public QObject {
    Q_OBJECT

public:
    static inline const QString key = QStringLiteral("quorvel.mac.browserHistory");

    explicit BrowserHistory(SettingsStore *defaults, QObject *parent = nullptr) : QObject(parent), m_defaults(defaults)
    {
        const QJsonArray stored = QJsonDocument::fromJson(m_defaults->value(key).toByteArray()).array();
        for (const QJsonValue &entry : stored)
            if (entry.isObject())
                m_entries.push_back(entry.toObject());
    }

    SettingsStore *defaults() const { return m_defaults; }
    const std::vector<QJsonObject> &entries() const { return m_entries; }

signals:
    void entriesChanged();

private:
    SettingsStore *m_defaults;
    std::vector<QJsonObject> m_entries;
};

} // namespace quorvel
