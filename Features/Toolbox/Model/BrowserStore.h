#pragma once

// Each group's stored toolbox state, kept in the person's settings under
// quorvel.mac.groupBrowsers as one JSON object keyed by group. Read whole at start; a value
// that is not such an object reads as no state at all.

#include "Features/System/Model/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <map>

namespace quorvel {

class BrowserStore : public QObject {
    Q_OBJECT

public:
    static inline const QString key = QStringLiteral("quorvel.mac.groupBrowsers");

    explicit BrowserStore(SettingsStore *defaults, QObject *parent = nullptr) : QObject(parent), m_defaults(defaults)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(m_defaults->value(key).toByteArray());
        const QJsonObject all = doc.object();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value().isObject())
                m_states[it.key()] = it.value().toObject();
    }

    SettingsStore *defaults() const { return m_defaults; }
    const std::map<QString, QJsonObject> &states() const { return m_states; }

signals:
    void statesChanged();

private:
    SettingsStore *m_defaults;
    std::map<QString, QJsonObject> m_states;
};

} // namespace quorvel
