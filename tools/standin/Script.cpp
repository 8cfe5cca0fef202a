/*
 * Turns a JSON script into the Script the service is built from: loadScript() reads the file and
 * parseScript() checks and copies it. A fault in the file as a whole gives an error and no script,
 * while an unusable session or prompt adds a warning and is left out. Relative dates in the
 * launcher part and in the sessions are resolved once, against the clock at load time, so they
 * stay fixed while the service runs.
 */
#include "Script.h"

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace quorvel::standin {

// Arrays and objects are rebuilt member by member through recursion; numbers, booleans, null and
// strings that do not match come back unchanged.
QJsonValue resolveRelativeDates(const QJsonValue &value)
{
    if (value.isString()) {
        // The anchors make the whole string match, so a sentence that merely contains "now" stays
        // text. The offset is optional as a unit: "now-5" without a letter does not match.
        static const QRegularExpression pattern(QStringLiteral("^now(?:-(\\d+)([smhd]))?$"));
        const auto m = pattern.match(value.toString());
        if (!m.hasMatch())
            return value;
        // Plain "now" keeps 0. "now-2h" captures 2 and "h", giving 2 * 3600 = 7200 seconds before
        // the present; "s" takes the default branch and needs no factor.
        qint64 seconds = 0;
        if (m.hasCaptured(1)) {
            seconds = m.captured(1).toLongLong();
            switch (m.captured(2).at(0).toLatin1()) {
            case 'm': seconds *= 60; break;
            case 'h': seconds *= 3600; break;
            case 'd': seconds *= 86400; break;
            default: break;
            }
        }
        return wire::formatDate(QDateTime::currentDateTimeUtc().addSecs(-seconds));
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(resolveRelativeDates(v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), resolveRelativeDates(it.value()));
        return out;
    }
    return value;
}

// The script is set only on the last step, so a caller sees either an error or a script, and in
// the second case perhaps warnings too.
ScriptLoad parseScript(const QByteArray &json)
{
    ScriptLoad load;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        load.error = QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
        return load;
    }
    if (!doc.isObject()) {
        load.error = QStringLiteral("the top level must be a JSON object");
        return load;
    }
    const QJsonObject top = doc.object();
    Script script;
    script.daemon = top.value(QLatin1String("daemon")).toObject();
    script.highlights = top.value(QLatin1String("highlights")).toObject();
    script.plans = top.value(QLatin1String("plans")).toObject();
    script.canvasFolders = top.value(QLatin1String("canvasFolders")).toObject();
    // Dates are resolved here and in the sessions; the other parts are copied as written.
    script.launcher = resolveRelativeDates(top.value(QLatin1String("launcher"))).toObject();
    script.published = top.value(QLatin1String("published")).toArray();
    for (const QJsonValue &t : top.value(QLatin1String("tokens")).toArray())
        if (t.isString() && !t.toString().isEmpty())
            script.tokens << t.toString();
    for (const QJsonValue &g : top.value(QLatin1String("groups")).toArray())
        if (g.isString())
            script.groups << g.toString();

    script.models = top.value(QLatin1String("models")).toObject();
    for (const QJsonValue &m : top.value(QLatin1String("refuseModels")).toArray())
        script.refusedModels << m.toString();
    script.limits = top.value(QLatin1String("limits")).toArray();

    // A missing list is fine and means no sessions. Anything else that is not an array, null
    // included, refuses the file.
    const QJsonValue sessions = top.value(QLatin1String("sessions"));
    if (!sessions.isUndefined() && !sessions.isArray()) {
        load.error = QStringLiteral("\"sessions\" must be a list");
        return load;
    }
    const QJsonArray list = sessions.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject entry = resolveRelativeDates(list.at(i)).toObject();
        const QJsonObject session = entry.value(QLatin1String("session")).toObject();
        const QString id = session.value(QLatin1String("id")).toString();
        if (id.isEmpty()) {
            load.warnings << QStringLiteral("sessions.%1: no \"session\" object with an \"id\"; skipped").arg(i);
            continue;
        }
        // Sessions are looked up by id later, so ids must be unique; the first entry with an id
        // wins.
        bool duplicate = false;
        for (const auto &s : script.sessions)
            duplicate = duplicate || s.session.value(QLatin1String("id")).toString() == id;
        if (duplicate) {
            load.warnings << QStringLiteral("sessions.%1: the id %2 is already used; skipped").arg(i).arg(id);
            continue;
        }
        ScriptedSession s;
        s.session = session;
        s.activity = entry.value(QLatin1String("activity")).toArray();
        for (const QJsonValue &p : entry.value(QLatin1String("prompts")).toArray()) {
            QJsonObject prompt = p.toObject();
            if (prompt.value(QLatin1String("promptId")).toString().isEmpty()) {
                load.warnings << QStringLiteral("sessions.%1: a prompt without \"promptId\"; skipped").arg(i);
                continue;
            }
            // Overwrites whatever the script says, so a prompt cannot point at another session.
            prompt.insert(QLatin1String("sessionId"), id);
            if (!prompt.contains(QLatin1String("since")))
                prompt.insert(QLatin1String("since"), wire::formatDate(QDateTime::currentDateTimeUtc()));
            s.prompts.append(prompt);
        }
        for (const QJsonValue &line : entry.value(QLatin1String("screen")).toArray())
            s.screen << line.toString();
        const QJsonObject grow = entry.value(QLatin1String("grow")).toObject();
        s.growEveryMs = qMax(0, grow.value(QLatin1String("everyMs")).toInt());
        s.growEntries = grow.value(QLatin1String("entries")).toArray();
        // An interval without entries is set to 0, which keeps the service from starting a timer
        // with nothing to add.
        if (s.growEntries.isEmpty())
            s.growEveryMs = 0;
        s.terminal = entry.value(QLatin1String("terminal")).toObject();
        s.planFile = entry.value(QLatin1String("planFile")).toString();
        script.sessions.push_back(std::move(s));
    }
    load.script = std::move(script);
    return load;
}

ScriptLoad loadScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ScriptLoad load;
        load.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return load;
    }
    return parseScript(file.readAll());
}

} // namespace quorvel::standin
