// Models and plan limits of the stand-in: the models each agent offers in the welcome, the
// answer to "limits", and "session.model". All of it comes from the script:
//
//   "models":       { "claude": [ { "name": "...", "efforts": [ ... ] } ], ... }
//                   the models of each agent by kind; absent: the demo data's claude models
//   "refuseModels": [ "name", ... ]   switching to these is refused like an unknown model
//   "limits":       [ { "agent": "claude", "minutes": 300, "usedPercent": 42,
//                       "resetsIn": 13200 } ]   seconds from the request; none: no reset time

#include "StandinService.h"

#include "Protocol/WireCoding.h"

#include <QJsonArray>

namespace quorvel::standin {

namespace {

QJsonObject demoModels()
{
    const QJsonArray efforts {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh"), QStringLiteral("max")};
    const auto choice = [&](const char *name, bool withEfforts) {
        QJsonObject c {{QStringLiteral("name"), QString::fromLatin1(name)}};
        if (withEfforts)
            c.insert(QStringLiteral("efforts"), efforts);
        return c;
    };
    return QJsonObject {{QStringLiteral("claude"), QJsonArray {choice("Fable 5.1", true), choice("Opus 5.5", true), choice("Sonnet 5.5", true),
                                                               choice("Haiku 4.5", false)}}};
}

} // namespace

QJsonObject StandinService::scriptModels() const
{
    return m_script.models.isEmpty() ? demoModels() : m_script.models;
}

void StandinService::addModels(QJsonObject &info) const
{
    info.insert(QStringLiteral("limits"), 1);
    const QJsonObject models = scriptModels();
    QJsonArray agents = info.value(QLatin1String("agents")).toArray();
    for (qsizetype i = 0; i < agents.size(); ++i) {
        QJsonObject agent = agents.at(i).toObject();
        const QJsonValue list = models.value(agent.value(QLatin1String("kind")).toString());
        if (list.isArray())
            agent.insert(QStringLiteral("models"), list);
        agents.replace(i, agent);
    }
    info.insert(QStringLiteral("agents"), agents);
}

void StandinService::answerLimits(Client &client)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray limits;
    for (const QJsonValue &v : m_script.limits) {
        const QJsonObject entry = v.toObject();
        QJsonObject limit {{QStringLiteral("agent"), entry.value(QLatin1String("agent"))},
                           {QStringLiteral("minutes"), entry.value(QLatin1String("minutes"))},
                           {QStringLiteral("usedPercent"), entry.value(QLatin1String("usedPercent"))},
                           {QStringLiteral("at"), wire::formatDate(now)}};
        if (entry.value(QLatin1String("resetsIn")).isDouble())
            limit.insert(QStringLiteral("resetsAt"), wire::formatDate(now.addSecs(qint64(entry.value(QLatin1String("resetsIn")).toDouble()))));
        limits.append(limit);
    }
    send(client, QJsonObject {{QStringLiteral("type"), QStringLiteral("limits")}, {QStringLiteral("limits"), limits}});
}

void StandinService::switchModel(Client &client, Scripted &s, const QJsonObject &frame)
{
    const QString model = frame.value(QLatin1String("model")).toString();
    const QString agent = s.session.value(QLatin1String("agent")).toString();
    bool offered = false;
    for (const QJsonValue &c : scriptModels().value(agent).toArray())
        offered = offered || c.toObject().value(QLatin1String("name")).toString() == model;
    // The service names no session in its refusal.
    if (!offered || m_script.refusedModels.contains(model))
        return sendError(client, "bad_frame", QStringLiteral("%1 cannot run %2.").arg(agent, model), QStringLiteral("session.model"));
    s.session.insert(QLatin1String("model"), model);
    if (frame.value(QLatin1String("effort")).isString())
        s.session.insert(QLatin1String("effort"), frame.value(QLatin1String("effort")));
    else
        s.session.remove(QLatin1String("effort"));
    broadcast(QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), s.session}});
}

} // namespace quorvel::standin
