#pragma once

// Sessions as the stand-in service sends them, and pushing their updates, for the shelf's tests.

#include "../application/ApplicationPeers.h"

#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/System/Model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace quorvel::test {

// A real time: the stand-in reads its "now-…" forms only in scripts, not in pushed frames.
inline const QString kShelfSince = QStringLiteral("2026-01-01T10:00:00.000Z");

inline QJsonObject sessionJson(const QString &id, const QString &status, const QString &waitingFor = {})
{
    QJsonObject s {{QStringLiteral("id"), id},
                   {QStringLiteral("name"), id},
                   {QStringLiteral("agent"), QStringLiteral("claude")},
                   {QStringLiteral("cwd"), QStringLiteral("/home/ada/") + id},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("statusSince"), kShelfSince},
                   {QStringLiteral("lastLine"), QString()},
                   {QStringLiteral("createdAt"), kShelfSince},
                   {QStringLiteral("group"), id}};
    if (!waitingFor.isEmpty())
        s.insert(QStringLiteral("waitingFor"), waitingFor);
    return s;
}

// The stand-in sends each as "session.updated"; true when it took them.
inline bool pushSessions(StandinProcess &service, const QList<QJsonObject> &sessions)
{
    QJsonArray frames;
    for (const QJsonObject &s : sessions)
        frames.append(QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), s}});
    const QJsonObject body {{QStringLiteral("frames"), frames}};
    return service.post(QStringLiteral("/test/push"), QJsonDocument(body).toJson(QJsonDocument::Compact)) == 200;
}

// The settings file is the test's own home's; every case starts from the shelf's defaults.
inline void forgetShelfSettings()
{
    SettingsStore *store = SettingsStore::standard();
    for (const QString &key : {settings::shelfOn.key(), settings::shelfInMenuBar.key(), settings::shelfPosition.key(), settings::shelfSide.key(),
                               settings::shelfAlong.key()})
        store->remove(key);
}

} // namespace quorvel::test
